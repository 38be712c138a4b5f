#include "editor/PluginEditor.h"

#include "ai/HttpExchange.h"
#include "ai/ProviderErrors.h"
#include "ai/WebSearch.h"
#include "presets/InstrumentSelection.h"

// The preset scan, the instrument selector and preset recommendations.

void QuorvaneEditor::scanPresetDirectories()
{
    auto control = std::make_shared<presets::ScanControl>();
    presetScan = control;

    // No folders to look in at all: nothing to wait for, and nothing to report.
    if (processorRef.presetLocations.roots.empty())
    {
        control->finished = true;
        presetScanFinished = true;
        return;
    }

    auto scan = [control, locations = processorRef.presetLocations, handle = getHandle()]
    {
        auto found = presets::scanPresetDirectories (locations, control.get());

        if (! control->cancelled)
            handle.post ([found = std::move (found)] (QuorvaneEditor& editor) mutable
                         { editor.finishPresetScan (std::move (found)); });

        control->finished = true;
    };

    if (! ai::launchTrackedWorker (std::move (scan)))
    {
        control->finished = true;
        finishPresetScan ({});
    }
}

void QuorvaneEditor::finishPresetScan (std::vector<PresetInfo> presets)
{
    // Published only now, complete: nothing on this thread ever sees a list being filled.
    installedPresets = std::move (presets);
    presetScanFinished = true;

    statusLabel.setText (presets::scanStatusText (installedPresets.size()), juce::dontSendNotification);

    if (! installedPresets.empty())
        populateInstrumentSelector();
}

void QuorvaneEditor::populateInstrumentSelector()
{
    instrumentSelector.clear (juce::dontSendNotification);

    for (const auto& item : presets::instrumentSelectorItems (installedPresets))
        instrumentSelector.addItem (item.text, item.id);

    instrumentSelector.setSelectedId (presets::placeholderItemId, juce::sendNotificationAsync);
}

void QuorvaneEditor::instrumentSelectionChanged()
{
    if (instrumentSelector.getSelectedId() <= presets::placeholderItemId)
    {
        selectedInstrument.clear();
        updateRequestControls();
        return;
    }

    selectedInstrument = presets::instrumentFromItemText (instrumentSelector.getText());

    // While any request is in flight the button stays off; its completion turns it on.
    updateRequestControls();

    statusLabel.setText (presets::selectionStatusText (selectedInstrument,
                                                       presets::countPresetsFor (installedPresets, selectedInstrument)),
                         juce::dontSendNotification);
}

void QuorvaneEditor::recommendPreset()
{
    // One request at a time, whichever feature started the one in flight.
    if (refuseWhileBusy (RequestKinds::Kind::presetRecommendation) || ! checkApiKeyAndPrompt())
        return;

    if (const auto refusal = presets::recommendationRefusal (installedPresets, selectedInstrument))
    {
        appendToChat ("assistant", *refusal, false);
        return;
    }

    const auto styleName = styleSelector.getText();
    appendToChat ("user", presets::recommendationRequestText (selectedInstrument, styleName), false);

    const auto requestId = beginRequest (RequestKinds::Kind::presetRecommendation);

    // Copied here: the worker reads nothing that the message thread may change.
    const auto provider = processorRef.provider;
    presets::RecommendationJob job { endpointFor (provider), processorRef.apiKey, selectedInstrument, styleName,
                                     presets::presetListText (installedPresets, selectedInstrument) };

    auto work = [job = std::move (job), research = presetResearch(), handle = getHandle(), requestId]
    {
        const auto outcome = presets::runRecommendation (
            job, research,
            [handle]
            {
                handle.post ([] (QuorvaneEditor& editor)
                             { editor.statusLabel.setText ("Analyzing presets...", juce::dontSendNotification); });
            });

        // The reply is read here, where it arrived; the message thread only shows it.
        auto report = presets::reportRecommendation (outcome, job.instrument, { job.endpoint.chatUrl(), job.apiKey });
        handle.post ([report, requestId] (QuorvaneEditor& editor)
                     { editor.handleRecommendationReply (requestId, report); });
    };

    if (! ai::launchTrackedWorker (std::move (work)))
    {
        presets::RecommendationOutcome noWorker;
        noWorker.provider = provider;
        handleRecommendationReply (requestId, presets::reportRecommendation (noWorker, selectedInstrument));
    }
}

std::function<juce::String (const juce::String&, const juce::String&)> QuorvaneEditor::presetResearch() const
{
    return [key = processorRef.webSearchKey, baseUrl = processorRef.webSearchBaseUrl] (const juce::String& instrument,
                                                                                       const juce::String& styleName)
    {
        return ai::formatPresetResearch (
            ai::performWebSearch (ai::presetSearchQuery (instrument, styleName), key, baseUrl));
    };
}

void QuorvaneEditor::handleRecommendationReply (juce::uint64 requestId, presets::RecommendationReport report)
{
    if (endRequest (requestId) != RequestEnding::chatHere)
        return;

    // The status line names the instrument selected now, whatever was chosen at the click.
    if (report.answered)
        report.statusText = presets::recommendationsStatusText (selectedInstrument);

    statusLabel.setText (report.statusText, juce::dontSendNotification);
    appendToChat ("assistant", report.chatText, false);
}
