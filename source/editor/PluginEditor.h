#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuorvaneEditor (QuorvaneProcessor&);
    ~QuorvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QuorvaneProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneEditor)
};
