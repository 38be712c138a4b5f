/*
 * Tests the two stores the processor keeps: the host state blob that getStateInformation writes,
 * and setStateInformation and HostStateBlob::read take in, and the settings file that SettingsFile
 * writes. The blob carries the chat history, an empty apiKey attribute and, once the window was
 * resized, the editor size; the key, provider, services and web search settings live only in the
 * settings file. Most tests feed bad, truncated or deeply nested input and require that state
 * already held stays as it was. Others require that a chat stored from the window is refused once
 * a restore has come in since the window last loaded it.
 */
#include "TestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
using testing_support::ScratchFolder;

juce::MemoryBlock stateOf (QuorvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The blob is an 8-byte header, the XML text and one trailing zero. The first four bytes are
// checked both as a little-endian integer and as characters, the next four hold the text length,
// size minus 9, and the final byte is 0. The key set on the processor must go out as an empty
// attribute.
TEST (HostStateBlob, HasTheFrameworksLayoutWithAnEmptyKey)
{
    ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    processor.apiKey = "sk-do-not-leak";
    processor.chatHistory = "[{\"role\": \"user\"}]";

    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // 9 covers the header plus the terminator, so a larger size holds at least one byte of text.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (0, std::memcmp (bytes, "VC2!", 4));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Skips the 8-byte header and drops the terminator to get the XML text alone.
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), block.getSize() - 9);
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QuorvaneState apiKey=\"\" "
               "chatHistory=\"[{&quot;role&quot;: &quot;user&quot;}]\"/>");
    EXPECT_FALSE (text.contains ("do-not-leak"));
}

// A history with XML markup characters, escaped quotes, multibyte UTF-8, an LF and a CRLF must
// come back unchanged; key and provider come from the shared settings file, not from the blob.
TEST (HostStateBlob, RoundTripsTheHistoryIntoANewInstance)
{
    ScratchFolder settings;
    SettingsFile::save (settings.folder, { "user-key", AIProvider::Google });

    QuorvaneProcessor source (settings.folder);
    source.chatHistory = juce::String::fromUTF8 (
        "[\n  {\"role\": \"user\", \"content\": \"<a & b> \\\"q\\\" \xc3\xa9 \xe2\x86\x92\"}\r\n]");
    const auto block = stateOf (source);

    QuorvaneProcessor restored (settings.folder);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (restored.chatHistory, source.chatHistory);
    EXPECT_EQ (restored.apiKey, "user-key");
    EXPECT_EQ (restored.provider, AIProvider::Google);
}

// The window's size: new attributes after the two every version reads, written only
// once the user has given the window a size of its own.
TEST (HostStateBlob, KeepsTheWindowSizeOnlyOnceItDiffersFromTheDefault)
{
    ScratchFolder settings;
    QuorvaneProcessor source (settings.folder);
    source.chatHistory = "[]";

    const auto untouched = stateOf (source);
    // 550 by 700 counts as the default here: storing it before any other size adds nothing to the
    // blob and leaves no stored size.
    source.storeEditorSize ({ 550, 700 });
    EXPECT_EQ (stateOf (source), untouched) << "a window nobody resized leaves the blob as it was";
    EXPECT_FALSE (source.storedEditorSize().has_value());

    // Any other size is stored and shows up as two attributes after apiKey and chatHistory.
    source.storeEditorSize ({ 900, 640 });
    const auto block = stateOf (source);
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8),
                             block.getSize() - 9);
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QuorvaneState apiKey=\"\" "
               "chatHistory=\"[]\" editorWidth=\"900\" editorHeight=\"640\"/>");

    QuorvaneProcessor restored (settings.folder);
    restored.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (restored.storedEditorSize().has_value());
    EXPECT_EQ (*restored.storedEditorSize(), (EditorSize { 900, 640 }));
    EXPECT_EQ (restored.chatHistory, "[]");

    // Back to the default size after a resize: kept, so the project opens as it was left.
    restored.storeEditorSize ({ 550, 700 });
    EXPECT_EQ (*restored.storedEditorSize(), (EditorSize { 550, 700 }));
}

// attributes is appended to a blob that otherwise holds only apiKey and chatHistory; hasSize says
// whether read must report a size, and width and height are then the expected sides.
struct SizeCase
{
    const char* name;
    const char* attributes;
    bool hasSize;
    int width, height;
};

void PrintTo (const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorSizeInBlob : public ::testing::TestWithParam<SizeCase>
{};

// Builds the blob with copyXmlToBinary and reads it through HostStateBlob::read directly; a bad
// size drops only the size, never the history.
TEST_P (EditorSizeInBlob, IsReadOnlyWhenBothSidesAreSensibleWholeNumbers)
{
    const auto& c = GetParam();
    const auto xml =
        juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QuorvaneState apiKey=\"\" chatHistory=\"[1]\"")
        + c.attributes + "/>";
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);

    const auto state = HostStateBlob::read (block.getData(), (int) block.getSize());
    ASSERT_TRUE (state.has_value()) << c.name;
    EXPECT_EQ (state->chatHistory, "[1]") << "the rest of the blob still counts: " << c.name;
    EXPECT_EQ (state->editorSize.has_value(), c.hasSize) << c.name;
    if (c.hasSize)
        EXPECT_EQ (*state->editorSize, (EditorSize { c.width, c.height })) << c.name;
}

// Sides from 1 to 16384 are read; a missing side, zero, negative, above 16384, exponent or
// fractional form, or leading spaces give no size. 4294967297 cut to 32 bits would be 1, a valid
// side, so that row requires the full number to be checked before the range.
INSTANTIATE_TEST_SUITE_P (
    Table, EditorSizeInBlob,
    ::testing::Values (
        SizeCase { "an old blob, without a size", "", false, 0, 0 },
        SizeCase { "a resized window", " editorWidth=\"800\" editorHeight=\"600\"", true, 800, 600 },
        SizeCase { "the largest side there can be", " editorWidth=\"16384\" editorHeight=\"1\"", true, 16384, 1 },
        SizeCase { "width without height", " editorWidth=\"800\"", false, 0, 0 },
        SizeCase { "zero", " editorWidth=\"0\" editorHeight=\"600\"", false, 0, 0 },
        SizeCase { "negative", " editorWidth=\"-800\" editorHeight=\"600\"", false, 0, 0 },
        SizeCase { "beyond the largest side", " editorWidth=\"16385\" editorHeight=\"600\"", false, 0, 0 },
        SizeCase { "past 32 bits", " editorWidth=\"4294967297\" editorHeight=\"600\"", false, 0, 0 },
        SizeCase { "not a whole number", " editorWidth=\"8e2\" editorHeight=\"600.5\"", false, 0, 0 },
        SizeCase { "spaces around", " editorWidth=\" 800\" editorHeight=\"600\"", false, 0, 0 }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

// A window stores its chat only if no restore has come in since it last looked: the
// chat the host restored is never written over by the window's older one.
TEST (HostStateBlob, ARestoreRefusesStoresMadeBeforeIt)
{
    // loadChatHistory returns the text together with a count of restores so far, and
    // storeChatHistory succeeds only while the count passed in is still current.
    ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    processor.chatHistory = "[\"before\"]";
    const auto seen = processor.loadChatHistory();
    EXPECT_EQ (seen.text, "[\"before\"]");
    EXPECT_TRUE (processor.storeChatHistory ("[\"window\"]", seen.restores));

    QuorvaneProcessor other (settings.folder);
    other.chatHistory = "[\"restored\"]";
    const auto block = stateOf (other);
    // A real restore from another instance's blob raises the count by one.
    processor.setStateInformation (block.getData(), (int) block.getSize());

    // The window's count is now stale, so its store is refused and the restored chat stays.
    EXPECT_FALSE (processor.storeChatHistory ("[\"window, older\"]", seen.restores));
    EXPECT_EQ (processor.chatHistory, "[\"restored\"]");

    const auto now = processor.loadChatHistory();
    EXPECT_EQ (now.restores, seen.restores + 1);
    EXPECT_EQ (now.text, "[\"restored\"]");
    // With the fresh count, the store goes through.
    EXPECT_TRUE (processor.storeChatHistory ("[\"restored\", \"next\"]", now.restores));
    EXPECT_EQ (processor.chatHistory, "[\"restored\", \"next\"]");

    // Bytes that are no state blob restore nothing, and refuse nothing.
    processor.setStateInformation ("garbage", 7);
    EXPECT_EQ (processor.loadChatHistory().restores, now.restores);
}

// For an old blob holding either a non-empty or an empty key, the key from the settings file stays
// and the history in the blob is still taken.
TEST (HostStateBlob, AKeyInsideAnOldProjectIsNeitherAppliedNorWipesTheStoredOne)
{
    ScratchFolder settings;
    SettingsFile::save (settings.folder, { "stored-key", AIProvider::OpenAI });

    for (const char* oldKey : { "project-key", "" })
    {
        juce::ValueTree tree ("QuorvaneState");
        tree.setProperty ("apiKey", oldKey, nullptr);
        tree.setProperty ("chatHistory", "null", nullptr);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);

        QuorvaneProcessor processor (settings.folder);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (processor.apiKey, "stored-key") << oldKey;
        EXPECT_EQ (processor.chatHistory, "null");
    }
}

// A root element of another name still gets through: it has no chatHistory attribute, so the
// history becomes empty instead of being kept.
TEST (HostStateBlob, MissingHistoryPropertyEmptiesTheHistory)
{
    ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    processor.chatHistory = "before";

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.chatHistory, "");
}

TEST (HostStateBlob, GarbageAndTruncatedBlobsAreIgnored)
{
    ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    processor.chatHistory = "keep me";
    const auto good = stateOf (processor);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                    // empty
    bad.emplace_back (good.getData(), 8);                  // header only
    bad.emplace_back (good.getData(), 9);                  // one byte of text
    bad.emplace_back (good.getData(), good.getSize() / 2); // cut in the middle of the XML
    bad.emplace_back ("not a state blob at all", 23);
    {
        juce::MemoryBlock wrongMagic (good);
        static_cast<char*> (wrongMagic.getData())[0] = 'X';
        bad.push_back (wrongMagic);
    }
    {
        juce::MemoryBlock zeroLength (good);
        // Zeroes the length field in bytes 4 to 7, so the header claims no text.
        std::memset (zeroLength.begin() + 4, 0, 4);
        bad.push_back (zeroLength);
    }
    {
        // A well-formed header over bytes that are not XML.
        juce::MemoryBlock notXml;
        const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                        juce::ByteOrder::swapIfBigEndian ((juce::uint32) 5) };
        notXml.append (header, sizeof (header));
        notXml.append ("{}{}{\0", 6);
        bad.push_back (notXml);
    }

    // What JUCE's XML reader would read past its text on, or loop on: a malformed UTF-8
    // sequence, an unfinished character reference at the end, a document type, a
    // processing instruction inside the element, entities it does not know.
    for (const auto* xml : { "<QuorvaneState apiKey=\"\" chatHistory=\"a\xff\xff\"/>",
                             "<QuorvaneState apiKey=\"\" chatHistory=\"a\"/>&#x",
                             "<!DOCTYPE x [<!ENTITY a \"b\">]><QuorvaneState chatHistory=\"&a;\"/>",
                             "<QuorvaneState chatHistory=\"a\"><?xml version=\"1.0\"?></QuorvaneState>",
                             "<QuorvaneState chatHistory=\"a\"><Q>&quo&t;</Q></QuorvaneState>" })
    {
        juce::MemoryBlock blob;
        // The length field here counts the terminating zero as well.
        const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                        juce::ByteOrder::swapIfBigEndian ((juce::uint32) std::strlen (xml) + 1) };
        blob.append (header, sizeof (header));
        blob.append (xml, std::strlen (xml) + 1);
        bad.push_back (blob);
    }

    // Every bad blob, and a null pointer with size zero after it, must leave the history as it
    // was.
    for (size_t i = 0; i < bad.size(); ++i)
    {
        processor.setStateInformation (bad[i].getData(), (int) bad[i].getSize());
        EXPECT_EQ (processor.chatHistory, "keep me") << "blob " << i;
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (processor.chatHistory, "keep me");
}

TEST (HostStateBlob, TextNestedTooDeepForTheReadersIsNotAStateBlob)
{
    ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    processor.chatHistory = "keep me";

    // The XML reader and the chat's JSON reader recursed once per level, to a stack overflow.
    const auto deepElements =
        "<QuorvaneState apiKey=\"\" chatHistory=\"null\">" + juce::String::repeatedString ("<a>", 100000);
    const auto deepHistory =
        "<QuorvaneState apiKey=\"\" chatHistory=\"" + juce::String::repeatedString ("[", 100000) + "\"/>";

    for (const auto& xml : { deepElements, deepHistory })
    {
        juce::MemoryBlock blob;
        const auto bytes = xml.toStdString();
        const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                        juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.size() + 1) };
        blob.append (header, sizeof (header));
        blob.append (bytes.c_str(), bytes.size() + 1);

        EXPECT_FALSE (HostStateBlob::read (blob.getData(), (int) blob.getSize()).has_value());
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.chatHistory, "keep me");
    }
}

// The settings file reader refuses deep nesting too, returning an empty key even though the root
// carries one.
TEST (SettingsFile, ElementsNestedTooDeepAreIgnored)
{
    ScratchFolder settings;
    ASSERT_TRUE (
        SettingsFile::fileIn (settings.folder)
            .replaceWithText ("<QuorvaneSettings apiKey=\"k\">" + juce::String::repeatedString ("<a>", 100000)));
    EXPECT_EQ (SettingsFile::load (SettingsFile::fileIn (settings.folder)).apiKey, "");
}

// ----------------------------------------------------------------------------

TEST (SettingsFile, RoundTripsKeyAndProviderWithSpecialCharacters)
{
    // Each provider round-trips with a key holding quotes, an ampersand, angle brackets and a
    // multibyte character; save creates the Quorvane child folder when it is missing.
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("Quorvane");

    for (auto provider : { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google })
    {
        StoredSettings written;
        written.apiKey = juce::String::fromUTF8 ("k\"ey' & <x> \xc3\xa9");
        written.provider = provider;
        ASSERT_TRUE (SettingsFile::save (folder, written));

        const auto read = SettingsFile::load (SettingsFile::fileIn (folder));
        EXPECT_EQ (read.apiKey, written.apiKey);
        EXPECT_EQ (read.provider, provider);
    }
}

// The exact bytes: JUCE's default declaration, a blank line, CRLF line ends, and the provider
// written by its enumerator name.
TEST (SettingsFile, WritesJucesDefaultTextFormat)
{
    ScratchFolder scratch;
    ASSERT_TRUE (SettingsFile::save (scratch.folder, { "abc", AIProvider::Anthropic }));
    EXPECT_EQ (SettingsFile::fileIn (scratch.folder).loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<QuorvaneSettings apiKey=\"abc\" provider=\"Anthropic\"/>\r\n");
}

// fileText is written verbatim when present; expectedKey and expectedProvider are what load must
// return.
struct LoadCase
{
    const char* name;
    const char* fileText; // nullptr: no file at all
    const char* expectedKey;
    AIProvider expectedProvider;
};

void PrintTo (const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsLoad : public ::testing::TestWithParam<LoadCase>
{};

TEST_P (SettingsLoad, FallsBackToDefaults)
{
    ScratchFolder scratch;
    const auto file = SettingsFile::fileIn (scratch.folder);
    if (GetParam().fileText != nullptr)
    {
        ASSERT_TRUE (file.replaceWithText (GetParam().fileText));
    }

    const auto settings = SettingsFile::load (file);
    EXPECT_EQ (settings.apiKey, GetParam().expectedKey) << GetParam().name;
    EXPECT_EQ (settings.provider, GetParam().expectedProvider) << GetParam().name;
}

// The root tag matches ignoring case but the provider name does not: a lower-case or unknown
// provider falls back to the default and keeps the key. A document type, a nested processing
// instruction, an unfinished or overlong reference or an unknown entity rejects the whole file,
// key included. The standard entity and the numeric references are decoded, so a&amp;&#10;&#x41;
// becomes a, an ampersand, a newline and A.
INSTANTIATE_TEST_SUITE_P (
    Table, SettingsLoad,
    ::testing::Values (
        LoadCase { "no file", nullptr, "", AIProvider::OpenAI },
        LoadCase { "not xml", "apiKey=abc", "", AIProvider::OpenAI },
        LoadCase { "other root", "<Other apiKey=\"abc\" provider=\"Google\"/>", "", AIProvider::OpenAI },
        LoadCase { "lower-case root", "<quorvanesettings apiKey=\"abc\" provider=\"Google\"/>", "abc",
                   AIProvider::Google },
        LoadCase { "no provider", "<QuorvaneSettings apiKey=\"abc\"/>", "abc", AIProvider::OpenAI },
        LoadCase { "no key", "<QuorvaneSettings provider=\"Anthropic\"/>", "", AIProvider::Anthropic },
        LoadCase { "provider in lower case", "<QuorvaneSettings apiKey=\"abc\" provider=\"anthropic\"/>", "abc",
                   AIProvider::OpenAI },
        LoadCase { "unknown provider", "<QuorvaneSettings apiKey=\"abc\" provider=\"Mistral\"/>", "abc",
                   AIProvider::OpenAI },
        // More than one element's attributes, which JUCE's reader mishandles (reads past its
        // text, loops, or follows to another file) and no settings file of ours holds.
        LoadCase { "document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><QuorvaneSettings apiKey=\"&a;\"/>", "",
                   AIProvider::OpenAI },
        LoadCase { "external document type", "<!DOCTYPE x SYSTEM \"/etc/passwd\"><QuorvaneSettings apiKey=\"abc\"/>",
                   "", AIProvider::OpenAI },
        LoadCase { "processing instruction inside",
                   "<QuorvaneSettings apiKey=\"abc\"><?xml version=\"1.0\"?></QuorvaneSettings>", "",
                   AIProvider::OpenAI },
        LoadCase { "unfinished reference", "<QuorvaneSettings apiKey=\"a&#x\"/>", "", AIProvider::OpenAI },
        LoadCase { "unknown entity", "<QuorvaneSettings apiKey=\"a&b;\"/>", "", AIProvider::OpenAI },
        LoadCase { "overlong character reference", "<QuorvaneSettings apiKey=\"a&#99999999999;\"/>", "",
                   AIProvider::OpenAI },
        LoadCase { "declaration and references",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorvaneSettings apiKey=\"a&amp;&#10;&#x41;\"/>",
                   "a&\nA", AIProvider::OpenAI }));

// A directory at the file's path loads as defaults, and save returns false instead of replacing
// it.
TEST (SettingsFile, AFolderInPlaceOfTheFileIsIgnored)
{
    ScratchFolder scratch;
    ASSERT_TRUE (SettingsFile::fileIn (scratch.folder).createDirectory());
    EXPECT_EQ (SettingsFile::load (SettingsFile::fileIn (scratch.folder)).apiKey, "");
    EXPECT_FALSE (SettingsFile::save (scratch.folder, { "k", AIProvider::OpenAI }));
}

// save creates every missing parent folder; the Quorvane folder gets mode 0700 and the file 0600.
TEST (SettingsFile, CreatesAMissingFolderAndFileForTheOwnerOnly)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("deeper").getChildFile ("Quorvane");
    ASSERT_TRUE (SettingsFile::save (folder, { "k", AIProvider::OpenAI }));

    struct stat info
    {};
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700);
    ASSERT_EQ (stat (SettingsFile::fileIn (folder).getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600);

    // Replacing the file keeps it private and leaves no temporary files behind.
    ASSERT_TRUE (SettingsFile::save (folder, { "k2", AIProvider::Google }));
    ASSERT_EQ (stat (SettingsFile::fileIn (folder).getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600);
    // Exactly one entry remains, the settings file itself.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A fresh processor with no file writes none on its own; saveApiKeyToFile stores key and provider,
// and the next instance over the same folder reads them back.
TEST (SettingsFile, ProcessorLoadsAndSavesThroughIt)
{
    ScratchFolder scratch;
    {
        QuorvaneProcessor fresh (scratch.folder);
        EXPECT_EQ (fresh.apiKey, "");
        EXPECT_EQ (fresh.provider, AIProvider::OpenAI);
        EXPECT_FALSE (SettingsFile::fileIn (scratch.folder).exists());

        fresh.provider = AIProvider::Anthropic;
        fresh.apiKey = "a&b";
        fresh.saveApiKeyToFile();
    }

    QuorvaneProcessor next (scratch.folder);
    EXPECT_EQ (next.apiKey, "a&b");
    EXPECT_EQ (next.provider, AIProvider::Anthropic);
}

// One non-default field per service, including an address with query characters that need
// escaping; the empty fields stay at their defaults.
ProviderServices customServices()
{
    ProviderServices services;
    services.openAI = { "http://localhost:11434/v1", "llama3.3:70b" };
    services.anthropic = { "", "claude-sonnet-5-5" };
    services.google = { "https://proxy.example.com/g?team=a&b=\"c\"", "" };
    return services;
}

TEST (SettingsFile, RoundTripsEachProvidersAddressAndModel)
{
    ScratchFolder scratch;
    const StoredSettings written { "key", AIProvider::Google, customServices() };
    ASSERT_TRUE (SettingsFile::save (scratch.folder, written));

    const auto read = SettingsFile::load (SettingsFile::fileIn (scratch.folder));
    EXPECT_EQ (read.apiKey, "key");
    EXPECT_EQ (read.provider, AIProvider::Google);
    EXPECT_EQ (read.services, written.services);
    EXPECT_EQ (read.services[AIProvider::OpenAI].model, "llama3.3:70b");
}

// Only non-empty service fields are written, each named after its service and field and placed
// after apiKey and provider; JUCE wraps the long element, which gives the CRLF and the indented
// second line.
TEST (SettingsFile, WritesOnlyTheChosenServiceAttributesAfterKeyAndProvider)
{
    ProviderServices services;
    services.openAI.baseUrl = "http://localhost:1234";
    services.google.model = "gemini-3.5-flash";

    EXPECT_EQ (SettingsFile::toText ({ "abc", AIProvider::OpenAI, services }),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<QuorvaneSettings apiKey=\"abc\" provider=\"OpenAI\" openaiBaseUrl=\"http://localhost:1234\"\r\n"
               "                  googleModel=\"gemini-3.5-flash\"/>\r\n");
}

// A file from before services were stored loads with every service at its default.
TEST (SettingsFile, AFileWrittenBeforeServiceSettingsExistedLoadsWithDefaults)
{
    ScratchFolder scratch;
    const auto file = SettingsFile::fileIn (scratch.folder);
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                       "<QuorvaneSettings apiKey=\"old-key\" provider=\"Anthropic\"/>\r\n"));

    const auto read = SettingsFile::load (file);
    EXPECT_EQ (read.apiKey, "old-key");
    EXPECT_EQ (read.provider, AIProvider::Anthropic);
    EXPECT_EQ (read.services, ProviderServices());
}

// saveApiKeyToFile writes the new key and provider while keeping the service choices loaded at
// construction.
TEST (SettingsFile, SavingTheKeyKeepsTheUsersServiceChoices)
{
    ScratchFolder scratch;
    ASSERT_TRUE (SettingsFile::save (scratch.folder, { "old", AIProvider::OpenAI, customServices() }));

    {
        QuorvaneProcessor processor (scratch.folder);
        EXPECT_EQ (processor.providerServices, customServices());
        processor.apiKey = "new";
        processor.provider = AIProvider::Anthropic;
        processor.saveApiKeyToFile();
    }

    const auto read = SettingsFile::load (SettingsFile::fileIn (scratch.folder));
    EXPECT_EQ (read.apiKey, "new");
    EXPECT_EQ (read.provider, AIProvider::Anthropic);
    EXPECT_EQ (read.services, customServices());
}

// Saving an older file unchanged gives it back byte for byte, so the web search attributes appear
// only once set. Markup characters in the search key round-trip through the file, and
// getStateInformation never includes the key.
TEST (SettingsFile, WebSearchSettingsAreOptionalAttributesWrittenOnlyWhenSet)
{
    ScratchFolder scratch;
    const auto file = SettingsFile::fileIn (scratch.folder);
    const juce::String older ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                              "<QuorvaneSettings apiKey=\"old-key\" provider=\"Anthropic\"/>\r\n");
    ASSERT_TRUE (file.replaceWithText (older));

    {
        // A file from before they existed loads, and saved unchanged stays byte for byte the same.
        QuorvaneProcessor processor (scratch.folder);
        EXPECT_EQ (processor.webSearchKey, "");
        EXPECT_EQ (processor.webSearchBaseUrl, "");
        processor.saveApiKeyToFile();
        EXPECT_EQ (file.loadFileAsString(), older);

        processor.webSearchKey = "tvly-<&\">";
        processor.webSearchBaseUrl = "http://127.0.0.1:9000";
        processor.saveApiKeyToFile();
    }

    QuorvaneProcessor next (scratch.folder);
    EXPECT_EQ (next.apiKey, "old-key");
    EXPECT_EQ (next.webSearchKey, "tvly-<&\">");
    EXPECT_EQ (next.webSearchBaseUrl, "http://127.0.0.1:9000");

    StoredSettings keyOnly { "abc", AIProvider::OpenAI, {} };
    keyOnly.webSearchKey = "tvly-1";
    EXPECT_EQ (SettingsFile::toText (keyOnly),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<QuorvaneSettings apiKey=\"abc\" provider=\"OpenAI\" webSearchKey=\"tvly-1\"/>\r\n");

    // The host state never carries it.
    juce::MemoryBlock state;
    next.getStateInformation (state);
    EXPECT_FALSE (state.toString().contains ("tvly"));
}

// The folder is named Quorvane and sits directly in JUCE's userApplicationDataDirectory.
TEST (SettingsFile, DefaultFolderIsQuorvaneInTheApplicationDataFolder)
{
    const auto folder = SettingsFile::defaultFolder();
    EXPECT_EQ (folder.getFileName(), "Quorvane");
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}
} // namespace
