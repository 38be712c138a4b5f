#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The chat input box. It listens to its own key presses ahead of the text box so
// the space bar never reaches the host while the box has the focus, and turns a
// typed "__" into one space. Typed, pasted and composed text that the box's font lacks
// characters of (emoji, CJK) goes in with a fallback typeface for those (FontFallback).
class DAWTextEditor : public juce::TextEditor, public juce::KeyListener
{
public:
    DAWTextEditor();
    ~DAWTextEditor() override;

    using juce::TextEditor::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void insertTextAtCaret (const juce::String& textToInsert) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DAWTextEditor)
};
