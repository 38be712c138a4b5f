/*
 * Runs the built clip command-line tool as a child process and checks its exit codes and printed
 * output against the plug-in's own clip writer. runClipTool starts the tool with the given
 * arguments and returns stdout and stderr together with the exit code. The codes checked are 0 for
 * a saved clip, 1 for an answer with no usable notes, and 2 for missing arguments or a missing
 * answer file.
 */
#include "TestSupport.h"
#include "midi/GeneratedMidiFile.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::ScratchFolder;

struct ToolRun
{
    juce::String output;
    // 255 remains when the process never starts, so a failed launch matches none of the codes the
    // tests expect.
    juce::uint32 exitCode = 255;
};

ToolRun runClipTool (const juce::StringArray& arguments)
{
    juce::StringArray command { QUORVANE_CLIP_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    ToolRun run;
    run.output = process.readAllProcessOutput();
    // All output is read first, then the test waits at most ten seconds for the exit.
    process.waitForProcessToFinish (10000);
    run.exitCode = process.getExitCode();
    return run;
}

TEST (ClipTool, WritesTheClipThePluginWouldAndPrintsItsName)
{
    ScratchFolder scratch;
    const auto answer = scratch.folder.getChildFile ("answer.txt");
    const juce::String text ("```json\n{\"type\":\"bass_line\",\"bpm\":87,\"key\":\"F#\",\"isMinor\":true,"
                             "\"notes\":[{\"noteNumber\":42,\"startBeat\":0,\"durationBeats\":2}]}\n```\n");
    ASSERT_TRUE (answer.replaceWithText (text));
    const auto out = scratch.folder.getChildFile ("clips");

    const auto first = runClipTool ({ answer.getFullPathName(), "--out", out.getFullPathName() });
    EXPECT_EQ (first.exitCode, 0u);
    EXPECT_EQ (first.output.trim(), "bass-F#m-87bpm.mid");

    // Run again on the same answer, the first name is taken, so the tool numbers the next file -1.
    const auto second = runClipTool ({ answer.getFullPathName(), "--out", out.getFullPathName() });
    EXPECT_EQ (second.output.trim(), "bass-F#m-87bpm-1.mid");

    // Byte for byte what the plug-in writes from the same answer.
    ScratchFolder plugin;
    const auto written = midi::writeGeneratedClip (text, plugin.folder);
    juce::MemoryBlock fromTool, fromPlugin;
    ASSERT_TRUE (out.getChildFile ("bass-F#m-87bpm.mid").loadFileAsData (fromTool));
    ASSERT_TRUE (written.file.loadFileAsData (fromPlugin));
    // Compared with what midi::writeGeneratedClip writes into a separate folder from the same
    // text.
    EXPECT_EQ (fromTool, fromPlugin);
}

TEST (ClipTool, AnAnswerWithoutNotesFailsWithTheInvalidOutcome)
{
    ScratchFolder scratch;
    const auto answer = scratch.folder.getChildFile ("answer.txt");
    ASSERT_TRUE (answer.replaceWithText ("Sorry, no MIDI today."));

    const auto run =
        runClipTool ({ answer.getFullPathName(), "--out", scratch.folder.getChildFile ("clips").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1u);
    EXPECT_TRUE (run.output.contains ("Invalid MIDI data"));
    // A refused answer does not even create the output folder.
    EXPECT_FALSE (scratch.folder.getChildFile ("clips").exists());

    // JSON nested 100,000 deep overflowed the tool's stack (exit 139).
    ASSERT_TRUE (answer.replaceWithText (juce::String::repeatedString ("[", 100000)));
    const auto deep =
        runClipTool ({ answer.getFullPathName(), "--out", scratch.folder.getChildFile ("clips").getFullPathName() });
    EXPECT_EQ (deep.exitCode, 1u);
    EXPECT_TRUE (deep.output.contains ("Invalid MIDI data"));

    // No arguments, or an answer file that does not exist, give exit code 2, which is distinct
    // from an unreadable answer.
    EXPECT_EQ (runClipTool ({}).exitCode, 2u);
    EXPECT_EQ (runClipTool ({ scratch.folder.getChildFile ("missing.txt").getFullPathName() }).exitCode, 2u);
}
} // namespace
