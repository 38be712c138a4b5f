#pragma once

#include "analysis/SpectrumFeatures.h"
#include "analysis/SpectrumTransform.h"

namespace analysis
{
// The live engine's spectrum: consecutive, non-overlapping 2048-sample frames
// of the mono signal. A frame can complete in the middle of a block; the
// figures always describe the most recent complete frame, and between frames
// they stay as they are.
class SpectrumFrameAccumulator
{
public:
    // Figures of the latest frame, worked out once per frame rather than once
    // per block, since small host blocks would otherwise redo them dozens of
    // times for the same spectrum.
    struct Summary
    {
        float centroidHz = 0.0f;
        BandLevels bands;
    };

    // Restarts the frame being gathered; the latest spectrum survives and its
    // figures are worked out again for the new sample rate.
    void prepare (double sampleRate) noexcept;

    void push (const float* mono, int count) noexcept;

    const Magnitudes& latestMagnitudes() const noexcept { return magnitudes; }
    const Summary& latestSummary() const noexcept { return summary; }
    int framesCompleted() const noexcept { return frameCount; }

private:
    void summarise() noexcept;

    SpectrumTransform transform;
    std::array<float, fftSize> fftData {};
    Magnitudes magnitudes {};
    Summary summary;
    float binHz = binWidthHz (44100.0);
    int fifoIndex = 0;
    int frameCount = 0;
};
} // namespace analysis
