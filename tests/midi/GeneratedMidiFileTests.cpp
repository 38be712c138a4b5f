/*
 * Tests the path from a model's text answer to a MIDI clip on disk. parseGeneratedMidi reads the
 * answer into a GeneratedMidi, and buildMidiFile turns that into a one-track MidiFile.
 * clipFileName and firstFreeFile choose the file's name, and writeGeneratedClip does all of this
 * and reports a ClipOutcome. Written files are read back with JUCE's MidiFile into ReadBack, as a
 * host would, and compared byte for byte with a track built through MidiMessageSequence. Answers
 * with bad keys, types, tempos, times and note counts check that values are limited or defaulted
 * and that the file lands in the chosen folder.
 */
#include "TestSupport.h"
#include "midi/GeneratedMidiFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using testing_support::ScratchFolder;

juce::String answerWith (const juce::String& members, const juce::String& notes = R"([{"noteNumber":60}])")
{
    // Builds an answer object from member text and a notes array, leaving out the comma when there
    // are no members. For example, members "bpm":90 give {"bpm":90,"notes":[{"noteNumber":60}]}.
    return "{" + members + (members.isEmpty() ? "" : ",") + "\"notes\":" + notes + "}";
}

//------------------------------------------------------------------------------
TEST (ClipAnswer, FencedAnswersReadLikeBareJson)
{
    const juce::String bare = R"({"type":"melody","bpm":90,"notes":[{"noteNumber":64}]})";

    // A fence tagged json or JSON, an untagged fence, surrounding spaces and CRLF line ends must
    // all parse like the bare object.
    for (const auto& answer :
         { bare, "```json\n" + bare + "\n```", "  ```\n" + bare + "\n```  \n", "```JSON\r\n" + bare + "\r\n```" })
    {
        const auto clip = midi::parseGeneratedMidi (answer);
        EXPECT_EQ (clip.type, "melody") << answer;
        EXPECT_EQ (clip.bpm, 90) << answer;
        ASSERT_EQ (clip.notes.size(), 1u) << answer;
        EXPECT_EQ (clip.notes[0].noteNumber, 64);
    }

    // Talk before the JSON, outside a fence, makes the answer unreadable.
    EXPECT_TRUE (midi::parseGeneratedMidi ("Here you go: " + bare).notes.empty());
    // A top-level array is not an answer object, so it gives no notes.
    EXPECT_TRUE (midi::parseGeneratedMidi ("[1,2,3]").notes.empty());
}

TEST (ClipAnswer, NumbersTooLongForAnIntegerAreNotIntegers)
{
    // Read as doubles (JUCE's own reader would overflow on them).
    const auto clip = midi::parseGeneratedMidi (answerWith (
        R"("bpm":77777777777777777777,"bars":1e4002222222)",
        R"([{"noteNumber":77777777777777777777,"startBeat":1e4002222222,"durationBeats":12345678901234567890}])"));

    // Values out of integer range are not taken as integers and fall back to the defaults: bpm
    // 120, bars 4, note 60. Times are doubles, so 1e4002222222 becomes infinity and the 20-digit
    // duration keeps its size.
    EXPECT_EQ (clip.bpm, 120);
    EXPECT_EQ (clip.bars, 4);
    ASSERT_EQ (clip.notes.size(), 1u);
    EXPECT_EQ (clip.notes[0].noteNumber, 60);
    EXPECT_TRUE (std::isinf (clip.notes[0].startBeat));
    EXPECT_NEAR (clip.notes[0].durationBeats, 1.2345678901234567890e19, 1e5);
}

TEST (ClipAnswer, DefaultsAndAcceptedTypes)
{
    const auto clip = midi::parseGeneratedMidi (
        answerWith (R"("bpm":120.0,"bars":8.5)",
                    R"([{}, {"noteNumber":"61","velocity":64.0,"startBeat":1.5,"durationBeats":2}, "not a note"])"));

    // The defaults traced here are an empty type and key, not minor, and 4 bars. Each note
    // defaults to key 60, velocity 100, start 0 and a one-beat length.
    EXPECT_EQ (clip.type, "");
    EXPECT_EQ (clip.bpm, 120); // 120.0 is no integer
    EXPECT_EQ (clip.key, "");  // missing key: empty, not "C"
    EXPECT_FALSE (clip.isMinor);
    // 8.5 is not an integer, so bars stays at 4.
    EXPECT_EQ (clip.bars, 4);
    // All three entries are kept: the empty object and even the string become notes with default
    // values.
    ASSERT_EQ (clip.notes.size(), 3u);

    EXPECT_EQ (clip.notes[0].noteNumber, 60);
    EXPECT_EQ (clip.notes[0].velocity, 100);
    EXPECT_EQ (clip.notes[0].startBeat, 0.0);
    EXPECT_EQ (clip.notes[0].durationBeats, 1.0);

    EXPECT_EQ (clip.notes[1].noteNumber, 60); // a string is not an integer
    EXPECT_EQ (clip.notes[1].velocity, 100);  // nor is 64.0
    EXPECT_EQ (clip.notes[1].startBeat, 1.5);
    EXPECT_EQ (clip.notes[1].durationBeats, 2.0);

    EXPECT_EQ (clip.notes[2].noteNumber, 60);

    const auto full =
        midi::parseGeneratedMidi (answerWith (R"("type":"bass_line","bpm":90,"key":"F#","isMinor":true,"bars":8)"));
    EXPECT_EQ (full.type, "bass_line");
    EXPECT_EQ (full.bpm, 90);
    EXPECT_EQ (full.key, "F#");
    EXPECT_TRUE (full.isMinor);
    EXPECT_EQ (full.bars, 8);
}

//------------------------------------------------------------------------------
struct Event
{
    // Timestamps stay in ticks, because ReadBack never converts them to seconds.
    double tick;
    int channel;
    int note;
    int velocity;
    bool on;
};

// The file as a host reads it back.
struct ReadBack
{
    // Reads the bytes and sorts the single track's events into tempo, time-signature and note
    // lists in file order. ok can be true with empty lists when the file does not have exactly one
    // track.
    explicit ReadBack (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream in (bytes, false);
        // false: no matching note-offs are added, so the note list holds exactly what was written.
        ok = file.readFrom (in, false);
        if (! ok || file.getNumTracks() != 1)
            return;

        for (const auto* holder : *file.getTrack (0))
        {
            const auto& m = holder->message;
            // Each tempo entry pairs a tick with the seconds per quarter note.
            if (m.isTempoMetaEvent())
                tempoEvents.push_back ({ m.getTimeStamp(), m.getTempoSecondsPerQuarterNote() });
            else if (m.isTimeSignatureMetaEvent())
            {
                int n = 0, d = 0;
                m.getTimeSignatureInfo (n, d);
                timeSignatures.push_back ({ m.getTimeStamp(), n, d });
            }
            else if (m.isNoteOnOrOff())
                notes.push_back (
                    { m.getTimeStamp(), m.getChannel(), m.getNoteNumber(), (int) m.getVelocity(), m.isNoteOn() });
        }
    }

    bool ok = false;
    juce::MidiFile file;
    std::vector<std::pair<double, double>> tempoEvents;
    struct Signature
    {
        double tick;
        int numerator, denominator;
    };
    std::vector<Signature> timeSignatures;
    std::vector<Event> notes;
};

juce::MemoryBlock written (const juce::String& answer)
{
    juce::MemoryOutputStream out;
    // Written as format 1, the layout the header check below expects.
    EXPECT_TRUE (midi::buildMidiFile (midi::parseGeneratedMidi (answer)).writeTo (out, 1));
    return out.getMemoryBlock();
}

TEST (ClipFile, TempoTimeSignatureTicksAndChannelAsAHostReadsThem)
{
    const auto bytes = written (answerWith (
        R"("type":"chord_progression","bpm":90)",
        R"([{"noteNumber":57,"velocity":90,"startBeat":1.5,"durationBeats":0.25},{"noteNumber":60,"startBeat":0}])"));

    // Format 1, one track, 480 ticks per quarter note.
    ASSERT_GT (bytes.getSize(), 14u);
    // The header is the 4-byte tag, a 4-byte length, then big-endian two-byte format, track count
    // and division at offsets 8, 10 and 12. Only the low bytes of format and track count are
    // checked.
    const auto* raw = static_cast<const juce::uint8*> (bytes.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) raw, 4), "MThd");
    EXPECT_EQ (raw[9], 1);  // format
    EXPECT_EQ (raw[11], 1); // tracks
    // 480 is stored as 1 * 256 + 224.
    EXPECT_EQ (raw[12] * 256 + raw[13], 480);

    const ReadBack file (bytes);
    ASSERT_TRUE (file.ok);
    ASSERT_EQ (file.tempoEvents.size(), 1u);
    EXPECT_EQ (file.tempoEvents[0].first, 0.0);
    EXPECT_NEAR (file.tempoEvents[0].second, 666666 / 1.0e6, 1.0e-9); // 60000000 / 90, integer division
    ASSERT_EQ (file.timeSignatures.size(), 1u);
    EXPECT_EQ (file.timeSignatures[0].numerator, 4);
    EXPECT_EQ (file.timeSignatures[0].denominator, 4);

    // Two notes give four events in tick order. The default note 60 runs from 0 to 480. Note 57 at
    // beat 1.5 runs from 1.5 * 480 = 720 to 720 + 0.25 * 480 = 840.
    ASSERT_EQ (file.notes.size(), 4u);
    EXPECT_EQ (file.notes[0].tick, 0.0); // in time order
    EXPECT_EQ (file.notes[0].note, 60);
    EXPECT_EQ (file.notes[0].velocity, 100);
    EXPECT_EQ (file.notes[1].tick, 480.0); // its default length of one beat
    EXPECT_FALSE (file.notes[1].on);
    EXPECT_EQ (file.notes[2].tick, 720.0);
    EXPECT_EQ (file.notes[2].velocity, 90);
    EXPECT_EQ (file.notes[3].tick, 840.0);
    EXPECT_FALSE (file.notes[3].on);

    // Channel 1 for any type other than drum_pattern.
    for (const auto& e : file.notes)
        EXPECT_EQ (e.channel, 1);
}

TEST (ClipFile, DrumPatternsUseChannelTenAndBytesAreMasked)
{
    // Note 130 keeps its low 7 bits and velocity 300 its low 8 bits, which gives 44. 200 already
    // fits a byte and is limited to 127.
    const ReadBack file (
        written (answerWith (R"("type":"drum_pattern")",
                             R"([{"noteNumber":130,"velocity":300},{"noteNumber":36,"velocity":200,"startBeat":1}])")));

    ASSERT_EQ (file.notes.size(), 4u);
    for (const auto& e : file.notes)
        EXPECT_EQ (e.channel, 10);

    EXPECT_EQ (file.notes[0].note, 2);      // 130 & 127
    EXPECT_EQ (file.notes[0].velocity, 44); // 300's low 8 bits
    EXPECT_EQ (file.notes[2].note, 36);
    EXPECT_EQ (file.notes[2].velocity, 127); // 200 limited
}

TEST (ClipFile, AVelocityOfZeroIsWrittenAsTheSoftestAudibleNoteOn)
{
    // A note-on of velocity 0 is a note-off to every reader.
    const std::pair<int, int> velocities[] { { 0, 1 }, { 256, 1 }, { 1, 1 }, { 64, 64 }, { 127, 127 } };

    // 0 and 256 both end up as velocity 1, because 256's low byte is 0, which is then raised to 1.
    // Values from 1 to 127 pass unchanged.
    for (const auto& [answered, expected] : velocities)
    {
        const ReadBack file (
            written (answerWith ({}, "[{\"noteNumber\":60,\"velocity\":" + juce::String (answered) + "}]")));
        // Exactly one on and one off per answer: a zero velocity never turns the on into a second
        // off.
        ASSERT_EQ (file.notes.size(), 2u) << answered;
        EXPECT_TRUE (file.notes[0].on) << answered;
        EXPECT_EQ (file.notes[0].velocity, expected) << answered;
        EXPECT_FALSE (file.notes[1].on) << answered;
    }
}

// What the sequence's own addEvent and updateMatchedPairs made of the notes.
juce::MemoryBlock writtenThroughTheSequence (const midi::GeneratedMidi& clip)
{
    juce::MidiMessageSequence track;
    // Integer division, as in the tempo test, where 90 bpm gives 666666.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / clip.bpm), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    for (const auto& note : clip.notes)
    {
        // The start rounds to the nearest tick, and the end is at least one tick after it, so zero
        // or negative lengths still put the off after the on.
        const auto start = std::round (note.startBeat * midi::ticksPerQuarterNote);
        const auto end = juce::jmax (start + 1.0, std::round (start + note.durationBeats * midi::ticksPerQuarterNote));
        track.addEvent (juce::MidiMessage::noteOn (1, note.noteNumber, (juce::uint8) note.velocity), start);
        track.addEvent (juce::MidiMessage::noteOff (1, note.noteNumber, (juce::uint8) 0), end);
    }
    // updateMatchedPairs pairs each note-on with its note-off on the same key. buildMidiFile must
    // give byte-identical output to this sequence.
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (midi::ticksPerQuarterNote);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

TEST (ClipFile, EventsKeepTheOrderAndNoteOffsTheSequenceGaveThem)
{
    using Notes = std::vector<midi::MidiNoteEvent>;
    // The cases cover reversed answer order, a chord on one tick, a key restruck while it sounds,
    // an off on the next on's tick, and zero lengths on one tick. In these cases the order of
    // same-tick events decides what a host plays.
    const Notes cases[] {
        { { 60, 100, 0.0, 1.0 }, { 64, 90, 1.0, 1.0 }, { 67, 80, 2.0, 2.0 } },
        { { 67, 80, 2.0, 2.0 }, { 64, 90, 1.0, 1.0 }, { 60, 100, 0.0, 1.0 } },   // answer order backwards
        { { 60, 100, 0.0, 4.0 }, { 64, 100, 0.0, 4.0 }, { 67, 100, 0.0, 4.0 } }, // a chord: same ticks
        { { 60, 100, 0.0, 4.0 }, { 60, 90, 1.0, 1.0 }, { 60, 80, 1.5, 0.25 } },  // one key restruck while it sounds
        { { 60, 100, 1.0, 1.0 }, { 60, 90, 0.0, 1.0 }, { 60, 80, 2.0, 1.0 } },   // end of one on the start of the next
        { { 36, 100, 0.0, 0.0 }, { 36, 100, 0.0, 0.0 }, { 38, 100, 0.5, 0.1 } }, // zero lengths, same key, same tick
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        midi::GeneratedMidi clip;
        clip.notes = cases[i];

        juce::MemoryOutputStream out;
        ASSERT_TRUE (midi::buildMidiFile (clip).writeTo (out, 1));
        // The whole files are compared, so header, meta events, event order and delta times must
        // all match.
        EXPECT_EQ (out.getMemoryBlock(), writtenThroughTheSequence (clip)) << "case " << i;
    }
}

TEST (ClipAnswer, MoreNotesThanAnyClipHoldsAreRefused)
{
    // The notes differ only in start beat, which cycles from 0 to 63.
    const auto notes = [] (size_t count)
    {
        juce::StringArray items;
        for (size_t i = 0; i < count; ++i)
            items.add ("{\"startBeat\":" + juce::String ((int) (i % 64)) + "}");
        return "[" + items.joinIntoString (",") + "]";
    };

    // maxNotes is accepted in full, while one note more refuses the whole answer rather than
    // cutting it short.
    EXPECT_EQ (midi::parseGeneratedMidi (answerWith ({}, notes (midi::maxNotes))).notes.size(), midi::maxNotes);
    EXPECT_TRUE (midi::parseGeneratedMidi (answerWith ({}, notes (midi::maxNotes + 1))).notes.empty());
}

//------------------------------------------------------------------------------
// Answers that try to put the file elsewhere, break its timing or overflow its ticks.
struct HostileCase
{
    // fileName is the name the clip must get, and tempoMicroseconds is the tempo event's value;
    // 500000 is 60000000 / 120.
    const char* name;
    juce::String answer;
    const char* fileName;
    int tempoMicroseconds;
};

void PrintTo (const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileAnswer : public ::testing::TestWithParam<HostileCase>
{};

TEST_P (HostileAnswer, LandsInTheFolderWithSaneTiming)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    // The Desktop folder does not exist yet, so writeGeneratedClip has to create it.
    const auto folder = scratch.folder.getChildFile ("Desktop");

    const auto outcome = midi::writeGeneratedClip (c.answer, folder);
    ASSERT_EQ (outcome.result, midi::ClipOutcome::Result::saved) << outcome.chatText;
    EXPECT_EQ (outcome.file.getParentDirectory(), folder);
    EXPECT_EQ (outcome.file.getFileName(), c.fileName);

    // Nothing else appeared anywhere in the scratch tree.
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFiles, true).size(), 1);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (outcome.file.loadFileAsData (bytes));
    const ReadBack file (bytes);
    ASSERT_TRUE (file.ok);
    ASSERT_EQ (file.tempoEvents.size(), 1u);
    EXPECT_NEAR (file.tempoEvents[0].second, c.tempoMicroseconds / 1.0e6, 1.0e-9);

    // Every note-off after (or with) its note-on, nothing before tick 0, nothing past the limit.
    std::map<int, double> onAt;
    // onAt holds the latest on tick for each key. An off must come strictly after it; for a key
    // with no on yet, the map's default of 0.0 is used.
    for (const auto& e : file.notes)
    {
        EXPECT_GE (e.tick, 0.0);
        EXPECT_LE (e.tick, 2 * midi::maxBeats * midi::ticksPerQuarterNote + 1);
        if (e.on)
            onAt[e.note] = e.tick;
        else
            EXPECT_GT (e.tick, onAt[e.note]);
    }
}

// Separators, control characters and keys that are no note name leave the key part empty, as in
// chords--120bpm, and a type outside the known set becomes generated. A bpm is kept only when
// 60000000 / bpm is not zero and fits the three-byte tempo event: 3 gives 20000000 and 60000001
// gives 0, so both fall back to 120, while 4 gives 15000000.
INSTANTIATE_TEST_SUITE_P (
    Answers, HostileAnswer,
    ::testing::Values (
        HostileCase { "KeyWithPathSeparators", answerWith (R"("type":"chord_progression","key":"../../../etc/x")"),
                      "chords--120bpm.mid", 500000 },
        HostileCase { "KeyWithBackslash", answerWith (R"("type":"bass_line","key":"A\\..\\b","isMinor":true)"),
                      "bass-m-120bpm.mid", 500000 },
        HostileCase { "KeyWithControlCharacter", answerWith (R"("type":"bass_line","key":"A\n")"), "bass--120bpm.mid",
                      500000 },
        HostileCase { "KeyThatIsNoNoteName", answerWith (R"("type":"chord_progression","key":"H")"),
                      "chords--120bpm.mid", 500000 },
        HostileCase { "FlatMinorKey", answerWith (R"("type":"chord_progression","key":"Bbm","isMinor":true)"),
                      "chords-Bbm-120bpm.mid", 500000 },
        HostileCase { "TypeWithPath", answerWith (R"("type":"../chord_progression","key":"A")"), "generated-120bpm.mid",
                      500000 },
        HostileCase { "ZeroBpm", answerWith (R"("type":"drum_pattern","bpm":0)"), "drums-120bpm.mid", 500000 },
        HostileCase { "NegativeBpm", answerWith (R"("type":"drum_pattern","bpm":-90)"), "drums-120bpm.mid", 500000 },
        HostileCase { "BpmTooSlowForTheTempoEvent", answerWith (R"("bpm":3)"), "generated-120bpm.mid", 500000 },
        HostileCase { "SlowestWritableBpm", answerWith (R"("bpm":4)"), "generated-4bpm.mid", 15000000 },
        HostileCase { "BpmTooFastForTheTempoEvent", answerWith (R"("bpm":60000001)"), "generated-120bpm.mid", 500000 },
        HostileCase { "HugeBpm", answerWith (R"("bpm":99999999999999)"), "generated-120bpm.mid", 500000 },
        HostileCase { "NegativeStart", answerWith ("", R"([{"noteNumber":60,"startBeat":-4,"durationBeats":1}])"),
                      "generated-120bpm.mid", 500000 },
        HostileCase { "NegativeDuration", answerWith ("", R"([{"noteNumber":60,"startBeat":2,"durationBeats":-1.5}])"),
                      "generated-120bpm.mid", 500000 },
        HostileCase {
            "HugeTimes",
            answerWith (
                "",
                R"([{"noteNumber":60,"startBeat":1e300,"durationBeats":1e308},{"noteNumber":61,"startBeat":3000000000}])"),
            "generated-120bpm.mid", 500000 },
        HostileCase { "InfiniteTime",
                      answerWith ("", R"([{"noteNumber":60,"startBeat":1e999,"durationBeats":-1e999}])"),
                      "generated-120bpm.mid", 500000 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ClipFile, LimitedTimesStayInPlace)
{
    // Start -4 becomes 0 with its one-beat length kept, running from 0 to 480. The negative length
    // at beat 2 becomes no length: on at 960, off at 961.
    const ReadBack file (written (answerWith (
        "",
        R"([{"noteNumber":60,"startBeat":-4,"durationBeats":1},{"noteNumber":62,"startBeat":2,"durationBeats":-1}])")));
    ASSERT_EQ (file.notes.size(), 4u);
    EXPECT_EQ (file.notes[0].tick, 0.0);
    EXPECT_EQ (file.notes[1].tick, 480.0);
    EXPECT_EQ (file.notes[2].tick, 960.0); // no length: the off one tick later, never before the on
    EXPECT_EQ (file.notes[3].tick, 961.0);
    EXPECT_TRUE (file.notes[2].on);
    EXPECT_FALSE (file.notes[3].on);
}

//------------------------------------------------------------------------------
struct NameCase
{
    const char* members;
    const char* fileName;
};

void PrintTo (const NameCase& c, std::ostream* os)
{
    *os << c.members;
}

class ClipName : public ::testing::TestWithParam<NameCase>
{};

TEST_P (ClipName, TellsTypeKeyAndTempo)
{
    EXPECT_EQ (midi::clipFileName (midi::parseGeneratedMidi (answerWith (GetParam().members))), GetParam().fileName);
}

// Chords and bass names carry the key plus m when minor, without doubling an m already in the key,
// while drums and other types carry no key. The type must match exactly in lower case, otherwise
// the name starts with generated.
INSTANTIATE_TEST_SUITE_P (
    Answers, ClipName,
    ::testing::Values (NameCase { R"("type":"chord_progression","key":"A","isMinor":true)", "chords-Am-120bpm.mid" },
                       NameCase { R"("type":"chord_progression","key":"Am","isMinor":true)",
                                  "chords-Am-120bpm.mid" }, // never "Amm"
                       NameCase { R"("type":"bass_line","key":"Bbm","isMinor":true)", "bass-Bbm-120bpm.mid" },
                       NameCase { R"("type":"bass_line","key":"Am","isMinor":false)", "bass-Am-120bpm.mid" },
                       NameCase { R"("type":"chord_progression")", "chords--120bpm.mid" },
                       NameCase { R"("type":"drum_pattern","key":"D","bpm":90)", "drums-90bpm.mid" },
                       NameCase { R"("type":"bass_line","key":"F#","bpm":87)", "bass-F#-87bpm.mid" },
                       NameCase { R"("type":"melody","key":"E")", "generated-120bpm.mid" },
                       NameCase { R"("type":"Chord_Progression","key":"E")", "generated-120bpm.mid" }));

TEST (ClipName, TakenNamesAreNumberedFromTheFirstChoice)
{
    ScratchFolder scratch;
    const auto& folder = scratch.folder;
    const auto answer = answerWith (R"("type":"chord_progression","key":"A","isMinor":true)");

    // Three writes of the same answer give the plain name, then -1, then -2.
    juce::StringArray names;
    for (int i = 0; i < 3; ++i)
        names.add (midi::writeGeneratedClip (answer, folder).file.getFileName());

    EXPECT_EQ (names,
               juce::StringArray ({ "chords-Am-120bpm.mid", "chords-Am-120bpm-1.mid", "chords-Am-120bpm-2.mid" }));

    // A gap is filled from the start.
    folder.getChildFile ("chords-Am-120bpm-1.mid").deleteFile();
    // firstFreeFile counts up from -1 and takes the first missing name, so the deleted -1 is
    // reused even though -2 exists.
    EXPECT_EQ (midi::firstFreeFile (folder, "chords-Am-120bpm.mid").getFileName(), "chords-Am-120bpm-1.mid");
}

TEST (ClipName, ALinkWhereTheClipGoesIsNeverFollowedAndTakesTheNextNumber)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("Desktop");
    const auto elsewhere = scratch.folder.getChildFile ("elsewhere");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto outsideFile = elsewhere.getChildFile ("kept.txt");
    ASSERT_TRUE (outsideFile.replaceWithText ("kept"));

    // One link that leads nowhere yet, one to a file outside the folder.
    ASSERT_TRUE (
        elsewhere.getChildFile ("planted.mid").createSymbolicLink (folder.getChildFile ("drums-120bpm.mid"), false));
    ASSERT_TRUE (outsideFile.createSymbolicLink (folder.getChildFile ("drums-120bpm-1.mid"), false));

    // Both link names count as taken, even the one that points nowhere, so the next number is -2.
    EXPECT_EQ (midi::firstFreeFile (folder, "drums-120bpm.mid").getFileName(), "drums-120bpm-2.mid");

    const auto outcome = midi::writeGeneratedClip (answerWith (R"("type":"drum_pattern")"), folder);
    EXPECT_EQ (outcome.result, midi::ClipOutcome::Result::saved);
    EXPECT_EQ (outcome.file, folder.getChildFile ("drums-120bpm-2.mid"));
    EXPECT_TRUE (outcome.file.existsAsFile());
    EXPECT_FALSE (outcome.file.isSymbolicLink());

    // The dangling link was not followed to create a file outside the folder, and the outside file
    // was not written through the other link.
    EXPECT_FALSE (elsewhere.getChildFile ("planted.mid").exists());
    EXPECT_EQ (outsideFile.loadFileAsString(), "kept");
    EXPECT_TRUE (folder.getChildFile ("drums-120bpm.mid").isSymbolicLink());
}

//------------------------------------------------------------------------------
TEST (ClipWrite, OutcomesAndTheirTexts)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("Desktop"); // a new user's home has none

    const auto saved = midi::writeGeneratedClip (answerWith (R"("type":"drum_pattern")"), folder);
    EXPECT_EQ (saved.result, midi::ClipOutcome::Result::saved);
    EXPECT_TRUE (saved.file.existsAsFile());
    EXPECT_EQ (saved.statusText, "MIDI saved!");
    EXPECT_EQ (saved.chatText,
               "Generated MIDI file saved to Desktop:\n**drums-120bpm.mid**\n\nDrag it into " + midi::dawName()
                   + " to use it!");
#if JUCE_MAC
    EXPECT_EQ (midi::dawName(), "Logic Pro");
#else
    EXPECT_EQ (midi::dawName(), "your DAW");
#endif

    const juce::String noNotes ("  {\"type\":\"melody\",\"notes\":[]}\n");
    const auto invalid = midi::writeGeneratedClip (noNotes, folder);
    EXPECT_EQ (invalid.result, midi::ClipOutcome::Result::invalid);
    EXPECT_EQ (invalid.statusText, "Invalid MIDI data");
    // The text quotes the answer exactly as it arrived, leading spaces and trailing newline
    // included.
    EXPECT_EQ (invalid.chatText, "Sorry, I couldn't generate valid MIDI data. Here's what I received:\n\n" + noNotes);

    // A folder in the way of the name: not numbered past, cannot be opened.
    folder.getChildFile ("drums-120bpm-1.mid").createDirectory();
    // The plain name is already taken by the saved clip, so -1 is chosen. Because -1 is a
    // directory, opening it fails and the outcome is saveFailed.
    const auto blocked = midi::writeGeneratedClip (answerWith (R"("type":"drum_pattern")"), folder);
    EXPECT_EQ (blocked.result, midi::ClipOutcome::Result::saveFailed);
    EXPECT_EQ (blocked.statusText, "Save failed");
    EXPECT_EQ (blocked.chatText, "Failed to save MIDI file to Desktop.");
}

// A disk that fills up after the first bytes.
class FailingAfter : public juce::OutputStream
{
public:
    // Wraps a FileOutputStream and refuses any write that would take the running total past
    // byteLimit, as a full disk would; writes before that go through.
    FailingAfter (const juce::File& file, size_t byteLimit) : inner (file), limit (byteLimit) {}

    void flush() override { inner.flush(); }
    bool setPosition (juce::int64 p) override { return inner.setPosition (p); }
    juce::int64 getPosition() override { return inner.getPosition(); }

    bool write (const void* data, size_t size) override
    {
        if (writtenSoFar + size > limit)
            return false;
        writtenSoFar += size;
        return inner.write (data, size);
    }

private:
    juce::FileOutputStream inner;
    size_t limit;
    size_t writtenSoFar = 0;
};

TEST (ClipWrite, AWriteThatFailsAfterOpeningLeavesNoFile)
{
    ScratchFolder scratch;
    const auto answer =
        answerWith (R"("type":"drum_pattern")", R"([{"noteNumber":36},{"noteNumber":38,"startBeat":1}])");

    // 0 refuses the first write, 10 stops inside the 14-byte header, and 30 stops inside the
    // track.
    for (size_t limit : { size_t (0), size_t (10), size_t (30) })
    {
        juce::File opened;
        // The stream factory lets the test record which file was opened and hand back a failing
        // stream in place of a real one.
        const auto outcome = midi::writeGeneratedClip (answer, scratch.folder,
                                                       [&] (const juce::File& file)
                                                       {
                                                           opened = file;
                                                           return std::make_unique<FailingAfter> (file, limit);
                                                       });

        EXPECT_EQ (outcome.result, midi::ClipOutcome::Result::saveFailed) << limit;
        EXPECT_EQ (outcome.statusText, "Save failed");
        // The text says Desktop even though the scratch folder has another name.
        EXPECT_EQ (outcome.chatText, "Failed to save MIDI file to Desktop.");
        EXPECT_EQ (opened, scratch.folder.getChildFile ("drums-120bpm.mid"));
        // The partly written file is removed, so a failed save leaves nothing behind.
        EXPECT_FALSE (opened.exists()) << limit;
    }
}
} // namespace
