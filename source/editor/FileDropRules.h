#pragma once

#include <juce_core/juce_core.h>

// Which files the window takes and where each goes, the same whether dragged onto the
// window or chosen in the import dialog: MIDI files, images and audio files. The dialog
// also hands any other file to the audio import, which says when it cannot read it.
namespace FileDropRules
{
bool isAcceptedDropPath (const juce::String& path);

// True when at least one of the paths is accepted.
bool isInterestedIn (const juce::StringArray& paths);

enum class Target
{
    none,
    midi,
    image,
    audio
};

struct Routed
{
    juce::File file;
    Target target = Target::none;
};

// The first dropped path that names an existing file with a MIDI, image or audio extension;
// at most one file is handled per drop. Named pipes, sockets and devices are no files
// here: reading one would wait for ever.
Routed routeDrop (const juce::StringArray& paths);

// A file chosen in the import dialog: nothing for a missing file, a folder, a named pipe,
// socket or device (or a cancelled dialog's empty result), MIDI and images by extension,
// audio otherwise.
Routed routeChosenFile (const juce::File& chosen);

// What the import dialog offers.
extern const char* const importDialogTitle;  // "Select MIDI or Audio File, or an Image"
extern const char* const importFilePatterns; // "*.mid;*.midi;*.mp3;..."

// The window's bottom line, and its text while files are dragged over it.
extern const char* const dropHint;          // "Drop image or MIDI for analysis, or audio to import"
extern const char* const dropHighlightText; // "Drop MIDI, Audio or Image Here"

// The status line while a MIDI file is read, off the message thread.
extern const char* const midiReadingStatus; // "Reading MIDI file..."
}
