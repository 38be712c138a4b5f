#include "midi/MidiFileSummary.h"

#include "analysis/KeyEstimation.h"
#include "analysis/NumberText.h"
#include "analysis/PitchClasses.h"
#include "midi/NoteNames.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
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

    // One note as struck; endTime is negative while it is never released.
    struct Struck
    {
        double startTime;
        double endTime;
        int noteNumber;
        int velocity;
        int channel;
    };

    juce::String noteSequence (std::vector<Struck> notes)
    {
        // Notes of one tick keep the order the file gives them.
        std::stable_sort (notes.begin(), notes.end(),
                          [] (const Struck& a, const Struck& b) { return a.startTime < b.startTime; });

        juce::StringArray items;
        const auto shown = std::min ((int) notes.size(), sequenceItems);
        for (int i = 0; i < shown; ++i)
        {
            const auto& note = notes[(size_t) i];
            if (note.channel == drumChannel)
                items.add (drumName (note.noteNumber));
            else
                items.add (noteNumberToName (note.noteNumber) + "("
                           + (note.endTime < 0.0 ? juce::String ("held")
                                                 : lengthText ((float) (note.endTime - note.startTime)))
                           + ")");
        }

        auto text = items.joinIntoString (", ");
        if ((int) notes.size() > sequenceItems)
            text << "... (+" << ((int) notes.size() - sequenceItems) << " more)";
        return text;
    }

    juce::String drumHits (const std::vector<Struck>& notes)
    {
        // By name, in the order first struck, the most struck first.
        std::vector<std::pair<juce::String, int>> counts;
        for (const auto& note : notes)
        {
            if (note.channel != drumChannel)
                continue;

            const auto name = drumName (note.noteNumber);
            const auto found =
                std::find_if (counts.begin(), counts.end(), [&name] (const auto& c) { return c.first == name; });
            if (found == counts.end())
                counts.emplace_back (name, 1);
            else
                ++found->second;
        }

        std::stable_sort (counts.begin(), counts.end(),
                          [] (const auto& a, const auto& b) { return a.second > b.second; });

        juce::StringArray items;
        for (const auto& [name, count] : counts)
            items.add (name + " (" + juce::String (count) + "x)");
        return items.joinIntoString (", ");
    }

    juce::String keyEstimate (const std::vector<Struck>& notes)
    {
        // Each pitched note weighs by how long it sounds, a short or held one at least
        // a little: the same profiles that find the key of the audio.
        analysis::Chroma chroma {};
        bool anyPitched = false;
        for (const auto& note : notes)
        {
            if (note.channel == drumChannel)
                continue;

            const auto length = note.endTime < 0.0 ? 0.25 : note.endTime - note.startTime;
            chroma[(size_t) (((note.noteNumber % 12) + 12) % 12)] += (float) std::max (length, 0.1);
            anyPitched = true;
        }

        if (! anyPitched)
            return {};

        const auto key = analysis::estimateKey (chroma);
        if (! analysis::isPitchClass (key.root))
            return {};

        return juce::String (analysis::pitchClassNames[key.root]) + (key.isMinor ? " minor" : " major");
    }

    void readTempoAndMetre (const juce::MidiFile& file, MidiFileSummary& summary)
    {
        struct Mark
        {
            double time;
            double bpm;
            juce::String metre;
        };

        std::vector<Mark> tempos, metres;
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            for (const auto* event : *file.getTrack (t))
            {
                const auto& message = event->message;
                if (message.isTempoMetaEvent() && message.getTempoSecondsPerQuarterNote() > 0.0)
                {
                    tempos.push_back ({ message.getTimeStamp(), 60.0 / message.getTempoSecondsPerQuarterNote(), {} });
                }
                else if (message.isTimeSignatureMetaEvent())
                {
                    // Read from the event's bytes: the framework shifts 1 by whatever power of two
                    // the file gives, and a damaged file gives up to 255. A metre no one writes
                    // (no beats, or a beat shorter than a 128th) is left out rather than shown.
                    if (message.getMetaEventLength() < 2)
                        continue;
                    const auto* bytes = message.getMetaEventData();
                    const int numerator = bytes[0], power = bytes[1];
                    if (numerator == 0 || power > 7)
                        continue;
                    metres.push_back (
                        { message.getTimeStamp(), 0.0, juce::String (numerator) + "/" + juce::String (1 << power) });
                }
            }
        }

        const auto byTime = [] (const Mark& a, const Mark& b)
        {
            return a.time < b.time;
        };
        std::stable_sort (tempos.begin(), tempos.end(), byTime);
        std::stable_sort (metres.begin(), metres.end(), byTime);

        if (! tempos.empty())
        {
            summary.tempoBpm = tempos.front().bpm;
            for (size_t i = 1; i < tempos.size(); ++i)
                if (std::abs (tempos[i].bpm - tempos[i - 1].bpm) > 1.0e-6)
                    ++summary.tempoChanges;
        }

        if (! metres.empty())
        {
            summary.timeSignatureText = metres.front().metre;
            summary.timeSignatureChanges = std::any_of (
                metres.begin(), metres.end(), [&] (const Mark& m) { return m.metre != metres.front().metre; });
        }
    }

    // A figure for reading: a tenth at most ("88.6", "120").
    juce::String tenths (double value)
    {
        return analysis::formatGeneral (std::round (value * 10.0) / 10.0);
    }

    juce::String milliseconds (float seconds)
    {
        return analysis::formatGeneral (std::round ((double) (seconds * 1000.0f))) + "ms";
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

    std::vector<Struck> notes; // in the order struck
    std::map<int, int> pitchedCounts;
    juce::int64 velocitySum = 0;
    double latestTime = 0.0;

    const auto end = [&] (int index, double time)
    {
        notes[(size_t) index].endTime = time;
        latestTime = std::max (latestTime, time);
    };

    const auto slotOf = [] (int channel, int note)
    {
        return (size_t) ((channel - 1) * 256 + note);
    };

    // The note sounding on each key of each channel of the track being read. A damaged
    // file's note number can be any byte: 256 keys, not 128.
    std::vector<int> sounding (16 * 256, -1);

    // Note-offs of this tick that found their key silent, per key: the reader puts a
    // note-off before a note-on of the same tick, so a hit whose note-off shares its
    // tick comes with the note-off first. Counted per key and cleared by the keys
    // touched, so neither a flood of them nor a file of many tracks costs more than
    // its length.
    std::vector<int> unmatchedOffs (16 * 256, 0);
    std::vector<size_t> keysWithUnmatchedOffs;

    const auto forgetUnmatchedOffs = [&]
    {
        for (const auto slot : keysWithUnmatchedOffs)
            unmatchedOffs[slot] = 0;
        keysWithUnmatchedOffs.clear();
    };

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto firstNoteOfTrack = notes.size();
        double tick = -1.0;

        for (const auto* event : *file.getTrack (t))
        {
            const auto& message = event->message;
            const auto time = message.getTimeStamp();

            if (time != tick)
            {
                forgetUnmatchedOffs();
                tick = time;
            }

            if (message.isNoteOn (false))
            {
                const auto note = message.getNoteNumber();
                const auto channel = message.getChannel();
                const auto slot = slotOf (channel, note);

                if (sounding[slot] >= 0)
                    end (std::exchange (sounding[slot], -1), time);

                const auto velocity = (int) message.getVelocity();
                notes.push_back ({ time, -1.0, note, velocity, channel });
                velocitySum += velocity;
                latestTime = std::max (latestTime, time);
                ++summary.notesPerChannel[channel];

                if (unmatchedOffs[slot] > 0)
                {
                    --unmatchedOffs[slot];
                    end ((int) notes.size() - 1, time);
                }
                else
                {
                    sounding[slot] = (int) notes.size() - 1;
                }

                if (channel != drumChannel)
                {
                    ++pitchedCounts[note];
                    summary.midiLowestNote = std::min (summary.midiLowestNote, note);
                    summary.midiHighestNote = std::max (summary.midiHighestNote, note);
                }
            }
            else if (message.isNoteOff (true))
            {
                const auto slot = slotOf (message.getChannel(), message.getNoteNumber());
                if (sounding[slot] >= 0)
                    end (std::exchange (sounding[slot], -1), time);
                else if (unmatchedOffs[slot]++ == 0)
                    keysWithUnmatchedOffs.push_back (slot);
            }
        }

        // Notes still sounding at the track's end stay held; the next track starts silent.
        for (auto i = firstNoteOfTrack; i < notes.size(); ++i)
            sounding[slotOf (notes[i].channel, notes[i].noteNumber)] = -1;
        forgetUnmatchedOffs();
    }

    readTempoAndMetre (file, summary);

    summary.midiNoteCount = (int) notes.size();
    summary.midiDurationSeconds = (float) latestTime;

    if (notes.empty())
        return summary;

    summary.midiAverageVelocity = (float) velocitySum / (float) summary.midiNoteCount;

    double lengthSum = 0.0;
    int lengths = 0;
    for (const auto& note : notes)
    {
        if (note.channel == drumChannel || note.endTime < 0.0)
            continue;

        const auto length = (float) (note.endTime - note.startTime);
        lengthSum += length;
        ++lengths;
        summary.midiShortestNote = std::min (summary.midiShortestNote, length);
        summary.midiLongestNote = std::max (summary.midiLongestNote, length);
    }
    if (lengths > 0)
        summary.midiAverageNoteLength = (float) (lengthSum / (double) lengths);

    summary.keyEstimateText = keyEstimate (notes);
    summary.drumHitsText = drumHits (notes);
    summary.noteSequenceText = noteSequence (std::move (notes));
    summary.mostUsedNotesText = mostUsedNotes (pitchedCounts);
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
        case MidiReadOutcome::invalid: return "Error: Invalid MIDI file";
        case MidiReadOutcome::read: break;
    }
    return "MIDI loaded: " + juce::String (noteCount) + " notes";
}

juce::String midiAnalysisQuestion (const MidiFileSummary& summary, MidiSource source)
{
    juce::StringArray channels;
    for (const auto& [channel, count] : summary.notesPerChannel)
        channels.add (juce::String (channel) + (channel == drumChannel ? " (drums)" : "") + ": "
                      + juce::String (count));

    const bool hasPitchedNotes = summary.midiLowestNote <= summary.midiHighestNote;
    const bool hasLengths = summary.midiShortestNote <= summary.midiLongestNote;

    juce::String question;
    question << "Please analyze this MIDI content I " << (source == MidiSource::dropped ? "just dropped" : "imported")
             << ":\n\n"
             << "- Total notes: " << summary.midiNoteCount << "\n";

    if (! channels.isEmpty())
        question << "- Notes per channel: " << channels.joinIntoString (", ") << "\n";

    question << "- Duration: " << analysis::formatFixed ((double) summary.midiDurationSeconds, 1) << " seconds\n";

    if (summary.tempoBpm > 0.0)
    {
        question << "- Tempo: " << tenths (summary.tempoBpm) << " BPM";
        if (summary.tempoChanges > 0)
            question << " (changes " << summary.tempoChanges << (summary.tempoChanges == 1 ? " time" : " times") << ")";
        question << "\n";
    }

    if (summary.timeSignatureText.isNotEmpty())
        question << "- Time signature: " << summary.timeSignatureText
                 << (summary.timeSignatureChanges ? " (changes later)" : "") << "\n";

    if (summary.keyEstimateText.isNotEmpty())
        question << "- Key estimate: " << summary.keyEstimateText << "\n";

    if (hasPitchedNotes)
        question << "- Note range: " << noteNumberToName (summary.midiLowestNote) << " to "
                 << noteNumberToName (summary.midiHighestNote) << "\n";

    question << "- Average velocity: " << tenths ((double) summary.midiAverageVelocity) << "\n";

    if (hasLengths)
        question << "- Note durations: avg " << milliseconds (summary.midiAverageNoteLength) << ", shortest "
                 << milliseconds (summary.midiShortestNote) << ", longest " << milliseconds (summary.midiLongestNote)
                 << "\n";

    if (summary.mostUsedNotesText.isNotEmpty())
        question << "- Most used notes: " << summary.mostUsedNotesText << "\n";

    if (summary.drumHitsText.isNotEmpty())
        question << "- Drum hits: " << summary.drumHitsText << "\n";

    question << "- Note sequence with durations: " << summary.noteSequenceText << "\n\n"
             << "Give me arrangement and composition advice based on this MIDI content.";
    return question;
}
} // namespace midi
