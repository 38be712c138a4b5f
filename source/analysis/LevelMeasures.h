#pragma once

// Level and stereo-image measures of one span of samples.
namespace analysis
{
struct LevelFigures
{
    float rms = 0.0f;  // over all channels and samples; 0 for an empty span
    float peak = 0.0f; // largest absolute sample
};

LevelFigures measureLevel (const float* const* channels, int numChannels, int numSamples) noexcept;

struct StereoFigures
{
    float width = 0.0f;       // side RMS / mid RMS, at most 1; 0 when mid is (near) silent
    float correlation = 1.0f; // left/right correlation; 1 when either side is (near) silent
};

// What a single channel (or none) reports.
constexpr StereoFigures monoStereoFigures {};

StereoFigures measureStereo (const float* left, const float* right, int numSamples) noexcept;

// Width alone, for callers that have no use for the correlation.
inline float measureStereoWidth (const float* left, const float* right, int numSamples) noexcept
{
    return measureStereo (left, right, numSamples).width;
}
} // namespace analysis
