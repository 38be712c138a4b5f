#include "analysis/KeyEstimation.h"

#include "analysis/SpectrumTransform.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
int pitchClassOfFrequency (float hz) noexcept
{
    const auto midiPitch = (int) std::round (12.0f * std::log2 (hz / 440.0f) + 69.0f);
    return ((midiPitch % 12) + 12) % 12;
}

void accumulateChroma (Chroma& chroma, const float* magnitudes, float binHz) noexcept
{
    for (int k = 1; k < numBins; ++k)
    {
        const auto hz = (float) k * binHz;
        if (hz < 65.0f)
            continue;
        if (hz > 2000.0f)
            break;

        chroma[(size_t) pitchClassOfFrequency (hz)] += magnitudes[k] * magnitudes[k];
    }
}

KeyEstimate estimateKey (const Chroma& chroma) noexcept
{
    float total = 0.0f;
    for (auto value : chroma)
        total += value;

    if (total < 0.0001f)
        return {};

    Chroma normalised;
    for (size_t i = 0; i < 12; ++i)
        normalised[i] = chroma[i] / total;

    KeyEstimate best;
    float bestScore = -1.0f;

    for (int root = 0; root < 12; ++root)
    {
        float major = 0.0f, minor = 0.0f;
        for (int i = 0; i < 12; ++i)
        {
            const auto degree = (size_t) ((i - root + 12) % 12);
            major += normalised[(size_t) i] * majorKeyProfile[degree];
            minor += normalised[(size_t) i] * minorKeyProfile[degree];
        }

        if (major > bestScore)
        {
            bestScore = major;
            best.root = root;
            best.isMinor = false;
        }
        if (minor > bestScore)
        {
            bestScore = minor;
            best.root = root;
            best.isMinor = true;
        }
    }

    best.confidence = std::max (bestScore, 0.0f);
    return best;
}

KeyEstimate LiveKeyTracker::addAnalysedBlock (const Chroma& blockChroma) noexcept
{
    for (size_t i = 0; i < 12; ++i)
        chroma[i] += blockChroma[i];

    if (++chromaFrameCount < blocksPerEstimate)
        return { detectedKeyRoot, detectedKeyIsMinor, detectedKeyConfidence };

    const auto estimate = estimateKey (chroma);

    // A chroma without energy clears the root and confidence but leaves the
    // mode of the previous estimate standing for the blocks that follow.
    detectedKeyRoot = estimate.root;
    detectedKeyConfidence = estimate.confidence;
    if (estimate.root >= 0)
        detectedKeyIsMinor = estimate.isMinor;

    chroma.fill (0.0f);
    chromaFrameCount = 0;
    return estimate;
}
} // namespace analysis
