#pragma once

#include <juce_core/juce_core.h>

namespace ai
{
// juce::JSON::parse for JSON from outside (provider replies, stored chat history, the
// AI's clip answers). JUCE reads each "\uXXXX" escape on its own, so a character outside
// the Basic Multilingual Plane (most emoji), which JSON writers escape as a surrogate
// pair, would come out as two broken characters: the pairs are joined into the
// character first. And JUCE overflows on an integer part of 19 digits or more, or an
// exponent of more than 6: such a number is written with a decimal point and a shorter
// exponent first, so it reads as the double it is (as most JSON readers give it).
// Text nested deeper than text::deepestNesting reads as nothing: JUCE's reader would
// recurse until the stack overflows.
// Everything else is left to JUCE.
juce::var parseProviderJson (const juce::String& text);

juce::String withSurrogatePairsJoined (const juce::String& jsonText);

// A surrogate escape left without its partner ("\ud800") becomes U+FFFD: read as it
// is, it would go out again in the next request as "\ud800", which strict servers refuse.
juce::String withLoneSurrogatesReplaced (const juce::String& jsonText);
juce::String withLongIntegersScaled (const juce::String& jsonText);

// A number for a body built as a juce::var tree. JUCE's JSON writer formats a double
// through the global C++ locale, so a host with a decimal-comma locale would turn 0.7
// into "0,7" and the request into invalid JSON; this one is always written with a point.
juce::var jsonNumber (double value);
} // namespace ai
