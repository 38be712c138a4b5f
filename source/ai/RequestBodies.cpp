/*
 * Builds each provider's JSON request body from a chat history, as juce::var trees written out
 * with juce::JSON. conversationFor first maps the chat's roles to the provider's roles and merges
 * neighbouring turns that share a role. Each builder lays those turns out in its provider's
 * message shape and appends the final user message, with the image when one is given. It then adds
 * the model, limits and streaming flag where that provider expects them. buildRequestBody chooses
 * the builder from endpoint.provider, with OpenAI as the fallback.
 */
#include "ai/RequestBodies.h"

#include "ai/ProviderJson.h"

#include <initializer_list>
#include <utility>

namespace ai
{
namespace
{
    using Member = std::pair<const char*, juce::var>;

    juce::var object (std::initializer_list<Member> members)
    {
        // The returned var holds the reference-counted object, so no separate delete is needed.
        auto* result = new juce::DynamicObject();
        for (const auto& [name, value] : members)
            result->setProperty (name, value);
        return juce::var (result);
    }

    void append (juce::var& object, const char* name, const juce::var& value)
    {
        // This is meant only for vars made by object(), which hold a DynamicObject.
        object.getDynamicObject()->setProperty (name, value);
    }

    // JUCE's JSON writer turns the bell character into "\a", which is not JSON; a
    // provider would refuse the whole request over one stray control character.
    juce::var text (const juce::String& value)
    {
        // Only the bell character is removed; every other character is left for the JSON writer to
        // escape.
        return value.removeCharacters (juce::String::charToString ((juce::juce_wchar) 7));
    }

    juce::String serialise (const juce::var& body)
    {
        return juce::JSON::toString (body);
    }

    void appendLimits (juce::var& body, const AnswerLimits& limits)
    {
        // A negative temperature means the member is left out and the provider's default applies.
        if (limits.temperature >= 0.0)
            append (body, "temperature", jsonNumber (limits.temperature));

        // The name of the token-limit member comes from the endpoint; a null name sends no limit
        // at all.
        if (limits.tokenLimitMember != nullptr)
            append (body, limits.tokenLimitMember, limits.tokenLimit);
    }

    bool hasImage (const juce::String& imageBase64)
    {
        return imageBase64.isNotEmpty();
    }
}

ProviderConversation conversationFor (const ChatHistory& history, const juce::String& userText, AIProvider provider)
{
    // For example, a chat "system" line becomes "user" for Anthropic and Google, and "assistant"
    // becomes "model" for Google.
    auto roleFor = [provider] (const juce::String& chatRole) -> juce::String
    {
        switch (provider)
        {
            case AIProvider::OpenAI: return chatRole;
            case AIProvider::Anthropic: return chatRole == "assistant" ? "assistant" : "user";
            case AIProvider::Google: return chatRole == "assistant" ? "model" : "user";
        }
        return chatRole;
    };

    ProviderConversation conversation;
    auto& turns = conversation.turns;

    for (const auto& turn : history)
    {
        // Empty turns are skipped before merging, so they neither reach the provider nor split a
        // run of same-role turns.
        if (turn.content.isEmpty())
            continue;

        const auto role = roleFor (turn.role);
        // For example, under Anthropic the history user "A", system "B", assistant "C" becomes
        // user "A\n\nB" followed by assistant "C".
        if (! turns.empty() && turns.back().role == role)
            turns.back().text << "\n\n" << turn.content;
        else
            turns.push_back ({ role, turn.content });
    }

    conversation.finalText = userText;
    // A trailing user turn is folded into the new message so that two user messages never follow
    // each other. For example, history [user "A"] with text "B" leaves no turns and a final text
    // of "A\n\nB".
    if (! turns.empty() && turns.back().role == roleFor ("user"))
    {
        conversation.finalText = turns.back().text + "\n\n" + userText;
        turns.pop_back();
    }

    return conversation;
}

juce::String buildOpenAIRequest (const juce::String& systemPrompt, const ChatHistory& history,
                                 const juce::String& userText, const juce::String& imageBase64,
                                 const juce::String& imageMimeType, const ProviderEndpoint& endpoint,
                                 AnswerDelivery delivery)
{
    const auto conversation = conversationFor (history, userText, AIProvider::OpenAI);

    juce::Array<juce::var> messages;
    // The system prompt is always the first OpenAI message, even when it is empty.
    messages.add (object ({ { "role", "system" }, { "content", text (systemPrompt) } }));

    for (const auto& turn : conversation.turns)
        messages.add (object ({ { "role", text (turn.role) }, { "content", text (turn.text) } }));

    if (hasImage (imageBase64))
    {
        juce::Array<juce::var> parts;
        // The text part comes first; the image travels as a data URL built from the MIME type and
        // the base64 data.
        parts.add (object ({ { "type", "text" }, { "text", text (conversation.finalText) } }));
        parts.add (
            object ({ { "type", "image_url" },
                      { "image_url", object ({ { "url", "data:" + imageMimeType + ";base64," + imageBase64 } }) } }));
        messages.add (object ({ { "role", "user" }, { "content", parts } }));
    }
    else
    {
        messages.add (object ({ { "role", "user" }, { "content", text (conversation.finalText) } }));
    }

    auto body = object ({ { "model", endpoint.model }, { "messages", messages } });
    appendLimits (body, endpoint.answerLimits());
    if (delivery == AnswerDelivery::streamed)
        append (body, "stream", true);
    return serialise (body);
}

juce::String buildAnthropicRequest (const juce::String& systemPrompt, const ChatHistory& history,
                                    const juce::String& userText, const juce::String& imageBase64,
                                    const juce::String& imageMimeType, const ProviderEndpoint& endpoint,
                                    AnswerDelivery delivery)
{
    const auto conversation = conversationFor (history, userText, AIProvider::Anthropic);

    juce::Array<juce::var> messages;
    // The system prompt is not one of Anthropic's messages; it goes into the top-level "system"
    // member.
    for (const auto& turn : conversation.turns)
        messages.add (object ({ { "role", turn.role }, { "content", text (turn.text) } }));

    if (hasImage (imageBase64))
    {
        juce::Array<juce::var> blocks;
        blocks.add (object (
            { { "type", "image" },
              { "source",
                object ({ { "type", "base64" }, { "media_type", imageMimeType }, { "data", imageBase64 } }) } }));
        blocks.add (object ({ { "type", "text" }, { "text", text (conversation.finalText) } }));
        messages.add (object ({ { "role", "user" }, { "content", blocks } }));
    }
    else
    {
        messages.add (object ({ { "role", "user" }, { "content", text (conversation.finalText) } }));
    }

    const auto& limits = endpoint.answerLimits();
    // max_tokens is always sent here, while temperature is never sent for Anthropic.
    auto body = object ({ { "model", endpoint.model },
                          { "max_tokens", limits.tokenLimit },
                          { "system", text (systemPrompt) },
                          { "messages", messages } });
    if (delivery == AnswerDelivery::streamed)
        append (body, "stream", true);
    return serialise (body);
}

juce::String buildGoogleRequest (const juce::String& systemPrompt, const ChatHistory& history,
                                 const juce::String& userText, const juce::String& imageBase64,
                                 const juce::String& imageMimeType, const ProviderEndpoint&, AnswerDelivery)
{
    auto textPart = [] (const juce::String& value)
    {
        juce::Array<juce::var> parts;
        parts.add (object ({ { "text", text (value) } }));
        return parts;
    };

    const auto conversation = conversationFor (history, userText, AIProvider::Google);

    juce::Array<juce::var> contents;
    for (const auto& turn : conversation.turns)
        contents.add (object ({ { "role", turn.role }, { "parts", textPart (turn.text) } }));

    juce::Array<juce::var> finalParts;
    // For Google, the inline image part comes before the text part of the final message.
    if (hasImage (imageBase64))
        finalParts.add (
            object ({ { "inline_data", object ({ { "mime_type", imageMimeType }, { "data", imageBase64 } }) } }));
    finalParts.add (object ({ { "text", text (conversation.finalText) } }));
    contents.add (object ({ { "role", "user" }, { "parts", finalParts } }));

    return serialise (object (
        { { "systemInstruction", object ({ { "parts", textPart (systemPrompt) } }) }, { "contents", contents } }));
}

juce::String buildRequestBody (const juce::String& systemPrompt, const ChatHistory& history,
                               const juce::String& userText, const juce::String& imageBase64,
                               const juce::String& imageMimeType, const ProviderEndpoint& endpoint,
                               AnswerDelivery delivery)
{
    switch (endpoint.provider)
    {
        case AIProvider::Anthropic:
            return buildAnthropicRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpoint,
                                          delivery);
        case AIProvider::Google:
            return buildGoogleRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpoint, delivery);
        case AIProvider::OpenAI: break;
    }
    // OpenAI, and any provider value not handled above, gets the OpenAI body.
    return buildOpenAIRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpoint, delivery);
}
} // namespace ai
