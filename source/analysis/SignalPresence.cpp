#include "analysis/SignalPresence.h"

namespace analysis
{
bool isLiveInputSilent (LastSignal last, juce::uint32 nowMs, juce::uint32 windowMs) noexcept
{
    if (! last.heard)
        return true;

    // Unsigned subtraction is the distance forward from atMs to nowMs, wrap included.
    // A block stamped a moment after nowMs was read (the audio thread runs on) would
    // give a huge distance: it was heard just now.
    const auto elapsed = (juce::uint32) (nowMs - last.atMs);
    if (elapsed > 0x80000000u)
        return false;

    return elapsed >= windowMs;
}
} // namespace analysis
