#include "chat/ChatListComponent.h"

#include "palette/Colors.h"

namespace
{
bool sameMessage (const ChatMessage& a, const ChatMessage& b)
{
    return a.role == b.role && a.content == b.content && a.isAnalysis == b.isAnalysis
        && a.attachedFile == b.attachedFile;
}

ChatMessage pendingAnswer (const juce::String& text)
{
    ChatMessage message;
    message.role = "assistant";
    message.content = text;
    return message;
}
}

ChatListComponent::ChatListComponent()
{
    viewport.setViewedComponent (&contentHolder, false);
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Colors::cardBorder);
    viewport.onVisibleAreaChanged = [this]
    {
        updateBuiltBubbles();
    };
    addAndMakeVisible (viewport);
}

ChatListComponent::~ChatListComponent()
{
    // The bubbles go before the holder they sit in.
    viewport.onVisibleAreaChanged = nullptr;
    entries.clear();
}

int ChatListComponent::bubbleWidth() const
{
    return ChatBubbleLayout::bubbleWidthFor (viewport.getWidth());
}

ChatListComponent::Entry ChatListComponent::makeEntry (const ChatMessage& message) const
{
    Entry entry;
    entry.message = message;
    entry.height = ChatBubbleLayout::estimatedHeight (ChatBubbleLayout::kindForRole (message.role), message.content,
                                                      bubbleWidth());
    return entry;
}

void ChatListComponent::resized()
{
    const auto atEnd = isAtEnd();
    viewport.setBounds (getLocalBounds());
    estimateHeights();

    if (atEnd)
        showAtEnd();
    else
        updateBuiltBubbles();
}

void ChatListComponent::estimateHeights()
{
    const auto width = bubbleWidth();

    for (auto& entry : entries)
    {
        if (entry.measuredForWidth == width)
            continue;

        if (entry.bubble != nullptr)
        {
            entry.height = entry.bubble->getPreferredHeight (width);
            entry.measuredForWidth = width;
        }
        else
        {
            entry.height = ChatBubbleLayout::estimatedHeight (ChatBubbleLayout::kindForRole (entry.message.role),
                                                              entry.message.content, width);
            entry.measuredForWidth = -1;
        }
    }

    layoutEntries();
}

void ChatListComponent::rebuildFromHistory (const std::vector<ChatMessage>& messages)
{
    std::unique_ptr<Entry> pending;
    if (pendingShown)
    {
        pending = std::make_unique<Entry> (std::move (entries.back()));
        entries.pop_back();
        pendingShown = false;
    }

    // Keep what already shows the leading messages; rebuild from the first difference.
    size_t kept = 0;
    while (kept < entries.size() && kept < messages.size() && sameMessage (entries[kept].message, messages[kept]))
        ++kept;

    entries.erase (entries.begin() + (std::ptrdiff_t) kept, entries.end());

    // The streamed answer's bubble becomes the answer's, when it shows the same text.
    for (auto i = kept; i < messages.size(); ++i)
    {
        if (pending != nullptr && i + 1 == messages.size() && sameMessage (pending->message, messages[i]))
        {
            entries.push_back (std::move (*pending));
            pending.reset();
            continue;
        }

        entries.push_back (makeEntry (messages[i]));
    }

    // Still arriving: it stays after the history.
    if (pending != nullptr)
    {
        entries.push_back (std::move (*pending));
        pendingShown = true;
    }

    layoutEntries();
    showAtEnd();
}

void ChatListComponent::clear()
{
    entries.clear();
    pendingShown = false;
    layoutEntries();
    updateBuiltBubbles();
}

void ChatListComponent::showPendingAnswer (const juce::String& textSoFar)
{
    const auto follow = isAtEnd() || ! pendingShown;

    if (! pendingShown)
    {
        entries.push_back (makeEntry (pendingAnswer (textSoFar)));
        pendingShown = true;
    }
    else
    {
        auto& entry = entries.back();
        entry.message.content = textSoFar;

        if (entry.bubble != nullptr)
        {
            entry.bubble->setMessageText (textSoFar);
            entry.height = entry.bubble->getPreferredHeight (bubbleWidth());
            entry.measuredForWidth = bubbleWidth();
        }
        else
        {
            entry.height = ChatBubbleLayout::estimatedHeight (MessageKind::Assistant, textSoFar, bubbleWidth());
            entry.measuredForWidth = -1;
        }
    }

    layoutEntries();

    if (follow)
        showAtEnd();
    else
        updateBuiltBubbles();
}

void ChatListComponent::removePendingAnswer()
{
    if (! pendingShown)
        return;

    entries.pop_back();
    pendingShown = false;
    layoutEntries();
    updateBuiltBubbles();
}

ChatMessageComponent* ChatListComponent::getBubble (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) entries.size()) ? entries[(size_t) index].bubble.get() : nullptr;
}

juce::Rectangle<int> ChatListComponent::getBubbleBounds (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return {};

    return { ChatBubbleLayout::listMargin, tops[(size_t) index], bubbleWidth(), entries[(size_t) index].height };
}

ChatMessageComponent* ChatListComponent::scrollToBubble (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return nullptr;

    viewport.setViewPosition (0, tops[(size_t) index]);
    updateBuiltBubbles();
    return getBubble (index);
}

int ChatListComponent::getNumBuiltBubbles() const noexcept
{
    int count = 0;
    for (const auto& entry : entries)
        count += entry.bubble != nullptr ? 1 : 0;
    return count;
}

void ChatListComponent::layoutEntries()
{
    const auto layout =
        ChatBubbleLayout::layoutList ((int) entries.size(), viewport.getWidth(), viewport.getHeight(),
                                      [this] (int index, int) { return entries[(size_t) index].height; });

    tops.resize (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        tops[i] = layout.bubbles[i].getY();
        if (entries[i].bubble != nullptr)
            entries[i].bubble->setBounds (layout.bubbles[i]);
    }

    const juce::ScopedValueSetter<bool> quiet (updating, true);
    contentHolder.setSize (layout.contentWidth, layout.contentHeight);
}

bool ChatListComponent::isAtEnd() const
{
    return viewport.getViewPositionY()
        >= ChatBubbleLayout::scrollToEndY (contentHolder.getHeight(), viewport.getHeight()) - 4;
}

void ChatListComponent::scrollToEnd()
{
    viewport.setViewPosition (0, ChatBubbleLayout::scrollToEndY (contentHolder.getHeight(), viewport.getHeight()));
}

void ChatListComponent::showAtEnd()
{
    // Bubbles built at the end may measure differently from their estimate, which
    // moves the end; a few rounds settle it.
    for (int round = 0; round < 4; ++round)
    {
        const auto before = contentHolder.getHeight();
        {
            const juce::ScopedValueSetter<bool> quiet (updating, true);
            scrollToEnd();
        }
        updateBuiltBubbles();
        if (contentHolder.getHeight() == before)
            break;
    }

    const juce::ScopedValueSetter<bool> quiet (updating, true);
    scrollToEnd();
}

void ChatListComponent::updateBuiltBubbles()
{
    if (updating)
        return;

    const juce::ScopedValueSetter<bool> busy (updating, true);
    const auto width = bubbleWidth();

    // Measuring a bubble moves the ones below it, which may bring others into view.
    for (int round = 0; round < 4; ++round)
    {
        const auto viewTop = viewport.getViewPositionY();
        const auto viewHeight = juce::jmax (1, viewport.getHeight());

        // Build what is in view or close to it; let go of what is far away.
        const auto buildFrom = viewTop - viewHeight / 2;
        const auto buildTo = viewTop + viewHeight + viewHeight / 2;
        const auto keepFrom = viewTop - 3 * viewHeight;
        const auto keepTo = viewTop + 4 * viewHeight;

        int shiftAbove = 0;
        bool heightsChanged = false;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            auto& entry = entries[i];
            const auto top = tops[i];
            const auto bottom = top + entry.height;

            if (entry.bubble != nullptr && (bottom < keepFrom || top > keepTo))
            {
                entry.bubble.reset();
                continue;
            }

            if (entry.bubble == nullptr && bottom >= buildFrom && top <= buildTo)
            {
                entry.bubble = std::make_unique<ChatMessageComponent> (entry.message);
                contentHolder.addAndMakeVisible (*entry.bubble);
            }

            if (entry.bubble != nullptr && entry.measuredForWidth != width)
            {
                const auto exact = entry.bubble->getPreferredHeight (width);
                if (exact != entry.height)
                {
                    heightsChanged = true;
                    if (bottom <= viewTop)
                        shiftAbove += exact - entry.height;
                    entry.height = exact;
                }
                entry.measuredForWidth = width;
            }
        }

        layoutEntries();

        // What the user looks at stays where it is.
        if (shiftAbove != 0)
            viewport.setViewPosition (0, viewTop + shiftAbove);

        if (! heightsChanged)
            break;
    }
}
