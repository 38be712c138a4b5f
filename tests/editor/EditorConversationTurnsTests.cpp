#include "chat/ChatHistoryText.h"
#include "editor/ConversationFixture.h"

// What the next request carries after answers that were not answers: the plug-in's own
// notices stay in the chat but out of the conversation, a declined question leaves it,
// and turns in a row with the same role reach the provider as one.
namespace
{
using testing_support::ConversationFixture;
using testing_support::chatMessage;
namespace replies = testing_support::provider_replies;
using Turns = std::vector<std::pair<juce::String, juce::String>>;

class ConversationTurns : public ConversationFixture
{
protected:
    Turns turnsOfLastRequest (AIProvider provider) const
    {
        return testing_support::turnsOf (juce::JSON::parse (juce::String (server.lastRequest().body)), provider);
    }

    void ask (const juce::String& question)
    {
        const auto before = server.requests().size();
        editor->callOpenAI (question);
        ASSERT_TRUE (server.waitForRequests (before + 1));
        ASSERT_TRUE (waitForReply());
    }
};

TEST_F (ConversationTurns, ADeclinedQuestionIsSaidSoAndLeavesTheConversation)
{
    useProvider (AIProvider::Anthropic);
    server.replyWith ({ 200, {}, "application/json", 0, false, {}, replies::anthropicRefusalStream ({}) });
    ask ("How do I copy this record's mix exactly?");

    EXPECT_EQ (editor->statusLabel.getText(), "Declined");
    ASSERT_FALSE (editor->chatMessages.empty());
    EXPECT_EQ (editor->chatMessages.back().content, "The model declined to answer.");

    server.replyWith ({ 200, replies::anthropicAnswer ("Cut 2 dB.") });
    ask ("How is my low end?");
    EXPECT_EQ (turnsOfLastRequest (AIProvider::Anthropic), Turns ({ { "user", "How is my low end?" } }));
}

TEST_F (ConversationTurns, NoticesStayOutAndTurnsAlternateAfterTheHistoryIsReloaded)
{
    // An error report, an unreadable file and an audio import in between, as an
    // earlier version stored them with the project.
    processor.chatHistory = ChatHistoryText::serialise ({
        chatMessage ("user", "Is the kick too loud?"),
        chatMessage ("assistant", "API Error (code 429)"),
        chatMessage ("assistant", "Could not read audio file. Supported formats: MP3, WAV, AIFF, FLAC, M4A"),
        chatMessage ("system", "mix.wav | 30.0s"),
    });
    open();

    useProvider (AIProvider::Google);
    server.replyWith ({ 200, replies::googleAnswer ("A little.") });
    ask ("And now?");

    EXPECT_EQ (turnsOfLastRequest (AIProvider::Google),
               Turns ({ { "user", "Is the kick too loud?\n\nmix.wav | 30.0s\n\nAnd now?" } }));
    EXPECT_EQ (server.lastRequest().body.find ("API Error"), std::string::npos);

    // The chat itself keeps every message.
    EXPECT_EQ (editor->chatMessages.size(), 6u);
}
}
