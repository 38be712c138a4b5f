#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

enum class MessageKind
{
    User = 0,
    Assistant = 1,
    System = 2
};

// Geometry and wording of chat bubbles, kept apart from the components so the
// rules can be checked without building any.
namespace ChatBubbleLayout
{
constexpr float textFontHeight = 13.0f;
constexpr float headerFontHeight = 11.0f;
constexpr int minimumHeight = 50;

// "user" and "system" are matched exactly (case-sensitive); every other role,
// including an empty one, is an assistant bubble.
MessageKind kindForRole (const juce::String& role);

// "You", "Quorvane", or nothing for system bubbles.
juce::String headerText (MessageKind kind);

juce::Colour fillColour (MessageKind kind);

// A quick guess at the height of the message text at the given maximum width,
// from its length and line breaks alone: what the list assumes for bubbles it has not
// built yet. A built bubble measures itself exactly.
int estimateTextHeight (const juce::String& text, int maxWidth);

// Bubble height from the measured text height: room for the header line on
// user and assistant bubbles, padding, and never below minimumHeight.
int preferredHeight (MessageKind kind, int textHeight);

// The estimated height of a bubble of the given width showing text.
int estimatedHeight (MessageKind kind, const juce::String& text, int bubbleWidth);

// A juce::TextEditor wraps its text this many pixels short of its right edge.
// The text view is made that much wider than the measured text area, so it
// wraps exactly where the height was measured and no last line is cut off.
constexpr int textViewRightSlack = 2;

struct Geometry
{
    juce::Rectangle<float> body; // the rounded fill (and system outline)
    juce::Rectangle<int> header; // empty for system bubbles
    juce::Rectangle<int> text;   // bounds of the read-only text view
};

Geometry geometry (MessageKind kind, int width, int height);

// Positions of the bubbles in the scrolled content for a viewport of the given
// size: 8 pixels from the left edge, from the top and from each other; the
// content is at least as tall as the viewport and ends 8 pixels below the last
// bubble.
struct ListLayout
{
    std::vector<juce::Rectangle<int>> bubbles;
    int contentWidth = 0;
    int contentHeight = 0;
};

constexpr int listMargin = 8;

inline int bubbleWidthFor (int viewportWidth)
{
    return viewportWidth - 2 * listMargin;
}

template <typename HeightForWidth>
ListLayout layoutList (int count, int viewportWidth, int viewportHeight, HeightForWidth&& heightOf)
{
    ListLayout layout;
    layout.bubbles.reserve ((size_t) count);

    const auto bubbleWidth = bubbleWidthFor (viewportWidth);
    auto y = listMargin;

    for (int i = 0; i < count; ++i)
    {
        const auto h = heightOf (i, bubbleWidth);
        layout.bubbles.emplace_back (listMargin, y, bubbleWidth, h);
        y += h + listMargin;
    }

    layout.contentWidth = viewportWidth;
    layout.contentHeight = juce::jmax (viewportHeight, y);
    return layout;
}

// View position that shows the end of the content.
inline int scrollToEndY (int contentHeight, int viewportHeight)
{
    return juce::jmax (0, contentHeight - viewportHeight);
}
}
