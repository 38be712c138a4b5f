#include "chat/ChatHistoryText.h"

#include "ai/ProviderJson.h"

namespace ChatHistoryText
{
juce::String serialise (const std::vector<ChatMessage>& messages)
{
    // Appending to a void var turns it into an array, so no messages stay void
    // and write as "null": the stored form of an empty chat.
    juce::var history;

    for (const auto& message : messages)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("role", message.role);
        entry->setProperty ("content", message.content);
        history.append (juce::var (entry.release()));
    }

    return juce::JSON::toString (history);
}

std::vector<ChatMessage> parse (const juce::String& storedText)
{
    std::vector<ChatMessage> messages;

    if (storedText.isEmpty())
        return messages;

    // The framework's writer escapes emoji as surrogate pairs that its own parser
    // cannot read back; the provider-reply reader joins them first.
    const auto parsed = ai::parseProviderJson (storedText);
    const auto* elements = parsed.getArray();

    if (elements == nullptr)
        return messages;

    messages.reserve ((size_t) elements->size());

    for (const auto& element : *elements)
    {
        if (auto* entry = element.getDynamicObject())
        {
            ChatMessage message;
            message.role = entry->getProperty ("role").toString();
            message.content = entry->getProperty ("content").toString();
            messages.push_back (std::move (message));
        }
    }

    return messages;
}
}
