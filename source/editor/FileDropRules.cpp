#include "editor/FileDropRules.h"

namespace FileDropRules
{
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
}
