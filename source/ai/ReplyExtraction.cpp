#include "ai/ReplyExtraction.h"

#include "ai/ProviderJson.h"

#include <optional>

namespace ai
{
const char* const parseFailureText = "Error: Could not parse response";

namespace
{
    using Answer = std::optional<juce::String>;

    // The first element of a member that must be a non-empty array.
    const juce::var* firstElement (const juce::var& object, const char* member)
    {
        if (! object.hasProperty (member))
            return nullptr;

        const auto* array = object[member].getArray();
        if (array == nullptr || array->isEmpty())
            return nullptr;

        return &array->getReference (0);
    }

    Answer openAIAnswer (const juce::var& reply)
    {
        const auto* choice = firstElement (reply, "choices");
        if (choice == nullptr || ! choice->hasProperty ("message"))
            return {};

        const auto message = (*choice)["message"];
        const auto content = message["content"];

        // A refused request comes back with null content and the reason in "refusal".
        if (content.isVoid() && message["refusal"].isString() && message["refusal"].toString().isNotEmpty())
            return message["refusal"].toString();

        if (! message.hasProperty ("content"))
            return {};

        return content.toString();
    }

    Answer anthropicAnswer (const juce::var& reply)
    {
        if (firstElement (reply, "content") == nullptr)
            return {};

        juce::String joined;
        bool foundText = false;

        for (const auto& block : *reply["content"].getArray())
        {
            if (block["type"].toString() == "text" && block.hasProperty ("text"))
            {
                joined << block["text"].toString();
                foundText = true;
            }
        }

        return foundText ? Answer (joined) : Answer();
    }

    Answer googleAnswer (const juce::var& reply)
    {
        const auto* candidate = firstElement (reply, "candidates");
        if (candidate == nullptr || ! candidate->hasProperty ("content"))
            return {};

        const auto content = (*candidate)["content"];
        if (firstElement (content, "parts") == nullptr)
            return {};

        juce::String joined;
        bool foundText = false;

        for (const auto& part : *content["parts"].getArray())
        {
            if (part.hasProperty ("text") && ! static_cast<bool> (part["thought"]))
            {
                joined << part["text"].toString();
                foundText = true;
            }
        }

        return foundText ? Answer (joined) : Answer();
    }
}

juce::String extractAIResponse (const juce::String& responseText, AIProvider provider)
{
    const auto reply = parseProviderJson (responseText);

    Answer answer;
    if (reply.isObject())
    {
        switch (provider)
        {
            case AIProvider::OpenAI:    answer = openAIAnswer (reply); break;
            case AIProvider::Anthropic: answer = anthropicAnswer (reply); break;
            case AIProvider::Google:    answer = googleAnswer (reply); break;
        }
    }

    return answer.value_or (parseFailureText);
}

CompletionReport reportCompletion (int statusCode,
                                   const juce::String& responseText,
                                   AIProvider provider,
                                   bool isImageRequest)
{
    if (statusCode != 200 || responseText.isEmpty())
        return { "Error: " + juce::String (statusCode), "API Error (code " + juce::String (statusCode) + ")", false };

    const auto answer = extractAIResponse (responseText, provider);

    if (answer.startsWith ("Error:"))
        return { "Parse error", answer, false };

    const bool isAnalysis = ! isImageRequest && answer.contains ("HEALTH:") && answer.contains ("REC1:");
    return { "Ready", answer, isAnalysis };
}
} // namespace ai
