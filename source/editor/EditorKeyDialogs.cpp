#include "editor/PluginEditor.h"

#include "editor/KeyDialog.h"

// The key dialogs and the key check every request goes through.

void QuorvaneEditor::showApiKeyDialog()
{
    openKeyDialog (ai::KeyPrompt::aiSettings);
}

bool QuorvaneEditor::checkApiKeyAndPrompt()
{
    // Every request passes here first: it goes with the key and address the settings
    // file holds now, whichever instance stored them.
    processorRef.refreshSettings();

    // Only emptiness is tested; a wrong key shows up as the provider's refusal.
    if (processorRef.apiKey.isNotEmpty())
        return true;

    openKeyDialog (ai::KeyPrompt::setupRequired);
    return false;
}

void QuorvaneEditor::openKeyDialog (ai::KeyPrompt prompt)
{
    processorRef.refreshSettings();
    const auto shown = processorRef.currentSettings();

    presentDialog (std::make_unique<KeyDialog> (prompt, shown),
                   [shown] (QuorvaneEditor& editor, std::unique_ptr<DialogBox> dialog, int result)
                   {
                       if (result != KeyDialog::saveResult)
                           return;

                       // Judged against what the dialog showed: only what the user changed in
                       // it is stored, over whatever another instance stored meanwhile.
                       const auto& keyDialog = static_cast<const KeyDialog&> (*dialog);
                       const auto outcome = ai::applyKeySave (keyDialog.getPrompt(), keyDialog.getEntry(), shown);

                       dialog.reset();
                       editor.applyKeySave (outcome, shown);
                   });
}

void QuorvaneEditor::applyKeySave (const ai::KeySaveOutcome& outcome, const StoredSettings& shown)
{
    if (outcome.settings.has_value())
    {
        if (processorRef.storeSettingsChange (shown, *outcome.settings))
        {
            statusLabel.setText (outcome.statusText, juce::dontSendNotification);
        }
        else
        {
            // The change holds in this instance until the plug-in closes; nothing else
            // would know of it, and the user must not be told it is configured.
            statusLabel.setText (ai::settingsNotSavedStatus, juce::dontSendNotification);
            presentDialog (
                makeNoticeBox ("Settings Not Saved", ai::settingsNotSavedMessage (processorRef.getSettingsFile())),
                [] (QuorvaneEditor&, std::unique_ptr<DialogBox>, int) {});
        }
    }

    if (outcome.refusal.isNotEmpty())
        presentDialog (makeNoticeBox ("Service Address Not Allowed", outcome.refusal),
                       [] (QuorvaneEditor& editor, std::unique_ptr<DialogBox>, int) { editor.showApiKeyDialog(); });

    if (outcome.showKeyRequired)
        showKeyRequiredBox (outcome.reopenAfterKeyRequired);
}

void QuorvaneEditor::showKeyRequiredBox (bool reopenSettingsAfterwards)
{
    presentDialog (makeKeyRequiredBox(),
                   [reopenSettingsAfterwards] (QuorvaneEditor& editor, std::unique_ptr<DialogBox>, int)
                   {
                       if (reopenSettingsAfterwards)
                           editor.showApiKeyDialog();
                   });
}
