#include "presets/PresetScan.h"

#include "text/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD
#define QUORVANE_POSIX_FOLDER_LISTING 1
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#define QUORVANE_POSIX_FOLDER_LISTING 0
#endif

namespace presets
{
namespace
{
    const char* const skippedFolderNames[] { "Tutorials",     "Third Party", "Samples", "FactoryEdit",
                                             "Documentation", "Manuals",     "Icons",   "Resources" };

    bool isSkippedName (const char* name)
    {
        for (auto* skipped : skippedFolderNames)
            if (std::strcmp (name, skipped) == 0)
                return true;
        return false;
    }

    // Names on disk are bytes in whatever encoding made them ("Voil" + 0xE0 + " Synth"
    // from a Latin-1 system): JUCE would keep a broken sequence, and its JSON writer stops
    // at it, so every request would lose all that follows the name.
    juce::String fromUtf8 (const char* name, size_t length)
    {
        return text::textFromUtf8Bytes (name, length);
    }

    // Which file names are presets, decided on the raw name: most files of a large
    // library are rejected here without building a string.
    class FileRules
    {
    public:
        FileRules (const juce::StringArray& accepted, bool extensionless) : allowExtensionless (extensionless)
        {
            for (const auto& extension : accepted)
                extensions.push_back (extension.toLowerCase().toStdString());
        }

        bool accepts (const char* name, size_t length) const
        {
            if (const auto* dot = std::strrchr (name, '.'))
            {
                const auto* extension = dot + 1;
                const auto extensionLength = length - (size_t) (extension - name);

                for (const auto& accepted : extensions)
                    if (accepted.size() == extensionLength
                        && strncasecmp (extension, accepted.c_str(), extensionLength) == 0)
                        return true;

                return false;
            }

            // No extension at all: library files named "_index" and the like are
            // bookkeeping, and one-letter names are not presets either.
            return allowExtensionless && name[0] != '_' && fromUtf8 (name, length).length() >= 2;
        }

    private:
        std::vector<std::string> extensions;
        bool allowExtensionless;
    };

    // What every record found directly in one folder shares.
    struct FolderContext
    {
        juce::String path;
        juce::String instrument;
        juce::String category;
        bool factoryFolder = false;

        FolderContext (const std::string& folderPath, const juce::String& owner)
            : path (fromUtf8 (folderPath.data(), folderPath.size())), instrument (owner)
        {
            category = path.fromLastOccurrenceOf ("/", false, false);
            if (category == instrument || category == "FACTORY" || category == "Factory")
                category = {};

            factoryFolder = isFactoryPath (path + "/");
        }

        PresetInfo record (const char* name, size_t length) const
        {
            const auto* dot = std::strrchr (name, '.');
            const auto stemLength = dot != nullptr ? (size_t) (dot - name) : length;

            const auto fileName = fromUtf8 (name, length);

            PresetInfo info;
            info.presetName = stemLength > 0 ? fromUtf8 (name, stemLength) : fileName;
            info.instrumentName = instrument;
            info.category = category;
            info.filePath = path + "/" + fileName;
            info.isFactory = factoryFolder && ! fileName.contains ("User");
            return info;
        }
    };

    struct PendingFolder
    {
        std::string path;
        juce::String owner; // empty only for the root of a collection
    };

    bool isCancelled (const ScanControl* control)
    {
        return control != nullptr && control->cancelled.load (std::memory_order_relaxed);
    }

    void countEntered (ScanControl* control)
    {
        if (control != nullptr)
            control->foldersEntered.fetch_add (1, std::memory_order_relaxed);
    }

    std::string withoutTrailingSlash (std::string path)
    {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }

    // The walk itself, with the folder listing as a policy: one entry point per way
    // of reading a folder, the same rules for both.
    template <typename Listing>
    std::vector<PresetInfo> walk (const std::string& rootPath, const juce::String& instrumentName,
                                  const FileRules& rules, ScanControl* control)
    {
        std::vector<PresetInfo> found;

        const auto rootName = juce::File (fromUtf8 (rootPath.data(), rootPath.size())).getFileName();
        if (isSkippedName (rootName.toRawUTF8()))
            return found;

        Listing listing;
        std::vector<PendingFolder> pending { { withoutTrailingSlash (rootPath), instrumentName } };

        while (! pending.empty() && ! isCancelled (control))
        {
            auto folder = std::move (pending.back());
            pending.pop_back();

            std::optional<FolderContext> context;

            const bool entered = listing.forEachChild (
                folder.path,
                [&] (const char* name, size_t length, bool isFolder)
                {
                    if (isFolder)
                    {
                        if (name[0] == '.' || isSkippedName (name))
                            return;

                        pending.push_back ({ folder.path + "/" + name,
                                             folder.owner.isNotEmpty() ? folder.owner : fromUtf8 (name, length) });
                        return;
                    }

                    if (! rules.accepts (name, length))
                        return;

                    if (! context.has_value())
                        context.emplace (folder.path, folder.owner);

                    found.push_back (context->record (name, length));
                });

            if (entered)
                countEntered (control);
        }

        return found;
    }

#if QUORVANE_POSIX_FOLDER_LISTING
    // opendir/readdir with the entry types the file system reports, so that files
    // cost no extra system call; only links (and file systems that give no type) are
    // looked at with stat.
    class SystemListing
    {
    public:
        template <typename Visit> bool forEachChild (const std::string& path, Visit&& visit)
        {
            const int fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                return false;

            struct stat info
            {};
            if (::fstat (fd, &info) != 0 || ! entered.insert ({ info.st_dev, info.st_ino }).second)
            {
                ::close (fd);
                return false;
            }

            auto* dir = ::fdopendir (fd);
            if (dir == nullptr)
            {
                ::close (fd);
                return false;
            }

            while (auto* entry = ::readdir (dir))
            {
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;

                bool isFolder = entry->d_type == DT_DIR;

                if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                {
                    struct stat target
                    {};
                    const auto childPath = path + "/" + name;

                    // A link that leads nowhere is listed as a file, as a folder
                    // listing shows it.
                    if (::stat (childPath.c_str(), &target) == 0)
                        isFolder = S_ISDIR (target.st_mode);
                    else if (entry->d_type == DT_UNKNOWN && ::lstat (childPath.c_str(), &target) != 0)
                        continue;
                }

                visit (name, std::strlen (name), isFolder);
            }

            ::closedir (dir);
            return true;
        }

    private:
        std::set<std::pair<dev_t, ino_t>> entered;
    };
#endif

    // JUCE's listing, for platforms without the one above. A folder's identity is the
    // path its links resolve to.
    class PortableListing
    {
    public:
        template <typename Visit> bool forEachChild (const std::string& path, Visit&& visit)
        {
            const juce::File folder (fromUtf8 (path.data(), path.size()));
            if (! folder.isDirectory() || ! entered.insert (resolved (folder)).second)
                return false;

            for (const auto& entry :
                 juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            {
                const auto name = entry.getFile().getFileName();
                const auto* utf8 = name.toRawUTF8();
                visit (utf8, std::strlen (utf8), entry.isDirectory());
            }

            return true;
        }

    private:
        static juce::String resolved (juce::File folder)
        {
            // Each step resolves one link; a longer chain than this is a loop.
            for (int steps = 0; steps < 64 && folder.isSymbolicLink(); ++steps)
                folder = folder.getLinkedTarget();
            return folder.getFullPathName();
        }

        std::set<juce::String> entered;
    };

#if QUORVANE_POSIX_FOLDER_LISTING
    using DefaultListing = SystemListing;
#else
    using DefaultListing = PortableListing;
#endif
}

bool isSkippedFolderName (const juce::String& name)
{
    return name.startsWithChar ('.') || isSkippedName (name.toRawUTF8());
}

bool isFactoryPath (const juce::String& path)
{
    return (path.contains ("/Library/") || path.startsWith ("/usr/")) && ! path.contains ("User");
}

std::vector<PresetInfo> scanDirectoryForPresets (const juce::File& folder, const juce::String& instrumentName,
                                                 bool allowExtensionless, const juce::StringArray& extensions,
                                                 ScanControl* control)
{
    return walk<DefaultListing> (folder.getFullPathName().toStdString(), instrumentName,
                                 FileRules (extensions, allowExtensionless), control);
}

std::vector<PresetInfo> scanWithPortableListing (const juce::File& folder, const juce::String& instrumentName,
                                                 bool allowExtensionless, const juce::StringArray& extensions)
{
    return walk<PortableListing> (folder.getFullPathName().toStdString(), instrumentName,
                                  FileRules (extensions, allowExtensionless), nullptr);
}

namespace
{
    // Records of a root that holds makers: the first folder level named the instrument
    // while walking; it is the maker, and the level below it the instrument. A file
    // lying in a maker's own folder keeps the maker as its instrument (no plug-in named).
    void moveInstrumentBelowMaker (std::vector<PresetInfo>& records, const juce::String& rootPath)
    {
        const auto root = juce::File (rootPath).getFullPathName() + "/";

        for (auto& record : records)
        {
            if (! record.filePath.startsWith (root))
                continue;

            const auto levels = juce::StringArray::fromTokens (record.filePath.substring (root.length()), "/", {});
            if (levels.size() < 3)
                continue;

            record.maker = levels[0];
            record.instrumentName = levels[1];

            if (record.category == record.instrumentName || levels.size() == 3)
                record.category = {};
        }
    }
}

std::vector<PresetInfo> scanPresetDirectories (const PresetLocations& locations, ScanControl* control)
{
    std::vector<PresetInfo> all;

    // Roots inside other roots (macOS's maker folders below "Library/Audio/Presets") find
    // the same file again: as another instrument it is listed again, as the same one not.
    std::set<std::pair<juce::String, juce::String>> listed;

    for (const auto& root : locations.roots)
    {
        if (isCancelled (control))
            break;

        const juce::File folder (root.path);
        if (! folder.isDirectory())
            continue;

        auto found = scanDirectoryForPresets (folder, root.instrumentName, root.allowExtensionless,
                                              locations.extensions, control);
        if (root.makerFirst)
            moveInstrumentBelowMaker (found, folder.getFullPathName());

        for (auto& record : found)
            if (listed.emplace (record.instrumentName, record.filePath).second)
                all.push_back (std::move (record));
    }

    sortPresets (all);
    return all;
}

void sortPresets (std::vector<PresetInfo>& presets)
{
    std::sort (presets.begin(), presets.end(),
               [] (const PresetInfo& a, const PresetInfo& b)
               {
                   const auto byInstrument = a.instrumentName.compare (b.instrumentName);
                   if (byInstrument != 0)
                       return byInstrument < 0;
                   return a.presetName.compare (b.presetName) < 0;
               });
}
} // namespace presets
