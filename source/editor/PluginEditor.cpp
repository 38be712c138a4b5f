#include "editor/PluginEditor.h"

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setSize (550, 700);
    setWantsKeyboardFocus (true);
}

QuorvaneEditor::~QuorvaneEditor() = default;

void QuorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1E1E1E));
}

void QuorvaneEditor::resized() {}
