#pragma once

#include <juce_core/juce_core.h>

#include <complex>

namespace analysis
{
// A real-input forward transform of one fixed power-of-two size on FFTW's
// single-precision library.
//
// The plan and both buffers are made in the constructor: FFTW's planner
// allocates and is not thread-safe, its execution of a finished plan is
// neither. So construct on a setup thread, then perform() never allocates,
// locks or calls the system. One instance must not be used from two threads
// at once.
class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();

    int size() const noexcept { return points; }

    // The size() input samples; fill them, then call perform().
    float* input() noexcept { return in; }
    const float* input() const noexcept { return in; }

    // Bins 0..size()/2 of the unnormalised DFT of input(). The input is left
    // as it was.
    const std::complex<float>* perform() noexcept;

    // Squared magnitudes of bins 0..count-1 of the last transform.
    void powerSpectrum (float* power, int count) const noexcept;

    // Magnitudes of bins 0..count-1 of the last transform.
    void magnitudes (float* magnitudes, int count) const noexcept;

private:
    int points;
    float* in = nullptr;
    std::complex<float>* out = nullptr;
    void* plan = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RealFft)
};

// The inverse of a real signal's half spectrum: size()/2 + 1 complex bins in,
// size() real samples out (unnormalised, so a round trip scales by size()).
class InverseRealFft
{
public:
    explicit InverseRealFft (int order);
    ~InverseRealFft();

    int size() const noexcept { return points; }
    std::complex<float>* input() noexcept { return in; }

    // Destroys input().
    const float* perform() noexcept;

private:
    int points;
    std::complex<float>* in = nullptr;
    float* out = nullptr;
    void* plan = nullptr;

    JUCE_DECLARE_NON_COPYABLE (InverseRealFft)
};
} // namespace analysis
