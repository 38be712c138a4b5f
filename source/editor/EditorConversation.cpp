#include "editor/PluginEditor.h"

#include "ai/ContextBudget.h"
#include "ai/HttpExchange.h"
#include "ai/ProviderErrors.h"
#include "ai/ProviderRequest.h"
#include "ai/StreamedAnswer.h"
#include "ai/SilentInput.h"
#include "editor/EditorLayout.h"
#include "presets/InstrumentSelection.h"

// The mix-advice chat: typed messages, the streamed answer, Stop.

void QuorvaneEditor::sendTypedMessage()
{
    // Sent exactly as typed: leading and trailing spaces may be deliberate.
    sendFromInputBox (false);
}

void QuorvaneEditor::sendWithMidiTest()
{
    sendFromInputBox (true);
}

void QuorvaneEditor::sendFromInputBox (bool trimmed)
{
    const auto typed = inputEditor.getText();
    const auto text = trimmed ? typed.trim() : typed;
    if (text.isEmpty())
        return;

    const auto wantsClip = midi::isMidiRequest (text.trim());

    // Typing goes on while a request runs; what Return sends then waits in the box. Send
    // is off meanwhile, and a click that reaches it anyway is refused as before.
    if (isProcessing)
    {
        if (trimmed)
            refuseWhileBusy (wantsClip ? RequestKinds::Kind::midiGeneration : RequestKinds::Kind::chat);
        else
            queueInputText();
        return;
    }

    // The box keeps a clip request until its dialog is answered: Generate empties it,
    // Cancel leaves it to be edited or sent.
    if (wantsClip)
    {
        requestMidiGeneration (text);
        return;
    }

    askInChat (text);
}

void QuorvaneEditor::askInChat (const juce::String& text)
{
    callOpenAI (text);

    // A turn stopped by the key check (or by a request that began meanwhile) leaves the
    // text, so it can be sent again.
    if (! isAnswerStreaming())
        return;

    // Also forgets the undo history, so an undo cannot bring the sent text back.
    inputEditor.clear();
}

void QuorvaneEditor::queueInputText()
{
    inputTextQueued = true;
    showQueuedNote (true);

    // The caret waits on a line of its own, so whatever is typed next stays a question
    // of its own instead of running on from the last word.
    inputEditor.moveCaretToEnd();
    if (! inputEditor.getText().endsWithChar ('\n'))
        inputEditor.insertTextAtCaret ("\n");
}

void QuorvaneEditor::sendQueuedInputText()
{
    // Another request may have begun first: the text waits for that one too.
    if (! inputTextQueued || isProcessing)
        return;

    inputTextQueued = false;
    showQueuedNote (false);

    // Without the empty line the caret waited on; the rest goes as Return sends it.
    const auto text = inputEditor.getText().trimCharactersAtEnd ("\n");
    inputEditor.setText (text, false);
    sendFromInputBox (false);
}

void QuorvaneEditor::showQueuedNote (bool shouldShow)
{
    queuedNote.setVisible (shouldShow);

    // The note takes the drop hint's place.
    repaint (EditorLayout::forSize (getWidth(), getHeight()).dropHint);
}

void QuorvaneEditor::returnFocusToInput()
{
    // Only while the focus is in this window, and never out of a dialog someone may be
    // typing into: taking it from another window would raise this one over the host's.
    if (! hasKeyboardFocus (true) || ! getOpenDialogs().isEmpty() || importBrowser != nullptr)
        return;

    if (! inputEditor.hasKeyboardFocus (false))
        inputEditor.grabKeyboardFocus();
}

void QuorvaneEditor::callOpenAI (const juce::String& message)
{
    startChatTurn (message, RequestKinds::Kind::chat);
}

void QuorvaneEditor::startChatTurn (const juce::String& message, RequestKinds::Kind kind)
{
    if (! checkApiKeyAndPrompt())
        return;

    // Analyze with nothing heard and no file would review the figures of silence.
    const auto liveInput = ai::liveInputUse (processorRef.isLiveInputSilent(), hasImportedAudio, message.isEmpty());
    if (liveInput == ai::LiveInputUse::nothingSent)
    {
        if (! refuseWhileBusy (kind))
        {
            statusLabel.setText (ai::noSignalText, juce::dontSendNotification);
            appendToChat ("assistant", ai::noSignalNotice (isStandaloneApp()), false);
        }
        return;
    }

    const auto requestId = beginRequest (kind);
    if (requestId == 0)
        return;

    const auto styleName = styleSelector.getText();
    const auto liveMetrics = ai::liveMetricsForPrompt (processorRef.getFeatureJSON(), liveInput, hasImportedAudio);
    const auto systemPrompt = ai::buildMixAdviceSystemPrompt (
        liveMetrics, styleName, styleSelector.getSelectedId(),
        presets::instrumentsForPrompt (installedPresets, selectedInstrument), importedAudioSummary());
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

    startMixAdviceAnswer (
        ai::composeStreamedConversationRequest (endpoint, processorRef.apiKey, systemPrompt, history.turns, userText),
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
                  handle.post (
                      [report, isCurrent] (QuorvaneEditor& e)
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
