/*
 * Checks that the live analysis holds up when the host hands it bad input: non-finite samples or
 * an unusable sample rate. For NaN and both infinities, the same 12 s of music is fed in
 * 480-sample blocks, and a snapshot is taken just before blocks 900 to 909 are corrupted. The test
 * then checks that the corrupted samples come out unchanged, that the feature JSON never spells a
 * non-finite value, and that tempo, key and every measure end up finite and close to that
 * snapshot. For each unusable rate, nothing is analysed or written until the engine is prepared
 * again at 44.1 kHz.
 */
#include "AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace analysis_test;

namespace
{
// A beat over a quiet chord: every block is analysed and tempo and key settle.
std::vector<float> music (double rate, double seconds)
{
    // The chord is made with the click track's length, so summing index by index stays in range.
    auto signal = clickTrack (120.0, rate, seconds);
    const auto chord = sines ({ 261.63, 329.63, 392.0 }, rate, (int) signal.size(), 0.05f);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += chord[i];
    return signal;
}

// Test parameter. The name is only used to label cases in gtest output.
struct NonFiniteCase
{
    const char* name;
    float value;
};

std::ostream& operator<< (std::ostream& os, const NonFiniteCase& c)
{
    return os << c.name;
}

class NonFiniteSamples : public ::testing::TestWithParam<NonFiniteCase>
{};

// A misbehaving plug-in ahead of ours sends NaN or infinity now and then: the
// analysis hears silence there, the feature text stays valid JSON, tempo and
// key carry on, and the samples themselves pass through untouched.
TEST_P (NonFiniteSamples, CountAsSilenceAndPassThrough)
{
    const auto bad = GetParam().value;
    constexpr double rate = 48000.0;
    // 480 samples at 48 kHz is 10 ms, so 12 s is 1200 blocks and block 900 starts at 9 s.
    constexpr int blockSize = 480;
    PreparedProcessor host (2, 2, rate, blockSize);

    const auto signal = music (rate, 12.0);
    int blockIndex = 0;
    AnalysisSnapshot beforeFault;
    feedInBlocks (signal, 2, blockSize,
                  [&] (juce::AudioBuffer<float>& block)
                  {
                      ++blockIndex;
                      // The load comes before processBlock on block 900, so the reference holds no
                      // trace of the bad samples.
                      if (blockIndex == 900) // 9 s in, after the first tempo estimate
                          beforeFault = host.processor->analysisSnapshot.load();

                      // Ten blocks, 100 ms, each with one bad sample per channel at a different
                      // position.
                      if (blockIndex >= 900 && blockIndex < 910)
                      {
                          block.setSample (0, 7, bad);
                          block.setSample (1, 300, bad);
                      }

                      host.processor->processBlock (block, host.midi);

                      if (blockIndex >= 900 && blockIndex < 910)
                      {
                          // NaN must stay NaN and an infinity must stay non-finite and not NaN.
                          // The sign of an infinity is not compared.
                          EXPECT_TRUE (std::isnan (block.getSample (0, 7)) == std::isnan (bad)
                                       && ! std::isfinite (block.getSample (0, 7)));
                          const auto text = host.processor->getFeatureJSON();
                          // The search ignores case, so "NaN", "nan", "inf" and "Infinity" all
                          // fail it.
                          EXPECT_FALSE (text.containsIgnoreCase ("nan")) << text;
                          EXPECT_FALSE (text.containsIgnoreCase ("inf")) << text;
                      }
                  });

    // ASSERT ends the test here, because a tolerance of 2% of zero would prove nothing. For
    // example, at 120 BPM the tolerance below is 2.4 BPM.
    ASSERT_GT (beforeFault.tempoBpm, 0.0f);
    const auto after = host.processor->analysisSnapshot.load();
    EXPECT_NEAR (after.tempoBpm, beforeFault.tempoBpm, 0.02f * beforeFault.tempoBpm);
    EXPECT_EQ (after.keyRoot, beforeFault.keyRoot);
    for (auto value : { after.rmsDb, after.peakDb, after.centroidHz, after.stereoWidth, after.correlation, after.lowDb,
                        after.midDb, after.highDb, after.crestFactorDb, after.tempoConfidence, after.keyConfidence })
        EXPECT_TRUE (std::isfinite (value));
}

INSTANTIATE_TEST_SUITE_P (Table, NonFiniteSamples,
                          ::testing::Values (NonFiniteCase { "NaN", std::numeric_limits<float>::quiet_NaN() },
                                             NonFiniteCase { "plus infinity", std::numeric_limits<float>::infinity() },
                                             NonFiniteCase { "minus infinity",
                                                             -std::numeric_limits<float>::infinity() }));

TEST (NonFiniteSamples, ABlockOfOnlyNaNIsSilence)
{
    analysis::LiveAnalysisEngine engine;
    engine.prepare (44100.0);
    AnalysisSnapshot published;
    // Every sample of both channels is NaN, and processBlock must report nothing published.
    auto block = makeBlock (2, 512, [] (int, int) { return std::numeric_limits<float>::quiet_NaN(); });
    EXPECT_FALSE (processBlock (engine, block, published));
}

// ----------------------------------------------------------------------------

struct RateCase
{
    const char* name;
    double rate;
};

std::ostream& operator<< (std::ostream& os, const RateCase& c)
{
    return os << c.name;
}

class UnusableSampleRate : public ::testing::TestWithParam<RateCase>
{};

// A host that reports a rate of 0, a negative, NaN or absurd rate gets no
// analysis (every bin and hop is a rate turned into a whole number) until it
// prepares again with a real one; MIDI and audio pass as always.
TEST_P (UnusableSampleRate, SkipsAnalysisUntilPreparedWithAUsableRate)
{
    const auto rate = GetParam().rate;
    analysis::LiveAnalysisEngine engine;
    // The rate must be rejected by the static check before prepare is even tried.
    EXPECT_FALSE (analysis::LiveAnalysisEngine::isUsableSampleRate (rate));
    engine.prepare (rate);

    // The audio is always made at 44.1 kHz, so both phases below hear the same signal.
    const auto signal = music (44100.0, 1.0);
    AnalysisSnapshot published;
    // Sentinel value: if it survives, nothing wrote to the snapshot.
    published.rmsDb = 123.0f;
    int analysed = 0;
    feedInBlocks (signal, 2, 512,
                  [&] (juce::AudioBuffer<float>& block) { analysed += processBlock (engine, block, published); });
    EXPECT_EQ (analysed, 0);
    EXPECT_EQ (published.rmsDb, 123.0f);

    // Preparing again with a usable rate must be enough to resume analysis on the same engine.
    engine.prepare (44100.0);
    feedInBlocks (signal, 2, 512,
                  [&] (juce::AudioBuffer<float>& block) { analysed += processBlock (engine, block, published); });
    EXPECT_GT (analysed, 0);
    EXPECT_GT (published.rmsDb, analysis::LiveAnalysisEngine::gateDb);
}

INSTANTIATE_TEST_SUITE_P (Table, UnusableSampleRate,
                          ::testing::Values (RateCase { "zero", 0.0 }, RateCase { "negative", -44100.0 },
                                             RateCase { "NaN", std::numeric_limits<double>::quiet_NaN() },
                                             RateCase { "infinity", std::numeric_limits<double>::infinity() },
                                             RateCase { "a trillion", 1.0e12 }, RateCase { "one hertz", 1.0 }));

TEST (UnusableSampleRate, TheProcessorPassesAudioThroughAndPublishesNothing)
{
    // The processor is prepared at a rate of 0.
    PreparedProcessor host (2, 2, 0.0, 256);
    auto block = makeBlock (2, 256, [] (int c, int i) { return 0.25f * (float) std::sin (0.05 * i + c); });
    // The copy is taken before processing, so each sample can be compared for exact pass-through.
    const auto copy = block;
    const auto snapshot = host.process (block);
    EXPECT_EQ (snapshot.rmsDb, -60.0f); // still the record from before any analysis
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (block.getSample (c, i), copy.getSample (c, i));
}
} // namespace
