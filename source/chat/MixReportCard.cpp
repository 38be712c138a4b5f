/*
 * Draws a MixReport as a card. layoutFor computes every rectangle for a width and caches it, and
 * paint draws from that cached layout. Both build the recommendation and detail text with the same
 * two helpers at the same widths, so the heights measured for layout match the text that is drawn.
 * The top has the score column on the left and the four rating rows beside it, followed by the
 * three numbered recommendations and then the detail, each below a rule. Copy, from the menu or
 * the keyboard, puts the message text given at construction on the clipboard, not anything the
 * card draws.
 */
#include "chat/MixReportCard.h"

#include "analysis/NumberText.h"
#include "chat/FontFallback.h"
#include "chat/MarkdownText.h"
#include "palette/Colors.h"

namespace
{
// Pixel measures that both layoutFor and paint read. numberWidth is the column to the left of each
// recommendation that holds its 18-pixel badge.
constexpr int padding = 10;
constexpr int scoreWidth = 84;
constexpr int scoreHeight = 64;
constexpr int ratingRow = 16;
constexpr int ratingLabelWidth = 62;
constexpr int ratingValueWidth = 24;
constexpr int numberWidth = 24;
constexpr int sectionGap = 10;
constexpr int recommendationGap = 8;

// The fonts are kept in one place, so measuring and drawing use the same sizes.
const juce::Font actionFont()
{
    return juce::Font (13.0f, juce::Font::bold);
}
const juce::Font reasonFont()
{
    return juce::Font (12.0f, juce::Font::plain);
}
const juce::Font captionFont()
{
    return juce::Font (10.0f, juce::Font::bold);
}

int heightOf (const juce::TextLayout& text)
{
    // Rounded up, so a box sized from it is never shorter than its text.
    return (int) std::ceil (text.getHeight());
}
}

MixReportCard::MixReportCard (const MixReport& reportToShow, const juce::String& text)
    : report (reportToShow), messageText (text)
{
    // The card takes the focus on a click, so keyPressed can receive the copy keys.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

juce::TextLayout MixReportCard::recommendationText (int index, int width) const
{
    const auto& recommendation = report.recommendations[(size_t) index];
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    // The action and its reason form one wrapped layout, with the reason on the line after the
    // action. The width is clamped to at least 1, so a zero or negative width still gives a
    // layout.
    FontFallback::append (text, recommendation.action + "\n", actionFont(), Colors::textPrimary);
    FontFallback::append (text, recommendation.reason, reasonFont(), Colors::textSecondary);

    juce::TextLayout layoutOfText;
    layoutOfText.createLayout (text, (float) juce::jmax (1, width));
    return layoutOfText;
}

juce::TextLayout MixReportCard::detailText (int width) const
{
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);

    // The detail goes through the Markdown parser. Inline code and code blocks use a 12-point
    // monospaced font, headings and bold runs a bold 13-point font, and every other run a plain
    // one; italic and quote runs look the same as body text.
    for (const auto& run : MarkdownText::parse (report.detail))
    {
        const auto isCode = run.look == MarkdownText::Look::code || run.look == MarkdownText::Look::codeBlock;
        const auto font = isCode ? juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain)
                                 : juce::Font (13.0f,
                                               run.bold || run.look == MarkdownText::Look::heading1
                                                       || run.look == MarkdownText::Look::heading2
                                                       || run.look == MarkdownText::Look::heading3
                                                   ? juce::Font::bold
                                                   : juce::Font::plain);
        FontFallback::append (text, run.text, font, isCode ? Colors::codeText : Colors::textPrimary);
    }

    juce::TextLayout layoutOfText;
    layoutOfText.createLayout (text, (float) juce::jmax (1, width));
    return layoutOfText;
}

const MixReportCard::Layout& MixReportCard::layoutFor (int width) const
{
    // The cache is keyed on width alone, which is enough because the report never changes after
    // construction. layoutWidth starts at -1, so the first call always builds a layout.
    if (width == layoutWidth)
        return layout;

    Layout l;
    l.score = { padding, padding, scoreWidth, scoreHeight };

    const auto labelX = l.score.getRight() + 12;
    const auto barX = labelX + ratingLabelWidth;
    // The bar fills the width from barX to the value column at the right, with a minimum of 20. At
    // a width of 400, labelX = 10 + 84 + 12 = 106, barX = 168, and barWidth = 400 - 10 - 24 - 168
    // = 198.
    const auto barWidth = juce::jmax (20, width - padding - ratingValueWidth - barX);
    for (int i = 0; i < MixReport::numRatings; ++i)
    {
        const auto rowY = padding + i * ratingRow;
        l.ratingLabels.emplace_back (labelX, rowY, ratingLabelWidth, ratingRow);
        l.ratingBars.emplace_back (barX, rowY + 5, barWidth, 6);
    }

    // The recommendations start below whichever is taller, the score or the four rating rows (4 ×
    // 16 = 64, the same as scoreHeight), so here y = 10 + 64 + 10 = 84.
    auto y = padding + juce::jmax (scoreHeight, MixReport::numRatings * ratingRow) + sectionGap;
    // This matches paint, which draws each recommendation at area width (width - 2 * padding)
    // minus numberWidth, so measured and drawn wraps agree.
    const auto textWidth = juce::jmax (1, width - 2 * padding - numberWidth);

    for (int i = 0; i < 3; ++i)
    {
        // At least the badge's 18 pixels, even for a one-line recommendation.
        const auto h = juce::jmax (18, heightOf (recommendationText (i, textWidth)));
        l.recommendations.emplace_back (padding, y, width - 2 * padding, h);
        y += h + recommendationGap;
    }

    // Swaps the gap left after the last recommendation for a section gap before the detail.
    y += sectionGap - recommendationGap;
    const auto detailHeight = heightOf (detailText (juce::jmax (1, width - 2 * padding)));
    l.detail = { padding, y, juce::jmax (1, width - 2 * padding), detailHeight };
    // This bottom edge plus padding is the height that getHeightForWidth reports to the bubble.
    l.height = l.detail.getBottom() + padding;

    layout = std::move (l);
    layoutWidth = width;
    return layout;
}

juce::Colour MixReportCard::scoreColour (float score, float scale)
{
    const auto share = score / scale;
    // Thresholds on the share of the scale: health 7.5/10 (0.75) is green, 5/10 is yellow and
    // 4.9/10 is red; for ratings, 4/5 is green and 3/5 (0.6) is yellow.
    return share >= 0.75f ? Colors::accentGreen : share >= 0.5f ? Colors::accentYellow : Colors::accentRed;
}

void MixReportCard::paint (juce::Graphics& g)
{
    // Painting at the width the bubble asked the height for reuses the cached layout.
    const auto& l = layoutFor (getWidth());

    g.setColour (Colors::cardBg);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    // The score: large, coloured by how healthy it is, out of ten.
    const auto score = analysis::formatGeneral (report.health);
    const juce::Font scoreFont (34.0f, juce::Font::bold);
    auto scoreArea = l.score;
    // The top 44 pixels hold the number and "/10", and the rest holds the caption. The number's
    // box is exactly as wide as its string plus 2, so "/10" starts right after it.
    auto numberArea = scoreArea.removeFromTop (44);
    const auto numberWidthShown = scoreFont.getStringWidth (score);
    g.setColour (scoreColour (report.health, MixReport::healthScale));
    g.setFont (scoreFont);
    g.drawText (score, numberArea.removeFromLeft (numberWidthShown + 2), juce::Justification::bottomLeft, false);
    g.setColour (Colors::textSecondary);
    g.setFont (juce::Font (13.0f, juce::Font::plain));
    // Trimming 5 pixels from the bottom raises the small "/10" off the large number's bottom edge.
    g.drawText ("/10", numberArea.withTrimmedBottom (5), juce::Justification::bottomLeft, false);
    g.setFont (captionFont());
    g.drawText (healthCaption, scoreArea.withTrimmedTop (4), juce::Justification::topLeft, true);

    for (int i = 0; i < MixReport::numRatings; ++i)
    {
        const auto rating = report.ratings[(size_t) i];
        const auto bar = l.ratingBars[(size_t) i].toFloat();

        g.setColour (Colors::textSecondary);
        g.setFont (captionFont());
        g.drawText (MixReport::ratingName ((MixReport::Rating) i), l.ratingLabels[(size_t) i],
                    juce::Justification::centredLeft, true);

        g.setColour (Colors::dotEmpty.brighter (0.15f));
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (scoreColour (rating, MixReport::ratingScale));
        // The filled part is proportional: a rating of 3 on a 198-pixel bar fills 118.8 pixels.
        g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * rating / MixReport::ratingScale), 3.0f);

        g.setColour (Colors::textPrimary);
        g.setFont (juce::Font (11.0f, juce::Font::plain));
        g.drawText (analysis::formatGeneral (rating),
                    juce::Rectangle<int> ((int) bar.getRight() + 4, l.ratingLabels[(size_t) i].getY(),
                                          ratingValueWidth - 4, ratingRow),
                    juce::Justification::centredRight, false);
    }

    g.setColour (Colors::cardBorder);
    // One pixel, centred in the section gap above the first recommendation.
    g.fillRect (padding, l.recommendations.front().getY() - sectionGap / 2 - 1, getWidth() - 2 * padding, 1);

    for (int i = 0; i < 3; ++i)
    {
        const auto area = l.recommendations[(size_t) i];
        const juce::Rectangle<float> badge ((float) area.getX(), (float) area.getY(), 18.0f, 18.0f);
        g.setColour (Colors::accentGreen);
        g.fillEllipse (badge);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (juce::String (i + 1), badge, juce::Justification::centred, false);

        // The text layout is rebuilt at the width layoutFor measured it with, inside the area to
        // the right of the badge.
        recommendationText (i, area.getWidth() - numberWidth).draw (g, area.withTrimmedLeft (numberWidth).toFloat());
    }

    g.setColour (Colors::cardBorder);
    g.fillRect (padding, l.detail.getY() - sectionGap / 2 - 1, getWidth() - 2 * padding, 1);
    detailText (l.detail.getWidth()).draw (g, l.detail.toFloat());
}

void MixReportCard::copyToClipboard() const
{
    juce::SystemClipboard::copyTextToClipboard (messageText);
}

void MixReportCard::mouseDown (const juce::MouseEvent& event)
{
    // Only a pop-up menu click opens the menu; any other click just gives the card the focus.
    if (! event.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    // The menu runs asynchronously, so the card may be deleted before an item is picked; the
    // SafePointer then reads null and nothing happens.
    menu.addItem (copyItemText,
                  [safe = juce::Component::SafePointer<MixReportCard> (this)]
                  {
                      if (safe != nullptr)
                          safe->copyToClipboard();
                  });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}

bool MixReportCard::keyPressed (const juce::KeyPress& key)
{
    // commandModifier is Cmd on macOS and Ctrl elsewhere; Ctrl+Insert copies as well.
    if (key == juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)
        || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::ctrlModifier, 0))
    {
        copyToClipboard();
        return true;
    }
    // Other keys are left unconsumed, so they pass on to the parent.
    return false;
}
