/*
 * Tests what the editor sends to the AI when the live analysis has heard nothing. The fixture is
 * built with a false argument and no track played, so the live figures start silent. Each test
 * then plays the track, fills in an imported file's figures, or leaves both alone, and checks the
 * system prompt or turns of the server's last request. Analyze with no signal and no file posts a
 * notice and sends nothing. A typed question is still sent, with the live figures marked silent.
 */
#include "ai/SilentInput.h"
#include "editor/ConversationFixture.h"

namespace
{
using testing_support::ConversationFixture;
namespace replies = testing_support::provider_replies;

// A Standalone app with its input muted, or a host whose transport has not run: the
// live analysis has heard nothing.
class SilentInput : public ConversationFixture
{
protected:
    // Unlike the other conversation fixtures, this one is built with false, and the tests that
    // need a signal call playTrack themselves.
    SilentInput() : ConversationFixture (false)
    {
        useProvider (AIProvider::OpenAI);
        server.replyWith ({ 200, replies::openAIAnswer ("Sure.") });
    }

    // Reads the system prompt out of the last request body, in OpenAI's layout.
    juce::String sentSystemPrompt() const
    {
        return testing_support::systemPromptOf (juce::JSON::parse (juce::String (server.lastRequest().body)),
                                                AIProvider::OpenAI);
    }

    // Sets the fields an import leaves on the editor; key root 9 with isMinor reads as "A minor"
    // and bpm 92 as "92 BPM" in the prompt.
    void importFile()
    {
        editor->hasImportedAudio = true;
        editor->importedAudioFileName = "demo.wav";
        editor->importedAudioDuration = 183.4f;
        editor->importedAudioRmsDb = -12.0f;
        editor->importedAudioBpm = 92.0f;
        editor->importedAudioKeyRoot = 9;
        editor->importedAudioIsMinor = true;
    }
};

TEST_F (SilentInput, AnalyzeWithNothingHeardAndNoFileSaysSoAndSendsNothing)
{
    editor->analyzeButton.triggerClick();
    testing_support::pumpMessages (200);

    // The same notice goes to the status label and, as an assistant message, into the chat.
    EXPECT_EQ (editor->statusLabel.getText(), "No signal: play your track, or Import a file");
    ASSERT_EQ (editor->chatMessages.size(), 1u);
    EXPECT_EQ (editor->chatMessages[0].role, "assistant");
    EXPECT_EQ (editor->chatMessages[0].content, "No signal: play your track, or Import a file");
    EXPECT_FALSE (editor->isProcessing);
    EXPECT_TRUE (editor->analyzeButton.isEnabled());
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (SilentInput, AnalyzeOnceTheTrackPlaysSendsTheLiveFigures)
{
    testing_support::playTrack (processor);

    editor->analyzeButton.triggerClick(); // a click arrives through the message loop
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! server.requests().empty(); }));
    ASSERT_TRUE (waitForReply());

    // The prompt carries the processor's feature JSON exactly as getFeatureJSON returns it.
    EXPECT_TRUE (sentSystemPrompt().contains ("- Live Metrics: " + processor.getFeatureJSON()));
}

TEST_F (SilentInput, AnalyzeWithAnImportedFileSendsItsFiguresAndMarksTheLiveOnesSilent)
{
    importFile();

    editor->analyzeButton.triggerClick(); // a click arrives through the message loop
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! server.requests().empty(); }));
    ASSERT_TRUE (waitForReply());

    const auto prompt = sentSystemPrompt();
    EXPECT_TRUE (prompt.contains ("- Live Metrics: SILENT (no signal on the track's input for the last 5 seconds"));
    EXPECT_TRUE (prompt.contains ("Review the imported audio file below"));
    // With the live input silent, its feature JSON is left out even though a file was imported.
    EXPECT_FALSE (prompt.contains (processor.getFeatureJSON()));
    EXPECT_TRUE (prompt.contains (
        "## IMPORTED AUDIO FILE\nThe user has imported an audio file for analysis:\n- File: demo.wav"));
    EXPECT_TRUE (prompt.contains ("- Detected Key: A minor\n- Detected Tempo: 92 BPM"));
}

TEST_F (SilentInput, ATypedQuestionStillGoesWithTheLiveFiguresMarkedSilent)
{
    editor->callOpenAI ("How do I make vocals sit better?");
    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (waitForReply());

    // A typed question is not blocked by silence; only its live figures are marked so.
    EXPECT_TRUE (sentSystemPrompt().contains ("- Live Metrics: SILENT ("));
    EXPECT_EQ (editor->chatMessages.front().content, "How do I make vocals sit better?");
}

TEST_F (SilentInput, TheNoticeIsNeverSentBackAsTheAIsWords)
{
    // Posts the no-signal notice as an assistant message; the request after playing has a single
    // turn, so the notice is kept out of the history sent.
    editor->analyzeButton.triggerClick();
    testing_support::pumpMessages (100);
    testing_support::playTrack (processor);
    editor->callOpenAI ("and now?");
    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (waitForReply());

    const auto turns =
        testing_support::turnsOf (juce::JSON::parse (juce::String (server.lastRequest().body)), AIProvider::OpenAI);
    ASSERT_EQ (turns.size(), 1u);
    EXPECT_EQ (turns[0].second, "and now?");
}
}
