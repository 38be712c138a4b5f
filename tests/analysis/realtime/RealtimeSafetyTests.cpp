#include "RealtimeSection.h"
#include "TestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{
// The check must be armed, or every test below would pass for nothing.
TEST (RealtimeSectionDeathTest, AnAllocationInsideEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            RealtimeSection section;
            auto* volatile block = new std::vector<float> (64);
            delete block;
        },
        "Real-time violation");
}

TEST (RealtimeSectionDeathTest, ALockInsideEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    static std::mutex mutex;
    EXPECT_DEATH (
        {
            RealtimeSection section;
            mutex.lock();
            mutex.unlock();
        },
        "Real-time violation");
}

TEST (RealtimeSection, AllowsWorkWithoutAllocationOrLocks)
{
    std::vector<float> scratch (64, 1.0f);
    float sum = 0.0f;
    {
        RealtimeSection section;
        for (auto x : scratch)
            sum += std::sqrt (x);
    }
    EXPECT_EQ (sum, 64.0f);
    SUCCEED() << "checked with " << RealtimeSection::checker();
}

// ----------------------------------------------------------------------------

struct PlaybackCase
{
    int channels;
    int blockSize;
    double sampleRate;
};

std::ostream& operator<< (std::ostream& os, const PlaybackCase& c)
{
    return os << c.channels << " channels, blocks of " << c.blockSize << " at " << c.sampleRate << " Hz";
}

// Music-like input: a chord under a steady click, with a quiet gap so the
// level gate and the silence hold run too.
std::vector<float> testSignal (double sampleRate, size_t length)
{
    std::vector<float> signal (length);
    const auto beat = (size_t) (sampleRate * 60.0 / 128.0);
    for (size_t i = 0; i < length; ++i)
    {
        const auto t = (double) i / sampleRate;
        auto x =
            0.1 * (std::sin (6.2832 * 261.63 * t) + std::sin (6.2832 * 329.63 * t) + std::sin (6.2832 * 392.0 * t));
        const auto sinceBeat = (double) (i % beat) / sampleRate;
        x += 0.4 * std::exp (-sinceBeat * 300.0) * std::sin (6.2832 * 1500.0 * sinceBeat);
        if (t > 1.0 && t < 1.5)
            x = 0.0;
        signal[i] = (float) x;
    }
    return signal;
}

class ProcessBlockInRealtimeSection : public ::testing::TestWithParam<PlaybackCase>
{};

// Every block, including those that complete spectrum frames, run the tempo
// search, the key estimate and the MIDI window restart, and quiet and empty
// blocks, runs on a thread marked real-time.
TEST_P (ProcessBlockInRealtimeSection, NeverAllocatesOrLocks)
{
    const auto& param = GetParam();
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    processor.setPlayConfigDetails (param.channels, 2, param.sampleRate, param.blockSize);
    processor.prepareToPlay (param.sampleRate, param.blockSize);

    // Enough for the first tempo estimate (~5.9 s of sound) and 520 analysed blocks.
    const auto length = std::max ((size_t) (7.5 * param.sampleRate), (size_t) param.blockSize * 560);
    const auto signal = testSignal (param.sampleRate, length);

    juce::AudioBuffer<float> block (2, param.blockSize);
    juce::MidiBuffer notes, none;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), param.blockSize / 2);
    juce::AudioBuffer<float> empty (2, 0);

    for (size_t start = 0; start + (size_t) param.blockSize <= signal.size(); start += (size_t) param.blockSize)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal.data() + start, param.blockSize);
        auto& midi = (start / (size_t) param.blockSize) % 7 == 0 ? notes : none;

        RealtimeSection section;
        processor.processBlock (block, midi);
        processor.processBlock (empty, none);
    }

    // The heavy paths did run inside the sections.
    const auto snapshot = processor.analysisSnapshot.load();
    EXPECT_GT (snapshot.tempoBpm, 0.0f);
    EXPECT_GE (snapshot.keyRoot, 0);
    EXPECT_TRUE (snapshot.hasMidi);
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessBlockInRealtimeSection,
                          ::testing::Values (PlaybackCase { 2, 32, 48000.0 }, PlaybackCase { 2, 64, 44100.0 },
                                             PlaybackCase { 2, 256, 48000.0 }, PlaybackCase { 1, 441, 44100.0 },
                                             PlaybackCase { 2, 1024, 96000.0 }, PlaybackCase { 2, 4096, 48000.0 },
                                             PlaybackCase { 1, 4096, 192000.0 }));

// A reader on another thread, as the editor's feature text is: the audio
// thread's stores stay lock-free while it reads.
TEST (ProcessBlockInRealtimeSectionWithReader, StoresNeverWaitForTheReader)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    processor.setPlayConfigDetails (2, 2, 48000.0, 64);
    processor.prepareToPlay (48000.0, 64);

    const auto signal = testSignal (48000.0, 64 * 3000);
    std::atomic<bool> done { false };
    std::thread reader (
        [&]
        {
            while (! done.load())
                processor.getFeatureJSON();
        });

    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer none;
    for (size_t start = 0; start + 64 <= signal.size(); start += 64)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal.data() + start, 64);

        RealtimeSection section;
        processor.processBlock (block, none);
    }

    done = true;
    reader.join();
    EXPECT_GT (processor.analysisSnapshot.load().rmsDb, -60.0f);
}
} // namespace
