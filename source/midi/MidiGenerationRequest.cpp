/*
 * Turns chat text into MIDI clip requests and replies. isMidiRequest spots a request,
 * midiTypeNamedIn preselects its clip type, and midiDialogDefaults with withTypedRequest fill the
 * dialog from live analysis, falling back to imported tempo and key. buildMidiRequestText writes
 * the dialog's sentence with a style-notes marker that userWordsOf later splits on, so
 * findStyleReference searches only what the user typed. The fixed system prompt, the selected
 * style name and any web research are joined into the prompt, and interpretMidiReply turns the
 * provider's HTTP answer into clip text or an error.
 */
#include "midi/MidiGenerationRequest.h"

#include <cstring>

#include "ai/ProviderErrors.h"
#include "ai/ReplyExtraction.h"
#include "analysis/PitchClasses.h"
#include "presets/InstrumentSelection.h"

#include <map>

namespace midi
{
// Matches lowercase substrings, not whole words, so a verb and a subject must both appear
// anywhere: "write a melody" passes and "make it louder" does not; "remake" and "beats" pass
// through the substrings "make" and "beat".
bool isMidiRequest (const juce::String& trimmedText)
{
    const auto lower = trimmedText.toLowerCase();

    auto containsAny = [&lower] (std::initializer_list<const char*> words)
    {
        for (const auto* word : words)
            if (lower.contains (word))
                return true;
        return false;
    };

    return containsAny ({ "generate", "create", "make", "write" })
        && containsAny ({ "midi", "chord", "drum", "bass line", "bassline", "melody", "melodic", "arpeggio",
                          "progression", "pattern", "bars", "beat" });
}

juce::String midiTypeNamedIn (const juce::String& text)
{
    // Whole words (or, for a stem, the start of one): "bassoon" names no bass, "harp" no
    // arp and "Beatles" no beat. The first word that names a type decides, so "a bass
    // line under the chords" asks for the bass line.
    struct TypeWord
    {
        const char* word;
        bool isStem;
        const char* type;
    };

    // Each word is tested against the entries in table order and the first match gives its type; a
    // stem matches any word it starts, so "drum" covers "drums" and "melod" covers "melody" and
    // "melodic".
    static const TypeWord typeWords[] {
        { "drum", true, "Drum Pattern" },
        { "beat", false, "Drum Pattern" },
        { "beats", false, "Drum Pattern" },
        { "bass", false, "Bass Line" },
        { "basses", false, "Bass Line" },
        { "bassline", false, "Bass Line" },
        { "basslines", false, "Bass Line" },
        { "chord", true, "Chord Progression" },
        { "progression", false, "Chord Progression" },
        { "progressions", false, "Chord Progression" },
        { "melod", true, "Melody" },
        { "lead", false, "Melody" },
        { "leads", false, "Melody" },
        { "arp", false, "Arpeggio" },
        { "arps", false, "Arpeggio" },
        { "arpeggi", true, "Arpeggio" },
    };

    auto typeOf = [] (const juce::String& word) -> const char*
    {
        for (const auto& entry : typeWords)
            if (entry.isStem ? word.startsWith (entry.word) : word == entry.word)
                return entry.type;
        return nullptr;
    };

    juce::String word;
    // The terminating zero is treated like a separator, so the last word is still looked up before
    // the empty result. Digits join letters into one word, so "808bass" names no bass line.
    for (auto p = text.getCharPointer();; ++p)
    {
        const auto c = *p;
        if (c != 0 && juce::CharacterFunctions::isLetterOrDigit (c))
        {
            word += juce::CharacterFunctions::toLowerCase (c);
            continue;
        }

        if (word.isNotEmpty())
        {
            if (const auto* type = typeOf (word))
                return type;
            word.clear();
        }

        if (c == 0)
            return {};
    }
}

//------------------------------------------------------------------------------
const juce::StringArray midiTypeChoices { "Chord Progression", "Bass Line", "Melody", "Drum Pattern", "Arpeggio" };
// barChoices entries begin with their count, which buildMidiRequestText reads with getIntValue.
const juce::StringArray barChoices { "4 bars", "8 bars", "16 bars" };
// buildMidiRequestText compares the chosen instrument with this exact text to leave out the
// "optimized for" clause.
const char* const genericInstrumentChoice = "Generic / Any Synth";

// Each pitch class adds its Major and then its Minor entry, so root r sits at index 2r and 2r+1;
// midiDialogDefaults computes its keyChoiceIndex on that layout, for example root 2 minor gives 5.
juce::StringArray keyChoices()
{
    juce::StringArray keys;
    for (const auto* root : analysis::pitchClassNames)
    {
        keys.add (juce::String (root) + " Major");
        keys.add (juce::String (root) + " Minor");
    }
    return keys;
}

// The generic choice always comes first; then come instrument names in the order
// countPresetsByInstrument gives them, each with at least minimumPresets presets.
juce::StringArray targetInstrumentChoices (const std::vector<PresetInfo>& presets)
{
    // Fewer presets than the instrument selector asks for: a clip only needs a target.
    constexpr int minimumPresets = 20;

    juce::StringArray choices { genericInstrumentChoice };
    for (const auto& [name, count] : presets::countPresetsByInstrument (presets))
        if (count >= minimumPresets)
            choices.add (name);
    return choices;
}

MidiDialogDefaults midiDialogDefaults (const AnalysisSnapshot& live, const ImportedTempoAndKey& imported)
{
    auto tempo = live.tempoBpm;
    // The negated comparison also treats a NaN live tempo as unknown; the imported tempo is used
    // only when it is positive.
    if (! (tempo > 0.0f) && imported.bpm > 0.0f)
        tempo = imported.bpm;

    auto root = live.keyRoot;
    auto minor = live.keyIsMinor;
    // Root and mode are taken from the same source so a live mode never pairs with an imported
    // root.
    if (root < 0 && imported.keyRoot >= 0)
    {
        root = imported.keyRoot;
        minor = imported.isMinor;
    }

    MidiDialogDefaults defaults;

    if (tempo > 0.0f)
    {
        defaults.tempoKnown = true;
        // The cast truncates, so 127.9 BPM shows as "127".
        defaults.tempoText = juce::String ((int) tempo);
    }

    // An imported root that passed the negative check but is no pitch class leaves the key unknown
    // and the index at its default.
    if (analysis::isPitchClass (root))
    {
        defaults.keyKnown = true;
        defaults.keyChoiceIndex = root * 2 + (minor ? 1 : 0);
    }

    return defaults;
}

MidiDialogDefaults withTypedRequest (MidiDialogDefaults defaults, const juce::String& typedRequest)
{
    const auto text = typedRequest.trim();
    // With no type named, midiTypeNamedIn gives an empty string, indexOf gives -1 and jmax picks
    // index 0, "Chord Progression". The whole trimmed request becomes the style notes.
    defaults.typeChoiceIndex = juce::jmax (0, midiTypeChoices.indexOf (midiTypeNamedIn (text)));
    defaults.styleNotes = text;
    defaults.askedInText = true;
    return defaults;
}

juce::String tempoFieldLabel (const MidiDialogDefaults& defaults)
{
    return defaults.tempoKnown ? "Tempo (BPM) - detected" : "Tempo (BPM)";
}

juce::String keyFieldLabel (const MidiDialogDefaults& defaults)
{
    return defaults.keyKnown ? "Key - detected" : "Key";
}

namespace
{
    // Shared by the request builder and userWordsOf; the text must stay the same in both for the
    // user's notes to be found.
    const char* const styleNotesMarker = ". Style: ";
}

juce::String buildMidiRequestText (const MidiDialogChoices& choices)
{
    // getIntValue reads the leading number, so "8 bars" gives 8; text without one gives 0, which
    // falls back to 4.
    auto bars = choices.bars.getIntValue();
    if (bars < 1)
        bars = 4;

    // For example bars "8 bars", type "Bass Line", key "A Minor" and tempo "120" give "Generate a
    // 8-bar bass line in A Minor at 120 BPM".
    auto request = "Generate a " + juce::String (bars) + "-bar " + choices.type.toLowerCase() + " in " + choices.key
        + " at " + choices.tempo + " BPM";

    if (choices.instrument != genericInstrumentChoice)
        request << " optimized for " << choices.instrument;

    if (choices.notes.isNotEmpty())
        request << styleNotesMarker << choices.notes;

    return request;
}

//------------------------------------------------------------------------------
const juce::StringArray genericStyleWords { "ambient",   "electronic", "house",       "techno",  "jazz",
                                            "rock",      "pop",        "classical",   "hip hop", "trap",
                                            "edm",       "dubstep",    "chill",       "lofi",    "lo-fi",
                                            "neo-soul",  "rnb",        "r&b",         "indie",   "folk",
                                            "downtempo", "deep",       "progressive", "minimal", "trance" };

namespace
{
    // fromLastOccurrenceOf gives the whole text when it holds no space, so a single word comes
    // back as itself.
    juce::String lastWord (const juce::String& text)
    {
        return text.fromLastOccurrenceOf (" ", false, false).trim();
    }

    bool isUsable (const juce::String& candidate)
    {
        // Candidates are lowercased before the lookup, so "Jazz" is rejected too; entries of
        // genericStyleWords must be lowercase to match.
        return candidate.isNotEmpty() && ! genericStyleWords.contains (candidate.toLowerCase());
    }

    // "... Velmora style ...": the word before " style" ("in the style of" gives "the").
    juce::String beforeStyle (const juce::String& request, const juce::String& lower)
    {
        const auto p = lower.indexOf (" style");
        // A position of 0 means " style" opens the text with no word before it.
        if (p <= 0)
            return {};

        const auto before = request.substring (0, p).trim();
        auto candidate = lastWord (before);

        // "Velmora in style" ends its prefix with "in", so the word before that is taken, giving
        // "Velmora"; a prefix of just "in" keeps "in".
        if (candidate.toLowerCase() == "in" && before.containsChar (' '))
            candidate = lastWord (before.upToLastOccurrenceOf (" ", false, false));

        return candidate;
    }

    // "... like Velmora Tide, ...": the first word after "like ".
    juce::String afterLike (const juce::String& request, const juce::String& lower)
    {
        const auto q = lower.indexOf ("like ");
        if (q < 0)
            return {};

        // Five skips "like ", then only the first following word is kept: "like Velmora Tide, ..."
        // gives "Velmora", and a trailing comma or period is dropped.
        auto candidate = request.substring (q + 5).trim().upToFirstOccurrenceOf (" ", false, false).trim();
        if (candidate.endsWithChar (',') || candidate.endsWithChar ('.'))
            candidate = candidate.dropLastCharacters (1);
        return candidate;
    }

    // "Velmora-Tide-inspired ...": the word before "inspired", without its hyphen.
    juce::String beforeInspired (const juce::String& request, const juce::String& lower)
    {
        const auto s = lower.indexOf ("inspired");
        if (s <= 0)
            return {};

        auto before = request.substring (0, s).trim();
        // "Velmora-Tide-inspired" leaves "Velmora-Tide-", which loses its hyphen and gives
        // "Velmora-Tide" as its last word.
        if (before.endsWithChar ('-') || before.endsWithChar (' '))
            before = before.dropLastCharacters (1).trim();

        return lastWord (before);
    }
}

namespace
{
    // The dialog's own sentence always ends its tempo with "BPM." before the style notes,
    // and its instrument names may say "style" or "inspired": only the notes the user
    // typed after it can name an artist or style.
    juce::String userWordsOf (const juce::String& request)
    {
        // Text that is not the dialog's sentence is searched whole; a dialog sentence without the
        // marker yields empty text, so no reference is found.
        const auto isDialogSentence = request.startsWith ("Generate a ") && request.contains (" BPM");
        if (! isDialogSentence)
            return request;

        const auto notes = request.indexOf (styleNotesMarker);
        return notes < 0 ? juce::String() : request.substring (notes + (int) std::strlen (styleNotesMarker));
    }
}

juce::String findStyleReference (const juce::String& fullRequest)
{
    const auto request = userWordsOf (fullRequest);
    const auto lower = request.toLowerCase();

    // Patterns are tried in order and the first usable candidate wins; a generic one such as
    // "jazz" from "jazz style" lets the next pattern try.
    for (auto* pattern : { beforeStyle, afterLike, beforeInspired })
    {
        const auto candidate = pattern (request, lower);
        if (isUsable (candidate))
            return candidate;
    }

    return {};
}

//------------------------------------------------------------------------------
namespace
{
    // The JSON example the prompt shows: C, G, Am and F triads a bar apart, with the root at
    // velocity 80 and the other two notes at 75, each lasting four beats.
    juce::String exampleProgression()
    {
        struct Chord
        {
            int notes[3];
            int startBeat;
        };
        const Chord chords[] {
            { { 48, 52, 55 }, 0 }, { { 43, 47, 50 }, 4 }, { { 45, 48, 52 }, 8 }, { { 41, 45, 48 }, 12 }
        };
        const int velocities[] { 80, 75, 75 };

        juce::StringArray noteLines;
        for (const auto& chord : chords)
            for (int i = 0; i < 3; ++i)
                noteLines.add ("    {\"noteNumber\": " + juce::String (chord.notes[i])
                               + ", \"velocity\": " + juce::String (velocities[i])
                               + ", \"startBeat\": " + juce::String (chord.startBeat) + ", \"durationBeats\": 4}");

        return "{\n"
               "  \"type\": \"chord_progression\",\n"
               "  \"bpm\": 120,\n"
               "  \"key\": \"C\",\n"
               "  \"isMinor\": false,\n"
               "  \"bars\": 4,\n"
               "  \"notes\": [\n"
            + noteLines.joinIntoString (",\n")
            + "\n"
              "  ]\n"
              "}";
    }

    juce::String composePrompt()
    {
        // Blocks are joined with blank lines; the example block embeds the JSON from
        // exampleProgression so the prompt's rules and its sample agree.
        const juce::StringArray blocks {
            "You are a music production assistant that generates MIDI data.",
            "When asked to generate MIDI, respond with ONLY a JSON object. No text before or after.",
            "## CHORD PROGRESSIONS\n"
            "\n"
            "A 4-bar chord progression has 4 chords, each lasting 4 beats (one bar).\n"
            "- Chord 1: startBeat = 0\n"
            "- Chord 2: startBeat = 4\n"
            "- Chord 3: startBeat = 8\n"
            "- Chord 4: startBeat = 12",
            "Each chord has multiple notes played simultaneously (same startBeat).",
            "EXAMPLE - C major progression (C - G - Am - F):\n" + exampleProgression(),
            "## MIDI NOTE REFERENCE\n"
            "C3=48, D3=50, E3=52, F3=53, G3=55, A3=57, B3=59\n"
            "C4=60, D4=62, E4=64, F4=65, G4=67, A4=69, B4=71",
            "## COMMON CHORD FORMULAS (from root note)\n"
            "- Major: root, +4, +7 (e.g., C=48,52,55)\n"
            "- Minor: root, +3, +7 (e.g., Am=45,48,52)\n"
            "- Major7: root, +4, +7, +11\n"
            "- Minor7: root, +3, +7, +10\n"
            "- Dominant7: root, +4, +7, +10",
            "## DRUM PATTERNS (channel 10)\n"
            "Kick: 36, Snare: 38, HiHat: 42, Open HiHat: 46\n"
            "4 bars = 16 beats. Put kick on 1,5,9,13; snare on 3,7,11,15.",
            "## BASS LINES\n"
            "Follow the chord roots. For C-G-Am-F progression:\n"
            "C (36 or 48), G (43 or 55), A (45 or 57), F (41 or 53)",
            "## MELODIC LINES\n"
            "For melodic/melody requests, create single-note sequences:\n"
            "- Use type: \"melody\" in JSON\n"
            "- Use appropriate octave: C4-C5 range (60-72) typical\n"
            "- Vary note durations: whole=4, half=2, quarter=1, eighth=0.5, sixteenth=0.25\n"
            "- For 8 bars, use startBeat values 0 through 31 (8 bars "
                + juce::String::charToString ((juce::juce_wchar) 0x00D7)
                + " 4 beats)\n"
                  "- Follow requested style/artist characteristics",
            "STYLE CHARACTERISTICS:\n"
            "- Bonobo style: Organic, flowing, minor key, syncopated, 90-110 BPM, 8ths and 16ths\n"
            "- Tycho style: Ambient, warm, major/minor, sustained notes, 100-120 BPM\n"
            "- Aphex Twin style: Glitchy, complex rhythms, unexpected intervals\n"
            "- Four Tet style: Textural, repetitive motifs, evolving patterns",
            "## RULES\n"
            "1. ONLY output JSON - no explanation text\n"
            "2. For 4-bar progression: startBeat values are 0, 4, 8, 12\n"
            "3. For 8-bar content: startBeat values go from 0 to 28 (or more for melodies)\n"
            "4. Each chord note has durationBeats = 4 (one full bar)\n"
            "5. Use proper chord voicings in the requested key\n"
            "6. Include 3-4 notes per chord (root, 3rd, 5th, optional 7th)\n"
            "7. For melodies: use single notes at varied times with varied durations"
        };

        return blocks.joinIntoString ("\n\n");
    }
}

// Built once during static initialisation; buildMidiSystemPrompt only appends the selected style
// name to it.
const juce::String MIDI_GENERATION_PROMPT = composePrompt();

juce::String buildMidiSystemPrompt (const juce::String& selectedStyleName)
{
    return MIDI_GENERATION_PROMPT + "\n\nThe user's selected style is: " + selectedStyleName;
}

juce::String withStyleResearch (const juce::String& systemPrompt, const juce::String& styleReference,
                                const juce::String& research)
{
    // Without research the prompt is returned unchanged and the style reference goes unused.
    if (research.isEmpty())
        return systemPrompt;

    return systemPrompt + "\n\n## STYLE RESEARCH FROM WEB\n" + research + "\nUse this research to accurately match "
        + styleReference + "'s style characteristics (tempo, rhythm, note patterns, intervals, mood).";
}

//------------------------------------------------------------------------------
MidiReply interpretMidiReply (int statusCode, const juce::String& responseText, AIProvider provider,
                              const ai::ErrorContext& context)
{
    // Any status other than 200 yields no answer, a short status such as "Error: 500", and the
    // report apiErrorReportForReply builds from the body.
    if (statusCode != 200)
        return { std::nullopt, "Error: " + juce::String (statusCode),
                 ai::apiErrorReportForReply (statusCode, responseText, context) };

    const auto answer = ai::extractAIResponse (responseText, provider);
    // An empty body or the extractor's failure text both count as a parse error; otherwise the
    // answer is returned with empty status and report.
    if (responseText.isEmpty() || answer == ai::parseFailureText)
        return { std::nullopt, "Parse error", "Error parsing AI response" };

    return { answer, {}, {} };
}
} // namespace midi
