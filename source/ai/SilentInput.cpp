#include "ai/SilentInput.h"

#include "analysis/SignalPresence.h"

namespace ai
{
const char* const noSignalText = "No signal: play your track, or Import a file";

juce::String noSignalNotice (bool inStandaloneApp)
{
    juce::String text (noSignalText);
    if (inStandaloneApp)
        text << ".\n\nThis app starts with its audio input muted, so a microphone cannot feed back through "
                "the speakers. Click \"Settings...\" in the yellow bar (or Options > Audio/MIDI Settings...), "
                "choose your interface under \"Input:\", tick its channels under \"Active input channels:\" "
                "and untick \"Mute audio input\". Use headphones before unmuting a microphone.";
    return text;
}

LiveInputUse liveInputUse (bool liveInputSilent, bool hasImportedAudio, bool isAnalyzeRequest) noexcept
{
    if (! liveInputSilent)
        return LiveInputUse::liveFigures;

    if (isAnalyzeRequest && ! hasImportedAudio)
        return LiveInputUse::nothingSent;

    return LiveInputUse::liveMarkedSilent;
}

juce::String liveMetricsForPrompt (const juce::String& featureText, LiveInputUse use, bool hasImportedAudio)
{
    if (use == LiveInputUse::liveFigures)
        return featureText;

    // The snapshot keeps the last figures it had (or the -60 dB of none) through
    // silence: sent, they would be reviewed as the track.
    juce::String text;
    text << "SILENT (no signal on the track's input for the last "
         << juce::String ((int) (analysis::silenceWindowMs / 1000))
         << " seconds, so there are no live figures; do not review the live input)";

    if (hasImportedAudio)
        text << ". Review the imported audio file below";

    return text;
}
} // namespace ai
