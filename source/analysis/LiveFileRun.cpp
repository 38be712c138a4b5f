#include "analysis/LiveFileRun.h"

#include "analysis/AudioFileImport.h"
#include "analysis/LiveAnalysisEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace analysis
{
LiveFileRunResult runLiveAnalysis (const juce::File& file, const LiveFileRunOptions& options)
{
    LiveFileRunResult result;

    juce::AudioFormatManager formats;
    registerImportFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);

    if (reader == nullptr || reader->sampleRate <= 0.0)
    {
        result.error = file.existsAsFile() ? "not an audio file in a readable format" : "no such file";
        return result;
    }

    result.opened = true;
    result.fileSampleRate = reader->sampleRate;
    result.sampleRate = options.sampleRate > 0.0 ? options.sampleRate : reader->sampleRate;
    // The plug-in's input is mono or stereo; wider files give their first two channels.
    result.channels = (int) juce::jlimit (1u, 2u, reader->numChannels);

    const auto blockSize = juce::jmax (1, options.blockSize);
    const auto ratio = result.fileSampleRate / result.sampleRate;
    const auto totalSamples = (juce::int64) std::ceil ((double) reader->lengthInSamples / ratio);

    juce::AudioFormatReaderSource source (reader.get(), false);
    juce::ResamplingAudioSource resampler (&source, false, (int) reader->numChannels);
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (blockSize, result.sampleRate);

    LiveAnalysisEngine engine;
    engine.prepare (result.sampleRate);

    juce::AudioBuffer<float> block ((int) reader->numChannels, blockSize);
    const juce::MidiBuffer noMidi;

    for (juce::int64 position = 0; position < totalSamples; position += blockSize)
    {
        const auto count = (int) juce::jmin ((juce::int64) blockSize, totalSamples - position);
        block.setSize ((int) reader->numChannels, count, false, false, true);

        if (ratio == 1.0)
            reader->read (&block, 0, count, position, true, true);
        else
            resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, count));

        if (engine.process (block.getArrayOfReadPointers(), result.channels, count, noMidi, result.snapshot))
            ++result.analysedBlocks;

        ++result.blocks;
        result.samples += count;
    }

    return result;
}
} // namespace analysis
