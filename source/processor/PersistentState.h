#pragma once

#include "settings/ProviderSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in window's size as the user left it.
struct EditorSize
{
    int width = 0, height = 0;

    bool operator== (const EditorSize& other) const { return width == other.width && height == other.height; }
    bool operator!= (const EditorSize& other) const { return ! operator== (other); }
};

// What the host keeps inside the user's project for one instance.
struct HostState
{
    juce::String apiKey;
    juce::String chatHistory;
    std::optional<EditorSize> editorSize; // none: the window opens at its default size
};

// The host's state blob: JUCE's XML-in-binary wrapper around one "QuorvaneState"
// element with the attributes "apiKey" and "chatHistory", in that order, then
// "editorWidth" and "editorHeight" once the window has been given a size of its own.
namespace HostStateBlob
{
// The key is a secret and projects travel: the "apiKey" attribute is always
// written empty, whatever the caller holds.
void write (const juce::String& chatHistory, juce::MemoryBlock& destination);

// With the window's size, when there is one: a blob without it reads as before in
// every version.
void write (const juce::String& chatHistory, std::optional<EditorSize> editorSize, juce::MemoryBlock& destination);

// A size is read only when both attributes are whole numbers from 1 to 16384; any
// other value is no size (the rest of the blob still counts).
constexpr int largestEditorSide = 16384;

// Empty when the bytes are not a state blob at all (garbage, truncated, not XML, not
// UTF-8, or XML with more than one element's attributes can say: a document type,
// comments, processing instructions or unfinished references, none of which a blob of
// ours holds).
std::optional<HostState> read (const void* data, int sizeInBytes);
}

namespace SettingsFile
{
juce::File defaultFolder();
juce::File fileIn (const juce::File& folder);

// Defaults when the file is missing, a folder, unreadable, not XML, XML with more than
// one element's attributes can say (a document type, comments, processing
// instructions, unfinished references: none of it is ever written) or has another
// root tag (compared ignoring case).
StoredSettings load (const juce::File& settingsFile);

// The exact text written: JUCE's default XML text format.
juce::String toText (const StoredSettings& settings);

// Creates the folder (owner-only) when needed and replaces the file atomically
// through a temporary file beside it; the file is readable by the owner only.
bool save (const juce::File& folder, const StoredSettings& settings);

// What one instance changed (base: the settings it started from, ours: what it has
// now) laid over what another instance or process stored meanwhile (theirs). A key
// moves only together with its provider, and the web search key with its address,
// so a key never reaches a provider or address it was not meant for; each provider's
// service is one unit. Whatever ours left as it was comes from theirs.
StoredSettings merge (const StoredSettings& base, const StoredSettings& ours, const StoredSettings& theirs);

// Tells whether the file was replaced, changed or removed since it was last looked
// at, without reading it (every save replaces it with a new file).
struct Stamp
{
    bool exists = false;
    juce::int64 identity = 0, size = 0, modified = 0, changed = 0;

    bool operator== (const Stamp& other) const
    {
        return exists == other.exists && identity == other.identity && size == other.size && modified == other.modified
            && changed == other.changed;
    }
    bool operator!= (const Stamp& other) const { return ! operator== (other); }
};

Stamp stampOf (const juce::File& settingsFile);
}
