#include "analysis/LiveAnalysisEngine.h"

#include "analysis/AnalysisDecibels.h"
#include "analysis/LevelMeasures.h"

#include <algorithm>

namespace analysis
{
void LiveAnalysisEngine::prepare (double sampleRate) noexcept
{
    currentSampleRate = sampleRate;
    spectrumFrames.prepare (sampleRate);
    tempoTracker.prepare (sampleRate);
}

bool LiveAnalysisEngine::process (const float* const* channels, int numChannels, int numSamples,
                                  const juce::MidiBuffer& midi, AnalysisSnapshot& published) noexcept
{
    // Notes count whatever the audio level.
    midiStatistics.addEvents (midi);

    // Without input channels there is no audio to mix down; the block is as
    // quiet as silence.
    if (numChannels <= 0 || numSamples <= 0)
        return false;

    const auto level = measureLevel (channels, numChannels, numSamples);
    const auto stereo = numChannels >= 2 ? measureStereo (channels[0], channels[1], numSamples)
                                         : monoStereoFigures;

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

    // Each analysed block adds the chroma of the latest frame again, so the key
    // weighs frames by how long they stood.
    const auto key = keyTracker.addAnalysedBlock (spectrum.chroma);
    record.keyRoot = key.root;
    record.keyIsMinor = key.isMinor;
    record.keyConfidence = key.confidence;

    published = record;
    return true;
}

void LiveAnalysisEngine::feedFrames (const float* const* channels, int numChannels, int numSamples, bool analysed) noexcept
{
    // Mixed down a slice at a time into a stack buffer: no allocation, and the
    // host's block size can be anything.
    constexpr int sliceSize = 256;
    float mono[sliceSize];
    const auto divisor = (float) numChannels;

    for (int start = 0; start < numSamples; start += sliceSize)
    {
        const auto count = std::min (sliceSize, numSamples - start);

        std::copy (channels[0] + start, channels[0] + start + count, mono);
        for (int c = 1; c < numChannels; ++c)
            for (int i = 0; i < count; ++i)
                mono[i] += channels[c][start + i];

        if (numChannels > 1)
            for (int i = 0; i < count; ++i)
                mono[i] /= divisor;

        spectrumFrames.push (mono, count);
        tempoTracker.push (mono, count, analysed);
    }
}
} // namespace analysis
