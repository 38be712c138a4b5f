#pragma once

#include "analysis/AnalysisSnapshot.h"

#include <juce_core/juce_core.h>

namespace analysis
{
// Plays an audio file through the live engine as a host would: in blocks of a
// fixed size, at the file's sample rate or resampled to another. This is how
// developers and bug reports look inside the engine without a host.
struct LiveFileRunOptions
{
    int blockSize = 512;
    double sampleRate = 0.0; // 0: the file's own rate
};

struct LiveFileRunResult
{
    bool opened = false;
    juce::String error;        // set when the file could not be read
    AnalysisSnapshot snapshot; // the last published record
    double fileSampleRate = 0.0;
    double sampleRate = 0.0; // the rate the engine ran at
    int channels = 0;        // channels fed to the engine (at most 2)
    juce::int64 samples = 0; // samples per channel fed
    int blocks = 0;
    int analysedBlocks = 0;
};

// Reads the formats an import reads (registerImportFormats).
LiveFileRunResult runLiveAnalysis (const juce::File& file, const LiveFileRunOptions& options);
} // namespace analysis
