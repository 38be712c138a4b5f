#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Where instruments keep their factory and user presets, per platform, and which file
// names count as presets there. The tables for every platform sit side by side in
// PresetRoots.cpp.
namespace presets
{
struct PresetRoot
{
    juce::String path;

    // Files without any extension count too (libraries that name presets that way).
    bool allowExtensionless = false;

    // Empty: the first folder level below the root names the instrument (a folder that
    // collects many products, like the VST3 preset folders). Otherwise the root is one
    // product's own folder, and this is its name: its first level is then a bank or a
    // category, as if the root itself were that product's first-level folder.
    juce::String instrumentName {};

    // The first level names makers and the second their plug-ins (<maker>/<plug-in>/...,
    // the VST3 preset folders): the plug-in is the instrument, the maker its label.
    bool makerFirst = false;
};

struct PresetLocations
{
    std::vector<PresetRoot> roots; // scanned in this order

    // Accepted extensions, without the dot, compared ignoring case.
    juce::StringArray extensions;
};

// home: the user's home folder without a trailing slash.
PresetLocations macOSPresetLocations (const juce::String& home);
PresetLocations linuxPresetLocations (const juce::String& home);
PresetLocations windowsPresetLocations (const juce::String& home, const juce::String& programData);

// The table of the platform this was built for, with the user's home folder.
PresetLocations defaultPresetLocations();

// A folder whose first level names makers: the VST3 preset folders ("~/.vst3/presets",
// "/usr/share/vst3/presets", "VST3 Presets" on Windows) and macOS's "Library/Audio/Presets".
bool holdsMakerFolders (const juce::String& rootPath);

// The preset libraries of these makers name some presets without any extension.
bool namesPresetsWithoutExtension (const juce::String& rootPath);

// Roots given by hand (the command-line tool): each a collection of products (of makers,
// where holdsMakerFolders says so), with the extension rule above, and the accepted
// extensions of this platform.
PresetLocations locationsForRoots (const juce::StringArray& rootPaths);
} // namespace presets
