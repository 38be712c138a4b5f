#pragma once

#include "editor/DialogBox.h"
#include "midi/MidiGenerationRequest.h"

#include <memory>

// The "Generate MIDI" dialog: type, tempo, key, length, target instrument and style
// notes, with the detected tempo and key proposed.
namespace GenerateMidiDialog
{
constexpr int generateResult = 1;
constexpr int askInChatResult = 2; // offered when the dialog was asked for in typed text

std::unique_ptr<DialogBox> create (const midi::MidiDialogDefaults& defaults, const juce::StringArray& instruments);

// The choices as the dialog shows them, tempo and notes trimmed.
midi::MidiDialogChoices read (DialogBox& dialog);
}
