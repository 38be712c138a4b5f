#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <vector>

// Synthetic signals and a block-by-block driver for the analysis tests.
namespace analysis_test
{
constexpr double twoPi = 6.283185307179586;

// A steady pulse: a short, decaying 1 kHz click every beat, silence between.
inline std::vector<float> clickTrack (double bpm, double sampleRate, double seconds, float amplitude = 0.5f)
{
    std::vector<float> samples ((size_t) (seconds * sampleRate), 0.0f);
    const auto beat = 60.0 / bpm * sampleRate;
    const auto clickLength = (int) (0.012 * sampleRate);

    for (int beatIndex = 0;; ++beatIndex)
    {
        const auto start = (size_t) std::lround (beatIndex * beat);
        if (start >= samples.size())
            break;

        for (int i = 0; i < clickLength && start + (size_t) i < samples.size(); ++i)
        {
            const auto t = i / sampleRate;
            samples[start + (size_t) i] = amplitude * (float) (std::exp (-t * 400.0) * std::sin (twoPi * 1000.0 * t));
        }
    }

    return samples;
}

// Equal-level sines at the given frequencies, summed.
inline std::vector<float> sines (std::initializer_list<double> frequencies, double sampleRate, int numSamples,
                                 float amplitude)
{
    std::vector<float> samples ((size_t) numSamples, 0.0f);
    for (auto hz : frequencies)
        for (int i = 0; i < numSamples; ++i)
            samples[(size_t) i] += amplitude * (float) std::sin (twoPi * hz * i / sampleRate);
    return samples;
}

// Feeds a mono signal (copied to every channel) block by block to `process`,
// which receives the buffer of each block.
inline void feedInBlocks (const std::vector<float>& signal, int numChannels, int blockSize,
                          const std::function<void (juce::AudioBuffer<float>&)>& process)
{
    juce::AudioBuffer<float> block (numChannels, blockSize);

    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const auto count = (int) std::min ((size_t) blockSize, signal.size() - start);
        block.setSize (numChannels, count, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, signal.data() + start, count);
        process (block);
    }
}
} // namespace analysis_test
