/*
 * Tests the chat input box. InputKeyRules::actionFor picks an action from a key code, the
 * character it types and the character before the caret, and DAWTextEditor carries it out, taking
 * every space key itself and turning a second underscore into a space. Typing tests press keys
 * through a headless window onto the focused box and check the text, caret position and which keys
 * the window reports unused; the last test calls the editor's key listener directly with no
 * window.
 */
#include "TestSupport.h"
#include "chat/DAWTextEditor.h"
#include "chat/InputKeyRules.h"
#include "editor/HeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::typedKey;

struct RuleCase
{
    const char* name;
    int keyCode;
    // character is what the key types and before is the character left of the caret; the table
    // uses 0 for none in either.
    juce::juce_wchar character, before;
    InputKeyRules::Action action;
};

void PrintTo (const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputKeyRuleTable : public ::testing::TestWithParam<RuleCase>
{};

TEST_P (InputKeyRuleTable, DecidesBeforeTheTextBox)
{
    const auto& c = GetParam();
    EXPECT_EQ (InputKeyRules::actionFor (c.keyCode, c.character, c.before), c.action) << c.name;
}

using A = InputKeyRules::Action;

INSTANTIATE_TEST_SUITE_P (
    Table, InputKeyRuleTable,
    ::testing::Values (RuleCase { "space bar", ' ', ' ', 'a', A::insertSpace },
                       RuleCase { "space key code without character", juce::KeyPress::spaceKey, 0, 0, A::insertSpace },
                       RuleCase { "space character with another key code", 0, ' ', 0, A::insertSpace },
                       RuleCase { "underscore after underscore", '_', '_', '_', A::replacePreviousUnderscore },
                       RuleCase { "underscore at the start", '_', '_', 0, A::passOn },
                       RuleCase { "underscore after a letter", '_', '_', 'x', A::passOn },
                       RuleCase { "underscore after a space", '_', '_', ' ', A::passOn },
                       RuleCase { "letter after underscore", 'a', 'a', '_', A::passOn },
                       RuleCase { "return", juce::KeyPress::returnKey, '\r', 'a', A::passOn },
                       RuleCase { "cursor key", juce::KeyPress::leftKey, 0, '_', A::passOn }));

//------------------------------------------------------------------------------
// The input box on a headless window, focused, receiving keys the way a host's
// window delivers them.
struct TypingFixture : public ::testing::Test
{
    TypingFixture()
    {
        content.setSize (300, 100);
        // Multi-line, but Return does not start a new line, so it goes to onReturnKey instead of
        // inserting text.
        box.setMultiLine (true, true);
        box.setReturnKeyStartsNewLine (false);
        box.setBounds (10, 10, 280, 54);
        content.addAndMakeVisible (box);
        // The window delivers presses to the focused component, so the box must hold the focus.
        box.grabKeyboardFocus();
    }

    void type (std::initializer_list<juce::juce_wchar> keys)
    {
        for (auto c : keys)
            window.press (typedKey (c));
    }

    juce::Component content;
    DAWTextEditor box;
    // Declared after content because members are built in declaration order, so the window wraps a
    // component that already exists.
    testing_support::HeadlessWindow window { content };
};

TEST_F (TypingFixture, BoxHasTheFocus)
{
    EXPECT_TRUE (box.hasKeyboardFocus (false));
}

struct TypingCase
{
    const char* name;
    std::vector<juce::juce_wchar> keys;
    const char* text;
};

void PrintTo (const TypingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Typing : public TypingFixture, public ::testing::WithParamInterface<TypingCase>
{};

TEST_P (Typing, GivesTheExpectedText)
{
    for (auto c : GetParam().keys)
        window.press (typedKey (c));

    EXPECT_EQ (box.getText(), GetParam().text) << GetParam().name;
}

// Underscore pairs collapse into one space counting from the first: three give a space then an
// underscore, four give two spaces, and underscores split by another character stay.
INSTANTIATE_TEST_SUITE_P (
    Table, Typing,
    ::testing::Values (TypingCase { "double underscore between letters", { 'a', '_', '_', 'b' }, "a b" },
                       TypingCase { "underscores around a letter", { '_', 'x', '_' }, "_x_" },
                       TypingCase { "single underscore at the start", { '_' }, "_" },
                       TypingCase { "double underscore at the start", { '_', '_' }, " " },
                       TypingCase { "three underscores", { '_', '_', '_' }, " _" },
                       TypingCase { "four underscores", { '_', '_', '_', '_' }, "  " },
                       TypingCase { "space bar", { 'a', ' ', 'b' }, "a b" },
                       TypingCase { "spaces only", { ' ', ' ' }, "  " }));

TEST_F (TypingFixture, SpaceBarIsConsumedAndNeverReachesTheHost)
{
    type ({ 'a' });

    // press returns true when something handled the key; both a typed space and a bare space key
    // code are consumed, nothing is left in unusedKeys, and the text gains two spaces.
    EXPECT_TRUE (window.press (typedKey (' ')));
    EXPECT_TRUE (window.press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (window.unusedKeys.isEmpty());
    EXPECT_EQ (box.getText(), "a  ");
}

TEST_F (TypingFixture, SpaceReplacesTheSelection)
{
    box.setText ("hello big world", false);
    // Indices 5 to 10 select " big " with both its spaces; one space replaces it, giving "hello
    // world" with the caret after it at 6.
    box.setHighlightedRegion ({ 5, 10 });

    window.press (typedKey (' '));

    EXPECT_EQ (box.getText(), "hello world");
    EXPECT_EQ (box.getCaretPosition(), 6);
}

TEST_F (TypingFixture, DoubleUnderscoreWorksInTheMiddleOfText)
{
    box.setText ("ab", false);
    // With the caret between a and b, the two underscores become one space there and the caret
    // ends after it at 2.
    box.setCaretPosition (1);

    type ({ '_', '_' });

    EXPECT_EQ (box.getText(), "a b");
    EXPECT_EQ (box.getCaretPosition(), 2);
}

TEST_F (TypingFixture, ReturnIsLeftToTheBoxAndOtherKeysTypeNormally)
{
    int returns = 0;
    box.onReturnKey = [&]
    {
        ++returns;
    };

    type ({ 'h', 'i' });
    window.press (juce::KeyPress (juce::KeyPress::returnKey));

    // The box reports Return through the message queue.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return returns == 1; }));
    EXPECT_EQ (box.getText(), "hi");
}

// Without any window, straight through the listener interface.
TEST (DAWTextEditorListener, ConsumesTheSpaceKeyOnlyAndRegistersItself)
{
    DAWTextEditor box;
    box.setText ("x", false);
    box.moveCaretToEnd();

    // keyPressed returns true only for the space key, which it inserts itself; a letter and a lone
    // underscore return false and are not typed here, so the text stays "x ".
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '), &box));
    EXPECT_EQ (box.getText(), "x ");
    EXPECT_FALSE (box.keyPressed (typedKey ('y'), &box));
    EXPECT_FALSE (box.keyPressed (typedKey ('_'), &box));
    EXPECT_EQ (box.getText(), "x ");
}
}
