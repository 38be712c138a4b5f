#include "chat/ChatMessageComponent.h"

#include "editor/Colors.h"

ChatMessageComponent::ChatMessageComponent (const ChatMessage& message)
    : kind (ChatBubbleLayout::kindForRole (message.role)),
      senderRole (message.role),
      messageText (message.content),
      messageIsAnalysis (message.isAnalysis)
{
    textView.setMultiLine (true, true);
    textView.setReadOnly (true);
    textView.setCaretVisible (false);
    textView.setScrollbarsShown (false);
    // Left on so answers can be selected and copied.
    textView.setPopupMenuEnabled (true);
    textView.setFont (juce::Font (ChatBubbleLayout::textFontHeight, juce::Font::plain));
    // No inner border or indents: the text fills exactly the area its height
    // was measured for, so every line shows.
    textView.setBorder ({});
    textView.setIndents (0, 0);
    textView.setColour (juce::TextEditor::textColourId, Colors::textPrimary);
    textView.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textView.setColour (juce::TextEditor::highlightColourId, Colors::bubbleSelection);
    textView.setText (messageText, false);
    addAndMakeVisible (textView);
}

bool ChatMessageComponent::shows (const ChatMessage& message) const
{
    return senderRole == message.role
        && messageText == message.content
        && messageIsAnalysis == message.isAnalysis;
}

int ChatMessageComponent::getPreferredHeight (int width) const
{
    if (width != measuredWidth)
    {
        measuredHeight = ChatBubbleLayout::preferredHeight (kind, messageText, width);
        measuredWidth = width;
    }

    return measuredHeight;
}

void ChatMessageComponent::paint (juce::Graphics& g)
{
    const auto geometry = ChatBubbleLayout::geometry (kind, getWidth(), getHeight());

    g.setColour (ChatBubbleLayout::fillColour (kind));
    g.fillRoundedRectangle (geometry.body, 12.0f);

    if (kind == MessageKind::System)
    {
        g.setColour (Colors::systemBorder);
        g.drawRoundedRectangle (geometry.body, 12.0f, 1.5f);
        return;
    }

    g.setColour (Colors::textSecondary);
    g.setFont (juce::Font (ChatBubbleLayout::headerFontHeight, juce::Font::bold));
    g.drawText (ChatBubbleLayout::headerText (kind), geometry.header, juce::Justification::topLeft, true);
}

void ChatMessageComponent::resized()
{
    textView.setBounds (ChatBubbleLayout::geometry (kind, getWidth(), getHeight()).text);
}
