#include "analysis/TempoEstimation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace analysis
{
bool lagCorrelation (const float* series, int count, int lag, float& correlation) noexcept
{
    double saa = 0.0, sab = 0.0, sbb = 0.0;

    for (int i = 0; i + lag < count; ++i)
    {
        const double a = series[i];
        const double b = series[i + lag];
        saa += a * a;
        sab += a * b;
        sbb += b * b;
    }

    if (saa <= 0.0001 || sbb <= 0.0001)
        return false;

    correlation = (float) (sab / std::sqrt (sbb * saa));
    return true;
}

//==============================================================================
TempoSearch::TempoSearch() = default;

namespace
{
    // A light 1-2-1 smoothing with the mean taken off, into a transform's
    // zero-padded input; returns the mean.
    double smoothInto (const float* onsets, int count, float* series, int size) noexcept
    {
        double mean = 0.0;
        for (int i = 0; i < count; ++i)
            mean += onsets[i];
        mean /= count;

        for (int i = 0; i < count; ++i)
        {
            const auto previous = i > 0 ? onsets[i - 1] : onsets[i];
            const auto next = i + 1 < count ? onsets[i + 1] : onsets[i];
            series[i] = (float) (0.25 * previous + 0.5 * onsets[i] + 0.25 * next - mean);
        }
        std::fill (series + count, series + size, 0.0f);
        return mean;
    }

    double energyOf (const float* series, int count) noexcept
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += (double) series[i] * series[i];
        return sum;
    }
}

void TempoSearch::begin (const float* onsets, int countIn, double entrySecondsIn, const float* lowOnsets,
                         const float* midOnsets) noexcept
{
    stage = Stage::idle;
    estimate = {};
    hasBands = false;

    if (countIn < 8 || ! (entrySecondsIn > 0.0))
        return;

    // The latest entries, when there are more than fit.
    count = std::min (countIn, maxEntries);
    const auto skipped = countIn - count;
    onsets += skipped;
    entrySeconds = entrySecondsIn;

    // A click's rise lands in one entry or spreads over two, depending on where
    // it falls within a hop, so the raw series of a steady pulse is a comb of
    // spikes whose correlation jumps between neighbouring lags. A light 1-2-1
    // smoothing turns each spike into a small hill: the correlation peaks become
    // round enough to compare and to interpolate. The mean goes, so that a
    // busy but aperiodic signal (noise) correlates with nothing.
    seriesMean = smoothInto (onsets, count, forward.input(), forward.size());

    if (lowOnsets != nullptr && midOnsets != nullptr)
    {
        smoothInto (lowOnsets + skipped, count, forwardLow.input(), forwardLow.size());
        smoothInto (midOnsets + skipped, count, forwardMid.input(), forwardMid.size());
        // Bands without onsets skip the backbeat, not its steps: a search
        // takes as many hops whatever the sound.
        bandNorm = std::sqrt (energyOf (forwardLow.input(), count) * energyOf (forwardMid.input(), count));
        hasBands = true;
    }

    stage = Stage::transform;
}

bool TempoSearch::step() noexcept
{
    switch (stage)
    {
        case Stage::idle: return true;

        case Stage::transform:
        {
            // Zero-padded to twice the series, so the circular correlation of
            // the transform is the plain one.
            const auto* spectrum = forward.perform();
            auto* product = inverse.input();
            for (int k = 0; k <= forward.size() / 2; ++k)
                product[k] = std::norm (spectrum[k]);
            stage = Stage::correlate;
            return false;
        }

        case Stage::correlate:
        {
            const auto* raw = inverse.perform();
            const auto energy = (double) raw[0];
            if (! (energy > 1.0e-12))
            {
                estimate = {};
                stage = Stage::idle;
                return true;
            }

            // Each lag's sum is over count - lag products; scaled back to a
            // full count, the correlation of a steady pulse stays near 1 at
            // every multiple of its period instead of fading with the lag.
            for (int lag = 0; lag < count; ++lag)
                correlation[(size_t) lag] = (float) (raw[lag] / energy * count / (double) (count - lag));
            stage = hasBands ? Stage::transformLow : Stage::choose;
            return false;
        }

        case Stage::transformLow:
            lowSpectrum = forwardLow.perform();
            stage = Stage::transformMid;
            return false;

        case Stage::transformMid:
        {
            // The cross spectrum, whose inverse at lag k is the sum of
            // low[i] * mid[i + k] (k < 0 from the end of the output).
            const auto* mid = forwardMid.perform();
            auto* product = inverse.input();
            for (int k = 0; k <= forwardMid.size() / 2; ++k)
                product[k] = std::conj (lowSpectrum[k]) * mid[k];
            stage = Stage::crossCorrelate;
            return false;
        }

        case Stage::crossCorrelate:
        {
            const auto* raw = inverse.perform();
            const auto size = inverse.size();
            for (int k = 0; k < size; ++k)
                cross[(size_t) k] = (float) (raw[k] / (std::max (bandNorm, 1.0e-12) * size));
            stage = Stage::choose;
            return false;
        }

        case Stage::choose:
            choose();
            stage = Stage::idle;
            return true;
    }

    return true;
}

double TempoSearch::correlationAt (int lag) const noexcept
{
    return lag >= 1 && lag < count ? (double) correlation[(size_t) lag] : 0.0;
}

double TempoSearch::peakAround (double lag, int reach) const noexcept
{
    const auto centre = (int) std::lround (lag);
    auto best = -1.0;
    for (int candidate = centre - reach; candidate <= centre + reach; ++candidate)
        best = std::max (best, correlationAt (candidate));
    return best;
}

int TempoSearch::peakNear (int lag, int lowest, int highest) const noexcept
{
    int best = -1;
    for (int candidate = std::max (lag - 1, lowest); candidate <= std::min (lag + 1, highest); ++candidate)
        if (best < 0 || correlationAt (candidate) > correlationAt (best))
            best = candidate;
    return best;
}

double TempoSearch::interpolatedPeak (int lag) const noexcept
{
    const auto before = correlationAt (lag - 1), peak = correlationAt (lag), after = correlationAt (lag + 1);
    const auto curvature = before - 2.0 * peak + after;
    if (curvature >= 0.0)
        return lag;
    return lag + std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5);
}

bool TempoSearch::pulsesAlike (double period) const noexcept
{
    // The smoothed onsets folded over one period: the mean strength at each
    // phase. The strongest phase is the pulse; the phase half a period later
    // holds the pulse of the tempo twice as fast, if there is one.
    const auto* series = forward.input();
    const auto phases = (int) std::ceil (period);
    if (phases < 4 || 2.0 * period > count)
        return false;

    auto strengthAt = [&] (double phase)
    {
        double sum = 0.0;
        int taken = 0;
        for (auto position = phase; position < count - 0.5; position += period, ++taken)
            sum += series[(int) std::lround (position)] + seriesMean;
        return taken > 0 ? sum / taken : 0.0;
    };

    int strongest = 0;
    auto strongestValue = strengthAt (0);
    for (int phase = 1; phase < phases; ++phase)
        if (const auto value = strengthAt (phase); value > strongestValue)
        {
            strongestValue = value;
            strongest = phase;
        }

    if (! (strongestValue > 0.0))
        return false;

    // The strongest phase is a whole entry, the half-way point generally is
    // not, and an onset is only two or three entries wide: the half-way pulse
    // is read at and around its exact place, half an entry apart.
    auto other = 0.0;
    for (int offset = -2; offset <= 2; ++offset)
        other = std::max (other, strengthAt (std::fmod (strongest + 0.5 * period + 0.5 * offset, period)));

    // Accents a tenth apart or less are heard as one steady pulse.
    return other >= 0.9 * strongestValue;
}

double TempoSearch::crossAt (double lag) const noexcept
{
    // Like peakAround: the best of the nearest whole lag and its neighbours,
    // each sum scaled back to a full count.
    const auto centre = (int) std::lround (lag);
    const auto size = (int) cross.size();
    auto best = -1.0;
    for (int k = centre - 1; k <= centre + 1; ++k)
        if (std::abs (k) < count)
            best =
                std::max (best, (double) cross[(size_t) ((k + size) % size)] * count / (double) (count - std::abs (k)));
    return best;
}

bool TempoSearch::backbeatAt (double beatPeriod) const noexcept
{
    // Kick and snare one beat apart, either way round, by a clear margin more
    // than two beats apart, where a backbeat puts kick on kick and snare on
    // snare (and where the slower candidate would have its own backbeat).
    auto apart = [this] (double lag)
    {
        return 0.5 * (crossAt (lag) + crossAt (-lag));
    };
    constexpr double margin = 0.1;
    return apart (beatPeriod) - apart (2.0 * beatPeriod) > margin;
}

void TempoSearch::choose() noexcept
{
    estimate = {};

    // The preference: a bell over the octaves around 120 BPM, one octave
    // either side down to 0.61.
    constexpr double centreBpm = 120.0, spreadOctaves = 1.0;
    constexpr int harmonics = 4;

    const auto shortestLag = std::max (2, (int) std::floor (60.0 / fastestBpm / entrySeconds));
    const auto longestLag = std::min ((int) std::ceil (60.0 / slowestBpm / entrySeconds), count / 2);
    if (longestLag <= shortestLag)
        return;

    // Multiples are read only where at least a quarter of the series overlaps.
    const auto usableLag = count * 3 / 4;

    double bestScore = 0.0;
    int bestLag = -1;
    for (int lag = shortestLag; lag <= longestLag; ++lag)
    {
        double evidence = 0.0;
        int used = 0;
        for (int h = 1; h <= harmonics && h * lag + h / 2 < usableLag; ++h, ++used)
            evidence += peakAround ((double) h * lag, h / 2);
        if (used == 0)
            continue;

        const auto bpm = 60.0 / (lag * entrySeconds);
        const auto octaves = std::log2 (bpm / centreBpm) / spreadOctaves;
        const auto score = evidence / used * std::exp (-0.5 * octaves * octaves);

        if (score > bestScore)
        {
            bestScore = score;
            bestLag = lag;
        }
    }

    if (bestLag < 0)
        return;

    const auto beatLag = peakNear (bestLag, shortestLag, longestLag);
    const auto confidence = correlationAt (beatLag);
    if (! (confidence > acceptance))
        return;

    // A whole lag is too coarse a period (one entry is 3 % of a beat at
    // 174 BPM), so the peak is placed between lags by a parabola. The peaks at
    // two, three... beats carry the same period with the same absolute error,
    // so each one found divides the error again; they are followed as far as
    // the series allows and as long as they stand out.
    auto period = interpolatedPeak (beatLag);

    for (int beats = 2;; ++beats)
    {
        const auto predicted = period * beats;
        const auto lag = peakNear ((int) std::lround (predicted), 2, usableLag);
        if (lag < 0 || lag + 1 >= usableLag || std::abs (lag - predicted) > 1.0
            || correlationAt (lag) < 0.5 * confidence)
            break;

        const auto peak = interpolatedPeak (lag);
        if (std::abs (peak - predicted) > 1.0)
            break;

        period = peak / beats;
    }

    auto chosenConfidence = confidence;
    if (60.0 / (0.5 * period * entrySeconds) <= fastestBpm
        && (pulsesAlike (period) || (hasBands && bandNorm > 1.0e-12 && backbeatAt (0.5 * period))))
    {
        period *= 0.5;
        chosenConfidence = correlationAt (peakNear ((int) std::lround (period), shortestLag, longestLag));
    }
    // Kick and snare a slow beat apart, and not at the pulse: the pulse is the hats'.
    else if (60.0 / (2.0 * period * entrySeconds) >= slowestBpm && hasBands && bandNorm > 1.0e-12
             && ! backbeatAt (period) && backbeatAt (2.0 * period))
    {
        period *= 2.0;
        chosenConfidence = correlationAt (peakNear ((int) std::lround (period), shortestLag, longestLag));
    }

    const auto bpm = 60.0 / (period * entrySeconds);
    estimate = { (float) std::clamp (bpm, slowestBpm, fastestBpm), (float) std::clamp (chosenConfidence, 0.0, 1.0) };
}

TempoEstimate estimateTempo (const float* onsets, int count, double entrySeconds, const float* lowOnsets,
                             const float* midOnsets)
{
    auto search = std::make_unique<TempoSearch>();
    search->begin (onsets, count, entrySeconds, lowOnsets, midOnsets);
    while (! search->step()) {}
    return search->result();
}

//==============================================================================
OnsetTempoTracker::OnsetTempoTracker()
{
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * (float) std::cos (6.283185307179586 * i / frameSize);

    prepare (sampleRate);
}

int OnsetTempoTracker::decimationFor (double rate) noexcept
{
    int factor = 1;
    while (rate / factor >= 35000.0 && factor < 64)
        factor *= 2;
    return factor;
}

int OnsetTempoTracker::hopSamplesFor (double rate) noexcept
{
    const auto onsetRate = rate / decimationFor (rate);
    return std::clamp ((int) std::lround (onsetRate * 256.0 / 22050.0), 16, frameSize);
}

void OnsetTempoTracker::prepare (double rate) noexcept
{
    sampleRate = rate;
    decimation = decimationFor (rate);
    hop = hopSamplesFor (rate);

    // Bands of a sixth of an octave from 40 Hz to 11 kHz (or near the top of
    // the band the rate allows), at least one bin each.
    const auto onsetRate = rate / decimation;
    const auto binHz = onsetRate / frameSize;
    const auto top = std::min (11000.0, 0.45 * onsetRate);
    numBands = 0;
    bandEdges[0] = std::max (1, (int) std::lround (40.0 / binHz));
    for (auto edgeHz = 40.0; numBands < maxBands;)
    {
        edgeHz *= std::pow (2.0, 1.0 / 6.0);
        const auto edge =
            std::min (std::max (bandEdges[(size_t) numBands] + 1, (int) std::lround (edgeHz / binHz)), frameSize / 2);
        if (edge <= bandEdges[(size_t) numBands] || edgeHz > top)
            break;
        bandEdges[(size_t) ++numBands] = edge;
    }

    // The kick's bands and the snare's, by their centres.
    lowBandsEnd = midBandsBegin = midBandsEnd = 0;
    for (int b = 0; b < numBands; ++b)
    {
        const auto centreHz = 0.5 * (bandEdges[(size_t) b] + bandEdges[(size_t) b + 1]) * binHz;
        if (centreHz < 150.0)
            lowBandsEnd = b + 1;
        if (centreHz < 200.0)
            midBandsBegin = b + 1;
        if (centreHz < 5000.0)
            midBandsEnd = b + 1;
    }

    holdSamples = (int) std::lround (silenceHoldSeconds * rate);
    referenceDecay = (float) std::pow (0.5, entrySeconds() / 10.0);
    history.fill (0.0f);
    historyPosition = 0;
    decimationSum = 0.0f;
    decimationCount = 0;
    samplesUntilHop = hop;
    samplesSinceAnalysed = holdSamples + 1;
}

void OnsetTempoTracker::push (const float* mono, int count, bool blockAnalysed) noexcept
{
    // The silence hold counts input samples, whatever the decimation.
    samplesSinceAnalysed = blockAnalysed ? 0 : std::min (samplesSinceAnalysed + count, holdSamples + 1);
    const auto recording = samplesSinceAnalysed <= holdSamples;

    for (int i = 0; i < count; ++i)
    {
        decimationSum += mono[i];
        if (++decimationCount < decimation)
            continue;

        history[(size_t) historyPosition] = decimationSum / (float) decimation;
        historyPosition = (historyPosition + 1) & (frameSize - 1);
        decimationSum = 0.0f;
        decimationCount = 0;

        if (--samplesUntilHop == 0)
        {
            samplesUntilHop = hop;
            if (recording)
                analyseHop();
        }
        else if (samplesUntilHop == hop / 2 && recording && ! search.finished())
        {
            // One step of a search per entry, half a hop after it: with small
            // host blocks a step's transform and the hop's own never land in
            // the same block.
            if (search.step())
                estimate = search.result();
        }
    }
}

void OnsetTempoTracker::analyseHop() noexcept
{
    // Unroll the circular history, oldest sample first, through the window.
    auto* frame = fft.input();
    for (int i = 0; i < frameSize; ++i)
        frame[i] = history[(size_t) ((historyPosition + i) & (frameSize - 1))] * window[(size_t) i];

    fft.perform();
    fft.powerSpectrum (power.data(), frameSize / 2 + 1);

    std::array<float, maxBands> bandPower {};
    float total = 0.0f;
    for (int b = 0; b < numBands; ++b)
    {
        float sum = 0.0f;
        for (int k = bandEdges[(size_t) b]; k < bandEdges[(size_t) b + 1]; ++k)
            sum += power[(size_t) k];
        bandPower[(size_t) b] = sum;
        total += sum;
    }

    // The floor follows the loudest recent frame down slowly, 70 dB below it:
    // bands far under the music (the empty top of a bass line) stay on the
    // floor instead of turning their numerical noise into onsets.
    reference = std::max (total, reference * referenceDecay);
    const auto floor = std::max (reference * 1.0e-7f, 1.0e-30f);

    // A rise smaller than this (in natural log units of power, about 1 dB) is
    // the jitter of a steady sound, not an onset: a band whose edge cuts
    // through a tone's peak sees its power wobble with the hop's phase.
    constexpr float smallestRise = 0.25f;

    // Each band's rise is taken over the highest of its last few levels, not
    // the last one alone: where a sustained sound's band levels flicker from
    // hop to hop (noise, a breathy or dense pad, a room), some band rises at
    // nearly every hop, and summed over the bands the flicker drowns a soft
    // note's attack. Above the recent peak a flicker seldom rises, while a
    // new note still does.
    float onset = 0.0f, low = 0.0f, mid = 0.0f;
    const auto next = (newestLevels + 1) % levelMemory;
    for (int b = 0; b < numBands; ++b)
    {
        const auto level = std::log (bandPower[(size_t) b] + floor);
        auto before = recentLevels[(size_t) newestLevels][(size_t) b];
        for (int h = 1; h < levelsKept; ++h)
            before =
                std::max (before, recentLevels[(size_t) ((newestLevels - h + levelMemory) % levelMemory)][(size_t) b]);
        const auto rise = std::max (level - before - smallestRise, 0.0f);
        recentLevels[(size_t) next][(size_t) b] = level;
        onset += rise;
        if (b < lowBandsEnd)
            low += rise;
        else if (b >= midBandsBegin && b < midBandsEnd)
            mid += rise;
    }
    newestLevels = next;

    if (levelsKept > 0)
        addEntry (onset, low, mid);
    else
        addEntry (0.0f, 0.0f, 0.0f);
    levelsKept = std::min (levelsKept + 1, levelMemory);
}

int OnsetTempoTracker::onsetsInTimeOrder (Entries& destination, Entries* low, Entries* mid) const noexcept
{
    const auto oldest = (onsetWriteIndex - entriesWritten + ringSize) % ringSize;
    for (int i = 0; i < entriesWritten; ++i)
    {
        const auto from = (size_t) ((oldest + i) % ringSize);
        destination[(size_t) i] = onsetHistory[from];
        if (low != nullptr)
            (*low)[(size_t) i] = lowHistory[from];
        if (mid != nullptr)
            (*mid)[(size_t) i] = midHistory[from];
    }
    return entriesWritten;
}

void OnsetTempoTracker::addEntry (float onset, float low, float mid) noexcept
{
    onsetHistory[(size_t) onsetWriteIndex] = onset;
    lowHistory[(size_t) onsetWriteIndex] = low;
    midHistory[(size_t) onsetWriteIndex] = mid;
    onsetWriteIndex = (onsetWriteIndex + 1) % ringSize;
    entriesWritten = std::min (entriesWritten + 1, ringSize);
    ++sinceSearch;
    ++entriesTotal;

    // A search under way goes on between hops (push); the next begins when it is done.
    if (! search.finished())
        return;

    const auto due = searchCount == 0 ? entriesWritten >= firstSearchEntries : sinceSearch >= searchInterval;
    if (! due)
        return;

    const auto entries = onsetsInTimeOrder (ordered, &lowOrdered, &midOrdered);
    search.begin (ordered.data(), entries, entrySeconds(), lowOrdered.data(), midOrdered.data());
    sinceSearch = 0;
    ++searchCount;
}
} // namespace analysis
