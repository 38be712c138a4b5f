#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace analysis
{
// The MIDI figures one analysed block publishes.
struct MidiFigures
{
    int noteCount = 0;
    float notesPerSec = 0.0f;
    float avgVelocity = 0.0f;
    float velocityRange = 0.0f;
    int lowestNote = -1;
    int highestNote = -1;
    bool hasMidi = false;
};

// Running statistics of the note-ons the host sends, over a window of about two
// seconds of analysed blocks that had notes to report.
//
// Each instance keeps its own window: plug-in instances on other tracks, maybe
// on other threads, neither advance nor reset it.
class MidiNoteStatistics
{
public:
    // Counts a note-on (any channel) with a velocity above 0; ignores everything else.
    void addMessage (const juce::uint8* data, int numBytes) noexcept;
    void addEvents (const juce::MidiBuffer& midi) noexcept;

    // The figures for an analysed block of numSamples samples. Advances the
    // window when there are notes, and starts a new window once it spans more
    // than two seconds; the figures returned are those from before the restart.
    MidiFigures figuresForAnalysedBlock (int numSamples, double sampleRate) noexcept;

private:
    int midiNoteCount = 0;
    int midiVelocitySum = 0;
    int midiMinVelocity = 127;
    int midiMaxVelocity = 0;
    int midiLowestNote = 127;
    int midiHighestNote = 0;
    int sampleCounter = 0;
};
} // namespace analysis
