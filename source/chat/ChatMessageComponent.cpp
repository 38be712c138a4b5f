#include "chat/ChatMessageComponent.h"

#include "chat/FontFallback.h"
#include "palette/Colors.h"

ChatMessageComponent::ChatMessageComponent (const ChatMessage& message)
    : kind (ChatBubbleLayout::kindForRole (message.role)), senderRole (message.role), messageText (message.content),
      messageIsAnalysis (message.isAnalysis), attachedFile (message.attachedFile)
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
    addAndMakeVisible (textView);
    showText();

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

namespace
{
// Fonts often name their slanted style "Oblique", which JUCE's italic flag does not
// find on Linux; the font's own style name is asked for instead.
juce::Font styled (juce::Font font, bool bold, bool italic)
{
    font = font.withStyle (bold ? juce::Font::bold : juce::Font::plain);
    if (! italic)
        return font;

    const auto family = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getName() : font.getTypefaceName();
    const auto available = juce::Font::findAllTypefaceStyles (family);

    const juce::String prefix (bold ? "Bold " : "");
    for (const auto* slant : { "Italic", "Oblique" })
        if (available.contains (prefix + slant))
        {
            font.setTypefaceStyle (prefix + slant);
            return font;
        }

    return font.withStyle ((bold ? juce::Font::bold : 0) | juce::Font::italic);
}
}

juce::Font ChatMessageComponent::fontFor (const MarkdownText::Run& run)
{
    using MarkdownText::Look;

    switch (run.look)
    {
        case Look::heading1: return juce::Font (17.0f, juce::Font::bold);
        case Look::heading2: return juce::Font (15.0f, juce::Font::bold);
        case Look::heading3: return juce::Font (ChatBubbleLayout::textFontHeight, juce::Font::bold);
        case Look::code:
        case Look::codeBlock:
            return styled (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain), run.bold,
                           run.italic);
        case Look::quote:
        case Look::body: break;
    }

    return styled (juce::Font (ChatBubbleLayout::textFontHeight, juce::Font::plain), run.bold, run.italic);
}

void ChatMessageComponent::updateTextView (juce::TextEditor& view, const std::vector<MarkdownText::Run>& shownRuns,
                                           const std::vector<MarkdownText::Run>& runs)
{
    // Each insertion lays out the whole text again, so only what changed is replaced.
    size_t same = 0;
    int keptLength = 0;
    while (same < shownRuns.size() && same < runs.size() && shownRuns[same] == runs[same])
        keptLength += runs[same++].text.length();

    if (same == 0)
        view.clear();
    else
        view.setHighlightedRegion ({ keptLength, view.getTotalNumChars() });

    if (same == runs.size())
        view.insertTextAtCaret ({});

    for (auto i = same; i < runs.size(); ++i)
    {
        const auto& run = runs[i];
        const auto colour = run.look == MarkdownText::Look::code || run.look == MarkdownText::Look::codeBlock
            ? Colors::codeText
            : run.look == MarkdownText::Look::quote ? Colors::textSecondary
                                                    : Colors::textPrimary;

        view.setColour (juce::TextEditor::textColourId, colour);
        for (const auto& piece : FontFallback::runsFor (run.text, fontFor (run)))
        {
            view.setFont (piece.font);
            view.insertTextAtCaret (run.text.substring (piece.range.getStart(), piece.range.getEnd()));
        }
    }

    view.setFont (juce::Font (ChatBubbleLayout::textFontHeight, juce::Font::plain));
    view.setColour (juce::TextEditor::textColourId, Colors::textPrimary);
    view.setCaretPosition (0);
}

void ChatMessageComponent::showText()
{
    measuredWidth = -1;

    // Only answers are written in the answer format; whatever else looks like it (a
    // question quoting an answer) shows as written.
    if (kind == MessageKind::Assistant)
    {
        if (auto report = MixReport::parse (messageText))
        {
            card = std::make_unique<MixReportCard> (*report, messageText);
            addAndMakeVisible (*card);
            textView.setVisible (false);
            textView.clear();
            shownRuns.clear();
            codeBlocks.clear();
            return;
        }
    }

    if (card != nullptr)
    {
        removeChildComponent (card.get());
        card.reset();
        textView.setVisible (true);
    }

    // Only answers are written in Markdown; what the user typed shows as typed.
    if (kind == MessageKind::Assistant)
    {
        auto runs = MarkdownText::parse (messageText);
        codeBlocks = MarkdownText::codeBlockRanges (runs);
        updateTextView (textView, shownRuns, runs);
        shownRuns = std::move (runs);
    }
    else
    {
        codeBlocks.clear();
        textView.clear();
        for (const auto& piece :
             FontFallback::runsFor (messageText, juce::Font (ChatBubbleLayout::textFontHeight, juce::Font::plain)))
        {
            textView.setFont (piece.font);
            textView.insertTextAtCaret (messageText.substring (piece.range.getStart(), piece.range.getEnd()));
        }
        textView.setFont (juce::Font (ChatBubbleLayout::textFontHeight, juce::Font::plain));
        textView.setCaretPosition (0);
    }
}

void ChatMessageComponent::setMessageText (const juce::String& newText)
{
    if (newText == messageText)
        return;

    messageText = newText;
    showText();
    resized();
    repaint();
}

bool ChatMessageComponent::shows (const ChatMessage& message) const
{
    return senderRole == message.role && messageText == message.content && messageIsAnalysis == message.isAnalysis
        && attachedFile == message.attachedFile;
}

int ChatMessageComponent::getPreferredHeight (int width) const
{
    if (width != measuredWidth)
    {
        const auto textWidth = ChatBubbleLayout::geometry (kind, width, 1 << 20).text.getWidth();
        if (textView.getWidth() != textWidth)
            textView.setSize (textWidth, juce::jmax (1, textView.getHeight()));

        const auto textHeight = card != nullptr
            ? card->getHeightForWidth (textWidth - ChatBubbleLayout::textViewRightSlack)
            : messageText.isEmpty() ? 0
                                    : textView.getTextHeight();
        measuredHeight = ChatBubbleLayout::preferredHeight (kind, textHeight);
        measuredWidth = width;
    }

    return measuredHeight;
}

void ChatMessageComponent::paint (juce::Graphics& g)
{
    const auto geometry = ChatBubbleLayout::geometry (kind, getWidth(), getHeight());

    g.setColour (ChatBubbleLayout::fillColour (kind));
    g.fillRoundedRectangle (geometry.body, 12.0f);

    // Code blocks and tables on a darker card, drawn behind the text view.
    g.setColour (Colors::codeBackground);
    for (const auto& range : codeBlocks)
    {
        const auto lines = textView.getTextBounds (range).getBounds();
        if (! lines.isEmpty())
            g.fillRoundedRectangle (juce::Rectangle<int> (geometry.text.getX() - 6,
                                                          geometry.text.getY() + lines.getY() - 3,
                                                          geometry.text.getWidth() + 8, lines.getHeight() + 6)
                                        .toFloat(),
                                    4.0f);
    }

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
    const auto textArea = ChatBubbleLayout::geometry (kind, getWidth(), getHeight()).text;
    textView.setBounds (textArea);

    if (card != nullptr)
    {
        const auto cardWidth = textArea.getWidth() - ChatBubbleLayout::textViewRightSlack;
        card->setBounds (textArea.withWidth (cardWidth).withHeight (
            juce::jmin (textArea.getHeight(), card->getHeightForWidth (cardWidth))));
    }
}
