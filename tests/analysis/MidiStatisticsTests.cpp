/*
 * Tests analysis::MidiNoteStatistics, which gathers note-ons from MIDI buffers through addEvents
 * and turns them into figures each time figuresForAnalysedBlock reports an analysed block, and the
 * same figures as they reach the processor's snapshot. A table fixes the counting rules within one
 * block: note-ons with a velocity count on any channel, while velocity 0, note-offs and other
 * messages do not. The window tests show that gathered notes stay in the figures across blocks
 * until the window restarts, that blocks without notes do not move it, that quiet blocks gather
 * notes without publishing them, and that each processor instance keeps its own window.
 */
#include "AnalysisFixtures.h"
#include "analysis/MidiStatistics.h"

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
using juce::MidiMessage;

struct MidiCase
{
    const char* name;
    std::vector<MidiMessage> messages;
    analysis::MidiFigures expected;
};

std::ostream& operator<< (std::ostream& os, const MidiCase& c)
{
    return os << c.name;
}

constexpr double rate = 48000.0;
// 48000 / 2048 = 23.4375 notes per second for each note; the expected rate uses 2048 samples, not
// the 512-sample block passed to figuresForAnalysedBlock below.
constexpr float perFrame = (float) (rate / 2048.0); // notes per second per note counted

class MidiFiguresOf : public ::testing::TestWithParam<MidiCase>
{};

TEST_P (MidiFiguresOf, NoteOnsWithAVelocity)
{
    const auto& param = GetParam();
    analysis::MidiNoteStatistics statistics;
    juce::MidiBuffer midi;
    // Each message gets its own sample position 0, 1, 2…, so the buffer keeps them in table order.
    int position = 0;
    for (const auto& message : param.messages)
        midi.addEvent (message, position++);
    statistics.addEvents (midi);

    // Called once, so these are the figures of the first analysed block after the events were
    // added.
    const auto figures = statistics.figuresForAnalysedBlock (512, rate);
    const auto& expected = param.expected;
    EXPECT_EQ (figures.noteCount, expected.noteCount);
    EXPECT_FLOAT_EQ (figures.notesPerSec, expected.notesPerSec);
    EXPECT_FLOAT_EQ (figures.avgVelocity, expected.avgVelocity);
    EXPECT_FLOAT_EQ (figures.velocityRange, expected.velocityRange);
    EXPECT_EQ (figures.lowestNote, expected.lowestNote);
    EXPECT_EQ (figures.highestNote, expected.highestNote);
    EXPECT_EQ (figures.hasMidi, expected.hasMidi);
}

// Worked expectations: the triad averages (40 + 80 + 120) / 3 = 80 with range 120 − 40 = 80; the
// two-channel case averages (10 + 127) / 2 = 68.5 with range 117; a single counted note has range
// 0; with nothing counted, lowest and highest are −1 and hasMidi is false.
INSTANTIATE_TEST_SUITE_P (
    Table, MidiFiguresOf,
    ::testing::Values (
        MidiCase { "no events", {}, { 0, 0.0f, 0.0f, 0.0f, -1, -1, false } },
        MidiCase { "a C major triad at 40, 80, 120",
                   { MidiMessage::noteOn (1, 60, (juce::uint8) 40), MidiMessage::noteOn (1, 64, (juce::uint8) 80),
                     MidiMessage::noteOn (1, 67, (juce::uint8) 120) },
                   { 3, 3 * perFrame, 80.0f, 80.0f, 60, 67, true } },
        MidiCase { "every channel counts",
                   { MidiMessage::noteOn (16, 30, (juce::uint8) 10), MidiMessage::noteOn (9, 100, (juce::uint8) 127) },
                   { 2, 2 * perFrame, 68.5f, 117.0f, 30, 100, true } },
        MidiCase { "velocity 0 and note-offs are ignored",
                   { MidiMessage::noteOn (1, 20, (juce::uint8) 0), MidiMessage::noteOff (1, 10, (juce::uint8) 64),
                     MidiMessage::noteOn (1, 72, (juce::uint8) 90) },
                   { 1, perFrame, 90.0f, 0.0f, 72, 72, true } },
        MidiCase { "other messages are ignored",
                   { MidiMessage::controllerEvent (1, 64, 127), MidiMessage::pitchWheel (1, 9000),
                     MidiMessage::aftertouchChange (1, 60, 100), MidiMessage::programChange (1, 5) },
                   { 0, 0.0f, 0.0f, 0.0f, -1, -1, false } }));

// ----------------------------------------------------------------------------

juce::MidiBuffer triad()
{
    // The triad at velocities 40, 80 and 120 that the window tests add, at sample positions 0 to
    // 2.
    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::noteOn (1, 60, (juce::uint8) 40), 0);
    midi.addEvent (MidiMessage::noteOn (1, 64, (juce::uint8) 80), 1);
    midi.addEvent (MidiMessage::noteOn (1, 67, (juce::uint8) 120), 2);
    return midi;
}

// At 48 kHz in blocks of 4800, two seconds are 20 blocks: the window restarts
// after the 21st block that reports notes, which still reports them.
TEST (MidiWindow, RestartsAfterTwoSecondsOfAnalysedBlocksWithNotes)
{
    analysis::MidiNoteStatistics statistics;
    statistics.addEvents (triad());

    // Each 4800-sample block is 0.1 s at 48 kHz; ASSERT stops at the first block that drops the
    // notes and names it.
    for (int block = 1; block <= 21; ++block)
        ASSERT_EQ (statistics.figuresForAnalysedBlock (4800, rate).noteCount, 3) << "block " << block;

    // The 22nd call falls in the new window, into which nothing has been added, so it reports no
    // MIDI at all.
    EXPECT_FALSE (statistics.figuresForAnalysedBlock (4800, rate).hasMidi);

    // The new window starts from scratch.
    juce::MidiBuffer one;
    one.addEvent (MidiMessage::noteOn (1, 90, (juce::uint8) 10), 0);
    statistics.addEvents (one);
    // Only the note added after the restart counts: the lowest note is 90 rather than the triad's
    // 60, and one velocity gives a range of 0.
    const auto figures = statistics.figuresForAnalysedBlock (4800, rate);
    EXPECT_EQ (figures.noteCount, 1);
    EXPECT_EQ (figures.lowestNote, 90);
    EXPECT_FLOAT_EQ (figures.velocityRange, 0.0f);
}

TEST (MidiWindow, BlocksWithoutNotesDoNotAdvanceIt)
{
    analysis::MidiNoteStatistics statistics;
    // A hundred empty blocks, ten seconds, pass first; the triad added afterwards still lasts all
    // 21 blocks, so those empty blocks used up none of the window.
    for (int block = 0; block < 100; ++block)
        statistics.figuresForAnalysedBlock (4800, rate);

    statistics.addEvents (triad());
    for (int block = 1; block <= 21; ++block)
        ASSERT_TRUE (statistics.figuresForAnalysedBlock (4800, rate).hasMidi) << "block " << block;
}

// Through the processor: notes count in quiet blocks too, but only analysed
// blocks publish them and move the window.
TEST (MidiWindow, QuietBlocksCountNotesButDoNotPublish)
{
    PreparedProcessor host (2, 2, rate, 4800);
    auto quiet = makeBlock (2, 4800, [] (int, int) { return 0.0f; });
    auto loud = makeBlock (2, 4800, [] (int, int i) { return 0.3f * (float) std::sin (i * 0.05); });

    host.midi = triad();
    // A silent block is not analysed, so it publishes no MIDI although the triad arrives with it;
    // the 30 silent blocks that follow, three seconds, neither publish nor use up the window.
    EXPECT_FALSE (host.process (quiet).hasMidi);
    host.midi.clear();
    for (int block = 0; block < 30; ++block)
        EXPECT_FALSE (host.process (quiet).hasMidi);

    // The first loud block is analysed and publishes the notes gathered during the quiet block,
    // with the triad's figures and the same per-2048-sample rate.
    const auto snapshot = host.process (loud);
    EXPECT_TRUE (snapshot.hasMidi);
    EXPECT_EQ (snapshot.noteCount, 3);
    EXPECT_FLOAT_EQ (snapshot.avgVelocity, 80.0f);
    EXPECT_FLOAT_EQ (snapshot.velocityRange, 80.0f);
    EXPECT_EQ (snapshot.lowestNote, 60);
    EXPECT_EQ (snapshot.highestNote, 67);
    EXPECT_FLOAT_EQ (snapshot.notesPerSec, 3.0f * perFrame);
}

// Two instances of the plug-in, as on two tracks: each keeps its own window.
TEST (MidiWindow, EachInstanceKeepsItsOwn)
{
    PreparedProcessor first (2, 2, rate, 4800), second (2, 2, rate, 4800);
    auto loud = makeBlock (2, 4800, [] (int, int i) { return 0.3f * (float) std::sin (i * 0.05); });

    first.midi = triad();
    second.midi = triad();
    // Each instance's first analysed block counts as its block 1, which is why the loop below
    // starts at 2.
    first.process (loud);
    second.process (loud);
    first.midi.clear();
    second.midi.clear();

    // Interleaved as a host would run them: 42 blocks in all, 21 each.
    for (int block = 2; block <= 21; ++block)
    {
        ASSERT_TRUE (first.process (loud).hasMidi) << "first, block " << block;
        ASSERT_TRUE (second.process (loud).hasMidi) << "second, block " << block;
    }

    // Each instance reaches its own 22nd analysed block here, so both restart together; had they
    // shared a window, the interleaved calls would have exhausted it half-way through the loop.
    EXPECT_FALSE (first.process (loud).hasMidi);
    EXPECT_FALSE (second.process (loud).hasMidi);
}
} // namespace
