#include "editor/PluginEditor.h"

#include "ai/RequestBodies.h"
#include "chat/ChatHistoryText.h"
#include "chat/ChatNotices.h"
#include "editor/EditorLayout.h"
#include "editor/FileDropRules.h"
#include "editor/StandaloneBanner.h"
#include "editor/ThinkingIndicator.h"

namespace
{
void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Justification justification,
                 juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
}

void styleButton (juce::TextButton& button, const juce::String& caption, juce::Colour fill, juce::Colour text)
{
    button.setButtonText (caption);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
}

void styleSelectorColours (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, Colors::cardBg);
    box.setColour (juce::ComboBox::textColourId, Colors::textPrimary);
}
}

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    // Sized first: setting the limits fits the window into them, and a window of no size
    // yet would be stored as the smallest.
    const auto size = processorRef.storedEditorSize().value_or (QuorvaneProcessor::defaultEditorSize);
    setSize (juce::jlimit (EditorLayout::minWidth, EditorLayout::maxWidth, size.width),
             juce::jlimit (EditorLayout::minHeight, EditorLayout::maxHeight, size.height));

    // Hosts, and the Standalone app, resize it within these limits; the corner grip is for
    // hosts that give the window no frame of their own to drag.
    setResizable (true, true);
    setResizeLimits (EditorLayout::minWidth, EditorLayout::minHeight, EditorLayout::maxWidth, EditorLayout::maxHeight);

    // The framework keeps its grip above everything; dialogs and the import browser,
    // added later, must cover it as they cover the controls.
    if (resizableCorner != nullptr)
        resizableCorner->setAlwaysOnTop (false);

    setWantsKeyboardFocus (true);

    styleLabel (titleLabel, "Quorvane", juce::Font (16.0f, juce::Font::bold), juce::Justification::centredLeft,
                Colors::textPrimary);
    addAndMakeVisible (titleLabel);

    styleLabel (statusLabel, "Ready", juce::Font (12.0f, juce::Font::plain), juce::Justification::centredRight,
                Colors::textSecondary);
    addAndMakeVisible (statusLabel);

    // The prompt reads the selected id and shows the item text as the style's name.
    for (const auto& style : ai::targetStyleTable)
        styleSelector.addItem (style.name, style.id);
    styleSelector.setSelectedId (1);
    styleSelectorColours (styleSelector);
    addAndMakeVisible (styleSelector);

    styleButton (analyzeButton, "Analyze", Colors::accentGreen, Colors::textPrimary);
    analyzeButton.onClick = [this]
    {
        callOpenAI ({});
    };
    addAndMakeVisible (analyzeButton);

    styleButton (importButton, "Import", Colors::cardBg, Colors::textPrimary);
    importButton.onClick = [this]
    {
        openImportDialog();
    };
    addAndMakeVisible (importButton);

    styleButton (settingsButton, "Settings", Colors::cardBg, Colors::textSecondary);
    settingsButton.onClick = [this]
    {
        showApiKeyDialog();
    };
    addAndMakeVisible (settingsButton);

    styleButton (generateMidiButton, "Generate MIDI", Colors::accentYellow, juce::Colours::black);
    generateMidiButton.onClick = [this]
    {
        requestMidiGeneration();
    };
    addAndMakeVisible (generateMidiButton);

    styleLabel (instrumentLabel, "Instrument:", juce::Font (12.0f, juce::Font::plain), juce::Justification::centredLeft,
                Colors::textSecondary);
    addAndMakeVisible (instrumentLabel);

    styleSelectorColours (instrumentSelector);
    instrumentSelector.onChange = [this]
    {
        instrumentSelectionChanged();
    };
    addAndMakeVisible (instrumentSelector);

    styleButton (recommendButton, "Recommend Preset", Colors::accentGreen, Colors::textPrimary);
    recommendButton.onClick = [this]
    {
        recommendPreset();
    };
    recommendButton.setEnabled (false);
    addAndMakeVisible (recommendButton);

    // A key another instance stored since this one last looked counts as stored.
    processorRef.refreshSettings();

    // Posted, so the dialog opens once the host has put the window on screen.
    if (processorRef.apiKey.isEmpty())
        postToEditor ([] (QuorvaneEditor& editor) { editor.showApiKeyDialog(); });

    scanPresetDirectories();

    addAndMakeVisible (chatList);

    inputEditor.setMultiLine (true, true);
    inputEditor.setReturnKeyStartsNewLine (false);
    inputEditor.setPopupMenuEnabled (true);
    inputEditor.setCaretVisible (true);
    inputEditor.setWantsKeyboardFocus (true);
    inputEditor.setColour (juce::TextEditor::backgroundColourId, Colors::cardBg);
    inputEditor.setColour (juce::TextEditor::textColourId, Colors::textPrimary);
    inputEditor.setColour (juce::TextEditor::outlineColourId, Colors::cardBorder);
    inputEditor.setColour (juce::TextEditor::focusedOutlineColourId, Colors::accentGreen);
    inputEditor.setTextToShowWhenEmpty ("Ask follow-up... (__ for space)", Colors::textSecondary);
    inputEditor.onReturnKey = [this]
    {
        sendTypedMessage();
    };
    inputEditor.onTextChange = [this]
    {
        // An emptied box takes its queued question back.
        if (inputTextQueued && inputEditor.getText().trimCharactersAtEnd ("\n").isEmpty())
        {
            inputTextQueued = false;
            showQueuedNote (false);
        }
    };
    addAndMakeVisible (inputEditor);

    styleButton (sendButton, "Send", Colors::accentGreen, Colors::textPrimary);
    sendButton.onClick = [this]
    {
        sendWithMidiTest();
    };
    addAndMakeVisible (sendButton);

    styleButton (clearButton, "Clear", Colors::cardBg, Colors::textSecondary);
    clearButton.onClick = [this]
    {
        clearChat();
    };
    addAndMakeVisible (clearButton);

    // Takes the Send button's place while an answer streams in.
    styleButton (stopButton, "Stop", Colors::accentRed, Colors::textPrimary);
    stopButton.onClick = [this]
    {
        stopAnswer();
    };
    addChildComponent (stopButton);

    importedFileChip.onRemove = [this]
    {
        removeImportedAudio();
    };
    addChildComponent (importedFileChip);
    if (processorRef.importedAudio.has_value())
        useImportedAudio (*processorRef.importedAudio);

    styleLabel (queuedNote, "Queued: sent when this answer ends (empty the box to cancel)",
                juce::Font (11.0f, juce::Font::plain), juce::Justification::centred, Colors::accentGreen);
    queuedNote.setInterceptsMouseClicks (false, false);
    addChildComponent (queuedNote);

    // Above the emptied chat, while Clear can be taken back.
    styleLabel (undoClearNote, {}, juce::Font (12.0f, juce::Font::plain), juce::Justification::centredLeft,
                Colors::textSecondary);
    addChildComponent (undoClearNote);
    styleButton (undoClearButton, "Undo", Colors::cardBg, Colors::accentGreen);
    undoClearButton.onClick = [this]
    {
        undoClear();
    };
    addChildComponent (undoClearButton);

    restoreChatHistory();
    processorRef.chatRestored.addChangeListener (&restoreListener);

    addChildComponent (dialogOverlay);
}

QuorvaneEditor::~QuorvaneEditor()
{
    processorRef.chatRestored.removeChangeListener (&restoreListener);

    // Closing the window stops its answer as the Stop button does: what has arrived
    // stays in the conversation, marked as stopped, for the window that opens next,
    // so the question is not left without its answer.
    if (answerControl != nullptr)
    {
        answerControl->stop();
        chatMessages.push_back (stoppedAnswerMessage());
        saveChatHistory();
    }

    // Anything posted to this window from now on finds it gone. A scan still running
    // stops at its next folder; nothing here waits for it.
    masterReference.clear();
    if (presetScan != nullptr)
        presetScan->cancelled = true;

    stopTimer();

    // A file job asked to stop ends at its next step; one step (decoding a picture of a
    // hundred million pixels, a JPEG of it) takes about a second here, longer on a slow
    // machine. The pool's own destructor gives a job five seconds and then kills its
    // thread, whatever locks it holds, inside the host.
    fileWork.removeAllJobs (true, 30000);

    // Open dialogs go with dialogOverlay, the last member and so the first to go.
}

void QuorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (Colors::background);

    if (isDragOver)
    {
        const auto area = getLocalBounds().reduced (10).toFloat();
        g.setColour (Colors::dropHighlight);
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (Colors::accentGreen);
        g.drawRoundedRectangle (area, 10.0f, 3.0f);

        g.setColour (Colors::textPrimary);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText (FileDropRules::dropHighlightText, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // The note of a queued question stands in the hint's place.
    if (queuedNote.isVisible())
        return;

    g.setColour (Colors::textSecondary);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText (FileDropRules::dropHint, EditorLayout::forSize (getWidth(), getHeight()).dropHint,
                juce::Justification::centred, true);
}

void QuorvaneEditor::resized()
{
    const auto layout = EditorLayout::forSize (getWidth(), getHeight(), importedFileChip.isVisible());
    processorRef.storeEditorSize ({ getWidth(), getHeight() });

    titleLabel.setBounds (layout.title);
    statusLabel.setBounds (layout.status);
    styleSelector.setBounds (layout.styleSelector);
    importButton.setBounds (layout.importButton);
    generateMidiButton.setBounds (layout.generateMidiButton);
    analyzeButton.setBounds (layout.analyzeButton);
    settingsButton.setBounds (layout.settingsButton);
    instrumentLabel.setBounds (layout.instrumentLabel);
    instrumentSelector.setBounds (layout.instrumentSelector);
    recommendButton.setBounds (layout.recommendButton);
    chatList.setBounds (layout.chatList);
    inputEditor.setBounds (layout.inputEditor);
    sendButton.setBounds (layout.sendButton);
    stopButton.setBounds (layout.sendButton);
    clearButton.setBounds (layout.clearButton);
    importedFileChip.setBounds (layout.fileChip);
    queuedNote.setBounds (layout.queuedNote);
    undoClearNote.setBounds (layout.undoClearNote);
    undoClearButton.setBounds (layout.undoClearButton);
    dialogOverlay.setBounds (getLocalBounds());

    if (importBrowser != nullptr)
        importBrowser->setBounds (getLocalBounds());
}

void QuorvaneEditor::mouseDown (const juce::MouseEvent& event)
{
    // The box's outline is thin; a press anywhere in its rectangle means "type here".
    if (inputEditor.getBounds().contains (event.getEventRelativeTo (this).getPosition()))
        inputEditor.grabKeyboardFocus();
}

void QuorvaneEditor::parentHierarchyChanged()
{
    if (! isStandaloneApp() || mutedInputBannerExplained)
        return;

    // The Standalone window adds its muted-input bar after this window: looked for once
    // both are in place.
    postToEditor (
        [] (QuorvaneEditor& editor)
        {
            if (auto* window = editor.getTopLevelComponent(); window != &editor)
                editor.mutedInputBannerExplained = StandaloneBanner::explainMutedInput (*window);
        });
}

bool QuorvaneEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return FileDropRules::isInterestedIn (files);
}

void QuorvaneEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    isDragOver = true;
    repaint();
}

void QuorvaneEditor::fileDragExit (const juce::StringArray&)
{
    isDragOver = false;
    repaint();
}

void QuorvaneEditor::filesDropped (const juce::StringArray& files, int, int)
{
    isDragOver = false;
    repaint();

    const auto routed = FileDropRules::routeDrop (files);
    if (routed.target == FileDropRules::Target::midi)
        parseMidiFile (routed.file);
    else if (routed.target == FileDropRules::Target::image)
        processDroppedImage (routed.file);
    else if (routed.target == FileDropRules::Target::audio)
        analyzeAudioFile (routed.file);
}

juce::ApplicationCommandTarget* QuorvaneEditor::getNextCommandTarget()
{
    return nullptr;
}

void QuorvaneEditor::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (showSettingsCommand);
}

void QuorvaneEditor::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID != showSettingsCommand)
        return;

    result.setInfo ("Preferences...", "Configure AI provider and API key", "Application", 0);
    result.addDefaultKeypress (',', juce::ModifierKeys::commandModifier);
}

bool QuorvaneEditor::perform (const InvocationInfo& info)
{
    if (info.commandID != showSettingsCommand)
        return false;

    showApiKeyDialog();
    return true;
}

void QuorvaneEditor::timerCallback()
{
    if (refusalShownUntil != 0)
    {
        if (juce::Time::getMillisecondCounter() < refusalShownUntil)
            return;

        refusalShownUntil = 0;
        const auto interval = isProcessing ? RequestKinds::rowFor (*runningRequestKind()).thinkingIntervalMs : 0;
        if (interval == 0)
        {
            stopTimer();
            // Unless something newer has been shown meanwhile.
            if (statusLabel.getText() == refusalText)
                statusLabel.setText (statusBeforeRefusal, juce::dontSendNotification);
            return;
        }

        startTimer (interval);
    }

    thinkingDots = ThinkingIndicator::nextDots (thinkingDots);
    statusLabel.setText (ThinkingIndicator::text (thinkingDots), juce::dontSendNotification);
}

void QuorvaneEditor::appendToChat (const juce::String& role, const juce::String& content, bool isAnalysis)
{
    ChatMessage message;
    message.role = role;
    message.content = content;
    message.isAnalysis = isAnalysis;
    appendToChat (std::move (message));
}

void QuorvaneEditor::appendToChat (ChatMessage message)
{
    chatMessages.push_back (std::move (message));

    chatList.rebuildFromHistory (chatMessages);
    saveChatHistory();
}

void QuorvaneEditor::saveChatHistory()
{
    // Any change to the chat starts a new one: the cleared chat is gone for good.
    withdrawClearUndo();

    // Refused when the host has restored a state this window has not shown yet: the
    // restored chat stays, and replaces this window's once its notice arrives.
    processorRef.storeChatHistory (ChatHistoryText::serialise (chatMessages), chatRestoresSeen);
}

void QuorvaneEditor::clearChat()
{
    // Taken as the chat stands; an answer still streaming in goes with the chat.
    ClearedChat cleared { chatMessages, processorRef.loadChatHistory().text, lastImageBase64, lastImageMimeType };

    letRunningRequestGoWithTheChat (RequestKinds::answerForClearedChat);

    chatMessages.clear();
    lastImageBase64.clear();
    lastImageMimeType.clear();
    chatList.clear();
    saveChatHistory();

    if (cleared.messages.empty())
        return;

    // One click took a whole conversation: it can come back until the next message, or
    // for a while.
    const auto count = (int) cleared.messages.size();
    undoClearNote.setText ("Chat cleared (" + juce::String (count) + (count == 1 ? " message)" : " messages)"),
                           juce::dontSendNotification);
    clearedChat = std::move (cleared);
    undoClearNote.setVisible (true);
    undoClearButton.setVisible (true);
    clearUndoExpiry.startTimer (clearUndoOfferMs);
}

void QuorvaneEditor::undoClear()
{
    if (! clearedChat.has_value())
        return;

    auto cleared = std::move (*clearedChat);
    withdrawClearUndo();

    chatMessages = std::move (cleared.messages);
    lastImageBase64 = cleared.imageBase64;
    lastImageMimeType = cleared.imageMimeType;
    chatList.rebuildFromHistory (chatMessages);

    // The text the processor held, as it held it.
    processorRef.storeChatHistory (cleared.storedText, chatRestoresSeen);

    // A clip or a picture's answer still on its way belongs to this chat after all.
    if (runningRequest.has_value() && runningRequest->chatGone == RequestKinds::answerForClearedChat)
        runningRequest->chatGone = nullptr;
}

void QuorvaneEditor::withdrawClearUndo()
{
    clearUndoExpiry.stopTimer();
    if (! clearedChat.has_value())
        return;

    clearedChat.reset();
    undoClearNote.setVisible (false);
    undoClearButton.setVisible (false);
}

void QuorvaneEditor::letRunningRequestGoWithTheChat (const char* reason)
{
    // An answer to a conversation that is gone has nowhere to go: a streaming one stops
    // (what had arrived goes with the chat); one that cannot be stopped runs on where
    // the user sees it, and its answer is set aside when it comes.
    if (answerControl != nullptr)
    {
        answerControl->stop();
        answerControl.reset();
        answerSoFar.clear();
        chatList.removePendingAnswer();
        endRequest (answerRequestId);
        statusLabel.setText ("Stopped", juce::dontSendNotification);
    }
    else if (runningRequest.has_value())
    {
        runningRequest->chatGone = reason;
    }
}

void QuorvaneEditor::restoreChatHistory()
{
    // Not saved back: a stored text this window cannot read stays as it was
    // until the next change replaces it.
    const auto stored = processorRef.loadChatHistory();
    chatRestoresSeen = stored.restores;
    chatMessages = ChatHistoryText::parse (stored.text);

    if (! chatMessages.empty())
        chatList.rebuildFromHistory (chatMessages);
}

void QuorvaneEditor::showRestoredChat()
{
    const auto stored = processorRef.loadChatHistory();
    if (stored.restores == chatRestoresSeen)
        return;

    chatRestoresSeen = stored.restores;

    // Some hosts hand back the state they were just given: the chat shown is the one
    // restored, and whatever is under way goes on.
    if (stored.text == ChatHistoryText::serialise (chatMessages))
        return;

    letRunningRequestGoWithTheChat (RequestKinds::answerForRestoredChat);
    withdrawClearUndo();

    chatMessages = ChatHistoryText::parse (stored.text);
    lastImageBase64.clear();
    lastImageMimeType.clear();
    toldAboutLeftOutTurns = false;
    chatList.clear();
    if (! chatMessages.empty())
        chatList.rebuildFromHistory (chatMessages);
}

void QuorvaneEditor::postToEditor (std::function<void (QuorvaneEditor&)> fn)
{
    getHandle().post (std::move (fn));
}

//==============================================================================
std::optional<RequestKinds::Kind> QuorvaneEditor::runningRequestKind() const
{
    if (! isProcessing)
        return std::nullopt;

    return runningRequest.has_value() ? runningRequest->kind : RequestKinds::Kind::chat;
}

bool QuorvaneEditor::refuseWhileBusy (RequestKinds::Kind kind)
{
    const auto decision = RequestKinds::mayStart (runningRequestKind(), kind);
    if (decision.mayStart)
        return false;

    showRefusal (decision.statusText);
    return true;
}

void QuorvaneEditor::showRefusal (const juce::String& text)
{
    if (refusalShownUntil == 0)
        statusBeforeRefusal = statusLabel.getText();

    refusalText = text;
    statusLabel.setText (text, juce::dontSendNotification);

    // The animation of the running request would cover it at its next step.
    refusalShownUntil = juce::Time::getMillisecondCounter() + (juce::uint32) RequestKinds::refusalShownMs;
    if (! isTimerRunning())
        startTimer (250);
}

juce::uint64 QuorvaneEditor::beginRequest (RequestKinds::Kind kind)
{
    if (refuseWhileBusy (kind))
        return 0;

    const auto& row = RequestKinds::rowFor (kind);
    runningRequest = RunningRequest { kind, ++lastRequestId };
    isProcessing = true;
    refusalShownUntil = 0;
    thinkingDots = 0;

    if (row.startStatus != nullptr)
        statusLabel.setText (row.startStatus, juce::dontSendNotification);

    if (row.thinkingIntervalMs > 0)
        startTimer (row.thinkingIntervalMs);
    else
        stopTimer();

    updateRequestControls();
    return runningRequest->id;
}

QuorvaneEditor::RequestEnding QuorvaneEditor::endRequest (juce::uint64 requestId)
{
    if (! runningRequest.has_value() || runningRequest->id != requestId)
        return RequestEnding::notRunning;

    const auto chatGone = runningRequest->chatGone != nullptr;
    if (chatGone)
        statusLabel.setText (runningRequest->chatGone, juce::dontSendNotification);

    runningRequest.reset();
    stopTimer();
    refusalShownUntil = 0;
    isProcessing = false;
    showStopButton (false);
    updateRequestControls();
    returnFocusToInput();

    // After the answer that ends with this request has been added to the chat.
    if (inputTextQueued)
        postToEditor ([] (QuorvaneEditor& editor) { editor.sendQueuedInputText(); });

    return chatGone ? RequestEnding::chatGone : RequestEnding::chatHere;
}

void QuorvaneEditor::updateRequestControls()
{
    const auto kind = runningRequestKind();
    const auto off = kind.has_value() ? RequestKinds::rowFor (*kind).disables : 0u;
    const auto on = [off] (RequestKinds::Control control)
    {
        return (off & control) == 0;
    };

    analyzeButton.setEnabled (on (RequestKinds::analyzeButton));
    sendButton.setEnabled (on (RequestKinds::sendButton));
    inputEditor.setEnabled (on (RequestKinds::inputBox));
    generateMidiButton.setEnabled (on (RequestKinds::generateMidiButton));

    // Only for a real instrument: the placeholder has no presets to recommend.
    recommendButton.setEnabled (on (RequestKinds::recommendButton) && selectedInstrument.isNotEmpty());
}

juce::String QuorvaneEditor::buildOpenAIRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                                 const juce::String& userText, const juce::String& imageBase64,
                                                 const juce::String& imageMimeType) const
{
    return ai::buildOpenAIRequest (systemPrompt, history, userText, imageBase64, imageMimeType,
                                   endpointFor (AIProvider::OpenAI));
}

juce::String QuorvaneEditor::buildAnthropicRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                                    const juce::String& userText, const juce::String& imageBase64,
                                                    const juce::String& imageMimeType) const
{
    return ai::buildAnthropicRequest (systemPrompt, history, userText, imageBase64, imageMimeType,
                                      endpointFor (AIProvider::Anthropic));
}

juce::String QuorvaneEditor::buildGoogleRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                                 const juce::String& userText, const juce::String& imageBase64,
                                                 const juce::String& imageMimeType) const
{
    return ai::buildGoogleRequest (systemPrompt, history, userText, imageBase64, imageMimeType,
                                   endpointFor (AIProvider::Google));
}

juce::String QuorvaneEditor::extractAIResponse (const juce::String& responseText, AIProvider provider)
{
    return ai::extractAIResponse (responseText, provider);
}

ai::ProviderEndpoint QuorvaneEditor::endpointFor (AIProvider provider) const
{
    return ai::resolveEndpoint (provider, processorRef.providerServices[provider]);
}

ai::ChatHistory QuorvaneEditor::conversationSoFar() const
{
    return ChatNotices::conversationOf (chatMessages);
}

std::optional<ai::ImportedAudioSummary> QuorvaneEditor::importedAudioSummary() const
{
    if (! hasImportedAudio)
        return std::nullopt;

    ai::ImportedAudioSummary summary;
    summary.fileName = importedAudioFileName;
    summary.durationSeconds = importedAudioDuration;
    summary.rmsDb = importedAudioRmsDb;
    summary.peakDb = importedAudioPeakDb;
    summary.centroidHz = importedAudioCentroidHz;
    summary.width = importedAudioWidth;
    summary.lowDb = importedAudioLowDb;
    summary.midDb = importedAudioMidDb;
    summary.highDb = importedAudioHighDb;
    summary.bpm = importedAudioBpm;
    summary.keyRoot = importedAudioKeyRoot;
    summary.isMinor = importedAudioIsMinor;
    return summary;
}

void QuorvaneEditor::presentDialog (std::unique_ptr<DialogBox> dialog, DialogResultHandler onResult)
{
    // Controls added after the constructor must not end up above the dialogs.
    dialogOverlay.toFront (false);
    auto& window = dialogOverlay.show (std::move (dialog));

    auto finished = [handle = getHandle(), target = juce::Component::SafePointer<DialogBox> (&window),
                     onResult = std::move (onResult)] (int result)
    {
        auto* editor = handle.get();
        if (editor == nullptr || target == nullptr)
            return;

        if (auto owned = editor->dialogOverlay.take (target.getComponent()))
            onResult (*editor, std::move (owned), result);
    };

    window.enterModalState (true, juce::ModalCallbackFunction::create (std::move (finished)), false);

    // Typing goes straight into the first field, as people expect of a dialog that asks
    // for something.
    for (auto* child : window.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isShowing())
        {
            field->grabKeyboardFocus();
            break;
        }
    }
}

juce::Array<DialogBox*> QuorvaneEditor::getOpenDialogs() const
{
    return dialogOverlay.getDialogs();
}
