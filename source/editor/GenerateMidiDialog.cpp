/*
 * Builds the Generate MIDI dialog from proposed defaults and reads the choices back. create and
 * read name the same fields ("midiType", "tempo", "key", "bars", "instrument", "notes"), so
 * renaming one means renaming it in both. The integer results are the button codes the caller
 * tests.
 */
#include "editor/GenerateMidiDialog.h"

namespace GenerateMidiDialog
{
std::unique_ptr<DialogBox> create (const midi::MidiDialogDefaults& defaults, const juce::StringArray& instruments)
{
    auto dialog = std::make_unique<DialogBox> ("Generate MIDI",
                                               "Configure MIDI generation settings:", juce::MessageBoxIconType::NoIcon);

    dialog->addComboBox ("midiType", midi::midiTypeChoices, "MIDI Type");
    dialog->addTextEditor ("tempo", defaults.tempoText, midi::tempoFieldLabel (defaults));
    dialog->addComboBox ("key", midi::keyChoices(), midi::keyFieldLabel (defaults));
    dialog->addComboBox ("bars", midi::barChoices, "Length");
    dialog->addComboBox ("instrument", instruments, "Target Instrument");
    dialog->addTextEditor ("notes", defaults.styleNotes, "Style notes (optional)");

    dialog->getComboBoxComponent ("midiType")
        ->setSelectedItemIndex (defaults.typeChoiceIndex, juce::dontSendNotification);

    // With no detected key the key box keeps its initial state; only a known key is preselected.
    if (defaults.keyKnown)
        dialog->getComboBoxComponent ("key")->setSelectedItemIndex (defaults.keyChoiceIndex,
                                                                    juce::sendNotificationAsync);

    dialog->getTextEditor ("notes")->setTextToShowWhenEmpty ("e.g., jazzy, dark, uplifting, lo-fi...",
                                                             juce::Colours::grey);

    // Return picks Generate and Escape picks Cancel, whose result 0 is neither generateResult nor
    // askInChatResult.
    dialog->addButton ("Generate", generateResult, juce::KeyPress (juce::KeyPress::returnKey));

    // The test for a clip request goes by words, and "make the drums louder" is a
    // question about the mix: one click sends it where it was meant to go.
    if (defaults.askedInText)
        dialog->addButton ("Ask in chat instead", askInChatResult);

    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return dialog;
}

midi::MidiDialogChoices read (DialogBox& dialog)
{
    // Looks the box up by name and dereferences it, so the name must be one create added.
    auto selected = [&dialog] (const char* name)
    {
        return dialog.getComboBoxComponent (name)->getText();
    };

    // Brace order must follow MidiDialogChoices: type, tempo, key, bars, instrument, notes.
    return { selected ("midiType"),   dialog.getTextEditorContents ("tempo").trim(),
             selected ("key"),        selected ("bars"),
             selected ("instrument"), dialog.getTextEditorContents ("notes").trim() };
}
}
