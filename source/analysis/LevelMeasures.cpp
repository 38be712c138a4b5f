#include "analysis/LevelMeasures.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
// A sample that is not finite (a misbehaving plug-in ahead of ours) counts as
// silence: one would otherwise turn every figure of the block into inf or NaN.
static inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// Sums run in double precision: a 4096-sample block of a quiet signal would
// otherwise lose the low bits that decide the -50 dB gate.
template <bool guarded>
static LevelFigures levelOf (const float* const* channels, int numChannels, int numSamples) noexcept
{
    double sumSquares = 0.0;
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* data = channels[c];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = guarded ? finiteOrZero (data[i]) : data[i];
            sumSquares += (double) x * (double) x;
            peak = std::max (peak, std::abs (x));
        }
    }

    return { (float) std::sqrt (sumSquares / ((double) numChannels * (double) numSamples)), peak };
}

LevelFigures measureLevel (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return {};

    // The plain loop first; only a block that turns out to hold a non-finite
    // sample (its sum or peak is then not finite) is measured again with the
    // per-sample check.
    const auto figures = levelOf<false> (channels, numChannels, numSamples);
    if (std::isfinite (figures.rms) && std::isfinite (figures.peak))
        return figures;
    return levelOf<true> (channels, numChannels, numSamples);
}

template <bool guarded> static StereoFigures stereoOf (const float* left, const float* right, int numSamples) noexcept
{
    double leftSq = 0.0, rightSq = 0.0, cross = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = (double) (guarded ? finiteOrZero (left[i]) : left[i]);
        const auto r = (double) (guarded ? finiteOrZero (right[i]) : right[i]);
        leftSq += l * l;
        rightSq += r * r;
        cross += l * r;
    }

    // Mid and side follow from the same three sums: (l +- r)^2 / 4 summed.
    // Identical channels give exactly leftSq == rightSq == cross, so a mono
    // signal keeps a side of exactly zero.
    const auto midSq = std::max (0.0, 0.25 * (leftSq + rightSq + 2.0 * cross));
    const auto sideSq = std::max (0.0, 0.25 * (leftSq + rightSq - 2.0 * cross));

    const auto n = (double) numSamples;
    const auto midRms = std::sqrt (midSq / n);
    const auto sideRms = std::sqrt (sideSq / n);
    const auto rmsL = std::sqrt (leftSq / n);
    const auto rmsR = std::sqrt (rightSq / n);

    if (! guarded && ! std::isfinite (midRms + sideRms + rmsL + rmsR + cross))
        return stereoOf<true> (left, right, numSamples);

    StereoFigures figures;
    figures.width = midRms > 0.0001 ? (float) std::min (sideRms / midRms, 1.0) : 0.0f;
    figures.correlation = (rmsL > 0.0001 && rmsR > 0.0001) ? (float) ((cross / n) / (rmsL * rmsR)) : 1.0f;
    return figures;
}

StereoFigures measureStereo (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return { 0.0f, 1.0f };

    return stereoOf<false> (left, right, numSamples);
}
} // namespace analysis
