#include "midi/GeneratedMidiFile.h"

#include "ai/ProviderJson.h"

#include <algorithm>
#include <cmath>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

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
        return "Generated MIDI file saved to Desktop:\n**" + fileName + "**\n\nDrag it into " + dawName()
            + " to use it!";
    }

    std::unique_ptr<juce::OutputStream> openFile (const juce::File& file)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (stream->failedToOpen())
            return nullptr;
        return stream;
    }

    // Something already has the name: a file, a link (even one that leads nowhere), or
    // anything else that is not a folder. A folder is not numbered past.
    bool isTakenByAFile (const juce::File& file)
    {
        return file.isSymbolicLink() || file.existsAsFile();
    }

    juce::File numbered (const juce::File& folder, const juce::String& name, int n)
    {
        if (n == 0)
            return folder.getChildFile (name);

        const auto stem = name.upToLastOccurrenceOf (".", false, false);
        const auto extension = name.fromLastOccurrenceOf (".", true, false);
        return folder.getChildFile (stem + "-" + juce::String (n) + extension);
    }

    // Nobody numbers clips this far; the bound only ends the search in a folder that
    // answers every name with "taken".
    constexpr int mostNumbersTried = 100000;

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // A file this process created itself, written through its descriptor.
    class CreatedFileStream : public juce::OutputStream
    {
    public:
        explicit CreatedFileStream (int descriptor) : fd (descriptor) {}
        ~CreatedFileStream() override { ::close (fd); }

        void flush() override {}
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
                return false;
            position = newPosition;
            return true;
        }

        bool write (const void* data, size_t size) override
        {
            for (size_t done = 0; done < size;)
            {
                const auto n = ::write (fd, static_cast<const char*> (data) + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                done += (size_t) n;
                position += n;
            }
            return true;
        }

    private:
        int fd;
        juce::int64 position = 0;
    };
#endif

    struct CreatedFile
    {
        juce::File file;
        std::unique_ptr<juce::OutputStream> stream;
    };

    // The first free name, made there and then: asking first and opening after would
    // let a link named like the next clip (one that leads nowhere counts as no file)
    // send the write out of the folder.
    CreatedFile createFirstFree (const juce::File& folder, const juce::String& name)
    {
        for (int n = 0; n < mostNumbersTried; ++n)
        {
            const auto file = numbered (folder, name, n);

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
            const auto fd =
                ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0)
                return { file, std::make_unique<CreatedFileStream> (fd) };

            if (errno != EEXIST || ! isTakenByAFile (file))
                return {};
#else
            if (isTakenByAFile (file))
                continue;
            return { file, openFile (file) };
#endif
        }
        return {};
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

    if (const auto* notes = answer["notes"].getArray(); notes != nullptr && (size_t) notes->size() <= maxNotes)
    {
        clip.notes.reserve ((size_t) notes->size());
        for (const auto& note : *notes)
            clip.notes.push_back (noteFrom (note));
    }

    return clip;
}

juce::MidiFile buildMidiFile (const GeneratedMidi& clip)
{
    const auto bpm = isWritableTempo (clip.bpm) ? clip.bpm : 120;
    const auto channel = clip.type == "drum_pattern" ? 10 : 1;

    struct TimedMessage
    {
        double tick;
        juce::MidiMessage message;
    };

    std::vector<TimedMessage> events;
    events.reserve (2 + 2 * clip.notes.size());
    events.push_back ({ 0.0, juce::MidiMessage::tempoMetaEvent (60000000 / bpm) });
    events.push_back ({ 0.0, juce::MidiMessage::timeSignatureMetaEvent (4, 4) });

    for (const auto& note : clip.notes)
    {
        const auto key = note.noteNumber & 127;
        // Velocity 0 would make the note-on a note-off to every reader.
        const auto velocity = (juce::uint8) juce::jlimit (1, 127, note.velocity & 0xFF);
        // Whole ticks, and the note-off at least one tick after its note-on: readers sort
        // a note-off before a note-on of the same tick, which would leave the note hanging.
        const auto start = std::round (limitedBeats (note.startBeat) * ticksPerQuarterNote);
        const auto end =
            juce::jmax (start + 1.0, std::round (start + limitedBeats (note.durationBeats) * ticksPerQuarterNote));

        events.push_back ({ start, juce::MidiMessage::noteOn (channel, key, velocity) });
        events.push_back ({ end, juce::MidiMessage::noteOff (channel, key, (juce::uint8) 0) });
    }

    // The sequence's addEvent looks for each event's place from the end, and its
    // updateMatchedPairs looks for each note-on's note-off from the note-on on: with the
    // notes in answer order both walk the whole track per note (80,000 notes took 20 s).
    // Sorted once, the events go in at the end, and one pass gives the file what pairing
    // gave it: where a key starts again before its note-off, a note-off there. The pairs
    // themselves are not kept: the writer needs none, and copying a paired track into
    // the file would look for every pair again.
    std::stable_sort (events.begin(), events.end(),
                      [] (const TimedMessage& a, const TimedMessage& b) { return a.tick < b.tick; });

    juce::MidiMessageSequence track;
    bool sounding[128] {};

    for (auto& event : events)
    {
        event.message.setTimeStamp (event.tick);
        const auto& message = event.message;

        if (message.isNoteOn())
        {
            auto& open = sounding[message.getNoteNumber()];
            if (open)
                track.addEvent (juce::MidiMessage::noteOff (channel, message.getNoteNumber()), event.tick);
            open = true;
        }
        else if (message.isNoteOff())
        {
            sounding[message.getNoteNumber()] = false;
        }

        track.addEvent (message);
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);
    return file;
}

juce::String clipFileName (const GeneratedMidi& clip)
{
    const auto bpm = juce::String (clip.bpm) + "bpm.mid";
    // A key that says minor itself ("Am") gets no second "m".
    const auto noteName = isNoteName (clip.key) ? clip.key : juce::String();
    const auto key = noteName + (clip.isMinor && ! noteName.endsWithChar ('m') ? "m" : "");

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
    auto file = numbered (folder, name, 0);

    for (int n = 1; isTakenByAFile (file) && n < mostNumbersTried; ++n)
        file = numbered (folder, name, n);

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
        return { ClipOutcome::Result::invalid,
                 {},
                 "Invalid MIDI data",
                 "Sorry, I couldn't generate valid MIDI data. Here's what I received:\n\n" + response };

    const ClipOutcome saveFailed {
        ClipOutcome::Result::saveFailed, {}, "Save failed", "Failed to save MIDI file to Desktop."
    };

    // A new user's home may have no Desktop folder yet.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return saveFailed;

    auto [file, stream] = openStream ? CreatedFile { firstFreeFile (folder, clipFileName (clip)), nullptr }
                                     : createFirstFree (folder, clipFileName (clip));
    if (openStream)
        stream = openStream (file);
    if (stream == nullptr)
        return saveFailed;

    // JUCE's writer does not report a failed write of a track's bytes: the file is made
    // in memory and its bytes written in one go, whose result is known.
    juce::MemoryOutputStream bytes;
    auto written = buildMidiFile (clip).writeTo (bytes, 1) && stream->write (bytes.getData(), bytes.getDataSize());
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
