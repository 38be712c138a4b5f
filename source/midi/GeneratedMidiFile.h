#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The AI's answer to a clip request, read as JSON notes and written as a standard
// MIDI file under a name that tells its type, key and tempo.
//
// The answer is outside input: whatever it says, the file lands directly in the chosen
// folder under a name made of fixed words, a note name and a number, and every event
// lies at or after tick 0 with each note-off after its note-on.
namespace midi
{
struct MidiNoteEvent
{
    int noteNumber = 60;
    int velocity = 100;
    double startBeat = 0.0; // quarter notes
    double durationBeats = 1.0;
};

struct GeneratedMidi
{
    juce::String type;
    int bpm = 120;
    juce::String key { "C" };
    bool isMinor = false;
    int bars = 4;
    std::vector<MidiNoteEvent> notes;
};

// The JSON text inside a fenced answer (a first line of three grave accents, with or
// without a language word, and a closing fence), else the trimmed answer.
juce::String answerJsonText (const juce::String& response);

// Defaults where the answer says nothing usable: no JSON object, no notes; a "bpm" that
// is not an integer or that a tempo event cannot hold gives 120; a "key" that is not a
// note name (A-G, optional # or b, optional m) counts as missing.
GeneratedMidi parseGeneratedMidi (const juce::String& response);

bool isNoteName (const juce::String& key);
bool isWritableTempo (int bpm);

constexpr int ticksPerQuarterNote = 480;

// More notes than any clip request's answer holds (a 16-bar clip of 32nd notes in ten
// voices has 5,120): such an answer is refused as invalid.
constexpr size_t maxNotes = 20000;

// Starts and durations are limited to [0, maxBeats] so ticks stay within what a MIDI
// file's delta times can hold.
constexpr double maxBeats = 100000.0;

// Tempo and 4/4 at tick 0, then each note's on and off; channel 10 for drum patterns.
// Events at the same tick keep that order, and notes pair as MidiMessageSequence's
// updateMatchedPairs pairs them, in time that grows with the notes' count, not its square.
juce::MidiFile buildMidiFile (const GeneratedMidi& clip);

// "chords-Am-120bpm.mid", "drums-120bpm.mid", "bass-F#-90bpm.mid", "generated-120bpm.mid".
juce::String clipFileName (const GeneratedMidi& clip);

// name in folder, or the first of "<stem>-1<ext>", "<stem>-2<ext>", ... that is neither
// an existing file nor a link (one that leads nowhere included).
juce::File firstFreeFile (const juce::File& folder, const juce::String& name);

// Where clips go: the user's Desktop.
juce::File defaultClipFolder();

// The host named in the success message.
juce::String dawName();

struct ClipOutcome
{
    enum class Result
    {
        invalid,
        saveFailed,
        saved
    };

    Result result = Result::invalid;
    juce::File file; // the file written, when saved
    juce::String statusText;
    juce::String chatText;
};

// Opens the file for writing, or returns null.
using StreamOpener = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)>;

// Reads the answer and writes the clip into folder (created when missing). A write that
// fails half-way leaves no file behind. Without openStream the file is created under
// the first free name as it is chosen, never through a link: a name something took
// meanwhile takes the next number.
ClipOutcome writeGeneratedClip (const juce::String& response, const juce::File& folder,
                                const StreamOpener& openStream = {});
} // namespace midi
