#pragma once

#include "TestSupport.h"
#include "presets/PresetScan.h"

#include <gtest/gtest.h>

namespace testing_support
{
// A scratch folder to build small preset trees in.
struct PresetTree
{
    // Creates the file (and the folders above it) below the scratch folder.
    juce::File file (const juce::String& relativePath) const
    {
        auto f = scratch.folder.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.create();
        return f;
    }

    juce::File folder (const juce::String& relativePath) const
    {
        auto f = scratch.folder.getChildFile (relativePath);
        f.createDirectory();
        return f;
    }

    // count files "<prefix> NNN.fxp" in one folder.
    void presets (const juce::String& folderPath, const juce::String& prefix, int count) const
    {
        for (int i = 0; i < count; ++i)
            file (folderPath + "/" + prefix + " " + juce::String (i).paddedLeft ('0', 3) + ".fxp");
    }

    juce::File root() const { return scratch.folder; }

    ScratchFolder scratch;
};

inline juce::StringArray macExtensions()
{
    return presets::macOSPresetLocations ("/home").extensions;
}
}
