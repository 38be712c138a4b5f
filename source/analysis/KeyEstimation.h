#pragma once

#include <array>

// Musical key from a chroma vector, with the Krumhansl-Kessler key profiles.
namespace analysis
{
using Chroma = std::array<float, 12>;  // energy per pitch class, C = 0

// Index 0 is the tonic, then rising semitones.
constexpr std::array<float, 12> majorKeyProfile { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
constexpr std::array<float, 12> minorKeyProfile { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

// Pitch class of a frequency (nearest equal-tempered note, A4 = 440 Hz).
int pitchClassOfFrequency (float hz) noexcept;

// Adds the squared magnitudes of the bins between 65 Hz and 2000 Hz to their pitch classes.
void accumulateChroma (Chroma& chroma, const float* magnitudes, float binHz) noexcept;

struct KeyEstimate
{
    int root = -1;            // tonic pitch class, -1 when the chroma holds no energy
    bool isMinor = false;
    float confidence = 0.0f;  // profile score of the chosen key, at least 0
};

// Scores all 24 keys against the normalised chroma. Ties go to the lower root,
// and to major over minor on the same root.
KeyEstimate estimateKey (const Chroma& chroma) noexcept;

// The live engine's key: chroma gathered over a fixed number of analysed
// blocks, then one estimate, then a fresh start.
class LiveKeyTracker
{
public:
    static constexpr int blocksPerEstimate = 500;

    // Adds one analysed block's chroma and returns the key to publish for it.
    KeyEstimate addAnalysedBlock (const Chroma& blockChroma) noexcept;

    int blocksGathered() const noexcept { return chromaFrameCount; }

private:
    Chroma chroma {};
    int chromaFrameCount = 0;
    int detectedKeyRoot = -1;
    bool detectedKeyIsMinor = false;
    float detectedKeyConfidence = 0.0f;
};
} // namespace analysis
