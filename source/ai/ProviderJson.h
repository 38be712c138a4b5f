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
} // namespace ai
