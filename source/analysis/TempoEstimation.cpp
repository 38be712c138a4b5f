#include "analysis/TempoEstimation.h"

#include <algorithm>
#include <cmath>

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

namespace
{
// Correlations by lag, worked out on first use.
class LagCorrelations
{
public:
    LagCorrelations (const float* seriesIn, int countIn) noexcept : series (seriesIn), count (countIn) {}

    // 0 where the correlation is undefined.
    double at (int lag) noexcept
    {
        if (lag < 1 || lag >= (int) values.size() || lag >= count)
            return 0.0;

        const auto index = (size_t) lag;
        if (! known[index])
        {
            float c = 0.0f;
            values[index] = lagCorrelation (series, count, lag, c) ? c : 0.0f;
            known[index] = true;
        }
        return values[index];
    }

    // The lag with the highest correlation among lag - 1, lag and lag + 1,
    // kept within [lowest, highest].
    int peakNear (int lag, int lowest, int highest) noexcept
    {
        int best = -1;
        for (int candidate = std::max (lag - 1, lowest); candidate <= std::min (lag + 1, highest); ++candidate)
            if (best < 0 || at (candidate) > at (best))
                best = candidate;
        return best;
    }

    // A peak's weight: the correlations at lag - 1, lag and lag + 1 together.
    // A period that falls between two whole lags splits its peak over both,
    // so one correlation alone would undersell it.
    double massAround (int lag) noexcept { return at (lag - 1) + at (lag) + at (lag + 1); }

    // Peak position between whole lags, from a parabola through the
    // correlations at lag - 1, lag and lag + 1.
    double interpolatedPeak (int lag) noexcept
    {
        const auto before = at (lag - 1), peak = at (lag), after = at (lag + 1);
        const auto curvature = before - 2.0 * peak + after;
        if (curvature >= 0.0)
            return lag;
        return lag + std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5);
    }

private:
    const float* series;
    int count;
    std::array<float, OnsetTempoTracker::maxLag + 2> values {};
    std::array<bool, OnsetTempoTracker::maxLag + 2> known {};
};
} // namespace

TempoEstimate estimateTempo (const float* onsets, int count, double entrySeconds) noexcept
{
    constexpr double slowestBpm = 60.0, fastestBpm = 200.0;
    constexpr float acceptance = 0.3f;

    if (count < 4 || ! (entrySeconds > 0.0))
        return {};

    // A click's rise lands in one entry or spreads over two, depending on where
    // it falls within a hop, so the raw series of a steady pulse is a comb of
    // spikes whose correlation jumps between neighbouring lags. A light 1-2-1
    // smoothing turns each spike into a small hill: the correlation peaks become
    // round enough to compare and to interpolate.
    count = std::min (count, OnsetTempoTracker::ringSize);
    std::array<float, OnsetTempoTracker::ringSize> smoothed;
    for (int i = 0; i < count; ++i)
    {
        const auto previous = i > 0 ? onsets[i - 1] : 0.0f;
        const auto next = i + 1 < count ? onsets[i + 1] : 0.0f;
        smoothed[(size_t) i] = 0.25f * previous + 0.5f * onsets[i] + 0.25f * next;
    }

    // Lags beyond maxLag are never used, and every lag used has a neighbour above it.
    const auto lagLimit = std::min (OnsetTempoTracker::maxLag, count - 2);

    // Every whole tempo from 60 to 200 BPM truncates to a lag in this range, and
    // every lag in it is reached by some whole tempo.
    const auto longestLag = std::min ((int) ((60.0 / slowestBpm) / entrySeconds), lagLimit);
    const auto shortestLag = std::max ((int) ((60.0 / fastestBpm) / entrySeconds), 2);

    if (longestLag < shortestLag)
        return {};

    LagCorrelations correlations (smoothed.data(), count);

    // Longest lag first, so on equal correlation the slower tempo wins.
    double best = 0.0;
    int bestLag = -1;
    for (int lag = longestLag; lag >= shortestLag; --lag)
    {
        if (correlations.at (lag) > best)
        {
            best = correlations.at (lag);
            bestLag = lag;
        }
    }

    if (bestLag < 0 || best <= acceptance)
        return {};

    // A steady pulse correlates almost as well at two or three beats as at one,
    // and the search above then settles on whichever multiple happens to come
    // out a hair ahead (the one whose period lands nearest a whole lag). A third
    // or a half of the best lag whose peak weighs nearly as much is the beat.
    auto beatLag = bestLag;
    const auto bestMass = correlations.massAround (bestLag);
    for (const int divisor : { 3, 2 })
    {
        const auto candidate = correlations.peakNear ((int) std::lround (bestLag / (double) divisor), shortestLag, longestLag);
        if (candidate > 0 && correlations.massAround (candidate) >= 0.85 * bestMass
            && correlations.at (candidate) > acceptance)
        {
            beatLag = candidate;
            break;
        }
    }

    const auto confidence = (float) correlations.at (beatLag);

    // A whole lag is too coarse a period (one entry is 3 % of a beat at
    // 174 BPM), so the peak is placed between lags by a parabola. The peaks at
    // two, three... beats carry the same period with the same absolute error,
    // so each one found divides the error again; they are followed as far as
    // the ring allows and as long as they stand out.
    auto period = correlations.interpolatedPeak (beatLag);

    for (int beats = 2;; ++beats)
    {
        const auto predicted = period * beats;
        const auto lag = correlations.peakNear ((int) std::lround (predicted), 2, lagLimit);
        if (lag < 0 || lag + 1 > lagLimit || std::abs (lag - predicted) > 1.0
            || correlations.at (lag) < 0.5 * confidence)
            break;

        const auto peak = correlations.interpolatedPeak (lag);
        if (std::abs (peak - predicted) > 1.0)
            break;

        period = peak / beats;
    }

    const auto bpm = 60.0 / (period * entrySeconds);
    return { (float) std::clamp (bpm, slowestBpm, fastestBpm), confidence };
}

//==============================================================================
OnsetTempoTracker::OnsetTempoTracker()
{
    prepare (sampleRate);
}

int OnsetTempoTracker::decimationFor (double rate) noexcept
{
    int factor = 1;
    while (rate / factor >= 70000.0 && factor < 8)
        factor *= 2;
    return factor;
}

int OnsetTempoTracker::hopSamplesFor (double rate) noexcept
{
    const auto onsetRate = rate / decimationFor (rate);
    return std::clamp ((int) std::lround (onsetRate * 512.0 / 44100.0), 16, fftSize);
}

void OnsetTempoTracker::prepare (double rate) noexcept
{
    sampleRate = rate;
    decimation = decimationFor (rate);
    hop = hopSamplesFor (rate);
    fluxBins = onsetFluxBins (rate / decimation);
    holdSamples = (int) std::lround (silenceHoldSeconds * rate);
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
        historyPosition = (historyPosition + 1) & (fftSize - 1);
        decimationSum = 0.0f;
        decimationCount = 0;

        if (--samplesUntilHop == 0)
        {
            samplesUntilHop = hop;
            if (recording)
                analyseHop();
        }
    }
}

void OnsetTempoTracker::analyseHop() noexcept
{
    // Unroll the circular history, oldest sample first.
    const auto tail = (size_t) (fftSize - historyPosition);
    std::copy (history.begin() + historyPosition, history.end(), frame.begin());
    std::copy (history.begin(), history.begin() + historyPosition, frame.begin() + (std::ptrdiff_t) tail);

    transform.computeMagnitudes (frame.data(), magnitudes.data());

    const auto energy = bandEnergy (magnitudes.data(), fluxBins);
    const auto flux = std::max (energy - previousFluxEnergy, 0.0f);
    previousFluxEnergy = energy;

    onsetHistory[(size_t) onsetWriteIndex] = flux;
    onsetWriteIndex = (onsetWriteIndex + 1) % ringSize;

    // The ring has just been filled anew and reads in time order from index 0.
    if (onsetWriteIndex == 0)
        estimate = estimateTempo (onsetHistory.data(), ringSize, entrySeconds());
}
} // namespace analysis
