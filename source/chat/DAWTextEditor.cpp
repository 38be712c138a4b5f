#include "chat/DAWTextEditor.h"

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
        case InputKeyRules::Action::insertSpace:
            insertTextAtCaret (" ");
            return true;

        case InputKeyRules::Action::replacePreviousUnderscore:
            setHighlightedRegion ({ caretIndex - 1, caretIndex });
            insertTextAtCaret (" ");
            return true;

        case InputKeyRules::Action::passOn:
            break;
    }

    return false;
}
