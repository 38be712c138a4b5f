/*
 * Tests the fixed 33-line JSON text that formatFeatureText makes from an AnalysisSnapshot and a
 * track name. Each number has its own format: fixed decimals rounded as printf does in the C
 * locale, or general six-digit form for a few fields. The tests also check formatFixed with ties
 * and float error, keyName's names for the twelve roots, and that the track name is written as a
 * JSON string. The last tests run a prepared processor and compare getFeatureJSON with
 * formatFeatureText of the latest snapshot.
 */
#include "DecimalCommaLocale.h"
#include "AnalysisFixtures.h"
#include "analysis/FeatureText.h"

#include <gtest/gtest.h>

#include <cstring>

#include <clocale>
#include <iomanip>
#include <sstream>

using namespace analysis_test;

namespace
{
// The record of a default snapshot with an empty name: levels at -60.0, centroid 0, root -1 shown
// as "unknown", and no MIDI.
const char* const startUpText = R"({
  "rms": -60.0,
  "peak": -60.0,
  "centroid": 0,
  "width": 0.00,
  "correlation": 1.00,
  "crest_factor": 0.0,
  "bands": {
    "low": -60.0,
    "mid": -60.0,
    "high": -60.0
  },
  "tempo": {
    "bpm": 0.0,
    "confidence": 0.00
  },
  "key": {
    "detected": "unknown",
    "root": -1,
    "is_minor": false,
    "confidence": 0.00
  },
  "midi": {
    "has_midi": false,
    "note_count": 0,
    "notes_per_sec": 0.0,
    "avg_velocity": 0,
    "velocity_range": 0,
    "lowest_note": -1,
    "highest_note": -1
  },
  "track_name": ""
})";

TEST (FeatureText, OfTheStartUpRecord)
{
    // A value-initialised snapshot and an empty name must give exactly the start-up text.
    EXPECT_EQ (analysis::formatFeatureText ({}, {}), juce::String (startUpText));
}

TEST (FeatureText, EveryFieldInItsFormat)
{
    AnalysisSnapshot s;
    // Levels take one decimal: -12.34 becomes -12.3.
    s.rmsDb = -12.34f;
    s.peakDb = -0.04f;         // rounds to a negative zero, which keeps its sign
    s.centroidHz = 152.34736f; // general: six significant digits
    // Width, correlation and confidences take two decimals: 0.456 becomes 0.46.
    s.stereoWidth = 0.456f;
    s.correlation = -0.125f; // an exact tie rounds to even
    s.crestFactorDb = 12.3f;
    // 1.25 is exact in binary, so this tie rounds to even: 1.2.
    s.lowDb = 1.25f;
    s.midDb = 45.678f;
    // Fixed notation has no digit limit, so 123456.7 keeps all its digits with one decimal.
    s.highDb = 123456.7f;
    s.tempoBpm = 128.04f;
    // 0.875 is an exact tie at two decimals and rounds to even: 0.88.
    s.tempoConfidence = 0.875f;
    // Root 9 with minor set is written as "A minor" by keyName.
    s.keyRoot = 9;
    s.keyIsMinor = true;
    s.keyConfidence = 5.48667f;
    s.hasMidi = true;
    s.noteCount = 3;
    // Notes per second take one decimal: 70.3125 becomes 70.3.
    s.notesPerSec = 70.3125f;
    s.avgVelocity = 66.666667f;
    s.velocityRange = 1234567.0f; // general switches to exponent form
    s.lowestNote = 60;
    s.highestNote = 67;

    const char* const expected = R"({
  "rms": -12.3,
  "peak": -0.0,
  "centroid": 152.347,
  "width": 0.46,
  "correlation": -0.12,
  "crest_factor": 12.3,
  "bands": {
    "low": 1.2,
    "mid": 45.7,
    "high": 123456.7
  },
  "tempo": {
    "bpm": 128.0,
    "confidence": 0.88
  },
  "key": {
    "detected": "A minor",
    "root": 9,
    "is_minor": true,
    "confidence": 5.49
  },
  "midi": {
    "has_midi": true,
    "note_count": 3,
    "notes_per_sec": 70.3,
    "avg_velocity": 66.6667,
    "velocity_range": 1.23457e+06,
    "lowest_note": 60,
    "highest_note": 67
  },
  "track_name": "Lead \"Vox\" \\ take 2"
})";

    // The quotes and the backslash in the name come out escaped, as in the expected last line.
    EXPECT_EQ (analysis::formatFeatureText (s, "Lead \"Vox\" \\ take 2"), juce::String (expected));
}

TEST (FeatureText, KeepsTheStoredModeAndConfidenceOfAnUnknownKey)
{
    AnalysisSnapshot s;
    // A root of -1 only changes the detected name; the stored minor flag and confidence are still
    // written.
    s.keyRoot = -1;
    s.keyIsMinor = true;
    s.keyConfidence = 0.5f;
    const auto text = analysis::formatFeatureText (s, {});
    EXPECT_TRUE (text.contains (
        "    \"detected\": \"unknown\",\n    \"root\": -1,\n    \"is_minor\": true,\n    \"confidence\": 0.50\n"));
}

struct TrackNameCase
{
    const char* name;
    juce::String trackName;
    juce::String written;
};

// gtest prints the case name through this when a parameterised test fails.
std::ostream& operator<< (std::ostream& os, const TrackNameCase& c)
{
    return os << c.name;
}

class TrackNameLine : public ::testing::TestWithParam<TrackNameCase>
{};

// The name is a JSON string as JSON writes it: a backslash or a control character
// copied as it is would end the string early or break the text the model reads, while
// every ordinary name (non-ASCII and '/' included) stays exactly as it was.
TEST_P (TrackNameLine, IsAJsonStringAndTheTextEndsWithoutALineFeed)
{
    // Each name goes with the default snapshot, so only the last line differs from the start-up
    // text.
    const auto text = analysis::formatFeatureText ({}, GetParam().trackName);
    EXPECT_TRUE (text.endsWith ("\n  \"track_name\": \"" + GetParam().written + "\"\n}")) << text;
    // The text ends at the closing brace, with no line feed after it.
    EXPECT_FALSE (text.endsWithChar ('\n'));

    // Its only control characters are the line feeds between its 33 lines, and a JSON
    // reader gives the name back.
    int controls = 0;
    // Counts every character below 0x20. 33 lines mean 32 line feeds, so any unescaped control
    // character from the name would raise the count.
    for (auto c : text)
        controls += c < 0x20 ? 1 : 0;
    EXPECT_EQ (controls, 32);
    // Parsing the text back must give the original name, which proves the escaping can be
    // reversed.
    EXPECT_EQ (juce::JSON::parse (text)["track_name"].toString(), GetParam().trackName);
}

juce::String withCharacter (const char* before, juce::juce_wchar c, const char* after)
{
    // Builds the name from parts because a hex escape such as "\x01b" in one literal would swallow
    // the following letter.
    return juce::String (before) + juce::String::charToString (c) + after;
}

INSTANTIATE_TEST_SUITE_P (
    Table, TrackNameLine,
    ::testing::Values (
        TrackNameCase { "empty", {}, {} }, TrackNameCase { "plain", "Drums", "Drums" },
        TrackNameCase { "punctuation and a slash", "Bus 1/2 (L+R) & FX: 50%", "Bus 1/2 (L+R) & FX: 50%" },
        TrackNameCase { "quotes", "\"a\"\"b\"", "\\\"a\\\"\\\"b\\\"" },
        TrackNameCase { "non-ASCII", juce::String (juce::CharPointer_UTF8 ("Bass \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8")),
                        juce::String (juce::CharPointer_UTF8 ("Bass \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8")) },
        TrackNameCase { "backslash", "C:\\Drums\\", "C:\\\\Drums\\\\" },
        TrackNameCase { "backslash before a quote", "a\\\"", "a\\\\\\\"" },
        TrackNameCase { "line feed, return and tab", "Vox\r\nlead\ttake", "Vox\\r\\nlead\\ttake" },
        TrackNameCase { "backspace and form feed", "a\bb\fc", "a\\bb\\fc" },
        TrackNameCase { "other control characters",
                        withCharacter ("a", 0x01,
                                       "b\x1f"
                                       "c\x07"),
                        "a\\u0001b\\u001fc\\u0007" },
        TrackNameCase { "delete is no control character to JSON",
                        "a\x7f"
                        "b",
                        "a\x7f"
                        "b" }));

// ----------------------------------------------------------------------------

struct FixedCase
{
    double value;
    int decimals;
    const char* text;
};

// Ten digits show a float's rounding error (0.15f) without burying 0.05 in noise.
void PrintTo (const FixedCase& c, std::ostream* os)
{
    // setprecision(10) prints 0.15f as 0.1500000006, which shows why it rounds up.
    std::ostringstream value;
    value << std::setprecision (10) << c.value;
    *os << value.str() << " to " << c.decimals << " decimals";
}

class FixedNotation : public ::testing::TestWithParam<FixedCase>
{};

TEST_P (FixedNotation, AsPrintfInTheCLocale)
{
    // Rounding follows the double's exact value: 0.05 and 99.95 lie just above their halves (0.1,
    // 100.0), 0.35 and 2.675 just below (0.3, 2.67), 0.25 is an exact tie and goes to even (0.2),
    // and a negative that rounds to zero keeps its sign.
    EXPECT_EQ (analysis::formatFixed (GetParam().value, GetParam().decimals), juce::String (GetParam().text));
}

INSTANTIATE_TEST_SUITE_P (Table, FixedNotation,
                          ::testing::Values (FixedCase { -60.0, 1, "-60.0" }, FixedCase { 1.0, 2, "1.00" },
                                             FixedCase { 0.0, 1, "0.0" }, FixedCase { -0.04, 1, "-0.0" },
                                             FixedCase { -0.001, 2, "-0.00" }, FixedCase { 0.05, 1, "0.1" },
                                             FixedCase { 0.25, 1, "0.2" }, FixedCase { 0.35, 1, "0.3" },
                                             FixedCase { 2.675, 2, "2.67" }, FixedCase { (double) 0.15f, 1, "0.2" },
                                             FixedCase { 99.95, 1, "100.0" }, FixedCase { 1.0e7, 1, "10000000.0" }));

// Runs under the DecimalCommaLocale fixture, yet the output must still use a point as its decimal
// separator.
class FixedNotationLocale : public testing_support::DecimalCommaLocale
{};

TEST_F (FixedNotationLocale, WritesAPointWhateverTheProcessLocale)
{
    EXPECT_EQ (analysis::formatFixed (-12.5, 1), "-12.5");
    EXPECT_EQ (analysis::formatFixed (7146.664, 2), "7146.66");
}

struct KeyNameCase
{
    int root;
    bool isMinor;
    const char* name;
};

void PrintTo (const KeyNameCase& c, std::ostream* os)
{
    *os << "root " << c.root << (c.isMinor ? " minor" : " major");
}

class KeyNameOf : public ::testing::TestWithParam<KeyNameCase>
{};

TEST_P (KeyNameOf, TonicAndMode)
{
    // Roots 0 to 11 are named with sharps, and any root outside that range gives "unknown"
    // whatever the mode.
    EXPECT_EQ (analysis::keyName (GetParam().root, GetParam().isMinor), juce::String (GetParam().name));
}

INSTANTIATE_TEST_SUITE_P (Table, KeyNameOf,
                          ::testing::Values (KeyNameCase { 0, false, "C major" }, KeyNameCase { 1, true, "C# minor" },
                                             KeyNameCase { 6, false, "F# major" }, KeyNameCase { 9, true, "A minor" },
                                             KeyNameCase { 10, false, "A# major" }, KeyNameCase { 11, true, "B minor" },
                                             KeyNameCase { -1, false, "unknown" }, KeyNameCase { -1, true, "unknown" },
                                             KeyNameCase { 12, false, "unknown" }));

// ----------------------------------------------------------------------------

TEST (GetFeatureJson, ShowsTheStartUpRecordUntilTheFirstAnalysedBlock)
{
    // Stereo in and out at 48 kHz in blocks of 512 samples.
    PreparedProcessor host (2, 2, 48000.0, 512);
    EXPECT_EQ (host.processor->getFeatureJSON(), juce::String (startUpText));

    auto quiet = makeBlock (2, 512, [] (int, int) { return 0.0f; });
    // One silent 512-sample block leaves the text at the start-up record.
    host.process (quiet);
    EXPECT_EQ (host.processor->getFeatureJSON(), juce::String (startUpText));
}

TEST (GetFeatureJson, RendersTheLatestRecordAndTheTrackName)
{
    PreparedProcessor host (2, 2, 48000.0, 4800);
    juce::AudioProcessor::TrackProperties properties;
#if JUCE_MAJOR_VERSION >= 8
    properties.name = juce::String ("Piano \"Grand\"");
#else
    properties.name = "Piano \"Grand\"";
#endif
    host.processor->updateTrackProperties (properties);

    // A ±0.5 square wave that flips every 24 samples, a 1 kHz tone at 48 kHz. Its RMS and peak are
    // both 20·log10(0.5) ≈ -6.02 dB, printed as -6.0.
    auto block = makeBlock (2, 4800, [] (int, int i) { return (i / 24) % 2 == 0 ? 0.5f : -0.5f; });
    const auto snapshot = host.process (block);

    // getFeatureJSON must match formatFeatureText of the snapshot just published, together with
    // the host's track name.
    EXPECT_EQ (host.processor->getFeatureJSON(), analysis::formatFeatureText (snapshot, "Piano \"Grand\""));
    EXPECT_TRUE (host.processor->getFeatureJSON().contains ("  \"rms\": -6.0,\n  \"peak\": -6.0,\n"));
    EXPECT_TRUE (host.processor->getFeatureJSON().endsWith ("  \"track_name\": \"Piano \\\"Grand\\\"\"\n}"));
}
} // namespace

namespace
{
// A host's track name in another encoding (Latin-1 "Voil" + 0xE0) or with a surrogate
// written as UTF-8 reaches the feature text as well-formed text.
TEST (FeatureText, ATrackNameThatIsNotUtf8BecomesReplacementCharacters)
{
    // One bad byte in the name gives one replacement and the three surrogate bytes give three, as
    // the expected ending spells out.
    const auto replacement = juce::String::charToString (0xfffd);
    const auto text =
        analysis::formatFeatureText ({}, juce::String (juce::CharPointer_UTF8 ("Voil\xe0 Synth \xed\xa0\x80!")));

    EXPECT_TRUE (text.endsWith ("\"track_name\": \"Voil" + replacement + " Synth " + replacement + replacement
                                + replacement + "!\"\n}"))
        << text;
    // The whole text must be valid UTF-8, so the name's bad bytes are not passed through.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) std::strlen (text.toRawUTF8())));
}
} // namespace
