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

    // The note under the box while its text is queued (the drop hint's strip, right of
    // Clear), and the offer to undo Clear at the top of the emptied chat.
    juce::Rectangle<int> queuedNote;
    juce::Rectangle<int> undoClearNote, undoClearButton;

    static EditorLayout forSize (int width, int height);
};
