#pragma once

#include "chat/ChatBubbleLayout.h"
#include "chat/ChatMessage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One rounded bubble of the chat: a header ("You" / "Quorvane", none for system
// lines) and the message text in a read-only, selectable text view.
class ChatMessageComponent : public juce::Component
{
public:
    explicit ChatMessageComponent (const ChatMessage& message);

    int getPreferredHeight (int width) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    MessageKind getKind() const noexcept { return kind; }
    const juce::String& getSenderRole() const noexcept { return senderRole; }
    const juce::String& getMessageText() const noexcept { return messageText; }
    bool isAnalysis() const noexcept { return messageIsAnalysis; }
    const juce::TextEditor& getTextView() const noexcept { return textView; }

    // Whether this bubble already shows exactly that message, so the list can
    // keep it instead of building it again.
    bool shows (const ChatMessage& message) const;

private:
    MessageKind kind;
    juce::String senderRole;
    juce::String messageText;
    bool messageIsAnalysis = false;
    juce::TextEditor textView;

    // Measuring the text is the costly part of a relayout; widths rarely change.
    mutable int measuredWidth = -1;
    mutable int measuredHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatMessageComponent)
};
