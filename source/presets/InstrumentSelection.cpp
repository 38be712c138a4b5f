/*
 * Decides which instruments the selector and the mix-advice prompt name, from per-instrument
 * preset counts over the scanned presets. Counting, the listing threshold and the built-in effect
 * names meet in instrumentSelectorItems, whose "name (count)" texts instrumentFromItemText takes
 * apart again. The remaining functions are small queries and status lines over the same preset
 * list.
 */
#include "presets/InstrumentSelection.h"

#include <algorithm>

namespace presets
{
const char* const placeholderItemText = "-- Select Instrument --";

// A fresh set on each call; names are matched against instrument names exactly, case included.
std::set<juce::String> builtInEffectNames()
{
    return { "Adaptive Limiter",
             "Amp Designer",
             "AutoFilter",
             "Bass Amp Designer",
             "Bitcrusher",
             "Channel EQ",
             "Chorus",
             "Clip Distortion",
             "Compressor",
             "DeEsser",
             "Delay Designer",
             "Direction Mixer",
             "Distortion",
             "Distortion II",
             "Echo",
             "Enveloper",
             "EVOC 20 FilterBank",
             "EVOC 20 TrackOscillator",
             "Exciter",
             "Expander",
             "Flanger",
             "Fuzz-Wah",
             "Gain",
             "Graphic EQ",
             "Guitar Amp Pro",
             "Limiter",
             "Linear Phase EQ",
             "Match EQ",
             "Modulation Delay",
             "Multipressor",
             "Noise Gate",
             "Overdrive",
             "Pedalboard",
             "Phaser",
             "Pitch Correction",
             "Pitch Shifter",
             "Platinumverb",
             "Ringshifter",
             "Rotor Cabinet",
             "Sample Delay",
             "Scanner Vibrato",
             "Silververb",
             "Single Band EQ",
             "Space Designer",
             "Spectral Gate",
             "Spreader",
             "Stereo Delay",
             "Stereo Spread",
             "SubBass",
             "Tape Delay",
             "Test Oscillator",
             "Tremolo",
             "Vocal Transformer",
             "Vocoder",
             "Analog Basic",
             "Analog Mono",
             "Analog Pad",
             "Analog Swirl",
             "Analog Sync",
             "API-560",
             "Abbey Road Chambers",
             "Abbey Road Plates",
             "Abbey Road Saturator",
             "Abbey Road Vinyl",
             "Abbey Road Vinyl Light",
             "API-2500",
             "AVerb",
             "Quorvane" };
}

std::map<juce::String, int> countPresetsByInstrument (const std::vector<PresetInfo>& presets)
{
    // A std::map keeps the names sorted, and ++ starts a name it has not seen at zero.
    std::map<juce::String, int> counts;
    for (const auto& preset : presets)
        if (preset.instrumentName.isNotEmpty())
            ++counts[preset.instrumentName];
    return counts;
}

ai::InstrumentsForPrompt instrumentsForPrompt (const std::vector<PresetInfo>& presets, const juce::String& selected)
{
    ai::InstrumentsForPrompt instruments;
    for (const auto& [name, count] : countPresetsByInstrument (presets))
        if (count >= instrumentListingThreshold)
            instruments.listed.emplace_back (name, count);

    instruments.selected = selected;
    // With nothing selected the preset-name list stays empty; otherwise it keeps every matching
    // preset in scan order, duplicates included.
    if (selected.isNotEmpty())
        for (const auto& preset : presets)
            if (preset.instrumentName == selected)
                instruments.selectedPresetNames.push_back (preset.presetName);

    return instruments;
}

int countPresetsFor (const std::vector<PresetInfo>& presets, const juce::String& instrument)
{
    // An empty instrument counts the records that carry no instrument name.
    return (int) std::count_if (presets.begin(), presets.end(),
                                [&instrument] (const PresetInfo& preset)
                                { return preset.instrumentName == instrument; });
}

juce::String makersOf (const std::vector<PresetInfo>& presets, const juce::String& instrument)
{
    // The set drops repeated makers and sorts the rest before they are joined.
    std::set<juce::String> makers;
    for (const auto& preset : presets)
        if (preset.instrumentName == instrument && preset.maker.isNotEmpty())
            makers.insert (preset.maker);

    juce::StringArray names;
    for (const auto& maker : makers)
        names.add (maker);
    return names.joinIntoString (", ");
}

std::vector<SelectorItem> instrumentSelectorItems (const std::vector<PresetInfo>& presets)
{
    std::vector<SelectorItem> items { { placeholderItemText, placeholderItemId } };

    const auto excluded = builtInEffectNames();
    // IDs go only to the items kept, so they run on without gaps: three eligible instruments get
    // 2, 3 and 4 whatever names were skipped between them.
    int nextId = placeholderItemId + 1;

    // Each kept item's text is the name with its count in brackets, the form
    // instrumentFromItemText takes apart.
    for (const auto& [name, count] : countPresetsByInstrument (presets))
        if (count >= instrumentListingThreshold && excluded.count (name) == 0)
            items.push_back ({ name + " (" + juce::String (count) + ")", nextId++ });

    return items;
}

juce::String instrumentFromItemText (const juce::String& itemText)
{
    // Only the last " (" is cut, so a name with its own brackets survives: "Pad (Soft) (60)" gives
    // "Pad (Soft)". A text without " (", such as the placeholder, or one starting with it, comes
    // back whole.
    const auto bracket = itemText.lastIndexOf (" (");
    return bracket > 0 ? itemText.substring (0, bracket) : itemText;
}

juce::String scanStatusText (size_t presetCount)
{
    // Zero gets a words-only message; any other count is widened to juce::int64 for its number
    // text.
    return presetCount == 0 ? juce::String ("Ready (no presets)")
                            : juce::String ((juce::int64) presetCount) + " presets";
}

juce::String selectionStatusText (const juce::String& instrument, int presetCount)
{
    // The count is taken as given, not recounted from any list.
    return instrument + ": " + juce::String (presetCount) + " presets";
}
} // namespace presets
