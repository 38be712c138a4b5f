#include "analysis/SpectrumTransform.h"

namespace analysis
{
SpectrumTransform::SpectrumTransform() = default;

void SpectrumTransform::computeMagnitudes (const float* frame, float* magnitudes) noexcept
{
    std::copy (frame, frame + fftSize, workspace.begin());
    window.multiplyWithWindowingTable (workspace.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (workspace.data(), false);
    std::copy (workspace.begin(), workspace.begin() + numBins, magnitudes);
}
} // namespace analysis
