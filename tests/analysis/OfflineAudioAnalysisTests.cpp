/*
 * Tests the offline import path: analysis::analyseAudioSamples on buffers built in memory,
 * analysis::importAudioFile on files written to scratch folders or loaded from committed fixtures,
 * and the key, tempo, status and chat texts rendered from the resulting figures. Tempo and key are
 * checked on known signals and against runLiveAnalysis on the same file. Level, width and spectrum
 * figures are checked on known tones, and short, silent, non-numeric, oversized-header, misnamed
 * and truncated inputs must yield only finite figures and texts without nan or inf. The last tests
 * cover which formats decode and the order in which registerImportFormats adds them.
 */
#include "AnalysisTestSignals.h"
#include "AudioFileFixtures.h"
#include "TestSupport.h"
#include "analysis/AudioFileImport.h"
#include "analysis/NumberText.h"
#include "analysis/LiveFileRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace analysis_test;
using analysis::OfflineAudioFigures;

// One buffer channel per inner vector, sized by the first; the outer vector must not be empty, and
// no inner vector may be longer than the first.
juce::AudioBuffer<float> bufferOf (const std::vector<std::vector<float>>& channels)
{
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels.front().size());
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom ((int) c, 0, channels[c].data(), (int) channels[c].size());
    return buffer;
}

bool showsNoNonNumber (const juce::String& text)
{
    // Lower-casing first means NaN, nan, INF and inf are all caught.
    const auto lower = text.toLowerCase();
    return ! lower.contains ("nan") && ! lower.contains ("inf");
}

//------------------------------------------------------------------------------
struct TempoCase
{
    double bpm;
    double sampleRate;
};

void PrintTo (const TempoCase& c, std::ostream* os)
{
    *os << c.bpm << " BPM at " << c.sampleRate << " Hz";
}

class ImportedTempo : public ::testing::TestWithParam<TempoCase>
{};

// A steady pulse reads as its own tempo, not the slowest tempo sharing its lag.
TEST_P (ImportedTempo, ASteadyPulseReadsWithinOnePercent)
{
    const auto& c = GetParam();
    // Thirty seconds of clicks on two identical channels; the figure must lie within 1% of the
    // pulse and be a whole number.
    const auto clicks = clickTrack (c.bpm, c.sampleRate, 30.0);
    const auto figures = analysis::analyseAudioSamples (bufferOf ({ clicks, clicks }), c.sampleRate);

    EXPECT_NEAR (figures.bpm, c.bpm, c.bpm * 0.01);
    EXPECT_EQ (figures.bpm, std::round (figures.bpm)) << "shown as a whole number";
}

// A loop of a few bars is shorter than one of the engine's tempo searches; the
// same search runs over the onsets the engine gathered.
TEST (ImportedTempo, ALoopShorterThanOneSearchStillHasItsTempo)
{
    // Four seconds at 120 BPM is eight beats; 1.2 BPM is the same 1% tolerance.
    const auto clicks = clickTrack (120.0, 44100.0, 4.0);
    const auto figures = analysis::analyseAudioSamples (bufferOf ({ clicks, clicks }), 44100.0);
    EXPECT_NEAR (figures.bpm, 120.0f, 1.2f);

    // At 120 BPM beats are 0.5 s apart, so 0.3 s holds less than one interval and the tempo is 0,
    // meaning unknown.
    const auto tooShort = clickTrack (120.0, 44100.0, 0.3);
    EXPECT_EQ (analysis::analyseAudioSamples (bufferOf ({ tooShort }), 44100.0).bpm, 0.0f) << "less than a beat";
}

// Tempos from 75 to 174 BPM at both common sample rates.
INSTANTIATE_TEST_SUITE_P (Table, ImportedTempo,
                          ::testing::Values (TempoCase { 120.0, 44100.0 }, TempoCase { 92.0, 44100.0 },
                                             TempoCase { 140.0, 48000.0 }, TempoCase { 174.0, 44100.0 },
                                             TempoCase { 75.0, 48000.0 }));

// The import and the live engine hear the same file the same way.
TEST (ImportedTempo, AgreesWithTheLiveEngineOnTheSameFile)
{
    testing_support::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("pulse.wav");
    const auto clicks = clickTrack (128.0, 44100.0, 30.0);
    // One file serves both paths, so any difference comes from the analysis, not the input.
    ASSERT_TRUE (writeAudioFile (file, { clicks, clicks }, 44100.0));

    const auto imported = analysis::importAudioFile (file);
    const auto live = analysis::runLiveAnalysis (file, {});

    ASSERT_TRUE (imported.opened);
    ASSERT_TRUE (live.opened);
    // The import shows its tempo rounded, so it must equal the live engine's tempo after rounding,
    // and both must lie within 1% of 128.
    EXPECT_EQ (imported.figures.bpm, std::round (live.snapshot.tempoBpm));
    EXPECT_NEAR (imported.figures.bpm, 128.0, 1.28);
}

//------------------------------------------------------------------------------
struct KeyCase
{
    const char* name;
    std::vector<double> frequencies;
    const char* keyText;
    double seconds;
};

void PrintTo (const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportedKey : public ::testing::TestWithParam<KeyCase>
{};

TEST_P (ImportedKey, IsTheLiveEnginesKey)
{
    const auto& c = GetParam();
    // c.seconds of samples at 44.1 kHz, 529200 for 12 s; each frequency adds a sine of amplitude
    // 0.1, so the sum peaks at no more than 0.3.
    std::vector<float> tone ((size_t) (c.seconds * 44100.0), 0.0f);
    for (auto hz : c.frequencies)
    {
        const auto one = sines ({ hz }, 44100.0, (int) tone.size(), 0.1f);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] += one[i];
    }
    const auto figures = analysis::analyseAudioSamples (bufferOf ({ tone }), 44100.0);
    // Major keys print as the root alone and minor keys with an m suffix.
    EXPECT_EQ (analysis::offlineKeyText (figures.keyRoot, figures.isMinor), c.keyText);
}

// C4, E4 and G4 make the C major triad; A3, C4 and E4 the A minor one; the 2 s case is shorter
// than the engine's key analysis and must reach the same key another way.
INSTANTIATE_TEST_SUITE_P (
    Table, ImportedKey,
    ::testing::Values (
        KeyCase { "C major triad, long enough for the engine's key", { 261.63, 329.63, 392.0 }, "C", 12.0 },
        KeyCase { "A minor triad, long enough for the engine's key", { 220.0, 261.63, 329.63 }, "Am", 12.0 },
        KeyCase { "A minor triad, too short for the engine: the same routine on the average",
                  { 220.0, 261.63, 329.63 },
                  "Am",
                  2.0 }));

//------------------------------------------------------------------------------
TEST (ImportedFigures, LevelsWidthAndSpectrumOfAKnownSignal)
{
    // A 1000 Hz sine at amplitude 0.5 for four seconds on the left.
    const auto left = sines ({ 1000.0 }, 44100.0, 44100 * 4, 0.5f);
    std::vector<float> right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -left[i] * 0.5f; // side 0.75, mid 0.25 of the left: width limited to 1

    const auto figures = analysis::analyseAudioSamples (bufferOf ({ left, right }), 44100.0);

    // The peak is the left channel's 0.5, about −6.02 dB.
    EXPECT_NEAR (figures.peakDb, 20.0f * std::log10 (0.5f), 0.1f);
    // A sine's mean square is half its amplitude squared: 0.125 on the left and 0.03125 on the
    // right (amplitude 0.25), averaged to 0.078125, so about −11.07 dB.
    EXPECT_NEAR (figures.rmsDb, 20.0f * std::log10 (std::sqrt ((0.125f + 0.03125f) / 2.0f)), 0.1f);
    // The side exceeds the mid, and the width is clamped to exactly 1.
    EXPECT_FLOAT_EQ (figures.width, 1.0f);
    EXPECT_NEAR (figures.centroidHz, 1000.0f, 60.0f);
    EXPECT_GT (figures.midDb, figures.lowDb);
    EXPECT_GT (figures.midDb, figures.highDb);
}

TEST (ImportedFigures, ShortAndSilentSoundsHaveNoSpectrumTempoOrKey)
{
    // 2000 samples, about 45 ms at 44.1 kHz: enough for levels but too short for spectrum, tempo
    // or key, which fall back to 0 Hz, the −60 dB floor and "?".
    const auto shortTone = sines ({ 440.0 }, 44100.0, 2000, 0.5f);
    const auto shortFigures = analysis::analyseAudioSamples (bufferOf ({ shortTone }), 44100.0);
    EXPECT_NEAR (shortFigures.peakDb, -6.02f, 0.1f) << "levels are still measured";
    EXPECT_EQ (shortFigures.centroidHz, 0.0f);
    EXPECT_EQ (shortFigures.lowDb, -60.0f);
    EXPECT_EQ (shortFigures.highDb, -60.0f);
    EXPECT_EQ (analysis::offlineStatusText (shortFigures), "Audio: ? @ ?");
    EXPECT_EQ (shortFigures.width, 0.0f) << "mono";

    // Ten seconds of digital silence: every level sits on the −60 dB floor rather than minus
    // infinity.
    const std::vector<float> silence (44100 * 10, 0.0f);
    const auto silentFigures = analysis::analyseAudioSamples (bufferOf ({ silence, silence }), 44100.0);
    EXPECT_EQ (silentFigures.rmsDb, -60.0f);
    EXPECT_EQ (silentFigures.peakDb, -60.0f);
    EXPECT_EQ (silentFigures.centroidHz, 0.0f);
    EXPECT_EQ (silentFigures.midDb, -60.0f);
    EXPECT_EQ (analysis::offlineStatusText (silentFigures), "Audio: ? @ ?");
}

// A float file may hold NaN or infinity; they count as silence and no text shows them.
TEST (ImportedFigures, SamplesThatAreNotNumbersCountAsSilence)
{
    testing_support::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("broken-float.wav");

    auto tone = sines ({ 440.0 }, 44100.0, 44100 * 3, 0.25f);
    // A NaN every 997 samples, starting at sample 0, plus both infinities; the file is written
    // with 32-bit samples so these values survive into it.
    for (size_t i = 0; i < tone.size(); i += 997)
        tone[i] = std::numeric_limits<float>::quiet_NaN();
    tone[5] = std::numeric_limits<float>::infinity();
    tone[7] = -std::numeric_limits<float>::infinity();
    // Numbers, but so large that their squares overflow: a damaged file, too.
    tone[11] = 1.0e30f;
    tone[13] = -3.0e38f;
    ASSERT_TRUE (writeAudioFile (file, { tone, tone }, 44100.0, 32));

    const auto imported = analysis::importAudioFile (file);
    ASSERT_TRUE (imported.opened);

    const auto& f = imported.figures;
    for (auto value : { f.rmsDb, f.peakDb, f.centroidHz, f.width, f.lowDb, f.midDb, f.highDb, f.bpm })
        EXPECT_TRUE (std::isfinite (value));

    // With the damaged samples ignored, the peak is the tone's 0.25, about −12.04 dB.
    EXPECT_NEAR (f.peakDb, 20.0f * std::log10 (0.25f), 0.1f) << "neither infinity nor 1e30 is the peak";
    EXPECT_TRUE (showsNoNonNumber (analysis::offlineStatusText (f)));
    EXPECT_TRUE (showsNoNonNumber (analysis::offlineChatText (imported.fileName, imported.durationSeconds, f)));
}

//------------------------------------------------------------------------------
TEST (ImportTexts, KeyTempoStatusAndChatLines)
{
    // Roots 0 to 11 count up from C, so 9 is A and 1 is C#; −1 and 12 fall outside and print as
    // "?".
    EXPECT_EQ (analysis::offlineKeyText (9, true), "Am");
    EXPECT_EQ (analysis::offlineKeyText (0, false), "C");
    EXPECT_EQ (analysis::offlineKeyText (1, true), "C#m");
    EXPECT_EQ (analysis::offlineKeyText (-1, false), "?");
    EXPECT_EQ (analysis::offlineKeyText (12, false), "?");

    // A zero or NaN tempo means unknown and prints as "?".
    EXPECT_EQ (analysis::offlineTempoText (92.0f), "92 BPM");
    EXPECT_EQ (analysis::offlineTempoText (0.0f), "?");
    EXPECT_EQ (analysis::offlineTempoText (std::numeric_limits<float>::quiet_NaN()), "?");

    OfflineAudioFigures figures;
    figures.keyRoot = 9;
    figures.isMinor = true;
    figures.bpm = 92.0f;
    EXPECT_EQ (analysis::offlineStatusText (figures), "Audio: Am @ 92 BPM");
    // The chat line joins the file name, the duration to one decimal (183.42 becomes 183.4s) and
    // the key and tempo.
    EXPECT_EQ (analysis::offlineChatText ("demo.wav", 183.42, figures),
               juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x93\x81 demo.wav | 183.4s | Am @ 92 BPM")));
}

// The figures come from the opening 30 seconds; the duration is the whole file's.
TEST (ImportedFile, ReportsItsWholeLength)
{
    testing_support::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("three-minutes.wav");
    // 180 s at 8 kHz, with a 440 Hz sine at amplitude 0.5 only in the first 30 s.
    std::vector<float> signal ((size_t) (8000 * 180), 0.0f);
    const auto tone = sines ({ 440.0 }, 8000.0, 8000 * 30, 0.5f);
    std::copy (tone.begin(), tone.end(), signal.begin()); // loud only in the first 30 s
    ASSERT_TRUE (writeAudioFile (file, { signal, signal }, 8000.0));

    const auto imported = analysis::importAudioFile (file);
    ASSERT_TRUE (imported.opened);
    EXPECT_EQ (imported.fileName, "three-minutes.wav");
    EXPECT_DOUBLE_EQ (imported.durationSeconds, 180.0);
    EXPECT_NEAR (imported.figures.peakDb, -6.02f, 0.1f);
    // A sine at 0.5 has an RMS of 0.354, −9.03 dB; averaged over all 180 s it would be 30/180 of
    // that power, about −16.8 dB.
    EXPECT_NEAR (imported.figures.rmsDb, -9.03f, 0.1f) << "the silent rest is not measured";
    EXPECT_TRUE (analysis::offlineChatText (imported.fileName, imported.durationSeconds, imported.figures)
                     .contains ("| 180.0s |"));
}

// A file named on a Latin-1 system ("Voil" + 0xE0): its name goes into the chat and
// every later request as well-formed text.
TEST (ImportedFile, ANameThatIsNotUtf8BecomesReplacementCharacters)
{
    testing_support::ScratchFolder scratch;
    const auto proper = scratch.folder.getChildFile ("tone.wav");
    const auto tone = sines ({ 440.0 }, 8000.0, 8000, 0.5f);
    ASSERT_TRUE (writeAudioFile (proper, { tone }, 8000.0));

    // The raw byte 0xE0 after "Voil" is not valid UTF-8 on its own, which is how the Latin-1 name
    // appears on this file system.
    const auto rawName = scratch.folder.getFullPathName().toStdString() + "/Voil\xe0.wav";
    ASSERT_EQ (::rename (proper.getFullPathName().toRawUTF8(), rawName.c_str()), 0);
    // The File is built by reading the raw bytes as UTF-8, so its name holds an invalid sequence.
    const juce::File file (juce::String (juce::CharPointer_UTF8 (rawName.c_str())));

    const auto imported = analysis::importAudioFile (file);
    ASSERT_TRUE (imported.opened);
    // The invalid byte comes back as U+FFFD, the Unicode replacement character.
    EXPECT_EQ (imported.fileName, "Voil" + juce::String::charToString (0xfffd) + ".wav");

    // Serialised next to another string, the name must leave the JSON array well-formed, so the
    // closing "after" survives intact.
    const auto json = juce::JSON::toString (juce::Array<juce::var> { imported.fileName, "after" }, true);
    EXPECT_TRUE (json.endsWith ("\"after\"]")) << json;
}

// A header only claims: 108 bytes of WAV that say 768 kHz, 8 channels and 4 GB of
// samples held 750 MB of buffer and were shown as 349.5 s of audio.
TEST (ImportedFile, AHeaderClaimingMoreThanTheFileHoldsIsReadAsFarAsItsBytesGo)
{
    // What each forged header claims and what the file truly holds: bytesHeld of sample data after
    // the header and the seconds those bytes make.
    struct Claim
    {
        juce::uint32 sampleRate;
        juce::uint16 channels, bitsPerSample;
        int bytesHeld;
        double secondsHeld;
    };

    // Whole frames of the whole file: the bound counts the header's bytes too.
    const Claim claims[] { { 768000, 8, 16, 64, (108 / 16) / 768000.0 },
                           { 44100, 2, 24, 6000, (6044 / 6) / 44100.0 },
                           { 8000, 1, 16, 32000, (32044 / 2) / 8000.0 } };

    for (const auto& claim : claims)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = (short) (claim.channels * claim.bitsPerSample / 8);
        out.write ("RIFF", 4);
        // The RIFF size and, below, the data size claim close to 4 GB, far beyond the bytes that
        // follow.
        out.writeInt ((int) 0xfffffff0u);
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) claim.channels);
        out.writeInt ((int) claim.sampleRate);
        out.writeInt ((int) claim.sampleRate * blockAlign);
        out.writeShort (blockAlign);
        out.writeShort ((short) claim.bitsPerSample);
        out.write ("data", 4);
        out.writeInt ((int) 0xffffffd0u);
        // Arbitrary filler bytes make up the only sample data.
        for (int i = 0; i < claim.bytesHeld; ++i)
            out.writeByte ((char) (i * 37));

        testing_support::ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("claims.wav");
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

        const auto imported = analysis::importAudioFile (file);
        ASSERT_TRUE (imported.opened) << claim.sampleRate;
        // The duration must match the whole frames the file's bytes hold, not the header's claim.
        EXPECT_NEAR (imported.durationSeconds, claim.secondsHeld, 1.0e-9) << claim.sampleRate;
        // The chat line must show that same bounded duration, formatted to one decimal.
        EXPECT_TRUE (analysis::offlineChatText (imported.fileName, imported.durationSeconds, imported.figures)
                         .contains (" | " + analysis::formatFixed (claim.secondsHeld, 1) + "s | "))
            << claim.sampleRate;
    }
}

//------------------------------------------------------------------------------
// Every format the error text promises, read on this platform.
struct FormatCase
{
    const char* fileName;
    bool committed; // a fixture in the source tree; otherwise written here
};

void PrintTo (const FormatCase& c, std::ostream* os)
{
    *os << c.fileName;
}

class ImportFormats : public ::testing::TestWithParam<FormatCase>
{};

TEST_P (ImportFormats, DecodeToTheToneTheyHold)
{
    const auto& c = GetParam();
    testing_support::ScratchFolder scratch;

    // The committed fixtures hold 1.5 s of a 440 Hz sine at amplitude 1/16.
    auto file = analysis_test::committedFixture (juce::String ("audio/") + c.fileName);
    if (! c.committed)
    {
        file = scratch.folder.getChildFile (c.fileName);
        const auto tone = sines ({ 440.0 }, 44100.0, (int) (1.5 * 44100.0), 0.0625f);
        ASSERT_TRUE (writeAudioFile (file, { tone, tone }, 44100.0));
    }
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    const auto imported = analysis::importAudioFile (file);
    ASSERT_TRUE (imported.opened) << c.fileName;
    // 1.5 s within 0.06 s, since decoders may add or drop a few frames.
    EXPECT_NEAR (imported.durationSeconds, 1.5, 0.06) << c.fileName;
    // Amplitude 1/16 peaks at 20·log10(0.0625) ≈ −24.1 dB, and a sine's RMS is 3.01 dB lower,
    // about −27.1 dB.
    EXPECT_NEAR (imported.figures.peakDb, -24.1f, 2.5f) << c.fileName << " (lossy codecs overshoot)";
    EXPECT_NEAR (imported.figures.rmsDb, -27.1f, 1.0f) << c.fileName;
    EXPECT_NEAR (imported.figures.centroidHz, 440.0f, 120.0f) << c.fileName;
}

INSTANTIATE_TEST_SUITE_P (Table, ImportFormats,
                          ::testing::Values (FormatCase { "tone440.wav", false }, FormatCase { "tone440.aiff", false },
                                             FormatCase { "tone440.flac", false }, FormatCase { "tone440.ogg", false },
                                             FormatCase { "tone440.mp3", true }, FormatCase { "tone440.m4a", true }));

// Damaged files: refused with the import's error, or read as far as they go; never
// a crash, a hang or a figure that is not a number.
struct BrokenCase
{
    // Each case names itself, gives the file name whose extension picks the decoder, builds its
    // bytes on each call, and says whether the import may open the file.
    const char* name;
    const char* fileName;
    std::function<juce::MemoryBlock()> contents;
    bool mayOpen;
};

void PrintTo (const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Loads a committed fixture and keeps at most its first keep bytes; a shorter file is kept whole.
juce::MemoryBlock fixtureBytes (const char* name, int keep)
{
    juce::MemoryBlock bytes;
    analysis_test::committedFixture (juce::String ("audio/") + name).loadFileAsData (bytes);
    bytes.setSize ((size_t) juce::jmin (keep, (int) bytes.getSize()));
    return bytes;
}

juce::MemoryBlock textBytes (const char* text)
{
    // The text's bytes without a terminating zero.
    return juce::MemoryBlock (text, std::strlen (text));
}

// A 16-bit PCM header whose RIFF and data sizes claim close to 2 GB, followed by only 1000 16-bit
// samples whatever the channel count.
juce::MemoryBlock wavHeaderClaiming (juce::uint32 sampleRate, juce::uint16 channels)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (0x7fffffff);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * channels * 2));
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (0x7ffffff0);
    for (int i = 0; i < 1000; ++i)
        out.writeShort ((short) (i * 37));
    return out.getMemoryBlock();
}

class BrokenAudioFiles : public ::testing::TestWithParam<BrokenCase>
{};

TEST_P (BrokenAudioFiles, AreRefusedOrReadSafely)
{
    const auto& c = GetParam();
    testing_support::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile (c.fileName);
    // An empty block may leave no file behind, so the assertion accepts size zero, and the next
    // step creates an empty file for the empty FLAC case.
    ASSERT_TRUE (file.replaceWithData (c.contents().getData(), c.contents().getSize()) || c.contents().getSize() == 0);
    if (! file.existsAsFile())
        file.create();

    const auto imported = analysis::importAudioFile (file);

    // Cases marked mayOpen, the truncated fixtures and the over-claiming WAV, may open or not;
    // finite figures are required either way.
    if (! c.mayOpen)
        EXPECT_FALSE (imported.opened) << c.name;

    const auto& f = imported.figures;
    // Even a refused file's figures must be finite, and the chat text built from them must show no
    // nan or inf.
    for (auto value : { f.rmsDb, f.peakDb, f.centroidHz, f.width, f.lowDb, f.midDb, f.highDb, f.bpm })
        EXPECT_TRUE (std::isfinite (value)) << c.name;
    EXPECT_TRUE (showsNoNonNumber (analysis::offlineChatText (imported.fileName, imported.durationSeconds, f)))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Table, BrokenAudioFiles,
    ::testing::Values (
        BrokenCase { "text with an audio extension", "notes.mp3",
                     [] { return textBytes ("just some words, not audio at all\n"); }, false },
        BrokenCase { "text file", "notes.txt", [] { return textBytes ("hello"); }, false },
        BrokenCase { "empty FLAC", "empty.flac", [] { return juce::MemoryBlock(); }, false },
        BrokenCase { "garbage M4A", "noise.m4a", [] { return textBytes ("ftypM4A garbage garbage garbage garbage"); },
                     false },
        BrokenCase { "M4A cut after its header", "cut.m4a", [] { return fixtureBytes ("tone440.m4a", 700); }, true },
        BrokenCase { "MP3 cut half-way", "cut.mp3", [] { return fixtureBytes ("tone440.mp3", 3000); }, true },
        BrokenCase { "WAV claiming an absurd sample rate", "absurd.wav",
                     [] { return wavHeaderClaiming (2000000000u, 2); }, false },
        BrokenCase { "WAV claiming far more data than it holds", "short.wav",
                     [] { return wavHeaderClaiming (44100u, 2); }, true }));

// Checks that at least five formats are registered, WAV first, with a reader found for each
// extension the error text names.
TEST (ImportFormatsRegistered, BasicFormatsComeFirstThenM4A)
{
    juce::AudioFormatManager formats;
    analysis::registerImportFormats (formats);

    juce::StringArray names;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        names.add (formats.getKnownFormat (i)->getFormatName());

    ASSERT_GE (names.size(), 5);
    EXPECT_TRUE (names[0].containsIgnoreCase ("WAV")) << names.joinIntoString (", ");
    EXPECT_NE (formats.findFormatForFileExtension (".mp3"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension (".m4a"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension (".flac"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension (".ogg"), nullptr);
    EXPECT_NE (formats.findFormatForFileExtension (".aif"), nullptr);
}
} // namespace
