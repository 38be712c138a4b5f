/*
 * Checks the pure helpers behind the instrument selector and the preset roots. The selector tests
 * cover which instruments are offered, with what ids and counts, and how an item's text maps back
 * to an instrument. Other tests cover the status lines and the per-platform tables of folders and
 * extensions a scan starts from. Preset lists are built in memory by presetsOf, so no test here
 * touches the disk, and itemsText flattens a whole selector into one string so each expectation is
 * a single comparison.
 */
#include "presets/InstrumentSelection.h"
#include "presets/PresetRoots.h"

#include <gtest/gtest.h>

namespace
{
// Appends count presets for each pair, named "Preset 0" upward, with every other field empty or
// false, so only the instrument name and how many presets it has matter to the selector.
std::vector<PresetInfo> presetsOf (std::initializer_list<std::pair<const char*, int>> counts)
{
    std::vector<PresetInfo> list;
    for (const auto& [instrument, count] : counts)
        for (int i = 0; i < count; ++i)
            list.push_back ({ "Preset " + juce::String (i), instrument, {}, {}, false });
    return list;
}

// Renders each item as "id:text" and joins them with "|", e.g. "1:-- Select Instrument --|2:Acme
// (50)".
juce::String itemsText (const std::vector<presets::SelectorItem>& items)
{
    juce::StringArray lines;
    for (const auto& item : items)
        lines.add (juce::String (item.id) + ":" + item.text);
    return lines.joinIntoString ("|");
}

// Fifty presets is the cut: Acme with 50 is offered and Beta with 49 is not. The empty name, Space
// Designer and Quorvane are left out despite their larger counts, and the exclusion test below
// shows the last two are listed names.
TEST (InstrumentSelector, ThresholdExclusionsAndIds)
{
    const auto items = presets::instrumentSelectorItems (
        presetsOf ({ { "Space Designer", 200 }, { "Acme", 50 }, { "Beta", 49 }, { "", 300 }, { "Quorvane", 80 } }));

    EXPECT_EQ (itemsText (items), "1:-- Select Instrument --|2:Acme (50)");
}

// Order is by code point, so upper case precedes lower case ("Zeta" before "alpha"). Chorus has 90
// presets but is left out and takes no id, so the ids stay consecutive from 2.
TEST (InstrumentSelector, CodePointOrderAndRunningIdsSkipRefusedNames)
{
    const auto items = presets::instrumentSelectorItems (
        presetsOf ({ { "alpha", 60 }, { "Zeta", 60 }, { "Chorus", 90 }, { "Mid", 10 }, { "Pad (Warm)", 75 } }));

    EXPECT_EQ (itemsText (items), "1:-- Select Instrument --|2:Pad (Warm) (75)|3:Zeta (60)|4:alpha (60)");
}

// Even an empty list yields the placeholder, always with id 1.
TEST (InstrumentSelector, OnlyThePlaceholderWhenNothingQualifies)
{
    EXPECT_EQ (itemsText (presets::instrumentSelectorItems ({})), "1:-- Select Instrument --");
}

TEST (InstrumentSelector, ExclusionListIsLogicsEffectsAndThisPlugIn)
{
    // Looked up with count, so each name is present at most once; the lookup is exact, so a
    // different case misses.
    const auto names = presets::builtInEffectNames();
    EXPECT_EQ (names.size(), 68u);
    for (const auto* name : { "Adaptive Limiter", "Space Designer", "Vocoder", "AVerb", "API-2500", "Quorvane" })
        EXPECT_EQ (names.count (name), 1u) << name;

    // Exact, case-sensitive.
    EXPECT_EQ (names.count ("space designer"), 0u);
}

// Only a trailing count in parentheses is cut, so a name that itself ends in parentheses keeps
// them; text without a count, and " (odd)", come back unchanged.
TEST (InstrumentSelector, ItemTextBackToInstrument)
{
    EXPECT_EQ (presets::instrumentFromItemText ("Diva (312)"), "Diva");
    EXPECT_EQ (presets::instrumentFromItemText ("Pad (Warm) (75)"), "Pad (Warm)");
    EXPECT_EQ (presets::instrumentFromItemText ("Plain"), "Plain");
    EXPECT_EQ (presets::instrumentFromItemText (" (odd)"), " (odd)");
}

TEST (InstrumentSelector, StatusTexts)
{
    EXPECT_EQ (presets::scanStatusText (0), "Ready (no presets)");
    EXPECT_EQ (presets::scanStatusText (1234), "1234 presets");
    EXPECT_EQ (presets::selectionStatusText ("Diva", 312), "Diva: 312 presets");

    // "Acme" and "acme" are separate instruments here: counting matches case, so "ACME" finds
    // none.
    const auto list = presetsOf ({ { "Acme", 3 }, { "acme", 2 } });
    EXPECT_EQ (presets::countPresetsFor (list, "Acme"), 3);
    EXPECT_EQ (presets::countPresetsFor (list, "ACME"), 0);
}

//------------------------------------------------------------------------------
TEST (PresetRoots, MacOSTableHasTheFortyOneRootsWithTheMakerRule)
{
    // The expectations below fix the table: all 41 roots are absolute, 21 lie under the given
    // home, and none names an instrument. Extensionless files are allowed exactly where the path
    // mentions Arturia, Native Instruments or Vital. The extensions come in a fixed order and
    // carry no leading dot.
    const auto locations = presets::macOSPresetLocations ("/Users/me");
    const auto& roots = locations.roots;
    ASSERT_EQ (roots.size(), 41u);

    int homeRelative = 0;
    for (const auto& root : roots)
    {
        homeRelative += root.path.startsWith ("/Users/me/") ? 1 : 0;
        EXPECT_TRUE (root.instrumentName.isEmpty());
        EXPECT_EQ (root.allowExtensionless,
                   root.path.contains ("Arturia") || root.path.contains ("Native Instruments")
                       || root.path.contains ("Vital"))
            << root.path;
    }
    EXPECT_EQ (homeRelative, 21);

    EXPECT_EQ (roots[0].path, "/Users/me/Library/Audio/Presets");
    EXPECT_EQ (roots[1].path, "/Library/Audio/Presets");
    EXPECT_EQ (roots[12].path, "/Users/me/Documents/Xfer/Serum Presets");
    EXPECT_EQ (roots[17].path, "/Library/Application Support/Spectrasonics/STEAM/Omnisphere/Settings Library/Patches");
    EXPECT_EQ (roots[26].path, "/Users/me/Library/Application Support/Output");
    EXPECT_EQ (roots[40].path, "/Users/me/Library/Application Support/Soundtoys");
    EXPECT_TRUE (roots[6].allowExtensionless); // /Library/Arturia/Presets

    EXPECT_EQ (locations.extensions.joinIntoString (";"),
               "aupreset;pst;fxp;fxb;vstpreset;acp;nmsv;nkm;nki;ksd;nrkt;nfm8;vital;h2p;spf;wav;serum;ffp;tsl");
}

TEST (PresetRoots, LinuxTableHasAbsoluteRootsAndTheLinuxFormats)
{
    // Every root must be absolute with the home expanded, never a tilde; only the presence of the
    // listed folders and extensions is checked, not the whole table or its order.
    const auto locations = presets::linuxPresetLocations ("/home/me");

    juce::StringArray paths;
    for (const auto& root : locations.roots)
    {
        EXPECT_TRUE (root.path.startsWith ("/")) << root.path;
        EXPECT_FALSE (root.path.contains ("~")) << root.path;
        paths.add (root.path);
    }

    for (const auto* expected : { "/home/me/.vst3/presets", "/usr/share/vst3/presets", "/usr/local/share/vst3/presets",
                                  "/home/me/.u-he", "/usr/share/zynaddsubfx/banks", "/usr/share/yoshimi/banks",
                                  "/home/me/Documents/Surge XT/Patches", "/usr/share/sounds/sf2" })
        EXPECT_TRUE (paths.contains (expected)) << expected;

    for (const auto* extension : { "fxp", "vstpreset", "h2p", "vital", "xiz", "sf2", "sfz" })
        EXPECT_TRUE (locations.extensions.contains (extension)) << extension;
}
}

namespace
{
TEST (InstrumentMakers, AreNamedForTheirInstrumentAsALabel)
{
    // Acme Audio appears twice for Drumatic yet is named once, Synthex has two makers joined by ",
    // ", and Diva has no maker, giving an empty label.
    std::vector<PresetInfo> list {
        { "Kit 1", "Drumatic", {}, {}, false, "Acme Audio" },
        { "Kit 2", "Drumatic", {}, {}, false, "Acme Audio" },
        { "Saw", "Synthex", {}, {}, false, "Acme Audio" },
        { "Saw", "Synthex", {}, {}, false, "Beta Sound" },
        { "Pad", "Diva", {}, {}, false },
    };

    EXPECT_EQ (presets::makersOf (list, "Drumatic"), "Acme Audio");
    EXPECT_EQ (presets::makersOf (list, "Synthex"), "Acme Audio, Beta Sound");
    EXPECT_EQ (presets::makersOf (list, "Diva"), "");
    // None of these instruments reaches fifty presets, so the maker field changes nothing and only
    // the placeholder remains.
    EXPECT_EQ (presets::instrumentSelectorItems (list).size(), 1u) << "the selector's rule is unchanged";
}
}
