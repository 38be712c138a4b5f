#include "processor/PluginProcessor.h"

#include "ai/HttpExchange.h"
#include "analysis/FeatureText.h"
#include "analysis/NumberText.h"
#include "editor/PluginEditor.h"
#include "processor/BusLayout.h"
#include "processor/Trace.h"

#include <atomic>

namespace
{
// Instances alive in this process (a host may run several, on one message thread).
std::atomic<int> liveInstances { 0 };
}

QuorvaneProcessor::QuorvaneProcessor (const juce::File& folder)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      settingsWatch (folder == juce::File() ? SettingsFile::defaultFolder() : folder)
{
    ++liveInstances;
    Trace::append ("=== QuorvaneProcessor constructor started ===\n");
    Trace::append ("Time: " + juce::Time::getCurrentTime().toString (true, true) + "\n");
    Trace::append ("Filling fftData...\n");
    Trace::append ("Filling magnitudes...\n");
    Trace::append ("Loading API key...\n");

    useSettings (settingsWatch.load());

    Trace::append ("=== Constructor finished successfully ===\n\n");
}

QuorvaneProcessor::~QuorvaneProcessor()
{
    // Once its last instance is gone the plug-in's wrapper shuts the framework down, and
    // the framework's statics (libcurl's lock among them) go before the module's list of
    // workers does. A worker still waiting for a reply to a closed window (a model list,
    // an answer) would then post into a message queue being deleted, or step on a lock
    // already destroyed. Every window has gone by now, so nothing waits for those
    // results: they are called off and joined here, within a few tens of milliseconds.
    if (--liveInstances == 0)
        ai::callOffAllExchanges();
}

const juce::String QuorvaneProcessor::getName() const
{
    return "Quorvane";
}
bool QuorvaneProcessor::acceptsMidi() const
{
    return true;
}
bool QuorvaneProcessor::producesMidi() const
{
    return false;
}
bool QuorvaneProcessor::isMidiEffect() const
{
    return false;
}
double QuorvaneProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
int QuorvaneProcessor::getNumPrograms()
{
    return 1;
}
int QuorvaneProcessor::getCurrentProgram()
{
    return 0;
}
void QuorvaneProcessor::setCurrentProgram (int)
{}
// Plug-in validators and hosts expect the one program to have a name; LV2 hosts show it
// as the preset's label.
const juce::String QuorvaneProcessor::getProgramName (int index)
{
    return index == 0 ? "Default" : juce::String();
}
void QuorvaneProcessor::changeProgramName (int, const juce::String&)
{}
void QuorvaneProcessor::releaseResources()
{}

void QuorvaneProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    Trace::append ("=== prepareToPlay called ===\n");
    Trace::append ("sampleRate: " + analysis::formatGeneral (sampleRate)
                   + ", samplesPerBlock: " + juce::String (samplesPerBlock) + "\n");
    analysisEngine.prepare (sampleRate);
    Trace::append ("prepareToPlay finished\n\n");
}

void QuorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numIn = getTotalNumInputChannels();
    const auto numOut = getTotalNumOutputChannels();

    for (auto channel = numIn; channel < numOut; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    AnalysisSnapshot record;
    if (analysisEngine.process (buffer.getArrayOfReadPointers(), std::min (numIn, buffer.getNumChannels()),
                                buffer.getNumSamples(), midiMessages, record))
    {
        analysisSnapshot.store (record);

        // A clock read: no lock, no allocation. The time goes first, so a reader that
        // sees the flag also sees a time at least this recent.
        lastSignalMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
        signalHeard.store (true, std::memory_order_release);
    }
}

analysis::LastSignal QuorvaneProcessor::lastLiveSignal() const noexcept
{
    analysis::LastSignal last;
    last.heard = signalHeard.load (std::memory_order_acquire);
    last.atMs = lastSignalMs.load (std::memory_order_relaxed);
    return last;
}

bool QuorvaneProcessor::isLiveInputSilent() const noexcept
{
    return analysis::isLiveInputSilent (lastLiveSignal(), juce::Time::getMillisecondCounter());
}

bool QuorvaneProcessor::hasEditor() const
{
    Trace::append ("=== hasEditor called, returning true ===\n");
    return true;
}

juce::AudioProcessorEditor* QuorvaneProcessor::createEditor()
{
    Trace::append ("=== createEditor called ===\n");
    auto* editor = new QuorvaneEditor (*this);
    Trace::append ("Editor created: " + juce::String ((juce::int64) (juce::pointer_sized_int) editor) + "\n\n");
    return editor;
}

void QuorvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    HostStateBlob::write (chatHistory.get(), storedEditorSize(), destData);
}

std::optional<EditorSize> QuorvaneProcessor::storedEditorSize() const noexcept
{
    const auto packed = editorSize.load();
    if (packed == 0)
        return std::nullopt;

    return EditorSize { (int) (packed >> 16), (int) (packed & 0xffffu) };
}

void QuorvaneProcessor::storeEditorSize (EditorSize size) noexcept
{
    // The default needs no attributes: a window nobody resized leaves the blob as it was.
    if (size == defaultEditorSize && editorSize.load() == 0)
        return;

    const auto side = [] (int value)
    {
        return (juce::uint32) juce::jlimit (1, HostStateBlob::largestEditorSide, value);
    };
    editorSize.store ((side (size.width) << 16) | side (size.height));
}

void QuorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A key inside an old project is neither applied nor allowed to wipe the
    // user's stored one: the key comes from the settings file only.
    auto restored = HostStateBlob::read (data, sizeInBytes);
    if (! restored.has_value())
        return;

    {
        const std::lock_guard<std::mutex> lock (chatRestoreMutex);
        chatHistory = restored->chatHistory;
        ++chatRestores;
    }

    // A state from before the window could be resized leaves the size as it is.
    if (restored->editorSize.has_value())
        storeEditorSize (*restored->editorSize);

    // Posted, from whatever thread the host restores on; an open window shows the
    // restored chat when it arrives, and stores nothing of its own before that.
    chatRestored.sendChangeMessage();
}

QuorvaneProcessor::StoredChat QuorvaneProcessor::loadChatHistory() const
{
    const std::lock_guard<std::mutex> lock (chatRestoreMutex);
    return { chatHistory.get(), chatRestores };
}

bool QuorvaneProcessor::storeChatHistory (const juce::String& text, juce::uint64 restoresSeen)
{
    const std::lock_guard<std::mutex> lock (chatRestoreMutex);
    if (restoresSeen != chatRestores)
        return false;

    chatHistory = text;
    return true;
}

void QuorvaneProcessor::updateTrackProperties (const TrackProperties& properties)
{
#if JUCE_MAJOR_VERSION >= 8
    if (properties.name.has_value())
        trackName = *properties.name;
#else
    // Before JUCE 8 an unknown name arrives as an empty string.
    if (properties.name.isNotEmpty())
        trackName = properties.name;
#endif
}

bool QuorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isSupportedBusLayout (layouts);
}

juce::String QuorvaneProcessor::getFeatureJSON() const
{
    // One load, so every figure in the text comes from the same analysed block.
    return analysis::formatFeatureText (analysisSnapshot.load(), trackName.get());
}

StoredSettings QuorvaneProcessor::currentSettings() const
{
    return { apiKey, provider, providerServices, webSearchKey, webSearchBaseUrl };
}

void QuorvaneProcessor::useSettings (const StoredSettings& settings)
{
    apiKey = settings.apiKey;
    provider = settings.provider;
    providerServices = settings.services;
    webSearchKey = settings.webSearchKey;
    webSearchBaseUrl = settings.webSearchBaseUrl;
}

void QuorvaneProcessor::refreshSettings()
{
    if (const auto stored = settingsWatch.reloadIfChanged())
        useSettings (*stored);
}

bool QuorvaneProcessor::saveApiKeyToFile()
{
    const auto outcome = settingsWatch.save (currentSettings());
    useSettings (outcome.settings);
    return outcome.written;
}

bool QuorvaneProcessor::storeSettingsChange (const StoredSettings& before, const StoredSettings& after)
{
    refreshSettings();
    useSettings (SettingsFile::merge (before, after, currentSettings()));
    return saveApiKeyToFile();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneProcessor();
}
