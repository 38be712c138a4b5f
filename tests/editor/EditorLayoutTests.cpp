#include "editor/EditorFixture.h"
#include "editor/EditorLayout.h"

#include <map>

namespace
{
using R = juce::Rectangle<int>;

struct LayoutCase
{
    const char* name;
    int width, height;
    std::map<std::string, R> bounds;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

class EditorLayoutAtSize : public testing_support::EditorFixture,
                           public ::testing::WithParamInterface<LayoutCase> {};

TEST_P (EditorLayoutAtSize, PlacesEveryControl)
{
    const auto& c = GetParam();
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

    ASSERT_EQ (controls.size(), c.bounds.size());
    for (const auto& [name, component] : controls)
        EXPECT_EQ (component->getBounds(), c.bounds.at (name)) << c.name << ": " << name;
}

INSTANTIATE_TEST_SUITE_P (Table, EditorLayoutAtSize, ::testing::Values (
    LayoutCase { "fixed size 550 x 700", 550, 700, {
        { "title", R (12, 8, 120, 28) },      { "status", R (338, 8, 200, 28) },
        { "style", R (12, 40, 526, 26) },
        { "import", R (12, 72, 125, 26) },    { "generate", R (145, 72, 125, 26) },
        { "analyze", R (278, 72, 125, 26) },  { "settings", R (411, 72, 125, 26) },
        { "instrumentLabel", R (12, 104, 70, 26) }, { "instrument", R (84, 104, 180, 26) },
        { "recommend", R (272, 104, 266, 26) },
        { "chat", R (12, 140, 526, 461) },
        { "input", R (12, 606, 463, 54) },    { "send", R (483, 606, 55, 54) },
        { "clear", R (12, 665, 55, 22) } } },
    LayoutCase { "wide and short 800 x 600", 800, 600, {
        { "title", R (12, 8, 120, 28) },      { "status", R (588, 8, 200, 28) },
        { "style", R (12, 40, 776, 26) },
        { "import", R (12, 72, 188, 26) },    { "generate", R (208, 72, 188, 26) },
        { "analyze", R (404, 72, 188, 26) },  { "settings", R (600, 72, 188, 26) },
        { "instrumentLabel", R (12, 104, 70, 26) }, { "instrument", R (84, 104, 180, 26) },
        { "recommend", R (272, 104, 516, 26) },
        { "chat", R (12, 140, 776, 361) },
        { "input", R (12, 506, 713, 54) },    { "send", R (733, 506, 55, 54) },
        { "clear", R (12, 565, 55, 22) } } },
    LayoutCase { "button width truncated, 553 x 650", 553, 650, {
        { "title", R (12, 8, 120, 28) },      { "status", R (341, 8, 200, 28) },
        { "style", R (12, 40, 529, 26) },
        { "import", R (12, 72, 126, 26) },    { "generate", R (146, 72, 126, 26) },
        { "analyze", R (280, 72, 126, 26) },  { "settings", R (414, 72, 126, 26) },
        { "instrumentLabel", R (12, 104, 70, 26) }, { "instrument", R (84, 104, 180, 26) },
        { "recommend", R (272, 104, 269, 26) },
        { "chat", R (12, 140, 529, 411) },
        { "input", R (12, 556, 466, 54) },    { "send", R (486, 556, 55, 54) },
        { "clear", R (12, 615, 55, 22) } } }));

class EditorWindow : public testing_support::EditorFixture {};

TEST_F (EditorWindow, OpensAt550By700)
{
    EXPECT_EQ (editor->getWidth(), 550);
    EXPECT_EQ (editor->getHeight(), 700);
    EXPECT_EQ (EditorLayout::forSize (550, 700).dropHint, R (0, 675, 550, 20));
}
}
