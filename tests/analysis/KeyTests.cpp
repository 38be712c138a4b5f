#include "AnalysisFixtures.h"
#include "analysis/KeyEstimation.h"

#include <gtest/gtest.h>

#include <numeric>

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

std::ostream& operator<< (std::ostream& os, const KeyCase& c)
{
    return os << c.name;
}

class KeyFromChroma : public ::testing::TestWithParam<KeyCase>
{};

TEST_P (KeyFromChroma, BestProfileMatch)
{
    const auto& param = GetParam();
    const auto key = analysis::estimateKey (param.chroma);
    EXPECT_EQ (key.root, param.root);
    EXPECT_EQ (key.isMinor, param.isMinor);
    EXPECT_NEAR (key.confidence, param.confidence, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (
    Table, KeyFromChroma,
    ::testing::Values (KeyCase { "C major triad", chromaOf ({ 0, 4, 7 }), 0, false, (6.35f + 4.38f + 5.19f) / 3.0f },
                       KeyCase { "louder C major triad scores the same", chromaOf ({ 0, 4, 7 }, 250.0f), 0, false,
                                 (6.35f + 4.38f + 5.19f) / 3.0f },
                       KeyCase { "A minor triad", chromaOf ({ 9, 0, 4 }), 9, true, (6.33f + 5.38f + 4.75f) / 3.0f },
                       KeyCase { "G major triad", chromaOf ({ 7, 11, 2 }), 7, false, (6.35f + 4.38f + 5.19f) / 3.0f },
                       KeyCase { "F# minor triad", chromaOf ({ 6, 9, 1 }), 6, true, (6.33f + 5.38f + 4.75f) / 3.0f },
                       // C and F# alone score exactly alike as C major, C minor, F# major and
                       // F# minor (6.35 + 2.52 = 6.33 + 2.54): the lower root and major win.
                       KeyCase { "tritone ties go to the lower root and to major", chromaOf ({ 0, 6 }), 0, false,
                                 (6.35f + 2.52f) / 2.0f },
                       KeyCase { "no energy", analysis::Chroma {}, -1, false, 0.0f },
                       KeyCase { "energy below the threshold", chromaOf ({ 0, 4, 7 }, 1.0e-5f), -1, false, 0.0f }));

struct PitchCase
{
    float hz;
    int pitchClass;
};

void PrintTo (const PitchCase& c, std::ostream* os)
{
    *os << c.hz << " Hz";
}

class PitchClassOf : public ::testing::TestWithParam<PitchCase>
{};

TEST_P (PitchClassOf, NearestEqualTemperedNote)
{
    EXPECT_EQ (analysis::pitchClassOfFrequency (GetParam().hz), GetParam().pitchClass) << GetParam().hz;
}

INSTANTIATE_TEST_SUITE_P (Table, PitchClassOf,
                          ::testing::Values (PitchCase { 440.0f, 9 }, PitchCase { 261.63f, 0 }, PitchCase { 65.41f, 0 },
                                             PitchCase { 1975.5f, 11 }, PitchCase { 452.0f, 9 },
                                             PitchCase { 454.0f, 10 }, // A4 and A#4 meet at 452.9 Hz
                                             PitchCase { 92.5f, 6 }, PitchCase { 1318.5f, 4 }));

// ----------------------------------------------------------------------------
// Chroma of notes and chords across the register, through the live key
// tracker's own frames.

// A note with the first five partials falling off as a plucked string's do.
std::vector<float> harmonicNotes (std::initializer_list<int> midiNotes, double rate, double seconds)
{
    std::vector<float> samples ((size_t) (seconds * rate), 0.0f);
    for (auto note : midiNotes)
    {
        const auto hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        for (int partial = 1; partial <= 5; ++partial)
            if (hz * partial < rate / 2)
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] +=
                        (0.1f / (float) partial) * (float) std::sin (twoPi * hz * partial * (double) i / rate);
    }
    return samples;
}

analysis::Chroma frameChromaOf (const std::vector<float>& signal, double rate)
{
    auto tracker = std::make_unique<analysis::LiveKeyTracker>();
    tracker->prepare (rate);
    tracker->push (signal.data(), (int) signal.size());
    return tracker->latestFrameChroma();
}

// Pitch classes ordered by their chroma weight, strongest first.
std::vector<int> strongestPitchClasses (const analysis::Chroma& chroma, size_t count)
{
    std::vector<int> order (12);
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(),
                      [&] (int a, int b) { return chroma[(size_t) a] > chroma[(size_t) b]; });
    order.resize (count);
    std::sort (order.begin(), order.end());
    return order;
}

struct ChromaCase
{
    const char* name;
    std::vector<int> notes;     // MIDI notes sounding together
    std::vector<int> strongest; // the pitch classes that must lead, sorted
    double rate;
};

std::ostream& operator<< (std::ostream& os, const ChromaCase& c)
{
    return os << c.name << " at " << c.rate << " Hz";
}

class ChromaOfNotes : public ::testing::TestWithParam<ChromaCase>
{};

TEST_P (ChromaOfNotes, TheSoundingPitchClassesLead)
{
    const auto& param = GetParam();
    std::vector<float> sound ((size_t) (1.5 * param.rate), 0.0f);
    for (auto note : param.notes)
    {
        const auto one = harmonicNotes ({ note }, param.rate, 1.5);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] += one[i];
    }

    const auto chroma = frameChromaOf (sound, param.rate);
    EXPECT_EQ (strongestPitchClasses (chroma, param.strongest.size()), param.strongest)
        << "C " << chroma[0] << ", C# " << chroma[1] << ", D " << chroma[2] << ", E " << chroma[4] << ", G "
        << chroma[7];
}

std::vector<ChromaCase> chromaTable()
{
    std::vector<ChromaCase> cases;
    // Single notes, C2 to C6, a bass note a semitone apart from its neighbour
    // included: at 65 Hz the old 21.5 Hz bins could not tell them apart.
    static const char* names[] = {
        "C2", "C#2", "E2", "G2", "A2", "C3", "F#3", "A3", "C4", "E4", "A#4", "C5", "G5", "C6"
    };
    const int notes[] = { 36, 37, 40, 43, 45, 48, 54, 57, 60, 64, 70, 72, 79, 84 };
    for (size_t i = 0; i < std::size (notes); ++i)
        for (auto rate : { 44100.0, 48000.0, 96000.0 })
            cases.push_back ({ names[i], { notes[i] }, { notes[i] % 12 }, rate });

    // Chords: the triad's three pitch classes lead, in every register.
    cases.push_back ({ "C major in the bass (C2 E2 G2)", { 36, 40, 43 }, { 0, 4, 7 }, 44100.0 });
    cases.push_back ({ "A minor, tenor (A2 C3 E3)", { 45, 48, 52 }, { 0, 4, 9 }, 44100.0 });
    cases.push_back ({ "F# minor, middle (F#3 A3 C#4)", { 54, 57, 61 }, { 1, 6, 9 }, 48000.0 });
    cases.push_back ({ "D major, high (D5 F#5 A5)", { 74, 78, 81 }, { 2, 6, 9 }, 44100.0 });
    cases.push_back ({ "E major, spread (E2 B3 G#4 E5)", { 40, 59, 68, 76 }, { 4, 8, 11 }, 44100.0 });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, ChromaOfNotes, ::testing::ValuesIn (chromaTable()));

// A bass note is one peak per partial; the window spreads each over a few
// bins, and down there a few bins span a semitone or more. The spread must
// stay with the note, not turn up as its neighbours, which no one played.
class BassNoteNeighbours : public ::testing::TestWithParam<double>
{};

TEST_P (BassNoteNeighbours, HoldLittleOfTheNote)
{
    const auto rate = GetParam();
    for (int note = analysis::SemitoneMap::lowestNote; note <= 52; ++note)
    {
        const auto chroma = frameChromaOf (harmonicNotes ({ note }, rate, 1.5), rate);
        const auto own = chroma[(size_t) (note % 12)];
        const auto below = chroma[(size_t) ((note + 11) % 12)], above = chroma[(size_t) ((note + 1) % 12)];
        EXPECT_LT (std::max (below, above), 0.1f * own)
            << "MIDI note " << note << ": own " << own << ", below " << below << ", above " << above;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, BassNoteNeighbours, ::testing::Values (44100.0, 48000.0, 96000.0));

// Noise under a chord (a drum's broad spectrum, breath, a room) is full of little
// spectral maxima at every pitch; they must not spread the chord over the pitch
// classes no one played.
TEST (Chroma, NoiseUnderAChordLeavesTheUnplayedPitchClassesAlone)
{
    constexpr double rate = 44100.0;
    auto sound = harmonicNotes ({ 48, 52, 55, 60, 64, 67 }, rate, 1.5); // C major, two octaves
    double chordEnergy = 0.0;
    for (auto x : sound)
        chordEnergy += (double) x * x;
    chordEnergy /= (double) sound.size();

    // White noise 3 dB under the chord (uniform noise of amplitude a has energy a^2 / 3).
    juce::Random random (3);
    const auto noiseLevel = (float) std::sqrt (3.0 * chordEnergy * std::pow (10.0, -0.3));
    for (auto& x : sound)
        x += noiseLevel * (random.nextFloat() * 2.0f - 1.0f);

    const auto chroma = frameChromaOf (sound, rate);
    float played = 0.0f, unplayed = 0.0f;
    for (int pc = 0; pc < 12; ++pc)
        (pc == 0 || pc == 4 || pc == 7 ? played : unplayed) += chroma[(size_t) pc];
    EXPECT_LT (unplayed, 0.1f * played);
}

TEST (Chroma, DoesNotDependOnTheLevel)
{
    auto loud = harmonicNotes ({ 45, 48, 52 }, 44100.0, 1.0);
    auto quiet = loud;
    for (auto& x : quiet)
        x *= 0.01f;

    const auto a = frameChromaOf (loud, 44100.0), b = frameChromaOf (quiet, 44100.0);
    for (size_t pc = 0; pc < 12; ++pc)
        EXPECT_NEAR (a[pc], b[pc], 1.0e-3f * (1.0f + a[pc])) << pc;
}

TEST (Chroma, AShortSpectrumGivesTheChordToo)
{
    // The file analysis applies the same sharing and compression to one
    // 2048-point spectrum, when a file is too short for the live key.
    analysis::SpectrumTransform transform;
    const auto chord = harmonicNotes ({ 55, 59, 62 }, 44100.0, 0.1); // G major
    analysis::Magnitudes magnitudes {};
    transform.computeMagnitudes (chord.data(), magnitudes.data());

    analysis::Chroma chroma {};
    analysis::accumulateChroma (chroma, magnitudes.data(), analysis::binWidthHz (44100.0));
    EXPECT_EQ (strongestPitchClasses (chroma, 3), (std::vector<int> { 2, 7, 11 }));
}

// ----------------------------------------------------------------------------
// The live key: estimates on the audio clock.

// A progression in a key, as chords of harmonic notes, one per second.
std::vector<float> progression (std::vector<std::vector<int>> chords, double rate, int repeats)
{
    std::vector<float> signal;
    for (int r = 0; r < repeats; ++r)
        for (const auto& chord : chords)
        {
            std::vector<float> sound ((size_t) rate, 0.0f);
            for (auto note : chord)
            {
                const auto one = harmonicNotes ({ note }, rate, 1.0);
                for (size_t i = 0; i < sound.size(); ++i)
                    sound[i] += one[i];
            }
            signal.insert (signal.end(), sound.begin(), sound.end());
        }
    return signal;
}

struct KeyTableCase
{
    const char* name;
    std::vector<std::vector<int>> chords;
    int root;
    bool isMinor;
};

std::ostream& operator<< (std::ostream& os, const KeyTableCase& c)
{
    return os << c.name;
}

class KeyOfAProgression : public ::testing::TestWithParam<KeyTableCase>
{};

TEST_P (KeyOfAProgression, IsTheKeyItIsWrittenIn)
{
    const auto& param = GetParam();
    const auto signal = progression (param.chords, 44100.0, 3);

    analysis::LiveAnalysisEngine engine;
    engine.prepare (44100.0);
    AnalysisSnapshot published;
    feedInBlocks (signal, 2, 512, [&] (juce::AudioBuffer<float>& block) { processBlock (engine, block, published); });

    EXPECT_EQ (published.keyRoot, param.root);
    EXPECT_EQ (published.keyIsMinor, param.isMinor);
    EXPECT_GT (published.keyConfidence, 3.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Table, KeyOfAProgression,
    ::testing::Values (
        // Bass note, then the triad above it.
        KeyTableCase { "C major: I IV V I",
                       { { 36, 60, 64, 67 }, { 41, 60, 65, 69 }, { 43, 59, 62, 67 }, { 36, 60, 64, 67 } },
                       0,
                       false },
        KeyTableCase { "G major: I IV I V",
                       { { 43, 59, 62, 67 }, { 36, 60, 64, 67 }, { 43, 59, 62, 67 }, { 38, 62, 66, 69 } },
                       7,
                       false },
        KeyTableCase { "A minor: i iv V i",
                       { { 45, 57, 60, 64 }, { 38, 57, 62, 65 }, { 40, 56, 59, 64 }, { 45, 57, 60, 64 } },
                       9,
                       true },
        KeyTableCase { "F# minor: i VI III VII",
                       { { 42, 61, 66, 69 }, { 38, 62, 66, 69 }, { 45, 61, 64, 69 }, { 40, 59, 64, 68 } },
                       6,
                       true },
        KeyTableCase { "Eb major: I ii V I",
                       { { 39, 63, 67, 70 }, { 41, 60, 65, 68 }, { 46, 62, 65, 70 }, { 39, 63, 67, 70 } },
                       3,
                       false }));

class KeyTiming : public ::testing::TestWithParam<int>
{};

// The first estimate comes with the first segment of about two seconds of
// sound, whatever the host's block size; silence neither advances it nor
// clears the key.
TEST_P (KeyTiming, FirstEstimateAfterTwoSecondsOfSoundAtEveryBlockSize)
{
    const auto blockSize = GetParam();
    constexpr double rate = 44100.0;
    analysis::LiveAnalysisEngine engine;
    engine.prepare (rate);

    auto signal = std::vector<float> ((size_t) (3.0 * rate), 0.0f); // silence first
    const auto chord = harmonicNotes ({ 48, 60, 64, 67 }, rate, 3.0);
    signal.insert (signal.end(), chord.begin(), chord.end());

    AnalysisSnapshot published;
    size_t position = 0;
    size_t firstKeyAt = 0;
    feedInBlocks (signal, 2, blockSize,
                  [&] (juce::AudioBuffer<float>& block)
                  {
                      position += (size_t) block.getNumSamples();
                      if (processBlock (engine, block, published) && published.keyRoot >= 0 && firstKeyAt == 0)
                          firstKeyAt = position;
                  });

    ASSERT_GT (firstKeyAt, 0u);
    const auto secondsOfSound = (double) firstKeyAt / rate - 3.0;
    EXPECT_NEAR (secondsOfSound, analysis::LiveKeyTracker::segmentSeconds + 0.1, 0.35 + blockSize / rate);
    EXPECT_EQ (published.keyRoot, 0);
    EXPECT_FALSE (published.keyIsMinor);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, KeyTiming, ::testing::Values (32, 64, 512, 4096));
} // namespace

namespace
{
// The tracker averages in chunks of its own; how the samples are handed to it
// (one long call, single samples, sizes around its chunk) must not change a
// single bit of what it finds.
TEST (LiveKeyTracker, SameFramesWhateverTheCallSizes)
{
    constexpr double rate = 44100.0;
    const auto chords = progression ({ { 45, 57, 60, 64 }, { 38, 57, 62, 65 }, { 40, 56, 59, 64 } }, rate, 2);

    analysis::LiveKeyTracker whole, pieces;
    whole.prepare (rate);
    pieces.prepare (rate);
    whole.push (chords.data(), (int) chords.size());

    const int sizes[] = { 1, 7, 255, 256, 257, 1000, 3 };
    size_t position = 0;
    for (int call = 0; position < chords.size(); ++call)
    {
        const auto count = std::min ((size_t) sizes[call % 7], chords.size() - position);
        pieces.push (chords.data() + position, (int) count);
        position += count;
    }

    ASSERT_GT (whole.estimatesMade(), 1);
    EXPECT_EQ (pieces.estimatesMade(), whole.estimatesMade());
    EXPECT_EQ (pieces.framesInSegment(), whole.framesInSegment());
    EXPECT_EQ (pieces.latestFrameChroma(), whole.latestFrameChroma());
    EXPECT_EQ (pieces.latestEstimate().root, whole.latestEstimate().root);
    EXPECT_EQ (pieces.latestEstimate().isMinor, whole.latestEstimate().isMinor);
    EXPECT_EQ (pieces.latestEstimate().confidence, whole.latestEstimate().confidence);
}
} // namespace
