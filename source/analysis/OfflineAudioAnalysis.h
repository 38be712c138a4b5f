#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The figures of an imported audio file: levels, stereo width, an average
// spectrum (centroid, bands) over the first 30 seconds, and the tempo and key
// the live engine hears in the same samples.
namespace analysis
{
// Only the opening of a file is measured; its duration is still the whole length.
constexpr double offlineAnalysisSeconds = 30.0;

// At most this many evenly spaced 2048-sample frames form the average spectrum.
constexpr int offlineSpectrumFrames = 50;

struct OfflineAudioFigures
{
    float rmsDb = -60.0f;
    float peakDb = -60.0f;
    float centroidHz = 0.0f;
    float width = 0.0f; // 0 for mono
    float lowDb = -60.0f;
    float midDb = -60.0f;
    float highDb = -60.0f;
    float bpm = 0.0f; // a whole number of BPM, 0 when none
    int keyRoot = -1; // -1 when none
    bool isMinor = false;
};

// Measures the samples as they are given (the caller cuts them to the first
// 30 seconds). Samples that are not finite count as silence. Tempo and key come
// from playing the samples through the live engine in 512-sample blocks, so the
// import and the live analysis agree on the same sound. When the sound is too
// short for the engine to reach an estimate, the engine's own routines are
// applied to what it gathered: its tempo search to the onsets heard so far, its
// key routine to the chroma of the average spectrum.
OfflineAudioFigures analyseAudioSamples (juce::AudioBuffer<float> samples, double sampleRate);

// Status and chat texts of an import.
juce::String offlineKeyText (int keyRoot, bool isMinor);     // "Am", "C", "?"
juce::String offlineTempoText (float bpm);                   // "92 BPM", "?"
juce::String offlineStatusText (const OfflineAudioFigures&); // "Audio: Am @ 92 BPM"
// "demo.wav | 183.4s | Am @ 92 BPM": the chat's line without its folder sign, as the
// window's file chip shows it.
juce::String importedFileSummary (const juce::String& fileName, double durationSeconds, const OfflineAudioFigures&);
juce::String offlineChatText (const juce::String& fileName, double durationSeconds,
                              const OfflineAudioFigures&); // "📁 demo.wav | 183.4s | Am @ 92 BPM"
} // namespace analysis
