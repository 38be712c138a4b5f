/*
 * Tests for reading MIDI files into a summary and for the texts made from it: readMidiFile reads a
 * file written into a scratch folder and gives an outcome plus a MidiFileSummary,
 * midiAnalysisQuestion turns a summary into a question of "- Label: value" lines, and
 * midiStatusText gives the one-line status. Small helpers build note sequences, drum bars and raw
 * byte blocks for the files. The checks cover note and drum naming, rounding of figures,
 * per-channel note pairing, tempo, metre and key estimates, and a table of damaged files that must
 * give an outcome rather than a crash. Two tests compare results with the framework's own reader:
 * one for how re-struck keys are paired, one for how ticks become seconds.
 */
#include "MidiTestFiles.h"
#include "TestSupport.h"
#include "midi/MidiFileSummary.h"
#include "midi/NoteNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace midi_test;

// Every call writes to the same name, clip.mid, in the given folder, so a test that needs two
// files in turn reuses that one path.
juce::File writeClip (const juce::File& folder, std::initializer_list<juce::MidiMessageSequence> tracks)
{
    return midi_test::writeMidi (folder.getChildFile ("clip.mid"), tracks);
}

// Splitting into lines lets tests look for a whole line with contains, without depending on which
// line number a figure lands on.
juce::StringArray questionLines (const midi::MidiFileSummary& summary)
{
    return juce::StringArray::fromLines (midi::midiAnalysisQuestion (summary));
}

TEST (NoteNames, NameAndOctave)
{
    // Middle C, key 60, is C4, so the octave is key / 12 - 1: key 0 is C-1, 127 is 10 * 12 + 7, a
    // G in octave 9, and 57 is 4 * 12 + 9, an A in octave 3.
    EXPECT_EQ (midi::noteNumberToName (60), "C4");
    EXPECT_EQ (midi::noteNumberToName (61), "C#4");
    EXPECT_EQ (midi::noteNumberToName (0), "C-1");
    EXPECT_EQ (midi::noteNumberToName (127), "G9");
    EXPECT_EQ (midi::noteNumberToName (57), "A3");
}

TEST (MidiFileSummary, TwoNotesGiveTheQuestionLineByLine)
{
    testing_support::ScratchFolder scratch;
    // The expectations below require this clip to hold a C4 of 500 ms and an E4 of 1.5 s with an
    // average velocity of 90, lasting 2.0 s in all.
    const auto file = writeTwoNoteClip (scratch.folder.getChildFile ("clip.mid"));

    const auto reading = midi::readMidiFile (file);
    ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);
    EXPECT_EQ (midi::midiStatusText (reading.outcome, reading.summary.midiNoteCount), "MIDI loaded: 2 notes");

    const auto lines = questionLines (reading.summary);
    // The opening line and the blank line after it have fixed positions; the other figures are
    // only checked for presence.
    EXPECT_EQ (lines[0], "Please analyze this MIDI content I just dropped:");
    EXPECT_EQ (lines[1], "");
    EXPECT_TRUE (lines.contains ("- Total notes: 2"));
    EXPECT_TRUE (lines.contains ("- Duration: 2.0 seconds"));
    EXPECT_TRUE (lines.contains ("- Note range: C4 to E4"));
    EXPECT_TRUE (lines.contains ("- Average velocity: 90"));
    EXPECT_TRUE (lines.contains ("- Note durations: avg 1000ms, shortest 500ms, longest 1500ms"));
    // Each note is used once, so the two tie in count, and this test accepts either order.
    EXPECT_TRUE (lines.contains ("- Most used notes: C4 (1x), E4 (1x)")
                 || lines.contains ("- Most used notes: E4 (1x), C4 (1x)"));
    // Lengths under a second are shown in milliseconds and longer ones in seconds to a tenth:
    // 500ms, but 1.5s.
    EXPECT_TRUE (lines.contains ("- Note sequence with durations: C4(500ms), E4(1.5s)"));
    // The sequence must be the last figure, followed by a blank line and then the closing request.
    EXPECT_TRUE (
        midi::midiAnalysisQuestion (reading.summary)
            .endsWith (
                "C4(500ms), E4(1.5s)\n\nGive me arrangement and composition advice based on this MIDI content."));
}

TEST (MidiFileSummary, LongSequencesAreCutAfterTwentyFourNotes)
{
    juce::MidiMessageSequence track;
    // Thirty distinct keys, 48 to 77, struck a quarter second apart and each held 0.2 s;
    // ticksPerSecond turns those seconds into ticks.
    for (int i = 0; i < 30; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 90), i * 0.25 * ticksPerSecond);
        track.addEvent (juce::MidiMessage::noteOff (1, 48 + i), (i * 0.25 + 0.2) * ticksPerSecond);
    }

    testing_support::ScratchFolder scratch;
    const auto reading = midi::readMidiFile (writeClip (scratch.folder, { track }));
    ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);

    const auto& sequence = reading.summary.noteSequenceText;
    // The text before "..." holds 24 comma-separated notes, and the other 30 - 24 = 6 are counted
    // in "(+6 more)".
    EXPECT_EQ (juce::StringArray::fromTokens (sequence.upToFirstOccurrenceOf ("...", false, false), ",", {}).size(),
               24);
    EXPECT_TRUE (sequence.endsWith (")... (+6 more)")) << sequence;
    // Even with thirty keys each used once, the most-used list has six entries.
    EXPECT_EQ (juce::StringArray::fromTokens (reading.summary.mostUsedNotesText, ",", {}).size(), 6);
}

TEST (MidiFileSummary, LengthsAroundOneSecond)
{
    testing_support::ScratchFolder scratch;
    const auto reading = midi::readMidiFile (
        writeClip (scratch.folder, { trackOf ({ { 60, 0.0, 1.0, 100 }, { 62, 2.0, 2.9995, 100 } }) }));
    ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);
    EXPECT_EQ (reading.summary.noteSequenceText, "C4(1.0s), D4(999ms)");
}

// Every key struck counts as a note, on its own channel: one channel's note-off never
// ends another's note, and a note never released is still a note (held).
TEST (MidiFileSummary, NotesPairOnTheirOwnChannelAndEveryNoteStruckCounts)
{
    testing_support::ScratchFolder scratch;
    const auto file =
        writeClip (scratch.folder, { trackOf ({ { 62, 0.0, -1.0, 100, 1 } }), trackOf ({ { 62, 1.0, 2.0, 60, 2 } }) });

    const auto reading = midi::readMidiFile (file);
    ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);
    const auto& s = reading.summary;
    EXPECT_EQ (s.midiNoteCount, 2);
    EXPECT_EQ (s.noteSequenceText, "D4(held), D4(1.0s)");
    EXPECT_EQ (s.mostUsedNotesText, "D4 (2x)");
    // Both notes count towards the average: (100 + 60) / 2 = 80.
    EXPECT_FLOAT_EQ (s.midiAverageVelocity, 80.0f) << "two velocities over two notes";

    const auto lines = questionLines (s);
    EXPECT_TRUE (lines.contains ("- Notes per channel: 1: 1, 2: 1")) << lines.joinIntoString ("\n");
}

//------------------------------------------------------------------------------
juce::MidiMessageSequence eventsOf (std::initializer_list<std::pair<double, juce::MidiMessage>> events)
{
    // Takes times in seconds and turns them into ticks with ticksPerSecond, as the other tests in
    // this file do.
    juce::MidiMessageSequence track;
    for (const auto& [seconds, message] : events)
        track.addEvent (message, seconds * ticksPerSecond);
    return track;
}

// Channel 10 is the General MIDI drum channel, so notes sent on it are read as drum hits rather
// than pitches.
juce::MidiMessage hit (int key, int velocity = 100)
{
    return juce::MidiMessage::noteOn (10, key, (juce::uint8) velocity);
}
juce::MidiMessage hitEnd (int key)
{
    return juce::MidiMessage::noteOff (10, key);
}

// One bar of a beat as drum machines write it: every hit's note-off on the tick of its
// note-on (the reader puts such a note-off first), the crash, kick and hat struck together.
juce::MidiMessageSequence drumBar()
{
    // Beats are half a second apart. The bar holds 1 crash, 3 kicks, 2 snares and 8 hats: 14 hits.
    juce::MidiMessageSequence bar;
    const auto add = [&bar] (double beat, int key)
    {
        bar.addEvent (hit (key), beat * 0.5 * ticksPerSecond);
        // The note-off shares its note-on's time, so each hit has zero length.
        bar.addEvent (hitEnd (key), beat * 0.5 * ticksPerSecond);
    };

    add (0.0, 49);
    for (double beat : { 0.0, 2.0, 2.5 })
        add (beat, 36);
    for (double beat : { 1.0, 3.0 })
        add (beat, 38);
    // A closed hat on every half beat, 0.0 to 3.5, eight in all.
    for (double beat = 0.0; beat < 4.0; beat += 0.5)
        add (beat, 42);
    return bar;
}

TEST (MidiFileSummary, ADrumFileReadsAsHitsByNameWithItsTempoAndMetre)
{
    auto drums = drumBar();
    // 88.6487 BPM, and 4/4, as the file itself says.
    drums.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / 88.6487)), 0.0);
    drums.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    // The meta events are added after the hits at time 0, so sorting puts the sequence back in
    // time order before it is written.
    drums.sort();

    testing_support::ScratchFolder scratch;
    const auto reading = midi::readMidiFile (writeClip (scratch.folder, { drums }));
    ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);
    EXPECT_EQ (reading.summary.midiNoteCount, 14);

    const auto question = midi::midiAnalysisQuestion (reading.summary);
    const auto lines = juce::StringArray::fromLines (question);
    EXPECT_TRUE (lines.contains ("- Total notes: 14")) << question;
    // Hits are named through drumName and listed most-struck first.
    EXPECT_TRUE (lines.contains ("- Drum hits: Closed hi-hat (8x), Kick (3x), Snare (2x), Crash (1x)")) << question;
    EXPECT_TRUE (lines.contains ("- Notes per channel: 10 (drums): 14")) << question;
    EXPECT_TRUE (lines.contains ("- Tempo: 88.6 BPM")) << question;
    EXPECT_TRUE (lines.contains ("- Time signature: 4/4")) << question;
    // Key 42 would be F#2 as a pitch (3 * 12 + 6), so its absence shows drum keys are never named
    // as pitches.
    EXPECT_FALSE (question.contains ("F#2")) << "hats are not pitches";
    EXPECT_FALSE (question.contains ("Note range")) << "no pitched notes";
    EXPECT_FALSE (question.contains ("Key estimate")) << "no pitched notes";
    // Hits by name, in the order struck (notes of one tick in the file's order), no lengths.
    EXPECT_TRUE (
        reading.summary.noteSequenceText.startsWith ("Crash, Kick, Closed hi-hat, Closed hi-hat, Snare, Closed hi-hat"))
        << reading.summary.noteSequenceText;
}

TEST (MidiFileSummary, AMetreNoOneWritesIsLeftOutAndAGoodOneLaterIsKept)
{
    // A damaged file's time signature can claim a beat of 2^255 (the framework's reader
    // shifts by it) or no beats at all; the summary says nothing of those.
    auto drums = drumBar();
    const juce::uint8 hugePower[] { 0xff, 0x58, 0x04, 0x04, 0xff, 0x18, 0x08 };
    const juce::uint8 noBeats[] { 0xff, 0x58, 0x04, 0x00, 0x02, 0x18, 0x08 };
    // Both damaged signatures sit at time 0 and the file still reads; only the metre is left out
    // of the summary.
    drums.addEvent (juce::MidiMessage (hugePower, (int) sizeof (hugePower)), 0.0);
    drums.addEvent (juce::MidiMessage (noBeats, (int) sizeof (noBeats)), 0.0);
    drums.sort();

    testing_support::ScratchFolder scratch;
    const auto damaged = midi::readMidiFile (writeClip (scratch.folder, { drums }));
    ASSERT_EQ (damaged.outcome, midi::MidiReadOutcome::read);
    EXPECT_TRUE (damaged.summary.timeSignatureText.isEmpty()) << damaged.summary.timeSignatureText;
    EXPECT_FALSE (midi::midiAnalysisQuestion (damaged.summary).contains ("Time signature"));

    // A valid 6/8 half a second later is taken up despite the two damaged ones before it, so a bad
    // signature does not block a good one that comes later.
    drums.addEvent (juce::MidiMessage::timeSignatureMetaEvent (6, 8), 0.5);
    drums.sort();
    const auto later = midi::readMidiFile (writeClip (scratch.folder, { drums }));
    EXPECT_EQ (later.summary.timeSignatureText, "6/8");
}

TEST (MidiFileSummary, DrumNamesFollowGeneralMidi)
{
    struct Case
    {
        int key;
        const char* name;
    };
    // Several keys share a name (35 and 36 Kick, 38 and 40 Snare, 49 and 57 Crash), and keys
    // outside the named ones, such as 34 and 82, fall back to "Drum" plus the number.
    for (const auto& c : { Case { 35, "Kick" }, Case { 36, "Kick" }, Case { 37, "Side stick" }, Case { 38, "Snare" },
                           Case { 39, "Clap" }, Case { 40, "Snare" }, Case { 42, "Closed hi-hat" },
                           Case { 44, "Pedal hi-hat" }, Case { 46, "Open hi-hat" }, Case { 49, "Crash" },
                           Case { 51, "Ride" }, Case { 53, "Ride bell" }, Case { 56, "Cowbell" }, Case { 57, "Crash" },
                           Case { 81, "Open triangle" }, Case { 34, "Drum 34" }, Case { 82, "Drum 82" } })
        EXPECT_EQ (midi::drumName (c.key), c.name) << c.key;
}

// A band in one file: a bass and a kick struck on the same tick with the same key
// number on their own channels, chords whose notes start together, in A minor, 3/4.
TEST (MidiFileSummary, NotesOnTheSameTickAllCountPerChannelWithAKeyEstimate)
{
    using juce::MidiMessage;
    juce::MidiMessageSequence band;
    // 60000000 / 140 = 428571 µs per quarter note, which reads back as 140.00005 BPM and is shown
    // as a whole 140.
    band.addEvent (MidiMessage::tempoMetaEvent (60000000 / 140), 0.0);
    band.addEvent (MidiMessage::timeSignatureMetaEvent (3, 4), 0.0);

    // A minor, C major, E minor and A minor again, a chord a second.
    const int chords[][3] { { 57, 60, 64 }, { 60, 64, 67 }, { 64, 67, 71 }, { 57, 60, 64 } };
    // Four chords of three notes on channel 1, each held 0.9 s: 12 notes.
    for (int c = 0; c < 4; ++c)
        for (const auto key : chords[c])
        {
            band.addEvent (MidiMessage::noteOn (1, key, (juce::uint8) 80), c * ticksPerSecond);
            band.addEvent (MidiMessage::noteOff (1, key), (c + 0.9) * ticksPerSecond);
        }

    // Bass A1 (33) and the kick: key 36 on channel 2 (a C2 of the bass) and channel 10 at once.
    for (int c = 0; c < 4; ++c)
    {
        // Four A1 notes on channel 2 and the C2 below make 5 on that channel; with the single kick
        // on channel 10 the file holds 12 + 5 + 1 = 18 notes.
        band.addEvent (MidiMessage::noteOn (2, 33, (juce::uint8) 90), c * ticksPerSecond);
        band.addEvent (MidiMessage::noteOff (2, 33), (c + 0.5) * ticksPerSecond);
    }
    band.addEvent (MidiMessage::noteOn (2, 36, (juce::uint8) 90), 4.0 * ticksPerSecond);
    band.addEvent (MidiMessage::noteOn (10, 36, (juce::uint8) 90), 4.0 * ticksPerSecond);
    band.addEvent (MidiMessage::noteOff (2, 36), 4.5 * ticksPerSecond);
    band.addEvent (MidiMessage::noteOff (10, 36), 4.1 * ticksPerSecond);
    band.sort();
    // The two key-36 note-offs fall at different times, 4.1 s on channel 10 and 4.5 s on channel
    // 2, so each note-on must pair with the note-off on its own channel.
    band.updateMatchedPairs();

    testing_support::ScratchFolder scratch;
    const auto reading = midi::readMidiFile (writeClip (scratch.folder, { band }));
    ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);
    EXPECT_EQ (reading.summary.midiNoteCount, 18);

    const auto question = midi::midiAnalysisQuestion (reading.summary);
    const auto lines = juce::StringArray::fromLines (question);
    EXPECT_TRUE (lines.contains ("- Total notes: 18")) << question;
    EXPECT_TRUE (lines.contains ("- Notes per channel: 1: 12, 2: 5, 10 (drums): 1")) << question;
    EXPECT_TRUE (lines.contains ("- Drum hits: Kick (1x)")) << question;
    // The lowest pitch is the bass A1 (2 * 12 + 9 = 33) and the highest the B4 of the E minor
    // chord (5 * 12 + 11 = 71).
    EXPECT_TRUE (lines.contains ("- Note range: A1 to B4")) << question;
    EXPECT_TRUE (lines.contains ("- Tempo: 140 BPM")) << question;
    EXPECT_TRUE (lines.contains ("- Time signature: 3/4")) << question;
    EXPECT_TRUE (lines.contains ("- Key estimate: A minor")) << question;
}

// Figures are rounded for reading: velocity to a tenth, note lengths to the millisecond.
TEST (MidiFileSummary, FiguresAreRoundedForReading)
{
    // Fields are set by hand, with no file read, so only the formatting is under test.
    midi::MidiFileSummary s;
    s.midiNoteCount = 3;
    s.midiAverageVelocity = 88.6487f;
    s.midiAverageNoteLength = 0.3333333f;
    s.midiShortestNote = 0.1234567f;
    s.midiLongestNote = 1.0f;
    s.midiLowestNote = 60;
    s.midiHighestNote = 60;

    // 0.3333333 s shows as 333ms, 0.1234567 s as 123ms and 1.0 s as 1000ms, since this line keeps
    // milliseconds even at a second, unlike the note sequence; 88.6487 shows as 88.6.
    const auto lines = questionLines (s);
    EXPECT_TRUE (lines.contains ("- Average velocity: 88.6")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("- Note durations: avg 333ms, shortest 123ms, longest 1000ms"))
        << lines.joinIntoString ("\n");
}

// "just dropped" is said of a drop only; a file chosen in Import was imported.
TEST (MidiFileSummary, TheQuestionSaysHowTheFileCame)
{
    // A minimal summary of one note with its range set is enough for the question to be built.
    midi::MidiFileSummary s;
    s.midiNoteCount = 1;
    s.midiLowestNote = s.midiHighestNote = 60;

    // The source argument chooses the opening line; where the other tests leave it out, the text
    // says "just dropped".
    EXPECT_TRUE (midi::midiAnalysisQuestion (s, midi::MidiSource::dropped)
                     .startsWith ("Please analyze this MIDI content I just dropped:\n\n"));
    EXPECT_TRUE (midi::midiAnalysisQuestion (s, midi::MidiSource::imported)
                     .startsWith ("Please analyze this MIDI content I imported:\n\n"));
    EXPECT_FALSE (midi::midiAnalysisQuestion (s, midi::MidiSource::imported).contains ("dropped"));
}

TEST (MidiFileSummary, AFileWithoutCompletedNotes)
{
    juce::MidiMessageSequence track;
    // Only a controller and a note-off with no note-on before it, so no note is completed.
    track.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 40), 960.0);

    testing_support::ScratchFolder scratch;
    const auto reading = midi::readMidiFile (writeClip (scratch.folder, { track }));
    ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);
    EXPECT_EQ (reading.summary.midiNoteCount, 0);
    EXPECT_EQ (midi::midiStatusText (reading.outcome, 0), "MIDI loaded: 0 notes");
    // With no notes, the shortest length keeps its starting value of 999.0 rather than a measured
    // one.
    EXPECT_EQ (reading.summary.midiShortestNote, 999.0f);
}

TEST (MidiNumberFormat, VelocityIsRoundedToATenth)
{
    midi::MidiFileSummary s;
    s.midiNoteCount = 3;
    // 83.333336 rounds to a tenth as 83.3.
    s.midiAverageVelocity = 83.333336f;
    s.midiLowestNote = 60;
    s.midiHighestNote = 60;
    EXPECT_TRUE (questionLines (s).contains ("- Average velocity: 83.3")) << midi::midiAnalysisQuestion (s);
}

//------------------------------------------------------------------------------
struct BrokenMidi
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    midi::MidiReadOutcome outcome;
};

// Lets the test framework print a case by its name rather than dumping the struct's bytes.
void PrintTo (const BrokenMidi& c, std::ostream* os)
{
    *os << c.name;
}

// One byte is appended per listed value, so every value given must fit in a byte.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

// One track of the given number of controller events a tick apart (running status).
juce::MemoryBlock controllerEvents (int count)
{
    // A header chunk of length 6: format 0, one track, 96 ticks per quarter note, followed by the
    // track chunk's tag.
    juce::MemoryBlock block = bytesOf ({ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k' });
    // The first event takes 4 bytes (delta 0, status 0xb0, controller 7, value 100), and each
    // further one 3, reusing the status by running status; 2 events give 1 + 3 + 3 = 7 bytes.
    const auto trackBytes = (juce::uint32) (1 + 3 + (count - 1) * 3);
    // Chunk lengths in a MIDI file are big-endian, so the length is swapped on little-endian
    // machines before it is written.
    const juce::uint32 size = juce::ByteOrder::swapIfLittleEndian (trackBytes);
    block.append (&size, 4);

    std::vector<juce::uint8> events ((size_t) trackBytes);
    events[0] = 0;
    events[1] = 0xb0;
    events[2] = 7;
    events[3] = 100;
    for (size_t i = 4; i < events.size(); i += 3)
    {
        // Delta 1 makes each further event one tick after the one before it.
        events[i] = 1;
        events[i + 1] = 7;
        events[i + 2] = 100;
    }
    block.append (events.data(), events.size());
    return block;
}

// Cuts a valid file to its first keep bytes; 14 keeps the 8-byte chunk head and the 6-byte header,
// with no track.
juce::MemoryBlock validMidiCutTo (int keep)
{
    testing_support::ScratchFolder scratch;
    juce::MemoryBlock bytes;
    writeTwoNoteClip (scratch.folder.getChildFile ("clip.mid")).loadFileAsData (bytes);
    bytes.setSize ((size_t) keep);
    return bytes;
}

class BrokenMidiFiles : public ::testing::TestWithParam<BrokenMidi>
{};

TEST_P (BrokenMidiFiles, GiveTheErrorTextNeverACrash)
{
    const auto& c = GetParam();
    testing_support::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("broken.mid");
    const auto bytes = c.bytes();
    // The bytes go to a real file because readMidiFile takes a path; only the outcome is checked.
    file.replaceWithData (bytes.getData(), bytes.getSize());

    const auto reading = midi::readMidiFile (file);
    EXPECT_EQ (reading.outcome, c.outcome) << c.name;
}

// The table includes both sides of maxMidiFileEvents: exactly that many controller events still
// reads, while one more is invalid.
INSTANTIATE_TEST_SUITE_P (
    Table, BrokenMidiFiles,
    ::testing::Values (
        BrokenMidi { "text", [] { return juce::MemoryBlock ("not midi", 8); }, midi::MidiReadOutcome::invalid },
        BrokenMidi { "header only", [] { return validMidiCutTo (14); }, midi::MidiReadOutcome::invalid },
        BrokenMidi { "zero ticks per quarter",
                     []
                     {
                         // The header's two division bytes are zero, claiming zero ticks per
                         // quarter note.
                         return bytesOf ({ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,  0,   1,  0,    0,  'M',
                                           'T', 'r', 'k', 0,   0, 0, 8, 0, 0x90, 60, 100, 10, 0x80, 60, 0 });
                     },
                     midi::MidiReadOutcome::invalid },
        BrokenMidi { "track length beyond the file",
                     []
                     {
                         // The track claims a length of 0x7fffffff bytes, while only four follow
                         // it.
                         return bytesOf ({ 'M', 'T', 'h', 'd', 0,   0,    0,    6,    0,    0, 0,    1,  0,
                                           96,  'M', 'T', 'r', 'k', 0x7f, 0xff, 0xff, 0xff, 0, 0x90, 60, 100 });
                     },
                     midi::MidiReadOutcome::invalid },
        // Running status makes the framework's reader take 0xff for a note-off's key: the
        // pairing kept one flag per key of 128 and wrote past it (found by the fuzzer).
        BrokenMidi { "a key number above 127",
                     []
                     {
                         // Here the expected outcome is read: the stray key must be handled and
                         // the rest of the file summarised.
                         return bytesOf ({ 'M',  'T',  'h', 'd',  0,    0,   0, 6,    0,    0,  0, 1,
                                           0xe7, 0x28, 'M', 'T',  'r',  'k', 0, 0,    0,    12, 0, 0x90,
                                           60,   100,  100, 0x80, 0xff, 0,   0, 0xff, 0x2f, 0 });
                     },
                     midi::MidiReadOutcome::read },
        BrokenMidi { "more events than any real file", [] { return controllerEvents (midi::maxMidiFileEvents + 1); },
                     midi::MidiReadOutcome::invalid },
        BrokenMidi { "as many events as a file may hold", [] { return controllerEvents (midi::maxMidiFileEvents); },
                     midi::MidiReadOutcome::read }));

//------------------------------------------------------------------------------
// Keys struck again before their note-off: the framework's reader put a note-off there
// (inserting it into the middle of the track, each time, which grew with the square of
// the events); the summary now pairs them itself, to the same figures.
TEST (MidiFileRead, KeysStruckAgainPairAsTheFrameworksReaderPairedThem)
{
    using juce::MidiMessage;
    const auto on = [] (int channel, int key, int velocity)
    {
        return MidiMessage::noteOn (channel, key, (juce::uint8) velocity);
    };
    const auto off = [] (int channel, int key)
    {
        return MidiMessage::noteOff (channel, key);
    };

    const auto trackOfEvents = [] (std::initializer_list<std::pair<double, MidiMessage>> events)
    {
        juce::MidiMessageSequence track;
        for (const auto& [tick, message] : events)
            track.addEvent (message, tick);
        return track;
    };

    // Four files: one key struck three times before a single note-off; the same key held on two
    // channels at once; restrikes mixed with a velocity-0 note-on and two note-offs; and the same
    // key interleaved across two tracks.
    const std::vector<std::vector<juce::MidiMessageSequence>> files {
        { trackOfEvents (
            { { 0, on (1, 60, 100) }, { 100, on (1, 60, 90) }, { 200, on (1, 60, 80) }, { 300, off (1, 60) } }) },
        { trackOfEvents (
            { { 0, on (1, 60, 100) }, { 100, on (2, 60, 90) }, { 200, off (1, 60) }, { 300, off (2, 60) } }) },
        { trackOfEvents ({ { 0, on (1, 62, 100) },
                           { 50, on (1, 62, 0) },
                           { 60, on (1, 62, 70) },
                           { 70, off (1, 62) },
                           { 80, off (1, 62) } }) },
        { trackOfEvents ({ { 0, on (1, 64, 100) }, { 100, on (1, 64, 90) } }),
          trackOfEvents ({ { 50, on (1, 64, 80) },
                           { 150, off (1, 64) },
                           { 160, on (1, 64, 60) },
                           { 170, on (1, 64, 50) },
                           { 400, off (1, 64) } }) },
    };

    for (size_t i = 0; i < files.size(); ++i)
    {
        testing_support::ScratchFolder scratch;
        juce::MidiFile written;
        // 96 ticks per quarter note and no tempo event, so both readers convert ticks with their
        // default tempo.
        written.setTicksPerQuarterNote (96);
        for (const auto& track : files[i])
            written.addTrack (track);
        const auto path = scratch.folder.getChildFile ("struck-again.mid");
        {
            juce::FileOutputStream out (path);
            ASSERT_TRUE (written.writeTo (out));
        }

        juce::FileInputStream in (path);
        juce::MidiFile framework;
        ASSERT_TRUE (framework.readFrom (in));
        // The reference comes from the framework's reader, its own tick-to-seconds conversion and
        // summariseMidi, so matching the full question text checks every figure, not just the
        // count.
        framework.convertTimestampTicksToSeconds();
        const auto expected = midi::summariseMidi (framework);

        const auto reading = midi::readMidiFile (path);
        ASSERT_EQ (reading.outcome, midi::MidiReadOutcome::read);
        EXPECT_EQ (reading.summary.midiNoteCount, expected.midiNoteCount) << "file " << i;
        EXPECT_EQ (midi::midiAnalysisQuestion (reading.summary), midi::midiAnalysisQuestion (expected)) << "file " << i;
    }
}

//------------------------------------------------------------------------------
// Tempo maps with changes on several tracks, at the same tick, between time
// signatures, at the events' own ticks; and SMPTE time.
TEST (MidiFileTime, TicksBecomeTheSecondsTheFrameworkGivesToTheLastBit)
{
    using juce::MidiMessage;

    const auto trackOfEvents = [] (std::initializer_list<std::pair<double, MidiMessage>> events)
    {
        juce::MidiMessageSequence track;
        for (const auto& [tick, message] : events)
            track.addEvent (message, tick);
        return track;
    };

    const auto notes = trackOfEvents ({ { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                        { 480, MidiMessage::noteOff (1, 60) },
                                        { 480, MidiMessage::noteOn (1, 62, (juce::uint8) 100) },
                                        { 1000, MidiMessage::noteOff (1, 62) },
                                        { 1001, MidiMessage::noteOn (2, 64, (juce::uint8) 90) },
                                        { 7777, MidiMessage::noteOff (2, 64) },
                                        { 100000, MidiMessage::controllerEvent (1, 7, 90) } });

    // Two tempi at tick 0, a time signature at a tick between tempo changes, and changes at ticks
    // 480 and 1001 where notes also start.
    const auto tempoMap = trackOfEvents ({ { 0, MidiMessage::tempoMetaEvent (500000) },
                                           { 0, MidiMessage::tempoMetaEvent (400000) },
                                           { 333, MidiMessage::timeSignatureMetaEvent (3, 4) },
                                           { 480, MidiMessage::tempoMetaEvent (612345) },
                                           { 1001, MidiMessage::tempoMetaEvent (700001) },
                                           { 1001, MidiMessage::timeSignatureMetaEvent (7, 8) },
                                           { 5000, MidiMessage::tempoMetaEvent (250000) } });

    // A second track changes tempo at tick 480 too, with a different value from the tempo map, and
    // again at a note-on's tick.
    const auto otherTempi = trackOfEvents ({ { 480, MidiMessage::tempoMetaEvent (300000) },
                                             { 2500, MidiMessage::tempoMetaEvent (1234567) },
                                             { 2500, MidiMessage::noteOn (3, 40, (juce::uint8) 70) },
                                             { 9000, MidiMessage::noteOff (3, 40) } });

    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessageSequence> tracks;
        bool smpte;
    };

    const Case cases[] {
        { "no tempo at all", { notes }, false },
        { "a tempo map in its own track", { tempoMap, notes }, false },
        { "tempo changes in several tracks", { notes, otherTempi, tempoMap }, false },
        { "SMPTE", { tempoMap, notes }, true },
    };

    for (const auto& c : cases)
    {
        juce::MidiFile file;
        // SMPTE time of 25 frames a second and 40 ticks a frame gives 1000 ticks a second, with
        // the tempo events having no say.
        if (c.smpte)
            file.setSmpteTimeFormat (25, 40);
        else
            file.setTicksPerQuarterNote (96);
        for (const auto& track : c.tracks)
            file.addTrack (track);

        // The copy is converted by the framework as the reference, the original by
        // midi::convertTimestampTicksToSeconds.
        auto expected = file;
        expected.convertTimestampTicksToSeconds();
        midi::convertTimestampTicksToSeconds (file);

        // Timestamps are compared with EXPECT_EQ on doubles, so they must match exactly, not
        // within a tolerance.
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (int e = 0; e < file.getTrack (t)->getNumEvents(); ++e)
                EXPECT_EQ (file.getTrack (t)->getEventPointer (e)->message.getTimeStamp(),
                           expected.getTrack (t)->getEventPointer (e)->message.getTimeStamp())
                    << c.what << ", track " << t << ", event " << e;
    }
}

TEST (BrokenMidiFiles, MissingFileOrFolderCannotBeOpened)
{
    testing_support::ScratchFolder scratch;
    // A path that doesn't exist gives couldNotOpen, a separate outcome from invalid, with its own
    // status text.
    EXPECT_EQ (midi::readMidiFile (scratch.folder.getChildFile ("nowhere.mid")).outcome,
               midi::MidiReadOutcome::couldNotOpen);
    EXPECT_EQ (midi::midiStatusText (midi::MidiReadOutcome::couldNotOpen, 0), "Error: Could not open MIDI file");
    EXPECT_EQ (midi::midiStatusText (midi::MidiReadOutcome::invalid, 0), "Error: Invalid MIDI file");
}
} // namespace
