#include "processor/PersistentState.h"

#include "text/NestingDepth.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// One of XML's own five entities or a character reference: all that JUCE writes.
bool isReference (const juce::String& text, int ampersand)
{
    const auto rest = text.substring (ampersand + 1, ampersand + 12);

    for (const auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        if (rest.startsWith (entity))
            return true;

    auto p = rest.getCharPointer();
    if (*p != '#')
        return false;

    ++p;
    const auto hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    int count = 0;
    for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : juce::CharacterFunctions::isDigit (*p); ++p)
        ++count;

    // Longer numbers overflow the reader's integer.
    return count > 0 && count <= (hex ? 6 : 7) && *p == ';';
}

// JUCE's XML reader (7.0.5) reads past the end of its text on a malformed UTF-8
// sequence, an unfinished character reference or an entity it does not know,
// misreads some entity declarations of a document type, can loop for ever on a
// processing instruction inside an element, and from a file follows a document type
// to other files. A state blob and a settings file hold one element with attributes,
// as JUCE writes it: text with anything more (a document type, a comment or CDATA
// section, a processing instruction after the declaration, an entity of its own, an
// unfinished reference) is refused before the reader sees it, and so is text nested
// deeper than the reader's recursion can take.
bool isPlainXml (const juce::String& text)
{
    if (! text::xmlNestsWithinLimit (text))
        return false;

    auto body = text.trimStart();
    if (body.startsWith ("<?xml"))
    {
        const auto end = body.indexOf ("?>");
        if (end < 0)
            return false;
        body = body.substring (end + 2);
    }

    if (body.contains ("<!") || body.contains ("<?"))
        return false;

    for (auto ampersand = body.indexOfChar ('&'); ampersand >= 0; ampersand = body.indexOfChar (ampersand + 1, '&'))
        if (! isReference (body, ampersand))
            return false;

    return true;
}
}

namespace HostStateBlob
{
void write (const juce::String& chatHistory, juce::MemoryBlock& destination)
{
    write (chatHistory, std::nullopt, destination);
}

void write (const juce::String& chatHistory, std::optional<EditorSize> editorSize, juce::MemoryBlock& destination)
{
    juce::ValueTree state ("QuorvaneState");
    state.setProperty ("apiKey", juce::String(), nullptr);
    state.setProperty ("chatHistory", chatHistory, nullptr);

    if (editorSize.has_value())
    {
        state.setProperty ("editorWidth", juce::String (editorSize->width), nullptr);
        state.setProperty ("editorHeight", juce::String (editorSize->height), nullptr);
    }

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

namespace
{
    std::optional<int> editorSide (const juce::var& value)
    {
        const auto text = value.toString();
        if (text.isEmpty() || text.length() > 5 || ! text.containsOnly ("0123456789"))
            return std::nullopt;

        const auto side = text.getIntValue();
        if (side < 1 || side > largestEditorSide)
            return std::nullopt;
        return side;
    }
}

std::optional<HostState> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return std::nullopt;

    // The XML text follows an 8-byte header: a magic number and the text's length (its
    // closing NUL included), which is all JUCE reads of it.
    constexpr int headerBytes = 8;
    if (sizeInBytes > headerBytes)
    {
        const auto* text = static_cast<const char*> (data) + headerBytes;
        const auto declared = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
        const auto textBytes = juce::jmin (sizeInBytes - headerBytes, juce::jmax (0, declared));

        // JUCE keeps what follows a NUL inside the text, and its reader runs on past it:
        // a NUL may only close the text.
        const auto firstNul = std::find (text, text + textBytes, '\0');
        if ((firstNul != text + textBytes && firstNul != text + textBytes - 1)
            || ! juce::CharPointer_UTF8::isValidString (text, textBytes)
            || ! isPlainXml (juce::String::fromUTF8 (text, textBytes)))
            return std::nullopt;
    }

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return std::nullopt;

    // A history the chat could never read back is no state of ours.
    if (! text::jsonNestsWithinLimit (tree.getProperty ("chatHistory").toString()))
        return std::nullopt;

    HostState state { tree.getProperty ("apiKey").toString(), tree.getProperty ("chatHistory").toString(),
                      std::nullopt };

    const auto width = editorSide (tree.getProperty ("editorWidth"));
    const auto height = editorSide (tree.getProperty ("editorHeight"));
    if (width.has_value() && height.has_value())
        state.editorSize = EditorSize { *width, *height };

    return state;
}
} // namespace HostStateBlob

namespace SettingsFile
{
namespace
{
    struct ServiceAttributes
    {
        AIProvider provider;
        const char* baseUrl;
        const char* model;
        const char* contextChars;
    };

    constexpr ServiceAttributes serviceAttributes[] {
        { AIProvider::OpenAI, "openaiBaseUrl", "openaiModel", "openaiContextChars" },
        { AIProvider::Anthropic, "anthropicBaseUrl", "anthropicModel", "anthropicContextChars" },
        { AIProvider::Google, "googleBaseUrl", "googleModel", "googleContextChars" },
    };

    constexpr const char* webSearchKeyAttribute = "webSearchKey";
    constexpr const char* webSearchBaseUrlAttribute = "webSearchBaseUrl";
}

juce::File defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvane");
}

juce::File fileIn (const juce::File& folder)
{
    return folder.getChildFile ("settings.xml");
}

StoredSettings load (const juce::File& settingsFile)
{
    StoredSettings settings;

    if (! settingsFile.existsAsFile())
        return settings;

    // Read as the XML reader would read the file (UTF-8 or UTF-16 by its byte-order
    // mark, else UTF-8, else Windows-1252), then parsed as text, so nothing in it can
    // name another file to read.
    const auto text = settingsFile.loadFileAsString();
    if (! isPlainXml (text))
        return settings;

    auto xml = juce::XmlDocument::parse (text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("QuorvaneSettings"))
        return settings;

    settings.apiKey = xml->getStringAttribute ("apiKey");
    settings.provider = providerFromText (xml->getStringAttribute ("provider", "OpenAI"));

    for (const auto& names : serviceAttributes)
    {
        auto& service = settings.services[names.provider];
        service.baseUrl = xml->getStringAttribute (names.baseUrl);
        service.model = xml->getStringAttribute (names.model);
        service.contextChars = juce::jmax (0, xml->getIntAttribute (names.contextChars));
    }

    settings.webSearchKey = xml->getStringAttribute (webSearchKeyAttribute);
    settings.webSearchBaseUrl = xml->getStringAttribute (webSearchBaseUrlAttribute);

    return settings;
}

juce::String toText (const StoredSettings& settings)
{
    juce::XmlElement root ("QuorvaneSettings");
    root.setAttribute ("apiKey", settings.apiKey);
    root.setAttribute ("provider", providerToText (settings.provider));

    for (const auto& names : serviceAttributes)
    {
        const auto& service = settings.services[names.provider];

        if (service.baseUrl.isNotEmpty())
            root.setAttribute (names.baseUrl, service.baseUrl);

        if (service.model.isNotEmpty())
            root.setAttribute (names.model, service.model);

        if (service.contextChars > 0)
            root.setAttribute (names.contextChars, service.contextChars);
    }

    if (settings.webSearchKey.isNotEmpty())
        root.setAttribute (webSearchKeyAttribute, settings.webSearchKey);

    if (settings.webSearchBaseUrl.isNotEmpty())
        root.setAttribute (webSearchBaseUrlAttribute, settings.webSearchBaseUrl);

    return root.toString();
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
static bool writeOwnerOnly (const juce::File& target, const juce::String& text)
{
    const auto bytes = text.toStdString();
    const auto temp = target.getSiblingFile (target.getFileNameWithoutExtension() + "_temp"
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                             + target.getFileExtension());

    const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;

    bool ok = true;
    size_t written = 0;
    while (written < bytes.size())
    {
        const auto n = ::write (fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
        {
            ok = false;
            break;
        }
        written += (size_t) n;
    }

    ok = ok && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;

    if (ok)
        ok = ::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
        temp.deleteFile();

    return ok;
}
#endif

bool save (const juce::File& folder, const StoredSettings& settings)
{
    if (! folder.isDirectory())
    {
        if (! folder.createDirectory())
            return false;

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);
#endif
    }

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    return writeOwnerOnly (fileIn (folder), toText (settings));
#else
    return fileIn (folder).replaceWithText (toText (settings));
#endif
}
StoredSettings merge (const StoredSettings& base, const StoredSettings& ours, const StoredSettings& theirs)
{
    auto merged = theirs;

    if (ours.apiKey != base.apiKey || ours.provider != base.provider)
    {
        merged.apiKey = ours.apiKey;
        merged.provider = ours.provider;
    }

    for (const auto& names : serviceAttributes)
        if (ours.services[names.provider] != base.services[names.provider])
            merged.services[names.provider] = ours.services[names.provider];

    if (ours.webSearchKey != base.webSearchKey || ours.webSearchBaseUrl != base.webSearchBaseUrl)
    {
        merged.webSearchKey = ours.webSearchKey;
        merged.webSearchBaseUrl = ours.webSearchBaseUrl;
    }

    return merged;
}

Stamp stampOf (const juce::File& settingsFile)
{
    Stamp stamp;

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info
    {};
    if (::stat (settingsFile.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

    stamp.exists = true;
    stamp.identity = (juce::int64) info.st_ino;
    stamp.size = (juce::int64) info.st_size;
#if JUCE_MAC
    stamp.modified = (juce::int64) info.st_mtimespec.tv_sec * 1000000000 + info.st_mtimespec.tv_nsec;
    stamp.changed = (juce::int64) info.st_ctimespec.tv_sec * 1000000000 + info.st_ctimespec.tv_nsec;
#else
    stamp.modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
#endif
#else
    if (! settingsFile.exists())
        return stamp;

    stamp.exists = true;
    stamp.size = settingsFile.getSize();
    stamp.modified = settingsFile.getLastModificationTime().toMilliseconds();
    stamp.changed = settingsFile.getCreationTime().toMilliseconds();
#endif

    return stamp;
}
} // namespace SettingsFile
