/*
 * Checks how a turn treats the track's live input when it is silent. The table drives
 * ai::liveInputUse with every combination of silence, an imported file and Analyze versus a
 * question. A second test checks that ai::liveMetricsForPrompt replaces the feature figures with a
 * SILENT note. A third checks that ai::noSignalNotice says what to do next, and that
 * ChatNotices::answerPart keeps that notice out of the answer text.
 */
#include "ai/SilentInput.h"
#include "chat/ChatNotices.h"

#include <gtest/gtest.h>

namespace
{
using ai::LiveInputUse;

// One row of the table: the three flags, passed to liveInputUse in the order they are declared,
// and the result expected from them.
struct UseCase
{
    const char* name;
    bool silent, importedFile, analyze;
    LiveInputUse expected;
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo (const UseCase& c, std::ostream* os)
{
    *os << c.name;
}

class SilentLiveInput : public ::testing::TestWithParam<UseCase>
{};

TEST_P (SilentLiveInput, DecidesWhatATurnSends)
{
    const auto& c = GetParam();
    EXPECT_EQ (ai::liveInputUse (c.silent, c.importedFile, c.analyze), c.expected) << c.name;
}

// Only a silent Analyze with no imported file sends nothing. A silent turn of any other kind sends
// the live input marked silent, and a turn that is not silent sends the figures.
INSTANTIATE_TEST_SUITE_P (
    Table, SilentLiveInput,
    ::testing::Values (
        UseCase { "Analyze while the track plays", false, false, true, LiveInputUse::liveFigures },
        UseCase { "question while the track plays", false, true, false, LiveInputUse::liveFigures },
        UseCase { "Analyze of silence, no file: nothing sent", true, false, true, LiveInputUse::nothingSent },
        UseCase { "Analyze of silence with a file", true, true, true, LiveInputUse::liveMarkedSilent },
        UseCase { "question in silence, no file", true, false, false, LiveInputUse::liveMarkedSilent },
        UseCase { "question in silence with a file", true, true, false, LiveInputUse::liveMarkedSilent }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (SilentLiveInput, PromptSaysSilentInsteadOfGivingTheFiguresOfSilence)
{
    // Figures like those of a silent input, so the test can check that they are dropped rather
    // than passed on.
    const juce::String featureText ("{\"rms_db\": -60.0, \"peak_db\": -60.0, \"tempo_bpm\": 0}");

    // With liveFigures the feature text is returned unchanged, whatever the file flag is.
    EXPECT_EQ (ai::liveMetricsForPrompt (featureText, LiveInputUse::liveFigures, false), featureText);

    const auto withFile = ai::liveMetricsForPrompt (featureText, LiveInputUse::liveMarkedSilent, true);
    EXPECT_TRUE (withFile.startsWith ("SILENT (no signal on the track's input for the last 5 seconds"));
    EXPECT_TRUE (withFile.contains ("Review the imported audio file below"));
    EXPECT_FALSE (withFile.contains ("rms_db"));

    // With no file, the SILENT note must not point to an imported file that does not exist.
    const auto withoutFile = ai::liveMetricsForPrompt (featureText, LiveInputUse::liveMarkedSilent, false);
    EXPECT_TRUE (withoutFile.startsWith ("SILENT ("));
    EXPECT_FALSE (withoutFile.contains ("imported"));
}

TEST (SilentLiveInput, NoticeSaysWhatToDoAndStaysOutOfTheConversation)
{
    EXPECT_EQ (ai::noSignalNotice (false), "No signal: play your track, or Import a file");

    // The Standalone app starts with its input muted: how to pick and unmute one.
    const auto standalone = ai::noSignalNotice (true);
    EXPECT_TRUE (standalone.startsWith ("No signal: play your track, or Import a file.\n\n"));
    for (const auto* step : { "Settings...", "Options > Audio/MIDI Settings...", "\"Input:\"",
                              "\"Active input channels:\"", "untick \"Mute audio input\"", "headphones" })
        EXPECT_TRUE (standalone.contains (step)) << step;

    // Both notices, posted as assistant messages, must give an empty answer part so they never
    // count as a reply.
    for (const auto& notice : { ai::noSignalNotice (false), standalone })
    {
        ChatMessage message;
        message.role = "assistant";
        message.content = notice;
        EXPECT_EQ (ChatNotices::answerPart (message), juce::String());
    }
}
}
