#pragma once

#include "chat/ChatBubbleLayout.h"
#include "chat/ChatMessage.h"
#include "chat/MarkdownText.h"
#include "chat/MixReportCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// One rounded bubble of the chat: a header ("You" / "Quorvane", none for system
// lines) and the message text, its Markdown formatted, in a read-only text view whose
// text can be selected and copied. An answer that is a whole mix analysis in the
// answer format shows as a card instead (MixReportCard), a view of the same text.
class ChatMessageComponent : public juce::Component
{
public:
    explicit ChatMessageComponent (const ChatMessage& message);

    // Exact: the text view's own layout of the text at that width.
    int getPreferredHeight (int width) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    MessageKind getKind() const noexcept { return kind; }
    const juce::String& getSenderRole() const noexcept { return senderRole; }
    const juce::String& getMessageText() const noexcept { return messageText; }
    bool isAnalysis() const noexcept { return messageIsAnalysis; }
    const juce::TextEditor& getTextView() const noexcept { return textView; }

    // The mix analysis card, or null when the message shows as text.
    const MixReportCard* getCard() const noexcept { return card.get(); }
    MixReportCard* getCard() noexcept { return card.get(); }

    // A bubble with an attached file is dragged as that file, out of the plug-in
    // and onto a track, like a clip from the host's own browser.
    bool isFileDraggable() const noexcept { return attachedFile != juce::File(); }
    const juce::File& getAttachedFile() const noexcept { return attachedFile; }

    // Starts the operating system's file drag; tests replace it.
    std::function<void (const juce::File&)> startExternalFileDrag;

    static constexpr const char* dragHintText = "Drag onto a track";

    // Whether this bubble already shows exactly that message, so the list can
    // keep it instead of building it again.
    bool shows (const ChatMessage& message) const;

    // A new text for the same message: an answer growing as it streams in.
    void setMessageText (const juce::String& newText);

    // Shows runs in a view that shows shownRuns, keeping the leading runs the two have
    // in common: an answer that grows re-lays only its tail. Characters the run's font
    // lacks go in a fallback typeface (FontFallback).
    static void updateTextView (juce::TextEditor& view, const std::vector<MarkdownText::Run>& shownRuns,
                                const std::vector<MarkdownText::Run>& runs);
    static juce::Font fontFor (const MarkdownText::Run& run);

private:
    void showText();
    void paintDragHint (juce::Graphics&, const ChatBubbleLayout::Geometry&);

    MessageKind kind;
    juce::String senderRole;
    juce::String messageText;
    bool messageIsAnalysis = false;
    juce::File attachedFile;
    bool fileDragStarted = false;
    std::vector<MarkdownText::Run> shownRuns;
    std::vector<juce::Range<int>> codeBlocks;
    std::unique_ptr<MixReportCard> card;

    // Measuring sizes the view to the width asked about; the bubble's own layout puts
    // it back.
    mutable juce::TextEditor textView;

    mutable int measuredWidth = -1;
    mutable int measuredHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatMessageComponent)
};
