#include "editor/FileDropRules.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace FileDropRules
{
const char* const importDialogTitle = "Select MIDI or Audio File";
const char* const importFilePatterns = "*.mid;*.midi;*.mp3;*.wav;*.aiff;*.aif;*.flac;*.m4a";
const char* const midiReadingStatus = "Reading MIDI file...";

namespace
{
    bool isMidiExtension (const juce::String& lowerExtension)
    {
        return lowerExtension == ".mid" || lowerExtension == ".midi";
    }

    // A file with contents of its own: not a folder, and not a named pipe, socket or
    // device, which the readers would open and wait on for ever (the file worker would
    // wait, and closing the window with it).
    bool isOrdinaryFile (const juce::File& file)
    {
       #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        struct stat status {};
        return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
       #else
        return file.existsAsFile();
       #endif
    }

    bool isImageExtension (const juce::String& lowerExtension)
    {
        for (const auto* ending : { ".png", ".jpg", ".jpeg", ".gif", ".webp" })
            if (lowerExtension == ending)
                return true;
        return false;
    }
}

bool isAcceptedDropPath (const juce::String& path)
{
    const auto lower = path.toLowerCase();

    for (const auto* ending : { ".mid", ".midi", ".png", ".jpg", ".jpeg", ".gif", ".webp" })
        if (lower.endsWith (ending))
            return true;

    return false;
}

bool isInterestedIn (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (isAcceptedDropPath (path))
            return true;

    return false;
}

Routed routeDrop (const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        // Dropped paths are absolute; anything else names no file here.
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);
        if (! isOrdinaryFile (file))
            continue;

        const auto extension = file.getFileExtension().toLowerCase();
        if (isMidiExtension (extension))
            return { file, Target::midi };
        if (isImageExtension (extension))
            return { file, Target::image };
    }

    return {};
}

Routed routeChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File() || ! isOrdinaryFile (chosen))
        return {};

    return { chosen, isMidiExtension (chosen.getFileExtension().toLowerCase()) ? Target::midi : Target::audio };
}
}
