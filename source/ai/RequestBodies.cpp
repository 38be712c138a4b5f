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
        auto* result = new juce::DynamicObject();
        for (const auto& [name, value] : members)
            result->setProperty (name, value);
        return juce::var (result);
    }

    void append (juce::var& object, const char* name, const juce::var& value)
    {
        object.getDynamicObject()->setProperty (name, value);
    }

    // JUCE's JSON writer turns the bell character into "\a", which is not JSON; a
    // provider would refuse the whole request over one stray control character.
    juce::var text (const juce::String& value)
    {
        return value.removeCharacters (juce::String::charToString ((juce::juce_wchar) 7));
    }

    juce::String serialise (const juce::var& body)
    {
        return juce::JSON::toString (body);
    }

    void appendLimits (juce::var& body, const AnswerLimits& limits)
    {
        if (limits.temperature >= 0.0)
            append (body, "temperature", jsonNumber (limits.temperature));

        if (limits.tokenLimitMember != nullptr)
            append (body, limits.tokenLimitMember, limits.tokenLimit);
    }

    bool hasImage (const juce::String& imageBase64)
    {
        return imageBase64.isNotEmpty();
    }
}

juce::String buildOpenAIRequest (const juce::String& systemPrompt,
                                 const ChatHistory& history,
                                 const juce::String& userText,
                                 const juce::String& imageBase64,
                                 const juce::String& imageMimeType,
                                 const ProviderEndpoint& endpoint,
                                 AnswerDelivery delivery)
{
    juce::Array<juce::var> messages;
    messages.add (object ({ { "role", "system" }, { "content", text (systemPrompt) } }));

    for (const auto& turn : history)
        if (turn.content.isNotEmpty())
            messages.add (object ({ { "role", text (turn.role) }, { "content", text (turn.content) } }));

    if (hasImage (imageBase64))
    {
        juce::Array<juce::var> parts;
        parts.add (object ({ { "type", "text" }, { "text", text (userText) } }));
        parts.add (object ({ { "type", "image_url" },
                             { "image_url", object ({ { "url", "data:" + imageMimeType + ";base64," + imageBase64 } }) } }));
        messages.add (object ({ { "role", "user" }, { "content", parts } }));
    }
    else
    {
        messages.add (object ({ { "role", "user" }, { "content", text (userText) } }));
    }

    auto body = object ({ { "model", endpoint.model }, { "messages", messages } });
    appendLimits (body, endpoint.answerLimits());
    if (delivery == AnswerDelivery::streamed)
        append (body, "stream", true);
    return serialise (body);
}

juce::String buildAnthropicRequest (const juce::String& systemPrompt,
                                    const ChatHistory& history,
                                    const juce::String& userText,
                                    const juce::String& imageBase64,
                                    const juce::String& imageMimeType,
                                    const ProviderEndpoint& endpoint,
                                    AnswerDelivery delivery)
{
    juce::Array<juce::var> messages;

    // The messages interface knows only these two roles; the audio summaries the chat
    // keeps as "system" turns are facts the user brought, so they count as the user's.
    for (const auto& turn : history)
        if (turn.content.isNotEmpty())
            messages.add (object ({ { "role", turn.role == "assistant" ? "assistant" : "user" },
                                    { "content", text (turn.content) } }));

    if (hasImage (imageBase64))
    {
        juce::Array<juce::var> blocks;
        blocks.add (object ({ { "type", "image" },
                              { "source", object ({ { "type", "base64" },
                                                    { "media_type", imageMimeType },
                                                    { "data", imageBase64 } }) } }));
        blocks.add (object ({ { "type", "text" }, { "text", text (userText) } }));
        messages.add (object ({ { "role", "user" }, { "content", blocks } }));
    }
    else
    {
        messages.add (object ({ { "role", "user" }, { "content", text (userText) } }));
    }

    const auto& limits = endpoint.answerLimits();
    auto body = object ({ { "model", endpoint.model },
                          { "max_tokens", limits.tokenLimit },
                          { "system", text (systemPrompt) },
                          { "messages", messages } });
    if (delivery == AnswerDelivery::streamed)
        append (body, "stream", true);
    return serialise (body);
}

juce::String buildGoogleRequest (const juce::String& systemPrompt,
                                 const ChatHistory& history,
                                 const juce::String& userText,
                                 const juce::String& imageBase64,
                                 const juce::String& imageMimeType,
                                 const ProviderEndpoint&,
                                 AnswerDelivery)
{
    auto textPart = [] (const juce::String& value)
    {
        juce::Array<juce::var> parts;
        parts.add (object ({ { "text", text (value) } }));
        return parts;
    };

    juce::Array<juce::var> contents;

    for (const auto& turn : history)
        if (turn.content.isNotEmpty())
            contents.add (object ({ { "role", turn.role == "assistant" ? "model" : "user" },
                                    { "parts", textPart (turn.content) } }));

    juce::Array<juce::var> finalParts;
    if (hasImage (imageBase64))
        finalParts.add (object ({ { "inline_data", object ({ { "mime_type", imageMimeType },
                                                             { "data", imageBase64 } }) } }));
    finalParts.add (object ({ { "text", text (userText) } }));
    contents.add (object ({ { "role", "user" }, { "parts", finalParts } }));

    return serialise (object ({ { "systemInstruction", object ({ { "parts", textPart (systemPrompt) } }) },
                                { "contents", contents } }));
}

juce::String buildRequestBody (const juce::String& systemPrompt,
                               const ChatHistory& history,
                               const juce::String& userText,
                               const juce::String& imageBase64,
                               const juce::String& imageMimeType,
                               const ProviderEndpoint& endpoint,
                               AnswerDelivery delivery)
{
    switch (endpoint.provider)
    {
        case AIProvider::Anthropic: return buildAnthropicRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpoint, delivery);
        case AIProvider::Google:    return buildGoogleRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpoint, delivery);
        case AIProvider::OpenAI:    break;
    }
    return buildOpenAIRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpoint, delivery);
}
} // namespace ai
