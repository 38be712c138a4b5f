#pragma once

#include <juce_core/juce_core.h>

namespace analysis
{
// When the live engine last heard the track: the millisecond counter
// (juce::Time::getMillisecondCounter) of its latest analysed block. A block is
// heard when it passes the engine's gate (RMS above -50 dBFS), the same line
// below which it publishes no figures.
struct LastSignal
{
    bool heard = false;
    juce::uint32 atMs = 0;
};

// How long the input may have been quiet before the live figures count as
// silent. Long enough for a break between two songs or a fade, a gap between
// pressing Stop and Analyze; short enough that a muted input or a stopped
// transport is caught before the user wonders what was reviewed.
constexpr juce::uint32 silenceWindowMs = 5000;

// True when nothing has been heard, or nothing for windowMs or longer. The
// counter wraps after 49.7 days; the difference is taken across the wrap.
bool isLiveInputSilent (LastSignal last, juce::uint32 nowMs, juce::uint32 windowMs = silenceWindowMs) noexcept;
} // namespace analysis
