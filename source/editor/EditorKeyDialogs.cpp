#include "editor/PluginEditor.h"

#include "ai/ContextBudget.h"
#include "ai/HttpExchange.h"
#include "ai/ImageAnalysis.h"
#include "ai/ProviderRequest.h"
#include "ai/ReplyExtraction.h"
#include "ai/WebSearch.h"
#include "chat/ChatHistoryText.h"
#include "editor/EditorLayout.h"
#include "editor/FileDropRules.h"
#include "editor/GenerateMidiDialog.h"
#include "editor/KeyDialog.h"
#include "editor/ThinkingIndicator.h"
#include "midi/GeneratedMidiFile.h"
#include "midi/MidiFileSummary.h"
#include "midi/MidiGenerationRequest.h"
#include "presets/InstrumentSelection.h"
#include "midi/NoteNames.h"

// The key dialogs and the key check every request goes through.

void QuorvaneEditor::showApiKeyDialog()
{
    openKeyDialog (ai::KeyPrompt::aiSettings);
}

bool QuorvaneEditor::checkApiKeyAndPrompt()
{
    // Only emptiness is tested; a wrong key shows up as the provider's refusal.
    if (processorRef.apiKey.isNotEmpty())
        return true;

    openKeyDialog (ai::KeyPrompt::setupRequired);
    return false;
}

StoredSettings QuorvaneEditor::storedSettings() const
{
    return { processorRef.apiKey, processorRef.provider, processorRef.providerServices,
             processorRef.webSearchKey, processorRef.webSearchBaseUrl };
}

void QuorvaneEditor::openKeyDialog (ai::KeyPrompt prompt)
{
    presentDialog (std::make_unique<KeyDialog> (prompt, storedSettings()),
                   [] (QuorvaneEditor& editor, std::unique_ptr<juce::AlertWindow> dialog, int result)
                   {
                       if (result != KeyDialog::saveResult)
                           return;

                       const auto& keyDialog = static_cast<const KeyDialog&> (*dialog);
                       const auto outcome = ai::applyKeySave (keyDialog.getPrompt(), keyDialog.getEntry(), editor.storedSettings());

                       dialog.reset();
                       editor.applyKeySave (outcome);
                   });
}

void QuorvaneEditor::applyKeySave (const ai::KeySaveOutcome& outcome)
{
    if (outcome.settings.has_value())
    {
        processorRef.provider = outcome.settings->provider;
        processorRef.apiKey = outcome.settings->apiKey;
        processorRef.providerServices = outcome.settings->services;
        processorRef.webSearchKey = outcome.settings->webSearchKey;
        processorRef.webSearchBaseUrl = outcome.settings->webSearchBaseUrl;
        processorRef.saveApiKeyToFile();

        statusLabel.setText (outcome.statusText, juce::dontSendNotification);
    }

    if (outcome.refusal.isNotEmpty())
        presentDialog (makeNoticeBox ("Service Address Not Allowed", outcome.refusal),
                       [] (QuorvaneEditor& editor, std::unique_ptr<juce::AlertWindow>, int) { editor.showApiKeyDialog(); });

    if (outcome.showKeyRequired)
        showKeyRequiredBox (outcome.reopenAfterKeyRequired);
}

void QuorvaneEditor::showKeyRequiredBox (bool reopenSettingsAfterwards)
{
    presentDialog (makeKeyRequiredBox(),
                   [reopenSettingsAfterwards] (QuorvaneEditor& editor, std::unique_ptr<juce::AlertWindow>, int)
                   {
                       if (reopenSettingsAfterwards)
                           editor.showApiKeyDialog();
                   });
}
