#pragma once

#include <juce_graphics/juce_graphics.h>

// Where every control of the plug-in window goes for a given window size.
struct EditorLayout
{
    // The sizes the window can be dragged to: every control keeps room for its caption
    // (the action row's buttons at least 93 wide, "Recommend Preset" 136) and the chat at
    // least 215 high with the file chip showing. Opens at 550 x 700.
    static constexpr int defaultWidth = 550, defaultHeight = 700;
    static constexpr int minWidth = 420, minHeight = 480;
    static constexpr int maxWidth = 2400, maxHeight = 1800;

    // The imported file's chip, between the chat and the input box.
    static constexpr int fileChipHeight = 22, fileChipGap = 4;

    juce::Rectangle<int> title, status, styleSelector;
    juce::Rectangle<int> importButton, generateMidiButton, analyzeButton, settingsButton;
    juce::Rectangle<int> instrumentLabel, instrumentSelector, recommendButton;
    juce::Rectangle<int> chatList, inputEditor, sendButton, clearButton;
    juce::Rectangle<int> dropHint;
    juce::Rectangle<int> fileChip; // empty without one

    // The note under the box while its text is queued (the drop hint's strip, right of
    // Clear), and the offer to undo Clear at the top of the emptied chat.
    juce::Rectangle<int> queuedNote;
    juce::Rectangle<int> undoClearNote, undoClearButton;

    static EditorLayout forSize (int width, int height, bool withFileChip = false);
};
