#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What the chat is told about a MIDI file: note statistics and the opening
// note sequence, and the question that asks the AI about them.
namespace midi
{
struct NoteEvent
{
    double startTime = 0.0;  // seconds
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
};

// Summarises a file whose time stamps are already in seconds. Notes pair by
// note number alone, across channels and tracks: a note-on restarts a number
// that is sounding, and a note-off ends whichever note holds that number. A key
// struck again on the same track and channel before its note-off ends the first
// note there, as the framework's reader pairs them (read with or without its pairs).
MidiFileSummary summariseMidi (const juce::MidiFile& fileInSeconds);

enum class MidiReadOutcome
{
    read,
    couldNotOpen,  // "Error: Could not open MIDI file"
    invalid        // "Error: Invalid MIDI file"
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

extern const char* const noMidiContentText;  // the chat's answer to a file without notes

// The question sent to the chat for a file with at least one note.
juce::String midiAnalysisQuestion (const MidiFileSummary& summary);
} // namespace midi
