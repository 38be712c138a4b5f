#include "AnalysisFixtures.h"
#include "analysis/TempoEstimation.h"

#include <gtest/gtest.h>

#include <map>

using namespace analysis_test;

namespace
{
// The tempo is right when it is within 1.5 % of the pulse or of its half or double.
::testing::AssertionResult isTempoOf (float reported, double bpm)
{
    for (auto candidate : { bpm, bpm / 2.0, bpm * 2.0 })
        if (std::abs (reported - candidate) <= 0.015 * candidate)
            return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << reported << " BPM reported for a " << bpm << " BPM pulse";
}

struct TempoCase
{
    double bpm;
    int blockSize;
    double sampleRate;
};

std::ostream& operator<< (std::ostream& os, const TempoCase& c)
{
    return os << c.bpm << " BPM in blocks of " << c.blockSize << " at " << c.sampleRate << " Hz";
}

// One click track per tempo and rate, shared by the rows that use it. 7.5 s
// holds the first estimate (512 onset entries, ~5.9 s) and a click after it.
const std::vector<float>& cachedClickTrack (double bpm, double sampleRate)
{
    static std::map<std::pair<double, double>, std::vector<float>> tracks;
    auto& track = tracks[{ bpm, sampleRate }];
    if (track.empty())
        track = clickTrack (bpm, sampleRate, 7.5);
    return track;
}

class TempoOfAClickTrack : public ::testing::TestWithParam<TempoCase> {};

TEST_P (TempoOfAClickTrack, IsRightWhateverTheHostBlockSize)
{
    const auto& param = GetParam();
    PreparedProcessor host (2, 2, param.sampleRate, param.blockSize);

    feedInBlocks (cachedClickTrack (param.bpm, param.sampleRate), 2, param.blockSize,
                  [&] (juce::AudioBuffer<float>& block) { host.processor->processBlock (block, host.midi); });

    const auto snapshot = host.processor->analysisSnapshot.load();
    EXPECT_TRUE (isTempoOf (snapshot.tempoBpm, param.bpm));
    EXPECT_GT (snapshot.tempoConfidence, 0.3f);
}

std::vector<TempoCase> tempoTable()
{
    std::vector<TempoCase> cases;
    for (auto blockSize : { 32, 64, 256, 1024, 2048, 4096 })
        for (auto bpm : { 70.0, 90.0, 120.0, 128.0, 150.0, 174.0 })
            cases.push_back ({ bpm, blockSize, 44100.0 });

    // Other rates, odd block sizes, the ends of the range.
    for (auto bpm : { 60.0, 97.0, 140.0, 200.0 })
    {
        cases.push_back ({ bpm, 480, 48000.0 });
        cases.push_back ({ bpm, 1000, 96000.0 });
    }
    cases.push_back ({ 123.0, 441, 22050.0 });
    cases.push_back ({ 187.0, 2048, 192000.0 });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, TempoOfAClickTrack, ::testing::ValuesIn (tempoTable()));

// ----------------------------------------------------------------------------

// The first estimate comes with the 512th onset entry, one per hop of
// sounding audio; until then the tempo is 0.
// A quiet tone (about -37 dB) under a signal keeps even 32-sample blocks above the gate.
std::vector<float> withBed (std::vector<float> signal)
{
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += 0.02f * (float) std::sin (0.5 * (double) i);
    return signal;
}

class TempoTiming : public ::testing::TestWithParam<int> {};

TEST_P (TempoTiming, NoTempoBeforeTheFirstEstimate)
{
    const auto blockSize = GetParam();
    constexpr double rate = 44100.0;
    analysis::LiveAnalysisEngine engine;
    engine.prepare (rate);

    const auto hop = analysis::OnsetTempoTracker::hopSamplesFor (rate);
    const auto firstEstimateAt = (size_t) (hop * analysis::OnsetTempoTracker::ringSize);

    // A steady pulse over a quiet bed, so every block is analysed and publishes.
    const auto signal = withBed (clickTrack (125.0, rate, 7.0));

    AnalysisSnapshot published;
    size_t position = 0;
    feedInBlocks (signal, 2, blockSize, [&] (juce::AudioBuffer<float>& block) {
        ASSERT_TRUE (processBlock (engine, block, published));
        position += (size_t) block.getNumSamples();

        if (position < firstEstimateAt)
        {
            ASSERT_EQ (published.tempoBpm, 0.0f) << "at sample " << position;
            ASSERT_EQ (published.tempoConfidence, 0.0f);
        }
        else if (position - (size_t) block.getNumSamples() < firstEstimateAt)
        {
            // The block holding the 512th hop publishes the first estimate.
            EXPECT_TRUE (isTempoOf (published.tempoBpm, 125.0)) << "at sample " << position;
        }
    });
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, TempoTiming, ::testing::Values (32, 500, 4096));

// A long silence (a stopped transport, a muted track) freezes the onset ring,
// and the tempo found before it stands; short gaps between hits are part of
// the rhythm and count.
TEST (TempoAndSilence, ALongSilenceFreezesTheRingAndKeepsTheTempo)
{
    constexpr double rate = 48000.0;
    analysis::LiveAnalysisEngine engine;
    engine.prepare (rate);

    AnalysisSnapshot published;
    const auto feed = [&] (const std::vector<float>& signal) {
        feedInBlocks (signal, 2, 512, [&] (juce::AudioBuffer<float>& block) { processBlock (engine, block, published); });
    };

    feed (withBed (clickTrack (100.0, rate, 7.0)));
    ASSERT_TRUE (isTempoOf (published.tempoBpm, 100.0));
    const auto entriesBefore = engine.tempo().entriesSinceEstimate();

    feed (std::vector<float> ((size_t) (60.0 * rate), 0.0f));
    const auto entriesHeld = engine.tempo().entriesSinceEstimate() - entriesBefore;
    EXPECT_NEAR (entriesHeld, analysis::OnsetTempoTracker::silenceHoldSeconds / engine.tempo().entrySeconds(), 2.0);
    EXPECT_TRUE (isTempoOf (engine.tempo().latestEstimate().bpm, 100.0));

    // The next estimate, after the silence, follows the new pulse.
    feed (clickTrack (150.0, rate, 7.0));
    EXPECT_TRUE (isTempoOf (published.tempoBpm, 150.0));
}

// ----------------------------------------------------------------------------

std::array<float, 512> pulseSeries (double periodEntries, int firstEntry = 3)
{
    std::array<float, 512> series {};
    for (double t = firstEntry; t < 512.0; t += periodEntries)
    {
        // Split each pulse over its two nearest entries, as a hop grid would.
        const auto whole = (int) t;
        const auto fraction = (float) (t - whole);
        series[(size_t) whole] += 1.0f - fraction;
        if (whole + 1 < 512)
            series[(size_t) whole + 1] += fraction;
    }
    return series;
}

TEST (TempoSearch, FindsThePeriodBetweenWholeEntries)
{
    constexpr double entrySeconds = 512.0 / 44100.0;
    for (auto bpm : { 60.5, 88.8, 117.3, 119.9, 160.2, 199.0 })
    {
        const auto estimate = analysis::estimateTempo (pulseSeries (60.0 / bpm / entrySeconds).data(), 512, entrySeconds);
        EXPECT_TRUE (isTempoOf (estimate.bpm, bpm));
        EXPECT_GT (estimate.confidence, 0.3f);
    }
}

TEST (TempoSearch, StaysWithinSixtyToTwoHundred)
{
    constexpr double entrySeconds = 512.0 / 44100.0;
    for (auto bpm : { 40.0, 50.0, 230.0, 300.0 })
    {
        const auto estimate = analysis::estimateTempo (pulseSeries (60.0 / bpm / entrySeconds).data(), 512, entrySeconds);
        if (estimate.bpm != 0.0f)
        {
            EXPECT_GE (estimate.bpm, 60.0f) << bpm;
            EXPECT_LE (estimate.bpm, 200.0f) << bpm;
        }
    }
}

TEST (TempoSearch, NoTempoWithoutEnoughCorrelation)
{
    constexpr double entrySeconds = 512.0 / 44100.0;
    std::array<float, 512> series {};

    // Nothing at all.
    auto estimate = analysis::estimateTempo (series.data(), 512, entrySeconds);
    EXPECT_EQ (estimate.bpm, 0.0f);
    EXPECT_EQ (estimate.confidence, 0.0f);

    // A single hit correlates with nothing.
    series[100] = 5.0f;
    estimate = analysis::estimateTempo (series.data(), 512, entrySeconds);
    EXPECT_EQ (estimate.bpm, 0.0f);
    EXPECT_EQ (estimate.confidence, 0.0f);
}

TEST (OnsetTempoTracker, HopFollowsTheSampleRate)
{
    using Tracker = analysis::OnsetTempoTracker;
    EXPECT_EQ (Tracker::hopSamplesFor (44100.0), 512);
    EXPECT_EQ (Tracker::decimationFor (44100.0), 1);
    EXPECT_EQ (Tracker::decimationFor (96000.0), 2);
    EXPECT_EQ (Tracker::decimationFor (192000.0), 4);

    for (auto rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        Tracker tracker;
        tracker.prepare (rate);
        EXPECT_NEAR (tracker.entrySeconds(), 512.0 / 44100.0, 0.0001) << rate;
    }
}
} // namespace
