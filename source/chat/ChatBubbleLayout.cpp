/*
 * Maps message roles to bubble kinds, header wording and fill colours, and sizes bubbles.
 * estimatedHeight feeds estimateTextHeight, taken at the bubble width less 32 pixels of side
 * padding, into preferredHeight. geometry then splits a bubble of a given size into body, header
 * and text rectangles with the same 16-pixel side insets.
 */
#include "chat/ChatBubbleLayout.h"

#include "palette/Colors.h"

namespace ChatBubbleLayout
{
MessageKind kindForRole (const juce::String& role)
{
    if (role == "user")
        return MessageKind::User;

    if (role == "system")
        return MessageKind::System;

    return MessageKind::Assistant;
}

juce::String headerText (MessageKind kind)
{
    switch (kind)
    {
        case MessageKind::User: return "You";
        case MessageKind::Assistant: return "Quorvane";
        case MessageKind::System: break;
    }

    return {};
}

juce::Colour fillColour (MessageKind kind)
{
    switch (kind)
    {
        case MessageKind::User: return Colors::userBubble;
        case MessageKind::Assistant: return Colors::aiBubble;
        case MessageKind::System: break;
    }

    return Colors::systemBubble;
}

int estimateTextHeight (const juce::String& text, int maxWidth)
{
    if (text.isEmpty())
        return 0;

    // The body font's average advance is close to half its height.
    constexpr float averageCharWidth = textFontHeight * 0.52f;
    // Widths of zero or less still give one character per line. At maxWidth 200 the line holds
    // (int) (200 / 6.76) = 29 characters.
    const auto charsPerLine = juce::jmax (1, (int) ((float) juce::jmax (1, maxWidth) / averageCharWidth));
    const auto lineHeight = juce::Font (textFontHeight).getHeight();

    int lines = 0;
    int lineLength = 0;

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0 || c == '\n')
        {
            // Each paragraph, empty ones included, takes at least one line. A 60-character
            // paragraph at 29 per line gives 1 + 59 / 29 = 3 lines.
            lines += 1 + juce::jmax (0, lineLength - 1) / charsPerLine;
            lineLength = 0;
            if (c == 0)
                break;
        }
        else
        {
            ++lineLength;
        }
    }

    return (int) ((float) lines * lineHeight);
}

int preferredHeight (MessageKind kind, int textHeight)
{
    // Only user and assistant bubbles add the 20 pixels of header room.
    const auto withHeader = kind == MessageKind::System ? textHeight : textHeight + 20;
    // Short text is raised to 26 pixels, and 24 of padding is added, so the result is at least 50.
    return juce::jmax (withHeader, 26) + 24;
}

int estimatedHeight (MessageKind kind, const juce::String& text, int bubbleWidth)
{
    return preferredHeight (kind, estimateTextHeight (text, bubbleWidth - 32));
}

Geometry geometry (MessageKind kind, int width, int height)
{
    Geometry g;
    g.body = { 4.0f, 2.0f, (float) juce::jmax (width - 8, 0), (float) juce::jmax (height - 4, 0) };

    const auto inner = juce::jmax (height - 20, 0);
    const auto innerWidth = juce::jmax (width - 32, 0);
    // The slack is added only when there is inner width at all, so a zero-width text area stays
    // zero.
    const auto textWidth = innerWidth > 0 ? innerWidth + textViewRightSlack : 0;

    if (kind == MessageKind::System)
    {
        g.text = { 16, 10, textWidth, inner };
        return g;
    }

    g.header = { 16, 10, innerWidth, juce::jmin (inner, 16) };

    // Both the header and its 20-pixel space are clipped to the inner height, so a tiny bubble
    // never gets a negative text height.
    const auto headerSpace = juce::jmin (inner, 20);
    g.text = { 16, 10 + headerSpace, textWidth, inner - headerSpace };
    return g;
}
}
