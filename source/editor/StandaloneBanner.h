#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's Standalone app puts a yellow bar above the plug-in window while the audio input
// is muted ("Audio input is muted to avoid feedback loop", and "Settings..."). It says
// why, not how to hear the track; the window adds the how.
namespace StandaloneBanner
{
// "Input muted (avoids feedback): Settings..., choose the Input, untick "Mute audio input""
extern const char* const mutedInputText;

// Finds the bar's text among the window content's descendants, by the name and text
// JUCE gives it (a JUCE whose bar reads otherwise is left alone), and puts mutedInputText
// in its place, small enough to fit. True when it did.
bool explainMutedInput (juce::Component& windowContent);
}
