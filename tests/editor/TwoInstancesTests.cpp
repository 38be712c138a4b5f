#include "ai/FakeProviderServer.h"
#include "ai/StreamedAnswer.h"
#include "editor/ConversationFixture.h"

#include <array>

// A host runs as many instances of the plug-in as the user puts on tracks, all in one
// process: one message thread, one list of workers. Two instances that ask at once must
// each get their own answer, and closing one window must not disturb the other.
namespace
{
using testing_support::FakeProviderServer;
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

// One instance on its own track, with its own provider service.
struct Instance
{
    Instance (const juce::String& track, const juce::String& key, AIProvider chosenProvider)
    {
        processor.presetLocations.roots.clear();
        processor.providerServices[chosenProvider].baseUrl = server.baseUrl();
        processor.provider = chosenProvider;
        processor.apiKey = key;

        juce::AudioProcessor::TrackProperties properties;
        properties.name = track;
        processor.updateTrackProperties (properties);

        // Each track is playing: its measurements, track name included, go with its questions.
        testing_support::playTrack (processor);

        editor = std::make_unique<QuorvaneEditor> (processor);
    }

    std::vector<juce::String> chatTexts() const
    {
        std::vector<juce::String> texts;
        for (const auto& message : editor->chatMessages)
            texts.push_back (message.role + ": " + message.content);
        return texts;
    }

    juce::String sentBody() const { return juce::String (server.lastRequest().body); }

    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor { settings.folder };
    FakeProviderServer server;
    std::unique_ptr<QuorvaneEditor> editor;
};

FakeProviderServer::Reply answerAfter (std::string body, int delayMs)
{
    FakeProviderServer::Reply reply;
    reply.body = std::move (body);
    reply.delayMs = delayMs;
    return reply;
}

// The first answer streams in slowly; the second arrives whole in the middle of it.
FakeProviderServer::Reply streamedSlowly (const std::vector<juce::String>& pieces, int eventDelayMs)
{
    FakeProviderServer::Reply reply;
    reply.events = replies::openAIStream (pieces);
    reply.eventDelayMs = eventDelayMs;
    return reply;
}

class TwoInstances : public ::testing::Test
{
protected:
    Instance drums { "Zephyr Kit", "sk-zephyr", AIProvider::OpenAI };
    Instance vocals { "Quill Lead", "sk-quill", AIProvider::Anthropic };

    void askBothAtOnce()
    {
        drums.server.replyWith (streamedSlowly ({ "Tighten ", "the ", "kick ", "at ", "60 Hz." }, 80));
        vocals.server.replyWith (answerAfter (replies::anthropicAnswer ("De-ess around 7 kHz."), 150));

        drums.editor->callOpenAI ("How is the kick?");
        vocals.editor->callOpenAI ("Are the vocals harsh?");

        ASSERT_TRUE (drums.server.waitForRequests (1));
        ASSERT_TRUE (vocals.server.waitForRequests (1));
    }
};

TEST_F (TwoInstances, EachAnswerLandsInTheInstanceThatAsked)
{
    askBothAtOnce();

    ASSERT_TRUE (
        pumpMessagesUntil ([this] { return ! drums.editor->isProcessing && ! vocals.editor->isProcessing; }, 10000));
    pumpMessages (100);

    EXPECT_EQ (drums.chatTexts(),
               (std::vector<juce::String> { "user: How is the kick?", "assistant: Tighten the kick at 60 Hz." }));
    EXPECT_EQ (vocals.chatTexts(),
               (std::vector<juce::String> { "user: Are the vocals harsh?", "assistant: De-ess around 7 kHz." }));

    // What each host project stores is its own conversation only.
    for (const auto* instance : { &drums, &vocals })
    {
        const auto& other = instance == &drums ? vocals : drums;
        const auto stored = instance->processor.chatHistory.get();
        EXPECT_TRUE (stored.contains (instance->editor->chatMessages.back().content)) << stored;
        EXPECT_FALSE (stored.contains (other.editor->chatMessages.front().content)) << stored;
        EXPECT_FALSE (stored.contains (other.editor->chatMessages.back().content)) << stored;
    }

    // Each request carried its own track's question, measurements and key, nothing of the other's.
    EXPECT_EQ (drums.server.requests().size(), 1u);
    EXPECT_EQ (vocals.server.requests().size(), 1u);
    EXPECT_TRUE (drums.sentBody().contains ("How is the kick?"));
    EXPECT_TRUE (drums.sentBody().contains ("Zephyr Kit"));
    EXPECT_FALSE (drums.sentBody().contains ("Quill Lead"));
    EXPECT_FALSE (drums.sentBody().contains ("Are the vocals harsh?"));
    EXPECT_EQ (drums.server.lastRequest().header ("authorization"), "Bearer sk-zephyr");
    EXPECT_TRUE (vocals.sentBody().contains ("Are the vocals harsh?"));
    EXPECT_TRUE (vocals.sentBody().contains ("Quill Lead"));
    EXPECT_FALSE (vocals.sentBody().contains ("Zephyr Kit"));
    EXPECT_FALSE (vocals.sentBody().contains ("How is the kick?"));
    EXPECT_EQ (vocals.server.lastRequest().header ("x-api-key"), "sk-quill");
}

TEST_F (TwoInstances, ClosingOneWindowLeavesTheOtherAnswerAlone)
{
    askBothAtOnce();
    drums.editor.reset();
    const auto drumsStored = drums.processor.chatHistory.get();

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! vocals.editor->isProcessing; }, 10000));
    EXPECT_EQ (vocals.chatTexts(),
               (std::vector<juce::String> { "user: Are the vocals harsh?", "assistant: De-ess around 7 kHz." }));

    // The closed window's answer would have ended by now; it went nowhere.
    pumpMessages (800);
    EXPECT_EQ (drums.processor.chatHistory, drumsStored);
    EXPECT_EQ (vocals.chatTexts().size(), 2u);

    drums.editor = std::make_unique<QuorvaneEditor> (drums.processor);
    EXPECT_EQ (
        drums.chatTexts(),
        (std::vector<juce::String> { "user: How is the kick?", "assistant: " + juce::String (ai::stoppedMark) }));
    EXPECT_FALSE (drums.editor->isProcessing);
}
} // namespace
