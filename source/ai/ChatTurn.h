#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ai
{
// One earlier message of the conversation as the request builders see it: only the role
// ("user", "assistant" or "system") and the text travel to a provider.
struct ChatTurn
{
    juce::String role;
    juce::String content;
};

using ChatHistory = std::vector<ChatTurn>;
} // namespace ai
