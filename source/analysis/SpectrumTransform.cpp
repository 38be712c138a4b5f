/*
 * Copies the frame into the FFT's own input before windowing, so the caller's samples stay
 * unchanged; only bins 0..1023 are kept.
 */
#include "analysis/SpectrumTransform.h"

namespace analysis
{
SpectrumTransform::SpectrumTransform() = default;

void SpectrumTransform::computeMagnitudes (const float* frame, float* magnitudes) noexcept
{
    std::copy (frame, frame + fftSize, fft.input());
    window.multiplyWithWindowingTable (fft.input(), (size_t) fftSize);
    fft.perform();
    fft.magnitudes (magnitudes, numBins);
}
} // namespace analysis
