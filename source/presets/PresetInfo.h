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
};
