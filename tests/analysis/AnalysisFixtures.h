#pragma once

#include "AnalysisTestSignals.h"
#include "TestSupport.h"
#include "analysis/LiveAnalysisEngine.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace analysis_test
{
// A processor prepared for playback with its own scratch settings folder.
struct PreparedProcessor
{
    PreparedProcessor (int inputs, int outputs, double sampleRate, int blockSize)
    {
        processor = std::make_unique<QuorvaneProcessor> (settings.folder);
        processor->setPlayConfigDetails (inputs, outputs, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    AnalysisSnapshot process (juce::AudioBuffer<float>& block)
    {
        processor->processBlock (block, midi);
        return processor->analysisSnapshot.load();
    }

    testing_support::ScratchFolder settings;
    std::unique_ptr<QuorvaneProcessor> processor;
    juce::MidiBuffer midi;
};

// A block of the given channels, each filled by fill (channel, sampleIndex).
template <typename Fill> juce::AudioBuffer<float> makeBlock (int numChannels, int numSamples, Fill&& fill)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, fill (c, i));
    return block;
}

// Runs one block through an engine; returns whether it was analysed.
inline bool processBlock (analysis::LiveAnalysisEngine& engine, const juce::AudioBuffer<float>& block,
                          AnalysisSnapshot& published, const juce::MidiBuffer& midi = {})
{
    return engine.process (block.getArrayOfReadPointers(), block.getNumChannels(), block.getNumSamples(), midi,
                           published);
}
} // namespace analysis_test
