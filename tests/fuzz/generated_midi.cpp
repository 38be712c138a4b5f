// The AI's answer to a clip request: JSON notes, built into a MIDI file in memory.
#include "FuzzSupport.h"

#include "midi/GeneratedMidiFile.h"

#include <map>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto clip = midi::parseGeneratedMidi (fuzz::replyText (data, size));

    // The name lands directly in the chosen folder.
    const auto name = midi::clipFileName (clip);
    fuzz::require (
        ! name.containsAnyOf ("/\\<>:\"|?*") && ! name.startsWith (".")
            && name == name.removeCharacters (juce::String::charToString (0x7f))
            && ! name.containsAnyOf (juce::String::fromUTF8 (
                "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f")),
        "the clip's file name is a plain legal name");

    const auto file = midi::buildMidiFile (clip);
    juce::MemoryOutputStream written;
    fuzz::require (file.writeTo (written), "the clip can be written");

    // Read back as a host would: every event at or after the start, and no note left
    // sounding at the end, in the order the reader puts the events.
    juce::MemoryInputStream input (written.getData(), written.getDataSize(), false);
    juce::MidiFile reread;
    fuzz::require (reread.readFrom (input), "the written clip reads back");
    fuzz::require (reread.getNumTracks() == 1, "the clip has one track");

    std::map<std::pair<int, int>, int> sounding;
    for (const auto* event : *reread.getTrack (0))
    {
        const auto& message = event->message;
        fuzz::require (message.getTimeStamp() >= 0.0, "no event before the start");

        if (message.isNoteOn())
            sounding[{ message.getChannel(), message.getNoteNumber() }] = 1;
        else if (message.isNoteOff())
            sounding[{ message.getChannel(), message.getNoteNumber() }] = 0;
    }

    for (const auto& [note, isSounding] : sounding)
        fuzz::require (isSounding == 0, "no note is left sounding");

    return 0;
}
