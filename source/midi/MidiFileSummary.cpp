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

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (const auto* event : *file.getTrack (t))
        {
            const auto& message = event->message;
            const auto time = message.getTimeStamp();

            if (message.isNoteOn (false))
            {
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
                const auto found = activeNotes.find (message.getNoteNumber());
                if (found == activeNotes.end())
                    continue;

                notes.push_back ({ found->second.start, time, found->first, found->second.velocity });
                activeNotes.erase (found);
                latestTime = std::max (latestTime, time);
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

    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream) || midiFile.getTimeFormat() == 0)
        return reading;

    midiFile.convertTimestampTicksToSeconds();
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
