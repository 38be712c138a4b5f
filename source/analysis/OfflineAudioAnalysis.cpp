#include "analysis/OfflineAudioAnalysis.h"

#include "analysis/AnalysisDecibels.h"
#include "analysis/KeyEstimation.h"
#include "analysis/LevelMeasures.h"
#include "analysis/LiveAnalysisEngine.h"
#include "analysis/NumberText.h"
#include "analysis/PitchClasses.h"
#include "analysis/SpectrumFeatures.h"
#include "analysis/SpectrumTransform.h"

#include <cmath>
#include <memory>

namespace analysis
{
namespace
{
    // Far beyond anything a sound file holds (120 dB over full scale), yet small enough
    // that sums of squares stay finite.
    constexpr float largestUsableSample = 1.0e6f;

    // A float file can hold NaN or infinity, or values so large that their squares
    // overflow; one such sample would turn every sum it joins into NaN, and "nan" would
    // reach the user's screen.
    void silenceNonFiniteSamples (juce::AudioBuffer<float>& samples)
    {
        for (int c = 0; c < samples.getNumChannels(); ++c)
        {
            auto* data = samples.getWritePointer (c);
            for (int i = 0; i < samples.getNumSamples(); ++i)
                if (! (std::abs (data[i]) <= largestUsableSample))
                    data[i] = 0.0f;
        }
    }

    // Mean of all channels at one position.
    void mixDownFrame (const juce::AudioBuffer<float>& samples, int start, float* frame)
    {
        const auto numChannels = samples.getNumChannels();
        for (int i = 0; i < fftSize; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += samples.getReadPointer (c)[start + i];
            frame[i] = sum / (float) numChannels;
        }
    }

    // Up to 50 evenly spaced frames, each weighing 1/frames.
    Magnitudes averageSpectrum (const juce::AudioBuffer<float>& samples)
    {
        Magnitudes average {};
        const auto numSamples = samples.getNumSamples();
        const auto frames = juce::jlimit (1, offlineSpectrumFrames, numSamples / fftSize);
        const auto hop = numSamples / frames;

        SpectrumTransform transform;
        std::array<float, fftSize> frame {};
        Magnitudes magnitudes {};

        for (int m = 0; m < frames && numSamples - fftSize >= m * hop; ++m)
        {
            mixDownFrame (samples, m * hop, frame.data());
            transform.computeMagnitudes (frame.data(), magnitudes.data());
            for (int k = 0; k < numBins; ++k)
                average[(size_t) k] += magnitudes[(size_t) k] / (float) frames;
        }

        return average;
    }

    struct Hearing
    {
        AnalysisSnapshot snapshot; // the engine's last published record
        TempoEstimate shortTempo;  // for sounds shorter than one tempo search
    };

    // What the live engine reports after hearing the samples as a host would
    // play them. At most two channels, as the plug-in's input has.
    Hearing liveEngineHearing (const juce::AudioBuffer<float>& samples, double sampleRate)
    {
        constexpr int blockSize = 512;
        auto engine = std::make_unique<LiveAnalysisEngine>();
        engine->prepare (sampleRate);

        const auto channels = juce::jmin (2, samples.getNumChannels());
        const juce::MidiBuffer noMidi;
        AnalysisSnapshot latest;

        for (int start = 0; start < samples.getNumSamples(); start += blockSize)
        {
            const float* block[2] = { samples.getReadPointer (0, start), samples.getReadPointer (channels - 1, start) };
            engine->process (block, channels, juce::jmin (blockSize, samples.getNumSamples() - start), noMidi, latest);
        }

        // The engine's first tempo search waits for about six seconds of sound
        // (and is spread over the hops after that). A shorter loop still has its
        // onsets in the ring: the engine's own search runs over those.
        TempoEstimate shortTempo;
        const auto& tempo = engine->tempo();
        if (latest.tempoBpm <= 0.0f && tempo.latestEstimate().bpm <= 0.0f && tempo.entriesRecorded() > 0)
        {
            using Entries = OnsetTempoTracker::Entries;
            auto onsets = std::make_unique<Entries>(), low = std::make_unique<Entries>(),
                 mid = std::make_unique<Entries>();
            const auto count = tempo.onsetsInTimeOrder (*onsets, low.get(), mid.get());
            shortTempo = estimateTempo (onsets->data(), count, tempo.entrySeconds(), low->data(), mid->data());
        }

        return { latest, shortTempo };
    }
}

OfflineAudioFigures analyseAudioSamples (juce::AudioBuffer<float> samples, double sampleRate)
{
    OfflineAudioFigures figures;
    const auto numChannels = samples.getNumChannels();
    const auto numSamples = samples.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0 || ! (sampleRate > 0.0))
        return figures;

    silenceNonFiniteSamples (samples);

    const auto level = measureLevel (samples.getArrayOfReadPointers(), numChannels, numSamples);
    figures.rmsDb = toDecibels (level.rms);
    figures.peakDb = toDecibels (level.peak);

    if (numChannels > 1)
        figures.width = measureStereoWidth (samples.getReadPointer (0), samples.getReadPointer (1), numSamples);

    const auto binHz = binWidthHz (sampleRate);
    const auto average = averageSpectrum (samples);
    figures.centroidHz = spectralCentroid (average.data(), binHz);

    const auto bands = bandLevels (average.data(), binHz);
    figures.lowDb = bands.lowDb;
    figures.midDb = bands.midDb;
    figures.highDb = bands.highDb;

    const auto hearing = liveEngineHearing (samples, sampleRate);
    const auto& heard = hearing.snapshot;
    const auto bpm = heard.tempoBpm > 0.0f ? heard.tempoBpm : hearing.shortTempo.bpm;
    figures.bpm = bpm > 0.0f && std::isfinite (bpm) ? (float) std::round (bpm) : 0.0f;

    if (isPitchClass (heard.keyRoot))
    {
        figures.keyRoot = heard.keyRoot;
        figures.isMinor = heard.keyIsMinor;
    }
    else if (numSamples >= fftSize)
    {
        Chroma chroma {};
        accumulateChroma (chroma, average.data(), binHz);
        const auto key = estimateKey (chroma);
        figures.keyRoot = key.root;
        figures.isMinor = key.root >= 0 && key.isMinor;
    }

    return figures;
}

juce::String offlineKeyText (int keyRoot, bool isMinor)
{
    if (! isPitchClass (keyRoot))
        return "?";

    return juce::String (pitchClassNames[keyRoot]) + (isMinor ? "m" : "");
}

juce::String offlineTempoText (float bpm)
{
    if (! (bpm > 0.0f) || ! std::isfinite (bpm))
        return "?";

    return juce::String ((int) bpm) + " BPM";
}

juce::String offlineStatusText (const OfflineAudioFigures& figures)
{
    return "Audio: " + offlineKeyText (figures.keyRoot, figures.isMinor) + " @ " + offlineTempoText (figures.bpm);
}

juce::String importedFileSummary (const juce::String& fileName, double durationSeconds,
                                  const OfflineAudioFigures& figures)
{
    const auto duration = std::isfinite (durationSeconds) ? durationSeconds : 0.0;
    return fileName + " | " + formatFixed (duration, 1) + "s | " + offlineKeyText (figures.keyRoot, figures.isMinor)
        + " @ " + offlineTempoText (figures.bpm);
}

juce::String offlineChatText (const juce::String& fileName, double durationSeconds, const OfflineAudioFigures& figures)
{
    return juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x93\x81 "))
        + importedFileSummary (fileName, durationSeconds, figures);
}
} // namespace analysis
