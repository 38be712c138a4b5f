#include "chat/DAWTextEditor.h"

#include "chat/FontFallback.h"
#include "chat/InputKeyRules.h"

DAWTextEditor::DAWTextEditor()
{
    addKeyListener (this);
}

DAWTextEditor::~DAWTextEditor()
{
    removeKeyListener (this);
}

bool DAWTextEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto caretIndex = getCaretPosition();
    const auto before = caretIndex > 0 ? getTextInRange ({ caretIndex - 1, caretIndex })[0] : (juce::juce_wchar) 0;

    switch (InputKeyRules::actionFor (key.getKeyCode(), key.getTextCharacter(), before))
    {
        case InputKeyRules::Action::insertSpace: insertTextAtCaret (" "); return true;

        case InputKeyRules::Action::replacePreviousUnderscore:
            setHighlightedRegion ({ caretIndex - 1, caretIndex });
            insertTextAtCaret (" ");
            return true;

        case InputKeyRules::Action::passOn: break;
    }

    return false;
}

void DAWTextEditor::insertTextAtCaret (const juce::String& textToInsert)
{
    const auto boxFont = getFont();
    const auto runs = FontFallback::runsFor (textToInsert, boxFont);

    if (runs.size() <= 1 && (runs.empty() || runs.front().font == boxFont))
    {
        juce::TextEditor::insertTextAtCaret (textToInsert);
        return;
    }

    // The first piece replaces any selection; the rest follow it at the caret. What is
    // typed next starts in the box's own font again.
    for (const auto& run : runs)
    {
        setFont (run.font);
        juce::TextEditor::insertTextAtCaret (textToInsert.substring (run.range.getStart(), run.range.getEnd()));
    }
    setFont (boxFont);
}
