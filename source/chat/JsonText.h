#pragma once

#include <juce_core/juce_core.h>

namespace JsonText
{
// juce::JSON::parse, except that a character outside the Basic Multilingual
// Plane written as an escaped UTF-16 pair ("\ud83c\udfb8", which is how
// juce::JSON::toString writes emoji) reads back as that character. The
// framework's parser turns each half of such a pair into a separate, invalid
// character, so an emoji in an answer would not survive a save and restore.
juce::var parse (const juce::String& text);

// The text with every escaped surrogate pair replaced by the character itself;
// everything else, including lone or reversed halves, is left as it is.
juce::String joinEscapedSurrogatePairs (const juce::String& text);
}
