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

namespace
{
void styleLabel (juce::Label& label, const juce::String& text, juce::Font font,
                 juce::Justification justification, juce::Colour colour)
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

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setSize (550, 700);
    setWantsKeyboardFocus (true);

    styleLabel (titleLabel, "Quorvane", juce::Font (16.0f, juce::Font::bold),
                juce::Justification::centredLeft, Colors::textPrimary);
    addAndMakeVisible (titleLabel);

    styleLabel (statusLabel, "Ready", juce::Font (12.0f, juce::Font::plain),
                juce::Justification::centredRight, Colors::textSecondary);
    addAndMakeVisible (statusLabel);

    // The prompt reads the selected id and shows the item text as the style's name.
    for (const auto& style : ai::targetStyleTable)
        styleSelector.addItem (style.name, style.id);
    styleSelector.setSelectedId (1);
    styleSelectorColours (styleSelector);
    addAndMakeVisible (styleSelector);

    styleButton (analyzeButton, "Analyze", Colors::accentGreen, Colors::textPrimary);
    analyzeButton.onClick = [this] { callOpenAI ({}); };
    addAndMakeVisible (analyzeButton);

    styleButton (importButton, "Import", Colors::cardBg, Colors::textPrimary);
    importButton.onClick = [this] { openImportDialog(); };
    addAndMakeVisible (importButton);

    styleButton (settingsButton, "Settings", Colors::cardBg, Colors::textSecondary);
    settingsButton.onClick = [this] { showApiKeyDialog(); };
    addAndMakeVisible (settingsButton);

    styleButton (generateMidiButton, "Generate MIDI", Colors::accentYellow, juce::Colours::black);
    generateMidiButton.onClick = [this] { requestMidiGeneration(); };
    addAndMakeVisible (generateMidiButton);

    styleLabel (instrumentLabel, "Instrument:", juce::Font (12.0f, juce::Font::plain),
                juce::Justification::centredLeft, Colors::textSecondary);
    addAndMakeVisible (instrumentLabel);

    styleSelectorColours (instrumentSelector);
    instrumentSelector.onChange = [this] { instrumentSelectionChanged(); };
    addAndMakeVisible (instrumentSelector);

    styleButton (recommendButton, "Recommend Preset", Colors::accentGreen, Colors::textPrimary);
    recommendButton.onClick = [this] { recommendPreset(); };
    recommendButton.setEnabled (false);
    addAndMakeVisible (recommendButton);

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
    inputEditor.onReturnKey = [this] { sendTypedMessage(); };
    addAndMakeVisible (inputEditor);

    styleButton (sendButton, "Send", Colors::accentGreen, Colors::textPrimary);
    sendButton.onClick = [this] { sendWithMidiTest(); };
    addAndMakeVisible (sendButton);

    styleButton (clearButton, "Clear", Colors::cardBg, Colors::textSecondary);
    clearButton.onClick = [this] { clearChat(); };
    addAndMakeVisible (clearButton);

    // Takes the Send button's place while an answer streams in.
    styleButton (stopButton, "Stop", Colors::accentRed, Colors::textPrimary);
    stopButton.onClick = [this] { stopAnswer(); };
    addChildComponent (stopButton);

    restoreChatHistory();

    addChildComponent (dialogOverlay);
}

QuorvaneEditor::~QuorvaneEditor()
{
    // Closing the window ends its answer; nothing is stored for it.
    if (answerControl != nullptr)
        answerControl->stop();

    // Anything posted to this window from now on finds it gone. A scan still running
    // stops at its next folder; nothing here waits for it.
    masterReference.clear();
    if (presetScan != nullptr)
        presetScan->cancelled = true;

    stopTimer();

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
        g.drawText ("Drop MIDI or Image Here", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (Colors::textSecondary);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText ("Drop image or MIDI for analysis",
                EditorLayout::forSize (getWidth(), getHeight()).dropHint,
                juce::Justification::centred, true);
}

void QuorvaneEditor::resized()
{
    const auto layout = EditorLayout::forSize (getWidth(), getHeight());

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
    processorRef.chatHistory = ChatHistoryText::serialise (chatMessages);
}

void QuorvaneEditor::clearChat()
{
    // An answer to a conversation that is gone has nowhere to go.
    if (answerControl != nullptr)
    {
        answerControl->stop();
        answerControl.reset();
        leaveWaitingState();
        statusLabel.setText ("Stopped", juce::dontSendNotification);
    }

    chatMessages.clear();
    lastImageBase64.clear();
    lastImageMimeType.clear();
    chatList.clear();
    saveChatHistory();
}

void QuorvaneEditor::restoreChatHistory()
{
    // Not saved back: a stored text this window cannot read stays as it was
    // until the next change replaces it.
    chatMessages = ChatHistoryText::parse (processorRef.chatHistory);

    if (! chatMessages.empty())
        chatList.rebuildFromHistory (chatMessages);
}


void QuorvaneEditor::postToEditor (std::function<void (QuorvaneEditor&)> fn)
{
    getHandle().post (std::move (fn));
}

//==============================================================================
void QuorvaneEditor::sendTypedMessage()
{
    // Sent exactly as typed: leading and trailing spaces may be deliberate.
    const auto text = inputEditor.getText();
    if (text.isEmpty() || isProcessing)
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
    if (text.isEmpty() || isProcessing)
        return;

    if (midi::isMidiRequest (text))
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
    if (! checkApiKeyAndPrompt())
        return;

    enterWaitingState();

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
                                                                  systemPrompt, history.turns, userText));
}

void QuorvaneEditor::startMixAdviceAnswer (const ai::ProviderRequest& request)
{
    answerSoFar.clear();

    // Callbacks of an answer that was stopped meanwhile find another one (or none) here.
    auto thisAnswer = std::make_shared<std::weak_ptr<ai::ExchangeControl>>();
    auto isCurrent = [thisAnswer] (QuorvaneEditor& editor)
    {
        return editor.answerControl != nullptr && editor.answerControl == thisAnswer->lock();
    };

    answerControl = ai::startStreamedProviderRequest (
        request, ai::ExchangeLimits::forConversation(),
        { [handle = getHandle(), isCurrent] (const juce::String& text)
          {
              if (auto* editor = handle.get(); editor != nullptr && isCurrent (*editor))
                  editor->showAnswerSoFar (text);
          },
          [handle = getHandle(), isCurrent] (const ai::StreamedReply& reply)
          {
              if (auto* editor = handle.get(); editor != nullptr && isCurrent (*editor))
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
    finishAnswer (reply);
}

void QuorvaneEditor::stopAnswer()
{
    if (answerControl == nullptr)
        return;

    answerControl->stop();

    ai::StreamedReply reply;
    reply.provider = processorRef.provider;
    reply.answer = answerSoFar;
    reply.stopped = true;
    finishAnswer (reply);
}

void QuorvaneEditor::finishAnswer (const ai::StreamedReply& reply)
{
    const auto report = ai::reportStreamedCompletion (reply);

    // The growing bubble becomes the answer's bubble when it already shows that text.
    if (report.chatText != answerSoFar || report.isAnalysis)
        chatList.removePendingAnswer();

    answerControl.reset();
    answerSoFar.clear();
    leaveWaitingState();

    statusLabel.setText (report.statusText, juce::dontSendNotification);
    appendToChat ("assistant", report.chatText, report.isAnalysis);
}

void QuorvaneEditor::showStopButton (bool shouldShow)
{
    stopButton.setVisible (shouldShow);
    sendButton.setVisible (! shouldShow);
}

//==============================================================================
void QuorvaneEditor::requestMidiGeneration()
{
    if (! checkApiKeyAndPrompt() || isProcessing)
        return;

    const auto defaults = midi::midiDialogDefaults (processorRef.analysisSnapshot.load(),
                                                    { importedAudioBpm, importedAudioKeyRoot, importedAudioIsMinor });

    presentDialog (GenerateMidiDialog::create (defaults, midi::targetInstrumentChoices (installedPresets)),
                   [] (QuorvaneEditor& editor, std::unique_ptr<juce::AlertWindow> dialog, int result)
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
    appendToChat ("user", request, false);
    inputEditor.clear();

    isProcessing = true;
    statusLabel.setText ("Generating MIDI...", juce::dontSendNotification);
    generateMidiButton.setEnabled (false);
    analyzeButton.setEnabled (false);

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

    ai::startExchangeTask (std::move (work), [handle, provider] (ai::HttpResponse response)
                           {
                               if (auto* editor = handle.get())
                                   editor->handleMidiReply (response.statusCode, response.text, provider);
                           });
}

void QuorvaneEditor::handleMidiReply (int statusCode, const juce::String& responseText, AIProvider provider)
{
    isProcessing = false;
    generateMidiButton.setEnabled (true);
    analyzeButton.setEnabled (true);

    const auto reply = midi::interpretMidiReply (statusCode, responseText, provider);
    if (reply.answer.has_value())
    {
        generateMidiFromAIResponse (*reply.answer);
        return;
    }

    statusLabel.setText (reply.statusText, juce::dontSendNotification);
    appendToChat ("assistant", reply.chatText, false);
}

void QuorvaneEditor::generateMidiFromAIResponse (const juce::String& response)
{
    const auto folder = midiClipFolder != juce::File() ? midiClipFolder : midi::defaultClipFolder();
    const auto outcome = midi::writeGeneratedClip (response, folder);

    statusLabel.setText (outcome.statusText, juce::dontSendNotification);

    ChatMessage message;
    message.role = "assistant";
    message.content = outcome.chatText;
    message.attachedFile = outcome.file;
    appendToChat (std::move (message));
}

void QuorvaneEditor::enterWaitingState()
{
    isProcessing = true;
    thinkingDots = 0;
    startTimer (300);

    analyzeButton.setEnabled (false);
    sendButton.setEnabled (false);
    inputEditor.setEnabled (false);
}

void QuorvaneEditor::leaveWaitingState()
{
    stopTimer();
    isProcessing = false;
    showStopButton (false);

    analyzeButton.setEnabled (true);
    sendButton.setEnabled (true);
    inputEditor.setEnabled (true);
}

juce::String QuorvaneEditor::buildOpenAIRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                                 const juce::String& userText, const juce::String& imageBase64,
                                                 const juce::String& imageMimeType) const
{
    return ai::buildOpenAIRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpointFor (AIProvider::OpenAI));
}

juce::String QuorvaneEditor::buildAnthropicRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                                    const juce::String& userText, const juce::String& imageBase64,
                                                    const juce::String& imageMimeType) const
{
    return ai::buildAnthropicRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpointFor (AIProvider::Anthropic));
}

juce::String QuorvaneEditor::buildGoogleRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                                 const juce::String& userText, const juce::String& imageBase64,
                                                 const juce::String& imageMimeType) const
{
    return ai::buildGoogleRequest (systemPrompt, history, userText, imageBase64, imageMimeType, endpointFor (AIProvider::Google));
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
    ai::ChatHistory history;
    history.reserve (chatMessages.size());
    for (const auto& message : chatMessages)
        history.push_back ({ message.role, message.content });
    return history;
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

//==============================================================================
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
        recommendButton.setEnabled (false);
        return;
    }

    selectedInstrument = presets::instrumentFromItemText (instrumentSelector.getText());

    // While any request is in flight the button stays off; its completion turns it on.
    recommendButton.setEnabled (! isProcessing);

    statusLabel.setText (presets::selectionStatusText (selectedInstrument,
                                                       presets::countPresetsFor (installedPresets, selectedInstrument)),
                         juce::dontSendNotification);
}

void QuorvaneEditor::recommendPreset()
{
    // One request at a time, whichever feature started the one in flight.
    if (isProcessing || ! checkApiKeyAndPrompt())
        return;

    if (const auto refusal = presets::recommendationRefusal (installedPresets, selectedInstrument))
    {
        appendToChat ("assistant", *refusal, false);
        return;
    }

    const auto styleName = styleSelector.getText();
    appendToChat ("user", presets::recommendationRequestText (selectedInstrument, styleName), false);

    isProcessing = true;
    analyzeButton.setEnabled (false);
    sendButton.setEnabled (false);
    recommendButton.setEnabled (false);

    statusLabel.setText ("Searching web for preset info...", juce::dontSendNotification);
    thinkingDots = 0;
    startTimer (500);

    // Copied here: the worker reads nothing that the message thread may change.
    const auto provider = processorRef.provider;
    presets::RecommendationJob job { endpointFor (provider), processorRef.apiKey, selectedInstrument, styleName,
                                     presets::presetListText (installedPresets, selectedInstrument) };

    auto work = [job = std::move (job), research = presetResearch(), handle = getHandle()]
    {
        const auto outcome = presets::runRecommendation (job, research, [handle]
        {
            handle.post ([] (QuorvaneEditor& editor)
                         { editor.statusLabel.setText ("Analyzing presets...", juce::dontSendNotification); });
        });

        handle.post ([outcome] (QuorvaneEditor& editor) { editor.handleRecommendationReply (outcome); });
    };

    if (! ai::launchTrackedWorker (std::move (work)))
    {
        presets::RecommendationOutcome noWorker;
        noWorker.provider = provider;
        handleRecommendationReply (noWorker);
    }
}

std::function<juce::String (const juce::String&, const juce::String&)> QuorvaneEditor::presetResearch() const
{
    return [key = processorRef.webSearchKey, baseUrl = processorRef.webSearchBaseUrl] (const juce::String& instrument,
                                                                                      const juce::String& styleName)
    {
        return ai::formatPresetResearch (ai::performWebSearch (ai::presetSearchQuery (instrument, styleName), key, baseUrl));
    };
}

void QuorvaneEditor::handleRecommendationReply (const presets::RecommendationOutcome& outcome)
{
    stopTimer();
    isProcessing = false;
    analyzeButton.setEnabled (true);
    sendButton.setEnabled (true);
    recommendButton.setEnabled (true);

    const auto report = presets::reportRecommendation (outcome, selectedInstrument);
    statusLabel.setText (report.statusText, juce::dontSendNotification);
    appendToChat ("assistant", report.chatText, false);
}

void QuorvaneEditor::openImportDialog()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

   #if JUCE_LINUX || JUCE_BSD
    // The framework's chooser here is a window of its own on the desktop, which a host
    // may hide behind its own; the dialog lives inside the plug-in window instead.
    importBrowser = std::make_unique<ImportBrowser> (FileDropRules::importDialogTitle, desktop,
                                                     FileDropRules::importFilePatterns,
                                                     [handle = getHandle()] (const juce::File& chosen)
                                                     {
                                                         handle.post ([chosen] (QuorvaneEditor& editor)
                                                                      {
                                                                          editor.importBrowser.reset();
                                                                          editor.handleChosenFile (chosen);
                                                                      });
                                                     });
    importBrowser->setBounds (getLocalBounds());
    // Under the dialog overlay, so a dialog opened meanwhile shows above it.
    addAndMakeVisible (*importBrowser, getIndexOfChildComponent (&dialogOverlay));
    importBrowser->grabKeyboardFocus();
   #else
    fileChooser = std::make_unique<juce::FileChooser> (FileDropRules::importDialogTitle, desktop,
                                                       FileDropRules::importFilePatterns, true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [handle = getHandle()] (const juce::FileChooser& chooser)
                              {
                                  if (auto* editor = handle.get())
                                      editor->handleChosenFile (chooser.getResult());
                              });
   #endif
}

void QuorvaneEditor::handleChosenFile (const juce::File& file)
{
    const auto routed = FileDropRules::routeChosenFile (file);
    if (routed.target == FileDropRules::Target::midi)
        parseMidiFile (routed.file);
    else if (routed.target == FileDropRules::Target::audio)
        analyzeAudioFile (routed.file);
}

juce::String QuorvaneEditor::noteNumberToName (int noteNumber)
{
    return midi::noteNumberToName (noteNumber);
}

void QuorvaneEditor::parseMidiFile (const juce::File& file)
{
    const auto reading = midi::readMidiFile (file);
    statusLabel.setText (midi::midiStatusText (reading.outcome, reading.summary.midiNoteCount), juce::dontSendNotification);

    if (reading.outcome != midi::MidiReadOutcome::read)
        return;

    const auto& summary = reading.summary;
    noteSequenceText = summary.noteSequenceText;
    midiNoteCount = summary.midiNoteCount;
    midiLowestNote = summary.midiLowestNote;
    midiHighestNote = summary.midiHighestNote;
    midiAverageVelocity = summary.midiAverageVelocity;
    midiDurationSeconds = summary.midiDurationSeconds;
    midiAverageNoteLength = summary.midiAverageNoteLength;
    midiShortestNote = summary.midiShortestNote;
    midiLongestNote = summary.midiLongestNote;
    mostUsedNotesText = summary.mostUsedNotesText;
    hasMidiSummary = true;

    if (midiNoteCount == 0)
    {
        appendToChat ("assistant", midi::noMidiContentText, false);
        return;
    }

    callOpenAI (midi::midiAnalysisQuestion (summary));
}

void QuorvaneEditor::analyzeAudioFile (const juce::File& file)
{
    statusLabel.setText (analysis::audioImportProgressStatus, juce::dontSendNotification);

    // Decoding and measuring 30 seconds of a compressed file takes longer than a host
    // lets its window stand still.
    fileWork.addJob ([file, handle = getHandle()]
                     {
                         const auto imported = analysis::importAudioFile (file);
                         handle.post ([imported] (QuorvaneEditor& editor) { editor.finishAudioImport (imported); });
                     });
}

void QuorvaneEditor::finishAudioImport (const analysis::AudioFileImport& imported)
{
    if (! imported.opened)
    {
        statusLabel.setText (analysis::audioImportErrorStatus, juce::dontSendNotification);
        appendToChat ("assistant", analysis::audioImportErrorChat, false);
        return;
    }

    const auto& figures = imported.figures;
    importedAudioFileName = imported.fileName;
    importedAudioDuration = (float) imported.durationSeconds;
    importedAudioRmsDb = figures.rmsDb;
    importedAudioPeakDb = figures.peakDb;
    importedAudioCentroidHz = figures.centroidHz;
    importedAudioWidth = figures.width;
    importedAudioLowDb = figures.lowDb;
    importedAudioMidDb = figures.midDb;
    importedAudioHighDb = figures.highDb;
    importedAudioBpm = figures.bpm;
    importedAudioKeyRoot = figures.keyRoot;
    importedAudioIsMinor = figures.isMinor;
    hasImportedAudio = true;

    statusLabel.setText (analysis::offlineStatusText (figures), juce::dontSendNotification);
    appendToChat ("system", analysis::offlineChatText (imported.fileName, imported.durationSeconds, figures), false);
}

void QuorvaneEditor::processDroppedImage (const juce::File& file)
{
    if (ai::isDroppedImageTooLarge (file))
    {
        statusLabel.setText (ai::imageTooLargeText, juce::dontSendNotification);
        return;
    }

    // The picture must fit the provider's limits beside the rest of the request, which
    // is no larger than this turn would be without it.
    const auto provider = processorRef.provider;
    const auto restOfRequest = ai::buildRequestBody (ai::buildVisionSystemPrompt (processorRef.getFeatureJSON(), styleSelector.getText()),
                                                     conversationSoFar(), ai::imageUserText, {}, {}, endpointFor (provider))
                                   .getNumBytesAsUTF8() + 4096;

    // Reading, decoding and re-encoding a large picture would stall the host's window.
    fileWork.addJob ([file, limits = ai::imageLimitsFor (provider), restOfRequest, handle = getHandle()]
                     {
                         const auto prepared = ai::prepareDroppedImage (file, limits, (juce::int64) restOfRequest);
                         handle.post ([prepared, fileName = file.getFileName()] (QuorvaneEditor& editor)
                                      {
                                          if (prepared.check != ai::DroppedImageCheck::ready)
                                          {
                                              editor.statusLabel.setText (ai::statusTextFor (prepared.check), juce::dontSendNotification);
                                              return;
                                          }

                                          editor.lastImageBase64 = prepared.base64;
                                          editor.lastImageMimeType = prepared.mimeType;
                                          editor.statusLabel.setText (ai::imageLoadedStatusText (fileName), juce::dontSendNotification);
                                          editor.callOpenAIWithImage (ai::imageUserText, prepared.base64, prepared.mimeType);
                                      });
                     });
}

void QuorvaneEditor::callOpenAIWithImage (const juce::String& userText, const juce::String& imageBase64,
                                          const juce::String& imageMimeType)
{
    if (! checkApiKeyAndPrompt())
        return;

    enterWaitingState();

    const auto systemPrompt = ai::buildVisionSystemPrompt (processorRef.getFeatureJSON(), styleSelector.getText());

    // Taken before the entry joins the chat: the picture travels once, with the final message.
    const auto history = conversationSoFar();

    ChatMessage entry;
    entry.role = "user";
    entry.content = userText;
    entry.imagePreview = ai::imagePreviewText (imageBase64);
    entry.imageMimeType = imageMimeType;
    chatMessages.push_back (std::move (entry));
    chatList.rebuildFromHistory (chatMessages);
    saveChatHistory();

    const auto provider = processorRef.provider;
    const auto request = ai::composeConversationRequest (endpointFor (provider), processorRef.apiKey,
                                                         systemPrompt, history, userText, imageBase64, imageMimeType);

    ai::startProviderRequest (request, ai::ExchangeLimits::forImageRequest(),
                              [handle = getHandle()] (int statusCode, juce::String responseText, AIProvider requestProvider)
                              {
                                  if (auto* editor = handle.get())
                                      editor->handleImageReply (statusCode, responseText, requestProvider);
                              });
}

void QuorvaneEditor::handleImageReply (int statusCode, const juce::String& responseText, AIProvider provider)
{
    leaveWaitingState();
    lastImageBase64.clear();
    lastImageMimeType.clear();

    const auto report = ai::reportCompletion (statusCode, responseText, provider, true);
    statusLabel.setText (report.statusText, juce::dontSendNotification);
    appendToChat ("assistant", report.chatText, report.isAnalysis);
}

//==============================================================================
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

void QuorvaneEditor::presentDialog (std::unique_ptr<juce::AlertWindow> dialog, DialogResultHandler onResult)
{
    // Controls added after the constructor must not end up above the dialogs.
    dialogOverlay.toFront (false);
    auto& window = dialogOverlay.show (std::move (dialog));

    auto finished = [handle = getHandle(), target = juce::Component::SafePointer<juce::AlertWindow> (&window),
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

juce::Array<juce::AlertWindow*> QuorvaneEditor::getOpenDialogs() const
{
    return dialogOverlay.getDialogs();
}
