#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Mono and stereo in any combination, and any layout whose output is disabled;
// nothing wider than stereo.
inline bool isSupportedBusLayout (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out.size() == 0)
        return true;

    return in.size() <= 2 && out.size() <= 2;
}
