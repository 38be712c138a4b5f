#pragma once

#include <juce_core/juce_core.h>

// The AI service the user talks to. The numeric values are stored nowhere, but the
// text forms are: they are what the settings file carries.
enum class AIProvider
{
    OpenAI = 0,
    Anthropic = 1,
    Google = 2
};

inline juce::String providerToText (AIProvider provider)
{
    switch (provider)
    {
        case AIProvider::Anthropic: return "Anthropic";
        case AIProvider::Google: return "Google";
        case AIProvider::OpenAI: break;
    }
    return "OpenAI";
}

// Exact, case-sensitive match; anything unrecognised means OpenAI.
inline AIProvider providerFromText (const juce::String& text)
{
    if (text == "Anthropic")
        return AIProvider::Anthropic;
    if (text == "Google")
        return AIProvider::Google;
    return AIProvider::OpenAI;
}
