#pragma once


#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The system prompt of one mix-advice turn and the user text it answers, composed from
// plain values the editor reads on the message thread.
namespace ai
{
struct TargetStyle
{
    int id;
    const char* name; // the style selector's item text
    const char* description;
};

// The style selector's eleven items, IDs 1 to 11.
extern const std::array<TargetStyle, 11> targetStyleTable;

// The description for a selector ID; any other ID (0 when nothing is selected) gives
// "Balanced mix with good dynamics.".
juce::String styleDescriptionFor (int styleId);

// The figures of an imported audio file, as the offline analysis left them.
struct ImportedAudioSummary
{
    juce::String fileName;
    float durationSeconds = 0.0f;
    float rmsDb = -60.0f;
    float peakDb = -60.0f;
    float centroidHz = 0.0f;
    float width = 0.0f; // 0..1
    float lowDb = -60.0f;
    float midDb = -60.0f;
    float highDb = -60.0f;
    float bpm = 0.0f; // 0: none
    int keyRoot = -1; // 0..11 (C = 0), anything else: none
    bool isMinor = false;
};

// The user's instruments as the prompt names them, counted by whoever scanned them.
struct InstrumentsForPrompt
{
    // Instruments with enough presets to name, with their counts, in the order listed.
    std::vector<std::pair<juce::String, int>> listed;

    // The instrument chosen in the selector (empty: none) and the names of its presets
    // in scan order.
    juce::String selected;
    std::vector<juce::String> selectedPresetNames;
};

// styleName is what the selector shows (empty when nothing is selected); featureText is
// the live analysis as the processor writes it; importedAudio is empty unless a file
// has been analysed.
juce::String buildMixAdviceSystemPrompt (const juce::String& featureText, const juce::String& styleName, int styleId,
                                         const InstrumentsForPrompt& instruments,
                                         const std::optional<ImportedAudioSummary>& importedAudio);

// The message itself, or for an empty one the standard request
// "Analyze my mix for <style name> style." (a message of spaces is sent as it is).
juce::String mixAdviceUserText (const juce::String& message, const juce::String& styleName);
} // namespace ai
