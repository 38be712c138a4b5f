#pragma once

#include "analysis/AnalysisSnapshot.h"
#include "analysis/KeyEstimation.h"
#include "analysis/MidiStatistics.h"
#include "analysis/SpectrumFrameAccumulator.h"
#include "analysis/TempoEstimation.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace analysis
{
// Everything the plug-in hears, measured block by block on the audio thread:
// levels, stereo image, spectrum, tempo, key and MIDI note statistics.
//
// All state is sized at construction, so after prepare() a block never
// allocates, locks, logs or touches a file. One thread at a time.
class LiveAnalysisEngine
{
public:
    // Blocks at or below this RMS level are not analysed and publish nothing.
    static constexpr float gateDb = -50.0f;

    LiveAnalysisEngine() = default;

    // The sample rates the engine analyses at. A host that reports 0, a
    // negative, non-finite or absurd rate gets no analysis (MIDI statistics
    // still count) until it prepares again with a usable one.
    static constexpr double lowestSampleRate = 4000.0;
    static constexpr double highestSampleRate = 1536000.0;
    static bool isUsableSampleRate (double sampleRate) noexcept;

    // Restarts the frames being gathered for a (possibly new) sample rate.
    // Spectrum, onset ring, chroma, MIDI statistics and the tempo and key
    // results carry on.
    void prepare (double sampleRate) noexcept;

    // Measures one block of input channels and the block's MIDI. Returns true
    // when the block was analysed, with its record in `published`; quiet and
    // empty blocks return false and leave `published` alone. Samples that are
    // not finite are heard as silence; the buffer itself is never touched.
    bool process (const float* const* channels, int numChannels, int numSamples, const juce::MidiBuffer& midi,
                  AnalysisSnapshot& published) noexcept;

    double sampleRate() const noexcept { return currentSampleRate; }
    const SpectrumFrameAccumulator& spectrum() const noexcept { return spectrumFrames; }
    const OnsetTempoTracker& tempo() const noexcept { return tempoTracker; }
    const LiveKeyTracker& key() const noexcept { return keyTracker; }

private:
    void feedFrames (const float* const* channels, int numChannels, int numSamples, bool analysed) noexcept;

    double currentSampleRate = 44100.0;
    bool analysing = true;

    // Which stereo sum the tempo and key listen to (see feedFrames).
    double midEnergy = 0.0, sideEnergy = 0.0;
    double energySmoothing = 0.0;
    bool listenToSide = false;

    SpectrumFrameAccumulator spectrumFrames;
    OnsetTempoTracker tempoTracker;
    LiveKeyTracker keyTracker;
    MidiNoteStatistics midiStatistics;

    JUCE_DECLARE_NON_COPYABLE (LiveAnalysisEngine)
};
} // namespace analysis
