#include "processor/SettingsFileWatch.h"

SettingsFileWatch::SettingsFileWatch (const juce::File& settingsFolder) : folder (settingsFolder)
{}

StoredSettings SettingsFileWatch::readAndRemember()
{
    // Stamped before reading: a write landing in between leaves a stamp that differs
    // again, so the next look reads once more instead of missing it.
    lastStamp = SettingsFile::stampOf (getFile());
    lastSeen = SettingsFile::load (getFile());
    return lastSeen;
}

StoredSettings SettingsFileWatch::load()
{
    return readAndRemember();
}

std::optional<StoredSettings> SettingsFileWatch::reloadIfChanged()
{
    if (SettingsFile::stampOf (getFile()) == lastStamp)
        return std::nullopt;

    return readAndRemember();
}

SettingsFileWatch::SaveOutcome SettingsFileWatch::save (const StoredSettings& ours)
{
    const auto base = lastSeen;
    const auto theirs = SettingsFile::stampOf (getFile()) == lastStamp ? lastSeen : SettingsFile::load (getFile());

    SaveOutcome outcome;
    outcome.settings = SettingsFile::merge (base, ours, theirs);
    outcome.written = SettingsFile::save (folder, outcome.settings);

    if (outcome.written)
    {
        lastSeen = outcome.settings;
        lastStamp = SettingsFile::stampOf (getFile());
    }

    return outcome;
}
