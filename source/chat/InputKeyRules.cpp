#include "chat/InputKeyRules.h"

namespace InputKeyRules
{
Action actionFor (int keyCode, juce::juce_wchar textCharacter, juce::juce_wchar charBeforeCaret)
{
    if (keyCode == ' ' || textCharacter == ' ')
        return Action::insertSpace;

    if (textCharacter == '_' && charBeforeCaret == '_')
        return Action::replacePreviousUnderscore;

    return Action::passOn;
}
}
