#pragma once

#include "analysis/RealFft.h"

#include <array>

// Musical key from a chroma vector, with the Krumhansl-Kessler key profiles.
namespace analysis
{
using Chroma = std::array<float, 12>; // weight per pitch class, C = 0

// Index 0 is the tonic, then rising semitones.
constexpr std::array<float, 12> majorKeyProfile { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f,
                                                  2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
constexpr std::array<float, 12> minorKeyProfile { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f,
                                                  2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

// Pitch class of a frequency (nearest equal-tempered note, A4 = 440 Hz).
int pitchClassOfFrequency (float hz) noexcept;

// Where each bin of a power spectrum goes among the semitones. A bin covers
// the frequencies half a bin either side of its centre; its energy is shared
// among the semitones that range overlaps, in proportion to the overlap on the
// pitch scale. In the bass, where one bin of a short transform spans several
// semitones, this spreads the energy over the notes it may belong to instead
// of handing it all to the note nearest the bin's centre.
class SemitoneMap
{
public:
    // Semitones are MIDI notes lowestNote..highestNote (B1 to C6): the bass
    // notes up to the melody. Higher up, the partials of the notes below
    // outweigh the notes themselves.
    static constexpr int lowestNote = 35;
    static constexpr int highestNote = 84;
    static constexpr int numNotes = highestNote - lowestNote + 1;
    static constexpr int maxBins = 4097;
    static constexpr int maxShares = 4;

    // numBins bins of binHz each (bin 0 at 0 Hz); bins above maxBins are ignored.
    void prepare (int numBins, double binHz) noexcept;

    // Adds each bin's share of power[0..numBins-1] to energy[0..numNotes-1].
    void accumulate (const float* power, float* energy) const noexcept;

    // Adds the energy of each peak of power[0..numBins-1] to the note nearest
    // its frequency. A steady partial is one peak whose energy the window
    // spreads over the bins either side; shared bin by bin, that spread lands
    // on the neighbouring semitones wherever a bin is not much narrower than
    // a semitone (the bass), as notes nobody played. The peak's frequency is
    // refined by a parabola through the log power of its bin and the two
    // neighbours, and those three bins' energy goes to one note. Only peaks
    // that stand 6 dB above the median of the 17 bins around them count: the
    // little maxima of noise, drums and reverberation do not.
    void accumulatePeaks (const float* power, float* energy) const noexcept;

private:
    // Per bin, up to maxShares (note, weight) pairs.
    std::array<std::array<short, maxShares>, maxBins> notes {};
    std::array<std::array<float, maxShares>, maxBins> weights {};
    std::array<unsigned char, maxBins> shareCount {};
    int firstBin = 0, lastBin = -1;
    int bins = 0;
    double hzPerBin = 0.0;
};

// Folds the semitone energies of one spectrum into a chroma, compressed.
//
// Each note's amplitude (the root of its energy), less the partials of the
// notes below it, is taken relative to the frame's loudest note and
// compressed logarithmically, so a loud bass or kick drum counts for a few
// times, not a thousand times, more than the chord above it, and the result
// does not depend on the level. The floor every pitch class shares is removed.
void foldSemitones (const float* energy, Chroma& chroma) noexcept;

// Adds the chroma of one 2048-point magnitude spectrum (notes B1..C6)
// with the sharing and compression above. Allocates; not for the audio thread.
void accumulateChroma (Chroma& chroma, const float* magnitudes, float binHz);

struct KeyEstimate
{
    int root = -1; // tonic pitch class, -1 when the chroma holds no energy
    bool isMinor = false;
    float confidence = 0.0f; // profile score of the chosen key, at least 0
};

// Scores all 24 keys against the normalised chroma. Ties go to the lower root,
// and to major over minor on the same root.
KeyEstimate estimateKey (const Chroma& chroma) noexcept;

// The live engine's key, on the audio's own clock.
//
// The mono signal is averaged down to 8-16 kHz and cut into 4096-point frames
// (about a third of a second, a bin every 2-4 Hz) with half a frame of hop,
// so neighbouring bass notes fall into different bins. Frames quieter than
// the level gate add nothing. The chroma of the sounding frames is summed per
// segment of about two seconds of sound; every completed segment gives a new
// estimate from the last `windowSegments` segments (about 30 seconds of
// sound). Silence neither advances nor clears them: the key found before a
// pause stands through it.
//
// Because frames, segments and estimates follow the samples, not the host's
// blocks, the key and the moment it changes are the same at every block size.
class LiveKeyTracker
{
public:
    static constexpr int frameOrder = 12;
    static constexpr int frameSize = 1 << frameOrder;
    static constexpr int hopSize = frameSize / 2;
    static constexpr double segmentSeconds = 2.0;
    static constexpr int windowSegments = 15;

    LiveKeyTracker();

    // Chooses the averaging for the sample rate and restarts the frame being
    // gathered. The segments and the latest estimate are kept.
    void prepare (double sampleRate) noexcept;

    // Mono samples in order. May complete a frame and an estimate.
    void push (const float* mono, int count) noexcept;

    KeyEstimate latestEstimate() const noexcept { return estimate; }

    // The chroma of the latest sounding frame.
    const Chroma& latestFrameChroma() const noexcept { return frameChroma; }

    // Estimates made so far, and sounding frames gathered in the current segment.
    int estimatesMade() const noexcept { return estimateCount; }
    int framesInSegment() const noexcept { return segmentFrames; }

    // Samples averaged into one, and the kernel length of that averaging.
    static int decimationFor (double sampleRate) noexcept;

    // Seconds of audio between frames.
    double frameHopSeconds() const noexcept { return hopSize * decimation / sampleRate; }

private:
    void analyseFrame() noexcept;
    void finishSegment() noexcept;

    static constexpr int maxDecimation = 64;
    static constexpr int maxTaps = 3 * maxDecimation - 2;

    RealFft fft { frameOrder };
    SemitoneMap semitones;
    std::array<float, frameSize> window {};
    std::array<float, maxTaps> kernel {};
    static constexpr int chunkSize = 256;
    std::array<float, maxTaps + chunkSize> input {}; // the taps before a chunk, then the chunk
    std::array<float, frameSize> decimated {};       // circular
    std::array<float, frameSize / 2 + 1> power {};
    std::array<float, SemitoneMap::numNotes> energy {};

    std::array<Chroma, windowSegments> segments {};
    Chroma segmentSum {};
    Chroma frameChroma {};

    double sampleRate = 44100.0;
    int decimation = 4;
    int taps = 10;
    int phase = 0;
    int decimatedPosition = 0;
    int untilFrame = frameSize;
    float gateEnergy = 0.0f; // a frame's mean square at the level gate
    int segmentLength = 11;  // frames per segment
    int segmentFrames = 0;
    int segmentsStored = 0;
    int nextSegment = 0;
    int estimateCount = 0;
    KeyEstimate estimate;

    JUCE_DECLARE_NON_COPYABLE (LiveKeyTracker)
};
} // namespace analysis
