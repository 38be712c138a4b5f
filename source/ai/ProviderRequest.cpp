/*
 * Turns an endpoint, an API key and a conversation turn into the address, headers, body and
 * provider that a request worker needs. The two conversation composers build the body with
 * buildRequestBody for the endpoint's provider and pass it to composeProviderRequest, which adds
 * the chat address and the JSON headers. The streamed composer then replaces the address with the
 * streaming one.
 */
#include "ai/ProviderRequest.h"

namespace ai
{
ProviderRequest composeProviderRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                                        const juce::String& body)
{
    // The provider is stored next to the body so that the reply is later read in the shape this
    // body was built for.
    return { endpoint.chatUrl(), jsonRequestHeaders (endpoint.provider, apiKey), body, endpoint.provider };
}

ProviderRequest composeConversationRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                                            const juce::String& systemPrompt, const ChatHistory& history,
                                            const juce::String& userText, const juce::String& imageBase64,
                                            const juce::String& imageMimeType)
{
    return composeProviderRequest (
        endpoint, apiKey, buildRequestBody (systemPrompt, history, userText, imageBase64, imageMimeType, endpoint));
}

ProviderRequest composeStreamedConversationRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                                                    const juce::String& systemPrompt, const ChatHistory& history,
                                                    const juce::String& userText)
{
    auto request = composeProviderRequest (
        endpoint, apiKey,
        buildRequestBody (systemPrompt, history, userText, {}, {}, endpoint, AnswerDelivery::streamed));
    // This is set after composing, because composeProviderRequest always uses chatUrl. Google's
    // streamed body is the same as its whole body, so for Google only this address asks for
    // events.
    request.url = endpoint.streamUrl();
    return request;
}
} // namespace ai
