#include "analysis/KeyEstimation.h"

#include "analysis/SpectrumTransform.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace analysis
{
int pitchClassOfFrequency (float hz) noexcept
{
    const auto midiPitch = (int) std::round (12.0f * std::log2 (hz / 440.0f) + 69.0f);
    return ((midiPitch % 12) + 12) % 12;
}

//==============================================================================
void SemitoneMap::prepare (int binCount, double binHz) noexcept
{
    shareCount.fill (0);
    firstBin = 0;
    lastBin = -1;
    bins = 0;
    hzPerBin = 0.0;

    if (! (binHz > 0.0) || binCount <= 0)
        return;

    const auto pitchOf = [] (double hz)
    {
        return 12.0 * std::log2 (hz / 440.0) + 69.0;
    };
    const auto lowestPitch = lowestNote - 0.5, highestPitch = highestNote + 0.5;
    binCount = std::min (binCount, maxBins);
    bins = binCount;
    hzPerBin = binHz;

    for (int k = 1; k < binCount; ++k)
    {
        const auto low = pitchOf ((k - 0.5) * binHz);
        const auto high = pitchOf ((k + 0.5) * binHz);
        if (high <= lowestPitch)
            continue;
        if (low >= highestPitch)
            break;

        const auto width = high - low;
        auto& count = shareCount[(size_t) k];
        for (int note = std::max (lowestNote, (int) std::floor (low + 0.5)); note <= highestNote && count < maxShares;
             ++note)
        {
            const auto overlap = std::min (high, note + 0.5) - std::max (low, note - 0.5);
            if (note - 0.5 >= high)
                break;
            if (overlap <= 0.0)
                continue;

            notes[(size_t) k][count] = (short) (note - lowestNote);
            weights[(size_t) k][count] = (float) (overlap / width);
            ++count;
        }

        if (count > 0)
        {
            if (lastBin < 0)
                firstBin = k;
            lastBin = k;
        }
    }
}

void SemitoneMap::accumulate (const float* power, float* energy) const noexcept
{
    for (int k = firstBin; k <= lastBin; ++k)
    {
        const auto p = power[k];
        const auto& binNotes = notes[(size_t) k];
        const auto& binWeights = weights[(size_t) k];
        for (int s = 0; s < shareCount[(size_t) k]; ++s)
            energy[binNotes[(size_t) s]] += binWeights[(size_t) s] * p;
    }
}

void SemitoneMap::accumulatePeaks (const float* power, float* energy) const noexcept
{
    if (lastBin < 0)
        return;

    // Peaks centred a bin beyond the notes' range may still refine into it.
    const auto first = std::max (1, firstBin - 1), last = std::min (bins - 2, lastBin + 1);
    const auto toPitch = 12.0 / std::log (2.0);
    const auto pitchOfBinZero = 69.0 - 12.0 * std::log2 (440.0 / hzPerBin);
    constexpr float tiny = 1.0e-30f;

    // The Hann window's highest side lobe lies 31.5 dB under its main lobe:
    // peaks 30 dB or more under the frame's strongest may be side lobes of
    // it (or noise), not partials.
    float strongest = 0.0f;
    for (int k = first; k <= last; ++k)
        strongest = std::max (strongest, power[k]);
    const auto floor = strongest * 1.0e-3f;

    // A partial stands out of the spectrum around it; the little maxima of noise,
    // of a drum's or a breath's broad spectrum and of reverberation barely do. A peak
    // counts when it is 6 dB or more above the median of the bins around it (half a
    // semitone or more either side in the bass, a few hertz everywhere), so that a
    // flat spread of unplayed pitch classes does not blur the chroma.
    constexpr int reach = 8;
    const auto standsOut = [power, this] (int k)
    {
        std::array<float, 2 * reach + 1> around {};
        int n = 0;
        for (int j = std::max (0, k - reach); j <= std::min (bins - 1, k + reach); ++j)
            around[(size_t) n++] = power[j];
        const auto middle = around.begin() + n / 2;
        std::nth_element (around.begin(), middle, around.begin() + n);
        return power[k] > 3.98f * *middle;
    };

    for (int k = first; k <= last; ++k)
    {
        const auto below = power[k - 1], centre = power[k], above = power[k + 1];
        if (! (centre > below && centre >= above) || centre <= floor || ! standsOut (k))
            continue;

        const auto a = std::log (below + tiny), b = std::log (centre + tiny), c = std::log (above + tiny);
        const auto curvature = a - 2.0f * b + c;
        const auto offset = curvature < 0.0f ? std::clamp (0.5f * (a - c) / curvature, -0.5f, 0.5f) : 0.0f;
        const auto pitch = pitchOfBinZero + toPitch * std::log ((double) k + offset);
        const auto note = (int) std::lround (pitch);
        if (note >= lowestNote && note <= highestNote)
            energy[note - lowestNote] += below + centre + above;
    }
}

void foldSemitones (const float* energy, Chroma& chroma) noexcept
{
    // Every note also sounds its twelfth (third harmonic, a fifth up) and its
    // seventeenth (fifth harmonic, a major third up). Left in, they pull the
    // key a fifth up or towards the relative minor; half of the amplitude of
    // the notes a twelfth and (less) a seventeenth below is taken off first.
    constexpr float twelfth = 0.5f, seventeenth = 0.35f;

    // The bass line below C3 repeats the chord roots the chords above already
    // carry; at full weight it would outvote them.
    constexpr int bassTop = 48;
    constexpr float bassWeight = 0.5f;

    // Amplitudes relative to the loudest note, compressed: 3 * x + 1 under a
    // logarithm keeps the order of loud notes while quiet ones still count.
    constexpr float compression = 3.0f;

    std::array<float, SemitoneMap::numNotes> amplitude {}, salience {};
    for (int n = 0; n < SemitoneMap::numNotes; ++n)
        amplitude[(size_t) n] = std::sqrt (std::max (energy[n], 0.0f));

    float loudest = 0.0f;
    for (int n = 0; n < SemitoneMap::numNotes; ++n)
    {
        auto a = amplitude[(size_t) n];
        if (n >= 19)
            a -= twelfth * amplitude[(size_t) (n - 19)];
        if (n >= 28)
            a -= seventeenth * amplitude[(size_t) (n - 28)];
        if (n + SemitoneMap::lowestNote < bassTop)
            a *= bassWeight;
        salience[(size_t) n] = std::max (a, 0.0f);
        loudest = std::max (loudest, salience[(size_t) n]);
    }

    if (! (loudest > 1.0e-10f) || ! std::isfinite (loudest))
        return;

    const auto scale = compression / loudest;
    Chroma frame {};
    for (int n = 0; n < SemitoneMap::numNotes; ++n)
        frame[(size_t) ((SemitoneMap::lowestNote + n) % 12)] += std::log1p (scale * salience[(size_t) n]);

    // What every pitch class holds (leakage, noise, the compressed floor) says
    // nothing about the key; left in, it would favour the minor profile, whose
    // values sum higher than the major one's.
    const auto common = *std::min_element (frame.begin(), frame.end());
    for (size_t pc = 0; pc < 12; ++pc)
        chroma[pc] += frame[pc] - common;
}

void accumulateChroma (Chroma& chroma, const float* magnitudes, float binHz)
{
    auto map = std::make_unique<SemitoneMap>();
    map->prepare (numBins, binHz);

    std::array<float, numBins> power {};
    for (int k = 0; k < numBins; ++k)
        power[(size_t) k] = magnitudes[k] * magnitudes[k];

    std::array<float, SemitoneMap::numNotes> energy {};
    map->accumulate (power.data(), energy.data());
    foldSemitones (energy.data(), chroma);
}

//==============================================================================
KeyEstimate estimateKey (const Chroma& chroma) noexcept
{
    float total = 0.0f;
    for (auto value : chroma)
        total += value;

    if (total < 0.0001f)
        return {};

    Chroma normalised;
    for (size_t i = 0; i < 12; ++i)
        normalised[i] = chroma[i] / total;

    KeyEstimate best;
    float bestScore = -1.0f;

    for (int root = 0; root < 12; ++root)
    {
        float major = 0.0f, minor = 0.0f;
        for (int i = 0; i < 12; ++i)
        {
            const auto degree = (size_t) ((i - root + 12) % 12);
            major += normalised[(size_t) i] * majorKeyProfile[degree];
            minor += normalised[(size_t) i] * minorKeyProfile[degree];
        }

        if (major > bestScore)
        {
            bestScore = major;
            best.root = root;
            best.isMinor = false;
        }
        if (minor > bestScore)
        {
            bestScore = minor;
            best.root = root;
            best.isMinor = true;
        }
    }

    best.confidence = std::max (bestScore, 0.0f);
    return best;
}

//==============================================================================
LiveKeyTracker::LiveKeyTracker()
{
    // Hann window; its scale does not matter, the chroma is relative.
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * (float) std::cos (6.283185307179586 * i / frameSize);

    prepare (sampleRate);
}

int LiveKeyTracker::decimationFor (double rate) noexcept
{
    int factor = 1;
    while (rate / factor >= 16000.0 && factor < maxDecimation)
        factor *= 2;
    return factor;
}

void LiveKeyTracker::prepare (double rate) noexcept
{
    sampleRate = rate;
    decimation = decimationFor (rate);

    // Three moving averages of the decimation's length in a row: a short,
    // cheap low-pass whose nulls sit on the multiples of the new rate, so what
    // would fold back onto the notes below 2.1 kHz is 35-40 dB down.
    taps = 3 * decimation - 2;
    kernel.fill (0.0f);
    std::array<float, maxTaps> scratch {};
    kernel[0] = 1.0f;
    int length = 1;
    for (int pass = 0; pass < 3; ++pass)
    {
        scratch.fill (0.0f);
        for (int i = 0; i < length; ++i)
            for (int j = 0; j < decimation; ++j)
                scratch[(size_t) (i + j)] += kernel[(size_t) i] / (float) decimation;
        length += decimation - 1;
        kernel = scratch;
    }

    const auto decimatedRate = rate / decimation;
    semitones.prepare (frameSize / 2 + 1, decimatedRate / frameSize);

    // Frames at the -60 dB floor of the analysis hold no music; as a mean
    // square of the Hann-weighted frame.
    const auto gateRms = std::pow (10.0, -60.0 / 20.0);
    gateEnergy = (float) (gateRms * gateRms * 0.375);

    segmentLength = std::max (1, (int) std::lround (segmentSeconds / (hopSize / decimatedRate)));

    input.fill (0.0f);
    decimated.fill (0.0f);
    phase = 0;
    decimatedPosition = 0;

    // At 44.1 kHz and its multiples and halves a frame hop is a whole number
    // of the tempo tracker's hops, so frames would complete on the very samples
    // where the tempo tracker transforms too. A quarter of its hop later, the
    // two heaviest jobs of the engine fall in different blocks when the host's
    // blocks are small.
    untilFrame = frameSize + frameSize / 128;
}

void LiveKeyTracker::push (const float* mono, int count) noexcept
{
    // The averaging runs on a straight buffer: the last taps - 1 samples of
    // the previous chunk, then the chunk. Only every decimation-th sample
    // completes an average, so the work per sample is one copy.
    const auto history = taps - 1;
    for (int done = 0; done < count;)
    {
        const auto chunk = std::min (count - done, chunkSize);
        std::copy (mono + done, mono + done + chunk, input.begin() + history);

        for (auto i = decimation - 1 - phase; i < chunk; i += decimation)
        {
            // input[i .. i + taps) is the latest `taps` samples, oldest first;
            // the kernel is symmetric.
            const auto* latest = input.data() + i;
            float sum = 0.0f;
            for (int t = 0; t < taps; ++t)
                sum += kernel[(size_t) t] * latest[t];

            decimated[(size_t) decimatedPosition] = sum;
            decimatedPosition = (decimatedPosition + 1) & (frameSize - 1);

            if (--untilFrame == 0)
            {
                untilFrame = hopSize;
                analyseFrame();
            }
        }

        phase = (phase + chunk) % decimation;
        std::copy (input.begin() + chunk, input.begin() + chunk + history, input.begin());
        done += chunk;
    }
}

void LiveKeyTracker::analyseFrame() noexcept
{
    auto* frame = fft.input();
    double sumSquares = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        const auto x = decimated[(size_t) ((decimatedPosition + i) & (frameSize - 1))] * window[(size_t) i];
        frame[i] = x;
        sumSquares += (double) x * x;
    }

    if (sumSquares / frameSize <= gateEnergy)
        return;

    fft.perform();
    fft.powerSpectrum (power.data(), frameSize / 2 + 1);

    energy.fill (0.0f);
    semitones.accumulatePeaks (power.data(), energy.data());
    frameChroma.fill (0.0f);
    foldSemitones (energy.data(), frameChroma);
    for (size_t pc = 0; pc < 12; ++pc)
        segmentSum[pc] += frameChroma[pc];

    if (++segmentFrames >= segmentLength)
        finishSegment();
}

void LiveKeyTracker::finishSegment() noexcept
{
    segments[(size_t) nextSegment] = segmentSum;
    nextSegment = (nextSegment + 1) % windowSegments;
    segmentsStored = std::min (segmentsStored + 1, windowSegments);
    segmentSum.fill (0.0f);
    segmentFrames = 0;

    Chroma windowSum {};
    for (int s = 0; s < segmentsStored; ++s)
        for (size_t pc = 0; pc < 12; ++pc)
            windowSum[pc] += segments[(size_t) s][pc];

    const auto common = *std::min_element (windowSum.begin(), windowSum.end());
    for (auto& value : windowSum)
        value -= common;

    estimate = estimateKey (windowSum);
    ++estimateCount;
}
} // namespace analysis
