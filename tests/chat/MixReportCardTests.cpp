#include "chat/ChatMessageComponent.h"
#include "chat/MixReportCard.h"
#include "palette/Colors.h"
#include "editor/EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::coloursNear;

const juce::String report =
    "HEALTH: 6\n"
    "REC1: Cut 250 Hz on the bass by 3 dB\n"
    "WHY1: The low mids mask the kick.\n"
    "REC2: Add 2 dB at 10 kHz on the vocal\n"
    "WHY2: The vocal sits behind the guitars in the chorus, where the arrangement is densest.\n"
    "REC3: Widen the pads to 120%\n"
    "WHY3: The centre is crowded.\n"
    "DYNAMICS: 4\n"
    "STEREO: 3\n"
    "LOWEND: 2\n"
    "HIGHS: 5\n"
    "DETAIL: The mix is close for **pop**: the low mids around 250 Hz hide the kick's punch, and the vocal "
    "needs presence to lead the chorus.\n"
    "\n"
    "Start with the bass cut, then lift the vocal and check the width in mono.";

ChatMessage message (const juce::String& role, const juce::String& content)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    m.isAnalysis = role == "assistant";
    return m;
}

juce::Image render (ChatMessageComponent& bubble, int width, const juce::String& pngName)
{
    bubble.setSize (width, bubble.getPreferredHeight (width));
    auto image = bubble.createComponentSnapshot (bubble.getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, pngName);
    return image;
}

TEST (MixReportCard, AnAnalysisAnswerIsDrawnAsACardWithScoreBarsAndRecommendations)
{
    ChatMessageComponent bubble (message ("assistant", report));
    const auto image = render (bubble, 420, "mix-report-card.png");

    auto* card = bubble.getCard();
    ASSERT_NE (card, nullptr);
    EXPECT_FALSE (bubble.getTextView().isVisible());
    EXPECT_EQ (bubble.getMessageText(), report); // a view of the same text

    // The card fills the bubble's text area, and the bubble is as tall as the card asks.
    const auto cardArea = card->getBoundsInParent();
    EXPECT_EQ (card->getHeight(), card->getHeightForWidth (card->getWidth()));
    EXPECT_EQ (bubble.getHeight(), ChatBubbleLayout::preferredHeight (MessageKind::Assistant, card->getHeight()));
    EXPECT_LE (cardArea.getBottom(), bubble.getHeight() - 10);

    const auto& layout = card->layoutFor (card->getWidth());
    const auto at = [&] (juce::Rectangle<int> area, float xShare)
    {
        const auto p = area.getRelativePoint (xShare, 0.5f) + cardArea.getPosition();
        return image.getPixelAt (p.x, p.y);
    };

    // Each bar is filled up to its rating out of five in the rating's colour.
    // DYNAMICS 4: green at 70 %; LOW END 2: red at 30 %, empty at 70 %; HIGHS 5: full.
    EXPECT_TRUE (coloursNear (at (layout.ratingBars[MixReport::dynamics], 0.7f), Colors::accentGreen));
    EXPECT_TRUE (coloursNear (at (layout.ratingBars[MixReport::lowEnd], 0.3f), Colors::accentRed));
    EXPECT_FALSE (coloursNear (at (layout.ratingBars[MixReport::lowEnd], 0.7f), Colors::accentRed, 60));
    EXPECT_TRUE (coloursNear (at (layout.ratingBars[MixReport::highs], 0.97f), Colors::accentGreen));
    EXPECT_TRUE (coloursNear (at (layout.ratingBars[MixReport::stereo], 0.5f), Colors::accentYellow));

    // Three numbered recommendations, each tall enough for its wrapped reason, in order.
    ASSERT_EQ (layout.recommendations.size(), 3u);
    EXPECT_GT (layout.recommendations[1].getHeight(), layout.recommendations[0].getHeight());
    EXPECT_LT (layout.recommendations[2].getBottom(), layout.detail.getY());
    EXPECT_TRUE (coloursNear (at (layout.recommendations[0].withSize (18, 18), 0.2f),
                              Colors::accentGreen)); // the number's badge

    // The large score in yellow (6 of 10) somewhere in its area.
    bool scoreInk = false;
    const auto scoreArea = layout.score + cardArea.getPosition();
    for (int y = scoreArea.getY(); y < scoreArea.getBottom() && ! scoreInk; ++y)
        for (int x = scoreArea.getX(); x < scoreArea.getRight() && ! scoreInk; ++x)
            scoreInk = coloursNear (image.getPixelAt (x, y), Colors::accentYellow, 20);
    EXPECT_TRUE (scoreInk);
}

TEST (MixReportCard, ItsHeightFollowsTheWidthAsTheTextWraps)
{
    ChatMessageComponent bubble (message ("assistant", report));
    const auto narrow = bubble.getPreferredHeight (260);
    const auto wide = bubble.getPreferredHeight (700);
    EXPECT_GT (narrow, wide);

    render (bubble, 260, "mix-report-card-narrow.png");
    EXPECT_EQ (bubble.getCard()->getHeight(), bubble.getCard()->getHeightForWidth (bubble.getCard()->getWidth()));
    EXPECT_EQ (bubble.getHeight(), narrow);
}

struct ShownCase
{
    const char* name;
    const char* role;
    juce::String text;
    bool card;
};

void PrintTo (const ShownCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportShownAs : public ::testing::TestWithParam<ShownCase>
{};

TEST_P (ReportShownAs, CardOnlyForAWholeReportInAnAnswer)
{
    const auto& c = GetParam();
    ChatMessageComponent bubble (message (c.role, c.text));
    render (bubble, 420, juce::String ("mix-report-") + juce::String (c.name).replaceCharacter (' ', '-') + ".png");

    EXPECT_EQ (bubble.getCard() != nullptr, c.card);
    EXPECT_EQ (bubble.getTextView().isVisible(), ! c.card);
    if (! c.card) // as any other message: an answer's Markdown formatted, a question as typed
        EXPECT_EQ (bubble.getTextView().getText(),
                   juce::String (c.role) == "assistant" ? MarkdownText::plainText (MarkdownText::parse (c.text))
                                                        : c.text);
}

INSTANTIATE_TEST_SUITE_P (Table, ReportShownAs,
                          ::testing::Values (ShownCase { "answer", "assistant", report, true },
                                             ShownCase { "partial answer", "assistant",
                                                         report.upToFirstOccurrenceOf ("DYNAMICS:", false, false),
                                                         false },
                                             ShownCase { "answer with a rating off its scale", "assistant",
                                                         report.replace ("STEREO: 3", "STEREO: 7"), false },
                                             ShownCase { "question quoting a report", "user", report, false }),
                          [] (const auto& info)
                          { return juce::String (info.param.name).replaceCharacter (' ', '_').toStdString(); });

TEST (MixReportCard, GrowsIntoACardAsTheAnswerStreamsInAndBack)
{
    ChatMessageComponent bubble (message ("assistant", "HEALTH: 6\nREC1: Cut"));
    EXPECT_EQ (bubble.getCard(), nullptr);

    bubble.setMessageText (report);
    ASSERT_NE (bubble.getCard(), nullptr);
    EXPECT_FALSE (bubble.getTextView().isVisible());

    bubble.setMessageText (report + "\nHEALTH: 9"); // no longer one report
    EXPECT_EQ (bubble.getCard(), nullptr);
    EXPECT_TRUE (bubble.getTextView().isVisible());
    EXPECT_TRUE (bubble.getTextView().getText().endsWith ("\nHEALTH: 9"));
}

TEST (MixReportCard, CopyingGivesTheAnswersText)
{
    ChatMessageComponent bubble (message ("assistant", report));
    bubble.setSize (420, bubble.getPreferredHeight (420));
    auto* card = bubble.getCard();
    ASSERT_NE (card, nullptr);

    juce::SystemClipboard::copyTextToClipboard ("something else");
    EXPECT_TRUE (card->keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), report);

    juce::SystemClipboard::copyTextToClipboard ("something else");
    card->copyToClipboard(); // what the pop-up menu's "Copy" does
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), report);

    EXPECT_FALSE (card->keyPressed (juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0)));
}
}
