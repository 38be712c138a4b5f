#pragma once

#include "ai/RequestBodies.h"

namespace ai
{
// What a request worker is given, copied by value: the full endpoint address, the
// header lines joined by "\r\n" (no line break after the last), the JSON body and the
// provider the body was built for (the answer is read with that provider's shape,
// whatever the user chooses meanwhile).
struct ProviderRequest
{
    juce::String url;
    juce::String headers;
    juce::String body;
    AIProvider provider = AIProvider::OpenAI;
};

ProviderRequest composeProviderRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                                        const juce::String& body);

// Body, address and headers of one conversation turn in one call.
ProviderRequest composeConversationRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                                            const juce::String& systemPrompt, const ChatHistory& history,
                                            const juce::String& userText, const juce::String& imageBase64 = {},
                                            const juce::String& imageMimeType = {});

// The same turn asking for its answer as server-sent events, at the provider's
// streaming address.
ProviderRequest composeStreamedConversationRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                                                    const juce::String& systemPrompt, const ChatHistory& history,
                                                    const juce::String& userText);
} // namespace ai
