/*
 * Tests what Return, the action buttons and the settings command do to the chat, the input box,
 * the open dialogs and the requests a local test server receives. ChatRouting selects OpenAI and
 * primes the server with one "Sure." answer, so any send gets a reply that waitForReply can await.
 * sentUserText reads back what actually went out, and dialogOpen looks for dialogs by title. A
 * parameter table runs the Return key through typed texts and the waiting state, and each row
 * either expects one message and one request, or neither.
 */
#include "editor/ConversationFixture.h"

namespace
{
using testing_support::ConversationFixture;
namespace replies = testing_support::provider_replies;

// Every test starts with OpenAI selected and one "Sure." answer queued on the server.
class ChatRouting : public ConversationFixture
{
protected:
    ChatRouting()
    {
        useProvider (AIProvider::OpenAI);
        server.replyWith ({ 200, replies::openAIAnswer ("Sure.") });
    }

    // The final user message of the one request the server received.
    juce::String sentUserText() const
    {
        // Parses the last request body as JSON and splits it into turns in OpenAI's layout; an
        // empty turn list gives an empty string, so a check fails on its value instead of indexing
        // past the end.
        const auto body = juce::JSON::parse (juce::String (server.lastRequest().body));
        const auto turns = testing_support::turnsOf (body, AIProvider::OpenAI);
        return turns.empty() ? juce::String() : turns.back().second;
    }

    // Matches on each open dialog's name and returns true on the first with that title.
    bool dialogOpen (const juce::String& title) const
    {
        for (auto* dialog : editor->getOpenDialogs())
            if (dialog->getName() == title)
                return true;
        return false;
    }
};

//------------------------------------------------------------------------------
struct ReturnCase
{
    // Shown in the test output through PrintTo, so a failing row is named rather than dumped as
    // bytes.
    const char* name;
    const char* typed;
    // When true, isProcessing is set before Return, as if an answer were being awaited.
    bool whileWaiting;
    // Whether this row expects one chat message and one request, or none of either.
    bool sends;
};

void PrintTo (const ReturnCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReturnKeyRouting : public ChatRouting, public ::testing::WithParamInterface<ReturnCase>
{};

TEST_P (ReturnKeyRouting, SendsTheTextAsTypedOrLeavesItAlone)
{
    const auto& c = GetParam();
    editor->inputEditor.setText (c.typed);
    // Setting the flag directly gives the waiting state without putting a request under way.
    editor->isProcessing = c.whileWaiting;

    editor->inputEditor.onReturnKey();

    if (! c.sends)
    {
        EXPECT_TRUE (editor->chatMessages.empty()) << c.name;
        // Text queued while an answer is awaited gets a fresh line after it for the next.
        EXPECT_EQ (editor->inputEditor.getText().trimCharactersAtEnd ("\n"), c.typed) << c.name;
        // Gives a send posted through the message loop time to reach the server, so an empty
        // request list means nothing was sent.
        testing_support::pumpMessages (100);
        EXPECT_TRUE (server.requests().empty()) << c.name;
        return;
    }

    ASSERT_EQ (editor->chatMessages.size(), 1u) << c.name;
    EXPECT_EQ (editor->chatMessages[0].content, c.typed) << c.name;

    // The box is emptied, and undo does not bring the sent text back.
    EXPECT_TRUE (editor->inputEditor.getText().isEmpty()) << c.name;
    // Undo right after the send must not bring the cleared text back.
    editor->inputEditor.undo();
    EXPECT_TRUE (editor->inputEditor.getText().isEmpty()) << c.name;

    ASSERT_TRUE (server.waitForRequests (1)) << c.name;
    EXPECT_EQ (sentUserText(), c.typed) << c.name;
    // Waits for the primed "Sure." to come back.
    ASSERT_TRUE (waitForReply());
}

// Text is sent exactly as typed, so "   " goes out unchanged; only the empty box and the waiting
// row send nothing.
INSTANTIATE_TEST_SUITE_P (
    Table, ReturnKeyRouting,
    ::testing::Values (ReturnCase { "spaces around the text are kept", "   hello   ", false, true },
                       ReturnCase { "only spaces are sent as they are", "   ", false, true },
                       ReturnCase { "an ordinary question", "are the drums too loud?", false, true },
                       ReturnCase { "empty box does nothing", "", false, false },
                       ReturnCase { "while an answer is awaited nothing is sent", "second question", true, false }));

TEST_F (ChatRouting, ReturnPressedInTheFocusedBoxSendsIt)
{
    // Placing the editor in a headless window lets it take keyboard focus and receive the key
    // presses.
    testing_support::HeadlessWindow window (*editor);
    editor->inputEditor.grabKeyboardFocus();
    // Each character arrives as its own key press, as if typed.
    for (auto c : std::string ("louder?"))
        window.press (testing_support::typedKey ((juce::juce_wchar) c));

    window.press (juce::KeyPress (juce::KeyPress::returnKey));

    // The send goes through the message loop, so this waits until the chat has its first entry.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! editor->chatMessages.empty(); }));
    EXPECT_EQ (editor->chatMessages[0].content, "louder?");
    EXPECT_TRUE (editor->inputEditor.getText().isEmpty());
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (sentUserText(), "louder?");
}

TEST_F (ChatRouting, ReturnWithoutAKeyOpensSetupRequiredAndKeepsTheText)
{
    // With no key, Return opens the setup dialog instead of sending, and the typed text stays in
    // the box.
    processor.apiKey = {};
    editor->inputEditor.setText ("first question");

    editor->inputEditor.onReturnKey();

    EXPECT_TRUE (dialogOpen ("Setup Required"));
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_EQ (editor->inputEditor.getText(), "first question");
}

//------------------------------------------------------------------------------
TEST_F (ChatRouting, AnalyzeSendsTheStandardRequestForTheSelectedStyleAndLeavesTheBoxAlone)
{
    // Id 5 is the style that appears as "Hip-Hop / Trap" in the checked request text.
    editor->styleSelector.setSelectedId (5, juce::dontSendNotification);
    editor->inputEditor.setText ("a draft");
    // Gives the live analysis a signal; with nothing heard, Analyze only posts a notice and sends
    // no request.
    testing_support::playTrack (processor);

    editor->analyzeButton.triggerClick();

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! editor->chatMessages.empty(); }));
    EXPECT_EQ (editor->chatMessages[0].role, "user");
    EXPECT_EQ (editor->chatMessages[0].content, "Analyze my mix for Hip-Hop / Trap style.");
    EXPECT_EQ (editor->inputEditor.getText(), "a draft");

    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (sentUserText(), "Analyze my mix for Hip-Hop / Trap style.");
}

TEST_F (ChatRouting, ClearEmptiesTheChat)
{
    editor->appendToChat ("user", "question");
    editor->appendToChat ("assistant", "answer");

    editor->clearButton.triggerClick();

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return editor->chatMessages.empty(); }));
    EXPECT_EQ (editor->chatList.getNumBubbles(), 0);
    // A cleared chat is stored as the text "null".
    EXPECT_EQ (processor.chatHistory, "null");
}

TEST_F (ChatRouting, SettingsButtonAndPreferencesCommandOpenAISettings)
{
    editor->settingsButton.triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return dialogOpen ("AI Settings"); }));
    EXPECT_EQ (editor->getOpenDialogs().size(), 1);

    // The command opens a second "AI Settings" dialog beside the one the button opened, and the
    // status stays "Ready".
    EXPECT_TRUE (
        editor->perform (juce::ApplicationCommandTarget::InvocationInfo (QuorvaneEditor::showSettingsCommand)));
    ASSERT_EQ (editor->getOpenDialogs().size(), 2);
    EXPECT_EQ (editor->getOpenDialogs()[1]->getName(), "AI Settings");
    EXPECT_TRUE (editor->statusLabel.getText() == "Ready");
}
}
