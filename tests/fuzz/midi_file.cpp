// A standard MIDI file dropped on the window, read and summarised for the chat.
#include "FuzzSupport.h"

#include "midi/MidiFileSummary.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::InputFiles::get().write ("dropped.mid", data, size);
    const auto reading = midi::readMidiFile (file);

    midi::midiStatusText (reading.outcome, reading.summary.midiNoteCount);
    if (reading.outcome == midi::MidiReadOutcome::read && reading.summary.midiNoteCount > 0)
        midi::midiAnalysisQuestion (reading.summary,
                                    size % 2 == 0 ? midi::MidiSource::dropped : midi::MidiSource::imported);

    return 0;
}
