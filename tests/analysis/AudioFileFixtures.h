#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// Audio files written for the import tests, in the formats the framework can write.
namespace analysis_test
{
inline juce::File committedFixture (const juce::String& relativePath)
{
    return juce::File (QUORVANE_TEST_FIXTURES_DIR).getChildFile (relativePath);
}

// Writes the channels (each a vector of the same length) with the format that
// owns the file's extension. bits: 16 or 24, or 32 for float WAV.
inline bool writeAudioFile (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                            int bits = 16)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (extension == ".ogg")
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        return false;

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    const auto quality = extension == ".ogg" ? 5 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();

    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());

    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
}
} // namespace analysis_test
