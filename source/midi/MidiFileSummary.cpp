#include "midi/MidiFileSummary.h"

#include "analysis/NumberText.h"
#include "midi/NoteNames.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace midi
{
const char* const noMidiContentText = "No MIDI content loaded. Drag a MIDI file onto this plugin.";

namespace
{
    constexpr int sequenceItems = 24;
    constexpr int mostUsedItems = 6;

    juce::String lengthText (float length)
    {
        if (length < 1.0f)
            return juce::String ((int) (length * 1000.0f)) + "ms";

        return analysis::formatFixed ((double) length, 1) + "s";
    }

    juce::String noteSequence (std::vector<NoteEvent> notes)
    {
        std::sort (notes.begin(), notes.end(),
                   [] (const NoteEvent& a, const NoteEvent& b) { return a.startTime < b.startTime; });

        juce::StringArray items;
        const auto shown = std::min ((int) notes.size(), sequenceItems);
        for (int i = 0; i < shown; ++i)
        {
            const auto& note = notes[(size_t) i];
            items.add (noteNumberToName (note.noteNumber) + "(" + lengthText ((float) (note.endTime - note.startTime)) + ")");
        }

        auto text = items.joinIntoString (", ");
        if ((int) notes.size() > sequenceItems)
            text << "... (+" << ((int) notes.size() - sequenceItems) << " more)";
        return text;
    }

    juce::String mostUsedNotes (const std::map<int, int>& noteCounts)
    {
        std::vector<std::pair<int, int>> counts (noteCounts.begin(), noteCounts.end());
        std::stable_sort (counts.begin(), counts.end(),
                          [] (const auto& a, const auto& b) { return a.second > b.second; });

        juce::StringArray items;
        for (size_t i = 0; i < std::min (counts.size(), (size_t) mostUsedItems); ++i)
            items.add (noteNumberToName (counts[i].first) + " (" + juce::String (counts[i].second) + "x)");
        return items.joinIntoString (", ");
    }

    // A damaged tempo map can put events at infinite or undefined times.
    bool hasOnlyFiniteTimes (const juce::MidiFile& file)
    {
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* event : *file.getTrack (t))
                if (! std::isfinite (event->message.getTimeStamp()))
                    return false;
        return true;
    }
}

void convertTimestampTicksToSeconds (juce::MidiFile& file)
{
    const auto timeFormat = (int) file.getTimeFormat();
    if (timeFormat == 0)
        return;

    if (timeFormat < 0)
    {
        const auto ticksPerSecond = (double) (-(timeFormat >> 8) * (timeFormat & 0xff));
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (auto* event : *file.getTrack (t))
                event->message.setTimeStamp (event->message.getTimeStamp() / ticksPerSecond);
        return;
    }

    // The framework's tempo map: every tempo event, then every time signature, of all
    // tracks in turn, in time order with equal times kept in that order. A time
    // signature changes no tempo but still splits the sum of seconds where it stands.
    struct Change
    {
        double tick;
        bool isTempo;
        double secondsPerQuarterNote;
    };

    std::vector<Change> changes;
    for (const auto tempo : { true, false })
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* event : *file.getTrack (t))
                if (tempo ? event->message.isTempoMetaEvent() : event->message.isTimeSignatureMetaEvent())
                    changes.push_back ({ event->message.getTimeStamp(), tempo,
                                         tempo ? event->message.getTempoSecondsPerQuarterNote() : 0.0 });

    std::stable_sort (changes.begin(), changes.end(),
                      [] (const Change& a, const Change& b) { return a.tick < b.tick; });

    // One step per distinct time: the seconds at that tick, summed exactly as the
    // framework sums them for each event, and the seconds per tick from there on.
    struct Step
    {
        double tick;
        double seconds;
        double secondsPerTick;
    };

    const auto tickLength = 1.0 / (timeFormat & 0x7fff);
    std::vector<Step> steps;
    double lastTick = 0.0, seconds = 0.0, secondsPerTick = 0.5 * tickLength;

    for (size_t i = 0; i < changes.size();)
    {
        const auto tick = changes[i].tick;
        seconds += (tick - lastTick) * secondsPerTick;
        lastTick = tick;

        for (; i < changes.size() && changes[i].tick == tick; ++i)
            if (changes[i].isTempo)
                secondsPerTick = tickLength * changes[i].secondsPerQuarterNote;

        steps.push_back ({ tick, seconds, secondsPerTick });
    }

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (auto* event : *file.getTrack (t))
        {
            const auto tick = event->message.getTimeStamp();

            // The last step strictly before the event: a change at the event's own
            // tick applies from the next event on, as in the framework.
            const auto after = std::lower_bound (steps.begin(), steps.end(), tick,
                                                 [] (const Step& step, double value) { return step.tick < value; });

            if (after == steps.begin())
                event->message.setTimeStamp (0.0 + (tick - 0.0) * (0.5 * tickLength));
            else
            {
                const auto& step = *std::prev (after);
                event->message.setTimeStamp (step.seconds + (tick - step.tick) * step.secondsPerTick);
            }
        }
    }
}

MidiFileSummary summariseMidi (const juce::MidiFile& file)
{
    MidiFileSummary summary;

    struct Sounding
    {
        double start;
        int velocity;
    };

    std::map<int, Sounding> activeNotes;
    std::map<int, int> noteCounts;
    std::vector<NoteEvent> notes;
    juce::int64 velocitySum = 0;
    double latestTime = 0.0;

    const auto noteOff = [&] (int note, double time)
    {
        const auto found = activeNotes.find (note);
        if (found == activeNotes.end())
            return;

        notes.push_back ({ found->second.start, time, found->first, found->second.velocity });
        activeNotes.erase (found);
        latestTime = std::max (latestTime, time);
    };

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        // Where a key starts again on its channel before its note-off, the framework's
        // reader puts a note-off (updateMatchedPairs); so does this pass, without the
        // reader's insertion into the middle of the track for each one.
        // A damaged file's note number can be any byte: 256 keys, not 128.
        bool sounding[16][256] {};

        for (const auto* event : *file.getTrack (t))
        {
            const auto& message = event->message;
            const auto time = message.getTimeStamp();

            if (message.isNoteOn (false))
            {
                auto& keyOnChannel = sounding[message.getChannel() - 1][message.getNoteNumber()];
                if (keyOnChannel)
                    noteOff (message.getNoteNumber(), time);
                keyOnChannel = true;

                const auto note = message.getNoteNumber();
                const auto velocity = (int) message.getVelocity();
                activeNotes[note] = { time, velocity };
                ++noteCounts[note];
                velocitySum += velocity;
                latestTime = std::max (latestTime, time);
                summary.midiLowestNote = std::min (summary.midiLowestNote, note);
                summary.midiHighestNote = std::max (summary.midiHighestNote, note);
            }
            else if (message.isNoteOff (true))
            {
                sounding[message.getChannel() - 1][message.getNoteNumber()] = false;
                noteOff (message.getNoteNumber(), time);
            }
        }
    }

    summary.midiNoteCount = (int) notes.size();
    summary.midiDurationSeconds = (float) latestTime;

    if (notes.empty())
        return summary;

    summary.midiAverageVelocity = (float) velocitySum / (float) summary.midiNoteCount;

    double lengthSum = 0.0;
    for (const auto& note : notes)
    {
        const auto length = (float) (note.endTime - note.startTime);
        lengthSum += length;
        summary.midiShortestNote = std::min (summary.midiShortestNote, length);
        summary.midiLongestNote = std::max (summary.midiLongestNote, length);
    }
    summary.midiAverageNoteLength = (float) (lengthSum / (double) notes.size());

    summary.noteSequenceText = noteSequence (std::move (notes));
    summary.mostUsedNotesText = mostUsedNotes (noteCounts);
    return summary;
}

MidiFileReading readMidiFile (const juce::File& file)
{
    MidiFileReading reading;

    juce::FileInputStream stream (file);
    if (! stream.openedOk() || file.isDirectory())
        return reading;

    reading.outcome = MidiReadOutcome::invalid;

    // Without the reader's own note-off pairing: it inserts into the middle of the track
    // for every key struck again while it sounds, which grows with the square of the
    // events; the summary pairs them the same way itself.
    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream, false) || midiFile.getTimeFormat() == 0)
        return reading;

    int events = 0;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        events += midiFile.getTrack (t)->getNumEvents();
    if (events > maxMidiFileEvents)
        return reading;

    convertTimestampTicksToSeconds (midiFile);
    if (! hasOnlyFiniteTimes (midiFile))
        return reading;

    reading.outcome = MidiReadOutcome::read;
    reading.summary = summariseMidi (midiFile);
    return reading;
}

juce::String midiStatusText (MidiReadOutcome outcome, int noteCount)
{
    switch (outcome)
    {
        case MidiReadOutcome::couldNotOpen: return "Error: Could not open MIDI file";
        case MidiReadOutcome::invalid:      return "Error: Invalid MIDI file";
        case MidiReadOutcome::read:         break;
    }
    return "MIDI loaded: " + juce::String (noteCount) + " notes";
}

juce::String midiAnalysisQuestion (const MidiFileSummary& summary)
{
    juce::String question;
    question << "Please analyze this MIDI content I just dropped:\n\n"
             << "- Total notes: " << summary.midiNoteCount << "\n"
             << "- Duration: " << analysis::formatFixed ((double) summary.midiDurationSeconds, 1) << " seconds\n"
             << "- Note range: " << noteNumberToName (summary.midiLowestNote) << " to "
             << noteNumberToName (summary.midiHighestNote) << "\n"
             << "- Average velocity: " << analysis::formatGeneral ((double) summary.midiAverageVelocity) << "\n"
             << "- Note durations: avg " << analysis::formatGeneral ((double) (summary.midiAverageNoteLength * 1000.0f))
             << "ms, shortest " << analysis::formatGeneral ((double) (summary.midiShortestNote * 1000.0f))
             << "ms, longest " << analysis::formatGeneral ((double) (summary.midiLongestNote * 1000.0f)) << "ms\n"
             << "- Most used notes: " << summary.mostUsedNotesText << "\n"
             << "- Note sequence with durations: " << summary.noteSequenceText << "\n\n"
             << "Give me arrangement and composition advice based on this MIDI content.";
    return question;
}
} // namespace midi
