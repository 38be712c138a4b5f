#pragma once

#include <juce_core/juce_core.h>

// One preset file found on disk.
struct PresetInfo
{
    juce::String presetName;
    juce::String instrumentName;
    juce::String category;
    juce::String filePath;
    bool isFactory = false;

    // The maker whose folder holds the instrument's, where the folders say (a VST3
    // preset folder's <maker>/<plug-in>): a label, never part of the instrument's name.
    juce::String maker {};
};
