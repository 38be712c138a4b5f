#pragma once

#include "analysis/AnalysisSnapshot.h"
#include "analysis/AudioFileImport.h"
#include "analysis/LiveAnalysisEngine.h"
#include "analysis/SeqLock.h"
#include "analysis/SignalPresence.h"
#include "settings/AIProvider.h"
#include "processor/PersistentState.h"
#include "processor/SettingsFileWatch.h"
#include "presets/PresetRoots.h"
#include "processor/SharedText.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <mutex>
#include <optional>

class QuorvaneProcessor : public juce::AudioProcessor
{
public:
    using AIProvider = ::AIProvider;
    using AnalysisSnapshot = ::AnalysisSnapshot;

    // settingsFolder: where "settings.xml" lives; empty means the user's
    // application-data folder. Tests point it elsewhere.
    explicit QuorvaneProcessor (const juce::File& settingsFolder = {});
    ~QuorvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The latest analysis as the feature text that AI requests carry.
    juce::String getFeatureJSON() const;

    // Writes what this instance changed of the key, provider, provider services and web
    // search settings to the settings file, over what other instances stored there
    // meanwhile, and takes their changes up. False when the file could not be written
    // (the changes then hold in this instance only).
    bool saveApiKeyToFile();

    // Takes up what another instance or process stored in the settings file since this
    // one last read or wrote it. Called before each request and each settings dialog.
    void refreshSettings();

    // The key, provider, services and web search settings as this instance has them.
    StoredSettings currentSettings() const;

    // Stores what a settings dialog changed (from before, what it showed, to after) over
    // the settings as they are by now, and writes the file. False when it could not be
    // written.
    bool storeSettingsChange (const StoredSettings& before, const StoredSettings& after);

    // Where the settings file lives.
    juce::File getSettingsFile() const { return settingsWatch.getFile(); }

    // Written and read by the message thread and by the host's threads (state save and
    // restore, track properties): every read is a whole copy of a text really written.
    SharedText chatHistory;
    SharedText trackName;

    // The chat history together with how many states the host has restored so far. A
    // window reads both at once, and stores its chat only while no restore has come in
    // since it last looked: its next save must never write an old chat back over the
    // one the host has just restored (a preset load, an undo) while the window is open.
    struct StoredChat
    {
        juce::String text;
        juce::uint64 restores = 0;
    };
    StoredChat loadChatHistory() const;

    // False, and nothing written, when a restore has come in since restoresSeen.
    bool storeChatHistory (const juce::String& text, juce::uint64 restoresSeen);

    // The window's size as the user left it, kept in the host state; none until a window
    // has had a size other than its default. Any thread (hosts save and restore on theirs).
    std::optional<EditorSize> storedEditorSize() const noexcept;
    void storeEditorSize (EditorSize size) noexcept;
    static constexpr EditorSize defaultEditorSize { 550, 700 };

    // The audio file imported last, for every window this instance opens (message thread).
    std::optional<analysis::AudioFileImport> importedAudio;

    // Tells the open window, on the message thread, that the host has restored a state.
    // Hosts restore on the message thread or on one of their own; this hands it over.
    juce::ChangeBroadcaster chatRestored;

    // The latest analysed block's record, handed from the audio thread to any
    // reader without blocking the audio thread: readers take one load() and use
    // that copy.
    SeqLock<AnalysisSnapshot> analysisSnapshot;

    // When the live analysis last heard the track (written by the audio thread on every
    // analysed block), and whether it has been quiet for analysis::silenceWindowMs: the
    // snapshot keeps its last figures through silence, so they alone cannot tell.
    analysis::LastSignal lastLiveSignal() const noexcept;
    bool isLiveInputSilent() const noexcept;

    juce::String apiKey;
    AIProvider provider = AIProvider::OpenAI;

    // Each provider's service address and model as the user set them (empty: defaults).
    ProviderServices providerServices;

    // The web search service's key (optional; never traced, never in the host state) and
    // its address (empty: the service's own, "https://api.tavily.com"). Message thread.
    juce::String webSearchKey;
    juce::String webSearchBaseUrl;

    // Where each new editor looks for the user's presets: this platform's folders.
    presets::PresetLocations presetLocations = presets::defaultPresetLocations();

private:
    void useSettings (const StoredSettings& settings);

    SettingsFileWatch settingsWatch;

    // Orders a restore's history and count against a window's store of its chat.
    mutable std::mutex chatRestoreMutex;
    juce::uint64 chatRestores = 0;

    // Audio-thread state; sized here, never resized while playing.
    analysis::LiveAnalysisEngine analysisEngine;

    // Width and height in one word, so a host saving the state never pairs the width of
    // one size with the height of another; 0: none stored.
    std::atomic<juce::uint32> editorSize { 0 };

    std::atomic<juce::uint32> lastSignalMs { 0 };
    std::atomic<bool> signalHeard { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneProcessor)
};
