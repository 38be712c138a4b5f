/*
 * Drives the plugin editor through streamed provider answers against a fake server, using fixture
 * helpers to pick a provider, queue a reply, open and close the window and pump messages. Each
 * test checks the window while text arrives (pending bubble, status line, Stop in Send's place)
 * and what the stored chat holds afterwards. The stored history from a streamed answer is compared
 * with the history the same answer leaves when it arrives whole. Other tests cover how an answer
 * ends early: Stop, a broken connection, a provider error event, closing the window and Clear. A
 * last test checks that a long chat is trimmed to the context budget when sent.
 */
#include "ai/ContextBudget.h"
#include "chat/ChatHistoryText.h"
#include "editor/ConversationFixture.h"

namespace
{
using testing_support::ConversationFixture;
using testing_support::FakeProviderServer;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

// Pieces sent one event each; joined, they give wholeAnswer exactly, so the streamed and whole
// replies carry the same text.
const std::vector<juce::String> answerPieces { "## Low end\n", "Cut **2 dB** at 250 Hz", " on the bass bus.\n",
                                               "- Then widen the pads." };
const juce::String wholeAnswer = "## Low end\nCut **2 dB** at 250 Hz on the bass bus.\n- Then widen the pads.";

class EditorStreaming : public ConversationFixture
{
protected:
    // Builds a 200 reply that sends events one at a time, delayMs apart, and with drop set breaks
    // the connection instead of ending it.
    FakeProviderServer::Reply slowStream (std::vector<std::string> events, int delayMs = 150, bool drop = false)
    {
        return { 200, "", "", 0, false, {}, std::move (events), delayMs, drop };
    }

    ChatMessageComponent* pendingBubble()
    {
        auto& list = editor->chatList;
        // The last bubble counts as the growing answer only while the list reports one pending;
        // otherwise nullptr, so the waits below keep polling instead of reading the question's
        // bubble.
        return list.hasPendingAnswer() ? list.getBubble (list.getNumBubbles() - 1) : nullptr;
    }

    bool waitForBubbleText (const juce::String& text)
    {
        // Polls up to 5000 ms, calling pendingBubble again on each check because the bubble can
        // appear or change between pumps.
        return pumpMessagesUntil (
            [&] { return pendingBubble() != nullptr && pendingBubble()->getMessageText() == text; }, 5000);
    }

    // An answer that shows shownText and would then go on for half a minute before its
    // last endEvents events.
    void startLingeringAnswer (AIProvider provider, std::vector<std::string> events, size_t endEvents,
                               const juce::String& shownText)
    {
        useProvider (provider);
        // Holds back the last endEvents events behind 300 lines with no text; at 100 ms apart that
        // is 300 × 100 ms = 30 s, far longer than any test waits.
        events.insert (events.end() - (std::ptrdiff_t) endEvents, 300, ": still thinking\n\n");
        server.replyWith (slowStream (events, 100));

        editor->callOpenAI ("Anything?");
        ASSERT_TRUE (waitForBubbleText (shownText));
    }
};

struct ProviderCase
{
    const char* name;
    AIProvider provider;
    // Turns the answer pieces into that provider's stream events.
    std::vector<std::string> (*stream) (const std::vector<juce::String>&);
    // Builds that provider's reply body for the answer given whole, used for the comparison after
    // the streamed run.
    std::string (*whole) (const juce::String&);
};

// Lets gtest print a failing case by its name.
void PrintTo (const ProviderCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamedAnswerInTheWindow : public EditorStreaming, public ::testing::WithParamInterface<ProviderCase>
{};

TEST_P (StreamedAnswerInTheWindow, GrowsItsBubbleAndStoresWhatAWholeAnswerWould)
{
    const auto& c = GetParam();
    useProvider (c.provider);
    server.replyWith (slowStream (c.stream (answerPieces)));

    editor->callOpenAI ("How is the low end?");

    // No bubble before the first text; then one that grows while the status line
    // keeps thinking and Stop stands where Send was.
    EXPECT_FALSE (editor->chatList.hasPendingAnswer());
    ASSERT_TRUE (waitForBubbleText ("## Low end\n"));
    EXPECT_TRUE (editor->isProcessing);
    // Only the question is in the chat while the answer streams; the answer joins it when the
    // stream ends.
    EXPECT_EQ (editor->chatMessages.size(), 1u);
    EXPECT_TRUE (editor->stopButton.isVisible());
    EXPECT_FALSE (editor->sendButton.isVisible());
    // Stop takes exactly Send's place rather than sitting beside it.
    EXPECT_EQ (editor->stopButton.getBounds(), editor->sendButton.getBounds());

    ASSERT_TRUE (waitForBubbleText ("## Low end\nCut **2 dB** at 250 Hz"));
    // After the bubble grows, its height is kept at the preferred height for its width, so no text
    // is clipped.
    EXPECT_EQ (pendingBubble()->getHeight(), pendingBubble()->getPreferredHeight (pendingBubble()->getWidth()));
    // The view shows the rendered text, not the markdown: "## Low end" becomes "Low end" and "**2
    // dB**" becomes "2 dB".
    EXPECT_EQ (pendingBubble()->getTextView().getText(), "Low end\nCut 2 dB at 250 Hz");
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Thinking"));

    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (editor->statusLabel.getText(), "Ready");
    EXPECT_FALSE (editor->stopButton.isVisible());
    EXPECT_TRUE (editor->sendButton.isVisible());
    EXPECT_FALSE (editor->chatList.hasPendingAnswer());
    // Two bubbles: the question and the finished answer, no longer pending.
    ASSERT_EQ (editor->chatList.getNumBubbles(), 2);

    // The stored chat, reopened, is exactly what the same answer given whole leaves.
    const auto streamedHistory = processor.chatHistory;
    close();
    // Starts the whole-answer run from an empty chat, as the streamed run did, so both histories
    // can be compared.
    processor.chatHistory = {};
    open();
    server.replyWith ({ 200, c.whole (wholeAnswer) });
    editor->callOpenAI ("How is the low end?");
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (streamedHistory, processor.chatHistory);

    close();
    // Puts the streamed history back so the reopened window rebuilds its messages from it.
    processor.chatHistory = streamedHistory;
    open();
    ASSERT_EQ (editor->chatMessages.size(), 2u);
    // The stored answer is the pieces joined with nothing added between them.
    EXPECT_EQ (editor->chatMessages[1].content, wholeAnswer);
}

// The name generator uses each case's name, so test names end in OpenAI, Anthropic or Google.
INSTANTIATE_TEST_SUITE_P (
    Providers, StreamedAnswerInTheWindow,
    ::testing::Values (ProviderCase { "OpenAI", AIProvider::OpenAI, replies::openAIStream, replies::openAIAnswer },
                       ProviderCase { "Anthropic", AIProvider::Anthropic, replies::anthropicStream,
                                      replies::anthropicAnswerAfterThinking },
                       ProviderCase { "Google", AIProvider::Google, replies::googleStream,
                                      replies::googleAnswerAfterThought }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//------------------------------------------------------------------------------
// The window while a formatted answer streams in; the image is left in test-artifacts.
TEST_F (EditorStreaming, WindowWhileAnAnswerStreamsIn)
{
    useProvider (AIProvider::Google);
    auto events =
        replies::googleStream ({ "# Mix check\nHEALTH: 7\n## Low end\n",
                                 "The kick and bass **fight around 60 Hz**; the pads are *a little* wide.\n",
                                 "1. Cut **2 dB** at 250 Hz with `EQ Eight`\n2. Add a *gentle* shelf above 8 kHz\n",
                                 "| Band | Now | Target |\n|---|---|---|\n| Low | -9 dB | -12 dB |\n", "never shown" });
    // Stalls before the final event: 300 × 60 ms = 18 s of lines with no text, long enough to take
    // the snapshot and press Stop. These lines end in CRLF, unlike the other tests.
    events.insert (events.end() - 1, 300, ": still thinking\r\n\r\n");
    server.replyWith (slowStream (events, 60));

    editor->callOpenAI ("How does the mix sit?");
    // Waits until the table row has arrived, the last piece the snapshot shows.
    ASSERT_TRUE (pumpMessagesUntil (
        [this] { return pendingBubble() != nullptr && pendingBubble()->getMessageText().contains ("| Low |"); }, 5000));

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "editor-streaming.png");

    // Stop, in red, where Send was; the growing answer is in view.
    const auto stop = editor->stopButton.getBounds();
    // Samples 4 px inside Stop's left edge at its vertical centre and allows a colour distance of
    // up to 60 from the red.
    EXPECT_TRUE (
        testing_support::coloursNear (image.getPixelAt (stop.getX() + 4, stop.getCentreY()), Colors::accentRed, 60));
    auto& list = editor->chatList;
    // The bubble's bottom edge in the list's coordinates; with 8 px to spare below it, the growing
    // answer is scrolled into view.
    const auto bubbleBottom =
        list.getLocalPoint (pendingBubble(), juce::Point<int> (0, pendingBubble()->getHeight())).y;
    EXPECT_LE (bubbleBottom + 8, list.getHeight());
    EXPECT_EQ (pendingBubble()->getHeight(), pendingBubble()->getPreferredHeight (pendingBubble()->getWidth()));

    editor->stopButton.onClick();
    // Stopping here leaves the partial answer stored with the stopped mark at its end.
    EXPECT_TRUE (editor->chatMessages.back().content.endsWith ("*(stopped)*"));
}

TEST_F (EditorStreaming, StopEndsTheAnswerAtOnceAndKeepsWhatArrivedMarked)
{
    // Holds back the last 3 events, so the two pieces show and the stream then stalls.
    startLingeringAnswer (AIProvider::Anthropic, replies::anthropicStream ({ "Cut 2 dB", " at 250 Hz" }), 3,
                          "Cut 2 dB at 250 Hz");

    editor->stopButton.onClick();

    // Nothing is awaited any more, and the partial answer is the chat's last message.
    EXPECT_FALSE (editor->isProcessing);
    // The timer is stopped too, so no status update can follow the stop.
    EXPECT_FALSE (editor->isTimerRunning());
    EXPECT_TRUE (editor->sendButton.isEnabled());
    EXPECT_TRUE (editor->sendButton.isVisible());
    EXPECT_FALSE (editor->stopButton.isVisible());
    EXPECT_TRUE (editor->inputEditor.isEnabled());
    EXPECT_EQ (editor->statusLabel.getText(), "Stopped");
    ASSERT_EQ (editor->chatMessages.size(), 2u);
    // The partial text, a blank line, then the mark.
    EXPECT_EQ (editor->chatMessages[1].content, "Cut 2 dB at 250 Hz\n\n*(stopped)*");
    // The stored history text holds the same marked answer as the window.
    EXPECT_EQ (ChatHistoryText::parse (processor.chatHistory).back().content, "Cut 2 dB at 250 Hz\n\n*(stopped)*");

    // Whatever the worker still had in hand changes nothing.
    const auto stored = processor.chatHistory;
    // Gives any event already on its way 400 ms to arrive; neither the history nor the bubbles may
    // change.
    testing_support::pumpMessages (400);
    EXPECT_EQ (processor.chatHistory, stored);
    EXPECT_EQ (editor->chatList.getNumBubbles(), 2);
}

TEST_F (EditorStreaming, ABrokenStreamKeepsWhatArrivedAndAddsTheErrorReport)
{
    useProvider (AIProvider::OpenAI);
    // Drops the last 2 events and then breaks the connection, 30 ms between events.
    server.replyWith (
        slowStream (replies::withoutEnd (replies::openAIStream ({ "Cut 2 dB", " at 250 Hz" }), 2), 30, true));

    editor->callOpenAI ("And then?");
    ASSERT_TRUE (waitForReply());

    // Code 0 is reported because the connection broke, not because of an HTTP status.
    EXPECT_EQ (editor->statusLabel.getText(), "Error: 0");
    // The text that arrived is kept, and the error report is added after a blank line.
    EXPECT_EQ (editor->chatMessages.back().content,
               "Cut 2 dB at 250 Hz\n\nAPI Error (code 0)\nThe answer broke off: try again.");
}

TEST_F (EditorStreaming, AProviderErrorInTheMiddleReportsItsCode)
{
    useProvider (AIProvider::Anthropic);
    auto events = replies::withoutEnd (replies::anthropicStream ({ "Cut 2 dB" }), 3);
    // An error event in the middle of the stream after the first piece; its overloaded_error type
    // is reported as code 529 below.
    events.push_back (replies::anthropicStreamError ("overloaded_error", "Overloaded"));
    server.replyWith (slowStream (events, 10));

    editor->callOpenAI ("And then?");
    ASSERT_TRUE (waitForReply());

    EXPECT_EQ (editor->statusLabel.getText(), "Error: 529");
    EXPECT_EQ (
        editor->chatMessages.back().content,
        "Cut 2 dB\n\nAPI Error (code 529)\nThe provider says: \"Overloaded\"\nThe provider is busy: try again in a moment.");
}

// Closing the window stops the answer as the Stop button does: the question keeps what
// had arrived of its answer, marked as stopped, and nothing arrives after the close.
TEST_F (EditorStreaming, ClosingTheWindowKeepsThePartialAnswerMarkedAsStopped)
{
    // Holds back the last 2 events, so only the first piece shows.
    startLingeringAnswer (AIProvider::OpenAI, replies::openAIStream ({ "Cut 2 dB" }), 2, "Cut 2 dB");
    // Still only the question in the chat while the answer lingers.
    ASSERT_EQ (editor->chatMessages.size(), 1u);

    close();
    // Copies the history at the moment of closing to compare after the pump.
    const auto storedWhenClosed = processor.chatHistory.get();
    testing_support::pumpMessages (300);
    EXPECT_EQ (processor.chatHistory, storedWhenClosed);

    open();
    ASSERT_EQ (editor->chatMessages.size(), 2u);
    EXPECT_EQ (editor->chatMessages[1].role, "assistant");
    // The same mark that Stop leaves.
    EXPECT_EQ (editor->chatMessages[1].content, "Cut 2 dB\n\n" + juce::String (ai::stoppedMark));
    EXPECT_FALSE (editor->isProcessing);
}

TEST_F (EditorStreaming, ClearWhileAnsweringEndsTheAnswer)
{
    startLingeringAnswer (AIProvider::OpenAI, replies::openAIStream ({ "Cut 2 dB" }), 2, "Cut 2 dB");
    editor->clearButton.onClick();

    EXPECT_FALSE (editor->isProcessing);
    EXPECT_EQ (editor->chatList.getNumBubbles(), 0);
    testing_support::pumpMessages (300);
    EXPECT_EQ (editor->chatList.getNumBubbles(), 0);
    // After Clear the stored history is the text null, and no late event writes into it.
    EXPECT_EQ (processor.chatHistory, "null");
}

//------------------------------------------------------------------------------
TEST_F (EditorStreaming, ALongChatSendsItsNewestTurnsAndSaysSoOnce)
{
    useProvider (AIProvider::OpenAI);
    // Sets a 40,000-character budget for the prompt and the turns sent.
    processor.providerServices[AIProvider::OpenAI].contextChars = 40000;
    server.replyWith ({ 200, replies::openAIAnswer ("ok") });

    const auto longText =
        juce::String::repeatedString ("The kick and the bass fight around 60 Hz. ", 100); // 4,200 characters
    // 20 turns alternating user and assistant, about 4,200 characters each, so about 84,000 in
    // all, more than twice the budget.
    for (int i = 0; i < 20; ++i)
        editor->appendToChat (i % 2 == 0 ? "user" : "assistant", juce::String (i) + ": " + longText);

    editor->callOpenAI ("What now?");
    ASSERT_TRUE (waitForReply());

    const auto body = juce::JSON::parse (juce::String (server.lastRequest().body));
    const auto turns = testing_support::turnsOf (body, AIProvider::OpenAI);
    const auto prompt = testing_support::systemPromptOf (body, AIProvider::OpenAI);
    // At least the new question and one earlier turn, and fewer than all 20 earlier turns plus the
    // question.
    ASSERT_GE (turns.size(), 2u);
    EXPECT_LT (turns.size(), 21u);
    EXPECT_EQ (turns.back().second, "What now?");
    // Turn 19 is an assistant turn, so starting on a user turn means an even number of earlier
    // turns is sent.
    EXPECT_EQ (turns.front().first, "user");
    EXPECT_TRUE (turns[turns.size() - 2].second.startsWith ("19: ")); // the newest earlier turn

    // The system prompt counts against the budget along with every turn sent.
    int sent = prompt.length();
    for (const auto& turn : turns)
        sent += turn.second.length();
    EXPECT_LE (sent, 40000);

    // The stored chat keeps every turn, and the notice tells what was left out.
    const auto leftOut = 20 - (int) (turns.size() - 1);
    // 23 = 20 earlier turns + the notice + the question + the answer; the notice sits at index 20,
    // ahead of the question.
    ASSERT_EQ (editor->chatMessages.size(), 23u);
    EXPECT_EQ (editor->chatMessages[20].content, ai::leftOutTurnsNotice (leftOut));
    // The notice is stored in the history too.
    EXPECT_EQ (ChatHistoryText::parse (processor.chatHistory).size(), 23u);

    // Said once per window.
    editor->callOpenAI ("And after that?");
    ASSERT_TRUE (waitForReply());
    // 25 = 23 + the new question + its answer, so no second notice was added.
    EXPECT_EQ (editor->chatMessages.size(), 25u);
    EXPECT_EQ (editor->chatMessages[23].content, "And after that?");
}
}
