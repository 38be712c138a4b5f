#include "chat/ChatMessageComponent.h"
#include "chat/DAWTextEditor.h"
#include "chat/FontFallback.h"
#include "palette/Colors.h"
#include "editor/EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
const juce::String mixedText = juce::String (juce::CharPointer_UTF8 (
    "\xf0\x9f\x93\x81 caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe2\x9c\x93")); // "📁 café 日本語 ✓"
constexpr juce::juce_wchar folderEmoji = 0x1f4c1;
constexpr juce::juce_wchar sun = 0x65e5; // 日

const juce::Font bodyFont (ChatBubbleLayout::textFontHeight, juce::Font::plain);

// What JUCE draws for a character its typeface lacks: glyph 0, the box. A character of
// the last private-use plane is in no font.
juce::String outlineOf (const juce::Font& font, juce::juce_wchar c)
{
    juce::Path path;
    font.getTypefacePtr()->getOutlineForGlyph ((int) c, path);
    return path.toString();
}

bool drawsAsBox (const juce::Font& font, juce::juce_wchar c)
{
    return outlineOf (font, c) == outlineOf (font, 0x10fffd);
}

//------------------------------------------------------------------------------
// Ink of light text on a dark ground, cut to its own bounding box.
struct Ink
{
    int width = 0, height = 0;
    std::vector<bool> on;
};

Ink inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
            {
                box = any ? box.getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
                any = true;
            }

    Ink ink { box.getWidth(), box.getHeight(), {} };
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            ink.on.push_back (image.getPixelAt (x, y).getBrightness() > 0.6f);
    return ink;
}

// The missing-glyph box as the body font draws it, white on a dark ground.
Ink boxInk()
{
    juce::Image image (juce::Image::RGB, 40, 40, true);
    juce::Graphics g (image);
    g.fillAll (Colors::aiBubble);
    g.setColour (Colors::textPrimary);
    g.setFont (bodyFont);
    g.drawSingleLineText (juce::String::charToString (0x10fffd), 10, 25);
    return inkIn (image, image.getBounds());
}

bool looksLikeBox (const Ink& glyph, const Ink& box)
{
    if (std::abs (glyph.width - box.width) > 1 || std::abs (glyph.height - box.height) > 1 || box.on.empty())
        return false;

    int differing = 0;
    for (int y = 0; y < juce::jmin (glyph.height, box.height); ++y)
        for (int x = 0; x < juce::jmin (glyph.width, box.width); ++x)
            if (glyph.on[(size_t) (y * glyph.width + x)] != box.on[(size_t) (y * box.width + x)])
                ++differing;
    return differing * 5 < box.width * box.height;
}

// Indices of the characters of text drawn as the box in a text view, found in its
// rendered image by the shape of the ink where each character sits.
std::vector<int> boxedCharacters (const juce::Image& image, const juce::TextEditor& view, juce::Point<int> viewOrigin,
                                  const juce::String& text)
{
    const auto box = boxInk();
    std::vector<int> boxed;
    for (int i = 0; i < text.length(); ++i)
    {
        if (juce::CharacterFunctions::isWhitespace (text[i]))
            continue;
        const auto where = view.getTextBounds ({ i, i + 1 }).getBounds() + viewOrigin;
        if (looksLikeBox (inkIn (image, where), box))
            boxed.push_back (i);
    }
    return boxed;
}

//------------------------------------------------------------------------------
TEST (FontFallback, TheBodyFontLacksEmojiAndCjkSoTheTestsCanSeeABox)
{
    // The premise of the tests below: without a fallback these come out as boxes.
    EXPECT_TRUE (drawsAsBox (bodyFont, folderEmoji));
    EXPECT_TRUE (drawsAsBox (bodyFont, sun));
    EXPECT_FALSE (drawsAsBox (bodyFont, 'a'));
    EXPECT_FALSE (FontFallback::fontHasCharacter (bodyFont, folderEmoji));
    EXPECT_TRUE (FontFallback::fontHasCharacter (bodyFont, 0xe9));
}

TEST (FontFallback, EveryCharacterOfTheMixedLineGetsATypefaceThatHasIt)
{
    const auto runs = FontFallback::runsFor (mixedText, bodyFont);
    ASSERT_FALSE (runs.empty());
    EXPECT_EQ (runs.front().range.getStart(), 0);
    EXPECT_EQ (runs.back().range.getEnd(), mixedText.length());

    for (size_t r = 0; r < runs.size(); ++r)
    {
        if (r > 0)
            EXPECT_EQ (runs[r].range.getStart(), runs[r - 1].range.getEnd());
        EXPECT_EQ (runs[r].font.getHeight(), bodyFont.getHeight());

        for (int i = runs[r].range.getStart(); i < runs[r].range.getEnd(); ++i)
            if (mixedText[i] != ' ')
                EXPECT_FALSE (drawsAsBox (runs[r].font, mixedText[i]))
                    << "character " << i << " (U+" << juce::String::toHexString ((int) mixedText[i]) << ") in "
                    << runs[r].font.getTypefacePtr()->getName();
    }

    // "café " and " ✓" stay in the body font.
    ASSERT_EQ (runs.size(), 4u);
    EXPECT_EQ (runs[1].font, bodyFont);
    EXPECT_EQ (runs.back().font, bodyFont);
}

struct RunCase
{
    const char* name;
    juce::String text;
    std::vector<int> runEnds;   // where each run ends
    std::vector<bool> bodyFont; // whether each run is in the font given
};

void PrintTo (const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class FallbackRuns : public ::testing::TestWithParam<RunCase>
{};

TEST_P (FallbackRuns, SplitWhereTheFontChanges)
{
    const auto& c = GetParam();
    const auto runs = FontFallback::runsFor (c.text, bodyFont);

    ASSERT_EQ (runs.size(), c.runEnds.size());
    for (size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ (runs[i].range.getEnd(), c.runEnds[i]) << i;
        EXPECT_EQ (runs[i].font == bodyFont, (bool) c.bodyFont[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, FallbackRuns,
    ::testing::Values (
        RunCase { "empty", "", {}, {} }, RunCase { "plain Latin", "Cut 3 dB at 200 Hz", { 18 }, { true } },
        RunCase { "a CJK word is one run",
                  juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")),
                  { 3 },
                  { false } },
        RunCase { "line breaks stay in the font",
                  juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\n\xe6\x97\xa5")),
                  { 1, 2, 3 },
                  { false, true, false } },
        RunCase {
            "a character no font has stays in the font", juce::String::charToString (0x10fffd) + "a", { 2 }, { true } },
        RunCase { "emoji after text",
                  juce::String (juce::CharPointer_UTF8 ("ok \xf0\x9f\x93\x81")),
                  { 3, 4 },
                  { true, false } }),
    [] (const auto& info)
    {
        return juce::String (info.param.name)
            .replaceCharacter (' ', '_')
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_")
            .toStdString();
    });

//------------------------------------------------------------------------------
class FallbackInBubbles : public ::testing::TestWithParam<const char*>
{};

TEST_P (FallbackInBubbles, ShowEveryCharacterOfTheMixedLine)
{
    ChatMessage message;
    message.role = GetParam();
    message.content = mixedText;
    ChatMessageComponent bubble (message);
    bubble.setSize (300, bubble.getPreferredHeight (300));

    const auto image = bubble.createComponentSnapshot (bubble.getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, juce::String ("font-fallback-bubble-") + GetParam() + ".png");

    const auto& view = bubble.getTextView();
    EXPECT_EQ (boxedCharacters (image, view, view.getPosition(), mixedText), std::vector<int> {});
}

INSTANTIATE_TEST_SUITE_P (Roles, FallbackInBubbles, ::testing::Values ("user", "assistant", "system"));

TEST (FontFallback, TheInputBoxShowsTypedAndPastedCharacters)
{
    DAWTextEditor input;
    input.setMultiLine (true, true);
    input.setFont (bodyFont);
    input.setColour (juce::TextEditor::backgroundColourId, Colors::cardBg);
    input.setColour (juce::TextEditor::textColourId, Colors::textPrimary);
    input.setSize (300, 40);

    // Typed one character at a time, then a paste of the rest.
    const auto typedPart = mixedText.substring (0, 6);
    for (int i = 0; i < typedPart.length(); ++i)
        input.insertTextAtCaret (juce::String::charToString (typedPart[i]));
    input.insertTextAtCaret (mixedText.substring (6));

    ASSERT_EQ (input.getText(), mixedText);
    EXPECT_EQ (input.getFont(), bodyFont); // what is typed next starts in the box's own font

    const auto image = input.createComponentSnapshot (input.getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "font-fallback-input.png");
    EXPECT_EQ (boxedCharacters (image, input, {}, mixedText), std::vector<int> {});
}

TEST (FontFallback, TheBoxFinderSeesTheBoxes)
{
    // The same line in one font, as JUCE draws it on its own: the emoji and the three
    // CJK characters are boxes, the rest are not.
    juce::TextEditor view;
    view.setMultiLine (true, true);
    view.setColour (juce::TextEditor::backgroundColourId, Colors::aiBubble);
    view.setColour (juce::TextEditor::textColourId, Colors::textPrimary);
    view.setFont (bodyFont);
    view.setSize (300, 40);
    view.setText (mixedText, false);

    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "font-fallback-without.png");
    EXPECT_EQ (boxedCharacters (image, view, {}, mixedText), (std::vector<int> { 0, 7, 8, 9 }));
}
}
