#pragma once

#include "ai/ChatTurn.h"
#include "ai/StreamedRequest.h"
#include "ai/KeySettings.h"
#include "ai/MixAdvicePrompt.h"
#include "ai/ProviderProfiles.h"
#include "ai/ReplyExtraction.h"
#include "analysis/AudioFileImport.h"
#include "chat/ChatListComponent.h"
#include "chat/ChatMessage.h"
#include "chat/DAWTextEditor.h"
#include "palette/Colors.h"
#include "editor/DialogOverlay.h"
#include "editor/EditorHandle.h"
#include "editor/ImportBrowser.h"
#include "editor/ImportedFileChip.h"
#include "editor/RequestKinds.h"
#include "midi/MidiFileSummary.h"
#include "midi/MidiGenerationRequest.h"
#include "presets/PresetInfo.h"
#include "presets/PresetRecommendation.h"
#include "presets/PresetScan.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The plug-in window: title and status line, style selector, action row,
// instrument row, the chat and its input box. It also holds the state the
// window's features share. Message thread only.
class QuorvaneEditor : public juce::AudioProcessorEditor,
                       public juce::FileDragAndDropTarget,
                       public juce::ApplicationCommandTarget,
                       public juce::Timer
{
public:
    enum CommandIDs
    {
        showSettingsCommand = 0x2000
    };

    explicit QuorvaneEditor (QuorvaneProcessor&);
    ~QuorvaneEditor() override;

    // Component
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;

    // FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // Timer: the "Thinking" animation of the status line.
    void timerCallback() override;

    // The conversation: every change is shown and then stored in the processor.
    void appendToChat (const juce::String& role, const juce::String& content, bool isAnalysis = false);
    void appendToChat (ChatMessage message);
    void saveChatHistory();
    void clearChat();

    // Brings back the chat the last Clear emptied, while its offer stands.
    void undoClear();

    // One turn of the mix-advice chat: the key check, the waiting state, the system
    // prompt from this window's state, the message in the chat and the request. The
    // answer arrives in handleMixAdviceReply, if this window still exists by then.
    void callOpenAI (const juce::String& message);
    void handleMixAdviceReply (int statusCode, const juce::String& responseText, AIProvider provider);

    // The mix-advice answer streams in: its bubble grows with the text, Stop (in the
    // Send button's place while it runs) ends it and keeps what arrived, and the chat
    // stores the answer once, when it has ended.
    void showAnswerSoFar (const juce::String& answerSoFar);
    void handleStreamedMixAdviceReply (const ai::StreamedReply& reply);
    void stopAnswer();
    bool isAnswerStreaming() const noexcept { return answerControl != nullptr; }

    // The request bodies for the processor's address and model settings. history is the
    // conversation before userText; userText is sent once, as the final message.
    juce::String buildOpenAIRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                     const juce::String& userText, const juce::String& imageBase64,
                                     const juce::String& imageMimeType) const;
    juce::String buildAnthropicRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                        const juce::String& userText, const juce::String& imageBase64,
                                        const juce::String& imageMimeType) const;
    juce::String buildGoogleRequest (const juce::String& systemPrompt, const ai::ChatHistory& history,
                                     const juce::String& userText, const juce::String& imageBase64,
                                     const juce::String& imageMimeType) const;
    static juce::String extractAIResponse (const juce::String& responseText, AIProvider provider);

    // Files handed to the window: the import dialog, MIDI files, audio files, images.
    // The work of reading and measuring a file runs off the message thread; the
    // results arrive through this window's handle, and are dropped if it is gone.
    void openImportDialog();
    void handleChosenFile (const juce::File& file);
    void parseMidiFile (const juce::File& file, midi::MidiSource source = midi::MidiSource::dropped);
    void finishMidiFile (const midi::MidiFileReading& reading, midi::MidiSource source = midi::MidiSource::dropped);
    static juce::String noteNumberToName (int noteNumber);
    void analyzeAudioFile (const juce::File& file);
    void finishAudioImport (const analysis::AudioFileImport& imported);

    // The imported file goes with every question until it is removed (the chip's Remove
    // button); Clear keeps it, and so does a window opened again (the processor keeps it).
    void removeImportedAudio();
    void processDroppedImage (const juce::File& file);
    void callOpenAIWithImage (const juce::String& userText, const juce::String& imageBase64,
                              const juce::String& imageMimeType);
    void handleImageReply (juce::uint64 requestId, const ai::CompletionReport& report);

    // The import dialog drawn inside this window where the platform has no file
    // chooser of its own (Linux); null while closed.
    ImportBrowser* getImportBrowser() const { return importBrowser.get(); }

    // MIDI clips: the dialog (after the key check, not while a request runs), the
    // request to the user's provider with optional web research about a named style,
    // and the file written from the answer into midiClipFolder.
    // typedRequest: the text a clip was asked for in the input box ("write a drum
    // pattern"); the dialog starts on the type it names, with it as the style notes, and
    // can send it to the chat instead. The box keeps it until the dialog is answered.
    void requestMidiGeneration (const juce::String& typedRequest = {});
    void executeGenerateMidi (const juce::String& request);
    void handleMidiReply (juce::uint64 requestId, const midi::MidiReply& reply);
    void generateMidiFromAIResponse (const juce::String& response);

    // Where clips are written; empty means the user's Desktop.
    juce::File midiClipFolder;

    // One AI request at a time (RequestKinds). beginRequest turns off what the kind's row
    // says, shows its status and returns the request's id; or, while another request
    // runs, shows why not and returns 0, and the caller abandons its action. Only the
    // request's completion calls endRequest, which tells it whether it was still the
    // request running and whether its chat is still the one shown (Clear, or the host
    // restoring another chat, leaves an answer nowhere to go).
    juce::uint64 beginRequest (RequestKinds::Kind kind);
    enum class RequestEnding
    {
        notRunning,
        chatGone,
        chatHere
    };
    RequestEnding endRequest (juce::uint64 requestId);

    // True, with the reason in the status line, when a request of kind cannot start now.
    bool refuseWhileBusy (RequestKinds::Kind kind);
    std::optional<RequestKinds::Kind> runningRequestKind() const;

    // Running as the Standalone app, whose audio input starts muted.
    bool isStandaloneApp() const { return processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone; }

    // The host restored a state while this window is open: the window shows its chat.
    void showRestoredChat();

    // The user's presets: the scan runs on a worker from the constructor and hands its
    // list over in finishPresetScan, which fills the instrument selector. Closing the
    // window calls a running scan off.
    void scanPresetDirectories();
    void finishPresetScan (std::vector<PresetInfo> presets);
    void populateInstrumentSelector();
    void instrumentSelectionChanged();
    bool hasPresetScanFinished() const { return presetScanFinished; }

    // "Recommend Preset": the selected instrument's presets for the target style, asked
    // of the user's provider after a web search; the answer arrives in
    // handleRecommendationReply, if this window still exists by then.
    void recommendPreset();
    void handleRecommendationReply (juce::uint64 requestId, presets::RecommendationReport report);

    // "AI Settings": provider, key, model and service address.
    void showApiKeyDialog();

    // True when a key is stored; otherwise opens "Setup Required" and returns false at
    // once, and the caller abandons its action.
    bool checkApiKeyAndPrompt();

    // Shows a dialog inside this window (DialogOverlay: centred over a dimmed backdrop,
    // with the keyboard focus; its buttons' keys such as Return and Escape work as
    // usual), never as a window of its own. Returns at once. onResult runs with the
    // dialog handed back (it is deleted when onResult lets it go) and the result of the
    // button that ended it, and only while this window exists: a closed window takes
    // its dialogs with it. Every dialog of the plug-in goes through here.
    using DialogResultHandler = std::function<void (QuorvaneEditor&, std::unique_ptr<DialogBox>, int result)>;
    void presentDialog (std::unique_ptr<DialogBox> dialog, DialogResultHandler onResult);

    // Dialogs this window has open, oldest first. They close with the window.
    juce::Array<DialogBox*> getOpenDialogs() const;

    // Runs fn on the message thread later, only if this window still exists then.
    void postToEditor (std::function<void (QuorvaneEditor&)> fn);
    EditorHandle getHandle() { return EditorHandle (*this); }

    QuorvaneProcessor& processorRef;

    juce::Label titleLabel;
    juce::Label statusLabel;
    juce::ComboBox styleSelector;
    juce::TextButton analyzeButton;
    juce::TextButton importButton;
    juce::TextButton generateMidiButton;
    juce::TextButton recommendButton;
    juce::TextButton settingsButton;
    juce::ComboBox instrumentSelector;
    juce::Label instrumentLabel;
    ChatListComponent chatList;
    std::unique_ptr<juce::FileChooser> fileChooser;
    DAWTextEditor inputEditor;
    juce::TextButton sendButton;
    juce::TextButton clearButton;
    juce::TextButton stopButton;
    ImportedFileChip importedFileChip;

    // Says that the box's text is queued, in the bottom strip, while it is.
    juce::Label queuedNote;

    // After Clear, for clearUndoOfferMs or until the next message: what went, and Undo.
    juce::Label undoClearNote;
    juce::TextButton undoClearButton;
    int clearUndoOfferMs = 30000;

    std::vector<ChatMessage> chatMessages;
    bool isProcessing = false;
    int thinkingDots = 0;
    bool isDragOver = false;

    // Summary of the last MIDI file read.
    juce::String noteSequenceText;
    int midiNoteCount = 0;
    int midiLowestNote = 127;
    int midiHighestNote = 0;
    float midiAverageVelocity = 0.0f;
    float midiDurationSeconds = 0.0f;
    float midiAverageNoteLength = 0.0f;
    float midiShortestNote = 999.0f;
    float midiLongestNote = 0.0f;
    juce::String mostUsedNotesText;
    bool hasMidiSummary = false;

    // Figures of the last imported audio file.
    juce::String importedAudioFileName;
    float importedAudioRmsDb = -60.0f;
    float importedAudioPeakDb = -60.0f;
    float importedAudioCentroidHz = 0.0f;
    float importedAudioWidth = 0.0f;
    float importedAudioLowDb = -60.0f;
    float importedAudioMidDb = -60.0f;
    float importedAudioHighDb = -60.0f;
    float importedAudioBpm = 0.0f; // 0: no tempo found
    int importedAudioKeyRoot = -1; // -1: no key found
    bool importedAudioIsMinor = false;
    float importedAudioDuration = 0.0f;
    bool hasImportedAudio = false;

    // The image whose analysis is in flight.
    juce::String lastImageBase64;
    juce::String lastImageMimeType;

    std::vector<PresetInfo> installedPresets;
    juce::String selectedInstrument;

    // The running (or finished) scan; shared with its worker.
    std::shared_ptr<presets::ScanControl> presetScan;

private:
    void startChatTurn (const juce::String& message, RequestKinds::Kind kind);
    void startMixAdviceAnswer (const ai::ProviderRequest& request, juce::uint64 requestId);
    void finishAnswer (const ai::StreamedReply& reply);
    void finishAnswer (const ai::CompletionReport& report);
    void showStopButton (bool shouldShow);

    // The answer in flight as the Stop button leaves it: what has arrived, marked as stopped.
    ai::StreamedReply stoppedAnswerReply() const;
    ChatMessage stoppedAnswerMessage() const;

    // The answer in flight, what has arrived of it, and whether this window has told
    // the user that older turns are no longer sent.
    std::shared_ptr<ai::ExchangeControl> answerControl;
    juce::uint64 answerRequestId = 0;
    juce::String answerSoFar;
    bool toldAboutLeftOutTurns = false;

    // The request in flight: its kind, its id, and why its chat is gone if it is.
    struct RunningRequest
    {
        RequestKinds::Kind kind;
        juce::uint64 id;
        const char* chatGone = nullptr;
    };
    std::optional<RunningRequest> runningRequest;
    juce::uint64 lastRequestId = 0;

    void updateRequestControls();
    void showRefusal (const juce::String& text);
    void letRunningRequestGoWithTheChat (const char* reason);

    // Until then (millisecond counter; 0: none) a refusal stays in the status line; then
    // the animation, or the text it covered, comes back.
    juce::uint32 refusalShownUntil = 0;
    juce::String refusalText, statusBeforeRefusal;

    // How many host restores this window's chat has caught up with.
    juce::uint64 chatRestoresSeen = 0;

    struct RestoreListener final : public juce::ChangeListener
    {
        explicit RestoreListener (QuorvaneEditor& e) : editor (e) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { editor.showRestoredChat(); }
        QuorvaneEditor& editor;
    };
    RestoreListener restoreListener { *this };

    juce::File clipFolder() const;

    void restoreChatHistory();
    void useImportedAudio (const analysis::AudioFileImport& imported);

    // Return and Send: a clip request opens the dialog, anything else goes to the chat.
    // Return sends the text as typed, Send trims it. Return while a request runs queues
    // the box's text instead (it stays in the box, queuedNote says so), and it goes as
    // Return would send it once the request ends; Send is off meanwhile.
    void sendTypedMessage();
    void sendWithMidiTest();
    void sendFromInputBox (bool trimmed);
    void askInChat (const juce::String& text);
    void queueInputText();
    void sendQueuedInputText();
    void showQueuedNote (bool shouldShow);
    bool inputTextQueued = false;

    // After a request ends, typing goes on in the box (unless a dialog has the focus,
    // or the window does not have it).
    void returnFocusToInput();

    // What the last Clear took, while Undo is offered.
    struct ClearedChat
    {
        std::vector<ChatMessage> messages;
        juce::String storedText;
        juce::String imageBase64, imageMimeType;
    };
    std::optional<ClearedChat> clearedChat;
    void withdrawClearUndo();

    struct ClearUndoExpiry final : public juce::Timer
    {
        explicit ClearUndoExpiry (QuorvaneEditor& e) : editor (e) {}
        void timerCallback() override { editor.withdrawClearUndo(); }
        QuorvaneEditor& editor;
    };
    ClearUndoExpiry clearUndoExpiry { *this };

    ai::ProviderEndpoint endpointFor (AIProvider provider) const;
    ai::ChatHistory conversationSoFar() const;
    std::optional<ai::ImportedAudioSummary> importedAudioSummary() const;

    // The web research of a recommendation, with the search settings of the click.
    std::function<juce::String (const juce::String& instrument, const juce::String& styleName)> presetResearch() const;

    void openKeyDialog (ai::KeyPrompt prompt);
    void applyKeySave (const ai::KeySaveOutcome& outcome, const StoredSettings& shown);
    void showKeyRequiredBox (bool reopenSettingsAfterwards);

    bool presetScanFinished = false;
    bool mutedInputBannerExplained = false;

    std::unique_ptr<ImportBrowser> importBrowser;

    // Reads and measures imported files one after the other; stopped (waiting for a
    // file being read) before the controls go.
    juce::ThreadPool fileWork { 1 };

    // Above every control. Declared last so that it, and any dialog still open, goes
    // first when the window closes.
    DialogOverlay dialogOverlay;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuorvaneEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneEditor)
};
