#pragma once

#include "ai/ChatTurn.h"
#include "ai/ProviderProfiles.h"

// The JSON bodies of a conversation turn for each provider, as pure functions.
//
// The history is the conversation BEFORE the new message: the new message travels
// exactly once, as the final user message, which also carries the image when there is
// one (imageBase64 not empty; imageMimeType is then copied without a check). History
// turns with empty text are left out, since Anthropic and Google reject empty messages
// and one such turn would make every later request of the conversation fail.
//
// A streamed body asks for the answer as server-sent events: "stream": true for OpenAI
// and Anthropic; Google streams through its address (ProviderEndpoint::streamUrl), so
// its body is the same either way.
namespace ai
{
enum class AnswerDelivery
{
    whole,
    streamed
};

juce::String buildOpenAIRequest (const juce::String& systemPrompt,
                                 const ChatHistory& history,
                                 const juce::String& userText,
                                 const juce::String& imageBase64,
                                 const juce::String& imageMimeType,
                                 const ProviderEndpoint& endpoint,
                                 AnswerDelivery delivery = AnswerDelivery::whole);

juce::String buildAnthropicRequest (const juce::String& systemPrompt,
                                    const ChatHistory& history,
                                    const juce::String& userText,
                                    const juce::String& imageBase64,
                                    const juce::String& imageMimeType,
                                    const ProviderEndpoint& endpoint,
                                 AnswerDelivery delivery = AnswerDelivery::whole);

juce::String buildGoogleRequest (const juce::String& systemPrompt,
                                 const ChatHistory& history,
                                 const juce::String& userText,
                                 const juce::String& imageBase64,
                                 const juce::String& imageMimeType,
                                 const ProviderEndpoint& endpoint,
                                 AnswerDelivery delivery = AnswerDelivery::whole);

// The builder of endpoint.provider.
juce::String buildRequestBody (const juce::String& systemPrompt,
                               const ChatHistory& history,
                               const juce::String& userText,
                               const juce::String& imageBase64,
                               const juce::String& imageMimeType,
                               const ProviderEndpoint& endpoint,
                               AnswerDelivery delivery = AnswerDelivery::whole);
} // namespace ai
