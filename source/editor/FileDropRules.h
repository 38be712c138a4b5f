#pragma once

#include <juce_core/juce_core.h>

// Which dragged files the window accepts: MIDI files and images. Audio files
// come in through the import dialog only.
namespace FileDropRules
{
bool isAcceptedDropPath (const juce::String& path);

// True when at least one of the paths is accepted.
bool isInterestedIn (const juce::StringArray& paths);
}
