/*
 * Plays an eight-second synthetic click track from a WAV file through analysis::runLiveAnalysis
 * and checks what it reports. The suite fixture writes one signal, 128 BPM clicks plus a quiet
 * sine, into a scratch folder once as a stereo file and once as a mono file. SetUpTestSuite must
 * run before the tests, which share that folder, and TearDownTestSuite removes it afterwards. A
 * parameter table replays the stereo file at several block sizes and requested rates, and two
 * plain tests cover a mono file and files that cannot be read.
 */
#include "AnalysisTestSignals.h"
#include "TestSupport.h"
#include "analysis/LiveFileRun.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
// Writes the mono samples to every channel as a 24-bit WAV and returns the file, or a default File
// when no writer could be made; the stream is released to the writer only after the writer exists,
// so on failure the unique_ptr still deletes it.
juce::File writeWav (const juce::File& folder, const juce::String& name, const std::vector<float>& mono, int channels,
                     double sampleRate)
{
    auto file = folder.getChildFile (name);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();

    // Every channel pointer aims at the same buffer, so the stereo file's two channels are
    // identical, which is why the stereo test expects a correlation of 1.
    std::vector<const float*> pointers ((size_t) channels, mono.data());
    writer->writeFromFloatArrays (pointers.data(), channels, (int) mono.size());
    return file;
}

class LiveFileRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        scratch = std::make_unique<testing_support::ScratchFolder>();
        auto signal = clickTrack (128.0, 44100.0, 8.0);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] += 0.05f * (float) std::sin (0.05 * (double) i);
        stereoFile = writeWav (scratch->folder, "pulse.wav", signal, 2, 44100.0);
        monoFile = writeWav (scratch->folder, "pulse-mono.wav", signal, 1, 44100.0);
    }

    static void TearDownTestSuite() { scratch.reset(); }

    // Static so that one scratch folder and one pair of files serve every test of this fixture and
    // of the parameterised subclass.
    static inline std::unique_ptr<testing_support::ScratchFolder> scratch;
    static inline juce::File stereoFile, monoFile;
};

struct RunCase
{
    int blockSize;
    double sampleRate;
};

void PrintTo (const RunCase& c, std::ostream* os)
{
    *os << "blocks of " << c.blockSize << " at ";
    // A rate of zero asks runLiveAnalysis for the file's own rate, so the name says so instead of
    // printing 0 Hz.
    if (c.sampleRate > 0.0)
        *os << c.sampleRate << " Hz";
    else
        *os << "the file's rate";
}

class LiveFileRunAt : public LiveFileRun, public ::testing::WithParamInterface<RunCase>
{};

TEST_P (LiveFileRunAt, PlaysTheWholeFileInBlocks)
{
    const auto& param = GetParam();
    const auto result = analysis::runLiveAnalysis (stereoFile, { param.blockSize, param.sampleRate });

    ASSERT_TRUE (result.opened) << result.error;
    const auto rate = param.sampleRate > 0.0 ? param.sampleRate : 44100.0;
    EXPECT_EQ (result.sampleRate, rate);
    EXPECT_EQ (result.fileSampleRate, 44100.0);
    EXPECT_EQ (result.channels, 2);
    // The sample count may be one off after conversion to the requested rate; the blocks are its
    // ceiling division: 8 s at 96 kHz is 768000 samples, and 768000 / 4096 = 187.5, so 188 blocks
    // with a partial last one.
    EXPECT_NEAR ((double) result.samples, 8.0 * rate, 1.0);
    EXPECT_EQ (result.blocks, (int) ((result.samples + param.blockSize - 1) / param.blockSize));
    EXPECT_EQ (result.analysedBlocks, result.blocks);
    // A 1.5% tolerance, about ±1.92 BPM at 128.
    EXPECT_NEAR (result.snapshot.tempoBpm, 128.0f, 128.0f * 0.015f);
    EXPECT_NEAR (result.snapshot.correlation, 1.0f, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Table, LiveFileRunAt,
                          ::testing::Values (RunCase { 64, 0.0 }, RunCase { 1024, 0.0 }, RunCase { 1000, 48000.0 },
                                             RunCase { 4096, 96000.0 }));

TEST_F (LiveFileRun, FeedsAMonoFileAsAMonoTrack)
{
    const auto result = analysis::runLiveAnalysis (monoFile, {});
    ASSERT_TRUE (result.opened);
    EXPECT_EQ (result.channels, 1);
    EXPECT_EQ (result.snapshot.stereoWidth, 0.0f);
    EXPECT_EQ (result.snapshot.correlation, 1.0f);
}

TEST_F (LiveFileRun, ReportsFilesItCannotRead)
{
    // A missing path and an existing file that is not audio give different error texts, and the
    // unreadable one reports that no blocks were played.
    const auto missing = analysis::runLiveAnalysis (scratch->folder.getChildFile ("missing.wav"), {});
    EXPECT_FALSE (missing.opened);
    EXPECT_EQ (missing.error, "no such file");

    const auto text = scratch->folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    const auto unreadable = analysis::runLiveAnalysis (text, {});
    EXPECT_FALSE (unreadable.opened);
    EXPECT_EQ (unreadable.error, "not an audio file in a readable format");
    EXPECT_EQ (unreadable.blocks, 0);
}
} // namespace
