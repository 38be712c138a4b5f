#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#if QUORVANE_HAS_FFMPEG

namespace analysis
{
// Reads M4A/AAC (and the other audio FFmpeg's libraries decode inside those
// containers) where the operating system offers no decoder the framework can
// use. Decodes forward from the start; a read before the current position
// starts decoding again from the beginning, so sequential reads are cheap and
// random ones correct.
class FFmpegAudioFormat : public juce::AudioFormat
{
public:
    FFmpegAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    // Decoding only.
    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};
} // namespace analysis

#endif
