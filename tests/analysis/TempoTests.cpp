#include "AnalysisFixtures.h"
#include "analysis/TempoEstimation.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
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

class TempoOfAClickTrack : public ::testing::TestWithParam<TempoCase>
{};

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

// The first estimate comes two and a half hops after the 512th onset entry
// (one entry per hop of sounding audio); until then the tempo is 0.
// A quiet tone (about -37 dB) under a signal keeps even 32-sample blocks above the gate.
std::vector<float> withBed (std::vector<float> signal)
{
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += 0.02f * (float) std::sin (0.5 * (double) i);
    return signal;
}

class TempoTiming : public ::testing::TestWithParam<int>
{};

TEST_P (TempoTiming, NoTempoBeforeTheFirstEstimate)
{
    const auto blockSize = GetParam();
    constexpr double rate = 44100.0;
    analysis::LiveAnalysisEngine engine;
    engine.prepare (rate);

    using Tracker = analysis::OnsetTempoTracker;
    const auto hop = Tracker::hopSamplesFor (rate) * Tracker::decimationFor (rate);
    // The search begins with the 512th entry; its six steps run half a hop
    // after that entry and the next five.
    const auto firstEstimateAt = (size_t) (hop * (Tracker::firstSearchEntries + 5) + hop / 2);

    // A steady pulse over a quiet bed, so every block is analysed and publishes.
    const auto signal = withBed (clickTrack (125.0, rate, 7.0));

    AnalysisSnapshot published;
    size_t position = 0;
    feedInBlocks (signal, 2, blockSize,
                  [&] (juce::AudioBuffer<float>& block)
                  {
                      ASSERT_TRUE (processBlock (engine, block, published));
                      position += (size_t) block.getNumSamples();

                      if (position < firstEstimateAt)
                      {
                          ASSERT_EQ (published.tempoBpm, 0.0f) << "at sample " << position;
                          ASSERT_EQ (published.tempoConfidence, 0.0f);
                      }
                      else if (position - (size_t) block.getNumSamples() < firstEstimateAt)
                      {
                          // The block holding the search's last step publishes the first estimate.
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
    const auto feed = [&] (const std::vector<float>& signal)
    {
        feedInBlocks (signal, 2, 512,
                      [&] (juce::AudioBuffer<float>& block) { processBlock (engine, block, published); });
    };

    feed (withBed (clickTrack (100.0, rate, 7.0)));
    ASSERT_TRUE (isTempoOf (published.tempoBpm, 100.0));
    const auto entriesBefore = engine.tempo().entriesRecorded();

    feed (std::vector<float> ((size_t) (60.0 * rate), 0.0f));
    const auto entriesHeld = (double) (engine.tempo().entriesRecorded() - entriesBefore);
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
        const auto estimate =
            analysis::estimateTempo (pulseSeries (60.0 / bpm / entrySeconds).data(), 512, entrySeconds);
        EXPECT_TRUE (isTempoOf (estimate.bpm, bpm));
        EXPECT_GT (estimate.confidence, 0.3f);
    }
}

TEST (TempoSearch, StaysWithinSixtyToTwoHundred)
{
    constexpr double entrySeconds = 512.0 / 44100.0;
    for (auto bpm : { 40.0, 50.0, 230.0, 300.0 })
    {
        const auto estimate =
            analysis::estimateTempo (pulseSeries (60.0 / bpm / entrySeconds).data(), 512, entrySeconds);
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

// The backbeat works on the search alone: onset series for the kick's bands
// and the snare's, entry for entry with their sum.
struct BackbeatCase
{
    const char* name;
    double bpm;
    std::vector<double> kicks, snares;
    double expected;
};

TEST (TempoSearch, TheBackbeatPicksTheOctave)
{
    constexpr double entrySeconds = 512.0 / 44100.0;
    const BackbeatCase cases[] = {
        { "drum and bass at 174", 174.0, { 0.0, 2.5 }, { 1.0, 3.0 }, 174.0 },
        { "a rock beat at 87", 87.0, { 0.0, 2.0 }, { 1.0, 3.0 }, 87.0 },
        { "a rock beat at 120 with a double kick", 120.0, { 0.0, 2.0, 2.5 }, { 1.0, 3.0 }, 120.0 },
        { "a half-time groove at 90", 90.0, { 0.0 }, { 2.0 }, 90.0 },
        { "bass notes and chords together at 80", 80.0, { 0.0, 1.0, 2.0, 3.0 }, { 0.0, 1.0, 2.0, 3.0 }, 80.0 },
    };

    for (const auto& c : cases)
    {
        std::array<float, 1024> low {}, mid {}, all {};
        const auto beat = 60.0 / c.bpm / entrySeconds;
        // Each hit split over its two nearest entries, as a hop grid would;
        // eighth-note hats above both bands count in the sum only.
        const auto place = [&] (std::array<float, 1024>* series, const std::vector<double>& positions, float level)
        {
            for (int bar = 0; bar * 4 * beat < 1024.0; ++bar)
                for (auto position : positions)
                {
                    const auto t = (bar * 4 + position) * beat + 2.0;
                    const auto whole = (size_t) t;
                    const auto fraction = (float) (t - (double) whole);
                    for (auto [entry, share] :
                         { std::pair { whole, 1.0f - fraction }, std::pair { whole + 1, fraction } })
                        if (entry < all.size())
                        {
                            all[entry] += level * share;
                            if (series != nullptr)
                                (*series)[entry] += level * share;
                        }
                }
        };
        place (&low, c.kicks, 1.0f);
        place (&mid, c.snares, 0.8f);
        place (nullptr, { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5 }, 0.3f);

        const auto withBands = analysis::estimateTempo (all.data(), 1024, entrySeconds, low.data(), mid.data());
        EXPECT_NEAR (withBands.bpm, c.expected, 0.02 * c.expected) << c.name;
        EXPECT_GT (withBands.confidence, analysis::TempoSearch::acceptance) << c.name;

        // Without the bands, nothing tells the drum-and-bass beat from its half.
        if (c.expected == 174.0)
            EXPECT_NEAR (analysis::estimateTempo (all.data(), 1024, entrySeconds).bpm, 87.0, 2.0) << c.name;
    }
}

TEST (OnsetTempoTracker, HopFollowsTheSampleRate)
{
    using Tracker = analysis::OnsetTempoTracker;
    EXPECT_EQ (Tracker::hopSamplesFor (44100.0), 256);
    EXPECT_EQ (Tracker::decimationFor (44100.0), 2);
    EXPECT_EQ (Tracker::decimationFor (22050.0), 1);
    EXPECT_EQ (Tracker::decimationFor (96000.0), 4);
    EXPECT_EQ (Tracker::decimationFor (192000.0), 8);

    for (auto rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        Tracker tracker;
        tracker.prepare (rate);
        EXPECT_NEAR (tracker.entrySeconds(), 512.0 / 44100.0, 0.0002) << rate;
    }
}

// ----------------------------------------------------------------------------
// Music-like material: soft onsets, syncopation, and sounds with no beat.

// Two chords of sines alternating on every beat, each swelling in over
// `attackSeconds`: no click, no drum, only the change of harmony.
std::vector<float> softChordChanges (double bpm, double rate, double seconds, double attackSeconds)
{
    std::vector<float> samples ((size_t) (seconds * rate), 0.0f);
    const double chords[2][3] = { { 261.63, 329.63, 392.0 }, { 220.0, 293.66, 349.23 } };
    const auto beat = 60.0 / bpm;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / rate;
        const auto index = (int) (t / beat);
        const auto sinceChange = t - index * beat;
        const auto envelope = std::min (1.0, sinceChange / attackSeconds) * std::exp (-sinceChange * 1.5);
        double x = 0.0;
        for (auto hz : chords[index % 2])
            x += std::sin (twoPi * hz * t);
        samples[i] = (float) (0.15 * envelope * x);
    }
    return samples;
}

// Soft plucked notes on every beat (a quick attack, a slow decay) in steady
// noise `noiseOverNotes` times their peak amplitude: a quiet piano in a
// breathy pad, tape hiss or a room. The noise's band levels jump up and down
// from hop to hop by several decibels.
std::vector<float> notesInNoise (double bpm, double rate, double seconds, double noiseOverNotes)
{
    std::vector<float> samples ((size_t) (seconds * rate), 0.0f);
    const auto beat = 60.0 / bpm;
    const double notes[4] = { 523.25, 659.26, 587.33, 493.88 };
    juce::Random random (7);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / rate;
        const auto index = (int) (t / beat);
        const auto since = t - index * beat;
        const auto hz = notes[index % 4];
        const auto envelope = std::min (1.0, since / 0.005) * std::exp (-since * 3.0);
        const auto note = 0.05 * envelope * (std::sin (twoPi * hz * t) + 0.4 * std::sin (twoPi * 2.0 * hz * t));
        samples[i] = (float) (note + 0.05 * noiseOverNotes * (random.nextFloat() * 2.0f - 1.0f));
    }
    return samples;
}

// A drum-like pattern per bar: positions in beats, with a level each.
std::vector<float> pattern (double bpm, double rate, double seconds, std::vector<std::pair<double, float>> hits)
{
    std::vector<float> samples ((size_t) (seconds * rate), 0.0f);
    const auto beat = 60.0 / bpm * rate;
    const auto click = clickTrack (1.0, rate, 0.05, 1.0f); // one click at 0
    for (int bar = 0;; ++bar)
    {
        bool any = false;
        for (const auto& [position, level] : hits)
        {
            const auto start = (size_t) std::lround ((bar * 4 + position) * beat);
            if (start >= samples.size())
                continue;
            any = true;
            for (size_t i = 0; i < click.size() && start + i < samples.size(); ++i)
                samples[start + i] += level * click[i];
        }
        if (! any)
            break;
    }
    return samples;
}

// A drum kit per bar: a kick (a falling 55 Hz thump), a snare (a burst of
// mid-range partials) and closed hats (a short 9 kHz tick), at positions in beats.
struct Kit
{
    std::vector<double> kicks, snares, hats;
    float snareLevel = 0.6f;
};

std::vector<float> drums (double bpm, double rate, double seconds, const Kit& kit)
{
    std::vector<float> samples ((size_t) (seconds * rate), 0.0f);
    const auto beat = 60.0 / bpm * rate;
    const auto add =
        [&] (const std::vector<double>& positions, double length, const std::function<double (double)>& voice)
    {
        for (int bar = 0; bar * 4 * beat < (double) samples.size(); ++bar)
            for (auto position : positions)
            {
                const auto start = (size_t) std::lround ((bar * 4 + position) * beat);
                for (size_t i = 0; i < (size_t) (length * rate) && start + i < samples.size(); ++i)
                    samples[start + i] += (float) voice ((double) i / rate);
            }
    };

    add (kit.kicks, 0.25,
         [] (double t)
         { return 0.7 * std::exp (-t * 18.0) * std::sin (twoPi * 55.0 * t * (1.0 + std::exp (-t * 40.0))); });
    add (kit.snares, 0.15,
         [&] (double t)
         {
             double x = 0.0;
             for (auto hz : { 1230.0, 1870.0, 2650.0, 3410.0 })
                 x += std::sin (twoPi * hz * t);
             return kit.snareLevel * 0.25 * std::exp (-t * 30.0) * x;
         });
    add (kit.hats, 0.03, [] (double t) { return 0.1 * std::exp (-t * 150.0) * std::sin (twoPi * 9000.0 * t); });
    return samples;
}

std::vector<double> eighths()
{
    return { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5 };
}

struct MaterialCase
{
    const char* name;
    std::function<std::vector<float> (double rate)> make;
    double bpm; // 0: no tempo may be claimed
};

std::ostream& operator<< (std::ostream& os, const MaterialCase& c)
{
    return os << c.name;
}

class TempoOfMaterial : public ::testing::TestWithParam<MaterialCase>
{};

TEST_P (TempoOfMaterial, FindsTheBeatOrClaimsNothing)
{
    const auto& param = GetParam();
    constexpr double rate = 44100.0;
    const auto signal = param.make (rate);

    analysis::LiveAnalysisEngine engine;
    engine.prepare (rate);
    AnalysisSnapshot published;
    feedInBlocks (signal, 2, 512, [&] (juce::AudioBuffer<float>& block) { processBlock (engine, block, published); });
    const auto estimate = engine.tempo().latestEstimate();

    if (param.bpm > 0.0)
    {
        EXPECT_NEAR (estimate.bpm, param.bpm, 0.02 * param.bpm);
        EXPECT_GT (estimate.confidence, analysis::TempoSearch::acceptance);
    }
    else
    {
        EXPECT_EQ (estimate.bpm, 0.0f);
        EXPECT_EQ (estimate.confidence, 0.0f);
        EXPECT_EQ (published.tempoBpm, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, TempoOfMaterial,
    ::testing::Values (
        MaterialCase { "soft chord changes at 72 BPM", [] (double r) { return softChordChanges (72.0, r, 16.0, 0.15); },
                       72.0 },
        MaterialCase { "soft chord changes at 96 BPM", [] (double r) { return softChordChanges (96.0, r, 16.0, 0.12); },
                       96.0 },
        MaterialCase { "a quiet soft pad at 84 BPM (-40 dB)",
                       [] (double r)
                       {
                           auto s = softChordChanges (84.0, r, 16.0, 0.1);
                           for (auto& x : s)
                               x *= 0.03f;
                           return s;
                       },
                       84.0 },
        MaterialCase { "soft notes in noise as loud at 96 BPM",
                       [] (double r) { return notesInNoise (96.0, r, 16.0, 1.0); }, 96.0 },
        MaterialCase {
            "syncopated 3-3-2 at 110 BPM",
            [] (double r) {
                return pattern (110.0, r, 14.0, { { 0.0, 1.0f }, { 1.5, 0.8f }, { 3.0, 0.8f }, { 2.0, 0.4f } });
            },
            110.0 },
        MaterialCase { "off-beat hats and a backbeat at 124 BPM",
                       [] (double r)
                       {
                           return pattern (124.0, r, 14.0,
                                           { { 0.0, 1.0f },
                                             { 0.5, 0.3f },
                                             { 1.0, 0.7f },
                                             { 1.5, 0.3f },
                                             { 2.5, 0.3f },
                                             { 2.75, 0.6f },
                                             { 3.0, 0.7f },
                                             { 3.5, 0.3f } });
                       },
                       124.0 },
        MaterialCase { "a funk bar with ghost notes at 100 BPM",
                       [] (double r)
                       {
                           return pattern (100.0, r, 14.0,
                                           { { 0.0, 1.0f },
                                             { 0.75, 0.5f },
                                             { 1.0, 0.9f },
                                             { 1.75, 0.2f },
                                             { 2.25, 0.6f },
                                             { 2.5, 0.8f },
                                             { 3.0, 0.9f },
                                             { 3.75, 0.3f } });
                       },
                       100.0 },
        // Kick and snare take turns on the beat a listener taps: the backbeat
        // tells 174 from its half, where the pattern itself repeats.
        MaterialCase { "a rock backbeat at 87 BPM",
                       [] (double r) {
                           return drums (87.0, r, 14.0, { { 0.0, 2.0 }, { 1.0, 3.0 }, eighths() });
                       },
                       87.0 },
        // Busy hats make the pulse twice as fast; the backbeat keeps the slow beat.
        MaterialCase { "a slow backbeat at 66 BPM under sixteenth hats",
                       [] (double r)
                       {
                           return drums (66.0, r, 16.0,
                                         { { 0.0, 2.5 },
                                           { 1.0, 3.0 },
                                           { 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0,
                                             3.25, 3.5, 3.75 } });
                       },
                       66.0 },
        MaterialCase { "a drum-and-bass break at 174 BPM",
                       [] (double r) {
                           return drums (174.0, r, 12.0, { { 0.0, 2.5 }, { 1.0, 3.0 }, eighths() });
                       },
                       174.0 },
        MaterialCase { "a drum-and-bass break at 174 BPM with a soft snare",
                       [] (double r) {
                           return drums (174.0, r, 12.0, { { 0.0, 2.5 }, { 1.0, 3.0 }, eighths(), 0.15f });
                       },
                       174.0 },
        MaterialCase { "a syncopated hip-hop beat at 92 BPM",
                       [] (double r) {
                           return drums (92.0, r, 14.0, { { 0.0, 0.75, 2.5 }, { 1.0, 3.0 }, eighths() });
                       },
                       92.0 },
        MaterialCase { "a drumless pulse at 80 BPM, bass note and chord together",
                       [] (double r) {
                           return drums (80.0, r, 14.0, { { 0.0, 1.0, 2.0, 3.0 }, { 0.0, 1.0, 2.0, 3.0 }, {}, 0.3f });
                       },
                       80.0 },
        MaterialCase { "white noise",
                       [] (double r)
                       {
                           juce::Random random (11);
                           std::vector<float> s ((size_t) (14.0 * r));
                           for (auto& x : s)
                               x = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
                           return s;
                       },
                       0.0 },
        MaterialCase { "a steady tone", [] (double r) { return sines ({ 440.0 }, r, (int) (14.0 * r), 0.5f); }, 0.0 },
        MaterialCase { "a steady chord of tones",
                       [] (double r) {
                           return sines ({ 110.0, 277.18, 329.63, 1318.5 }, r, (int) (14.0 * r), 0.2f);
                       },
                       0.0 },
        MaterialCase { "silence", [] (double r) { return std::vector<float> ((size_t) (14.0 * r), 0.0f); }, 0.0 }));

// Stereo: what the tempo listens to. A beat in the centre under a pad spread
// wide out of phase (a stereo string patch can be mostly side) is still the
// beat; a track whose right channel is the left inverted still has one.
struct StereoCase
{
    const char* name;
    double padOverBeat; // side energy of the pad over the mean energy of the beat
    bool rightInverted; // the beat's right channel is its left one inverted
};

std::ostream& operator<< (std::ostream& os, const StereoCase& c)
{
    return os << c.name;
}

class TempoInStereo : public ::testing::TestWithParam<StereoCase>
{};

TEST_P (TempoInStereo, FollowsTheBeatWhereverItSits)
{
    const auto& param = GetParam();
    constexpr double rate = 44100.0, bpm = 87.0;
    const auto beat = drums (bpm, rate, 14.0, { { 0.0, 2.0 }, { 1.0, 3.0 }, eighths() });

    double beatEnergy = 0.0;
    for (auto x : beat)
        beatEnergy += (double) x * x;
    beatEnergy /= (double) beat.size();

    // A steady chord of three sines: energy 1.5 * amplitude^2 in all.
    const auto padAmplitude = std::sqrt (param.padOverBeat * beatEnergy / 1.5);
    const auto pad = sines ({ 220.0, 277.18, 329.63 }, rate, (int) beat.size(), (float) padAmplitude);

    analysis::LiveAnalysisEngine engine;
    engine.prepare (rate);
    AnalysisSnapshot published;
    for (size_t start = 0; start < beat.size(); start += 512)
    {
        const auto count = (int) std::min<size_t> (512, beat.size() - start);
        auto block = makeBlock (2, count,
                                [&] (int c, int i)
                                {
                                    const auto at = start + (size_t) i;
                                    const auto centre = param.rightInverted && c == 1 ? -beat[at] : beat[at];
                                    return centre + (c == 0 ? pad[at] : -pad[at]);
                                });
        processBlock (engine, block, published);
    }

    const auto estimate = engine.tempo().latestEstimate();
    EXPECT_NEAR (estimate.bpm, bpm, 0.02 * bpm);
    EXPECT_GT (estimate.confidence, analysis::TempoSearch::acceptance);
}

INSTANTIATE_TEST_SUITE_P (
    Table, TempoInStereo,
    ::testing::Values (StereoCase { "a centred beat under a wide pad 16 dB stronger", 40.0, false },
                       StereoCase { "a centred beat under a wide pad as strong", 1.0, false },
                       StereoCase { "a beat whose right channel is the left inverted", 0.0, true }));

// The same sound gives the same tempo and key, estimate for estimate, at
// every host block size.
TEST (BlockSizeIndependence, SameTempoAndKeyAtEveryBlockSize)
{
    constexpr double rate = 48000.0;
    auto signal =
        pattern (117.0, rate, 16.0, { { 0.0, 1.0f }, { 1.0, 0.7f }, { 2.0, 1.0f }, { 2.5, 0.4f }, { 3.0, 0.7f } });
    const auto chord = softChordChanges (117.0, rate, 16.0, 0.05);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += chord[i];

    std::vector<std::tuple<float, int, int>> results;
    for (auto blockSize : { 32, 64, 441, 512, 2048, 4096 })
    {
        analysis::LiveAnalysisEngine engine;
        engine.prepare (rate);
        AnalysisSnapshot published;
        feedInBlocks (signal, 2, blockSize,
                      [&] (juce::AudioBuffer<float>& block) { processBlock (engine, block, published); });
        results.emplace_back (engine.tempo().latestEstimate().bpm, engine.key().latestEstimate().root,
                              engine.tempo().searchesBegun() * 1000 + engine.key().estimatesMade());
    }

    EXPECT_NEAR (std::get<0> (results.front()), 117.0f, 117.0f * 0.02f);
    for (const auto& result : results)
        EXPECT_EQ (result, results.front());
}
} // namespace
