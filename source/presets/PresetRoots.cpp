#include "presets/PresetRoots.h"

namespace presets
{
namespace
{
    // The formats of Apple's applications and of the instrument makers whose folders
    // the macOS table names. "wav" and "serum" are Serum's wavetables and presets.
    const char* const commonExtensions[] { "aupreset", "pst", "fxp",   "fxb",  "vstpreset", "acp",   "nmsv",
                                           "nkm",      "nki", "ksd",   "nrkt", "nfm8",      "vital", "h2p",
                                           "spf",      "wav", "serum", "ffp",  "tsl" };

    // Linux instruments add their own: ZynAddSubFX and Yoshimi instruments, and the
    // SoundFont and SFZ instruments that sample players load.
    const char* const linuxOnlyExtensions[] { "xiz", "sf2", "sf3", "sfz" };

    juce::StringArray extensionList (bool withLinuxFormats)
    {
        juce::StringArray list;
        for (auto* extension : commonExtensions)
            list.add (extension);

        if (withLinuxFormats)
            for (auto* extension : linuxOnlyExtensions)
                list.add (extension);

        return list;
    }

    // Where a path is home-relative it starts with "~", replaced by the home folder.
    std::vector<PresetRoot> expand (std::initializer_list<PresetRoot> table, const juce::String& home)
    {
        std::vector<PresetRoot> roots;
        roots.reserve (table.size());

        for (auto root : table)
        {
            if (root.path.startsWithChar ('~'))
                root.path = home + root.path.substring (1);
            roots.push_back (root);
        }

        return roots;
    }

    std::vector<PresetRoot> withMakerRule (std::vector<PresetRoot> roots)
    {
        for (auto& root : roots)
            root.allowExtensionless = namesPresetsWithoutExtension (root.path);
        return roots;
    }

    std::vector<PresetRoot> withMakerFolders (std::vector<PresetRoot> roots)
    {
        for (auto& root : roots)
            root.makerFirst = root.instrumentName.isEmpty() && holdsMakerFolders (root.path);
        return roots;
    }
}

bool holdsMakerFolders (const juce::String& rootPath)
{
    auto path = rootPath.replaceCharacter ('\\', '/');
    while (path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);

    return path.endsWith ("/.vst3/presets") || path.endsWith ("/vst3/presets")
        || path.endsWithIgnoreCase ("/VST3 Presets") || path.endsWith ("/Library/Audio/Presets");
}

bool namesPresetsWithoutExtension (const juce::String& rootPath)
{
    return rootPath.contains ("Arturia") || rootPath.contains ("Native Instruments") || rootPath.contains ("Vital");
}

//==============================================================================
// macOS: Apple's audio applications and the makers' folders, system-wide and per user.
PresetLocations macOSPresetLocations (const juce::String& home)
{
    auto roots = expand (
        {
            { "~/Library/Audio/Presets" },
            { "/Library/Audio/Presets" },
            { "/Library/Application Support/Logic/Plug-In Settings" },
            { "~/Library/Application Support/Logic/Plug-In Settings" },
            { "~/Music/Audio Music Apps/Plug-In Settings" },
            { "/Library/Application Support/GarageBand/Instrument Library/Presets" },
            { "/Library/Arturia/Presets" },
            { "~/Library/Arturia/Presets" },
            { "/Library/Application Support/Native Instruments" },
            { "~/Library/Application Support/Native Instruments" },
            { "/Library/Audio/Presets/Xfer Records" },
            { "~/Library/Audio/Presets/Xfer Records" },
            { "~/Documents/Xfer/Serum Presets" },
            { "/Library/Application Support/Vital" },
            { "~/Library/Application Support/Vital" },
            { "/Library/Audio/Presets/u-he" },
            { "~/Library/Audio/Presets/u-he" },
            { "/Library/Application Support/Spectrasonics/STEAM/Omnisphere/Settings Library/Patches" },
            { "/Library/Audio/Presets/FabFilter" },
            { "~/Library/Audio/Presets/FabFilter" },
            { "/Library/Audio/Presets/Valhalla DSP" },
            { "~/Library/Audio/Presets/Valhalla DSP" },
            { "/Library/Audio/Presets/TAL" },
            { "~/Library/Audio/Presets/TAL" },
            { "/Library/Application Support/KORG" },
            { "~/Library/Application Support/KORG" },
            { "~/Library/Application Support/Output" },
            { "/Library/Application Support/Spitfire Audio" },
            { "~/Library/Application Support/Spitfire Audio" },
            { "/Library/Application Support/iZotope" },
            { "~/Library/Application Support/iZotope" },
            { "/Library/Application Support/Waves/Plug-In Settings" },
            { "~/Library/Application Support/Waves/Plug-In Settings" },
            { "/Library/Application Support/LennarDigital/Sylenth1" },
            { "~/Library/Application Support/LennarDigital/Sylenth1" },
            { "/Library/Audio/Presets/Reveal Sound/Spire" },
            { "~/Library/Audio/Presets/Reveal Sound/Spire" },
            { "/Library/Audio/Presets/Cableguys" },
            { "~/Library/Audio/Presets/Cableguys" },
            { "/Library/Application Support/Soundtoys" },
            { "~/Library/Application Support/Soundtoys" },
        },
        home);

    return { withMakerFolders (withMakerRule (std::move (roots))), extensionList (false) };
}

//==============================================================================
// Linux: the VST3 preset folders (the same $COMPANY/$PLUGIN-NAME layout as on macOS),
// the products that keep presets in folders of their own, and the sample players'
// instrument folders. Per-user folders beside the system-wide ones they shadow.
//
// LV2 presets are left out on purpose: they are Turtle files, named like the plug-in
// descriptions (manifest.ttl, <plugin>.ttl) that share their bundles, so telling them
// apart would mean opening them, and the scan only lists files.
PresetLocations linuxPresetLocations (const juce::String& home)
{
    auto roots = expand (
        {
            // VST3: presets of every maker, $COMPANY first, then $PLUGIN-NAME.
            { "~/.vst3/presets" },
            { "/usr/share/vst3/presets" },
            { "/usr/local/share/vst3/presets" },

            // u-he's Linux products: one folder per product.
            { "~/.u-he" },

            // Products whose own folder holds banks or categories.
            { "/usr/share/zynaddsubfx/banks", false, "ZynAddSubFX" },
            { "/usr/local/share/zynaddsubfx/banks", false, "ZynAddSubFX" },
            { "~/.local/share/zynaddsubfx/banks", false, "ZynAddSubFX" },
            { "/usr/share/yoshimi/banks", false, "Yoshimi" },
            { "/usr/local/share/yoshimi/banks", false, "Yoshimi" },
            { "~/.local/share/yoshimi/banks", false, "Yoshimi" },
            { "/usr/share/surge-xt/patches_factory", false, "Surge XT" },
            { "/usr/share/surge-xt/patches_3rdparty", false, "Surge XT" },
            { "~/Documents/Surge XT/Patches", false, "Surge XT" },
            { "~/.local/share/vital", false, "Vital" },

            // Pianoteq keeps one folder per product generation ("Pianoteq 8").
            { "~/.local/share/Modartt" },

            // Sample players: SoundFont and SFZ instruments.
            { "/usr/share/sounds/sf2", false, "SoundFonts" },
            { "/usr/share/soundfonts", false, "SoundFonts" },
            { "~/.local/share/soundfonts", false, "SoundFonts" },
        },
        home);

    return { withMakerFolders (std::move (roots)), extensionList (true) };
}

//==============================================================================
// Windows: the VST3 preset folders of the user and of all users.
PresetLocations windowsPresetLocations (const juce::String& home, const juce::String& programData)
{
    std::vector<PresetRoot> roots {
        { home + "\\Documents\\VST3 Presets" },
        { programData + "\\VST3 Presets" },
    };

    return { withMakerFolders (withMakerRule (std::move (roots))), extensionList (false) };
}

PresetLocations defaultPresetLocations()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

#if JUCE_MAC
    return macOSPresetLocations (home);
#elif JUCE_WINDOWS
    return windowsPresetLocations (home, juce::SystemStats::getEnvironmentVariable ("ProgramData", "C:\\ProgramData"));
#else
    return linuxPresetLocations (home);
#endif
}

PresetLocations locationsForRoots (const juce::StringArray& rootPaths)
{
    auto locations = defaultPresetLocations();
    locations.roots.clear();

    for (const auto& path : rootPaths)
        locations.roots.push_back ({ path, namesPresetsWithoutExtension (path), {}, holdsMakerFolders (path) });

    return locations;
}
} // namespace presets
