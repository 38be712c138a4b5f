/*
 * Shows the imported file's summary in a rounded box with a Remove button at the right. show sets
 * the text and reveals the chip, and hide clears and hides it. Remove only calls whatever onRemove
 * holds, leaving hiding to the owner.
 */
#include "editor/ImportedFileChip.h"

#include "palette/Colors.h"

// Drawn after the summary in paint, only when it fits whole.
const char* const ImportedFileChip::travelsNote = "sent with every question; Clear keeps it";

namespace
{
constexpr int removeButtonWidth = 62;
}

ImportedFileChip::ImportedFileChip()
{
    removeButton.setButtonText ("Remove");
    removeButton.setColour (juce::TextButton::buttonColourId, Colors::cardBg);
    removeButton.setColour (juce::TextButton::textColourOffId, Colors::textSecondary);
    removeButton.onClick = [this]
    {
        if (onRemove != nullptr)
            onRemove();
    };
    addAndMakeVisible (removeButton);
}

void ImportedFileChip::show (const juce::String& text)
{
    summary = text;
    setVisible (true);
    repaint();
}

void ImportedFileChip::hide()
{
    summary.clear();
    setVisible (false);
}

// Drops the button's 62 pixels plus a 4-pixel gap, then pads 8 each side: a 400-wide chip leaves
// 318 for text.
juce::Rectangle<int> ImportedFileChip::textArea() const
{
    return getLocalBounds().withTrimmedRight (removeButtonWidth + 4).reduced (8, 0);
}

void ImportedFileChip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Colors::cardBg);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (Colors::accentGreen.withAlpha (0.6f));
    g.drawRoundedRectangle (bounds, 6.0f, 1.0f);

    // The file's name and figures first; the note takes what room is left, and gives
    // way on a narrow window.
    auto area = textArea();
    const juce::Font summaryFont (12.0f, juce::Font::bold);
    const juce::Font noteFont (11.0f, juce::Font::plain);

    // Two spare pixels keep a fitting name from being ellipsised; the cap to the area makes a long
    // name end in an ellipsis instead.
    const auto summaryWidth = juce::jmin (area.getWidth(), summaryFont.getStringWidth (summary) + 2);
    g.setFont (summaryFont);
    g.setColour (Colors::textPrimary);
    g.drawText (summary, area.removeFromLeft (summaryWidth), juce::Justification::centredLeft, true);

    const auto note = juce::String (" - ") + travelsNote;
    // No ellipsis here: the note is drawn whole or skipped.
    if (area.getWidth() >= noteFont.getStringWidth (note))
    {
        g.setFont (noteFont);
        g.setColour (Colors::textSecondary);
        g.drawText (note, area, juce::Justification::centredLeft, false);
    }
}

void ImportedFileChip::resized()
{
    // Uses the same 62-pixel width that textArea reserves, inset 2.
    removeButton.setBounds (getLocalBounds().removeFromRight (removeButtonWidth).reduced (2));
}
