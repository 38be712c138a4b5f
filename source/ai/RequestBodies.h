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
// Every builder takes its turns from conversationFor, which also joins turns in a row
// that the provider would see with the same role.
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

// One message as a provider receives it: its role in the provider's own words.
struct ProviderTurn
{
    juce::String role;
    juce::String text;
};

struct ProviderConversation
{
    std::vector<ProviderTurn> turns; // the history, before the final user message
    juce::String finalText;          // the final user message's text
};

// The history and the new message as the provider's roles see them: OpenAI keeps the
// chat's roles, Anthropic and Google know only the user and the answering model (the
// audio summaries the chat keeps as "system" lines are facts the user brought). Google
// refuses turns that do not alternate and the others gain nothing from two in a row,
// so turns in a row with the same role become one, their texts joined by a blank line;
// history turns that end with the user's words join the final message.
ProviderConversation conversationFor (const ChatHistory& history, const juce::String& userText, AIProvider provider);

juce::String buildOpenAIRequest (const juce::String& systemPrompt, const ChatHistory& history,
                                 const juce::String& userText, const juce::String& imageBase64,
                                 const juce::String& imageMimeType, const ProviderEndpoint& endpoint,
                                 AnswerDelivery delivery = AnswerDelivery::whole);

juce::String buildAnthropicRequest (const juce::String& systemPrompt, const ChatHistory& history,
                                    const juce::String& userText, const juce::String& imageBase64,
                                    const juce::String& imageMimeType, const ProviderEndpoint& endpoint,
                                    AnswerDelivery delivery = AnswerDelivery::whole);

juce::String buildGoogleRequest (const juce::String& systemPrompt, const ChatHistory& history,
                                 const juce::String& userText, const juce::String& imageBase64,
                                 const juce::String& imageMimeType, const ProviderEndpoint& endpoint,
                                 AnswerDelivery delivery = AnswerDelivery::whole);

// The builder of endpoint.provider.
juce::String buildRequestBody (const juce::String& systemPrompt, const ChatHistory& history,
                               const juce::String& userText, const juce::String& imageBase64,
                               const juce::String& imageMimeType, const ProviderEndpoint& endpoint,
                               AnswerDelivery delivery = AnswerDelivery::whole);
} // namespace ai
