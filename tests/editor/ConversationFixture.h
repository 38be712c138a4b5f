#pragma once

#include "ai/FakeProviderServer.h"
#include "editor/EditorFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_support
{
// An editor with a key stored, talking to a fake provider server.
struct ConversationFixture : public EditorFixture
{
    static constexpr const char* storedKey = "sk-test-7f3a";

    // The track is playing unless a test says otherwise: the live figures are sent as
    // they are only while something has been heard lately.
    explicit ConversationFixture (bool trackPlaying = true)
    {
        if (trackPlaying)
            playTrack (processor);

        // Every provider points at the fake server, so nothing ever leaves this machine.
        for (auto provider : { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google })
            processor.providerServices[provider].baseUrl = server.baseUrl();

        processor.apiKey = storedKey;
        open(); // with a key stored, no dialog is posted
    }

    void useProvider (AIProvider provider) { processor.provider = provider; }

    // Pumps the message loop until the window has left its waiting state.
    bool waitForReply (int timeoutMs = 5000)
    {
        return pumpMessagesUntil ([this] { return ! editor->isProcessing; }, timeoutMs);
    }

    FakeProviderServer server;
};

// The turns of a request body as (role, text), oldest first, and its system prompt.
inline std::vector<std::pair<juce::String, juce::String>> turnsOf (const juce::var& body, AIProvider provider)
{
    std::vector<std::pair<juce::String, juce::String>> turns;

    if (provider == AIProvider::Google)
    {
        for (const auto& content : *body["contents"].getArray())
            turns.emplace_back (content["role"].toString(), content["parts"][0]["text"].toString());
        return turns;
    }

    for (const auto& message : *body["messages"].getArray())
        if (message["role"].toString() != "system")
            turns.emplace_back (message["role"].toString(), message["content"].toString());
    return turns;
}

inline juce::String systemPromptOf (const juce::var& body, AIProvider provider)
{
    switch (provider)
    {
        case AIProvider::Anthropic: return body["system"].toString();
        case AIProvider::Google: return body["systemInstruction"]["parts"][0]["text"].toString();
        case AIProvider::OpenAI: break;
    }
    return body["messages"][0]["role"].toString() == "system" ? body["messages"][0]["content"].toString()
                                                              : juce::String();
}
}
