#pragma once

#include "analysis/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace analysis
{
// One size of spectrum everywhere: the live engine and the file analysis
// compare their figures, so they must share window, size and scale.
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder; // 2048 points
constexpr int numBins = fftSize / 2;   // bins 0..1023 carry the positive frequencies

using Magnitudes = std::array<float, numBins>;

// Width of one bin in Hz, in single precision as the band edges are defined.
inline float binWidthHz (double sampleRate) noexcept
{
    return (float) sampleRate * (1.0f / (float) fftSize);
}

// Hann-windowed 2048-point magnitude spectrum (unnormalised DFT magnitudes, so
// band levels are on the transform's own scale, not in dBFS).
//
// Holds its own scratch space, so it never allocates after construction; one
// instance must not be used from two threads at once.
class SpectrumTransform
{
public:
    SpectrumTransform();

    // frame: fftSize samples, oldest first. Writes numBins magnitudes.
    void computeMagnitudes (const float* frame, float* magnitudes) noexcept;

private:
    RealFft fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann };

    JUCE_DECLARE_NON_COPYABLE (SpectrumTransform)
};
} // namespace analysis
