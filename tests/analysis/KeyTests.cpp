#include "AnalysisFixtures.h"
#include "analysis/KeyEstimation.h"

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
analysis::Chroma chromaOf (std::initializer_list<int> pitchClasses, float each = 1.0f)
{
    analysis::Chroma chroma {};
    for (auto pc : pitchClasses)
        chroma[(size_t) pc] += each;
    return chroma;
}

struct KeyCase
{
    const char* name;
    analysis::Chroma chroma;
    int root;
    bool isMinor;
    float confidence;
};

std::ostream& operator<< (std::ostream& os, const KeyCase& c) { return os << c.name; }

class KeyFromChroma : public ::testing::TestWithParam<KeyCase> {};

TEST_P (KeyFromChroma, BestProfileMatch)
{
    const auto& param = GetParam();
    const auto key = analysis::estimateKey (param.chroma);
    EXPECT_EQ (key.root, param.root);
    EXPECT_EQ (key.isMinor, param.isMinor);
    EXPECT_NEAR (key.confidence, param.confidence, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Table, KeyFromChroma, ::testing::Values (
    KeyCase { "C major triad", chromaOf ({ 0, 4, 7 }), 0, false, (6.35f + 4.38f + 5.19f) / 3.0f },
    KeyCase { "louder C major triad scores the same", chromaOf ({ 0, 4, 7 }, 250.0f), 0, false, (6.35f + 4.38f + 5.19f) / 3.0f },
    KeyCase { "A minor triad", chromaOf ({ 9, 0, 4 }), 9, true, (6.33f + 5.38f + 4.75f) / 3.0f },
    KeyCase { "G major triad", chromaOf ({ 7, 11, 2 }), 7, false, (6.35f + 4.38f + 5.19f) / 3.0f },
    KeyCase { "F# minor triad", chromaOf ({ 6, 9, 1 }), 6, true, (6.33f + 5.38f + 4.75f) / 3.0f },
    // C and F# alone score exactly alike as C major, C minor, F# major and
    // F# minor (6.35 + 2.52 = 6.33 + 2.54): the lower root and major win.
    KeyCase { "tritone ties go to the lower root and to major", chromaOf ({ 0, 6 }), 0, false, (6.35f + 2.52f) / 2.0f },
    KeyCase { "no energy", analysis::Chroma {}, -1, false, 0.0f },
    KeyCase { "energy below the threshold", chromaOf ({ 0, 4, 7 }, 1.0e-5f), -1, false, 0.0f }));

struct PitchCase
{
    float hz;
    int pitchClass;
};

void PrintTo (const PitchCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class PitchClassOf : public ::testing::TestWithParam<PitchCase> {};

TEST_P (PitchClassOf, NearestEqualTemperedNote)
{
    EXPECT_EQ (analysis::pitchClassOfFrequency (GetParam().hz), GetParam().pitchClass) << GetParam().hz;
}

INSTANTIATE_TEST_SUITE_P (Table, PitchClassOf, ::testing::Values (
    PitchCase { 440.0f, 9 }, PitchCase { 261.63f, 0 }, PitchCase { 65.41f, 0 }, PitchCase { 1975.5f, 11 },
    PitchCase { 452.0f, 9 }, PitchCase { 454.0f, 10 },  // A4 and A#4 meet at 452.9 Hz
    PitchCase { 92.5f, 6 }, PitchCase { 1318.5f, 4 }));

TEST (Chroma, TakesOnlyBinsFrom65To2000Hz)
{
    const auto binHz = analysis::binWidthHz (44100.0);  // 21.53 Hz: bins 4..92 qualify
    analysis::Magnitudes magnitudes {};
    magnitudes[3] = 100.0f;   // 64.6 Hz
    magnitudes[4] = 2.0f;     // 86.1 Hz: F2, pitch class 5
    magnitudes[92] = 3.0f;    // 1981 Hz: B6, pitch class 11
    magnitudes[93] = 100.0f;  // 2002.6 Hz

    analysis::Chroma chroma {};
    analysis::accumulateChroma (chroma, magnitudes.data(), binHz);
    analysis::accumulateChroma (chroma, magnitudes.data(), binHz);

    analysis::Chroma expected {};
    expected[5] = 8.0f;
    expected[11] = 18.0f;
    EXPECT_EQ (chroma, expected);
}

// ----------------------------------------------------------------------------

TEST (LiveKeyTracker, EstimatesOnEvery500thBlockFromTheChromaSinceTheLast)
{
    analysis::LiveKeyTracker tracker;
    const auto cMajor = chromaOf ({ 0, 4, 7 });
    const auto aMinor = chromaOf ({ 9, 0, 4 });

    for (int block = 1; block < 500; ++block)
        ASSERT_EQ (tracker.addAnalysedBlock (cMajor).root, -1) << "block " << block;

    auto key = tracker.addAnalysedBlock (cMajor);
    EXPECT_EQ (key.root, 0);
    EXPECT_FALSE (key.isMinor);

    // Held until the next estimate, which sees only the new chroma.
    for (int block = 1; block < 500; ++block)
        ASSERT_EQ (tracker.addAnalysedBlock (aMinor).root, 0);

    key = tracker.addAnalysedBlock (aMinor);
    EXPECT_EQ (key.root, 9);
    EXPECT_TRUE (key.isMinor);
}

TEST (LiveKeyTracker, AnEstimateWithoutEnergyClearsTheRootButLeavesTheModeStanding)
{
    analysis::LiveKeyTracker tracker;
    for (int block = 0; block < 500; ++block)
        tracker.addAnalysedBlock (chromaOf ({ 9, 0, 4 }));

    for (int block = 1; block < 500; ++block)
        tracker.addAnalysedBlock ({});

    const auto atEstimate = tracker.addAnalysedBlock ({});
    EXPECT_EQ (atEstimate.root, -1);
    EXPECT_FALSE (atEstimate.isMinor);
    EXPECT_EQ (atEstimate.confidence, 0.0f);

    const auto afterwards = tracker.addAnalysedBlock ({});
    EXPECT_EQ (afterwards.root, -1);
    EXPECT_TRUE (afterwards.isMinor);
    EXPECT_EQ (afterwards.confidence, 0.0f);
}

// The whole path: the spectrum of a chord, its chroma, the block count.
class KeyTiming : public ::testing::TestWithParam<int> {};

TEST_P (KeyTiming, NoKeyBeforeThe500thAnalysedBlock)
{
    const auto blockSize = GetParam();
    analysis::LiveAnalysisEngine engine;
    engine.prepare (44100.0);

    // C major: C4, E4, G4, and C5.
    const auto chord = sines ({ 261.63, 329.63, 392.0, 523.25 }, 44100.0, 500 * blockSize, 0.2f);

    AnalysisSnapshot published;
    int analysed = 0;
    feedInBlocks (chord, 2, blockSize, [&] (juce::AudioBuffer<float>& block) {
        ASSERT_TRUE (processBlock (engine, block, published));
        if (++analysed < 500)
        {
            ASSERT_EQ (published.keyRoot, -1) << "block " << analysed;
        }
    });

    ASSERT_EQ (analysed, 500);
    EXPECT_EQ (published.keyRoot, 0);
    EXPECT_FALSE (published.keyIsMinor);
    EXPECT_GT (published.keyConfidence, 4.0f);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, KeyTiming, ::testing::Values (64, 512, 1024));
} // namespace
