#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Standard MIDI files written for the tests: 960 ticks a quarter at the default
// 120 BPM, so 1920 ticks a second.
namespace midi_test
{
constexpr double ticksPerSecond = 1920.0;

struct Note
{
    int number;
    double start;
    double end; // negative: never released
    int velocity;
    int channel = 1;
};

inline juce::MidiMessageSequence trackOf (std::initializer_list<Note> notes)
{
    juce::MidiMessageSequence track;
    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (n.channel, n.number, (juce::uint8) n.velocity),
                        n.start * ticksPerSecond);
        if (n.end >= 0.0)
            track.addEvent (juce::MidiMessage::noteOff (n.channel, n.number), n.end * ticksPerSecond);
    }
    track.updateMatchedPairs();
    return track;
}

inline juce::File writeMidi (const juce::File& path, std::initializer_list<juce::MidiMessageSequence> tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    for (const auto& track : tracks)
        file.addTrack (track);

    path.deleteFile();
    juce::FileOutputStream out (path);
    file.writeTo (out);
    return path;
}

// C4 for half a second, then E4 for a second and a half.
inline juce::File writeTwoNoteClip (const juce::File& path)
{
    return writeMidi (path, { trackOf ({ { 60, 0.0, 0.5, 100 }, { 64, 0.5, 2.0, 80 } }) });
}
} // namespace midi_test
