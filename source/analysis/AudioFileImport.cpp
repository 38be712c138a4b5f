#include "analysis/AudioFileImport.h"

#include "analysis/FFmpegAudioFormat.h"

#include <cmath>

namespace analysis
{
const char* const audioImportErrorStatus = "Error: Cannot read audio file";
const char* const audioImportErrorChat = "Could not read audio file. Supported formats: MP3, WAV, AIFF, FLAC, M4A";
const char* const audioImportProgressStatus = "Analyzing audio...";

namespace
{
    // A damaged header can claim any rate or channel count; the buffer for 30
    // seconds is sized from them, so absurd values are refused rather than
    // allocated.
    constexpr double lowestSampleRate = 1000.0;
    constexpr double highestSampleRate = 768000.0;
    constexpr int mostChannelsMeasured = 8;

    bool isPlausible (const juce::AudioFormatReader& reader)
    {
        return reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate
            && reader.numChannels > 0 && reader.lengthInSamples >= 0;
    }
}

void registerImportFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();

   #if QUORVANE_HAS_FFMPEG
    if (formats.findFormatForFileExtension (".m4a") == nullptr)
        formats.registerFormat (new FFmpegAudioFormat(), false);
   #endif
}

AudioFileImport importAudioFile (const juce::File& file)
{
    AudioFileImport result;

    juce::AudioFormatManager formats;
    registerImportFormats (formats);

    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);
    if (reader == nullptr || ! isPlausible (*reader))
        return result;

    result.opened = true;
    result.fileName = file.getFileName();
    result.durationSeconds = (double) reader->lengthInSamples / reader->sampleRate;

    const auto numSamples = (int) juce::jmin (reader->lengthInSamples,
                                              (juce::int64) (reader->sampleRate * offlineAnalysisSeconds));
    const auto numChannels = (int) juce::jmin ((unsigned int) mostChannelsMeasured, reader->numChannels);

    juce::AudioBuffer<float> samples (numChannels, numSamples);
    samples.clear();
    if (numSamples > 0)
        reader->read (&samples, 0, numSamples, 0, true, numChannels > 1);

    result.figures = analyseAudioSamples (std::move (samples), reader->sampleRate);
    return result;
}
} // namespace analysis
