#include "midi/GeneratedMidiFile.h"

#include "ai/ProviderJson.h"

#include <cmath>

namespace midi
{
namespace
{
    bool isInteger (const juce::var& value)
    {
        return value.isInt() || value.isInt64();
    }

    bool isNumber (const juce::var& value)
    {
        return isInteger (value) || value.isDouble();
    }

    MidiNoteEvent noteFrom (const juce::var& object)
    {
        MidiNoteEvent note;

        // Only the low bits matter to the file; the cast keeps them.
        if (isInteger (object["noteNumber"]))
            note.noteNumber = (int) static_cast<juce::int64> (object["noteNumber"]);
        if (isInteger (object["velocity"]))
            note.velocity = (int) static_cast<juce::int64> (object["velocity"]);
        if (isNumber (object["startBeat"]))
            note.startBeat = static_cast<double> (object["startBeat"]);
        if (isNumber (object["durationBeats"]))
            note.durationBeats = static_cast<double> (object["durationBeats"]);

        return note;
    }

    double limitedBeats (double beats)
    {
        if (std::isnan (beats))
            return 0.0;
        return juce::jlimit (0.0, maxBeats, beats);
    }

    juce::String successText (const juce::String& fileName)
    {
        return "Generated MIDI file saved to Desktop:\n**" + fileName + "**\n\nDrag it into " + dawName() + " to use it!";
    }

    std::unique_ptr<juce::OutputStream> openFile (const juce::File& file)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (stream->failedToOpen())
            return nullptr;
        return stream;
    }
}

juce::String answerJsonText (const juce::String& response)
{
    const auto text = response.trim();
    const juce::String fence ("```");

    if (text.startsWith (fence))
    {
        const auto n = text.indexOf ("\n");
        const auto e = text.lastIndexOf (fence);
        if (n > 0 && e > n)
            return text.substring (n + 1, e).trim();
    }

    return text;
}

bool isNoteName (const juce::String& key)
{
    auto p = key.getCharPointer();

    if (! (*p >= 'A' && *p <= 'G'))
        return false;
    ++p;

    if (*p == '#' || *p == 'b')
        ++p;
    if (*p == 'm')
        ++p;

    return p.isEmpty();
}

bool isWritableTempo (int bpm)
{
    // The tempo event holds microseconds per quarter note in three bytes, and zero is
    // no tempo at all.
    if (bpm <= 0)
        return false;

    const auto microseconds = 60000000 / bpm;
    return microseconds >= 1 && microseconds <= 0xFFFFFF;
}

GeneratedMidi parseGeneratedMidi (const juce::String& response)
{
    GeneratedMidi clip;

    // juce::var counts arrays as objects too.
    const auto answer = ai::parseProviderJson (answerJsonText (response));
    if (answer.getDynamicObject() == nullptr)
        return clip;

    clip.type = answer["type"].toString();

    if (answer["bpm"].isInt() && isWritableTempo ((int) answer["bpm"]))
        clip.bpm = (int) answer["bpm"];

    // The key becomes part of a file name.
    const auto key = answer["key"].toString();
    clip.key = isNoteName (key) ? key : juce::String();

    clip.isMinor = static_cast<bool> (answer["isMinor"]);

    if (answer["bars"].isInt())
        clip.bars = (int) answer["bars"];

    if (const auto* notes = answer["notes"].getArray())
        for (const auto& note : *notes)
            clip.notes.push_back (noteFrom (note));

    return clip;
}

juce::MidiFile buildMidiFile (const GeneratedMidi& clip)
{
    const auto bpm = isWritableTempo (clip.bpm) ? clip.bpm : 120;
    const auto channel = clip.type == "drum_pattern" ? 10 : 1;

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / bpm), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    for (const auto& note : clip.notes)
    {
        const auto key = note.noteNumber & 127;
        const auto velocity = (juce::uint8) juce::jmin (note.velocity & 0xFF, 127);
        // Whole ticks, and the note-off at least one tick after its note-on: readers sort
        // a note-off before a note-on of the same tick, which would leave the note hanging.
        const auto start = std::round (limitedBeats (note.startBeat) * ticksPerQuarterNote);
        const auto end = juce::jmax (start + 1.0, std::round (start + limitedBeats (note.durationBeats) * ticksPerQuarterNote));

        track.addEvent (juce::MidiMessage::noteOn (channel, key, velocity), start);
        track.addEvent (juce::MidiMessage::noteOff (channel, key, (juce::uint8) 0), end);
    }

    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);
    return file;
}

juce::String clipFileName (const GeneratedMidi& clip)
{
    const auto bpm = juce::String (clip.bpm) + "bpm.mid";
    const auto key = (isNoteName (clip.key) ? clip.key : juce::String()) + (clip.isMinor ? "m" : "");

    if (clip.type == "chord_progression")
        return "chords-" + key + "-" + bpm;
    if (clip.type == "drum_pattern")
        return "drums-" + bpm;
    if (clip.type == "bass_line")
        return "bass-" + key + "-" + bpm;
    return "generated-" + bpm;
}

juce::File firstFreeFile (const juce::File& folder, const juce::String& name)
{
    auto file = folder.getChildFile (name);

    const auto stem = name.upToLastOccurrenceOf (".", false, false);
    const auto extension = name.fromLastOccurrenceOf (".", true, false);

    for (int n = 1; file.existsAsFile(); ++n)
        file = folder.getChildFile (stem + "-" + juce::String (n) + extension);

    return file;
}

juce::File defaultClipFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

juce::String dawName()
{
#if JUCE_MAC
    return "Logic Pro";
#else
    return "your DAW";
#endif
}

ClipOutcome writeGeneratedClip (const juce::String& response, const juce::File& folder, const StreamOpener& openStream)
{
    const auto clip = parseGeneratedMidi (response);

    if (clip.notes.empty())
        return { ClipOutcome::Result::invalid, {}, "Invalid MIDI data",
                 "Sorry, I couldn't generate valid MIDI data. Here's what I received:\n\n" + response };

    const ClipOutcome saveFailed { ClipOutcome::Result::saveFailed, {}, "Save failed", "Failed to save MIDI file to Desktop." };

    // A new user's home may have no Desktop folder yet.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return saveFailed;

    const auto file = firstFreeFile (folder, clipFileName (clip));
    auto stream = openStream ? openStream (file) : openFile (file);
    if (stream == nullptr)
        return saveFailed;

    // JUCE's writer does not report a failed write of a track's bytes: the file is made
    // in memory and its bytes written in one go, whose result is known.
    juce::MemoryOutputStream bytes;
    auto written = buildMidiFile (clip).writeTo (bytes, 1)
                && stream->write (bytes.getData(), bytes.getDataSize());
    stream->flush();

    if (auto* fileStream = dynamic_cast<juce::FileOutputStream*> (stream.get()))
        written = written && fileStream->getStatus().wasOk();

    stream.reset();

    if (! written)
    {
        // Half a MIDI file would only fail later, in the host.
        file.deleteFile();
        return saveFailed;
    }

    return { ClipOutcome::Result::saved, file, "MIDI saved!", successText (file.getFileName()) };
}
} // namespace midi
