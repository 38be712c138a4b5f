/*
 * Tests the chat part of the editor. Each append puts a message in chatMessages, adds a bubble to
 * chatList and writes a JSON array of role/content objects to processor.chatHistory. Calling
 * open() builds a new window from that stored text. EditorChat adds viewport helpers so a test can
 * check that the view shows the end of the chat. The cases cover analysis cards, clearing, odd
 * stored roles and elements, and a table of unreadable histories. Such a history opens an empty
 * window and stays stored as it was until the next append.
 */
#include "editor/EditorFixture.h"

namespace
{
using testing_support::chatMessage;

class EditorChat : public testing_support::EditorFixture
{
protected:
    juce::Viewport& viewport() { return editor->chatList.getViewport(); }
    int contentHeight() { return editor->chatList.getContentHolder().getHeight(); }
    bool scrolledToEnd()
    {
        // The end is reached when the view's top equals the content height minus the viewport
        // height, floored at zero. For example, content 900 and viewport 300 give 600. A chat
        // shorter than the viewport counts as at its end at 0.
        return viewport().getViewPositionY() == juce::jmax (0, contentHeight() - viewport().getHeight());
    }
};

TEST_F (EditorChat, QuestionAndAnswerAreShownStoredAndShownAgainAfterReopening)
{
    editor->appendToChat ("user", "How is my low end?", false);
    editor->appendToChat ("assistant", "HEALTH: 6\nREC1: cut 200 Hz", true);

    ASSERT_EQ (editor->chatMessages.size(), 2u);
    EXPECT_TRUE (editor->chatMessages[1].isAnalysis);
    ASSERT_EQ (editor->chatList.getNumBubbles(), 2);
    EXPECT_EQ (editor->chatList.getBubble (0)->getKind(), MessageKind::User);
    EXPECT_EQ (editor->chatList.getBubble (1)->getKind(), MessageKind::Assistant);

    const auto stored = juce::JSON::parse (processor.chatHistory);
    ASSERT_TRUE (stored.isArray());
    ASSERT_EQ (stored.size(), 2);
    EXPECT_EQ (stored[0]["role"].toString(), "user");
    EXPECT_EQ (stored[0]["content"].toString(), "How is my low end?");
    EXPECT_EQ (stored[1]["role"].toString(), "assistant");
    // Checks the order of keys in the stored assistant object: role comes first, then content.
    EXPECT_EQ (stored[1].getDynamicObject()->getProperties().getName (0).toString(), "role");
    EXPECT_EQ (stored[1].getDynamicObject()->getProperties().getName (1).toString(), "content");

    // A reopened window rebuilds its messages and bubbles from processor.chatHistory alone.
    open();

    ASSERT_EQ (editor->chatMessages.size(), 2u);
    EXPECT_EQ (editor->chatMessages[1].content, "HEALTH: 6\nREC1: cut 200 Hz");
    EXPECT_FALSE (editor->chatMessages[1].isAnalysis); // the flag is not stored
    ASSERT_EQ (editor->chatList.getNumBubbles(), 2);
    EXPECT_EQ (editor->chatList.getBubble (1)->getMessageText(), "HEALTH: 6\nREC1: cut 200 Hz");
}

TEST_F (EditorChat, AMixReportShowsAsACardIsStoredAsItsTextAndComesBackAsACard)
{
    const juce::String report = "HEALTH: 8\nREC1: Cut 300 Hz on the guitars by 2 dB\nWHY1: They cloud the vocal.\n"
                                "REC2: Slow the bus compressor's attack to 30 ms\nWHY2: The drums lose their snap.\n"
                                "REC3: Add a 12 kHz shelf on the master\nWHY3: The top end is dull for pop.\n"
                                "DYNAMICS: 4\nSTEREO: 4\nLOWEND: 3\nHIGHS: 2\nDETAIL: A clean mix; brighten it.";
    editor->appendToChat ("user", "Analyze my mix");
    editor->appendToChat ("assistant", report, true);

    ASSERT_NE (editor->chatList.getBubble (1), nullptr);
    EXPECT_NE (editor->chatList.getBubble (1)->getCard(), nullptr);
    EXPECT_EQ (editor->chatList.getBubble (0)->getCard(), nullptr);
    // The card bubble's place in the list must be exactly as tall as the bubble itself, so a card
    // does not overlap its neighbours.
    EXPECT_EQ (editor->chatList.getBubbleBounds (1).getHeight(), editor->chatList.getBubble (1)->getHeight());
    EXPECT_EQ (juce::JSON::parse (processor.chatHistory)[1]["content"].toString(), report);

    // The card is a view of the stored text: a reopened window shows it again.
    open();
    ASSERT_NE (editor->chatList.getBubble (1), nullptr);
    EXPECT_NE (editor->chatList.getBubble (1)->getCard(), nullptr);
    EXPECT_EQ (editor->chatList.getBubble (1)->getMessageText(), report);

    // The rendered window is saved as a picture; nothing is asserted about it.
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "editor-mix-report-card.png");
}

TEST_F (EditorChat, EveryAppendShowsTheEndOfTheChat)
{
    for (int i = 0; i < 20; ++i)
    {
        editor->appendToChat (i % 2 == 0 ? "user" : "assistant", "message " + juce::String (i));
        ASSERT_TRUE (scrolledToEnd()) << i;
    }

    EXPECT_GT (contentHeight(), viewport().getHeight());
    EXPECT_EQ (editor->chatList.getNumBubbles(), 20);
}

TEST_F (EditorChat, ReopeningALongChatShowsItsEnd)
{
    for (int i = 0; i < 20; ++i)
        editor->appendToChat ("user", "message " + juce::String (i));

    open();

    EXPECT_EQ (editor->chatList.getNumBubbles(), 20);
    // A position above zero proves the view really scrolled, so scrolledToEnd is not passing
    // trivially at 0.
    EXPECT_GT (viewport().getViewPositionY(), 0);
    EXPECT_TRUE (scrolledToEnd());
}

TEST_F (EditorChat, ClearEmptiesEverythingAndStoresNull)
{
    editor->appendToChat ("user", "question");
    editor->appendToChat ("assistant", "answer");
    editor->lastImageBase64 = "iVBORw0KGgo";
    editor->lastImageMimeType = "image/png";

    editor->clearChat();

    // Clearing stores the JSON text "null", not an empty array, and a reopened window keeps it.
    EXPECT_EQ (processor.chatHistory, "null");
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_EQ (editor->chatList.getNumBubbles(), 0);
    // With no bubbles, the content holder shrinks back to the viewport's height.
    EXPECT_EQ (contentHeight(), viewport().getHeight());
    EXPECT_TRUE (editor->lastImageBase64.isEmpty());
    EXPECT_TRUE (editor->lastImageMimeType.isEmpty());

    open();
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_EQ (editor->chatList.getNumBubbles(), 0);
    EXPECT_EQ (processor.chatHistory, "null");
}

TEST_F (EditorChat, RestoredSystemLinesAndOddRolesKeepTheirKinds)
{
    // Only the exact lowercase "system" becomes a System bubble. "System" with a capital, "error"
    // and an entry with no role all show as Assistant.
    processor.chatHistory = R"([{"role":"system","content":"Imported mix.wav"},{"role":"System","content":"a"},)"
                            R"({"role":"error","content":"b"},{"content":"no role"}])";
    open();

    ASSERT_EQ (editor->chatList.getNumBubbles(), 4);
    EXPECT_EQ (editor->chatList.getBubble (0)->getKind(), MessageKind::System);
    EXPECT_EQ (editor->chatList.getBubble (1)->getKind(), MessageKind::Assistant);
    EXPECT_EQ (editor->chatList.getBubble (2)->getKind(), MessageKind::Assistant);
    EXPECT_EQ (editor->chatList.getBubble (3)->getKind(), MessageKind::Assistant);
}

TEST_F (EditorChat, RestoreSkipsElementsThatAreNotObjectsAndDoesNotSaveBack)
{
    // The number, the bare string and null are skipped, so only the two objects become messages.
    const juce::String compact =
        R"([1,{"role":"user","content":"kept"},"text",null,{"role":"assistant","content":"also kept"}])";
    processor.chatHistory = compact;
    open();

    ASSERT_EQ (editor->chatMessages.size(), 2u);
    EXPECT_EQ (editor->chatMessages[0].content, "kept");
    EXPECT_EQ (editor->chatMessages[1].content, "also kept");
    // The stored text stays byte for byte as given, so restoring never writes the history back.
    EXPECT_EQ (processor.chatHistory, compact);
}

// One row of the table below: name labels the case in test output through PrintTo, and text is
// stored as the history.
struct BadHistoryCase
{
    const char* name;
    const char* text;
};

void PrintTo (const BadHistoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorWithUnreadableHistory : public EditorChat, public ::testing::WithParamInterface<BadHistoryCase>
{};

// After an unreadable history, the first append replaces it with a one-element array and keeps
// nothing from the old text.
TEST_P (EditorWithUnreadableHistory, OpensEmptyAndLeavesTheStoredTextUntilTheNextChange)
{
    processor.chatHistory = GetParam().text;
    open();

    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_EQ (editor->chatList.getNumBubbles(), 0);
    EXPECT_EQ (processor.chatHistory, GetParam().text);

    editor->appendToChat ("user", "fresh start");
    const auto stored = juce::JSON::parse (processor.chatHistory);
    ASSERT_EQ (stored.size(), 1);
    EXPECT_EQ (stored[0]["content"].toString(), "fresh start");
}

// The cases are unparsable text, a single object instead of an array, a bare number, an array with
// no objects, and empty text.
INSTANTIATE_TEST_SUITE_P (Table, EditorWithUnreadableHistory,
                          ::testing::Values (BadHistoryCase { "not JSON", "{{ definitely not json" },
                                             BadHistoryCase { "object", R"({"role":"user","content":"hi"})" },
                                             BadHistoryCase { "number", "3" },
                                             BadHistoryCase { "array of numbers", "[1, 2, 3]" },
                                             BadHistoryCase { "empty", "" }));
}
