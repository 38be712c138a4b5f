// The preset scan on a library the size large users have: 100,000 preset files in a
// deep and wide tree, with skipped folders (samples, documentation, hidden folders) and
// files that are not presets mixed in. Compared with `find ROOT -type f` on the same
// tree, and with the window opened and closed while the scan runs.
//
// The tree is built once in $QUORVANE_PRESET_TREE (default: a folder in /tmp) and kept
// for later runs. scripts/bench-preset-scan.sh runs these and prints the ratio.

#include "editor/PluginEditor.h"
#include "presets/PresetScan.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int makers = 40, productsPerMaker = 5, categoriesPerProduct = 10, banksPerCategory = 5, presetsPerBank = 10;
constexpr int expectedPresets = makers * productsPerMaker * categoriesPerProduct * banksPerCategory * presetsPerBank;

void touch (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        ::close (fd);
}

void touchAll (const juce::File& folder, const juce::String& prefix, int count, const juce::String& extension)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        touch (folder.getChildFile (prefix + " " + juce::String (i) + extension).getFullPathName().toStdString());
}

juce::File presetTree()
{
    static const juce::File root = []
    {
        const auto configured = juce::SystemStats::getEnvironmentVariable ("QUORVANE_PRESET_TREE", {});
        const juce::File folder (configured.isNotEmpty() ? configured : juce::String ("/tmp/quorvane-preset-tree"));
        const auto complete = folder.getChildFile (".complete");
        if (complete.existsAsFile())
            return folder;

        folder.deleteRecursively();
        const auto extensions = juce::StringArray { ".fxp", ".h2p", ".nki", ".vstpreset", ".aupreset" };

        for (int m = 0; m < makers; ++m)
        {
            for (int p = 0; p < productsPerMaker; ++p)
            {
                const auto product =
                    folder.getChildFile ("Maker " + juce::String (m)).getChildFile ("Product " + juce::String (p));

                // What libraries ship beside their presets, skipped or ignored by the scan.
                touchAll (product.getChildFile ("Samples/Drums"), "Hit", 20, ".wav");
                touchAll (product.getChildFile ("Documentation"), "Manual", 5, ".pdf");
                touchAll (product.getChildFile (".cache"), "entry", 5, ".fxp");

                for (int c = 0; c < categoriesPerProduct; ++c)
                {
                    for (int b = 0; b < banksPerCategory; ++b)
                    {
                        // Half the banks one level deeper.
                        auto bank = product.getChildFile ("Category " + juce::String (c))
                                        .getChildFile ("Bank " + juce::String (b));
                        if (b % 2 == 1)
                            bank = bank.getChildFile ("Extra");

                        touchAll (bank, "Preset", presetsPerBank, extensions[(m + b) % extensions.size()]);
                        touchAll (bank, "Readme", 1, ".txt");
                        touchAll (bank, "Artwork", 1, ".png");
                    }
                }
            }
        }

        complete.create();
        return folder;
    }();

    return root;
}

presets::PresetLocations treeLocations()
{
    return presets::locationsForRoots ({ presetTree().getFullPathName() });
}

void BM_PresetScan (benchmark::State& state)
{
    const auto locations = treeLocations();

    // Warm: both this and find(1) are measured with the tree in the page cache.
    auto found = presets::scanPresetDirectories (locations).size();

    for (auto _ : state)
        found = presets::scanPresetDirectories (locations).size();

    state.counters["presets"] = (double) found;
    if (found != (size_t) expectedPresets)
        state.SkipWithError ("the tree does not hold the expected presets");
}
BENCHMARK (BM_PresetScan)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

// JUCE's own folder listing, which the scan uses only where opendir is missing.
void BM_PresetScanPortableListing (benchmark::State& state)
{
    const auto locations = treeLocations();
    for (auto _ : state)
        benchmark::DoNotOptimize (presets::scanWithPortableListing (presetTree(), {}, false, locations.extensions));
}
BENCHMARK (BM_PresetScanPortableListing)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The yardstick: find(1) listing every file of the same tree.
void BM_FindTypeF (benchmark::State& state)
{
    const auto command = "find '" + presetTree().getFullPathName() + "' -type f > /dev/null";
    if (std::system (command.toRawUTF8()) != 0)
        state.SkipWithError ("find failed");

    for (auto _ : state)
        if (std::system (command.toRawUTF8()) != 0)
            state.SkipWithError ("find failed");
}
BENCHMARK (BM_FindTypeF)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

// Opening the window starts the scan and closing it calls the scan off: neither waits
// for it.
void BM_OpenAndCloseWindowDuringScan (benchmark::State& state)
{
    const auto settings =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvane-bench-presets");
    settings.createDirectory();
    QuorvaneProcessor processor (settings);
    processor.apiKey = "sk-bench";
    processor.presetLocations = treeLocations();

    for (auto _ : state)
    {
        auto editor = std::make_unique<QuorvaneEditor> (processor);
        editor.reset();
    }

    // Let the called-off scans end before the processor goes.
    juce::Thread::sleep (200);
    settings.deleteRecursively();
}
BENCHMARK (BM_OpenAndCloseWindowDuringScan)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20);
} // namespace
