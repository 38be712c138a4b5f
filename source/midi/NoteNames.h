#pragma once

#include <juce_core/juce_core.h>

namespace midi
{
// "C4" for 60, "C#4" for 61, "C-1" for 0, "G9" for 127: the pitch class's
// name (sharps only) and the octave note / 12 - 1.
juce::String noteNumberToName (int noteNumber);

// The General MIDI drum a key of channel 10 strikes, by the name a producer uses:
// "Kick" for 35 and 36, "Snare" for 38 and 40, "Closed hi-hat" for 42, "Crash" for 49
// and 57, ... "Drum 82" outside the map (35 to 81).
juce::String drumName (int key);

// General MIDI's drum channel, counted from 1.
constexpr int drumChannel = 10;
} // namespace midi
