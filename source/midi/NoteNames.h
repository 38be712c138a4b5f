#pragma once

#include <juce_core/juce_core.h>

namespace midi
{
// "C4" for 60, "C#4" for 61, "C-1" for 0, "G9" for 127: the pitch class's
// name (sharps only) and the octave note / 12 - 1.
juce::String noteNumberToName (int noteNumber);
} // namespace midi
