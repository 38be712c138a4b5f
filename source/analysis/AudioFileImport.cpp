#include "analysis/AudioFileImport.h"

#include "analysis/FFmpegAudioFormat.h"
#include "text/Utf8Text.h"

#include <cmath>
#include <vector>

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
        return reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate && reader.numChannels > 0
            && reader.lengthInSamples >= 0;
    }

    bool isCompressed (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
    {
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            if (auto* format = formats.getKnownFormat (i); format->getFormatName() == reader.getFormatName())
                return format->isCompressed();
        return true;
    }

    // More frames than any decoder makes of one byte: a FLAC frame of one silent
    // channel holds 65,535 frames in some 15 bytes; MP3, Vorbis and AAC stay far below.
    constexpr juce::int64 mostFramesPerCompressedByte = 8192;

    // The header's length is only a claim (108 bytes of WAV may claim 4 GB of 8-channel
    // samples at 768 kHz): uncompressed samples cannot outnumber the file's bytes.
    juce::int64 framesTheFileCanHold (juce::int64 fileBytes, const juce::AudioFormatReader& reader, bool compressed)
    {
        if (compressed)
            return fileBytes * mostFramesPerCompressedByte;

        const auto bytesPerFrame = (juce::int64) reader.numChannels * (((juce::int64) reader.bitsPerSample + 7) / 8);
        return bytesPerFrame > 0 ? fileBytes / bytesPerFrame : 0;
    }

    // Read a second at a time, so a decoder that fails part-way ends the samples there
    // rather than leaving silence the file never held.
    juce::AudioBuffer<float> readOpening (juce::AudioFormatReader& reader, int numChannels, juce::int64 wanted)
    {
        const auto chunkFrames =
            (int) juce::jmin (wanted, (juce::int64) juce::jlimit (1.0, 1048576.0, reader.sampleRate));
        std::vector<std::vector<float>> channels ((size_t) numChannels);
        juce::AudioBuffer<float> chunk (numChannels, juce::jmax (1, chunkFrames));

        for (juce::int64 position = 0; position < wanted;)
        {
            const auto count = (int) juce::jmin ((juce::int64) chunkFrames, wanted - position);
            chunk.clear();
            if (! reader.read (&chunk, 0, count, position, true, numChannels > 1))
                break;

            for (int c = 0; c < numChannels; ++c)
                channels[(size_t) c].insert (channels[(size_t) c].end(), chunk.getReadPointer (c),
                                             chunk.getReadPointer (c) + count);
            position += count;
        }

        const auto frames = channels.empty() ? 0 : (int) channels[0].size();
        juce::AudioBuffer<float> samples (numChannels, frames);
        for (int c = 0; c < numChannels; ++c)
            samples.copyFrom (c, 0, channels[(size_t) c].data(), frames);
        return samples;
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
    // Shown in the chat and sent with every later question.
    result.fileName = text::nameFromOutside (file.getFileName());

    auto length = juce::jmin (reader->lengthInSamples,
                              framesTheFileCanHold (file.getSize(), *reader, isCompressed (formats, *reader)));
    const auto wanted = juce::jmin (length, (juce::int64) (reader->sampleRate * offlineAnalysisSeconds));
    const auto numChannels = (int) juce::jmin ((unsigned int) mostChannelsMeasured, reader->numChannels);

    auto samples = readOpening (*reader, numChannels, wanted);

    // A decoder that gave up before the opening's end has shown where the file ends.
    if (samples.getNumSamples() < wanted)
        length = samples.getNumSamples();

    result.durationSeconds = (double) length / reader->sampleRate;

    result.figures = analyseAudioSamples (std::move (samples), reader->sampleRate);
    return result;
}
} // namespace analysis
