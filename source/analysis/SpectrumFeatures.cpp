/*
 * Reduces one magnitude spectrum to a centroid, three band levels in dB and the energy of the
 * onset range, turning Hz into bin indices through binHz.
 */
#include "analysis/SpectrumFeatures.h"

#include "analysis/AnalysisDecibels.h"

#include <algorithm>
#include <cmath>

namespace analysis
{
float spectralCentroid (const float* magnitudes, float binHz) noexcept
{
    double weighted = 0.0, total = 0.0;

    // Bin 0 (DC) is skipped, so an offset in the signal cannot pull the centroid down.
    for (int k = 1; k < numBins; ++k)
    {
        weighted += (double) ((float) k * binHz) * magnitudes[k];
        total += magnitudes[k];
    }

    return total > 0.0001 ? (float) (weighted / total) : 0.0f;
}

BandEdges bandEdges (float binHz) noexcept
{
    const auto edge = [binHz] (float hz)
    {
        // Truncates, then clamps: at 44100 Hz a bin is 21.53 Hz, so 20 Hz gives bin 0, raised to
        // 1, and 200 Hz gives 9.
        return std::clamp ((int) (hz / binHz), 1, numBins - 1);
    };
    return { edge (20.0f), edge (200.0f), edge (2000.0f), edge (20000.0f) };
}

static float bandLevel (const float* magnitudes, int first, int last) noexcept
{
    double sumSquares = 0.0;
    for (int k = first; k <= last; ++k)
        sumSquares += (double) magnitudes[k] * magnitudes[k];

    return toDecibels ((float) std::sqrt (sumSquares / (double) (last - first + 1)));
}

BandLevels bandLevels (const float* magnitudes, float binHz) noexcept
{
    const auto edges = bandEdges (binHz);
    return { bandLevel (magnitudes, edges.e0, edges.e1), bandLevel (magnitudes, edges.e1, edges.e2),
             bandLevel (magnitudes, edges.e2, edges.e3) };
}

BinRange onsetFluxBins (double sampleRate) noexcept
{
    // The constants are 100 and 8000 Hz times fftSize: at 44100 Hz this gives bins 4 up to 371,
    // with the top capped at numBins.
    return { (int) (204800.0 / sampleRate), std::min ((int) (16384000.0 / sampleRate), numBins) };
}

float bandEnergy (const float* magnitudes, BinRange bins) noexcept
{
    double energy = 0.0;
    for (int k = std::max (bins.first, 0); k < std::min (bins.last, numBins); ++k)
        energy += (double) magnitudes[k] * magnitudes[k];
    return (float) energy;
}
} // namespace analysis
