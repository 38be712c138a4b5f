#pragma once

#include "analysis/SpectrumTransform.h"

// Figures read from one magnitude spectrum of SpectrumTransform's size.
namespace analysis
{
// Magnitude-weighted mean frequency of bins 1..1023; 0 when the spectrum is (near) empty.
float spectralCentroid (const float* magnitudes, float binHz) noexcept;

// Bin indices of 20, 200, 2000 and 20000 Hz, truncated and kept within 1..1023.
struct BandEdges
{
    int e0, e1, e2, e3;
};

BandEdges bandEdges (float binHz) noexcept;

// Level of each band in dB on the transform's scale: the RMS of the magnitudes
// of its bins. Neighbouring bands share their edge bin.
struct BandLevels
{
    float lowDb = -60.0f;  // 20-200 Hz
    float midDb = -60.0f;  // 200-2000 Hz
    float highDb = -60.0f; // 2000-20000 Hz
};

BandLevels bandLevels (const float* magnitudes, float binHz) noexcept;

// Bins [first, last) whose energy drives onset detection: 100 Hz up to 8000 Hz.
struct BinRange
{
    int first, last;
};

BinRange onsetFluxBins (double sampleRate) noexcept;

// Sum of squared magnitudes over a range of bins.
float bandEnergy (const float* magnitudes, BinRange bins) noexcept;
} // namespace analysis
