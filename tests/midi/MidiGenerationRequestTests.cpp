/*
 * Checks the pure helpers behind the MIDI request dialog and its reply handling, each through a
 * gtest table of inputs and expected results. The helpers covered decide whether chat text asks
 * for MIDI, which clip type it names and which artist it references. Others fill the dialog's
 * defaults, lists and sentence, and build the system prompt. The last suite turns a provider's raw
 * HTTP reply into an answer or error texts. Each parameterised suite pairs a case struct with a
 * PrintTo that prints only the input text or case name, so a failing row reads as its input.
 */
#include "ai/FakeProviderServer.h"
#include "midi/MidiGenerationRequest.h"

#include <gtest/gtest.h>

namespace
{
namespace replies = testing_support::provider_replies;

//------------------------------------------------------------------------------
struct RequestTestCase
{
    // Text given to isMidiRequest; opensDialog is the expected verdict.
    const char* text;
    bool opensDialog;
};

// Without this overload gtest would print the struct as raw bytes; the quoted text names the
// failing row.
void PrintTo (const RequestTestCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class MidiRequestTest : public ::testing::TestWithParam<RequestTestCase>
{};

TEST_P (MidiRequestTest, NeedsAWordOfMakingAndAMusicalWord)
{
    // Judging by the table, matching ignores case and works on substrings, and both a making word
    // and a musical word must appear.
    EXPECT_EQ (midi::isMidiRequest (GetParam().text), GetParam().opensDialog);
}

// "make it louder" has a making word only and "is the bass line too loud?" a musical word only, so
// both stay false. "remake" and "crossbars" pass through substring matching, and the empty text is
// false.
INSTANTIATE_TEST_SUITE_P (
    Texts, MidiRequestTest,
    ::testing::Values (RequestTestCase { "write a drum pattern", true },
                       RequestTestCase { "make the drums louder", true }, // substring: "drum"
                       RequestTestCase { "write a beat", true }, RequestTestCase { "Write A BEAT", true },
                       RequestTestCase { "Generate MIDI for the verse", true },
                       RequestTestCase { "create a bassline", true },
                       RequestTestCase { "remake the melodic part", true }, // "remake" contains "make"
                       RequestTestCase { "make crossbars", true },          // "crossbars" contains "bars"
                       RequestTestCase { "Generate some ideas for the chorus", false },
                       RequestTestCase { "is the bass line too loud?", false },
                       RequestTestCase { "make it louder", false }, RequestTestCase { "", false }));

//------------------------------------------------------------------------------
struct TypeWordCase
{
    const char* text;
    const char* type; // "": the dialog keeps its first type
};

void PrintTo (const TypeWordCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class MidiTypeNamed : public ::testing::TestWithParam<TypeWordCase>
{};

// midiTypeNamedIn returns a dialog type label, or an empty string when no type word is found.
TEST_P (MidiTypeNamed, IsTheFirstTypeAWholeWordNames)
{
    EXPECT_EQ (midi::midiTypeNamedIn (GetParam().text), GetParam().type);
    // Only a non-empty label is looked up in midiTypeChoices, so any label the helper returns can
    // be selected in the dialog.
    if (juce::String (GetParam().type).isNotEmpty())
    {
        EXPECT_TRUE (midi::midiTypeChoices.contains (GetParam().type));
    }
}

// "drumroll", "beats" and "bass-line" count, while "bassoon", "harp", "Beatles" and "leading" do
// not, so neither a bare prefix nor a substring is enough. When several types appear, the one
// earliest in the text wins: "chords with a bass line" gives Chord Progression.
INSTANTIATE_TEST_SUITE_P (
    Texts, MidiTypeNamed,
    ::testing::Values (
        TypeWordCase { "write a drum pattern", "Drum Pattern" }, TypeWordCase { "make a beat", "Drum Pattern" },
        TypeWordCase { "WRITE SOME DRUMS", "Drum Pattern" },
        TypeWordCase { "write a drumroll", "Drum Pattern" }, // words beginning with "drum"
        TypeWordCase { "make beats", "Drum Pattern" }, TypeWordCase { "write a bass line", "Bass Line" },
        TypeWordCase { "create a bassline", "Bass Line" }, TypeWordCase { "a bass-line, please", "Bass Line" },
        TypeWordCase { "write a bassoon melody", "Melody" }, // a bassoon is no bass
        TypeWordCase { "generate a chord progression", "Chord Progression" },
        TypeWordCase { "make some chords", "Chord Progression" },
        TypeWordCase { "a progression in A minor", "Chord Progression" }, TypeWordCase { "write a melody", "Melody" },
        TypeWordCase { "something melodic", "Melody" }, TypeWordCase { "write a lead for the drop", "Melody" },
        TypeWordCase { "make an arp", "Arpeggio" },
        TypeWordCase { "write an arpeggio", "Arpeggio" },  // "arpeggio" counts as arp
        TypeWordCase { "arpeggiated chords", "Arpeggio" }, // the first type named wins
        TypeWordCase { "a bass line under the chords", "Bass Line" },
        TypeWordCase { "chords with a bass line", "Chord Progression" },
        TypeWordCase { "a melody over a beat", "Melody" },
        TypeWordCase { "write a harp part", "" }, // "arp" only as a word
        TypeWordCase { "write something like the Beatles", "" }, TypeWordCase { "leading tones", "" },
        TypeWordCase { "Generate MIDI for the verse", "" }, TypeWordCase { "", "" }));

//------------------------------------------------------------------------------
struct StyleReferenceCase
{
    const char* request;
    // Expected reference, or empty when the request names none.
    const char* reference;
};

void PrintTo (const StyleReferenceCase& c, std::ostream* os)
{
    *os << '"' << c.request << '"';
}

class StyleReference : public ::testing::TestWithParam<StyleReferenceCase>
{};

TEST_P (StyleReference, IsFoundByTheFirstPatternThatNamesMoreThanAGenre)
{
    // findStyleReference tries its patterns in turn and returns the first word one yields that is
    // not a generic genre.
    EXPECT_EQ (midi::findStyleReference (GetParam().request), GetParam().reference);
}

// The " style" pattern takes the word just before it, so "in the style of X" yields "the". After
// "like " only the first following word is kept, but hyphens stay inside a word, as in
// "Velmora-Tide". In the techno case " style" gives a genre, so the later "like" pattern decides.
// For the dialog's sentence, only the notes after ". Style: " are searched, so "Retro Style Keys"
// in the instrument part names nothing.
INSTANTIATE_TEST_SUITE_P (
    Requests, StyleReference,
    ::testing::Values (
        StyleReferenceCase { "play it like Velmora Tide, please", "Velmora" },
        StyleReferenceCase { "like Velmora.", "Velmora" }, // "like " at 0 counts
        StyleReferenceCase { "like jazz", "" },            // generic word
        StyleReferenceCase { "Velmora-Tide-inspired chords", "Velmora-Tide" },
        StyleReferenceCase { "Velmora inspired chords", "Velmora" },
        StyleReferenceCase { "inspired by Velmora", "" }, // "inspired" at 0 is ignored
        StyleReferenceCase { "in the style of X", "the" }, StyleReferenceCase { "chords in Velmora style", "Velmora" },
        StyleReferenceCase { "chords, Velmora in style", "Velmora" }, // "in" before " style": the word before it
        StyleReferenceCase { " style first", "" },                    // " style" at 0 is ignored
        StyleReferenceCase { "a techno style beat like Velmora", "Velmora" }, // generic first pattern, second wins
        StyleReferenceCase { "a Techno style beat", "" },
        // The dialog's sentence: only the style notes after it are searched ("BPM." before
        // ". Style: " was taken for an artist).
        StyleReferenceCase { "Generate a 8-bar melody in C Major at 120 BPM. Style: dark", "" },
        StyleReferenceCase { "Generate a 8-bar melody in C Major at 120 BPM. Style: Velmora style, dark", "Velmora" },
        StyleReferenceCase { "Generate a 8-bar melody in C Major at 120 BPM. Style: dark, like Velmora Tide",
                             "Velmora" },
        StyleReferenceCase {
            "Generate a 4-bar bass line in A Minor at 90 BPM optimized for Retro Style Keys. Style: dark", "" },
        StyleReferenceCase { "Generate a 4-bar bass line in A Minor at 90 BPM optimized for Velmora-inspired Pads",
                             "" },
        StyleReferenceCase { "Generate a 4-bar chord progression in C Major at 120 BPM", "" },
        StyleReferenceCase { "Generate a 4-bar melody like Velmora", "Velmora" })); // typed, not the dialog's

TEST (StyleReference, TheDialogsSentenceNamesNoneOfItsOwn)
{
    // Fields in order: type, tempo, key, bars, instrument, notes. With plain notes the built
    // sentence yields no reference; putting a pattern into the notes is what makes one appear.
    midi::MidiDialogChoices choices { "Melody", "120", "C Major", "8 bars", "Generic / Any Synth", "dark" };
    EXPECT_EQ (midi::findStyleReference (midi::buildMidiRequestText (choices)), "");

    choices.notes = "Velmora style";
    EXPECT_EQ (midi::findStyleReference (midi::buildMidiRequestText (choices)), "Velmora");
}

//------------------------------------------------------------------------------
TEST (MidiDialogDefaults, LiveAnalysisFirstThenTheImportedFile)
{
    // With no analysis and an empty file record, tempo falls back to "120", the key to index 0,
    // and both labels lack "- detected".
    AnalysisSnapshot nothing;
    const auto none = midi::midiDialogDefaults (nothing, {});
    EXPECT_FALSE (none.tempoKnown);
    EXPECT_EQ (none.tempoText, "120");
    EXPECT_FALSE (none.keyKnown);
    EXPECT_EQ (none.keyChoiceIndex, 0);
    EXPECT_EQ (midi::tempoFieldLabel (none), "Tempo (BPM)");
    EXPECT_EQ (midi::keyFieldLabel (none), "Key");

    AnalysisSnapshot live;
    // Live values win over the file's 98 BPM D major. 123.6 becomes "123", which is truncated, not
    // rounded.
    live.tempoBpm = 123.6f;
    live.keyRoot = 9;
    live.keyIsMinor = true;
    // With keys listed as major then minor for each root, root 9 minor lands at index 9 × 2 + 1 =
    // 19, "A Minor".
    const auto fromLive = midi::midiDialogDefaults (live, { 98.0f, 2, false });
    EXPECT_TRUE (fromLive.tempoKnown);
    EXPECT_EQ (fromLive.tempoText, "123");
    EXPECT_TRUE (fromLive.keyKnown);
    EXPECT_EQ (midi::keyChoices()[fromLive.keyChoiceIndex], "A Minor");
    EXPECT_EQ (midi::tempoFieldLabel (fromLive), "Tempo (BPM) - detected");
    EXPECT_EQ (midi::keyFieldLabel (fromLive), "Key - detected");

    // Without live analysis the file's values are used: 98.7 truncates to "98", and root 2 major
    // gives index 4, "D Major".
    const auto fromFile = midi::midiDialogDefaults (nothing, { 98.7f, 2, false });
    EXPECT_EQ (fromFile.tempoText, "98");
    EXPECT_EQ (midi::keyChoices()[fromFile.keyChoiceIndex], "D Major");

    // A root outside the twelve pitch classes is no key.
    AnalysisSnapshot broken;
    // Valid roots are 0 to 11; 12 must leave the key unknown rather than index past the list.
    broken.keyRoot = 12;
    EXPECT_FALSE (midi::midiDialogDefaults (broken, {}).keyKnown);
}

TEST (MidiDialogLists, KeysTypesAndInstrumentsWithTwentyPresets)
{
    const auto keys = midi::keyChoices();
    // Twelve roots times major and minor give 24 entries, starting at C Major and ending at B
    // Minor.
    ASSERT_EQ (keys.size(), 24);
    EXPECT_EQ (keys[0], "C Major");
    EXPECT_EQ (keys[1], "C Minor");
    EXPECT_EQ (keys[2], "C# Major");
    EXPECT_EQ (keys[23], "B Minor");

    std::vector<PresetInfo> presets;
    // Adds count presets for one instrument; the other PresetInfo fields don't matter to this
    // test.
    auto add = [&presets] (const juce::String& instrument, int count)
    {
        for (int i = 0; i < count; ++i)
            presets.push_back ({ "P" + juce::String (i), instrument, "", "", true });
    };
    add ("diva", 25);
    add ("Zebra", 20);
    add ("Alchemy", 19);
    add ("", 40);
    add ("Channel EQ", 30); // no exclusion list here

    // Generic comes first. After it come only named instruments with at least 20 presets: Zebra
    // has exactly 20 and stays, Alchemy's 19 and the unnamed 40 drop. The rest are in byte order,
    // where capitals sort before "diva".
    EXPECT_EQ (midi::targetInstrumentChoices (presets),
               juce::StringArray ({ "Generic / Any Synth", "Channel EQ", "Zebra", "diva" }));
}

TEST (MidiRequestText, IsOneSentenceFromTheChoices)
{
    midi::MidiDialogChoices choices { "Chord Progression", "123", "A Minor", "8 bars", "Diva", "" };
    // The type is lowercased, bars become "N-bar", and a non-generic instrument adds " optimized
    // for ...".
    EXPECT_EQ (midi::buildMidiRequestText (choices),
               "Generate a 8-bar chord progression in A Minor at 123 BPM optimized for Diva");

    choices = { "Drum Pattern", "", "C Major", "16 bars", "Generic / Any Synth", "dusty, lo-fi" };
    // The generic instrument adds nothing and non-empty notes add ". Style: ...". An empty tempo
    // is inserted as is, leaving two spaces before BPM.
    EXPECT_EQ (midi::buildMidiRequestText (choices),
               "Generate a 16-bar drum pattern in C Major at  BPM. Style: dusty, lo-fi");

    choices.bars = "many bars";
    // Bars text without a leading number falls back to 4 bars.
    EXPECT_TRUE (midi::buildMidiRequestText (choices).startsWith ("Generate a 4-bar "));
}

//------------------------------------------------------------------------------
TEST (MidiGenerationPrompt, FixesTheAnswerFormatAndNamesFourArtists)
{
    const auto& prompt = midi::MIDI_GENERATION_PROMPT;

    EXPECT_TRUE (prompt.startsWith (
        "You are a music production assistant that generates MIDI data.\n\n"
        "When asked to generate MIDI, respond with ONLY a JSON object. No text before or after.\n\n"
        "## CHORD PROGRESSIONS\n\nA 4-bar chord progression has 4 chords, each lasting 4 beats (one bar).\n"
        "- Chord 1: startBeat = 0\n"));
    EXPECT_TRUE (prompt.endsWith ("\n7. For melodies: use single notes at varied times with varied durations"));
    // The non-ASCII character is built from its code point, so the comparison doesn't depend on
    // the test file's encoding.
    EXPECT_TRUE (prompt.contains ("(8 bars " + juce::String::charToString ((juce::juce_wchar) 0x00D7) + " 4 beats)"));
    EXPECT_TRUE (
        prompt.contains ("\n\n## DRUM PATTERNS (channel 10)\nKick: 36, Snare: 38, HiHat: 42, Open HiHat: 46\n"));

    // The example is itself an answer the writer reads: twelve notes, four chords.
    const auto example = prompt.fromFirstOccurrenceOf ("(C - G - Am - F):\n", false, false)
                             .upToFirstOccurrenceOf ("\n\n## MIDI NOTE REFERENCE", false, false);
    EXPECT_TRUE (
        example.contains ("\n    {\"noteNumber\": 48, \"velocity\": 80, \"startBeat\": 0, \"durationBeats\": 4},\n"));
    // The example must itself parse as an answer: twelve notes. The last has startBeat 12, so four
    // three-note chords one bar (4 beats) apart, starting at 0, 4, 8 and 12.
    const auto parsed = juce::JSON::parse (example);
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (parsed["type"].toString(), "chord_progression");
    ASSERT_EQ (parsed["notes"].size(), 12);
    EXPECT_EQ ((int) parsed["notes"][11]["noteNumber"], 48);
    EXPECT_EQ ((int) parsed["notes"][11]["startBeat"], 12);

    const auto styles = prompt.fromFirstOccurrenceOf ("STYLE CHARACTERISTICS:\n", false, false)
                            .upToFirstOccurrenceOf ("\n\n", false, false);
    // The block runs from its heading to the next blank line, so it must hold exactly four bullet
    // lines.
    const auto lines = juce::StringArray::fromLines (styles);
    ASSERT_EQ (lines.size(), 4);
    const char* traits[] { "Organic, flowing, minor key, syncopated, 90-110 BPM, 8ths and 16ths",
                           "Ambient, warm, major/minor, sustained notes, 100-120 BPM",
                           "Glitchy, complex rhythms, unexpected intervals",
                           "Textural, repetitive motifs, evolving patterns" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (lines[i].startsWith ("- ")) << lines[i];
        // Only each line's ending is fixed; the name before " style: " is left free.
        EXPECT_TRUE (lines[i].endsWith (juce::String (" style: ") + traits[i])) << lines[i];
    }
}

TEST (MidiGenerationPrompt, SelectedStyleAndResearch)
{
    const auto prompt = midi::buildMidiSystemPrompt ("Lo-Fi / Chill");
    // The selected style is appended after a blank line.
    EXPECT_EQ (prompt, midi::MIDI_GENERATION_PROMPT + "\n\nThe user's selected style is: Lo-Fi / Chill");

    // Empty research leaves the prompt untouched. Otherwise a heading, the research and an
    // instruction naming the reference are appended.
    EXPECT_EQ (midi::withStyleResearch (prompt, "Velmora", ""), prompt);
    EXPECT_EQ (midi::withStyleResearch (prompt, "Velmora", "Source 1: x\n"),
               prompt
                   + "\n\n## STYLE RESEARCH FROM WEB\nSource 1: x\n\nUse this research to accurately match "
                     "Velmora's style characteristics (tempo, rhythm, note patterns, intervals, mood).");
}

//------------------------------------------------------------------------------
struct ReplyCase
{
    const char* name;
    int status;
    std::string body;
    AIProvider provider;
    // Null means the reply must fail and the two texts are then compared; with an answer they are
    // not checked.
    const char* answer; // nullptr: a failure
    const char* statusText;
    const char* chatText;
};

void PrintTo (const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class MidiReplyReading : public ::testing::TestWithParam<ReplyCase>
{};

TEST_P (MidiReplyReading, TakesTheAnswerOutOrReportsTheFailure)
{
    const auto& c = GetParam();
    // The provider decides which JSON shape is read, so a valid OpenAI body read as Google fails.
    const auto reply = midi::interpretMidiReply (c.status, c.body, c.provider);

    if (c.answer != nullptr)
    {
        ASSERT_TRUE (reply.answer.has_value());
        EXPECT_EQ (*reply.answer, c.answer);
        return;
    }

    EXPECT_FALSE (reply.answer.has_value());
    EXPECT_EQ (reply.statusText, c.statusText);
    EXPECT_EQ (reply.chatText, c.chatText);
}

// Success cases pull the text out of each provider's wrapping, including an Anthropic reply that
// has thinking before its text. Status 0 and 401 give error texts; the 401 text quotes the
// provider's message and points to Settings. Bodies that are empty, lack choices or have another
// provider's shape give "Parse error".
INSTANTIATE_TEST_SUITE_P (
    Replies, MidiReplyReading,
    ::testing::Values (
        ReplyCase { "OpenAI", 200, replies::openAIAnswer ("{\"notes\":[]}"), AIProvider::OpenAI, "{\"notes\":[]}", "",
                    "" },
        ReplyCase { "Anthropic", 200, replies::anthropicAnswerAfterThinking ("{}"), AIProvider::Anthropic, "{}", "",
                    "" },
        ReplyCase { "Google", 200, replies::googleAnswer ("{}"), AIProvider::Google, "{}", "", "" },
        ReplyCase { "NoConnection", 0, "", AIProvider::OpenAI, nullptr, "Error: 0",
                    "API Error (code 0)\nCould not reach the provider: check the internet connection." },
        ReplyCase {
            "Refused", 401, replies::openAIError ("bad key"), AIProvider::OpenAI, nullptr, "Error: 401",
            "API Error (code 401)\nThe provider says: \"bad key\"\nThe key was refused: check it in Settings." },
        ReplyCase { "EmptyBody", 200, "", AIProvider::OpenAI, nullptr, "Parse error", "Error parsing AI response" },
        ReplyCase { "NoChoices", 200, R"({"choices":[]})", AIProvider::OpenAI, nullptr, "Parse error",
                    "Error parsing AI response" },
        ReplyCase { "OtherProvidersShape", 200, replies::openAIAnswer ("{}"), AIProvider::Google, nullptr,
                    "Parse error", "Error parsing AI response" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
