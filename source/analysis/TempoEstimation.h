#pragma once

#include "analysis/SpectrumFeatures.h"
#include "analysis/SpectrumTransform.h"

#include <array>

namespace analysis
{
struct TempoEstimate
{
    float bpm = 0.0f;         // 0 when no tempo was accepted
    float confidence = 0.0f;  // correlation of the chosen period, 0 when none
};

// Normalised correlation of a series with itself `lag` entries later, over the
// first count - lag entries. Returns false when either side holds (almost) no
// energy, so the correlation is undefined.
bool lagCorrelation (const float* series, int count, int lag, float& correlation) noexcept;

// Tempo of an onset-strength series (at most 512 entries) whose entries are
// entrySeconds apart.
//
// Candidate periods are the whole-entry lags of tempos between 60 and 200 BPM
// (no longer than 255 entries), scored by the correlation of the lightly
// smoothed series with itself. The best-scoring lag wins, the longer lag
// (slower tempo) on equal correlation, and is accepted when its correlation
// exceeds 0.3; a half or third of it that scores nearly as well is taken as
// the beat instead. Whole lags alone are too coarse (one entry is ~3 % of a
// beat at 174 BPM), so the period is then placed between lags by parabolic
// interpolation of the correlation and sharpened on the peaks of later beats.
TempoEstimate estimateTempo (const float* onsets, int count, double entrySeconds) noexcept;

// The live engine's tempo: onset strength sampled at a fixed time step,
// gathered in a ring and searched every time the ring has been filled anew.
//
// The time step is a hop of about 11.6 ms (512 samples at 44.1 kHz), scaled
// with the sample rate. Each hop the latest 2048 samples are transformed and
// the rise of their 100-8000 Hz energy (spectral flux) becomes one ring entry.
// Above 70 kHz the signal is first averaged down by 2, 4 or 8 to 44.1-48 kHz,
// so the 2048-point frames keep their ~45 ms length and 75 % overlap: with
// shorter frames a click's flux would depend on where it falls in a hop.
// Because the entries follow the audio's own clock, not the host's blocks, the
// lags mean the same time whatever block size the host uses, and the estimate
// runs every 512 entries (about 5.9 s of sound).
//
// Silence: entries are written while the track sounds and for a short hold
// after its last analysed block, so the quiet gaps inside a rhythm (between
// drum hits) keep their true length; a longer silence freezes the ring, and
// the tempo found before it stands.
class OnsetTempoTracker
{
public:
    static constexpr int ringSize = 512;
    static constexpr int maxLag = 255;
    static constexpr double silenceHoldSeconds = 2.0;

    OnsetTempoTracker();

    // Sets the hop for the sample rate and restarts the sample history. The
    // ring, the energy of the last hop and the last estimate are kept.
    void prepare (double sampleRate) noexcept;

    // Mono samples of one block, in order; blockAnalysed says whether that
    // block passed the level gate. May run one tempo search.
    void push (const float* mono, int count, bool blockAnalysed) noexcept;

    TempoEstimate latestEstimate() const noexcept { return estimate; }

    // Entries written since the last search (0..511).
    int entriesSinceEstimate() const noexcept { return onsetWriteIndex; }

    double entrySeconds() const noexcept { return (double) (hop * decimation) / sampleRate; }

    // The ring as it stands; in time order from index 0 right after a search.
    const std::array<float, ringSize>& onsetRing() const noexcept { return onsetHistory; }

    // Samples averaged into one before the onset frames, and the hop in
    // samples after that averaging.
    static int decimationFor (double sampleRate) noexcept;
    static int hopSamplesFor (double sampleRate) noexcept;

private:
    void analyseHop() noexcept;

    SpectrumTransform transform;
    std::array<float, fftSize> history {};  // circular, the latest fftSize samples
    std::array<float, fftSize> frame {};
    Magnitudes magnitudes {};
    std::array<float, ringSize> onsetHistory {};

    double sampleRate = 44100.0;
    int decimation = 1;
    int hop = 512;
    BinRange fluxBins { 4, 371 };
    int historyPosition = 0;
    float decimationSum = 0.0f;
    int decimationCount = 0;
    int samplesUntilHop = 512;
    int onsetWriteIndex = 0;
    float previousFluxEnergy = 0.0f;
    int holdSamples = 88200;
    int samplesSinceAnalysed = 0;  // saturates at holdSamples + 1
    TempoEstimate estimate;
};
} // namespace analysis
