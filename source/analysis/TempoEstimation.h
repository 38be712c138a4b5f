#pragma once

#include "analysis/RealFft.h"

#include <array>

namespace analysis
{
struct TempoEstimate
{
    float bpm = 0.0f;        // 0 when no tempo was accepted
    float confidence = 0.0f; // correlation of the chosen period, 0 when none
};

// Normalised correlation of a series with itself `lag` entries later, over the
// first count - lag entries. Returns false when either side holds (almost) no
// energy, so the correlation is undefined.
bool lagCorrelation (const float* series, int count, int lag, float& correlation) noexcept;

// One tempo search over an onset-strength series, split into steps of bounded
// cost so the audio thread can run one step per onset entry.
//
// The series (mean removed, lightly smoothed) is correlated with itself by
// FFT. Every beat period between 60 and 200 BPM is scored by the correlation
// at one, two, three and four periods: a real beat recurs at all of them,
// while a period that is only half the beat finds the off-beats at one and
// three periods, and one that is twice the beat misses every other beat. A
// broad preference for tempos near 120 BPM, the pulse most listeners tap,
// decides between a beat and its double or half when their evidence is alike,
// except where nothing sets the slower beat apart: a period that holds two
// pulses alike in strength (a plain click track at 174 BPM) is the faster
// tempo, since no accent marks every other pulse as the beat.
// A drummer's backbeat settles what the onsets alone leave open: the kick
// (lowest bands) and the snare (the mids) take turns, one beat apart, so where
// the low and mid onsets given to `begin` correlate more at a candidate's
// period than at two of its periods, that period is the beat. In drum and
// bass the snare lands on every other beat of the fast tempo, which is how a
// listener knows 174 from 87 though the pattern only repeats at 87. The same
// holds the other way: where busy hats make the pulse twice as fast, kick and
// snare still take turns one slow beat apart, and the slow beat is chosen.
// Music without that alternation keeps the choice above.
// The winner is accepted when the correlation at its period exceeds
// `acceptance`: rendered music scores 0.4 and more, noise and steady tones
// (whose bands wobble with the hop's phase) 0.25 at most, silence nothing. The
// period is then placed between whole lags by parabolic interpolation and
// sharpened on the peaks of later beats.
class TempoSearch
{
public:
    static constexpr int maxEntries = 1024;
    static constexpr double slowestBpm = 60.0, fastestBpm = 200.0;
    static constexpr float acceptance = 0.3f;

    TempoSearch();

    // Copies the series (the last maxEntries entries at most). No estimate yet.
    // lowOnsets and midOnsets (both or neither, entry for entry with onsets)
    // are the same onsets in the kick and the snare range, for the backbeat.
    void begin (const float* onsets, int count, double entrySeconds, const float* lowOnsets = nullptr,
                const float* midOnsets = nullptr) noexcept;

    // Runs the next step; true when the search has finished (also when idle).
    bool step() noexcept;

    bool finished() const noexcept { return stage == Stage::idle; }
    TempoEstimate result() const noexcept { return estimate; }

private:
    enum class Stage
    {
        idle,
        transform,
        correlate,
        transformLow,
        transformMid,
        crossCorrelate,
        choose
    };

    void choose() noexcept;
    double correlationAt (int lag) const noexcept;
    double peakAround (double lag, int reach) const noexcept;
    int peakNear (int lag, int lowest, int highest) const noexcept;
    double interpolatedPeak (int lag) const noexcept;
    bool pulsesAlike (double period) const noexcept;
    double crossAt (double lag) const noexcept;
    bool backbeatAt (double beatPeriod) const noexcept;

    RealFft forward { 11 };
    InverseRealFft inverse { 11 };
    RealFft forwardLow { 11 }, forwardMid { 11 };
    std::array<float, maxEntries> correlation {};
    std::array<float, 2 * maxEntries> cross {}; // low against mid; negative lags from the end
    const std::complex<float>* lowSpectrum = nullptr;
    bool hasBands = false;
    double bandNorm = 0.0;
    int count = 0;
    double seriesMean = 0.0;
    double entrySeconds = 0.0;
    Stage stage = Stage::idle;
    TempoEstimate estimate;

    JUCE_DECLARE_NON_COPYABLE (TempoSearch)
};

// The whole search at once, for callers off the audio thread (it makes its own
// FFT plans, so it allocates).
TempoEstimate estimateTempo (const float* onsets, int count, double entrySeconds, const float* lowOnsets = nullptr,
                             const float* midOnsets = nullptr);

// The live engine's tempo: onset strength sampled at a fixed time step,
// gathered in a ring and searched every few seconds of sound.
//
// The time step is a hop of about 11.6 ms. The signal is first averaged down
// to 22-35 kHz; each hop the latest 1024 samples (about 46 ms) are
// transformed, their power is summed in bands of a sixth of an octave from
// 40 Hz to 11 kHz, and the rise of each band's logarithm above its highest
// level of the last three hops, summed over the bands, becomes one ring
// entry. On the logarithmic scale a soft pad's chord change rises as clearly
// as a drum hit, and the entry does not depend on the level; rises of less
// than a fraction of a decibel (the jitter of a steady tone) count for
// nothing, and measured from the recent peak, neither does much of the
// hop-to-hop flicker of a sustained sound's bands (noise, a dense pad).
// The rises of the bands below 150 Hz (kick, bass) and of those from 200 Hz
// to 5 kHz (snare, backbeat) are kept beside the sum
// for the search's backbeat.
//
// The first search runs once 512 entries (about 6 s of sound) are in, then
// after every further 256 entries, over the last 1024 (about 12 s); each
// search is spread over the hops that follow it. Because entries, searches
// and steps follow the audio's own clock, not the host's blocks, the tempo is
// the same whatever block size the host uses.
//
// Silence: entries are written while the track sounds and for a short hold
// after its last analysed block, so the quiet gaps inside a rhythm (between
// drum hits) keep their true length; a longer silence freezes the ring, and
// the tempo found before it stands.
class OnsetTempoTracker
{
public:
    static constexpr int ringSize = TempoSearch::maxEntries;
    static constexpr int firstSearchEntries = 512;
    static constexpr int searchInterval = 256;
    static constexpr int frameOrder = 10;
    static constexpr int frameSize = 1 << frameOrder;
    static constexpr int maxBands = 64;
    static constexpr double silenceHoldSeconds = 2.0;

    OnsetTempoTracker();

    // Sets the hop for the sample rate and restarts the sample history. The
    // ring, the band levels of the last hop and the last estimate are kept.
    void prepare (double sampleRate) noexcept;

    // Mono samples of one block, in order; blockAnalysed says whether that
    // block passed the level gate. May run one step of a tempo search.
    void push (const float* mono, int count, bool blockAnalysed) noexcept;

    TempoEstimate latestEstimate() const noexcept { return estimate; }

    // Entries written since the last search began, and in all.
    int entriesSinceEstimate() const noexcept { return sinceSearch; }
    long long entriesRecorded() const noexcept { return entriesTotal; }

    // Searches begun so far, and whether one is still under way.
    int searchesBegun() const noexcept { return searchCount; }
    bool searching() const noexcept { return ! search.finished(); }

    // Copies the entries in the ring, oldest first (at most ringSize), and
    // returns how many there were; the low and mid band entries as well when
    // given somewhere to go.
    using Entries = std::array<float, ringSize>;
    int onsetsInTimeOrder (Entries& destination, Entries* low = nullptr, Entries* mid = nullptr) const noexcept;

    double entrySeconds() const noexcept { return (double) (hop * decimation) / sampleRate; }

    // Samples averaged into one before the onset frames, and the hop in
    // samples after that averaging.
    static int decimationFor (double sampleRate) noexcept;
    static int hopSamplesFor (double sampleRate) noexcept;

private:
    void analyseHop() noexcept;
    void addEntry (float onset, float low, float mid) noexcept;

    RealFft fft { frameOrder };
    std::array<float, frameSize> window {};
    std::array<float, frameSize> history {}; // circular, the latest frameSize samples
    std::array<float, frameSize / 2 + 1> power {};
    std::array<int, maxBands + 1> bandEdges {};
    static constexpr int levelMemory = 3;                                 // hops a rise is measured over (about 35 ms)
    std::array<std::array<float, maxBands>, levelMemory> recentLevels {}; // circular, per hop
    std::array<float, ringSize> onsetHistory {};
    std::array<float, ringSize> lowHistory {}, midHistory {};
    std::array<float, ringSize> ordered {}, lowOrdered {}, midOrdered {};
    TempoSearch search;

    double sampleRate = 44100.0;
    int decimation = 2;
    int hop = 256;
    int numBands = 0;
    int lowBandsEnd = 0, midBandsBegin = 0, midBandsEnd = 0;
    int historyPosition = 0;
    float decimationSum = 0.0f;
    int decimationCount = 0;
    int samplesUntilHop = 256;
    int onsetWriteIndex = 0;
    int entriesWritten = 0; // saturates at ringSize
    int sinceSearch = 0;
    long long entriesTotal = 0;
    int searchCount = 0;
    float reference = 0.0f; // slowly falling peak of the frame power
    float referenceDecay = 1.0f;
    int holdSamples = 88200;
    int samplesSinceAnalysed = 0; // saturates at holdSamples + 1
    int levelsKept = 0;           // hops in recentLevels, up to levelMemory
    int newestLevels = 0;
    TempoEstimate estimate;

    JUCE_DECLARE_NON_COPYABLE (OnsetTempoTracker)
};
} // namespace analysis
