// Cost of the work a file handed to the window causes, on this machine.
//
//   ImportAudioFile/<format>   analysis::importAudioFile on a 30-second stereo
//                              44.1 kHz file: decoding plus every figure
//   AnalyseSamples             the figures alone, on 30 seconds already decoded
//   PrepareDroppedImage/<provider>   reading a ~20 MiB PNG, fitting it to the
//                              provider's limits and Base64-encoding it
//   EncodeDroppedImage         reading and Base64-encoding the same file only
//
// The files are written to a temporary folder first (MP3 and M4A through the
// ffmpeg command, which scripts/install-deps.sh installs).

#include "ai/ImageAnalysis.h"
#include "analysis/AudioFileImport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// One rate and length serve both the WAV written to disk and the buffer handed straight to
// analyseAudioSamples, so the import and analysis-only figures cover the same 30 s of audio.
constexpr double rate = 44100.0;
constexpr int seconds = 30;

// Created once per process and never deleted, so audioFile and largePicture find their files from
// an earlier run and skip writing them again.
const juce::File& workFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvane-bench-files");
        f.createDirectory();
        return f;
    }();
    return folder;
}

// With a fixed seed, every call returns the same 1,323,000 frames: a three-note chord at 0.1 each,
// plus a decaying noise burst at the start of each beat.
juce::AudioBuffer<float> musicLike()
{
    juce::AudioBuffer<float> buffer (2, (int) rate * seconds);
    juce::Random random (3);
    // 44100 × 60 / 124 = 21338.7, truncated to 21338 samples per beat.
    const auto beat = (int) (rate * 60.0 / 124.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        auto x = 0.1f
            * (float) (std::sin (6.2832 * 220.0 * t) + std::sin (6.2832 * 261.63 * t) + std::sin (6.2832 * 329.63 * t));
        const auto sinceBeat = i % beat;
        // Only the first 500 samples of a beat (about 11 ms) get the burst, and its exp(-n/80)
        // envelope has fallen to about 0.2% by then.
        if (sinceBeat < 500)
            x += 0.5f * (float) std::exp (-sinceBeat / 80.0) * (random.nextFloat() * 2.0f - 1.0f);
        buffer.setSample (0, i, x);
        // The right channel is not a copy of the left, so the file holds real stereo content
        // rather than a doubled mono signal.
        buffer.setSample (1, i, x * 0.9f + 0.01f * (random.nextFloat() - 0.5f));
    }
    return buffer;
}

// A converted file is reused if it exists. Otherwise the WAV is written first and acts as ffmpeg's
// input. The path is returned even when conversion fails, so the caller must check that the file
// exists.
juce::File audioFile (const juce::String& extension)
{
    const auto file = workFolder().getChildFile ("thirty-seconds" + extension);
    if (file.existsAsFile())
        return file;

    const auto wav = workFolder().getChildFile ("thirty-seconds.wav");
    if (! wav.existsAsFile())
    {
        const auto samples = musicLike();
        juce::WavAudioFormat format;
        auto out = wav.createOutputStream();
        // The writer owns the released stream, and its scope ends here, so the WAV is closed
        // before ffmpeg reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.release(), rate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    if (extension == ".wav")
        return wav;

    juce::ChildProcess ffmpeg;
    juce::StringArray command { "ffmpeg", "-loglevel", "error", "-y", "-i", wav.getFullPathName() };
    // The .aiff and .flac cases add no codec options, so ffmpeg picks its default for the output
    // extension.
    if (extension == ".mp3")
        command.addArray ({ "-c:a", "libmp3lame", "-b:a", "192k" });
    if (extension == ".m4a")
        command.addArray ({ "-c:a", "aac", "-b:a", "192k" });
    if (extension == ".ogg")
        command.addArray ({ "-c:a", "libvorbis", "-q:a", "5" });
    command.add (file.getFullPathName());
    // If ffmpeg cannot start, no file appears, and ImportAudioFile then reports the skip.
    if (ffmpeg.start (command))
        ffmpeg.waitForProcessToFinish (120000);
    return file;
}

void ImportAudioFile (benchmark::State& state, const char* extension)
{
    // The file is written before the loop, so neither writing nor encoding is timed.
    const auto file = audioFile (extension);
    if (! file.existsAsFile())
    {
        state.SkipWithError ("could not write the file");
        return;
    }

    for (auto _ : state)
    {
        const auto imported = analysis::importAudioFile (file);
        benchmark::DoNotOptimize (imported.figures.rmsDb);
        if (! imported.opened)
            state.SkipWithError ("not readable");
    }
}

// UseRealTime reports wall-clock time, which includes waiting on file reads as well as CPU time.
BENCHMARK_CAPTURE (ImportAudioFile, wav, ".wav")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (ImportAudioFile, aiff, ".aiff")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (ImportAudioFile, flac, ".flac")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (ImportAudioFile, ogg, ".ogg")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (ImportAudioFile, mp3, ".mp3")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (ImportAudioFile, m4a, ".m4a")->Unit (benchmark::kMillisecond)->UseRealTime();

void AnalyseSamples (benchmark::State& state)
{
    const auto samples = musicLike();
    for (auto _ : state)
        benchmark::DoNotOptimize (analysis::analyseAudioSamples (samples, rate).bpm);
}

BENCHMARK (AnalyseSamples)->Unit (benchmark::kMillisecond)->UseRealTime();

// Noise does not compress: 2600 x 2570 RGB pixels make a PNG just under 20 MiB.
juce::File largePicture()
{
    const auto file = workFolder().getChildFile ("large.png");
    if (file.existsAsFile())
        return file;

    // Random pixels defeat PNG compression. 2600 × 2570 × 3 bytes is about 19.1 MiB before
    // filtering.
    juce::Image image (juce::Image::RGB, 2600, 2570, false);
    juce::Random random (9);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

void PrepareDroppedImage (benchmark::State& state, AIProvider provider)
{
    const auto file = largePicture();
    // This is set once, outside the loop, because the file does not change between iterations.
    state.counters["file_MiB"] = (double) file.getSize() / (1024.0 * 1024.0);
    const auto limits = ai::imageLimitsFor (provider);

    for (auto _ : state)
    {
        const auto prepared = ai::prepareDroppedImage (file, limits, 60000);
        benchmark::DoNotOptimize (prepared.base64.length());
        // Base64 expands by 4/3, so multiplying by 0.75 gives the byte count sent; for example,
        // 4,000,000 characters give 3,000,000 bytes, or about 2.86 MiB.
        state.counters["sent_MiB"] = (double) prepared.base64.length() * 0.75 / (1024.0 * 1024.0);
    }
}

// A fixed count of three keeps the total time bounded, since every iteration reads and encodes
// about 20 MiB.
BENCHMARK_CAPTURE (PrepareDroppedImage, OpenAI, AIProvider::OpenAI)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (3);
BENCHMARK_CAPTURE (PrepareDroppedImage, Anthropic, AIProvider::Anthropic)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (3);
BENCHMARK_CAPTURE (PrepareDroppedImage, Google, AIProvider::Google)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (3);

void EncodeDroppedImage (benchmark::State& state)
{
    const auto file = largePicture();
    // This uses the same file and the same call as PrepareDroppedImage, but with these limits
    // instead of a provider's, so the two figures can be compared.
    const ai::ImageLimits none { 0, 0, 0, 0, true };
    for (auto _ : state)
        benchmark::DoNotOptimize (ai::prepareDroppedImage (file, none, 0).base64.length());
}

BENCHMARK (EncodeDroppedImage)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
