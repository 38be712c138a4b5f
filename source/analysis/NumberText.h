#pragma once

#include <juce_core/juce_core.h>

// Numbers for texts the plug-in sends or stores: the feature text, prompts, JSON bodies.
// Always a point and no grouping, whatever locale the host has set: juce::String (double),
// juce::var doubles and streams follow the global C++ locale, and with a decimal-comma
// locale 7146.66 would come out as "7.146,66".
namespace analysis
{
// Fixed notation with the given number of decimals, as printf's %.Nf in the C locale:
// always a point, a minus sign for negatives (-0.0 included).
juce::String formatFixed (double value, int decimals);

// As printf's %g (six significant digits) in the C locale: 152.34736 gives "152.347",
// 80 gives "80", 0.00001 gives "1e-05". What juce::String (double) gives in the C locale.
juce::String formatGeneral (double value);

// The shortest text that reads back as the same double: 0.7 gives "0.7".
juce::String formatShortest (double value);
} // namespace analysis
