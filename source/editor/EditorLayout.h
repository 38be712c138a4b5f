#pragma once

#include <juce_graphics/juce_graphics.h>

// Where every control of the plug-in window goes for a given window size.
struct EditorLayout
{
    juce::Rectangle<int> title, status, styleSelector;
    juce::Rectangle<int> importButton, generateMidiButton, analyzeButton, settingsButton;
    juce::Rectangle<int> instrumentLabel, instrumentSelector, recommendButton;
    juce::Rectangle<int> chatList, inputEditor, sendButton, clearButton;
    juce::Rectangle<int> dropHint;

    static EditorLayout forSize (int width, int height);
};
