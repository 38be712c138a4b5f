#pragma once

#include "chat/ChatMessageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The scrolling stack of chat bubbles. A long chat holds far more messages than fit on
// screen, so a bubble is built only when its message scrolls into view (and released
// when it is far out of view); until then its height is estimated from its text, and
// the view is held steady when a bubble built above it turns out taller or shorter.
class ChatListComponent : public juce::Component
{
public:
    ChatListComponent();
    ~ChatListComponent() override;

    void resized() override;

    // Shows exactly the given messages, in order, and scrolls to the end. Messages
    // that are already shown are kept, so appending only adds the new one.
    void rebuildFromHistory (const std::vector<ChatMessage>& messages);

    // Removes every bubble; the content shrinks back to the viewport's height.
    void clear();

    // The answer that is arriving: an assistant bubble after the history that grows
    // with the text. It is not part of the history and goes with the next rebuild or
    // removePendingAnswer. The list follows it down while the end is in view.
    void showPendingAnswer (const juce::String& textSoFar);
    void removePendingAnswer();
    bool hasPendingAnswer() const noexcept { return pendingShown; }

    // Messages shown, the pending answer included.
    int getNumBubbles() const noexcept { return (int) entries.size(); }

    // The bubble of message index, or null while it is out of view and not built.
    ChatMessageComponent* getBubble (int index) const noexcept;

    // Where message index sits in the scrolled content, built or not.
    juce::Rectangle<int> getBubbleBounds (int index) const;

    // Scrolls message index into view (its top at the view's top, or as far as the
    // content allows), so its bubble is built.
    ChatMessageComponent* scrollToBubble (int index);

    int getNumBuiltBubbles() const noexcept;

    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContentHolder() noexcept { return contentHolder; }

private:
    struct Entry
    {
        ChatMessage message;
        int height = 0;
        int measuredForWidth = -1; // the width height is exact for; -1: estimated
        std::unique_ptr<ChatMessageComponent> bubble;
    };

    class ListViewport : public juce::Viewport
    {
    public:
        std::function<void()> onVisibleAreaChanged;
        void visibleAreaChanged (const juce::Rectangle<int>&) override
        {
            if (onVisibleAreaChanged)
                onVisibleAreaChanged();
        }
    };

    Entry makeEntry (const ChatMessage& message) const;
    void estimateHeights();
    void layoutEntries();
    void scrollToEnd();
    void showAtEnd();
    void updateBuiltBubbles();
    bool isAtEnd() const;
    int bubbleWidth() const;

    ListViewport viewport;
    juce::Component contentHolder;
    std::vector<Entry> entries;
    std::vector<int> tops;
    bool pendingShown = false;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatListComponent)
};
