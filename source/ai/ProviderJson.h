#pragma once

#include <juce_core/juce_core.h>

namespace ai
{
// juce::JSON::parse for provider replies. JUCE reads each "\uXXXX" escape on its own, so
// a character outside the Basic Multilingual Plane (most emoji), which JSON writers
// escape as a surrogate pair, would come out as two broken characters. The pairs are
// joined into the character first; everything else is left to JUCE.
juce::var parseProviderJson (const juce::String& text);

juce::String withSurrogatePairsJoined (const juce::String& jsonText);

// A number for a body built as a juce::var tree. JUCE's JSON writer formats a double
// through the global C++ locale, so a host with a decimal-comma locale would turn 0.7
// into "0,7" and the request into invalid JSON; this one is always written with a point.
juce::var jsonNumber (double value);
} // namespace ai
