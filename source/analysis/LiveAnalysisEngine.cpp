#include "analysis/LiveAnalysisEngine.h"

#include "analysis/AnalysisDecibels.h"
#include "analysis/LevelMeasures.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
bool LiveAnalysisEngine::isUsableSampleRate (double sampleRate) noexcept
{
    return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate; // false for NaN too
}

void LiveAnalysisEngine::prepare (double sampleRate) noexcept
{
    // Every bin, hop and window length below is a rate turned into a whole
    // number; with a rate of 0 or NaN that conversion is undefined.
    analysing = isUsableSampleRate (sampleRate);
    if (! analysing)
        return;

    currentSampleRate = sampleRate;
    spectrumFrames.prepare (sampleRate);
    tempoTracker.prepare (sampleRate);
    keyTracker.prepare (sampleRate);

    // About a second of memory for the choice between mid and side.
    energySmoothing = 1.0 / sampleRate;
}

bool LiveAnalysisEngine::process (const float* const* channels, int numChannels, int numSamples,
                                  const juce::MidiBuffer& midi, AnalysisSnapshot& published) noexcept
{
    // Notes count whatever the audio level.
    midiStatistics.addEvents (midi);

    // Without input channels there is no audio to mix down; the block is as
    // quiet as silence.
    if (numChannels <= 0 || numSamples <= 0 || ! analysing)
        return false;

    const auto level = measureLevel (channels, numChannels, numSamples);
    const auto stereo = numChannels >= 2 ? measureStereo (channels[0], channels[1], numSamples) : monoStereoFigures;

    AnalysisSnapshot record;
    record.rmsDb = toDecibels (level.rms);
    record.peakDb = toDecibels (level.peak);

    const auto analysed = record.rmsDb > gateDb;

    // Frames are gathered from every block, quiet ones included, so they stay
    // continuous in time.
    feedFrames (channels, numChannels, numSamples, analysed);

    if (! analysed)
        return false;

    const auto& spectrum = spectrumFrames.latestSummary();
    record.centroidHz = spectrum.centroidHz;
    record.stereoWidth = stereo.width;
    record.correlation = stereo.correlation;
    record.lowDb = spectrum.bands.lowDb;
    record.midDb = spectrum.bands.midDb;
    record.highDb = spectrum.bands.highDb;
    record.crestFactorDb = record.peakDb - record.rmsDb;

    const auto midiFigures = midiStatistics.figuresForAnalysedBlock (numSamples, currentSampleRate);
    record.noteCount = midiFigures.noteCount;
    record.notesPerSec = midiFigures.notesPerSec;
    record.avgVelocity = midiFigures.avgVelocity;
    record.velocityRange = midiFigures.velocityRange;
    record.lowestNote = midiFigures.lowestNote;
    record.highestNote = midiFigures.highestNote;
    record.hasMidi = midiFigures.hasMidi;

    const auto tempo = tempoTracker.latestEstimate();
    record.tempoBpm = tempo.bpm;
    record.tempoConfidence = tempo.confidence;

    const auto key = keyTracker.latestEstimate();
    record.keyRoot = key.root;
    record.keyIsMinor = key.isMinor;
    record.keyConfidence = key.confidence;

    published = record;
    return true;
}

void LiveAnalysisEngine::feedFrames (const float* const* channels, int numChannels, int numSamples,
                                     bool analysed) noexcept
{
    // Mixed down a slice at a time into stack buffers: no allocation, and the
    // host's block size can be anything.
    constexpr int sliceSize = 256;
    float mono[sliceSize];
    float listened[sliceSize];
    const auto divisor = (float) numChannels;
    const auto finite = [] (float x)
    {
        return std::isfinite (x) ? x : 0.0f;
    };

    for (int start = 0; start < numSamples; start += sliceSize)
    {
        const auto count = std::min (sliceSize, numSamples - start);

        std::copy (channels[0] + start, channels[0] + start + count, mono);
        for (int c = 1; c < numChannels; ++c)
            for (int i = 0; i < count; ++i)
                mono[i] += channels[c][start + i];

        // A slice holding a non-finite sample is mixed again with the check
        // on every sample; the sum of the plain mix tells which slices do.
        float total = 0.0f;
        for (int i = 0; i < count; ++i)
            total += mono[i];
        const auto sliceFinite = std::isfinite (total);
        if (! sliceFinite)
        {
            for (int i = 0; i < count; ++i)
                mono[i] = finite (channels[0][start + i]);
            for (int c = 1; c < numChannels; ++c)
                for (int i = 0; i < count; ++i)
                    mono[i] += finite (channels[c][start + i]);
        }

        if (numChannels > 1)
            for (int i = 0; i < count; ++i)
                mono[i] /= divisor;

        spectrumFrames.push (mono, count);

        // Tempo and key listen to the mid signal, unless it is all but empty:
        // a track whose right channel is the left one inverted plays clearly
        // on speakers but sums to nothing. Only then (side 30 dB over mid): a
        // mix whose pads are spread wide out of phase can carry ten times more
        // side than mid, and its side alone would drop the drums and the bass
        // in the centre. The choice follows about a second of energy, sample
        // by sample, so it does not depend on blocks.
        const float* heard = mono;
        if (numChannels >= 2)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto left = sliceFinite ? channels[0][start + i] : finite (channels[0][start + i]);
                const auto right = sliceFinite ? channels[1][start + i] : finite (channels[1][start + i]);
                const auto side = 0.5f * (left - right);
                midEnergy += energySmoothing * ((double) mono[i] * mono[i] - midEnergy);
                sideEnergy += energySmoothing * ((double) side * side - sideEnergy);

                if (listenToSide ? midEnergy > sideEnergy : sideEnergy > 1000.0 * midEnergy + 1.0e-12)
                    listenToSide = ! listenToSide;

                listened[i] = listenToSide ? side : mono[i];
            }
            heard = listened;
        }

        tempoTracker.push (heard, count, analysed);
        keyTracker.push (heard, count);
    }
}
} // namespace analysis
