#pragma once

#include "chat/ChatMessage.h"

#include <vector>

// The conversation as the text kept in the processor (and saved with the host's
// project): a JSON array of {"role", "content"} objects in the framework's default
// layout, or "null" when there are no messages.
namespace ChatHistoryText
{
juce::String serialise (const std::vector<ChatMessage>& messages);

// Accepts any JSON array of objects; elements that are not objects are skipped
// and a missing property reads as an empty string. Text that is empty, does not
// parse or is not an array gives no messages.
std::vector<ChatMessage> parse (const juce::String& storedText);
}
