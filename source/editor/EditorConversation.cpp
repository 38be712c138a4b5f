#include "editor/PluginEditor.h"

#include "ai/ContextBudget.h"
#include "ai/HttpExchange.h"
#include "ai/ImageAnalysis.h"
#include "ai/ProviderErrors.h"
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

// The mix-advice chat: typed messages, the streamed answer, Stop.

void QuorvaneEditor::sendTypedMessage()
{
    // Sent exactly as typed: leading and trailing spaces may be deliberate.
    const auto text = inputEditor.getText();
    if (text.isEmpty() || refuseWhileBusy (RequestKinds::Kind::chat))
        return;

    callOpenAI (text);

    // A turn stopped by the key check leaves the text, so it can be sent again once a
    // key is stored.
    if (! isProcessing)
        return;

    // Also forgets the undo history, so an undo cannot bring the sent text back.
    inputEditor.clear();
}

void QuorvaneEditor::sendWithMidiTest()
{
    const auto text = inputEditor.getText().trim();
    if (text.isEmpty())
        return;

    const auto wantsMidi = midi::isMidiRequest (text);
    if (refuseWhileBusy (wantsMidi ? RequestKinds::Kind::midiGeneration : RequestKinds::Kind::chat))
        return;

    if (wantsMidi)
        requestMidiGeneration();
    else
        callOpenAI (text);

    // As with Return: a turn stopped by the key check keeps the text for another try.
    if (processorRef.apiKey.isEmpty())
        return;

    inputEditor.clear();
}

void QuorvaneEditor::callOpenAI (const juce::String& message)
{
    startChatTurn (message, RequestKinds::Kind::chat);
}

void QuorvaneEditor::startChatTurn (const juce::String& message, RequestKinds::Kind kind)
{
    if (! checkApiKeyAndPrompt())
        return;

    const auto requestId = beginRequest (kind);
    if (requestId == 0)
        return;

    const auto styleName = styleSelector.getText();
    const auto systemPrompt = ai::buildMixAdviceSystemPrompt (processorRef.getFeatureJSON(), styleName,
                                                              styleSelector.getSelectedId(), installedPresets,
                                                              selectedInstrument, importedAudioSummary());
    const auto userText = ai::mixAdviceUserText (message, styleName);

    // Taken before the message joins the chat: it travels once, as the final message.
    // A long chat sends only its newest turns that fit the provider's budget.
    const auto endpoint = endpointFor (processorRef.provider);
    const auto history = ai::fitHistoryToBudget (conversationSoFar(), systemPrompt, userText, endpoint.contextChars);

    if (history.turnsLeftOut > 0 && ! toldAboutLeftOutTurns)
    {
        toldAboutLeftOutTurns = true;
        appendToChat ("assistant", ai::leftOutTurnsNotice (history.turnsLeftOut), false);
    }

    appendToChat ("user", userText, false);

    startMixAdviceAnswer (ai::composeStreamedConversationRequest (endpoint, processorRef.apiKey,
                                                                  systemPrompt, history.turns, userText),
                          requestId);
}

void QuorvaneEditor::startMixAdviceAnswer (const ai::ProviderRequest& request, juce::uint64 requestId)
{
    answerSoFar.clear();
    answerRequestId = requestId;

    // Callbacks of an answer that was stopped meanwhile find another one (or none) here.
    auto thisAnswer = std::make_shared<std::weak_ptr<ai::ExchangeControl>>();
    auto isCurrent = [thisAnswer] (QuorvaneEditor& editor)
    {
        return editor.answerControl != nullptr && editor.answerControl == thisAnswer->lock();
    };

    // An error report names where the request went and hides the key it carried.
    const ai::ErrorContext errorContext { request.url, processorRef.apiKey };

    answerControl = ai::startStreamedProviderRequest (
        request, ai::ExchangeLimits::forConversation(),
        { [handle = getHandle(), isCurrent] (const juce::String& text)
          {
              if (auto* editor = handle.get(); editor != nullptr && isCurrent (*editor))
                  editor->showAnswerSoFar (text);
          },
          [handle = getHandle(), isCurrent, errorContext] (ai::StreamedReply reply)
          {
              reply.context = errorContext;
              auto* editor = handle.get();
              if (editor == nullptr || ! isCurrent (*editor))
                  return;

              // A server that answers whole (it does not stream, or reports an error)
              // may send 4 MiB of JSON: that is read on a worker, and the answer (still
              // stoppable meanwhile) is shown when it has been.
              const auto read = [reply, handle, isCurrent]
              {
                  const auto report = ai::reportStreamedCompletion (reply);
                  handle.post ([report, isCurrent] (QuorvaneEditor& e)
                               {
                                   if (isCurrent (e))
                                       e.finishAnswer (report);
                               });
              };

              if (reply.streamed || ! ai::launchTrackedWorker (read))
                  editor->handleStreamedMixAdviceReply (reply);
          } });

    *thisAnswer = answerControl;
    showStopButton (true);
}

void QuorvaneEditor::showAnswerSoFar (const juce::String& text)
{
    answerSoFar = text;
    chatList.showPendingAnswer (text);
}

void QuorvaneEditor::handleStreamedMixAdviceReply (const ai::StreamedReply& reply)
{
    finishAnswer (reply);
}

void QuorvaneEditor::handleMixAdviceReply (int statusCode, const juce::String& responseText, AIProvider provider)
{
    ai::StreamedReply reply;
    reply.provider = provider;
    reply.statusCode = statusCode;
    reply.responseText = responseText;
    reply.context = { endpointFor (provider).chatUrl(), processorRef.apiKey };
    finishAnswer (reply);
}

void QuorvaneEditor::stopAnswer()
{
    if (answerControl == nullptr)
        return;

    answerControl->stop();
    finishAnswer (stoppedAnswerReply());
}

ai::StreamedReply QuorvaneEditor::stoppedAnswerReply() const
{
    ai::StreamedReply reply;
    reply.provider = processorRef.provider;
    reply.answer = answerSoFar;
    reply.stopped = true;
    return reply;
}

ChatMessage QuorvaneEditor::stoppedAnswerMessage() const
{
    const auto report = ai::reportStreamedCompletion (stoppedAnswerReply());
    ChatMessage message;
    message.role = "assistant";
    message.content = report.chatText;
    message.isAnalysis = report.isAnalysis;
    return message;
}

void QuorvaneEditor::finishAnswer (const ai::StreamedReply& reply)
{
    finishAnswer (ai::reportStreamedCompletion (reply));
}

void QuorvaneEditor::finishAnswer (const ai::CompletionReport& report)
{
    // The growing bubble becomes the answer's bubble when it already shows that text.
    if (report.chatText != answerSoFar || report.isAnalysis)
        chatList.removePendingAnswer();

    answerControl.reset();
    answerSoFar.clear();
    endRequest (answerRequestId);

    statusLabel.setText (report.statusText, juce::dontSendNotification);
    appendToChat ("assistant", report.chatText, report.isAnalysis);
}

void QuorvaneEditor::showStopButton (bool shouldShow)
{
    stopButton.setVisible (shouldShow);
    sendButton.setVisible (! shouldShow);
}
