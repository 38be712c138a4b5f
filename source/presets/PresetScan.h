#pragma once

#include "presets/PresetInfo.h"
#include "presets/PresetRoots.h"

#include <atomic>
#include <vector>

// The preset scan: folder trees in, PresetInfo records out. Preset files are only
// listed, never opened. Blocking; runs on a worker thread in the plug-in.
namespace presets
{
// Shared between a running scan and whoever may call it off.
struct ScanControl
{
    std::atomic<bool> cancelled { false };

    // Folders the scan has entered so far.
    std::atomic<int> foldersEntered { 0 };

    // Set by whoever ran the scan once it has returned.
    std::atomic<bool> finished { false };
};

// Every accepted file below folder, at any depth. instrumentName is the owner of
// everything found (empty for a root that collects products: then each first-level
// folder names its own). Symbolic links are followed, but each real folder is entered
// once, so links that form a cycle cannot make the scan endless. Folders named like
// skipped ones ("Samples", "Manuals", ...) or starting with "." are not entered; the
// folder itself is skipped for the first kind only, so that a per-user root may be a
// hidden folder. A cancelled scan stops at the next folder and returns what it found.
std::vector<PresetInfo> scanDirectoryForPresets (const juce::File& folder, const juce::String& instrumentName,
                                                 bool allowExtensionless, const juce::StringArray& extensions,
                                                 ScanControl* control = nullptr);

// The same walk on JUCE's folder listing, which platforms without opendir use; here
// for comparing the two.
std::vector<PresetInfo> scanWithPortableListing (const juce::File& folder, const juce::String& instrumentName,
                                                 bool allowExtensionless, const juce::StringArray& extensions);

// The roots in table order (missing ones skipped), then sorted. A file below two roots
// that contain each other is listed once per root.
std::vector<PresetInfo> scanPresetDirectories (const PresetLocations& locations, ScanControl* control = nullptr);

// By instrument name, then preset name; both compared by code point, case-sensitive
// (capitals before lower case, the empty name first).
void sortPresets (std::vector<PresetInfo>& presets);

bool isSkippedFolderName (const juce::String& name);

// System-wide presets, as the path tells: below a "/Library/" folder (macOS) or "/usr/"
// (Linux), and nothing called "User" anywhere in the path.
bool isFactoryPath (const juce::String& path);
} // namespace presets
