#include "editor/FileDropRules.h"

namespace FileDropRules
{
const char* const importDialogTitle = "Select MIDI or Audio File";
const char* const importFilePatterns = "*.mid;*.midi;*.mp3;*.wav;*.aiff;*.aif;*.flac;*.m4a";

namespace
{
    bool isMidiExtension (const juce::String& lowerExtension)
    {
        return lowerExtension == ".mid" || lowerExtension == ".midi";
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
        if (! file.existsAsFile())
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
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return {};

    return { chosen, isMidiExtension (chosen.getFileExtension().toLowerCase()) ? Target::midi : Target::audio };
}
}
