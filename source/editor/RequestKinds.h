#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// One AI request at a time. Each kind of request the window starts has one row here:
// the controls it turns off while it runs, what the status line says, and whether Stop
// can end it. Whatever starts a request asks mayStart first, so a second request never
// runs beside one the user can neither see nor stop (a picture dropped while an answer
// streams used to start one, and its reply ended the waiting state under the stream).
// A request asked for while another runs is refused, and the status line says why.
namespace RequestKinds
{
enum class Kind
{
    chat,                // a typed question or "Analyze"
    image,               // a dropped picture
    midiFileAnalysis,    // a MIDI file dropped or imported, discussed in the chat
    midiGeneration,      // "Generate MIDI"
    presetRecommendation // "Recommend Preset"
};

// The window's controls that start requests, as bits of Row::disables.
enum Control : unsigned
{
    analyzeButton = 1u << 0,
    sendButton = 1u << 1,
    inputBox = 1u << 2,
    generateMidiButton = 1u << 3,
    recommendButton = 1u << 4
};

constexpr unsigned everyRequestButton = analyzeButton | sendButton | generateMidiButton | recommendButton;

struct Row
{
    Kind kind;
    const char* name;

    // Control bits turned off from the start of the request to its end.
    unsigned disables;

    // Put into the status line as it starts; null keeps what the caller has shown
    // ("Image loaded: ...", "MIDI loaded: ...").
    const char* startStatus;

    // Period of the "Thinking" animation of the status line; 0 for none.
    int thinkingIntervalMs;

    // The answer streams in and Stop (in Send's place) ends it.
    bool stoppable;

    // "<refused>: <busy>" is the status line when this kind is refused, or refuses another.
    const char* refused; // "Picture not sent"
    const char* busy;    // "an answer is still arriving"
};

const Row& rowFor (Kind kind);

// Every row, in the order of Kind.
const Row* begin();
const Row* end();

struct Decision
{
    bool mayStart = true;
    juce::String statusText; // why not, for the status line; empty when it may start
};

// Whether a request of kind asked may start while running (nothing when idle) runs.
Decision mayStart (std::optional<Kind> running, Kind asked);

// The status line when the answer of a request that cannot be stopped arrives after its
// chat was cleared, or replaced by one the host restored: it is not added to the chat
// now shown, where it does not belong.
extern const char* const answerForClearedChat;  // "Answer set aside: the chat was cleared"
extern const char* const answerForRestoredChat; // "Answer set aside: the host restored another chat"

// How long a refusal stays in the status line before the running request's "Thinking"
// animation takes it back.
constexpr int refusalShownMs = 4000;
}
