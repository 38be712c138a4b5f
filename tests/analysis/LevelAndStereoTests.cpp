/*
 * Tests the level and stereo measures the processor publishes, the decibel conversion and its -60
 * dB floor, and the -50 dB gate that decides whether a block is published. Most cases push one
 * block through a freshly prepared processor and compare fields of the returned snapshot. The
 * block size is 4800 samples at 48 kHz, which holds exactly 100 periods of 1 kHz, so RMS and
 * correlation come out as their ideal values. The gate cases show that a quiet block leaves the
 * previous record in place. They also show that mono input is measured over its one input channel
 * only.
 */
#include "AnalysisFixtures.h"
#include "analysis/AnalysisDecibels.h"
#include "analysis/LevelMeasures.h"

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 4800; // a whole number of periods of 1 kHz

// Starts at phase 0, and cosine is the same wave a quarter period ahead, used for the quadrature
// case.
float sine (int i, double hz = 1000.0)
{
    return (float) std::sin (twoPi * hz * i / rate);
}
float cosine (int i, double hz = 1000.0)
{
    return (float) std::cos (twoPi * hz * i / rate);
}

// inputs is the input channel count the processor is prepared with, while fill is called for both
// buffer channels. A single tolerance applies to both width and correlation.
struct StereoCase
{
    const char* name;
    int inputs;
    std::function<float (int channel, int index)> fill;
    float width, correlation, tolerance;
};

std::ostream& operator<< (std::ostream& os, const StereoCase& c)
{
    return os << c.name;
}

class StereoImage : public ::testing::TestWithParam<StereoCase>
{};

TEST_P (StereoImage, WidthAndCorrelationOfTheBlock)
{
    const auto& param = GetParam();
    // With one input, the buffer still has two channels but the expected image is centred and
    // fully correlated, with zero tolerance.
    PreparedProcessor host (param.inputs, 2, rate, blockSize);
    auto block = makeBlock (2, blockSize, param.fill);

    const auto snapshot = host.process (block);

    EXPECT_NEAR (snapshot.stereoWidth, param.width, param.tolerance);
    EXPECT_NEAR (snapshot.correlation, param.correlation, param.tolerance);
}

// The expected widths match side RMS over mid RMS. For example, 0.8 and 0.4 give a mid of 0.6 and
// a side of 0.2, a width of a third. Likewise, 0.5 and -0.3 give a mid of 0.1 and a side of 0.4,
// four times larger, held to 1.
INSTANTIATE_TEST_SUITE_P (
    Table, StereoImage,
    ::testing::Values (
        StereoCase { "identical sides", 2, [] (int, int i) { return 0.5f * sine (i); }, 0.0f, 1.0f, 1.0e-6f },
        StereoCase { "right is the negated left", 2, [] (int c, int i) { return (c == 0 ? 0.5f : -0.5f) * sine (i); },
                     0.0f, -1.0f, 1.0e-6f },
        StereoCase { "right at half the left", 2, [] (int c, int i) { return (c == 0 ? 0.8f : 0.4f) * sine (i); },
                     1.0f / 3.0f, 1.0f, 1.0e-5f },
        StereoCase { "right silent", 2, [] (int c, int i) { return c == 0 ? 0.5f * sine (i) : 0.0f; }, 1.0f, 1.0f,
                     1.0e-6f },
        StereoCase { "quadrature sides", 2, [] (int c, int i) { return 0.5f * (c == 0 ? sine (i) : cosine (i)); }, 1.0f,
                     0.0f, 1.0e-4f },
        StereoCase { "side louder than mid is limited to 1", 2,
                     [] (int c, int i) { return (c == 0 ? 0.5f : -0.3f) * sine (i); }, 1.0f, -1.0f, 1.0e-6f },
        StereoCase { "mono input", 1, [] (int c, int i) { return c == 0 ? 0.5f * sine (i) : 0.0f; }, 0.0f, 1.0f,
                     0.0f }));

// ----------------------------------------------------------------------------

struct CrestCase
{
    const char* name;
    std::function<float (int index)> wave;
    float rmsDb, peakDb, crestDb;
};

std::ostream& operator<< (std::ostream& os, const CrestCase& c)
{
    return os << c.name;
}

class CrestFactor : public ::testing::TestWithParam<CrestCase>
{};

TEST_P (CrestFactor, LevelsOfAFullScaleWave)
{
    const auto& param = GetParam();
    PreparedProcessor host (2, 2, rate, blockSize);
    // Both channels carry the same wave, so the levels equal those of one channel.
    auto block = makeBlock (2, blockSize, [&] (int, int i) { return param.wave (i); });

    const auto snapshot = host.process (block);

    EXPECT_NEAR (snapshot.rmsDb, param.rmsDb, 0.01f);
    EXPECT_NEAR (snapshot.peakDb, param.peakDb, 0.01f);
    EXPECT_NEAR (snapshot.crestFactorDb, param.crestDb, 0.01f);
    // The crest factor must be exactly peak dB minus RMS dB, not computed some other way.
    EXPECT_FLOAT_EQ (snapshot.crestFactorDb, snapshot.peakDb - snapshot.rmsDb);
}

// The square wave flips every 24 samples, a 48-sample period or 1 kHz, so RMS equals peak at 0 dB.
// A sine's RMS is peak over the square root of 2, that is -3.0103 dB, and halving it subtracts
// 6.0206 dB from both figures.
INSTANTIATE_TEST_SUITE_P (
    Table, CrestFactor,
    ::testing::Values (
        CrestCase { "square", [] (int i) { return (i / 24) % 2 == 0 ? 1.0f : -1.0f; }, 0.0f, 0.0f, 0.0f },
        CrestCase { "sine", [] (int i) { return sine (i); }, -3.0103f, 0.0f, 3.0103f },
        CrestCase { "half-scale sine", [] (int i) { return 0.5f * sine (i); }, -9.0309f, -6.0206f, 3.0103f }));

// ----------------------------------------------------------------------------

TEST (Decibels, FloorAtMinusSixtyForNothingAndForNonsense)
{
    EXPECT_FLOAT_EQ (analysis::toDecibels (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (analysis::toDecibels (0.1f), -20.0f);
    EXPECT_FLOAT_EQ (analysis::toDecibels (1.0e-4f), -60.0f);
    // 20·log10 of 1e-4 is -80 dB, which the floor lifts to -60, and anything smaller clamps the
    // same way.
    EXPECT_FLOAT_EQ (analysis::toDecibels (1.0e-9f), -60.0f);
    EXPECT_FLOAT_EQ (analysis::toDecibels (0.0f), -60.0f);
    EXPECT_FLOAT_EQ (analysis::toDecibels (-1.0f), -60.0f);
    EXPECT_FLOAT_EQ (analysis::toDecibels (std::numeric_limits<float>::quiet_NaN()), -60.0f);
}

TEST (LevelMeasures, CoverEveryChannelAndStayFiniteWhenEmpty)
{
    const float left[] = { 0.0f, 0.5f, 0.0f, 0.0f };
    const float right[] = { -0.75f, 0.0f, 0.0f, 0.0f };
    const float* channels[] = { left, right };

    // Peak is the largest absolute value over both channels, here 0.75 from the right. RMS pools
    // all 8 samples: (0.25 + 0.5625) / 8 under the root.
    const auto level = analysis::measureLevel (channels, 2, 4);
    EXPECT_FLOAT_EQ (level.peak, 0.75f);
    EXPECT_FLOAT_EQ (level.rms, std::sqrt ((0.25f + 0.5625f) / 8.0f));

    // Zero channels or zero samples yield 0 instead of dividing by zero.
    EXPECT_EQ (analysis::measureLevel (channels, 0, 4).rms, 0.0f);
    EXPECT_EQ (analysis::measureLevel (channels, 2, 0).rms, 0.0f);
}

// ----------------------------------------------------------------------------

struct GateCase
{
    const char* name;
    int inputs;
    float level; // DC amplitude of every input channel
    bool analysed;
};

std::ostream& operator<< (std::ostream& os, const GateCase& c)
{
    return os << c.name;
}

class LevelGate : public ::testing::TestWithParam<GateCase>
{};

TEST_P (LevelGate, OnlyBlocksAboveMinusFiftyDbArePublished)
{
    const auto& param = GetParam();
    PreparedProcessor host (param.inputs, 2, rate, 1024);
    // A DC level has RMS equal to the level itself, so its dB value is toDecibels(level).
    auto block = makeBlock (2, 1024, [&] (int c, int) { return c < param.inputs ? param.level : 0.0f; });

    const auto snapshot = host.process (block);

    if (param.analysed)
    {
        EXPECT_GT (snapshot.rmsDb, -50.0f);
        EXPECT_NEAR (snapshot.rmsDb, analysis::toDecibels (param.level), 1.0e-4f);
    }
    else
    {
        // Nothing published: the record is still the start-up one.
        EXPECT_EQ (snapshot.rmsDb, -60.0f);
        EXPECT_EQ (snapshot.peakDb, -60.0f);
    }
}

// 10^(-50/20) is the -50 dB amplitude, and the other two lie 0.01 dB either side of it.
const float exactlyMinusFifty = (float) std::pow (10.0, -50.0 / 20.0);
const float justAbove = (float) std::pow (10.0, -49.99 / 20.0);
const float justBelow = (float) std::pow (10.0, -50.01 / 20.0);

// The exactly-at-threshold cases are not published, so the RMS must be strictly above -50 dB. The
// mono just-above case passes, which shows that the silent second buffer channel is not averaged
// in.
INSTANTIATE_TEST_SUITE_P (Table, LevelGate,
                          ::testing::Values (GateCase { "stereo exactly at -50 dB", 2, exactlyMinusFifty, false },
                                             GateCase { "stereo just above", 2, justAbove, true },
                                             GateCase { "stereo just below", 2, justBelow, false },
                                             GateCase { "mono exactly at -50 dB", 1, exactlyMinusFifty, false },
                                             GateCase { "mono just above", 1, justAbove, true },
                                             GateCase { "mono just below", 1, justBelow, false },
                                             GateCase { "silence", 2, 0.0f, false }));

TEST (LevelGateEdges, ExactlyMinusFiftyIsTheThreshold)
{
    // The exact case relies on the float amplitude converting back to exactly -50.0f. If it does
    // not, this stops the test.
    ASSERT_EQ (analysis::toDecibels (exactlyMinusFifty), -50.0f);
}

TEST (LevelGateEdges, QuietBlocksKeepThePreviousRecord)
{
    PreparedProcessor host (2, 2, rate, 1024);
    auto loud = makeBlock (2, 1024, [] (int, int i) { return 0.25f * sine (i); });
    auto quiet = makeBlock (2, 1024, [] (int, int i) { return 0.001f * sine (i); });

    // The 0.25 sine has an RMS of 0.25/√2, about -15.05 dB. The 0.001 sine is near -63 dB, below
    // the gate, so the second call returns the first record.
    const auto published = host.process (loud);
    const auto afterQuiet = host.process (quiet);

    EXPECT_EQ (published.rmsDb, afterQuiet.rmsDb);
    EXPECT_EQ (published.peakDb, afterQuiet.peakDb);
    EXPECT_EQ (published.centroidHz, afterQuiet.centroidHz);
    EXPECT_EQ (published.crestFactorDb, afterQuiet.crestFactorDb);
    EXPECT_NEAR (afterQuiet.rmsDb, -15.05f, 0.01f);
}

TEST (LevelGateEdges, BlocksWithoutInputOrSamplesPublishNothing)
{
    analysis::LiveAnalysisEngine engine;
    engine.prepare (rate);
    AnalysisSnapshot published;
    published.rmsDb = 12.0f;

    // Zero channels with a null entry must be refused without reading the array.
    const float* noChannels[] = { nullptr };
    EXPECT_FALSE (engine.process (noChannels, 0, 512, {}, published));

    // Two channels holding no samples.
    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_FALSE (processBlock (engine, empty, published));
    // The 12 dB sentinel survives both calls, so neither wrote to the snapshot.
    EXPECT_EQ (published.rmsDb, 12.0f);
}
} // namespace
