#pragma once

#include "ai/MixAdvicePrompt.h"
#include "presets/PresetInfo.h"

#include <map>
#include <set>
#include <vector>

// What the instrument selector offers and what a choice in it means.
namespace presets
{
// An instrument is offered (and named to the AI) from this many presets on.
constexpr int instrumentListingThreshold = 50;

constexpr int placeholderItemId = 1;
extern const char* const placeholderItemText; // "-- Select Instrument --"

// Logic Pro's effect and utility plug-ins and this plug-in: presets found for them do
// not make them instruments.
std::set<juce::String> builtInEffectNames();

// Presets per instrument name, in code-point order; records without an instrument are
// not counted.
std::map<juce::String, int> countPresetsByInstrument (const std::vector<PresetInfo>& presets);

// What the mix-advice prompt names: every instrument with enough presets (built-in
// effects included, as the prompt always has), and the selected one's preset names.
ai::InstrumentsForPrompt instrumentsForPrompt (const std::vector<PresetInfo>& presets, const juce::String& selected);

int countPresetsFor (const std::vector<PresetInfo>& presets, const juce::String& instrument);

// The makers whose folders hold the instrument's presets, joined by ", " in code-point
// order; empty when no folder names one.
juce::String makersOf (const std::vector<PresetInfo>& presets, const juce::String& instrument);

struct SelectorItem
{
    juce::String text; // "Diva (312)"
    int id;

    bool operator== (const SelectorItem& other) const { return text == other.text && id == other.id; }
};

// The placeholder (ID 1), then every instrument with enough presets that is not a
// built-in effect, in name order, with IDs from 2 upward.
std::vector<SelectorItem> instrumentSelectorItems (const std::vector<PresetInfo>& presets);

// The instrument an item stands for: its text without the last " (count)".
juce::String instrumentFromItemText (const juce::String& itemText);

// The status line once the scan is done: "1234 presets", or "Ready (no presets)".
juce::String scanStatusText (size_t presetCount);

// The status line for a chosen instrument: "Diva: 312 presets".
juce::String selectionStatusText (const juce::String& instrument, int presetCount);
} // namespace presets
