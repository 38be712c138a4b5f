#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>

// What the chat is told about a MIDI file: note statistics and the opening
// note sequence, and the question that asks the AI about them.
namespace midi
{
struct NoteEvent
{
    double startTime = 0.0; // seconds
    double endTime = 0.0;
    int noteNumber = 0;
    int velocity = 0;
};

struct MidiFileSummary
{
    juce::String noteSequenceText;
    int midiNoteCount = 0;
    int midiLowestNote = 127;
    int midiHighestNote = 0;
    float midiAverageVelocity = 0.0f;
    float midiDurationSeconds = 0.0f;
    float midiAverageNoteLength = 0.0f;
    float midiShortestNote = 999.0f;
    float midiLongestNote = 0.0f;
    juce::String mostUsedNotesText;

    // What the note figures above leave out. Range, lengths and most used notes are of
    // the pitched notes; channel 10's keys are drums, counted by name.
    std::map<int, int> notesPerChannel; // channel (1-16) to the notes struck on it
    juce::String drumHitsText;          // "Closed hi-hat (8x), Kick (3x)", empty without drums
    double tempoBpm = 0.0;              // the file's first tempo; 0 when it names none
    int tempoChanges = 0;               // later tempo events with another tempo
    juce::String timeSignatureText;     // the file's first, "3/4"; empty when it names none
    bool timeSignatureChanges = false;
    juce::String keyEstimateText; // "A minor", from the pitched notes; empty without them
};

// Summarises a file whose time stamps are already in seconds. Every note-on is a note,
// whether or not it is ever released ("held"). A note-off ends the note of its key on
// its own track and channel; a key struck again there before its note-off ends the
// first note, as the framework's reader pairs them (read with or without its pairs).
// A note-off on the tick of its own note-on (drum machines write hits so) ends it
// there, although the reader puts it first.
MidiFileSummary summariseMidi (const juce::MidiFile& fileInSeconds);

enum class MidiReadOutcome
{
    read,
    couldNotOpen, // "Error: Could not open MIDI file"
    invalid       // "Error: Invalid MIDI file"
};

struct MidiFileReading
{
    MidiReadOutcome outcome = MidiReadOutcome::couldNotOpen;
    MidiFileSummary summary;
};

// More events than any real file holds (a long orchestral file has some hundred
// thousand): such a file is refused as invalid.
constexpr int maxMidiFileEvents = 1000000;

// What juce::MidiFile::convertTimestampTicksToSeconds gives, to the last bit, in time
// that grows with events x log(tempo events): the framework walks every tempo and time
// signature event for every event of the file (40,000 of each took a minute).
void convertTimestampTicksToSeconds (juce::MidiFile& file);

// Opens, parses and summarises a standard MIDI file.
MidiFileReading readMidiFile (const juce::File& file);

// The status line for an outcome ("MIDI loaded: 2 notes", or the error).
juce::String midiStatusText (MidiReadOutcome outcome, int noteCount);

extern const char* const noMidiContentText; // the chat's answer to a file without notes

// How the file came: its question says "I just dropped" of a drop only.
enum class MidiSource
{
    dropped,
    imported
};

// The question sent to the chat for a file with at least one note. Figures are
// rounded for reading: velocity and tempo to a tenth, note lengths to the millisecond.
juce::String midiAnalysisQuestion (const MidiFileSummary& summary, MidiSource source = MidiSource::dropped);
} // namespace midi
