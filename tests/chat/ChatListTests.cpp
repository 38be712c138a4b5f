/*
 * Tests the chat list, which lays out one bubble per message in a viewport's content holder and
 * creates bubble components only near the visible area. rebuildFromHistory records a position and
 * height for every message and then scrolls to the end; scrollToBubble makes the bubble at an
 * index built and returns it, getBubble returns one only if it is built, and getBubbleBounds gives
 * its place either way. Rebuilding reuses leading bubbles yet must match a freshly built list, and
 * a pending answer bubble grows at the end until a rebuild adopts it as the finished message.
 */
#include "chat/ChatListComponent.h"

#include <gtest/gtest.h>

namespace
{
ChatMessage message (const juce::String& role, const juce::String& content, bool isAnalysis = false)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    m.isAnalysis = isAnalysis;
    return m;
}

// Alternates user and assistant; the i % 7 repeats of " with words" give seven different lengths,
// e.g. i = 3 gives "Message 3 with words with words with words", so bubble heights vary down the
// list.
std::vector<ChatMessage> conversation (int count)
{
    std::vector<ChatMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back (
            message (i % 2 == 0 ? "user" : "assistant",
                     "Message " + juce::String (i) + juce::String::repeatedString (" with words", i % 7)));
    return messages;
}

struct ChatListFixture : public ::testing::Test
{
    // 300 by 200 makes the expected numbers below easy: bubbles are 300 - 16 = 284 wide and
    // content is measured against a 200-pixel view.
    ChatListFixture() { list.setSize (300, 200); }

    int viewY() { return list.getViewport().getViewPositionY(); }
    int contentHeight() { return list.getContentHolder().getHeight(); }

    ChatListComponent list;
};

TEST_F (ChatListFixture, StacksBubblesEightPixelsApartAtTheViewportsWidthLess16)
{
    const auto messages = conversation (3);
    list.rebuildFromHistory (messages);

    ASSERT_EQ (list.getNumBubbles(), 3);
    // The first bubble starts 8 pixels down and each next one starts 8 below the previous bottom,
    // at x = 8 and 284 wide, i.e. 8 pixels in from each side.
    int y = 8;
    for (int i = 0; i < 3; ++i)
    {
        // scrollToBubble rather than getBubble, so each bubble is built before its bounds are
        // compared.
        auto* bubble = list.scrollToBubble (i);
        ASSERT_NE (bubble, nullptr);
        EXPECT_EQ (bubble->getMessageText(), messages[(size_t) i].content);
        EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (8, y, 284, bubble->getPreferredHeight (284))) << i;
        EXPECT_EQ (list.getBubbleBounds (i), bubble->getBounds());
        EXPECT_EQ (bubble->getParentComponent(), &list.getContentHolder());
        EXPECT_TRUE (bubble->isVisible());
        y += bubble->getHeight() + 8;
    }

    EXPECT_EQ (list.getContentHolder().getWidth(), 300);
    // After the loop y is the last bottom plus the 8-pixel bottom margin; the content is never
    // shorter than the 200-pixel view.
    EXPECT_EQ (contentHeight(), juce::jmax (200, y));
}

TEST_F (ChatListFixture, ShortChatFillsTheViewportAndDoesNotScroll)
{
    list.rebuildFromHistory (conversation (1));

    // One short bubble leaves the content height clamped up to the 200-pixel view, so there is
    // nothing to scroll.
    EXPECT_EQ (contentHeight(), 200);
    EXPECT_EQ (viewY(), 0);
}

TEST_F (ChatListFixture, ScrollsToTheEndAfterEveryRebuild)
{
    auto messages = conversation (10);
    list.rebuildFromHistory (messages);

    ASSERT_GT (contentHeight(), 200);
    // At the end, the view top is the content height less the 200-pixel view, and the last bubble
    // ends 8 pixels above the content's bottom.
    EXPECT_EQ (viewY(), contentHeight() - 200);
    EXPECT_EQ (list.getBubble (9)->getBottom() + 8, contentHeight());

    // Moving to the top first shows that the next rebuild scrolls to the end again instead of
    // keeping the earlier position.
    list.getViewport().setViewPosition (0, 0);
    messages.push_back (message ("assistant", "one more"));
    list.rebuildFromHistory (messages);

    EXPECT_EQ (viewY(), contentHeight() - 200);
    EXPECT_EQ (list.getBubble (10)->getMessageText(), "one more");
}

TEST_F (ChatListFixture, ShowsTheVerticalScrollBarOnlyWhenNeededAndNeverTheHorizontal)
{
    list.rebuildFromHistory (conversation (1));
    // Passes if the viewport does not show a vertical bar or the bar itself is hidden.
    EXPECT_FALSE (list.getViewport().isVerticalScrollBarShown()
                  && list.getViewport().getVerticalScrollBar().isVisible());

    list.rebuildFromHistory (conversation (12));
    EXPECT_TRUE (list.getViewport().getVerticalScrollBar().isVisible());
    EXPECT_FALSE (list.getViewport().getHorizontalScrollBar().isVisible());
    // The list sets the thumb colour on the viewport's vertical scroll bar; this pins the exact
    // value.
    EXPECT_EQ (list.getViewport().getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
               juce::Colour (0xFF3A3A3A));
}

TEST_F (ChatListFixture, ClearRemovesEveryBubbleAndShrinksTheContent)
{
    list.rebuildFromHistory (conversation (10));
    // clear drops every bubble component, the content height falls back to the 200-pixel view and
    // the view returns to the top.
    list.clear();

    EXPECT_EQ (list.getNumBubbles(), 0);
    EXPECT_EQ (list.getContentHolder().getNumChildComponents(), 0);
    EXPECT_EQ (contentHeight(), 200);
    EXPECT_EQ (viewY(), 0);
}

TEST_F (ChatListFixture, ResizingRelaysTheBubblesOutAtTheNewWidth)
{
    list.rebuildFromHistory (conversation (4));
    // At 180 wide every recorded width becomes 164 (180 - 16), built or not, and a built bubble's
    // height is measured again for that width.
    list.setSize (180, 400);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (list.getBubbleBounds (i).getWidth(), 164);
    auto* first = list.scrollToBubble (0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getHeight(), first->getPreferredHeight (164));
    EXPECT_EQ (list.getContentHolder().getWidth(), 180);
}

//------------------------------------------------------------------------------
// Rebuilding reuses bubbles that already show the leading messages; whatever it
// reuses, the list must end up exactly as a list built from scratch.
struct RebuildCase
{
    const char* name;
    std::vector<ChatMessage> before, after;
};

void PrintTo (const RebuildCase& c, std::ostream* os)
{
    *os << c.name;
}

class IncrementalRebuild : public ::testing::TestWithParam<RebuildCase>
{};

TEST_P (IncrementalRebuild, MatchesAFreshList)
{
    // Two lists of the same size: one rebuilt from before and then after, the other built from
    // after only; everything laid out must agree.
    ChatListComponent reused, fresh;
    reused.setSize (300, 200);
    fresh.setSize (300, 200);

    reused.rebuildFromHistory (GetParam().before);
    reused.rebuildFromHistory (GetParam().after);
    fresh.rebuildFromHistory (GetParam().after);

    ASSERT_EQ (reused.getNumBubbles(), fresh.getNumBubbles());
    // The content holder's children are exactly the built bubbles, so bubbles the rebuild stopped
    // using must have been removed from it.
    EXPECT_EQ (reused.getContentHolder().getNumChildComponents(), reused.getNumBuiltBubbles());

    for (int i = 0; i < fresh.getNumBubbles(); ++i)
    {
        EXPECT_EQ (reused.getBubbleBounds (i), fresh.getBubbleBounds (i)) << i;

        // Bubbles near the view may still be built in one and not yet in the other.
        auto* a = reused.getBubble (i);
        auto* b = fresh.getBubble (i);
        if (a == nullptr || b == nullptr)
            continue;

        EXPECT_EQ (a->getSenderRole(), b->getSenderRole()) << i;
        EXPECT_EQ (a->getMessageText(), b->getMessageText()) << i;
        EXPECT_EQ (a->isAnalysis(), b->isAnalysis()) << i;
        EXPECT_EQ (a->getKind(), b->getKind()) << i;
        EXPECT_EQ (a->getBounds(), b->getBounds()) << i;
        EXPECT_EQ (a->getParentComponent(), &reused.getContentHolder()) << i;
    }

    EXPECT_EQ (reused.getContentHolder().getBounds(), fresh.getContentHolder().getBounds());
    EXPECT_EQ (reused.getViewport().getViewPosition(), fresh.getViewport().getViewPosition());
}

// Shared messages let before and after begin with equal messages that a rebuild can reuse.
const auto u1 = message ("user", "first question");
const auto a1 = message ("assistant", "first answer");
const auto u2 = message ("user", "second question");

// Covers growth, emptying, no change, a changed content, role or analysis flag after an equal
// first message, shortening, no shared start at all, and a 40-message history growing by one where
// only bubbles near the view are built.
INSTANTIATE_TEST_SUITE_P (
    Table, IncrementalRebuild,
    ::testing::Values (
        RebuildCase { "append one", { u1 }, { u1, a1 } }, RebuildCase { "append several", { u1 }, { u1, a1, u2, a1 } },
        RebuildCase { "from nothing", {}, { u1, a1 } }, RebuildCase { "to nothing", { u1, a1 }, {} },
        RebuildCase { "same history", { u1, a1 }, { u1, a1 } },
        RebuildCase { "earlier message changed", { u1, a1, u2 }, { u1, message ("assistant", "edited"), u2 } },
        RebuildCase { "role changed", { u1, a1 }, { u1, message ("system", "first answer") } },
        RebuildCase { "analysis flag changed", { u1, a1 }, { u1, message ("assistant", "first answer", true) } },
        RebuildCase { "history shortened", { u1, a1, u2 }, { u1 } },
        RebuildCase { "different history", { u1, a1 }, { u2, u2, u2 } },
        RebuildCase { "long history grows", conversation (40), conversation (41) }));

//------------------------------------------------------------------------------
// A long chat builds only what is in view; everything else has a place and a height.
struct LongChatFixture : public ::testing::Test
{
    LongChatFixture()
    {
        // 526 wide gives bubbles 510 wide (526 - 16), the width the helper below measures at; 461
        // is the view height used to check the end position.
        list.setSize (526, 461);
        list.rebuildFromHistory (conversation (1000));
    }

    juce::Viewport& viewport() { return list.getViewport(); }

    // Looks only at built bubbles: each must sit at its recorded bounds and have the height it
    // measures at 510 pixels, so recorded and built sizes never disagree.
    void expectBuiltBubblesInPlaceAndExact()
    {
        for (int i = 0; i < list.getNumBubbles(); ++i)
            if (auto* bubble = list.getBubble (i))
            {
                EXPECT_EQ (bubble->getBounds(), list.getBubbleBounds (i)) << i;
                EXPECT_EQ (bubble->getHeight(), bubble->getPreferredHeight (510)) << i;
            }
    }

    ChatListComponent list;
};

TEST_F (LongChatFixture, BuildsOnlyTheBubblesNearTheViewAndShowsTheEnd)
{
    EXPECT_EQ (list.getNumBubbles(), 1000);
    // Out of 1000 messages fewer than 40 bubble components exist, and the content holder owns
    // exactly those.
    EXPECT_LT (list.getNumBuiltBubbles(), 40);
    EXPECT_EQ (list.getContentHolder().getNumChildComponents(), list.getNumBuiltBubbles());

    ASSERT_NE (list.getBubble (999), nullptr);
    EXPECT_EQ (list.getBubble (999)->getMessageText(), conversation (1000)[999].content);
    EXPECT_EQ (list.getBubbleBounds (999).getBottom() + 8, list.getContentHolder().getHeight());
    EXPECT_EQ (viewport().getViewPositionY(), list.getContentHolder().getHeight() - 461);
    // At the end of the chat the first bubble is far above the view, so it has not been built.
    EXPECT_EQ (list.getBubble (0), nullptr);
    expectBuiltBubblesInPlaceAndExact();
}

TEST_F (LongChatFixture, ScrollingBuildsWhatComesIntoViewAndHoldsItSteady)
{
    // Jumping to the middle builds the bubbles around index 500 and puts that bubble's top at the
    // view's top.
    auto* middle = list.scrollToBubble (500);
    ASSERT_NE (middle, nullptr);

    // Bubbles above were built and measured; the one scrolled to did not move.
    EXPECT_EQ (middle->getY(), viewport().getViewPositionY());
    EXPECT_EQ (list.getBubble (999), nullptr); // far away now: let go
    expectBuiltBubblesInPlaceAndExact();

    auto* first = list.scrollToBubble (0);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getY(), 8);
    EXPECT_LT (list.getNumBuiltBubbles(), 40);
    expectBuiltBubblesInPlaceAndExact();

    // The whole chat can be walked through; every bubble shows its message.
    const auto messages = conversation (1000);
    // Steps of 37 visit 0, 37, ..., 999, so the last message is reached as well.
    for (int i = 0; i < 1000; i += 37)
    {
        auto* bubble = list.scrollToBubble (i);
        ASSERT_NE (bubble, nullptr) << i;
        EXPECT_EQ (bubble->getMessageText(), messages[(size_t) i].content);
    }
}

TEST_F (LongChatFixture, APendingAnswerGrowsAtTheEndAndBecomesTheAnswer)
{
    // The pending bubble comes after the 1000 messages, making 1001 bubbles, without any message
    // being added to the history.
    list.showPendingAnswer ("Cut");
    ASSERT_EQ (list.getNumBubbles(), 1001);
    auto* pending = list.getBubble (1000);
    ASSERT_NE (pending, nullptr);
    const auto shortHeight = pending->getHeight();

    list.showPendingAnswer ("Cut " + juce::String::repeatedString ("2 dB at 250 Hz, ", 40));
    // Longer text updates the same bubble, which grows while the view stays at the end.
    EXPECT_EQ (list.getBubble (1000), pending);
    EXPECT_GT (pending->getHeight(), shortHeight);
    EXPECT_EQ (viewport().getViewPositionY(), list.getContentHolder().getHeight() - 461);
    expectBuiltBubblesInPlaceAndExact();

    // The finished answer takes the same bubble.
    auto messages = conversation (1000);
    // The rebuilt history ends with an assistant message holding the pending text, and the rebuild
    // takes the pending bubble as that message's bubble instead of making a new one.
    messages.push_back (message ("assistant", pending->getMessageText()));
    list.rebuildFromHistory (messages);
    EXPECT_FALSE (list.hasPendingAnswer());
    EXPECT_EQ (list.getBubble (1000), pending);

    // A message added meanwhile keeps a pending answer after it.
    list.showPendingAnswer ("Next");
    // Messages are now 1001 answers and prompts plus this system message, 1002 in all; the pending
    // answer moves after it as bubble 1003 at index 1002.
    messages.push_back (message ("system", "Imported: mix.wav"));
    list.rebuildFromHistory (messages);
    EXPECT_TRUE (list.hasPendingAnswer());
    ASSERT_EQ (list.getNumBubbles(), 1003);
    EXPECT_EQ (list.getBubble (1002)->getMessageText(), "Next");
    // Removing the pending bubble leaves just the 1002 message bubbles.
    list.removePendingAnswer();
    EXPECT_EQ (list.getNumBubbles(), 1002);
}
}
