#include "analysis/OfflineAudioAnalysis.h"
#include "editor/EditorFixture.h"
#include "editor/HeadlessWindow.h"

namespace
{
using testing_support::coloursNear;

class EditorSnapshot : public testing_support::EditorFixture
{
protected:
    juce::Image snapshot (const juce::String& pngName)
    {
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        testing_support::savePng (image, pngName);
        return image;
    }

    // A point inside a child of the editor, in editor coordinates.
    juce::Point<int> at (juce::Component& child, int x, int y)
    {
        return editor->getLocalPoint (&child, juce::Point<int> (x, y));
    }

    juce::Colour pixel (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

    // Whether any pixel of an area differs from a colour by more than a little.
    static bool hasInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! coloursNear (image.getPixelAt (x, y), ground, 30))
                    return true;
        return false;
    }

    void fillChat()
    {
        editor->appendToChat ("user", "Why does my chorus sound smaller than the verse?");
        editor->appendToChat ("assistant",
                              "HEALTH: 6\nREC1: Widen the chorus guitars to 80%\nWHY1: The verse is already wide, "
                              "so the chorus has nowhere to grow.",
                              true);
        editor->chatMessages.push_back (
            testing_support::chatMessage ("system", "Imported mix.wav: RMS -14.2 dB, 124 BPM, A minor"));
        editor->chatList.rebuildFromHistory (editor->chatMessages);
        editor->saveChatHistory();
    }
};

TEST_F (EditorSnapshot, WindowWithAConversation)
{
    fillChat();
    const auto image = snapshot ("editor-chat.png");

    ASSERT_EQ (image.getWidth(), 550);
    ASSERT_EQ (image.getHeight(), 700);

    // Window background around and between the controls.
    EXPECT_EQ (image.getPixelAt (4, 4), Colors::background);
    EXPECT_EQ (image.getPixelAt (300, 135), Colors::background);
    EXPECT_EQ (image.getPixelAt (528, 695), Colors::background); // beside the corner grip

    // Action row: left part of each button, clear of its caption.
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->importButton, 6, 13)), Colors::cardBg));
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->generateMidiButton, 6, 13)), Colors::accentYellow));
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->analyzeButton, 6, 13)), Colors::accentGreen));
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->settingsButton, 6, 13)), Colors::cardBg));
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->sendButton, 4, 27)), Colors::accentGreen));
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->clearButton, 4, 11)), Colors::cardBg));

    // The disabled "Recommend Preset" is a dimmed green.
    const auto recommend = pixel (image, at (editor->recommendButton, 6, 13));
    EXPECT_GT (recommend.getGreen(), recommend.getRed() + 40);
    EXPECT_LT (recommend.getGreen(), Colors::accentGreen.getGreen() - 40);

    // Selectors and the input box with its thin outline.
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->styleSelector, 300, 13)), Colors::cardBg));
    EXPECT_TRUE (coloursNear (pixel (image, at (editor->instrumentSelector, 60, 13)), Colors::cardBg));
    EXPECT_EQ (pixel (image, at (editor->inputEditor, 0, 27)), Colors::cardBorder);
    EXPECT_EQ (pixel (image, at (editor->inputEditor, 440, 45)), Colors::cardBg);

    // Bubbles, below their text.
    for (int i = 0; i < 3; ++i)
    {
        auto& bubble = *editor->chatList.getBubble (i);
        const juce::Colour fills[] = { Colors::userBubble, Colors::aiBubble, Colors::systemBubble };
        EXPECT_EQ (pixel (image, at (bubble, bubble.getWidth() / 2, bubble.getHeight() - 6)), fills[i]) << i;
        EXPECT_EQ (pixel (image, at (bubble, 1, bubble.getHeight() / 2)), Colors::background) << i;
    }

    // Text: title, status, bubble header and the hint along the bottom.
    EXPECT_TRUE (hasInk (image, { 12, 8, 120, 28 }, Colors::background));
    EXPECT_TRUE (hasInk (image, { 338, 8, 200, 28 }, Colors::background));
    auto& answer = *editor->chatList.getBubble (1);
    EXPECT_TRUE (hasInk (image, { at (answer, 16, 10), at (answer, 80, 24) }, Colors::aiBubble));
    EXPECT_TRUE (hasInk (image, { 150, 677, 250, 16 }, Colors::background));
}

TEST_F (EditorSnapshot, DropHighlightReplacesTheHint)
{
    editor->fileDragEnter ({ "/tmp/song.mid" }, 100, 100);
    const auto image = snapshot ("editor-drop.png");

    // Green wash over the background, a green outline 10 pixels in, no hint.
    const auto wash = Colors::background.overlaidWith (juce::Colour (0x4400FF00));
    EXPECT_TRUE (coloursNear (image.getPixelAt (300, 135), wash, 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 135), Colors::accentGreen, 10));
    EXPECT_EQ (image.getPixelAt (5, 135), Colors::background);
    EXPECT_FALSE (hasInk (image, { 150, 677, 250, 9 }, wash)); // above the outline at y 690

    // The centred text shows through the empty chat.
    EXPECT_TRUE (hasInk (image, { 175, 340, 200, 20 }, wash));

    editor->fileDragExit ({ "/tmp/song.mid" });
    const auto after = snapshot ("editor-after-drop.png");
    EXPECT_EQ (after.getPixelAt (300, 135), Colors::background);
    EXPECT_FALSE (hasInk (after, { 175, 340, 200, 20 }, Colors::background));
    EXPECT_TRUE (hasInk (after, { 150, 677, 250, 16 }, Colors::background));
}

TEST_F (EditorSnapshot, LongChatShowsTheLatestMessagesAndAScrollBar)
{
    for (int i = 0; i < 30; ++i)
        editor->appendToChat (i % 2 == 0 ? "user" : "assistant",
                              "Message " + juce::String (i) + ": "
                                  + juce::String::repeatedString ("more words ", i % 9));

    const auto image = snapshot ("editor-long-chat.png");

    // The thumb sits at the bottom of the chat's right edge.
    auto& list = editor->chatList;
    EXPECT_EQ (pixel (image, at (list, list.getWidth() - 4, list.getHeight() - 12)), Colors::cardBorder);

    // The last bubble is the one in view, just above the chat's bottom edge.
    auto& last = *list.getBubble (29);
    const auto lastBottom = at (last, 0, last.getHeight()).y;
    EXPECT_EQ (lastBottom + 8, list.getBottom());
}

TEST_F (EditorSnapshot, FocusedInputBoxHasAGreenOutline)
{
    testing_support::HeadlessWindow window (*editor);
    editor->inputEditor.grabKeyboardFocus();
    ASSERT_TRUE (editor->inputEditor.hasKeyboardFocus (false));

    const auto image = snapshot ("editor-focused-input.png");

    EXPECT_EQ (pixel (image, at (editor->inputEditor, 0, 27)), Colors::accentGreen);
    EXPECT_EQ (pixel (image, at (editor->inputEditor, 1, 27)), Colors::accentGreen);
}
TEST_F (EditorSnapshot, EmojiAndCjkShowInTheChatAndTheInputBox)
{
    // The line every import adds, an answer in Japanese, and the same typed into the box.
    analysis::OfflineAudioFigures figures;
    figures.bpm = 92.0f;
    figures.keyRoot = 9;
    figures.isMinor = true;
    const auto importLine = analysis::offlineChatText (
        juce::String (juce::CharPointer_UTF8 ("\xe6\xb7\xb7\xe9\x9f\xb3.wav")), 183.4, figures);
    const juce::String mixed (
        juce::CharPointer_UTF8 ("\xf0\x9f\x93\x81 caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe2\x9c\x93"));
    editor->chatMessages.push_back (testing_support::chatMessage ("system", importLine));
    editor->chatMessages.push_back (testing_support::chatMessage ("assistant", "**" + mixed + "**\n- " + mixed));
    editor->chatList.rebuildFromHistory (editor->chatMessages);
    editor->inputEditor.insertTextAtCaret (mixed);

    snapshot ("editor-emoji-and-cjk.png");

    // Each bubble and the box hold the text itself; the fonts are checked in FontFallbackTests.
    EXPECT_EQ (editor->chatList.getBubble (0)->getTextView().getText(), importLine);
    EXPECT_EQ (editor->inputEditor.getText(), mixed);
}
}
