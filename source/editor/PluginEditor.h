#pragma once

#include "chat/ChatListComponent.h"
#include "chat/ChatMessage.h"
#include "chat/DAWTextEditor.h"
#include "editor/Colors.h"
#include "editor/EditorHandle.h"
#include "presets/PresetInfo.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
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
    void saveChatHistory();
    void clearChat();

    // The provider and key dialog.
    void showApiKeyDialog();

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
    float importedAudioBpm = 0.0f;       // 0: no tempo found
    int importedAudioKeyRoot = -1;       // -1: no key found
    bool importedAudioIsMinor = false;
    float importedAudioDuration = 0.0f;
    bool hasImportedAudio = false;

    // The image whose analysis is in flight.
    juce::String lastImageBase64;
    juce::String lastImageMimeType;

    std::vector<PresetInfo> installedPresets;
    juce::String selectedInstrument;

private:
    void restoreChatHistory();

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuorvaneEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneEditor)
};
