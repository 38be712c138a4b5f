// quorvane-presets: scans preset folders the way the plug-in's window does and prints
// what its instrument selector would offer.

#include "presets/InstrumentSelection.h"
#include "presets/PresetScan.h"

#include <iostream>

namespace
{
const char* const usage = "Usage: quorvane-presets [--all] [ROOT ...]\n"
                          "\n"
                          "Scans each ROOT for preset files (the first folder level below a root names the\n"
                          "instrument; below a VST3 preset folder, <maker>/<plug-in>/..., the plug-in does)\n"
                          "or, without ROOT, this platform's preset folders, and prints the number of presets\n"
                          "found and the instruments the plug-in's selector would list with their counts and\n"
                          "makers.\n"
                          "\n"
                          "Options:\n"
                          "  --all     also list instruments the selector leaves out (too few presets, or a\n"
                          "            built-in effect), marked with '-'\n"
                          "  --help    show this text\n";

// Writes one line to stdout as UTF-8; all result output goes through here.
void print (const juce::String& line)
{
    std::cout << line.toRawUTF8() << "\n";
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray roots;
    bool listAll = false;

    for (int i = 1; i < argc; ++i)
    {
        // Arguments are read as UTF-8 so non-ASCII folder names survive the conversion to
        // juce::String.
        const juce::String argument (juce::CharPointer_UTF8 (argv[i]));

        if (argument == "--help" || argument == "-h")
        {
            std::cout << usage;
            return 0;
        }

        if (argument == "--all")
        {
            listAll = true;
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
        {
            std::cerr << "quorvane-presets: unknown option " << argument << "\n" << usage;
            // Exit status 2 marks a usage error; --help and a normal run both return 0.
            return 2;
        }
        else
        {
            // A lone "-" also lands here and is taken as a path; each root is resolved against the
            // working directory and stored as a full path name.
            roots.add (juce::File::getCurrentWorkingDirectory().getChildFile (argument).getFullPathName());
        }
    }

    // With no ROOT given, the platform's default preset folders are scanned instead.
    const auto locations = roots.isEmpty() ? presets::defaultPresetLocations() : presets::locationsForRoots (roots);

    // Only roots that exist as directories are announced, and on stderr, so stdout carries nothing
    // but the results.
    for (const auto& root : locations.roots)
        if (juce::File (root.path).isDirectory())
            std::cerr << "scanning " << root.path
                      << (root.instrumentName.isNotEmpty() ? " (" + root.instrumentName + ")" : juce::String())
                      << (root.makerFirst ? " (makers, then their plug-ins)" : "") << "\n";

    const auto found = presets::scanPresetDirectories (locations);
    print (presets::scanStatusText (found.size()));

    // The maker as a label after the item: "Drumatic (72), by Acme Audio".
    const auto byMaker = [&found] (const juce::String& instrument)
    {
        // An empty maker string yields no suffix at all, so the item prints without ", by".
        const auto makers = presets::makersOf (found, instrument);
        return makers.isEmpty() ? juce::String() : ", by " + makers;
    };

    const auto items = presets::instrumentSelectorItems (found);
    // The loop starts at index 1, so the selector's first item is never printed; each other item's
    // text is mapped back to its instrument name to look up its makers.
    for (size_t i = 1; i < items.size(); ++i)
        print ("  " + items[i].text + byMaker (presets::instrumentFromItemText (items[i].text)));

    if (listAll)
    {
        const auto excluded = presets::builtInEffectNames();
        // Lists exactly the instruments below the listing threshold or named as built-in effects,
        // the ones the usage text says the selector leaves out.
        for (const auto& [name, count] : presets::countPresetsByInstrument (found))
            if (count < presets::instrumentListingThreshold || excluded.count (name) != 0)
                print ("- " + name + " (" + juce::String (count) + ")" + byMaker (name));
    }

    return 0;
}
