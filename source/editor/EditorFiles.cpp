#include "editor/PluginEditor.h"

#include "ai/HttpExchange.h"
#include "ai/ImageAnalysis.h"
#include "ai/ProviderErrors.h"
#include "ai/ProviderRequest.h"
#include "ai/ReplyReadOnWorker.h"
#include "ai/RequestBodies.h"
#include "analysis/OfflineAudioAnalysis.h"
#include "editor/FileDropRules.h"
#include "midi/NoteNames.h"

// Files handed to the window: imported audio, MIDI files and pictures.

void QuorvaneEditor::openImportDialog()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

#if JUCE_LINUX || JUCE_BSD
    // The framework's chooser here is a window of its own on the desktop, which a host
    // may hide behind its own; the dialog lives inside the plug-in window instead.
    importBrowser =
        std::make_unique<ImportBrowser> (FileDropRules::importDialogTitle, desktop, FileDropRules::importFilePatterns,
                                         [handle = getHandle()] (const juce::File& chosen)
                                         {
                                             handle.post (
                                                 [chosen] (QuorvaneEditor& editor)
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
        parseMidiFile (routed.file, midi::MidiSource::imported);
    else if (routed.target == FileDropRules::Target::audio)
        analyzeAudioFile (routed.file);
    else if (routed.target == FileDropRules::Target::image)
        processDroppedImage (routed.file);
}

juce::String QuorvaneEditor::noteNumberToName (int noteNumber)
{
    return midi::noteNumberToName (noteNumber);
}

void QuorvaneEditor::parseMidiFile (const juce::File& file, midi::MidiSource source)
{
    // Asked before the file is read: its question could not be sent now.
    if (refuseWhileBusy (RequestKinds::Kind::midiFileAnalysis))
        return;

    statusLabel.setText (FileDropRules::midiReadingStatus, juce::dontSendNotification);

    // A MIDI file can hold hundreds of thousands of events: it is read and summarised
    // with the imported files, never on the message thread.
    fileWork.addJob (
        [file, source, handle = getHandle()]
        {
            const auto reading = midi::readMidiFile (file);
            handle.post ([reading, source] (QuorvaneEditor& editor) { editor.finishMidiFile (reading, source); });
        });
}

void QuorvaneEditor::finishMidiFile (const midi::MidiFileReading& reading, midi::MidiSource source)
{
    statusLabel.setText (midi::midiStatusText (reading.outcome, reading.summary.midiNoteCount),
                         juce::dontSendNotification);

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

    // Another request may have started while the file was read; then this one waits
    // for nothing and says so.
    startChatTurn (midi::midiAnalysisQuestion (summary, source), RequestKinds::Kind::midiFileAnalysis);
}

void QuorvaneEditor::analyzeAudioFile (const juce::File& file)
{
    statusLabel.setText (analysis::audioImportProgressStatus, juce::dontSendNotification);

    // Decoding and measuring 30 seconds of a compressed file takes longer than a host
    // lets its window stand still.
    fileWork.addJob (
        [file, handle = getHandle()]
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

    // Kept for the next window this instance opens.
    processorRef.importedAudio = imported;
    useImportedAudio (imported);

    statusLabel.setText (analysis::offlineStatusText (imported.figures), juce::dontSendNotification);
    appendToChat ("system", analysis::offlineChatText (imported.fileName, imported.durationSeconds, imported.figures),
                  false);
}

void QuorvaneEditor::useImportedAudio (const analysis::AudioFileImport& imported)
{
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

    importedFileChip.show (analysis::importedFileSummary (imported.fileName, imported.durationSeconds, figures));
    resized();
}

void QuorvaneEditor::removeImportedAudio()
{
    if (! hasImportedAudio)
        return;

    const auto name = importedAudioFileName;
    processorRef.importedAudio.reset();

    importedAudioFileName.clear();
    importedAudioRmsDb = -60.0f;
    importedAudioPeakDb = -60.0f;
    importedAudioCentroidHz = 0.0f;
    importedAudioWidth = 0.0f;
    importedAudioLowDb = -60.0f;
    importedAudioMidDb = -60.0f;
    importedAudioHighDb = -60.0f;
    importedAudioBpm = 0.0f;
    importedAudioKeyRoot = -1;
    importedAudioIsMinor = false;
    importedAudioDuration = 0.0f;
    hasImportedAudio = false;

    importedFileChip.hide();
    resized();
    statusLabel.setText ("Removed " + name + ": no longer sent", juce::dontSendNotification);
}

void QuorvaneEditor::processDroppedImage (const juce::File& file)
{
    // Asked before the picture is read and encoded: it could not be sent now.
    if (refuseWhileBusy (RequestKinds::Kind::image))
        return;

    if (ai::isDroppedImageTooLarge (file))
    {
        statusLabel.setText (ai::imageTooLargeText, juce::dontSendNotification);
        return;
    }

    // The picture must fit the provider's limits beside the rest of the request, which
    // is no larger than this turn would be without it.
    const auto provider = processorRef.provider;
    const auto restOfRequest =
        ai::buildRequestBody (ai::buildVisionSystemPrompt (processorRef.getFeatureJSON(), styleSelector.getText()),
                              conversationSoFar(), ai::imageUserText, {}, {}, endpointFor (provider))
            .getNumBytesAsUTF8()
        + 4096;

    // Reading, decoding and re-encoding a large picture would stall the host's window.
    // Closing the window waits for this job, so it ends at its next step once asked to.
    fileWork.addJob (
        [file, limits = ai::imageLimitsFor (provider), restOfRequest, handle = getHandle()]
        {
            const auto windowClosing = []
            {
                const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
                return job != nullptr && job->shouldExit();
            };
            const auto prepared = ai::prepareDroppedImage (file, limits, (juce::int64) restOfRequest, windowClosing);
            handle.post (
                [prepared, fileName = file.getFileName()] (QuorvaneEditor& editor)
                {
                    if (prepared.check != ai::DroppedImageCheck::ready)
                    {
                        editor.statusLabel.setText (ai::statusTextFor (prepared.check), juce::dontSendNotification);
                        return;
                    }

                    // A request may have started while the picture was prepared.
                    if (editor.refuseWhileBusy (RequestKinds::Kind::image))
                        return;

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

    // Another request may have started while the picture was prepared.
    const auto requestId = beginRequest (RequestKinds::Kind::image);
    if (requestId == 0)
        return;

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
    const auto request = ai::composeConversationRequest (endpointFor (provider), processorRef.apiKey, systemPrompt,
                                                         history, userText, imageBase64, imageMimeType);

    // The reply (up to 4 MiB) is read where it arrived; the message thread only shows it.
    ai::startExchangeRead<ai::CompletionReport> (
        [request] { return ai::performExchange (ai::toHttpRequest (request), ai::ExchangeLimits::forImageRequest()); },
        [provider,
         errorContext = ai::ErrorContext { request.url, processorRef.apiKey }] (const ai::HttpResponse& response)
        { return ai::reportCompletion (response.statusCode, response.text, provider, true, errorContext); },
        [handle = getHandle(), requestId] (ai::CompletionReport report)
        {
            if (auto* editor = handle.get())
                editor->handleImageReply (requestId, report);
        });
}

void QuorvaneEditor::handleImageReply (juce::uint64 requestId, const ai::CompletionReport& report)
{
    const auto ending = endRequest (requestId);
    if (ending == RequestEnding::notRunning)
        return;

    lastImageBase64.clear();
    lastImageMimeType.clear();

    if (ending == RequestEnding::chatGone)
        return;

    statusLabel.setText (report.statusText, juce::dontSendNotification);
    appendToChat ("assistant", report.chatText, report.isAnalysis);
}
