// The AI's answer to a clip request: JSON notes, built into a MIDI file in memory.
#include "FuzzSupport.h"

#include "midi/GeneratedMidiFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto clip = midi::parseGeneratedMidi (fuzz::replyText (data, size));

    // The name lands directly in the chosen folder.
    const auto name = midi::clipFileName (clip);
    fuzz::require (name == juce::File::createLegalFileName (name) && ! name.containsAnyOf ("/\\")
                       && ! name.startsWith ("."),
                   "the clip's file name is a plain legal name");

    const auto file = midi::buildMidiFile (clip);
    juce::MemoryOutputStream written;
    fuzz::require (file.writeTo (written), "the clip can be written");

    // Read back as a host would: every event at or after the start, every note-on
    // answered by a later note-off.
    juce::MemoryInputStream input (written.getData(), written.getDataSize(), false);
    juce::MidiFile reread;
    fuzz::require (reread.readFrom (input), "the written clip reads back");
    fuzz::require (reread.getNumTracks() == 1, "the clip has one track");

    auto track = *reread.getTrack (0);
    track.updateMatchedPairs();
    for (const auto* event : track)
    {
        fuzz::require (event->message.getTimeStamp() >= 0.0, "no event before the start");
        if (event->message.isNoteOn())
            fuzz::require (event->noteOffObject != nullptr
                               && event->noteOffObject->message.getTimeStamp() > event->message.getTimeStamp(),
                           "every note ends after it starts");
    }
    return 0;
}
