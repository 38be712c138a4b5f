/*
 * A modal dialog component built with the framework's alert-box measures but sized to fit inside
 * its parent window. From top to bottom it holds the title and message as one text layout beside
 * an optional drawn icon, then labelled rows of text fields, combo boxes and custom components in
 * the order they were added, then a centred row of buttons. Every add call, parent change, parent
 * resize and look-and-feel change runs updateLayout, which measures the text, sets the dialog's
 * size and places every row and button. A button ends the modal state with its result, and Escape
 * ends it with 0.
 */
#include "editor/DialogBox.h"

#include <cmath>

namespace
{
// The framework's alert box measures, so the dialogs look as they did as desktop windows.
constexpr int titleHeight = 24;
constexpr int iconWidth = 80;
constexpr int iconSize = 44;
// The icon's x is (80 - 44) / 2 = 18, which centres it in its column.
constexpr int iconTop = 26; // beside the title, whose line starts at 30
constexpr int edgeGap = 10;
constexpr int labelHeight = 18;
constexpr int fieldHeight = 22;
// The space between adjacent buttons.
constexpr int buttonSpacing = 16;

// Inside a window the dialog keeps this much of the dimmed window around it.
constexpr int margin = 10;

// What a dialog may grow to before it has a window to fit.
constexpr int widthWithoutParent = 520;

juce::juce_wchar passwordCharacter() noexcept
{
#if JUCE_LINUX || JUCE_BSD
    return 0x2022;
#else
    return 0x25cf;
#endif
}
}

DialogBox::DialogBox (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon)
    : iconType (icon)
{
    // The title is kept as the component name; updateLayout, paint and the accessibility
    // description all read it through getName().
    setName (title);
    setTitle (title);
    setMessage (text);
}

DialogBox::~DialogBox()
{
    // The fields go before the component they sit in: no field may pass the focus to a
    // sibling already on its way out.
    for (auto& field : textEditors)
        field->setWantsKeyboardFocus (false);

    giveAwayKeyboardFocus();
    removeAllChildren();
}

void DialogBox::setMessage (const juce::String& newMessage)
{
    // The message is cut to 2048 characters, and screen readers get the title and message together
    // as the description.
    message = newMessage.substring (0, 2048);
    setDescription (getName() + ". " + message);
    updateLayout();
    repaint();
}

void DialogBox::addTextEditor (const juce::String& name, const juce::String& initialContents,
                               const juce::String& onScreenLabel, bool isPasswordBox)
{
    // A masking character of 0 shows the text as typed.
    auto field = std::make_unique<juce::TextEditor> (name, isPasswordBox ? passwordCharacter() : 0);
    field->setSelectAllWhenFocused (true);

    // Return and Escape belong to the dialog's buttons.
    field->setEscapeAndReturnKeysConsumed (false);
    field->setColour (juce::TextEditor::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    field->setFont (getLookAndFeel().getAlertWindowMessageFont());
    field->setTitle (onScreenLabel);
    addAndMakeVisible (*field);
    // The caret goes to the end of the text, and select-all-when-focused means focusing the field
    // selects all of it.
    field->setText (initialContents);
    field->setCaretPosition (initialContents.length());

    // Field rows are not custom: layout gives them a fixed height at 80% of the dialog's width.
    // The editor itself is owned by textEditors.
    rows.push_back ({ field.get(), onScreenLabel, false });
    textEditors.push_back (std::move (field));
    updateLayout();
}

juce::TextEditor* DialogBox::getTextEditor (const juce::String& name) const
{
    for (auto& field : textEditors)
        if (field->getName() == name)
            return field.get();
    return nullptr;
}

juce::String DialogBox::getTextEditorContents (const juce::String& name) const
{
    if (auto* field = getTextEditor (name))
        return field->getText();
    return {};
}

void DialogBox::addComboBox (const juce::String& name, const juce::StringArray& items,
                             const juce::String& onScreenLabel)
{
    auto box = std::make_unique<juce::ComboBox> (name);
    // Item IDs run from 1 in list order, and the first item starts out selected.
    box->addItemList (items, 1);
    box->setTitle (onScreenLabel);
    addAndMakeVisible (*box);
    box->setSelectedItemIndex (0);

    rows.push_back ({ box.get(), onScreenLabel, false });
    comboBoxes.push_back (std::move (box));
    updateLayout();
}

juce::ComboBox* DialogBox::getComboBoxComponent (const juce::String& name) const
{
    for (auto& box : comboBoxes)
        if (box->getName() == name)
            return box.get();
    return nullptr;
}

void DialogBox::addCustomComponent (juce::Component* component)
{
    // A null component is ignored. The component is added as a child but not owned, so it remains
    // the caller's, and its name is used as its caption.
    if (component == nullptr)
        return;

    addAndMakeVisible (component);
    rows.push_back ({ component, component->getName(), true });
    updateLayout();
}

void DialogBox::addButton (const juce::String& text, int result, const juce::KeyPress& shortcutKey1,
                           const juce::KeyPress& shortcutKey2)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setWantsKeyboardFocus (true);
    // A click does not take the focus from a field that has it. The result is stored as the
    // button's command ID with no command manager, which is how getButton finds it; if two buttons
    // share a result, the first one added is returned.
    button->setExplicitFocusOrder (1);
    button->setMouseClickGrabsKeyboardFocus (false);
    button->setCommandToTrigger (nullptr, result, false);
    button->addShortcut (shortcutKey1);
    button->addShortcut (shortcutKey2);
    button->onClick = [this, result]
    {
        exitModalState (result);
    };
    button->changeWidthToFitText (getLookAndFeel().getAlertWindowButtonHeight());

    // Z-order index 0 puts the button behind the children added earlier.
    addAndMakeVisible (*button, 0);
    buttons.push_back (std::move (button));
    updateLayout();
}

juce::TextButton* DialogBox::getButton (int result) const
{
    for (auto& button : buttons)
        if (button->getCommandID() == result)
            return button.get();
    return nullptr;
}

bool DialogBox::keyPressed (const juce::KeyPress& key)
{
    // Shortcuts are checked first, so a button bound to Escape or Return returns its own result.
    for (auto& button : buttons)
    {
        if (button->isRegisteredForShortcut (key))
        {
            button->triggerClick();
            return true;
        }
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        exitModalState (0);
        return true;
    }

    // Return presses the button only when there is exactly one, so it can't guess which of several
    // is meant.
    if (key.isKeyCode (juce::KeyPress::returnKey) && buttons.size() == 1)
    {
        buttons.front()->triggerClick();
        return true;
    }

    return false;
}

void DialogBox::parentHierarchyChanged()
{
    updateLayout();
}
void DialogBox::parentSizeChanged()
{
    updateLayout();
}

void DialogBox::lookAndFeelChanged()
{
    for (auto& field : textEditors)
        field->setFont (getLookAndFeel().getAlertWindowMessageFont());

    for (auto& button : buttons)
        button->changeWidthToFitText (getLookAndFeel().getAlertWindowButtonHeight());

    updateLayout();
}

juce::Rectangle<int> DialogBox::available() const
{
    if (auto* parent = getParentComponent())
        return parent->getLocalBounds().reduced (margin);

    // With no parent, the width is capped at widthWithoutParent and the height is left effectively
    // unlimited.
    return { widthWithoutParent, 100000 };
}

void DialogBox::updateLayout()
{
    auto& lf = getLookAndFeel();
    const auto messageFont = lf.getAlertWindowMessageFont();
    const auto room = available();
    // At least 200 pixels wide, even when the parent leaves less room.
    const auto maxWidth = juce::jmax (200, room.getWidth());

    // As wide as the text asks for, within the window.
    const auto widest = juce::jmax (messageFont.getStringWidth (message), messageFont.getStringWidth (getName()));
    // The starting width grows with the square root of the text's area: with a 15-pixel font and
    // 600-pixel text, sqrt(9000) gives 94, so w = 300 + 188 = 488 before the cap.
    const auto squareRoot = (int) std::sqrt (messageFont.getHeight() * (float) widest);
    auto w = juce::jmin (300 + squareRoot * 2, maxWidth);
    const auto iconSpace = iconType == juce::MessageBoxIconType::NoIcon ? 0 : iconWidth;

    juce::AttributedString text;
    text.append (getName(), lf.getAlertWindowTitleFont());
    if (message.isNotEmpty())
        text.append ("\n\n" + message, messageFont);
    text.setColour (findColour (juce::AlertWindow::textColourId));
    text.setJustification (iconType == juce::MessageBoxIconType::NoIcon ? juce::Justification::centredTop
                                                                        : juce::Justification::topLeft);
    // Lines are balanced across the width that is left after the icon column.
    textLayout.createLayoutWithBalancedLineLengths (text, (float) (w - iconSpace));

    // The width is then taken from the text as actually laid out, with a floor of 350.
    w = juce::jmax (350, (int) textLayout.getWidth() + iconSpace + edgeGap * 4);

    const auto textBottom = 16 + titleHeight + (int) textLayout.getHeight();
    auto h = textBottom;

    // 40 pixels of margin plus each button and its spacing, so the buttons' row can widen the
    // dialog.
    auto buttonsWidth = 40;
    for (auto& button : buttons)
        buttonsWidth += buttonSpacing + button->getWidth();
    w = juce::jmax (buttonsWidth, w);

    for (const auto& row : rows)
    {
        if (row.isCustom)
        {
            // Widens the dialog so that the custom component fills 80% of it: a 240-pixel
            // component asks for 300.
            w = juce::jmax (w, (row.component->getWidth() * 100) / 80);
            h += 10 + row.component->getHeight();
        }
        else
        {
            h += 10 + fieldHeight;
        }

        if (row.label.isNotEmpty())
            h += labelHeight;
    }

    if (! buttons.empty())
        h += 20 + buttons.front()->getHeight();

    w = juce::jmin (w, maxWidth);
    // The height is capped to the room available, with a floor of 100; content below that cap is
    // cut off.
    h = juce::jmin (h, juce::jmax (100, room.getHeight()));

    setSize (w, h);

    textArea = { edgeGap, edgeGap, w - edgeGap * 2, h - edgeGap };

    // Starts at minus one spacing because n buttons have only n - 1 gaps between them; the row is
    // then centred.
    auto totalButtonWidth = -buttonSpacing;
    for (auto& button : buttons)
        totalButtonWidth += button->getWidth() + buttonSpacing;

    auto x = (w - totalButtonWidth) / 2;
    for (auto& button : buttons)
    {
        // The bottoms of the buttons sit at 95% of the dialog's height.
        button->setTopLeftPosition (x, proportionOfHeight (0.95f) - button->getHeight());
        x += button->getWidth() + buttonSpacing;
    }

    // Rows are placed from the bottom of the text, each one below its label's space, at an x of
    // 10% of the width.
    auto y = textBottom;
    for (const auto& row : rows)
    {
        if (row.label.isNotEmpty())
            y += labelHeight;

        if (row.isCustom)
        {
            row.component->setTopLeftPosition (proportionOfWidth (0.1f), y);
            y += row.component->getHeight() + 10;
        }
        else
        {
            row.component->setBounds (proportionOfWidth (0.1f), y, proportionOfWidth (0.8f), fieldHeight);
            y += fieldHeight + 10;
        }
    }

    // The dialog takes the focus itself only when it has no children; otherwise, keys its children
    // leave unconsumed bubble up to keyPressed.
    setWantsKeyboardFocus (getNumChildComponents() == 0);
}

void DialogBox::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    constexpr float cornerSize = 4.0f;

    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    // The outline is drawn on the full bounds, and the background is filled and clipped one pixel
    // inside it.
    g.drawRoundedRectangle (getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = getLocalBounds().reduced (1);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (bounds);

        g.setColour (findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

        auto iconSpaceUsed = 0;

        // The framework's alert box draws its icon larger than its column, from beyond
        // the box's corner, under the title; here it keeps to its column, beside the title.
        const juce::Rectangle<int> iconRect ((iconWidth - iconSize) / 2, iconTop, iconSize, iconSize);

        if (iconType != juce::MessageBoxIconType::NoIcon)
        {
            juce::Path icon;
            juce::juce_wchar character;
            juce::Colour colour;

            if (iconType == juce::MessageBoxIconType::WarningIcon)
            {
                character = '!';
                icon.addTriangle ((float) iconRect.getX() + (float) iconRect.getWidth() * 0.5f, (float) iconRect.getY(),
                                  (float) iconRect.getRight(), (float) iconRect.getBottom(), (float) iconRect.getX(),
                                  (float) iconRect.getBottom());
                icon = icon.createPathWithRoundedCorners (5.0f);
                colour = juce::Colour (0x66ff2a00);
            }
            else
            {
                character = iconType == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
                icon.addEllipse (iconRect.toFloat());
                colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
            }

            juce::GlyphArrangement glyphs;
            glyphs.addFittedText ({ (float) iconRect.getHeight() * 0.9f, juce::Font::bold },
                                  juce::String::charToString (character), (float) iconRect.getX(),
                                  (float) iconRect.getY(), (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                                  juce::Justification::centred, false);
            // The character's outline is added to the icon's path, and with non-zero winding off
            // the glyph is cut out of the shape instead of filled over.
            glyphs.createPath (icon);

            icon.setUsingNonZeroWinding (false);
            g.setColour (colour);
            g.fillPath (icon);

            iconSpaceUsed = iconWidth;
        }

        // The text starts 30 pixels down, to the right of the icon column, and leaves room for the
        // buttons below.
        const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                               bounds.getHeight() - lf.getAlertWindowButtonHeight() - 20);
        textLayout.draw (g, textBounds.toFloat());
    }

    // The captions above the fields.
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.setFont (lf.getAlertWindowFont());

    // Each caption goes in the 14 pixels directly above its component, inside the label height
    // that layout left there.
    for (const auto& row : rows)
        if (row.label.isNotEmpty())
            g.drawFittedText (row.label, row.component->getX(), row.component->getY() - 14, row.component->getWidth(),
                              14, juce::Justification::centredLeft, 1);
}
