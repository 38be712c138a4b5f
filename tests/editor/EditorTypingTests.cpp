#include "editor/ConversationFixture.h"
#include "editor/KeyDialog.h"

#include <string>

namespace
{
using testing_support::ConversationFixture;
using testing_support::FakeProviderServer;
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
using testing_support::typedKey;
namespace replies = testing_support::provider_replies;

// Typing while an answer runs: the box stays editable, Return queues what it holds (the
// text stays in the box, with a note saying so), the queued text is sent when the answer
// ends, and the box has the keyboard focus again whenever a request ends.
class TypingWhileAnswering : public ConversationFixture
{
protected:
    // On a window, so that the focus can move and keys arrive as from a keyboard.
    TypingWhileAnswering()
    {
        useProvider (AIProvider::OpenAI);
        dialogHost.getWindow();
    }

    testing_support::HeadlessWindow& window() { return *dialogHost.getWindow(); }

    void type (const juce::String& text)
    {
        for (auto c : text)
            window().press (typedKey (c));
    }

    // The box answers Return through a message of its own, as it does for a keyboard,
    // before the next key arrives.
    void pressReturn()
    {
        window().press (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (10);
    }

    // An answer that streams its first words and then keeps the request open.
    void startLingeringAnswer (const juce::String& question)
    {
        auto events = replies::openAIStream ({ "Cut 2 dB", " at 250 Hz." });
        events.insert (events.end() - 1, 20, ": still thinking\n\n");
        server.replyWith ({ 200, "", "", 0, false, {}, std::move (events), 60 });

        editor->inputEditor.grabKeyboardFocus();
        type (question);
        pressReturn();
        ASSERT_TRUE (editor->isProcessing);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->chatList.hasPendingAnswer(); }));
    }

    juce::StringArray userMessages() const
    {
        juce::StringArray texts;
        for (const auto& m : editor->chatMessages)
            if (m.role == "user")
                texts.add (m.content);
        return texts;
    }
};

TEST_F (TypingWhileAnswering, TheBoxStaysEditableAndReturnQueuesTheTextWhereItCanBeSeen)
{
    startLingeringAnswer ("How is the low end?");

    EXPECT_TRUE (editor->inputEditor.isEnabled());
    EXPECT_TRUE (editor->inputEditor.hasKeyboardFocus (false));

    type ("and the vocal?");
    pressReturn();

    // Not sent yet; still in the box, and the note says it is queued.
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (editor->inputEditor.getText().trim(), "and the vocal?");
    EXPECT_TRUE (editor->queuedNote.isVisible());
    EXPECT_TRUE (editor->queuedNote.getText().startsWith ("Queued"));

    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "typing-queued-question.png");

    // When the answer ends, the queued text follows it as the next question.
    server.replyWith ({ 200, replies::openAIAnswer ("Brighter.") });
    ASSERT_TRUE (pumpMessagesUntil ([this] { return userMessages().size() == 2 && ! editor->isProcessing; }, 10000));
    EXPECT_EQ (userMessages()[1], "and the vocal?");
    EXPECT_EQ (editor->chatMessages.back().content, "Brighter.");
    EXPECT_EQ (editor->chatMessages[1].content, "Cut 2 dB at 250 Hz.");
    EXPECT_TRUE (editor->inputEditor.getText().isEmpty());
    EXPECT_FALSE (editor->queuedNote.isVisible());
    EXPECT_TRUE (editor->inputEditor.hasKeyboardFocus (false));
}

TEST_F (TypingWhileAnswering, EmptyingTheBoxTakesTheQueuedQuestionBack)
{
    startLingeringAnswer ("How is the low end?");
    type ("never mind");
    pressReturn();
    ASSERT_TRUE (editor->queuedNote.isVisible());

    editor->inputEditor.selectAll();
    window().press (juce::KeyPress (juce::KeyPress::backspaceKey));
    pumpMessages (10); // the box reports changes through a message of its own
    EXPECT_FALSE (editor->queuedNote.isVisible());

    ASSERT_TRUE (waitForReply (10000));
    pumpMessages (100);
    EXPECT_EQ (userMessages().size(), 1);
    EXPECT_EQ (server.requests().size(), 1u);
}

TEST_F (TypingWhileAnswering, FiftyQuickQuestionsNoneVanish)
{
    startLingeringAnswer ("question 0");

    for (int i = 1; i <= 50; ++i)
    {
        type ("question " + juce::String (i));
        pressReturn();
    }

    // Every question is on a line of its own in the box until the answer ends.
    for (int i = 1; i <= 50; ++i)
        EXPECT_TRUE (editor->inputEditor.getText().contains ("question " + juce::String (i) + "\n")) << i;

    server.replyWith ({ 200, replies::openAIAnswer ("All of them.") });
    ASSERT_TRUE (pumpMessagesUntil ([this] { return userMessages().size() == 2 && ! editor->isProcessing; }, 15000));

    juce::StringArray expected;
    for (int i = 1; i <= 50; ++i)
        expected.add ("question " + juce::String (i));

    EXPECT_EQ (userMessages()[0], "question 0");
    EXPECT_EQ (userMessages()[1], expected.joinIntoString ("\n"));
    EXPECT_TRUE (editor->inputEditor.getText().isEmpty());
}

//------------------------------------------------------------------------------
struct EndingCase
{
    const char* name;
    FakeProviderServer::Reply reply;
    bool pressStop;
};

void PrintTo (const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class FocusAfterAnAnswer : public TypingWhileAnswering, public ::testing::WithParamInterface<EndingCase>
{};

TEST_P (FocusAfterAnAnswer, ReturnsToTheInputBox)
{
    const auto& c = GetParam();
    if (c.pressStop)
    {
        startLingeringAnswer ("Anything?");

        // A click on Stop takes the focus, as a click on any button does.
        editor->stopButton.grabKeyboardFocus();
        editor->stopButton.onClick();
    }
    else
    {
        server.replyWith (c.reply);
        editor->inputEditor.grabKeyboardFocus();
        type ("Anything?");
        pressReturn();
        ASSERT_TRUE (editor->isProcessing);

        // Elsewhere in the window meanwhile.
        editor->styleSelector.grabKeyboardFocus();
        ASSERT_TRUE (waitForReply (10000));
    }

    EXPECT_FALSE (editor->isProcessing) << c.name;
    EXPECT_TRUE (editor->inputEditor.hasKeyboardFocus (false)) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Endings, FocusAfterAnAnswer,
    ::testing::Values (
        EndingCase { "an answer", { 200, replies::openAIAnswer ("Fine."), "application/json", 300 }, false },
        EndingCase { "an error", { 500, replies::openAIError ("busy"), "application/json", 300 }, false },
        EndingCase { "Stop", {}, true }),
    [] (const auto& info)
    {
        return info.param.pressStop ? std::string ("Stop")
                                    : std::string (info.param.reply.status == 200 ? "Answer" : "Error");
    });

TEST_F (TypingWhileAnswering, NoFocusIsTakenFromAnOpenDialog)
{
    server.replyWith ({ 200, replies::openAIAnswer ("Fine."), "application/json", 300 });
    editor->callOpenAI ("Anything?");
    editor->settingsButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getOpenDialogs().size() == 1; }));

    // Someone typing a key into AI Settings keeps typing there.
    auto* field = editor->getOpenDialogs()[0]->getTextEditor (KeyDialog::keyField);
    ASSERT_NE (field, nullptr);
    field->grabKeyboardFocus();

    ASSERT_TRUE (waitForReply (10000));
    EXPECT_TRUE (field->hasKeyboardFocus (false));
}
}
