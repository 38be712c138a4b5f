#include "chat/ChatHistoryText.h"
#include "editor/ConversationFixture.h"

#include <thread>

// The host restores a state (a project or preset load, an undo) while the window is
// open: the window shows the restored chat, and never writes its own back over it. A
// request under way then belongs to a chat that is gone.
namespace
{
using testing_support::ConversationFixture;
using testing_support::chatMessage;
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

class RestoredState : public ConversationFixture
{
protected:
    RestoredState()
    {
        useProvider (AIProvider::OpenAI);
        editor->appendToChat ("user", "Old question");
        editor->appendToChat ("assistant", "Old answer");
    }

    // A state blob as the host keeps it, holding the chat to restore.
    static juce::MemoryBlock restoredState()
    {
        juce::MemoryBlock block;
        HostStateBlob::write (ChatHistoryText::serialise ({ chatMessage ("user", "Restored question"),
                                                            chatMessage ("assistant", "Restored answer") }),
                              block);
        return block;
    }

    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    bool windowShowsRestoredChat()
    {
        return pumpMessagesUntil (
            [this]
            { return editor->chatMessages.size() == 2 && editor->chatMessages[0].content == "Restored question"; });
    }

    std::vector<juce::String> storedContents() const
    {
        std::vector<juce::String> contents;
        for (const auto& message : ChatHistoryText::parse (processor.chatHistory))
            contents.push_back (message.content);
        return contents;
    }

    const std::vector<juce::String> restoredContents { "Restored question", "Restored answer" };
};

TEST_F (RestoredState, TheOpenWindowShowsTheRestoredChatAndGoesOnFromIt)
{
    restore (restoredState());
    ASSERT_TRUE (windowShowsRestoredChat());
    EXPECT_EQ (editor->chatList.getNumBubbles(), 2);
    EXPECT_EQ (editor->chatList.getBubble (1)->getMessageText(), "Restored answer");

    editor->appendToChat ("user", "Next question");
    EXPECT_EQ (storedContents(),
               (std::vector<juce::String> { "Restored question", "Restored answer", "Next question" }));
}

// On a host thread, and the window stores its chat before the notice arrives: the
// restored chat stays stored, and the window then shows it.
TEST_F (RestoredState, ARestoreOnAHostThreadIsNotOverwrittenByTheWindowsNextSave)
{
    const auto block = restoredState();
    std::thread host ([&] { restore (block); });
    host.join();

    editor->appendToChat ("assistant", "A notice of the old chat");
    EXPECT_EQ (storedContents(), restoredContents);

    ASSERT_TRUE (windowShowsRestoredChat());
    EXPECT_EQ (storedContents(), restoredContents);
}

TEST_F (RestoredState, AStreamingAnswerStopsAndStaysOutOfTheRestoredChat)
{
    auto events = replies::openAIStream ({ "Cut 2 dB" });
    events.insert (events.end() - 2, 300, ": still thinking\n\n");
    server.replyWith ({ 200, "", "", 0, false, {}, std::move (events), 100 });
    editor->callOpenAI ("Anything?");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->chatList.hasPendingAnswer(); }));

    restore (restoredState());
    ASSERT_TRUE (windowShowsRestoredChat());

    EXPECT_FALSE (editor->isProcessing);
    EXPECT_FALSE (editor->stopButton.isVisible());
    EXPECT_TRUE (editor->sendButton.isEnabled());
    EXPECT_FALSE (editor->chatList.hasPendingAnswer());
    EXPECT_EQ (editor->chatList.getNumBubbles(), 2);
    EXPECT_EQ (editor->statusLabel.getText(), "Stopped");

    pumpMessages (400);
    EXPECT_EQ (storedContents(), restoredContents);
    EXPECT_EQ (editor->chatMessages.size(), 2u);
}

// A picture's request cannot be stopped: it stays shown until its answer comes, and
// that answer is set aside, not added to the restored chat as if it belonged there.
TEST_F (RestoredState, AnAnswerThatCannotBeStoppedIsSetAsideWhenItArrives)
{
    server.replyWith ({ 200, replies::openAIAnswer ("A mixer."), "application/json", 600 });
    editor->callOpenAIWithImage ("Look at this", "iVBORw0KGgo=", "image/png");

    restore (restoredState());
    ASSERT_TRUE (windowShowsRestoredChat());
    EXPECT_TRUE (editor->isProcessing) << "still under way, and shown so";

    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (editor->statusLabel.getText(), "Answer set aside: the host restored another chat");
    EXPECT_EQ (editor->chatMessages.size(), 2u);
    EXPECT_EQ (storedContents(), restoredContents);
    EXPECT_TRUE (editor->lastImageBase64.isEmpty());
    EXPECT_TRUE (editor->analyzeButton.isEnabled());
}

// Some hosts hand back the state they were just given: nothing under way is disturbed.
TEST_F (RestoredState, TheSameChatHandedBackLeavesAnAnswerUnderWay)
{
    server.replyWith ({ 200, replies::openAIAnswer ("Cut 2 dB."), "application/json", 400 });
    editor->callOpenAI ("Anything?");

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    restore (block);

    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (editor->chatMessages.back().content, "Cut 2 dB.");
    EXPECT_EQ (storedContents().back(), "Cut 2 dB.");
}
} // namespace
