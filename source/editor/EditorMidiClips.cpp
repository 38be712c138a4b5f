#include "editor/PluginEditor.h"

#include "ai/HttpExchange.h"
#include "ai/ProviderErrors.h"
#include "editor/GenerateMidiDialog.h"
#include "midi/GeneratedMidiFile.h"
#include "midi/MidiGenerationRun.h"

// MIDI clips from the AI: the dialog, the request and the written file.

void QuorvaneEditor::requestMidiGeneration (const juce::String& typedRequest)
{
    if (! checkApiKeyAndPrompt() || refuseWhileBusy (RequestKinds::Kind::midiGeneration))
        return;

    auto defaults = midi::midiDialogDefaults (processorRef.analysisSnapshot.load(),
                                              { importedAudioBpm, importedAudioKeyRoot, importedAudioIsMinor });
    if (typedRequest.isNotEmpty())
        defaults = midi::withTypedRequest (defaults, typedRequest);

    presentDialog (GenerateMidiDialog::create (defaults, midi::targetInstrumentChoices (installedPresets)),
                   [typedRequest] (QuorvaneEditor& editor, std::unique_ptr<DialogBox> dialog, int result)
                   {
                       if (result == GenerateMidiDialog::askInChatResult)
                       {
                           dialog.reset();
                           editor.askInChat (typedRequest);
                           return;
                       }

                       // Cancel leaves the typed request in the box.
                       if (result != GenerateMidiDialog::generateResult)
                           return;

                       const auto request = midi::buildMidiRequestText (GenerateMidiDialog::read (*dialog));
                       dialog.reset();
                       editor.executeGenerateMidi (request);

                       // The typed request has become the clip's; a draft beside a click
                       // on "Generate MIDI" stays.
                       if (typedRequest.isNotEmpty()
                           && editor.runningRequestKind() == RequestKinds::Kind::midiGeneration)
                           editor.inputEditor.clear();
                   });
}

void QuorvaneEditor::executeGenerateMidi (const juce::String& request)
{
    // A picture dropped while the dialog was open may have started a request meanwhile.
    const auto requestId = beginRequest (RequestKinds::Kind::midiGeneration);
    if (requestId == 0)
        return;

    appendToChat ("user", request, false);

    // Copied here: the settings may change while the worker runs.
    const auto provider = processorRef.provider;
    midi::GenerationJob job { endpointFor (provider),  processorRef.apiKey,       request,
                              styleSelector.getText(), processorRef.webSearchKey, processorRef.webSearchBaseUrl };

    auto work = [job = std::move (job), handle = getHandle(), requestId]
    {
        const auto outcome =
            midi::runGeneration (job,
                                 [handle] (const juce::String& status)
                                 {
                                     handle.post ([status] (QuorvaneEditor& editor)
                                                  { editor.statusLabel.setText (status, juce::dontSendNotification); });
                                 });

        // The reply was read here, where it arrived; the message thread only shows it.
        handle.post ([reply = outcome.reply, requestId] (QuorvaneEditor& editor)
                     { editor.handleMidiReply (requestId, reply); });
    };

    if (! ai::launchTrackedWorker (std::move (work)))
        handleMidiReply (
            requestId,
            midi::interpretMidiReply (0, {}, provider, { endpointFor (provider).chatUrl(), processorRef.apiKey }));
}

void QuorvaneEditor::handleMidiReply (juce::uint64 requestId, const midi::MidiReply& reply)
{
    const auto ending = endRequest (requestId);
    if (ending == RequestEnding::notRunning)
        return;

    // The clip the user asked for is still written; only its report stays out of a chat
    // it does not belong to.
    if (ending == RequestEnding::chatGone)
    {
        if (reply.answer.has_value())
            statusLabel.setText (midi::writeGeneratedClip (*reply.answer, clipFolder()).statusText,
                                 juce::dontSendNotification);
        return;
    }

    if (reply.answer.has_value())
    {
        generateMidiFromAIResponse (*reply.answer);
        return;
    }

    statusLabel.setText (reply.statusText, juce::dontSendNotification);
    appendToChat ("assistant", reply.chatText, false);
}

juce::File QuorvaneEditor::clipFolder() const
{
    return midiClipFolder != juce::File() ? midiClipFolder : midi::defaultClipFolder();
}

void QuorvaneEditor::generateMidiFromAIResponse (const juce::String& response)
{
    const auto outcome = midi::writeGeneratedClip (response, clipFolder());

    statusLabel.setText (outcome.statusText, juce::dontSendNotification);

    ChatMessage message;
    message.role = "assistant";
    message.content = outcome.chatText;
    message.attachedFile = outcome.file;
    appendToChat (std::move (message));
}
