#pragma once

#include "processor/PersistentState.h"

#include <optional>

// The settings file as one plug-in instance sees it. Every instance in every host
// process shares the file, and the file is the one truth: an instance takes up what
// another one stored as soon as it looks again (before each request and each settings
// dialog), and a save writes only what this instance changed, over what is on disk by
// then, so it never puts back a key or address that another instance replaced.
// Message thread only; a stat of the file tells whether it changed, so looking costs no
// read of it.
class SettingsFileWatch
{
public:
    explicit SettingsFileWatch (const juce::File& settingsFolder);

    // Reads the file as it is now.
    StoredSettings load();

    // The file's settings when it was replaced, changed or removed since this instance
    // last read or wrote it; nothing otherwise.
    std::optional<StoredSettings> reloadIfChanged();

    struct SaveOutcome
    {
        // ours over what the file held: what this instance should use from now on.
        StoredSettings settings;
        bool written = false;
    };

    // Writes ours merged (SettingsFile::merge) over what the file holds now, against what
    // this instance last read or wrote. When the write fails the file keeps what it had;
    // the outcome still holds the merged settings.
    SaveOutcome save (const StoredSettings& ours);

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getFile() const { return SettingsFile::fileIn (folder); }

private:
    StoredSettings readAndRemember();

    juce::File folder;
    StoredSettings lastSeen;
    SettingsFile::Stamp lastStamp;
};
