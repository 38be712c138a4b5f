/*
 * Checks the preset scan against real folder trees made by the PresetTree fixture. The tests cover
 * which files become records, what name, instrument and category each gets, and which folders are
 * skipped. They also cover how links, cancellation, undecodable names and several roots are
 * handled. Single-root tests go through scan, which calls scanDirectoryForPresets and then
 * sortPresets so the record order is fixed. Multi-root tests call scanPresetDirectories with a
 * PresetLocations that holds the roots and the extensions.
 */
#include "presets/PresetTreeFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testing_support::PresetTree;
using testing_support::macExtensions;

// Scans one root with the macOS extension list and sorts the result, because the order in which a
// folder lists its entries is not fixed.
std::vector<PresetInfo> scan (const juce::File& root, bool allowExtensionless = false,
                              const juce::String& instrument = {})
{
    // Passing no control means the scan runs without cancellation or folder counting.
    auto found = presets::scanDirectoryForPresets (root, instrument, allowExtensionless, macExtensions());
    presets::sortPresets (found);
    return found;
}

//------------------------------------------------------------------------------
// One file placed below a root, and the record it becomes (or none).
struct RecordCase
{
    const char* name;
    const char* path; // below the root
    // Passed as the root's allowExtensionless flag.
    bool allowExtensionless;
    // When false, the scan must return no record at all and the remaining fields go unchecked.
    bool accepted;
    const char* presetName;
    const char* instrumentName;
    const char* category; // "<root>" for the root folder's own name
};

void PrintTo (const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class PresetRecord : public ::testing::TestWithParam<RecordCase>
{};

TEST_P (PresetRecord, FileBecomesTheExpectedRecord)
{
    const auto& c = GetParam();
    PresetTree tree;
    const auto root = tree.folder ("Presets");
    // The fixture creates the missing folders along the path, so each case needs only its path
    // below the root.
    const auto file = tree.file (juce::String ("Presets/") + c.path);

    const auto found = scan (root, c.allowExtensionless);

    if (! c.accepted)
    {
        // gtest evaluates the streamed message only on failure, so front() is reached only when
        // found is not empty.
        EXPECT_TRUE (found.empty()) << found.front().filePath;
        return;
    }

    ASSERT_EQ (found.size(), 1u);
    // Builds the expected strings from UTF-8, so the u8 case compares text rather than narrow
    // bytes.
    const auto text = [] (const char* utf8)
    {
        return juce::String::fromUTF8 (utf8);
    };
    EXPECT_EQ (found[0].presetName, text (c.presetName));
    EXPECT_EQ (found[0].instrumentName, text (c.instrumentName));
    // "<root>" stands for the root folder's own name, so a file directly under the root gets the
    // category "Presets".
    EXPECT_EQ (found[0].category, text (c.category) == "<root>" ? juce::String ("Presets") : text (c.category));
    EXPECT_EQ (found[0].filePath, file.getFullPathName());
}

// The instrument is the first folder below the root, and the category is the folder holding the
// file. The category is empty when that folder is the instrument folder, shares the instrument's
// name, or is "Factory" in exact or upper case. Extensions match in any case, and only the last
// one is cut. Extensionless files need the flag, at least two characters, no leading underscore
// and no trailing dot. Samples, Manuals, dot folders and a first-level Third Party folder are not
// entered; "samples" is.
INSTANTIATE_TEST_SUITE_P (
    Scan, PresetRecord,
    ::testing::Values (
        RecordCase { "InstrumentAndCategory", "Acme/Leads/Init.FXP", false, true, "Init", "Acme", "Leads" },
        RecordCase { "DeepFileKeepsFirstLevel", "Acme/Pads/Warm/Soft/Air.h2p", false, true, "Air", "Acme", "Soft" },
        RecordCase { "FactoryFolderNoCategory", "Acme/Factory/Bass.fxp", false, true, "Bass", "Acme", "" },
        RecordCase { "FACTORYFolderNoCategory", "Acme/FACTORY/Bass.fxp", false, true, "Bass", "Acme", "" },
        RecordCase { "FolderNamedLikeInstrument", "Acme/Acme/Bass.fxp", false, true, "Bass", "Acme", "" },
        RecordCase { "LowerCaseFactoryKept", "Acme/factory/Bass.fxp", false, true, "Bass", "Acme", "factory" },
        RecordCase { "InstrumentFolderItself", "Acme/Bass.fxp", false, true, "Bass", "Acme", "" },
        RecordCase { "FileInRootHasNoInstrument", "Init.aupreset", false, true, "Init", "", "<root>" },
        RecordCase { "SerumWavetable", "Xfer/Strings.wav", false, true, "Strings", "Xfer", "" },
        RecordCase { "SerumPreset", "Xfer/Lead.serum", false, true, "Lead", "Xfer", "" },
        RecordCase { "LastListedExtension", "Waves/Vocal.tsl", false, true, "Vocal", "Waves", "" },
        RecordCase { "TextFileIgnored", "Acme/Notes.txt", false, false, "", "", "" },
        RecordCase { "HiddenFileListed", "Acme/._Init.fxp", false, true, "._Init", "Acme", "" },
        RecordCase { "ExtensionOnlyKeepsWholeName", "Acme/.fxp", false, true, ".fxp", "Acme", "" },
        RecordCase { "DoubleExtension", "Acme/Pad.bak.fxp", false, true, "Pad.bak", "Acme", "" },
        RecordCase { "ExtensionlessAccepted", "NI/Warm Pad", true, true, "Warm Pad", "NI", "" },
        RecordCase { "ExtensionlessRefusedElsewhere", "Acme/Warm Pad", false, false, "", "", "" },
        RecordCase { "UnderscoreNameRefused", "NI/_index", true, false, "", "", "" },
        RecordCase { "OneCharacterNameRefused", "NI/X", true, false, "", "", "" },
        RecordCase { "TwoCharacterNameAccepted", "NI/XY", true, true, "XY", "NI", "" },
        RecordCase { "TrailingDotIsNotExtensionless", "NI/Warm.", true, false, "", "", "" },
        RecordCase { "SamplesNotEntered", "Acme/Samples/Kick.fxp", false, false, "", "", "" },
        RecordCase { "SamplesNotEnteredDeep", "Acme/Pads/Manuals/Kick.fxp", false, false, "", "", "" },
        RecordCase { "LowerCaseSamplesEntered", "Acme/samples/Kick.fxp", false, true, "Kick", "Acme", "samples" },
        RecordCase { "DotFolderNotEntered", "Acme/.cache/Kick.fxp", false, false, "", "", "" },
        RecordCase { "SkippedFirstLevel", "Third Party/Kick.fxp", false, false, "", "", "" },
        RecordCase { "Utf8Names", u8"Åcme/Pâds/Nuée.vital", false, true, u8"Nuée", u8"Åcme", u8"Pâds" }));

//------------------------------------------------------------------------------
TEST (PresetFactoryFlag, SystemWideFoldersWithoutUserAnywhere)
{
    // Per these expectations, files under system-wide folders are factory presets unless "User"
    // begins a folder or file name. The home paths here, including one that merely contains
    // "Library", are not.
    EXPECT_TRUE (presets::isFactoryPath ("/Library/Audio/Presets/Acme/Leads/Init.fxp"));
    EXPECT_FALSE (presets::isFactoryPath ("/Users/me/Library/Audio/Presets/Acme/Leads/Init.fxp"));
    EXPECT_FALSE (presets::isFactoryPath ("/Library/Audio/Presets/Acme/User Presets/Init.fxp"));
    EXPECT_FALSE (presets::isFactoryPath ("/Library/Audio/Presets/Acme/Leads/UserInit.fxp"));
    EXPECT_TRUE (presets::isFactoryPath ("/usr/share/zynaddsubfx/banks/Bass/0001-Bass.xiz"));
    EXPECT_FALSE (presets::isFactoryPath ("/home/me/.u-he/Diva/Presets/Diva/Init.h2p"));
    EXPECT_FALSE (presets::isFactoryPath ("/home/me/Library2/Init.fxp"));
}

TEST (PresetFactoryFlag, ScannedRecordsCarryIt)
{
    PresetTree tree;
    // The system root holds a factory preset and one whose name starts with "User". The home copy
    // of Init is scanned separately and is not flagged, so the flag comes from the path rather
    // than the file name.
    tree.file ("Library/Audio/Presets/Acme/Leads/Init.FXP");
    tree.file ("Library/Audio/Presets/Acme/Leads/User Lead.fxp");
    tree.file ("Users/me/Library/Audio/Presets/Acme/Leads/Init.FXP");

    const auto system = scan (tree.root().getChildFile ("Library/Audio/Presets"));
    ASSERT_EQ (system.size(), 2u);
    EXPECT_TRUE (system[0].isFactory);  // Init
    EXPECT_FALSE (system[1].isFactory); // User Lead

    const auto home = scan (tree.root().getChildFile ("Users/me/Library/Audio/Presets"));
    ASSERT_EQ (home.size(), 1u);
    EXPECT_FALSE (home[0].isFactory);
}

//------------------------------------------------------------------------------
TEST (PresetScan, RootNamedLikeASkippedFolderIsNotScanned)
{
    // The skip rule also applies to the root itself, so a root called Samples yields nothing. A
    // dot folder given as a root is still scanned.
    PresetTree tree;
    tree.file ("Samples/Acme/Kick.fxp");
    tree.file (".u-he/Diva/Presets/Diva/Init.h2p");

    EXPECT_TRUE (scan (tree.root().getChildFile ("Samples")).empty());

    // A per-user root may be a hidden folder; below it the dot rule holds.
    const auto uhe = scan (tree.root().getChildFile (".u-he"));
    ASSERT_EQ (uhe.size(), 1u);
    EXPECT_EQ (uhe[0].instrumentName, "Diva");
}

TEST (PresetScan, ProductRootNamesEveryRecordAndKeepsBanksAsCategories)
{
    PresetTree tree;
    tree.file ("banks/Bass/0001-Fat Bass.xiz");
    tree.file ("banks/Pads/Soft/0002-Air.xiz");
    tree.file ("banks/Loose.xiz");

    // With an instrument given, every record is named after it and the first-level folders become
    // categories instead. A deeper file still takes its own folder, Soft, and a file directly in
    // the root takes the root's name, "banks". Sorting then goes by preset name, since all records
    // share one instrument.
    auto locations = presets::linuxPresetLocations ("/home/me");
    auto found = presets::scanDirectoryForPresets (tree.root().getChildFile ("banks"), "ZynAddSubFX", false,
                                                   locations.extensions);
    presets::sortPresets (found);

    ASSERT_EQ (found.size(), 3u);
    for (const auto& record : found)
        EXPECT_EQ (record.instrumentName, "ZynAddSubFX");

    EXPECT_EQ (found[0].presetName, "0001-Fat Bass");
    EXPECT_EQ (found[0].category, "Bass");
    EXPECT_EQ (found[1].presetName, "0002-Air");
    EXPECT_EQ (found[1].category, "Soft");
    EXPECT_EQ (found[2].presetName, "Loose");
    EXPECT_EQ (found[2].category, "banks");
}

TEST (PresetScan, SortsByInstrumentThenPresetByCodePoint)
{
    PresetTree tree;
    // The empty instrument sorts first, and all comparison is by code point: "Acme" < "Zebra" <
    // "acme" and "Bass" < "Zap" < "bass".
    tree.file ("Root/acme/Lead.fxp");
    tree.file ("Root/Acme/bass.fxp");
    tree.file ("Root/Acme/Zap.fxp");
    tree.file ("Root/Acme/Bass.fxp");
    tree.file ("Root/Zebra/Pad.fxp");
    tree.file ("Root/Init.fxp");

    juce::StringArray order;
    for (const auto& record : scan (tree.root().getChildFile ("Root")))
        order.add (record.instrumentName + "/" + record.presetName);

    EXPECT_EQ (order.joinIntoString (" "), "/Init Acme/Bass Acme/Zap Acme/bass Zebra/Pad acme/Lead");
}

TEST (PresetScan, RootsInTableOrderAndNestedRootsListAFileOncePerRoot)
{
    PresetTree tree;
    tree.file ("Library/Audio/Presets/u-he/Diva/Init.h2p");
    tree.file ("Library/Audio/Presets/Acme/Lead.fxp");

    const auto presetsRoot = tree.root().getChildFile ("Library/Audio/Presets").getFullPathName();
    // The three roots are the presets folder, a folder nested in it, and a missing one that adds
    // nothing. The outer root reads u-he as the instrument with Diva as its category, while the
    // nested root reads Diva as the instrument. The same file is therefore listed twice, under two
    // instruments.
    presets::PresetLocations locations { { { presetsRoot }, { presetsRoot + "/u-he" }, { presetsRoot + "/Missing" } },
                                         macExtensions() };

    const auto found = presets::scanPresetDirectories (locations);

    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0].instrumentName, "Acme");
    EXPECT_EQ (found[1].instrumentName, "Diva");
    EXPECT_EQ (found[2].instrumentName, "u-he");
    EXPECT_EQ (found[1].filePath, found[2].filePath);
    EXPECT_EQ (found[2].category, "Diva");
}

TEST (PresetScan, NoRootThereGivesNothing)
{
    PresetTree tree;
    tree.file ("NotAFolder");
    // A missing path and a path that is a regular file are both passed over rather than failing
    // the scan.
    presets::PresetLocations locations { { { tree.root().getChildFile ("Missing").getFullPathName() },
                                           { tree.root().getChildFile ("NotAFolder").getFullPathName() } },
                                         macExtensions() };

    EXPECT_TRUE (presets::scanPresetDirectories (locations).empty());
}

//------------------------------------------------------------------------------
// Links: followed, but no real folder is entered twice within one root.
TEST (PresetScanLinks, CyclesEndAndEachRealFolderIsEnteredOnce)
{
    // up and self lead back to folders already entered, and a and b only resolve to each other, so
    // none of them adds a folder. The scan must still finish. Linked is entered like any folder,
    // and its records take the link's name as the instrument, not the target's.
    PresetTree tree;
    tree.file ("Root/Acme/Leads/Init.fxp");
    tree.file ("Outside/Pads/Air.fxp");
    const auto root = tree.root().getChildFile ("Root");

    // A link back to the root, one to its own folder, and a pair pointing at each other.
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Acme/Leads/up"), true));
    ASSERT_TRUE (root.getChildFile ("Acme/Leads").createSymbolicLink (root.getChildFile ("Acme/Leads/self"), true));
    ASSERT_EQ (::symlink ("b", root.getChildFile ("Acme/a").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("a", root.getChildFile ("Acme/b").getFullPathName().toRawUTF8()), 0);

    // A link to a folder outside the root is followed like a folder.
    ASSERT_TRUE (tree.root().getChildFile ("Outside").createSymbolicLink (root.getChildFile ("Linked"), true));

    presets::ScanControl control;
    // The control is shared with the scan by pointer, and its folder count shows exactly which
    // folders were entered.
    auto found = presets::scanDirectoryForPresets (root, {}, false, macExtensions(), &control);
    presets::sortPresets (found);

    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].presetName, "Init");
    EXPECT_EQ (found[1].presetName, "Air");
    // Init's instrument Acme sorts before Linked, which fixes the order of the two records.
    EXPECT_EQ (found[1].instrumentName, "Linked");

    // Root, Acme, Leads, Linked, Pads.
    EXPECT_EQ (control.foldersEntered.load(), 5);
}

TEST (PresetScanLinks, LinkedPresetFilesAreListedAndBrokenLinksAreFiles)
{
    PresetTree tree;
    const auto target = tree.file ("Elsewhere/Real.fxp");
    tree.folder ("Root/Acme");
    // The link to a real preset file is listed under the link's name. The link whose target is
    // missing is still listed, because its name has a preset extension.
    ASSERT_TRUE (target.createSymbolicLink (tree.root().getChildFile ("Root/Acme/Alias.fxp"), true));
    ASSERT_EQ (
        ::symlink ("nowhere.fxp", tree.root().getChildFile ("Root/Acme/Broken.fxp").getFullPathName().toRawUTF8()), 0);

    juce::StringArray names;
    for (const auto& record : scan (tree.root().getChildFile ("Root")))
        names.add (record.presetName);

    EXPECT_EQ (names.joinIntoString (","), "Alias,Broken");
}

//------------------------------------------------------------------------------
TEST (PresetScanControl, CancelledScanStopsBeforeTheNextFolder)
{
    PresetTree tree;
    tree.presets ("Root/Acme/Leads", "Lead", 3);

    presets::ScanControl control;
    // Set before the scan starts, the flag stops it before the first folder, so nothing is entered
    // or returned; the same control also stops scanPresetDirectories.
    control.cancelled = true;

    EXPECT_TRUE (
        presets::scanDirectoryForPresets (tree.root().getChildFile ("Root"), {}, false, macExtensions(), &control)
            .empty());
    EXPECT_EQ (control.foldersEntered.load(), 0);

    presets::PresetLocations locations { { { tree.root().getChildFile ("Root").getFullPathName() } }, macExtensions() };
    EXPECT_TRUE (presets::scanPresetDirectories (locations, &control).empty());
}

// The listing JUCE offers (platforms without opendir) finds exactly the same records.
TEST (PresetScanListing, PortableListingAgreesWithTheSystemListing)
{
    PresetTree tree;
    tree.presets ("Root/Acme/Leads", "Lead", 4);
    tree.file ("Root/Acme/Samples/Kick.fxp");
    tree.file ("Root/Acme/.git/x.fxp");
    tree.file ("Root/Acme/Pads/Notes.txt");
    tree.file ("Root/Acme/Pads/Warm Pad");
    tree.file ("Root/Acme/Pads/._Air.nki");
    tree.file ("Root/Init.fxp");
    const auto root = tree.root().getChildFile ("Root");
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Acme/Pads/loop"), true));

    // The expected 7 records are four Leads presets, Init, the extensionless "Warm Pad" and
    // "._Air.nki". Samples, .git, Notes.txt and the loop link add none, and both listings must
    // agree field by field after sorting.
    auto portable = presets::scanWithPortableListing (root, {}, true, macExtensions());
    presets::sortPresets (portable);
    const auto system = scan (root, true);

    ASSERT_EQ (portable.size(), system.size());
    ASSERT_EQ (system.size(), 7u);
    for (size_t i = 0; i < system.size(); ++i)
    {
        EXPECT_EQ (portable[i].presetName, system[i].presetName);
        EXPECT_EQ (portable[i].instrumentName, system[i].instrumentName);
        EXPECT_EQ (portable[i].category, system[i].category);
        EXPECT_EQ (portable[i].filePath, system[i].filePath);
    }
}
}

namespace
{
// A folder made on a Latin-1 system: "Voil" + 0xE0 + " Synth". JUCE kept the broken
// byte, and its JSON writer stopped there: every request lost all after the name.
TEST (PresetNames, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    PresetTree tree;
    const auto root = tree.folder ("Presets");
    // The folders and files are made with mkdir and open so that the given bytes reach the file
    // system as they are.
    const std::string instrument = root.getFullPathName().toStdString() + "/Voil\xe0 Synth";
    ASSERT_EQ (::mkdir (instrument.c_str(), 0755), 0);
    ASSERT_EQ (::mkdir ((instrument + "/Pads\xff").c_str(), 0755), 0);
    for (const auto* name : { "/Pads\xff/Warm.fxp", "/Pads\xff/Air \xed\xa0\x80.fxp" })
    {
        const auto fd = ::open ((instrument + name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }

    const auto found = scan (root);
    ASSERT_EQ (found.size(), 2u);

    // Each byte that cannot be decoded becomes one replacement character, so the three-byte
    // sequence in a file name becomes three.
    const auto replacement = juce::String::charToString (0xfffd);
    const auto surrogateBytes = replacement + replacement + replacement;
    EXPECT_EQ (found[0].instrumentName, "Voil" + replacement + " Synth");
    EXPECT_EQ (found[0].category, "Pads" + replacement);
    EXPECT_EQ (found[0].presetName, "Air " + surrogateBytes);
    // Sorting puts "Air ..." before "Warm", which fixes the indices checked above.
    EXPECT_EQ (found[1].presetName, "Warm");

    for (const auto& preset : found)
    {
        juce::Array<juce::var> names { preset.instrumentName, preset.category, preset.presetName, "after" };
        const auto json = juce::JSON::toString (names, true);
        EXPECT_TRUE (json.endsWith ("\"after\"]")) << json;
        EXPECT_FALSE (json.containsIgnoreCase ("\\ud8")) << json;
    }
}
} // namespace

//------------------------------------------------------------------------------
// A VST3 preset folder holds <maker>/<plug-in>/...: the plug-in is the instrument, so a
// maker's drum machine and synth are two instruments, not one.
TEST (PresetScanVst3, ThePlugInBelowTheMakerIsTheInstrument)
{
    PresetTree tree;
    tree.file (".vst3/presets/Acme Audio/Drumatic/Kits/Kit 2.vstpreset");
    tree.file (".vst3/presets/Acme Audio/Drumatic/Kit 10.vstpreset");
    tree.file (".vst3/presets/Acme Audio/Synthex/Leads/Saw.vstpreset");
    tree.file (".vst3/presets/Acme Audio/Loose.vstpreset");

    // With the scratch folder as home, .vst3/presets is one of the roots, and it holds makers
    // first. Plug-in folders below a maker become instruments, and a file lying directly in the
    // maker's folder is listed under the maker. Kit 10 precedes Kit 2 because the scan sorts by
    // code point.
    const auto found = presets::scanPresetDirectories (presets::linuxPresetLocations (tree.root().getFullPathName()));

    // Only what lies in the scratch home: the system-wide folders of this machine are scanned too.
    juce::StringArray records;
    for (const auto& record : found)
        if (record.filePath.startsWith (tree.root().getFullPathName()))
            records.add (record.instrumentName + "|" + record.category + "|" + record.presetName);

    EXPECT_EQ (records.joinIntoString (" "),
               "Acme Audio||Loose Drumatic||Kit 10 Drumatic|Kits|Kit 2 Synthex|Leads|Saw");
}

TEST (PresetScanVst3, TheMakerIsKeptAsALabel)
{
    PresetTree tree;
    tree.file ("VST3 Presets/Acme Audio/Drumatic/Kits/Kit 2.vstpreset");
    tree.file ("VST3 Presets/Acme Audio/Loose.vstpreset");

    // The records show this root's first level read as makers. Drumatic carries the maker Acme
    // Audio and the category Kits, while the loose file's instrument is the maker folder itself,
    // with no maker set.
    const auto found = presets::scanPresetDirectories (
        presets::locationsForRoots ({ tree.root().getChildFile ("VST3 Presets").getFullPathName() }));

    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].instrumentName, "Acme Audio");
    EXPECT_EQ (found[0].maker, "");
    EXPECT_EQ (found[1].instrumentName, "Drumatic");
    EXPECT_EQ (found[1].maker, "Acme Audio");
    EXPECT_EQ (found[1].category, "Kits");
}

TEST (PresetScanVst3, TheFoldersThatHoldMakersAreKnownByTheirPlace)
{
    // makerFirst is set exactly on Linux roots ending in vst3/presets, macOS roots ending in
    // /Library/Audio/Presets, and every Windows root. locationsForRoots decides it from each path
    // it is given.
    for (const auto& root : presets::linuxPresetLocations ("/home/me").roots)
        EXPECT_EQ (root.makerFirst, root.path.endsWith ("vst3/presets")) << root.path;

    for (const auto& root : presets::macOSPresetLocations ("/Users/me").roots)
        EXPECT_EQ (root.makerFirst, root.path.endsWith ("/Library/Audio/Presets")) << root.path;

    for (const auto& root : presets::windowsPresetLocations ("C:\\Users\\me", "C:\\ProgramData").roots)
        EXPECT_TRUE (root.makerFirst) << root.path;

    EXPECT_TRUE (presets::locationsForRoots ({ "/home/me/.vst3/presets" }).roots[0].makerFirst);
    EXPECT_FALSE (presets::locationsForRoots ({ "/home/me/presets" }).roots[0].makerFirst);
}

// Below macOS's preset folder a maker's own folder is a root too: a plug-in's preset
// found from both under the same instrument is listed once.
TEST (PresetScanVst3, AFileFoundTwiceAsTheSameInstrumentIsListedOnce)
{
    PresetTree tree;
    tree.file ("Library/Audio/Presets/u-he/Diva/Init.h2p");

    const auto presetsRoot = tree.root().getChildFile ("Library/Audio/Presets").getFullPathName();
    // The fourth field marks the outer root as holding makers, so both roots read Diva as the
    // instrument. The second copy is dropped and the record keeps u-he as its maker, unlike the
    // nested-root test above, where the two instruments differ.
    presets::PresetLocations locations { { { presetsRoot, false, {}, true }, { presetsRoot + "/u-he" } },
                                         macExtensions() };

    const auto found = presets::scanPresetDirectories (locations);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].instrumentName, "Diva");
    EXPECT_EQ (found[0].maker, "u-he");
}
