#include "chat/ChatMessageComponent.h"
#include "palette/Colors.h"
#include "editor/EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
ChatMessage message (const juce::String& role, const juce::String& content)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    return m;
}

const juce::String longText = "Your low end is crowded: the kick and the bass both peak around 60 Hz. "
                              "Cut the bass by 3 dB at 60 Hz, add a gentle shelf above 8 kHz on the "
                              "overheads and keep the master's crest factor near 10 dB.";

//------------------------------------------------------------------------------
struct RoleCase
{
    const char* role;
    MessageKind kind;
    const char* header;
};

void PrintTo (const RoleCase& c, std::ostream* os)
{
    *os << "role \"" << c.role << "\"";
}

class BubbleKinds : public ::testing::TestWithParam<RoleCase>
{};

TEST_P (BubbleKinds, FollowTheRoleExactly)
{
    ChatMessageComponent bubble (message (GetParam().role, "text"));

    EXPECT_EQ (bubble.getKind(), GetParam().kind);
    EXPECT_EQ (ChatBubbleLayout::headerText (bubble.getKind()), GetParam().header);
    EXPECT_EQ (bubble.getSenderRole(), GetParam().role);
    EXPECT_EQ (bubble.getMessageText(), "text");
}

INSTANTIATE_TEST_SUITE_P (Table, BubbleKinds,
                          ::testing::Values (RoleCase { "user", MessageKind::User, "You" },
                                             RoleCase { "assistant", MessageKind::Assistant, "Quorvane" },
                                             RoleCase { "system", MessageKind::System, "" },
                                             RoleCase { "System", MessageKind::Assistant, "Quorvane" },
                                             RoleCase { "User", MessageKind::Assistant, "Quorvane" },
                                             RoleCase { "user ", MessageKind::Assistant, "Quorvane" },
                                             RoleCase { "error", MessageKind::Assistant, "Quorvane" },
                                             RoleCase { "", MessageKind::Assistant, "Quorvane" }));

//------------------------------------------------------------------------------
struct HeightCase
{
    const char* role;
    juce::String text;
    int width;
    int extra; // added to the text height; the result is never below 50
};

void PrintTo (const HeightCase& c, std::ostream* os)
{
    *os << "role \"" << c.role << "\", ";
    const auto lines = juce::StringArray::fromLines (c.text).size();
    if (c.text.isEmpty())
        *os << "empty text";
    else if (lines > 1)
        *os << lines << "-line text";
    else if (c.text.length() > 20)
        *os << c.text.length() << "-character text";
    else
        *os << "text \"" << c.text << "\"";
    *os << ", width " << c.width;
}

class PreferredHeights : public ::testing::TestWithParam<HeightCase>
{};

// Exact by construction: the height comes from the text view's own layout of the
// (formatted) text at the bubble's width.
TEST_P (PreferredHeights, AreTheTextViewsOwnTextHeightPlusRoomForHeaderAndPadding)
{
    const auto& c = GetParam();
    ChatMessageComponent bubble (message (c.role, c.text));

    const auto preferred = bubble.getPreferredHeight (c.width);
    bubble.setSize (c.width, preferred);
    const auto textHeight = c.text.isEmpty() ? 0 : bubble.getTextView().getTextHeight();

    EXPECT_EQ (preferred, juce::jmax (50, textHeight + c.extra));
    EXPECT_EQ (bubble.getPreferredHeight (c.width), preferred);
}

const juce::String markdown = "## Low end\nCut **2 dB** at `250 Hz`.\n\n```\neq.cut (250, 2.0);\n```\n"
                              "| Band | Change |\n|---|---|\n| Low | -2 dB |\n- one\n- two";

INSTANTIATE_TEST_SUITE_P (
    Table, PreferredHeights,
    ::testing::Values (HeightCase { "user", "", 510, 44 }, HeightCase { "assistant", "", 510, 44 },
                       HeightCase { "system", "", 510, 24 }, HeightCase { "user", "one line", 510, 44 },
                       HeightCase { "system", "one line", 510, 24 }, HeightCase { "assistant", longText, 510, 44 },
                       HeightCase { "assistant", longText, 200, 44 }, HeightCase { "user", longText, 300, 44 },
                       HeightCase { "system", longText, 200, 24 },
                       HeightCase { "error", "line 1\nline 2\nline 3\nline 4", 510, 44 },
                       HeightCase { "assistant", markdown, 510, 44 }, HeightCase { "assistant", markdown, 180, 44 }));

TEST (PreferredHeight, EmptyTextGivesTheMinimumOf50)
{
    for (const auto* role : { "user", "assistant", "system" })
        EXPECT_EQ (ChatMessageComponent (message (role, "")).getPreferredHeight (510), 50) << role;
}

TEST (PreferredHeight, GrowsWhenTheBubbleNarrows)
{
    ChatMessageComponent bubble (message ("assistant", longText));
    const auto wide = bubble.getPreferredHeight (510);
    const auto narrow = bubble.getPreferredHeight (150);

    EXPECT_GT (narrow, wide);
    EXPECT_EQ (bubble.getPreferredHeight (510), wide);
}

//------------------------------------------------------------------------------
struct TextViewCase
{
    const char* role;
    int width, height;
    juce::Rectangle<int> textView;
};

void PrintTo (const TextViewCase& c, std::ostream* os)
{
    *os << "role \"" << c.role << "\", " << c.width << " x " << c.height;
}

class TextViewBounds : public ::testing::TestWithParam<TextViewCase>
{};

TEST_P (TextViewBounds, LeaveRoomForTheHeaderOnUserAndAssistantBubbles)
{
    const auto& c = GetParam();
    ChatMessageComponent bubble (message (c.role, "text"));
    bubble.setSize (c.width, c.height);

    EXPECT_EQ (bubble.getTextView().getBounds(), c.textView);
}

// The text view reaches 2 pixels further right than the measured text area,
// the margin a text box keeps free at its right edge.
INSTANTIATE_TEST_SUITE_P (Table, TextViewBounds,
                          ::testing::Values (TextViewCase { "user", 510, 80, { 16, 30, 480, 40 } },
                                             TextViewCase { "assistant", 510, 50, { 16, 30, 480, 10 } },
                                             TextViewCase { "system", 510, 80, { 16, 10, 480, 60 } },
                                             TextViewCase {
                                                 "assistant", 40, 35, { 16, 25, 10, 0 } },      // header takes all 15
                                             TextViewCase { "user", 20, 10, { 16, 10, 0, 0 } }, // nothing left
                                             TextViewCase { "system", 30, 15, { 16, 10, 0, 0 } }));

// The text view wraps the text itself; it must never need more lines than the
// bubble's height was measured for, or the last line would be cut off.
TEST (TextView, EveryLineFitsInTheBubble)
{
    juce::Random random (20240601);
    int checked = 0;

    for (int round = 0; round < 400; ++round)
    {
        juce::String text;
        for (int words = 1 + random.nextInt (60); --words >= 0;)
        {
            for (int letters = 1 + random.nextInt (11); --letters >= 0;)
                text << (juce::juce_wchar) ('a' + random.nextInt (26));
            text << (random.nextInt (8) == 0 ? ", " : " ");

            // Formatting changes fonts and widths; the measure must still hold.
            switch (random.nextInt (24))
            {
                case 0: text << "**bold words** "; break;
                case 1: text << "`code` "; break;
                case 2: text << "\n## Heading\n"; break;
                case 3: text << "\n- item\n"; break;
                case 4: text << "\n```\nint x = 1;\n```\n"; break;
                case 5: text << "\n| a | b |\n|---|---|\n| 1 | 2 |\n"; break;
                default: break;
            }
        }

        const auto role = random.nextBool() ? "assistant" : "system";
        const auto width = 120 + random.nextInt (500);
        ChatMessageComponent bubble (message (role, text.trim()));
        bubble.setSize (width, bubble.getPreferredHeight (width));

        const auto& view = bubble.getTextView();
        ASSERT_LE (view.getTextHeight(), view.getHeight()) << role << " at width " << width << ": " << text;
        ++checked;
    }

    EXPECT_EQ (checked, 400);
}

TEST (TextView, ShowsTheMessageReadOnlyWithoutCaretOrScrollBars)
{
    ChatMessageComponent bubble (message ("assistant", "line one\nline two"));
    const auto& view = bubble.getTextView();

    EXPECT_EQ (view.getText(), "line one\nline two");
    EXPECT_TRUE (view.isReadOnly());
    EXPECT_TRUE (view.isMultiLine());
    EXPECT_FALSE (view.isCaretVisible());
    EXPECT_TRUE (view.isPopupMenuEnabled());
    EXPECT_FLOAT_EQ (view.getFont().getHeight(), 13.0f);
    EXPECT_EQ (view.findColour (juce::TextEditor::textColourId), Colors::textPrimary);
    EXPECT_EQ (view.findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (view.findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (view.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (view.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xFF4A6A4A));
}

//------------------------------------------------------------------------------
// Bubbles drawn on the window's background.
juce::Image render (const ChatMessage& m, int width, int height)
{
    ChatMessageComponent bubble (m);
    bubble.setSize (width, height);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (Colors::background);
    bubble.paintEntireComponent (g, false);
    return image;
}

struct PaintCase
{
    const char* role;
    juce::Colour fill;
};

void PrintTo (const PaintCase& c, std::ostream* os)
{
    *os << "role \"" << c.role << "\"";
}

class BubblePaint : public ::testing::TestWithParam<PaintCase>
{};

TEST_P (BubblePaint, FillsARoundedBodyInsetFromTheEdges)
{
    const auto image = render (message (GetParam().role, "hi"), 300, 60);

    EXPECT_EQ (image.getPixelAt (150, 55), GetParam().fill);   // inside, below the text
    EXPECT_EQ (image.getPixelAt (2, 30), Colors::background);  // left of the 4-pixel inset
    EXPECT_EQ (image.getPixelAt (150, 0), Colors::background); // above the 2-pixel inset
    EXPECT_EQ (image.getPixelAt (5, 3), Colors::background);   // cut off by the rounded corner
}

INSTANTIATE_TEST_SUITE_P (Table, BubblePaint,
                          ::testing::Values (PaintCase { "user", Colors::userBubble },
                                             PaintCase { "assistant", Colors::aiBubble },
                                             PaintCase { "System", Colors::aiBubble },
                                             PaintCase { "system", Colors::systemBubble }));

// Brightness of the brightest pixel in an area.
int brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, (int) (image.getPixelAt (x, y).getBrightness() * 255.0f));
    return best;
}

TEST (BubblePaint, SystemBubblesHaveAnOutlineAndNoHeader)
{
    const auto system = render (message ("system", ""), 300, 60);
    const auto assistant = render (message ("assistant", ""), 300, 60);

    // The outline runs along the body's top edge, brighter than the fill.
    EXPECT_GT (system.getPixelAt (150, 2).getBrightness(), system.getPixelAt (150, 30).getBrightness());
    EXPECT_EQ (assistant.getPixelAt (150, 2), Colors::aiBubble);

    // The header line: grey text on assistant bubbles, nothing on system ones.
    const juce::Rectangle<int> header (16, 10, 100, 16);
    EXPECT_GT (brightest (assistant, header), (int) (Colors::aiBubble.getBrightness() * 255.0f) + 40);
    EXPECT_EQ (brightest (system, header), (int) (Colors::systemBubble.getBrightness() * 255.0f));
}
}

namespace
{
// A formatted answer as the chat shows it; the image is left in test-artifacts.
TEST (BubblePaint, FormattedAnswersShowHeadingsCodeAndTables)
{
    const auto text = juce::String::fromUTF8 (
        "# Mix check\n"
        "HEALTH: 7\n"
        "## Low end\n"
        "The kick and bass **fight around 60 Hz**; the pads are *a little* wide. Use `EQ Eight` on the bass:\n"
        "1. Cut **2 dB** at 250 Hz\n"
        "2. Add a *gentle* shelf above 8 kHz\n"
        "   - on the overheads only\n"
        "```\n"
        "bass.eq.cut (250 Hz, -2 dB, Q 1.4)\n"
        "```\n"
        "| Band | Now | Target |\n"
        "|---|---|---|\n"
        "| Low | -9 dB | -12 dB |\n"
        "| High | -20 dB | -16 dB |\n"
        "> Check it on headphones too.");

    ChatMessageComponent bubble (message ("assistant", text));
    const auto height = bubble.getPreferredHeight (500);
    bubble.setSize (500, height);

    juce::Image image (juce::Image::ARGB, 500, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (Colors::background);
        bubble.paintEntireComponent (g, false);
    }
    testing_support::savePng (image, "markdown-bubble.png");

    // The code block and the table sit on the darker code background.
    int codeBackground = 0, codeText = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 500; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            codeBackground += pixel == Colors::codeBackground ? 1 : 0;
            codeText +=
                std::abs (pixel.getHue() - Colors::codeText.getHue()) < 0.03f && pixel.getSaturation() > 0.3f ? 1 : 0;
        }
    EXPECT_GT (codeBackground, 500 * 40);
    EXPECT_GT (codeText, 200);

    // The markup itself is not shown; the text view holds the words.
    const auto shown = bubble.getTextView().getText();
    EXPECT_FALSE (shown.contains ("**"));
    EXPECT_FALSE (shown.contains ("```"));
    EXPECT_FALSE (shown.contains ("|---"));
    EXPECT_TRUE (shown.contains ("fight around 60 Hz"));
    EXPECT_TRUE (shown.contains ("HEALTH: 7\n"));
}
}
