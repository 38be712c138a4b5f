#include "chat/ChatListComponent.h"

#include "editor/Colors.h"

ChatListComponent::ChatListComponent()
{
    viewport.setViewedComponent (&contentHolder, false);
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Colors::cardBorder);
    addAndMakeVisible (viewport);
}

ChatListComponent::~ChatListComponent()
{
    // The bubbles go before the holder they sit in.
    bubbles.clear (true);
}

void ChatListComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    layoutBubbles();
}

void ChatListComponent::rebuildFromHistory (const std::vector<ChatMessage>& messages)
{
    // Keep the bubbles that already show the leading messages; everything after
    // the first difference is rebuilt, newest first.
    int kept = 0;
    const auto limit = juce::jmin (bubbles.size(), (int) messages.size());

    while (kept < limit && bubbles.getUnchecked (kept)->shows (messages[(size_t) kept]))
        ++kept;

    bubbles.removeLast (bubbles.size() - kept, true);

    if (contentHolder.getNumChildComponents() != bubbles.size())
    {
        contentHolder.removeAllChildren();

        for (auto* bubble : bubbles)
            contentHolder.addAndMakeVisible (bubble);
    }

    for (auto i = (size_t) kept; i < messages.size(); ++i)
    {
        auto* bubble = bubbles.add (std::make_unique<ChatMessageComponent> (messages[i]));
        contentHolder.addAndMakeVisible (bubble);
    }

    layoutBubbles();
    scrollToEnd();
}

void ChatListComponent::clear()
{
    bubbles.clear (true);
    contentHolder.removeAllChildren();
    layoutBubbles();
}

void ChatListComponent::layoutBubbles()
{
    const auto layout = ChatBubbleLayout::layoutList (bubbles.size(), viewport.getWidth(), viewport.getHeight(),
                                                      [this] (int index, int width)
                                                      { return bubbles.getUnchecked (index)->getPreferredHeight (width); });

    for (int i = 0; i < bubbles.size(); ++i)
        bubbles.getUnchecked (i)->setBounds (layout.bubbles[(size_t) i]);

    contentHolder.setSize (layout.contentWidth, layout.contentHeight);
}

void ChatListComponent::scrollToEnd()
{
    viewport.setViewPosition (0, ChatBubbleLayout::scrollToEndY (contentHolder.getHeight(), viewport.getHeight()));
}
