#pragma once

#include <juce_core/juce_core.h>

// A turn of the mix-advice chat while the track's input is silent (a muted or unchosen
// input, a stopped transport): "Analyze" would send the figures of nothing and get a
// confident review of them.
namespace ai
{
// The status line and the chat when Analyze has nothing to review.
extern const char* const noSignalText; // "No signal: play your track, or Import a file"

// The notice in the chat. In the Standalone app, where the input starts muted (JUCE
// guards against feedback through the speakers), it says how to pick and unmute one.
juce::String noSignalNotice (bool inStandaloneApp);

enum class LiveInputUse
{
    liveFigures,      // the track is heard: the live figures go as they are
    liveMarkedSilent, // the prompt says the input is silent instead of giving figures
    nothingSent       // Analyze with nothing to analyse: say so, send nothing
};

// isAnalyzeRequest: the empty message of the Analyze button. A typed question still
// goes when nothing is heard (it may be about anything), with the live figures marked.
LiveInputUse liveInputUse (bool liveInputSilent, bool hasImportedAudio, bool isAnalyzeRequest) noexcept;

// What follows "- Live Metrics: " in the system prompt.
juce::String liveMetricsForPrompt (const juce::String& featureText, LiveInputUse use, bool hasImportedAudio);
} // namespace ai
