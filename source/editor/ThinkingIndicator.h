#pragma once

#include <juce_core/juce_core.h>

// The status line's animation while an AI request is in flight.
namespace ThinkingIndicator
{
inline int nextDots (int dots)
{
    return (dots + 1) % 4;
}

// "Thinking" followed by that many full stops.
inline juce::String text (int dots)
{
    return "Thinking" + juce::String::repeatedString (".", dots);
}
}
