/*
 * Gathers mono samples into 2048-sample frames; each full frame is transformed and summarised at
 * once, so latestSummary always matches latestMagnitudes.
 */
#include "analysis/SpectrumFrameAccumulator.h"

#include <algorithm>

namespace analysis
{
void SpectrumFrameAccumulator::prepare (double sampleRate) noexcept
{
    binHz = binWidthHz (sampleRate);
    fifoIndex = 0;
    fftData.fill (0.0f);
    // Recomputes the summary of the kept magnitudes with the new bin width.
    summarise();
}

void SpectrumFrameAccumulator::push (const float* mono, int count) noexcept
{
    while (count > 0)
    {
        // With 1500 samples already gathered and a 1024-sample block, 548 complete the frame and
        // 476 start the next.
        const auto chunk = std::min (count, fftSize - fifoIndex);
        std::copy (mono, mono + chunk, fftData.begin() + fifoIndex);
        fifoIndex += chunk;
        mono += chunk;
        count -= chunk;

        if (fifoIndex == fftSize)
        {
            transform.computeMagnitudes (fftData.data(), magnitudes.data());
            fifoIndex = 0;
            ++frameCount;
            summarise();
        }
    }
}

void SpectrumFrameAccumulator::summarise() noexcept
{
    summary.centroidHz = spectralCentroid (magnitudes.data(), binHz);
    summary.bands = bandLevels (magnitudes.data(), binHz);
}
} // namespace analysis
