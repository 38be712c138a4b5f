#include "chat/ChatMessageComponent.h"

#include "editor/Colors.h"

ChatMessageComponent::ChatMessageComponent (const ChatMessage& message)
    : kind (ChatBubbleLayout::kindForRole (message.role)),
      senderRole (message.role),
      messageText (message.content),
      messageIsAnalysis (message.isAnalysis),
      attachedFile (message.attachedFile)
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

    if (isFileDraggable())
    {
        // The whole bubble is the handle: presses on the text go to the bubble.
        textView.setInterceptsMouseClicks (false, false);
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);

        startExternalFileDrag = [this] (const juce::File& file)
        {
            juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
        };
    }
}

bool ChatMessageComponent::shows (const ChatMessage& message) const
{
    return senderRole == message.role
        && messageText == message.content
        && messageIsAnalysis == message.isAnalysis
        && attachedFile == message.attachedFile;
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

    if (isFileDraggable())
        paintDragHint (g, geometry);
}

void ChatMessageComponent::paintDragHint (juce::Graphics& g, const ChatBubbleLayout::Geometry& geometry)
{
    // A dashed outline and a grip beside the hint: this bubble is a thing to pick up.
    const auto outline = geometry.body.reduced (1.0f);
    juce::Path border;
    border.addRoundedRectangle (outline, 12.0f);
    juce::Path dashed;
    const float dashes[] { 5.0f, 4.0f };
    juce::PathStrokeType (1.5f).createDashedStroke (dashed, border, dashes, 2);
    g.setColour (Colors::accentYellow);
    g.fillPath (dashed);

    auto header = geometry.header;
    const juce::Font hintFont (ChatBubbleLayout::headerFontHeight, juce::Font::plain);
    const auto hintWidth = hintFont.getStringWidth (dragHintText) + 2;
    auto hintArea = header.removeFromRight (hintWidth);
    g.setFont (hintFont);
    g.drawText (dragHintText, hintArea, juce::Justification::topRight, false);

    // Grip: two columns of three dots left of the hint.
    const auto gripRight = (float) hintArea.getX() - 6.0f;
    const auto gripTop = (float) header.getY() + 2.0f;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            g.fillEllipse (gripRight - 7.0f + (float) column * 4.0f, gripTop + (float) row * 3.5f, 2.2f, 2.2f);
}

void ChatMessageComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! isFileDraggable() || fileDragStarted || event.getDistanceFromDragStart() < 4)
        return;

    // The file may have been moved or deleted since it was written.
    if (! attachedFile.existsAsFile() || ! startExternalFileDrag)
        return;

    fileDragStarted = true;
    startExternalFileDrag (attachedFile);
}

void ChatMessageComponent::mouseUp (const juce::MouseEvent&)
{
    fileDragStarted = false;
}

void ChatMessageComponent::resized()
{
    textView.setBounds (ChatBubbleLayout::geometry (kind, getWidth(), getHeight()).text);
}
