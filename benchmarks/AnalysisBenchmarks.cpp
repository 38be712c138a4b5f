// Cost of the live analysis on the audio thread, at 48 kHz stereo.
//
//   ProcessBlock/N   average cost of QuorvaneProcessor::processBlock in blocks of
//                    N samples: per_sample (seconds of CPU per sample) and
//                    cpu_load (CPU seconds per second of audio).
//   WorstBlock/N     every block of a stretch long enough to hold a tempo search
//                    and a key estimate, timed one by one in thread CPU time:
//                    the worst block, and the worst of the blocks that ran the
//                    tempo search or the key estimate, as fractions of a
//                    block's real-time budget (N / 48000 s). On a shared or
//                    virtual machine the overall worst also catches the odd
//                    interruption charged to the thread (page faults, a stolen
//                    virtual CPU); the tempo and key figures are the engine's
//                    own heavy blocks.
//   EngineWorstBlock/N  the engine's own worst block, robust against a busy
//                    machine: the same stretch is played through a freshly
//                    prepared engine several times, so block i does the same
//                    work each time; each block's cost is the least thread CPU
//                    time it took over the runs (what preemption, page faults
//                    or a neighbour's cache traffic add is never the least),
//                    and the figure is the worst of those, as a fraction of
//                    the block's budget.
//   TempoSearch, SpectrumFrame   the two heavy steps on their own.

#include "analysis/LiveAnalysisEngine.h"
#include "analysis/SeqLock.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

// Music-like input: a chord, a click on every beat at 124 BPM, a little noise.
const std::vector<float>& musicLikeSignal()
{
    static const auto signal = []
    {
        std::vector<float> samples ((size_t) (60.0 * sampleRate));
        juce::Random random (7);
        const auto beat = (size_t) (sampleRate * 60.0 / 124.0);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto t = (double) i / sampleRate;
            auto x =
                0.1 * (std::sin (6.2832 * 220.0 * t) + std::sin (6.2832 * 261.63 * t) + std::sin (6.2832 * 329.63 * t));
            const auto sinceBeat = (double) (i % beat) / sampleRate;
            x += 0.4 * std::exp (-sinceBeat * 300.0) * std::sin (6.2832 * 1500.0 * sinceBeat);
            x += 0.01 * (random.nextDouble() * 2.0 - 1.0);
            samples[i] = (float) x;
        }
        return samples;
    }();
    return signal;
}

// Keeps the processor's trace lines out of the developer's own trace file.
juce::File scratchFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvane-benchmarks");
        f.createDirectory();
        ::setenv ("QUORVANE_TRACE_FILE", f.getChildFile ("trace.log").getFullPathName().toRawUTF8(), 1);
        return f;
    }();
    return folder;
}

void ProcessBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    QuorvaneProcessor processor (scratchFolder());
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto& signal = musicLikeSignal();
    const auto blocksInSignal = signal.size() / (size_t) blockSize;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    size_t index = 0;

    // The copy into the block stays in the timing: pausing the timer costs
    // more than copying a small block.
    for (auto _ : state)
    {
        const auto* source = signal.data() + (index++ % blocksInSignal) * (size_t) blockSize;
        block.copyFrom (0, 0, source, blockSize);
        block.copyFrom (1, 0, source, blockSize, 0.8f);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_load"] =
        benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (ProcessBlock)->RangeMultiplier (2)->Range (32, 4096);

// CPU time of the calling thread: a block's own cost, without the time the
// scheduler gave to other processes in the middle of it.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

void WorstBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto budget = blockSize / sampleRate;

    // The engine and hand-over exactly as processBlock drives them, so the
    // blocks that search the tempo or estimate the key can be told apart.
    analysis::LiveAnalysisEngine engine;
    SeqLock<AnalysisSnapshot> handover;
    engine.prepare (sampleRate);

    const auto& signal = musicLikeSignal();
    const auto blocksInSignal = signal.size() / (size_t) blockSize;
    // Long enough for the first tempo search (512 hops, ~6 s) and several key estimates.
    const auto blocksPerRun = (size_t) (8.0 * sampleRate) / (size_t) blockSize + 2;

    juce::AudioBuffer<float> block (2, blockSize);
    const juce::MidiBuffer midi;
    AnalysisSnapshot record;
    size_t index = 0;
    double worst = 0.0, worstTempo = 0.0, worstKey = 0.0, total = 0.0;
    int64_t blocks = 0;

    for (auto _ : state)
    {
        double worstThisRun = 0.0;
        for (size_t n = 0; n < blocksPerRun; ++n)
        {
            const auto* source = signal.data() + (index++ % blocksInSignal) * (size_t) blockSize;
            block.copyFrom (0, 0, source, blockSize);
            block.copyFrom (1, 0, source, blockSize, 0.8f);
            const auto searchesBefore = engine.tempo().searchesBegun();
            const auto searchingBefore = engine.tempo().searching();
            const auto estimatesBefore = engine.key().estimatesMade();

            const auto start = threadSeconds();
            {
                juce::ScopedNoDenormals noDenormals;
                if (engine.process (block.getArrayOfReadPointers(), 2, blockSize, midi, record))
                    handover.store (record);
            }
            const auto seconds = threadSeconds() - start;

            worstThisRun = std::max (worstThisRun, seconds);
            total += seconds;
            ++blocks;
            if (searchingBefore || engine.tempo().searchesBegun() != searchesBefore)
                worstTempo = std::max (worstTempo, seconds);
            if (engine.key().estimatesMade() != estimatesBefore)
                worstKey = std::max (worstKey, seconds);
        }

        worst = std::max (worst, worstThisRun);
        state.SetIterationTime (worstThisRun);
    }

    state.counters["worst_block_fraction"] = worst / budget;
    state.counters["tempo_block_fraction"] = worstTempo / budget;
    state.counters["key_block_fraction"] = worstKey / budget;
    state.counters["mean_block_fraction"] = total / (double) std::max<int64_t> (blocks, 1) / budget;
}

BENCHMARK (WorstBlock)
    ->RangeMultiplier (2)
    ->Range (32, 4096)
    ->UseManualTime()
    ->Iterations (3)
    ->Unit (benchmark::kMicrosecond);

void EngineWorstBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto budget = blockSize / sampleRate;
    const auto& signal = musicLikeSignal();
    // The first tempo search (512 hops, ~6 s) and several key estimates.
    const auto blocks = (size_t) (8.0 * sampleRate) / (size_t) blockSize + 2;
    constexpr int runs = 7;

    std::vector<double> least (blocks, 1.0e9);
    juce::AudioBuffer<float> block (2, blockSize);
    const juce::MidiBuffer midi;
    AnalysisSnapshot record;

    for (auto _ : state)
    {
        for (int run = 0; run < runs; ++run)
        {
            auto engine = std::make_unique<analysis::LiveAnalysisEngine>();
            engine->prepare (sampleRate);
            for (size_t n = 0; n < blocks; ++n)
            {
                const auto* source = signal.data() + n * (size_t) blockSize;
                block.copyFrom (0, 0, source, blockSize);
                block.copyFrom (1, 0, source, blockSize, 0.8f);

                const auto start = threadSeconds();
                {
                    juce::ScopedNoDenormals noDenormals;
                    engine->process (block.getArrayOfReadPointers(), 2, blockSize, midi, record);
                }
                least[n] = std::min (least[n], threadSeconds() - start);
            }
        }
    }

    double worst = 0.0, total = 0.0;
    for (auto seconds : least)
    {
        worst = std::max (worst, seconds);
        total += seconds;
    }
    state.counters["engine_worst_fraction"] = worst / budget;
    state.counters["engine_mean_fraction"] = total / (double) blocks / budget;
}

BENCHMARK (EngineWorstBlock)->Arg (64)->Arg (512)->Iterations (1)->Unit (benchmark::kMillisecond);

void TempoSearch (benchmark::State& state)
{
    std::array<float, analysis::TempoSearch::maxEntries> onsets {};
    juce::Random random (3);
    for (size_t i = 0; i < onsets.size(); ++i)
        onsets[i] = (i % 37 == 0 ? 5000.0f : 0.0f) + random.nextFloat() * 100.0f;

    // The whole search, all steps in one go: what one search costs in total.
    analysis::TempoSearch search;
    for (auto _ : state)
    {
        search.begin (onsets.data(), (int) onsets.size(), 256.0 / 22050.0);
        while (! search.step()) {}
        benchmark::DoNotOptimize (search.result());
    }
}

BENCHMARK (TempoSearch)->Unit (benchmark::kMicrosecond);

void SpectrumFrame (benchmark::State& state)
{
    analysis::SpectrumTransform transform;
    analysis::Magnitudes magnitudes {};
    const auto* frame = musicLikeSignal().data();

    for (auto _ : state)
    {
        transform.computeMagnitudes (frame, magnitudes.data());
        benchmark::DoNotOptimize (magnitudes.data());
    }
}

BENCHMARK (SpectrumFrame)->Unit (benchmark::kMicrosecond);
} // namespace
