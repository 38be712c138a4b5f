#include "editor/PluginEditor.h"

#include "ai/ContextBudget.h"
#include "ai/HttpExchange.h"
#include "ai/ImageAnalysis.h"
#include "ai/ProviderErrors.h"
#include "ai/ProviderRequest.h"
#include "ai/ReplyExtraction.h"
#include "ai/ReplyReadOnWorker.h"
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

// MIDI clips from the AI: the dialog, the request and the written file.

void QuorvaneEditor::requestMidiGeneration()
{
    if (! checkApiKeyAndPrompt() || refuseWhileBusy (RequestKinds::Kind::midiGeneration))
        return;

    const auto defaults = midi::midiDialogDefaults (processorRef.analysisSnapshot.load(),
                                                    { importedAudioBpm, importedAudioKeyRoot, importedAudioIsMinor });

    presentDialog (GenerateMidiDialog::create (defaults, midi::targetInstrumentChoices (installedPresets)),
                   [] (QuorvaneEditor& editor, std::unique_ptr<DialogBox> dialog, int result)
                   {
                       if (result != GenerateMidiDialog::generateResult)
                           return;

                       const auto request = midi::buildMidiRequestText (GenerateMidiDialog::read (*dialog));
                       dialog.reset();
                       editor.executeGenerateMidi (request);
                   });
}

void QuorvaneEditor::executeGenerateMidi (const juce::String& request)
{
    // A picture dropped while the dialog was open may have started a request meanwhile.
    const auto requestId = beginRequest (RequestKinds::Kind::midiGeneration);
    if (requestId == 0)
        return;

    appendToChat ("user", request, false);
    inputEditor.clear();

    // Everything the worker needs, copied here: the settings may change while it runs.
    const auto provider = processorRef.provider;
    const auto endpoint = endpointFor (provider);
    const auto apiKey = processorRef.apiKey;
    const auto searchKey = processorRef.webSearchKey;
    const auto searchBaseUrl = processorRef.webSearchBaseUrl;
    const auto basePrompt = midi::buildMidiSystemPrompt (styleSelector.getText());
    const auto styleReference = midi::findStyleReference (request);
    const auto handle = getHandle();

    auto work = [handle, basePrompt, styleReference, searchKey, searchBaseUrl, endpoint, apiKey, request]
    {
        auto systemPrompt = basePrompt;

        // The search runs here, never on the message thread: it may take seconds.
        if (styleReference.isNotEmpty() && searchKey.trim().isNotEmpty())
        {
            handle.post ([] (QuorvaneEditor& editor) { editor.statusLabel.setText ("Researching style...", juce::dontSendNotification); });

            const auto response = ai::performWebSearch (ai::styleSearchQuery (styleReference), searchKey, searchBaseUrl);
            systemPrompt = midi::withStyleResearch (systemPrompt, styleReference, ai::formatStyleResearch (styleReference, response));

            handle.post ([] (QuorvaneEditor& editor) { editor.statusLabel.setText ("Generating MIDI...", juce::dontSendNotification); });
        }

        // The one request of the clip, without the conversation: the answer must be JSON only.
        const auto aiRequest = ai::composeConversationRequest (endpoint, apiKey, systemPrompt, {}, request);
        return ai::performExchange (ai::toHttpRequest (aiRequest), ai::ExchangeLimits::forConversation());
    };

    // The reply is read where it arrived; the message thread gets the answer or the error.
    ai::startExchangeRead<midi::MidiReply> (std::move (work),
                                            [provider, errorContext = ai::ErrorContext { endpoint.chatUrl(), apiKey }] (const ai::HttpResponse& response)
                                            { return midi::interpretMidiReply (response.statusCode, response.text, provider, errorContext); },
                                            [handle, requestId] (midi::MidiReply reply)
                                            {
                                                if (auto* editor = handle.get())
                                                    editor->handleMidiReply (requestId, reply);
                                            });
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
            statusLabel.setText (midi::writeGeneratedClip (*reply.answer, clipFolder()).statusText, juce::dontSendNotification);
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
