/*
 * Tests taking back a chat clear. ClearUndo fills the chat with 124 messages. Each test clicks the
 * clear button, pumps messages until chatMessages is empty, then checks the Undo button and its
 * note. Clicking Undo must bring back every field of every message, the stored history and the
 * bubbles, and the next provider request must carry that restored chat. Other cases show the offer
 * ending with a new message, after clearUndoOfferMs, on an empty chat and on reopening, and a MIDI
 * answer that arrives after a clear and an undo.
 */
#include "editor/ConversationFixture.h"

namespace
{
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

// Clear can be taken back for a while: Undo brings the chat back as it was, messages,
// roles, flags and attached files, and the history the processor stores.
class ClearUndo : public testing_support::ConversationFixture
{
protected:
    // 123 messages of every role, with analysis answers, a picture message and a clip.
    void fillChat()
    {
        // The 123 messages are pushed straight onto the vector, and one appendToChat follows, for
        // 124 in all. Index 40, 81 and 122 (i % 41 == 40) are system. Otherwise even indexes are
        // user and odd ones assistant. Only odd multiples of 7, such as 7 or 21, are flagged as
        // analysis. Index 14 gets the report text but stays unflagged as a user message.
        for (int i = 0; i < 123; ++i)
        {
            ChatMessage m;
            m.role = i % 41 == 40 ? "system" : (i % 2 == 0 ? "user" : "assistant");
            m.content = "message " + juce::String (i) + (i % 7 == 0 ? "\nHEALTH: 7\nREC1: cut 200 Hz" : "");
            m.isAnalysis = m.role == "assistant" && i % 7 == 0;
            if (i == 10)
            {
                m.imagePreview = "iVBORw0KGgo...";
                m.imageMimeType = "image/png";
            }
            if (i == 11)
                m.attachedFile = clips.folder.getChildFile ("Quorvane_drum_pattern_C_120bpm.mid");
            editor->chatMessages.push_back (m);
        }
        editor->appendToChat ("assistant", "the last answer", false);
    }

    // Compares field by field; the index streamed into each failure tells which message differs.
    static void expectSameMessages (const std::vector<ChatMessage>& actual, const std::vector<ChatMessage>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (actual[i].role, expected[i].role) << i;
            EXPECT_EQ (actual[i].content, expected[i].content) << i;
            EXPECT_EQ (actual[i].isAnalysis, expected[i].isAnalysis) << i;
            EXPECT_EQ (actual[i].imagePreview, expected[i].imagePreview) << i;
            EXPECT_EQ (actual[i].imageMimeType, expected[i].imageMimeType) << i;
            EXPECT_EQ (actual[i].attachedFile, expected[i].attachedFile) << i;
        }
    }

    testing_support::ScratchFolder clips;
};

TEST_F (ClearUndo, BringsBackAHundredAndTwentyFourMessagesExactly)
{
    fillChat();
    // Copies of the messages and the stored text are taken before clearing, to compare after the
    // undo.
    const auto before = editor->chatMessages;
    const auto storedBefore = processor.chatHistory;
    ASSERT_EQ (before.size(), 124u);
    EXPECT_FALSE (editor->undoClearButton.isVisible());

    editor->clearButton.triggerClick();
    // The test pumps until the chat is empty, so it holds whether clearing happens inside the
    // click or on a later message.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->chatMessages.empty(); }));
    EXPECT_EQ (processor.chatHistory, "null");
    EXPECT_EQ (editor->chatList.getNumBubbles(), 0);

    // The offer says what went, beside its button.
    ASSERT_TRUE (editor->undoClearButton.isVisible());
    EXPECT_EQ (editor->undoClearButton.getButtonText(), "Undo");
    EXPECT_TRUE (editor->undoClearNote.isVisible());
    // The count 124 is the 123 pushed messages plus the appended last answer.
    EXPECT_EQ (editor->undoClearNote.getText(), "Chat cleared (124 messages)");
    auto cleared = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (cleared, "clear-undo-offer.png");

    editor->undoClearButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor->chatMessages.empty(); }));

    expectSameMessages (editor->chatMessages, before);
    EXPECT_EQ (processor.chatHistory, storedBefore);
    ASSERT_EQ (editor->chatList.getNumBubbles(), 124);
    for (int i = 0; i < 124; ++i)
    {
        const auto& role = before[(size_t) i].role;
        // A role of user gives User and system gives System; every other role gives Assistant.
        const auto kind = role == "user" ? MessageKind::User
            : role == "system"           ? MessageKind::System
                                         : MessageKind::Assistant;
        auto* bubble = editor->chatList.scrollToBubble (i);
        ASSERT_NE (bubble, nullptr) << i;
        EXPECT_EQ (bubble->getKind(), kind) << i;
        EXPECT_EQ (bubble->getMessageText(), before[(size_t) i].content) << i;
    }
    // Scrolls back to the last bubble so the saved picture shows the end of the restored chat.
    editor->chatList.scrollToBubble (123);
    EXPECT_FALSE (editor->undoClearButton.isVisible());
    EXPECT_FALSE (editor->undoClearNote.isVisible());

    auto restored = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (restored, "clear-undone.png");

    // What comes back is the conversation the provider reads next.
    server.replyWith ({ 200, replies::openAIAnswer ("ok") });
    editor->callOpenAI ("and now?");
    ASSERT_TRUE (waitForReply());
    const auto body = juce::JSON::parse (juce::String (server.lastRequest().body));
    const auto turns = testing_support::turnsOf (body, processor.provider);
    ASSERT_GE (turns.size(), 2u);
    // The restored last answer must come second to last, right before the new question, in the
    // turns sent to the provider.
    EXPECT_EQ (turns[turns.size() - 2].second, "the last answer");
}

TEST_F (ClearUndo, TheOfferGoesWithTheNextMessageOrAfterAWhile)
{
    fillChat();
    editor->clearButton.triggerClick();
    pumpMessagesUntil ([this] { return editor->chatMessages.empty(); });
    ASSERT_TRUE (editor->undoClearButton.isVisible());

    // A new message starts a new chat: the old one is gone for good.
    editor->appendToChat ("user", "a new start");
    EXPECT_FALSE (editor->undoClearButton.isVisible());
    EXPECT_FALSE (editor->undoClearNote.isVisible());
    ASSERT_EQ (editor->chatMessages.size(), 1u);

    // Left alone, the offer ends by itself.
    editor->clearUndoOfferMs = 200;
    editor->clearButton.triggerClick();
    pumpMessagesUntil ([this] { return editor->chatMessages.empty(); });
    ASSERT_TRUE (editor->undoClearButton.isVisible());
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! editor->undoClearButton.isVisible(); }, 3000));
    EXPECT_FALSE (editor->undoClearNote.isVisible());
}

TEST_F (ClearUndo, AnEmptyChatOffersNothingAndAClosedWindowForgetsTheOffer)
{
    editor->clearButton.triggerClick();
    // Pumps a fixed 30 rounds because nothing changes to wait for: an empty chat must never show
    // the offer.
    pumpMessages (30);
    EXPECT_FALSE (editor->undoClearButton.isVisible());

    fillChat();
    editor->clearButton.triggerClick();
    pumpMessagesUntil ([this] { return editor->chatMessages.empty(); });
    ASSERT_TRUE (editor->undoClearButton.isVisible());

    // Reopening drops the offer, and the cleared messages stay gone.
    open();
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_FALSE (editor->undoClearButton.isVisible());
}

// A clip on its way when the chat was cleared would have been set aside; once the chat
// is back, its report lands in it as if nothing had happened.
TEST_F (ClearUndo, AnAnswerThatCouldNotBeStoppedFindsTheChatBack)
{
    editor->midiClipFolder = clips.folder;
    server.replyWith (
        { 200,
          replies::openAIAnswer (
              R"({"type":"drum_pattern","bpm":96,"key":"C","isMinor":false,"bars":4,"notes":[{"noteNumber":36,"velocity":110,"startBeat":0,"durationBeats":0.5}]})"),
          "application/json", 500 });
    editor->appendToChat ("user", "earlier question");
    editor->executeGenerateMidi ("Generate a 4-bar drum pattern in C Major at 96 BPM");
    // The request is still in flight, so the clear and the undo below happen while the answer is
    // pending.
    ASSERT_TRUE (editor->isProcessing);

    editor->clearButton.triggerClick();
    pumpMessagesUntil ([this] { return editor->chatMessages.empty(); });
    editor->undoClearButton.triggerClick();
    pumpMessagesUntil ([this] { return ! editor->chatMessages.empty(); });
    // After the undo, the chat holds the earlier question and the message that executeGenerateMidi
    // added.
    ASSERT_EQ (editor->chatMessages.size(), 2u);

    ASSERT_TRUE (waitForReply());
    // The late answer adds a third message whose clip file is written to midiClipFolder.
    ASSERT_EQ (editor->chatMessages.size(), 3u);
    EXPECT_TRUE (editor->chatMessages[2].attachedFile.existsAsFile());
}
}
