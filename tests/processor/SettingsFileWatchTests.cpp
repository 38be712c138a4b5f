/*
 * Tests SettingsFile::merge and SettingsFileWatch, which both work on the one settings file that
 * every instance shares. merge takes the base both sides started from, then ours and theirs, and
 * the table pins which side wins for each field: a field only one side changed takes that change,
 * a service both changed is taken whole from ours, and the key moves only together with its
 * provider. SettingsFileWatch::load reads the file, reloadIfChanged returns settings only when the
 * file changed since its last look, and save merges before writing and reports whether the write
 * happened.
 */
#include "TestSupport.h"
#include "processor/SettingsFileWatch.h"

#include <gtest/gtest.h>

// The settings file is shared by every instance and every host on the machine: an
// instance's save lays only its own changes over what is there, and a change stored
// elsewhere is taken up at the next look.
namespace
{
// A base with every field set, so each case can move one field away from a known value.
StoredSettings someSettings()
{
    StoredSettings s;
    s.apiKey = "sk-base";
    s.provider = AIProvider::OpenAI;
    s.services.openAI = { "http://127.0.0.1:8080", "local-model" };
    s.services.anthropic = { "", "claude-custom" };
    s.webSearchKey = "tvly-base";
    s.webSearchBaseUrl = "https://search.example";
    return s;
}

// Each function edits its own copy of the base; nothing leaves its copy equal to the base.
struct MergeCase
{
    const char* name;
    std::function<void (StoredSettings&)> ours;     // applied to the base
    std::function<void (StoredSettings&)> theirs;   // applied to the base
    std::function<void (StoredSettings&)> expected; // applied to the base
};

void PrintTo (const MergeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsMerge : public ::testing::TestWithParam<MergeCase>
{};

// Compares the serialised text of the merge and of the expectation, so every field the file stores
// takes part.
TEST_P (SettingsMerge, KeepsWhatEachSideChangedAndMovesKeysOnlyWithWhatTheyBelongTo)
{
    const auto base = someSettings();
    auto ours = base, theirs = base, expected = base;
    GetParam().ours (ours);
    GetParam().theirs (theirs);
    GetParam().expected (expected);

    const auto merged = SettingsFile::merge (base, ours, theirs);
    EXPECT_EQ (SettingsFile::toText (merged), SettingsFile::toText (expected)) << GetParam().name;
}

const auto nothing = [] (StoredSettings&) {
};

// Cases are named by index, because gtest parameter names may hold only letters, digits and
// underscores, and the descriptive names contain spaces.
INSTANTIATE_TEST_SUITE_P (
    Table, SettingsMerge,
    ::testing::Values (MergeCase { "nothing changed", nothing, nothing, nothing },
                       MergeCase { "theirs changed key and address, ours nothing", nothing,
                                   [] (StoredSettings& s)
                                   {
                                       s.apiKey = "sk-theirs";
                                       s.services.openAI.baseUrl = "https://new.example";
                                   },
                                   [] (StoredSettings& s)
                                   {
                                       s.apiKey = "sk-theirs";
                                       s.services.openAI.baseUrl = "https://new.example";
                                   } },
                       MergeCase { "ours changed the web search key only",
                                   [] (StoredSettings& s) { s.webSearchKey = "tvly-ours"; },
                                   [] (StoredSettings& s)
                                   {
                                       s.apiKey = "sk-theirs";
                                       s.services.openAI.baseUrl = "https://new.example";
                                   },
                                   [] (StoredSettings& s)
                                   {
                                       s.apiKey = "sk-theirs";
                                       s.services.openAI.baseUrl = "https://new.example";
                                       s.webSearchKey = "tvly-ours";
                                   } },
                       MergeCase { "ours typed a key, theirs switched provider: the key stays with our provider",
                                   [] (StoredSettings& s) { s.apiKey = "sk-openai-new"; },
                                   [] (StoredSettings& s)
                                   {
                                       s.apiKey = "sk-ant";
                                       s.provider = AIProvider::Anthropic;
                                   },
                                   [] (StoredSettings& s)
                                   {
                                       // Ours changed the key while still on the base provider, so
                                       // that key wins, and theirs' switch of provider is dropped
                                       // together with theirs' key.
                                       s.apiKey = "sk-openai-new";
                                       s.provider = AIProvider::OpenAI;
                                   } },
                       MergeCase { "ours switched provider alone, theirs replaced the key",
                                   [] (StoredSettings& s) { s.provider = AIProvider::Google; },
                                   [] (StoredSettings& s) { s.apiKey = "sk-theirs"; },
                                   [] (StoredSettings& s)
                                   {
                                       // The key theirs wrote belonged to the base provider, which
                                       // ours left; it is not carried over, and the base key stays
                                       // alongside the new provider.
                                       s.provider = AIProvider::Google;
                                   } },
                       MergeCase { "each changed another provider's service",
                                   [] (StoredSettings& s) { s.services.google.model = "gemini-custom"; },
                                   [] (StoredSettings& s) { s.services.anthropic = {}; },
                                   [] (StoredSettings& s)
                                   {
                                       // Changes to different services are each kept, so both
                                       // survive.
                                       s.services.google.model = "gemini-custom";
                                       s.services.anthropic = {};
                                   } },
                       MergeCase { "both changed one service: ours wins as a whole",
                                   [] (StoredSettings& s) { s.services.openAI.model = "ours-model"; },
                                   [] (StoredSettings& s)
                                   {
                                       s.services.openAI.baseUrl = "https://theirs.example";
                                       s.services.openAI.contextChars = 9000;
                                   },
                                   [] (StoredSettings& s)
                                   {
                                       // Both touched the openAI service, so ours' whole entry
                                       // wins: theirs' address and contextChars are lost even
                                       // though ours changed only the model.
                                       s.services.openAI.model = "ours-model";
                                   } },
                       MergeCase { "ours removed the web search key, theirs moved its address",
                                   [] (StoredSettings& s) { s.webSearchKey = {}; },
                                   [] (StoredSettings& s) { s.webSearchBaseUrl = "http://10.0.0.2:8000"; },
                                   [] (StoredSettings& s)
                                   {
                                       // Theirs' new search address is not kept: with ours'
                                       // removal of the key, the base address stays.
                                       s.webSearchKey = {};
                                   } },
                       MergeCase { "theirs removed the file (defaults), ours nothing", nothing,
                                   [] (StoredSettings& s) { s = {}; },
                                   [] (StoredSettings& s)
                                   {
                                       // A deleted file reads as defaults; as ours changed
                                       // nothing, theirs' defaults replace every field.
                                       s = {};
                                   } }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

//------------------------------------------------------------------------------
TEST (SettingsFileWatch, TakesUpWhatAnotherWriterStoredOnlyWhenTheFileChanged)
{
    // After load, reloadIfChanged returns nothing until another save changes the file, then
    // returns the new settings once; a deleted file also counts as a change and yields defaults
    // with an empty key.
    testing_support::ScratchFolder scratch;
    ASSERT_TRUE (SettingsFile::save (scratch.folder, someSettings()));

    SettingsFileWatch watch (scratch.folder);
    EXPECT_EQ (watch.load().apiKey, "sk-base");
    EXPECT_FALSE (watch.reloadIfChanged().has_value());

    auto elsewhere = someSettings();
    elsewhere.apiKey = "sk-elsewhere";
    ASSERT_TRUE (SettingsFile::save (scratch.folder, elsewhere));

    const auto changed = watch.reloadIfChanged();
    ASSERT_TRUE (changed.has_value());
    EXPECT_EQ (changed->apiKey, "sk-elsewhere");
    EXPECT_FALSE (watch.reloadIfChanged().has_value());

    // Removed: the defaults, as for a fresh machine.
    ASSERT_TRUE (SettingsFile::fileIn (scratch.folder).deleteFile());
    const auto removed = watch.reloadIfChanged();
    ASSERT_TRUE (removed.has_value());
    EXPECT_TRUE (removed->apiKey.isEmpty());
}

TEST (SettingsFileWatch, ASaveWritesItsOwnChangesOverAnotherWritersAndTellsWhenItFailed)
{
    testing_support::ScratchFolder scratch;
    ASSERT_TRUE (SettingsFile::save (scratch.folder, someSettings()));

    SettingsFileWatch watch (scratch.folder);
    auto ours = watch.load();

    // Meanwhile another instance stores a new key and address.
    auto theirs = someSettings();
    theirs.apiKey = "sk-theirs";
    theirs.services.openAI.baseUrl = "https://new.example";
    ASSERT_TRUE (SettingsFile::save (scratch.folder, theirs));

    ours.webSearchKey = "tvly-ours";
    // save merges ours over what another writer stored after load: that writer's key and address
    // stay, our web search key is added, and the returned settings equal what is now on disk.
    const auto saved = watch.save (ours);
    EXPECT_TRUE (saved.written);
    EXPECT_EQ (saved.settings.apiKey, "sk-theirs");
    EXPECT_EQ (saved.settings.webSearchKey, "tvly-ours");

    const auto onDisk = SettingsFile::load (SettingsFile::fileIn (scratch.folder));
    EXPECT_EQ (SettingsFile::toText (onDisk), SettingsFile::toText (saved.settings));
    EXPECT_FALSE (watch.reloadIfChanged().has_value()); // its own write is no news

    // A folder that cannot be made: nothing written, and it says so.
    const auto blocker = scratch.folder.getChildFile ("blocker");
    // A plain file named blocker means no folder can be created below it, so save fails; the
    // returned settings still carry what the caller wanted, not the file's.
    ASSERT_TRUE (blocker.create());
    SettingsFileWatch unwritable (blocker.getChildFile ("Quorvane"));
    auto wanted = unwritable.load();
    wanted.apiKey = "sk-unsaved";
    const auto failed = unwritable.save (wanted);
    EXPECT_FALSE (failed.written);
    EXPECT_EQ (failed.settings.apiKey, "sk-unsaved");
}
} // namespace
