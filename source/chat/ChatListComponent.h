#pragma once

#include "chat/ChatMessageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The scrolling stack of chat bubbles.
class ChatListComponent : public juce::Component
{
public:
    ChatListComponent();
    ~ChatListComponent() override;

    void resized() override;

    // Shows exactly the given messages, in order, and scrolls to the end.
    // Bubbles that already show the leading messages are kept, so appending to a
    // long conversation only builds the new bubble.
    void rebuildFromHistory (const std::vector<ChatMessage>& messages);

    // Removes every bubble; the content shrinks back to the viewport's height.
    void clear();

    int getNumBubbles() const noexcept { return bubbles.size(); }
    ChatMessageComponent* getBubble (int index) const noexcept { return bubbles[index]; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContentHolder() noexcept { return contentHolder; }

private:
    void layoutBubbles();
    void scrollToEnd();

    juce::Viewport viewport;
    juce::Component contentHolder;
    juce::OwnedArray<ChatMessageComponent> bubbles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatListComponent)
};
