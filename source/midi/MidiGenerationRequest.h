#pragma once

#include "ai/ProviderErrors.h"
#include "analysis/AnalysisSnapshot.h"
#include "presets/PresetInfo.h"
#include "settings/AIProvider.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Asking the AI for a MIDI clip: the "Send" button's test for such a request, the
// settings dialog's choices and defaults, the request sentence, the style reference a
// web search is made for, the system prompt and the reading of the reply.
namespace midi
{
// A trimmed chat text that asks for a clip: a word of making ("generate", "create",
// "make", "write") and a musical word ("drum", "chord", "beat", ...), both found as
// plain substrings, ignoring case.
bool isMidiRequest (const juce::String& trimmedText);

// The item of midiTypeChoices a text names first, as a whole word ignoring case: drum,
// drums, drumroll ("drum..."), beat(s) -> "Drum Pattern"; bass, bassline(s) -> "Bass
// Line" ("bassoon" is no bass); chord(s), progression(s) -> "Chord Progression";
// melody, melodic, lead(s) -> "Melody"; arp(s), arpeggio, arpeggiated ("arpeggi...")
// -> "Arpeggio". Empty when it names none.
juce::String midiTypeNamedIn (const juce::String& text);

//------------------------------------------------------------------------------
// The "Generate MIDI" dialog's lists.
extern const juce::StringArray midiTypeChoices;   // "Chord Progression", ..., "Arpeggio"
extern const juce::StringArray barChoices;        // "4 bars", "8 bars", "16 bars"
extern const char* const genericInstrumentChoice; // "Generic / Any Synth"

// "C Major", "C Minor", "C# Major", ... "B Minor".
juce::StringArray keyChoices();

// "Generic / Any Synth", then every instrument with at least 20 presets, in code-point
// order, each once.
juce::StringArray targetInstrumentChoices (const std::vector<PresetInfo>& presets);

// What the dialog proposes: the live analysis first, the imported audio file when the
// live analysis has found nothing.
struct MidiDialogDefaults
{
    bool tempoKnown = false;
    juce::String tempoText { "120" };
    bool keyKnown = false;
    int keyChoiceIndex = 0; // into keyChoices()

    // Asked from typed text: the type it names (into midiTypeChoices) and the text itself
    // as the style notes; the dialog can then send the text to the chat instead.
    int typeChoiceIndex = 0;
    juce::String styleNotes;
    bool askedInText = false;
};

struct ImportedTempoAndKey
{
    float bpm = 0.0f; // 0: none
    int keyRoot = -1; // -1: none
    bool isMinor = false;
};

MidiDialogDefaults midiDialogDefaults (const AnalysisSnapshot& live, const ImportedTempoAndKey& imported);

// The defaults for a clip asked for in the chat's input box (the text trimmed).
MidiDialogDefaults withTypedRequest (MidiDialogDefaults defaults, const juce::String& typedRequest);

// "Tempo (BPM) - detected" / "Tempo (BPM)", "Key - detected" / "Key".
juce::String tempoFieldLabel (const MidiDialogDefaults& defaults);
juce::String keyFieldLabel (const MidiDialogDefaults& defaults);

// The dialog's answers, as the user left them.
struct MidiDialogChoices
{
    juce::String type;  // an item of midiTypeChoices
    juce::String tempo; // as typed
    juce::String key;   // an item of keyChoices()
    juce::String bars;  // an item of barChoices
    juce::String instrument;
    juce::String notes; // style notes, may be empty
};

// "Generate a 8-bar chord progression in A Minor at 123 BPM optimized for Diva. Style: dark"
juce::String buildMidiRequestText (const MidiDialogChoices& choices);

//------------------------------------------------------------------------------
extern const juce::StringArray genericStyleWords;

// The artist or style a request names ("... like Velmora ...", "... Velmora style",
// "Velmora-inspired ..."), or empty when it names none but generic genre words. In the
// dialog's sentence only the style notes count, never the sentence around them.
juce::String findStyleReference (const juce::String& request);

//------------------------------------------------------------------------------
extern const juce::String MIDI_GENERATION_PROMPT;

// The fixed prompt and the style chosen in the window.
juce::String buildMidiSystemPrompt (const juce::String& selectedStyleName);

// The prompt with the web research about the style reference, when there is any.
juce::String withStyleResearch (const juce::String& systemPrompt, const juce::String& styleReference,
                                const juce::String& research);

//------------------------------------------------------------------------------
// What came back: the answer text to write a clip from, or the status line and chat
// texts of a failure.
struct MidiReply
{
    std::optional<juce::String> answer;
    juce::String statusText;
    juce::String chatText;
};

// An error reads as the chat's other error reports: "API Error (code N)", the provider's
// own message and what to do (ai::apiErrorReport).
MidiReply interpretMidiReply (int statusCode, const juce::String& responseText, AIProvider provider,
                              const ai::ErrorContext& context = {});
} // namespace midi
