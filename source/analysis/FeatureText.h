#pragma once

#include "analysis/AnalysisSnapshot.h"
#include "analysis/NumberText.h"

#include <juce_core/juce_core.h>

namespace analysis
{
// The feature text every AI request carries: one analysed block's figures and
// the host track's name (a JSON string, whatever the host called it), as a small
// JSON-shaped text of 33 lines with no final line feed. The model reads it as
// written, so its shape is fixed.
juce::String formatFeatureText (const AnalysisSnapshot& snapshot, const juce::String& trackName);

// "A minor", "C# major", or "unknown" when root is not a pitch class.
juce::String keyName (int root, bool isMinor);
} // namespace analysis
