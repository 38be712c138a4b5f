#pragma once

#include <juce_core/juce_core.h>

// What the chat input box does with a key before the text box sees it. Hosts
// grab the space bar for transport control, so the box takes spaces itself, and
// "__" is offered as a second way to type one.
namespace InputKeyRules
{
enum class Action
{
    passOn,                   // let the text box handle the key
    insertSpace,              // insert " " at the caret, replacing any selection
    replacePreviousUnderscore // turn the "_" just before the caret into " "
};

// keyCode and textCharacter as a key press carries them; charBeforeCaret is 0
// when the caret is at the start of the text.
Action actionFor (int keyCode, juce::juce_wchar textCharacter, juce::juce_wchar charBeforeCaret);
}
