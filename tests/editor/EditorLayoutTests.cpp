/*
 * Pins the editor's layout down in three ways. Exact bounds are checked for every control at a few
 * window sizes. Acceptance rules decide which sizes work: every control inside the window, no
 * overlaps, captions with room and a chat that is tall enough. The editor's behaviour as a
 * resizable window is checked too: its limits, the clamping of drags and stored sizes, and the
 * size restored on reopening or from saved plugin state. EditorLayout::forSize is tested both
 * directly and through the editor, and the two must agree.
 */
#include "editor/EditorFixture.h"
#include "editor/EditorLayout.h"

#include <map>

namespace
{
using R = juce::Rectangle<int>;

// One window size and the bounds each named control must have there. The keys match the names in
// the test's controls map.
struct LayoutCase
{
    const char* name;
    int width, height;
    // Keyed by control name; the test requires the same set of names as its controls map.
    std::map<std::string, R> bounds;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorLayoutAtSize : public testing_support::EditorFixture, public ::testing::WithParamInterface<LayoutCase>
{};

TEST_P (EditorLayoutAtSize, PlacesEveryControl)
{
    const auto& c = GetParam();
    // setSize lays the editor out at once, so bounds can be read straight after.
    editor->setSize (c.width, c.height);

    const std::map<std::string, juce::Component*> controls {
        { "title", &editor->titleLabel },
        { "status", &editor->statusLabel },
        { "style", &editor->styleSelector },
        { "import", &editor->importButton },
        { "generate", &editor->generateMidiButton },
        { "analyze", &editor->analyzeButton },
        { "settings", &editor->settingsButton },
        { "instrumentLabel", &editor->instrumentLabel },
        { "instrument", &editor->instrumentSelector },
        { "recommend", &editor->recommendButton },
        { "chat", &editor->chatList },
        { "input", &editor->inputEditor },
        { "send", &editor->sendButton },
        { "clear", &editor->clearButton },
    };

    // Equal sizes keep the table and the map in step. A control added to one but not the other
    // fails here instead of being skipped, and at() would throw on a name the table lacks.
    ASSERT_EQ (controls.size(), c.bounds.size());
    for (const auto& [name, component] : controls)
        EXPECT_EQ (component->getBounds(), c.bounds.at (name)) << c.name << ": " << name;
}

INSTANTIATE_TEST_SUITE_P (Table, EditorLayoutAtSize,
                          ::testing::Values (LayoutCase { "fixed size 550 x 700",
                                                          550,
                                                          700,
                                                          { { "title", R (12, 8, 120, 28) },
                                                            { "status", R (338, 8, 200, 28) },
                                                            { "style", R (12, 40, 526, 26) },
                                                            { "import", R (12, 72, 125, 26) },
                                                            { "generate", R (145, 72, 125, 26) },
                                                            { "analyze", R (278, 72, 125, 26) },
                                                            { "settings", R (411, 72, 125, 26) },
                                                            { "instrumentLabel", R (12, 104, 70, 26) },
                                                            { "instrument", R (84, 104, 180, 26) },
                                                            { "recommend", R (272, 104, 266, 26) },
                                                            { "chat", R (12, 140, 526, 461) },
                                                            { "input", R (12, 606, 463, 54) },
                                                            { "send", R (483, 606, 55, 54) },
                                                            { "clear", R (12, 665, 55, 22) } } },
                                             LayoutCase { "wide and short 800 x 600",
                                                          800,
                                                          600,
                                                          { { "title", R (12, 8, 120, 28) },
                                                            { "status", R (588, 8, 200, 28) },
                                                            { "style", R (12, 40, 776, 26) },
                                                            { "import", R (12, 72, 188, 26) },
                                                            { "generate", R (208, 72, 188, 26) },
                                                            { "analyze", R (404, 72, 188, 26) },
                                                            { "settings", R (600, 72, 188, 26) },
                                                            { "instrumentLabel", R (12, 104, 70, 26) },
                                                            { "instrument", R (84, 104, 180, 26) },
                                                            { "recommend", R (272, 104, 516, 26) },
                                                            { "chat", R (12, 140, 776, 361) },
                                                            { "input", R (12, 506, 713, 54) },
                                                            { "send", R (733, 506, 55, 54) },
                                                            { "clear", R (12, 565, 55, 22) } } },
                                             LayoutCase { "button width truncated, 553 x 650",
                                                          553,
                                                          650,
                                                          { { "title", R (12, 8, 120, 28) },
                                                            { "status", R (341, 8, 200, 28) },
                                                            { "style", R (12, 40, 529, 26) },
                                                            { "import", R (12, 72, 126, 26) },
                                                            { "generate", R (146, 72, 126, 26) },
                                                            { "analyze", R (280, 72, 126, 26) },
                                                            { "settings", R (414, 72, 126, 26) },
                                                            { "instrumentLabel", R (12, 104, 70, 26) },
                                                            { "instrument", R (84, 104, 180, 26) },
                                                            { "recommend", R (272, 104, 269, 26) },
                                                            { "chat", R (12, 140, 529, 411) },
                                                            { "input", R (12, 556, 466, 54) },
                                                            { "send", R (486, 556, 55, 54) },
                                                            { "clear", R (12, 615, 55, 22) } } }));

//------------------------------------------------------------------------------
// Which sizes the layout works at: every control inside the window and clear of the
// others, the action row's captions with room ("Generate MIDI", 93 pixels; "Recommend
// Preset", 136) and the chat at least 215 high. The window's resize limits are the
// smallest that work, with the file chip showing.
struct SizeCase
{
    const char* name;
    int width, height;
    bool withFileChip, works;
};

void PrintTo (const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Returns an empty string when the layout at w × h works, otherwise the first reason it fails.
// Controls are checked first for being non-empty, inside the window and clear of each other, then
// caption widths, then the chat's height.
std::string whyLayoutFails (int w, int h, bool withFileChip)
{
    const auto l = EditorLayout::forSize (w, h, withFileChip);
    std::vector<std::pair<std::string, R>> controls { { "title", l.title },
                                                      { "status", l.status },
                                                      { "style", l.styleSelector },
                                                      { "import", l.importButton },
                                                      { "generate", l.generateMidiButton },
                                                      { "analyze", l.analyzeButton },
                                                      { "settings", l.settingsButton },
                                                      { "instrumentLabel", l.instrumentLabel },
                                                      { "instrument", l.instrumentSelector },
                                                      { "recommend", l.recommendButton },
                                                      { "chat", l.chatList },
                                                      { "input", l.inputEditor },
                                                      { "send", l.sendButton },
                                                      { "clear", l.clearButton } };
    // The chip is checked only when it is shown; without it forSize leaves it empty, and the empty
    // check would reject it.
    if (withFileChip)
        controls.emplace_back ("fileChip", l.fileChip);

    // The window's own rectangle at the origin, since layout bounds are relative to the editor.
    const R window (0, 0, w, h);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& [name, bounds] = controls[i];
        if (bounds.isEmpty() || ! window.contains (bounds))
            return name + " is empty or outside the window";

        // Only later controls are compared, so each pair is checked once and the message names the
        // earlier one first.
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (bounds.intersects (controls[j].second))
                return name + " overlaps " + controls[j].first;
    }

    for (const auto& button : { l.importButton, l.generateMidiButton, l.analyzeButton, l.settingsButton })
        if (button.getWidth() < 93)
            return "action buttons narrower than their captions";
    if (l.recommendButton.getWidth() < 136)
        return "\"Recommend Preset\" narrower than its caption";
    if (l.chatList.getHeight() < 215)
        return "chat shorter than 215";

    return {};
}

class LayoutAtSize : public ::testing::TestWithParam<SizeCase>
{};

TEST_P (LayoutAtSize, WorksWithinTheResizeLimitsOnly)
{
    const auto& c = GetParam();
    const auto why = whyLayoutFails (c.width, c.height, c.withFileChip);
    EXPECT_EQ (why.empty(), c.works) << c.name << ": " << why;

    // Only one direction is asserted: a size within the limits must work. A working size outside
    // them, such as 420 × 479 without the chip, is allowed.
    const auto withinLimits = c.width >= EditorLayout::minWidth && c.width <= EditorLayout::maxWidth
        && c.height >= EditorLayout::minHeight && c.height <= EditorLayout::maxHeight;
    if (withinLimits)
        EXPECT_TRUE (c.works) << c.name << " is a size the window can be dragged to";
}

// Following the spacing in the table above, 420 wide gives action buttons of (396 − 24) / 4 = 93
// and a Recommend button of 420 − 284 = 136, exactly the caption widths, while 419 gives 92.75 →
// 92. With the chip at 480 high, the chat is 480 − 239 − 26 = 215, exactly the minimum, which is
// why 479 fails with the chip and works without it. Cases are named caseN because gtest test names
// cannot hold the spaces and signs these descriptions use.
INSTANTIATE_TEST_SUITE_P (Table, LayoutAtSize,
                          ::testing::Values (SizeCase { "default 550 x 700", 550, 700, false, true },
                                             SizeCase { "default 550 x 700 with the chip", 550, 700, true, true },
                                             SizeCase { "smallest 420 x 480", 420, 480, false, true },
                                             SizeCase { "smallest 420 x 480 with the chip", 420, 480, true, true },
                                             SizeCase { "largest 2400 x 1800 with the chip", 2400, 1800, true, true },
                                             SizeCase { "tall and narrow 420 x 1800", 420, 1800, true, true },
                                             SizeCase { "wide and short 2400 x 480", 2400, 480, true, true },
                                             SizeCase { "a pixel narrower: 419 x 480", 419, 480, false, false },
                                             SizeCase { "a pixel shorter: 420 x 479, chip", 420, 479, true, false },
                                             SizeCase { "a pixel shorter, no chip, works", 420, 479, false, true },
                                             SizeCase { "tiny 300 x 300", 300, 300, false, false }),
                          [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (EditorLayoutChip, TakesItsRoomFromTheChatAndLeavesTheRestInPlace)
{
    // Without the chip flag, forSize leaves the chip rectangle empty.
    const auto plain = EditorLayout::forSize (550, 700);
    const auto chip = EditorLayout::forSize (550, 700, true);

    EXPECT_TRUE (plain.fileChip.isEmpty());
    // The chip takes 26 pixels from the chat (461 → 435): a 4-pixel gap and its own 22. It runs
    // from 140 + 435 + 4 = 579 to 601, where the plain chat ended, so the input and send button
    // keep their places.
    EXPECT_EQ (chip.chatList, R (12, 140, 526, 435));
    EXPECT_EQ (chip.fileChip, R (12, 579, 526, 22));
    EXPECT_EQ (chip.inputEditor, plain.inputEditor);
    EXPECT_EQ (chip.sendButton, plain.sendButton);
}

class EditorWindow : public testing_support::EditorFixture
{};

TEST_F (EditorWindow, IsResizableWithinTheLimitsWithACornerGrip)
{
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->getConstrainer(), nullptr);
    // The limits are the same figures EditorLayout's minWidth to maxHeight hold; the size table
    // above tests them from the layout side.
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 420);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 480);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 2400);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 1800);
    EXPECT_NE (editor->resizableCorner, nullptr);

    // A drag, as the grip or a host's frame asks for it, stops at the limits.
    editor->setBoundsConstrained ({ 0, 0, 300, 300 });
    // Each dimension is clamped separately: 300 × 300 grows to the minimum, 5000 × 5000 shrinks to
    // the maximum, and the top-left stays at 0, 0.
    EXPECT_EQ (editor->getBounds(), R (0, 0, 420, 480));
    editor->setBoundsConstrained ({ 0, 0, 5000, 5000 });
    EXPECT_EQ (editor->getBounds(), R (0, 0, 2400, 1800));
}

TEST_F (EditorWindow, ReopensAtTheSizeTheUserLeftItAndKeepsItInTheProject)
{
    editor->setSize (900, 640);
    // 900 − 24 = 876 wide and 640 − 239 = 401 high, the same spacing as the fixed table.
    EXPECT_EQ (editor->chatList.getBounds(), R (12, 140, 876, 401)) << "the layout follows";
    close();

    open();
    // The new editor takes the size the old one left on the processor.
    EXPECT_EQ (editor->getBounds(), R (0, 0, 900, 640));

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    testing_support::ScratchFolder otherSettings;
    // A second processor with its own settings folder can only get the size from the state block,
    // so this shows the size travels in the plugin state.
    QuorvaneProcessor inAnotherSession (otherSettings.folder);
    inAnotherSession.presetLocations.roots.clear();
    inAnotherSession.setStateInformation (block.getData(), (int) block.getSize());
    QuorvaneEditor reopened (inAnotherSession);
    EXPECT_EQ (reopened.getBounds(), R (0, 0, 900, 640));
}

TEST_F (EditorWindow, ASizeBeyondTheLimitsFromAProjectOpensWithinThem)
{
    close();
    // A stored size beyond both limits, as a project might carry.
    processor.storeEditorSize ({ 5000, 100 });
    open();
    // Width and height are clamped separately: 5000 falls to 2400 and 100 rises to 480.
    EXPECT_EQ (editor->getBounds(), R (0, 0, 2400, 480));
}

TEST_F (EditorWindow, RenderedAtTheSmallestAndALargeSize)
{
    // At both sizes the action row ends at y 98 and the instrument row starts at 104, so the
    // sample at y 101 below falls in the gap.
    for (const auto& [w, h] : { std::pair<int, int> { 420, 480 }, std::pair<int, int> { 1000, 820 } })
    {
        editor->setSize (w, h);
        // A cleared image of the window's size; the Graphics is scoped so that painting has
        // finished before the image is saved.
        juce::Image shot (juce::Image::RGB, w, h, true);
        {
            juce::Graphics g (shot);
            editor->paintEntireComponent (g, true);
        }
        testing_support::savePng (shot, "window-" + juce::String (w) + "x" + juce::String (h) + ".png");

        // The window's own background shows between the action row and the instrument row.
        EXPECT_TRUE (testing_support::coloursNear (shot.getPixelAt (w / 2, 101), Colors::background)) << w;
    }
}

TEST_F (EditorWindow, OpensAt550By700)
{
    EXPECT_EQ (editor->getWidth(), 550);
    EXPECT_EQ (editor->getHeight(), 700);
    // The hint strip spans the full width and ends at 675 + 20 = 695, 5 pixels above the bottom
    // edge.
    EXPECT_EQ (EditorLayout::forSize (550, 700).dropHint, R (0, 675, 550, 20));
}
}
