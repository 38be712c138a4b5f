#include "ai/ImageTestPictures.h"
#include "ai/ProviderProfiles.h"
#include "chat/ChatHistoryText.h"
#include "editor/ConversationFixture.h"
#include "midi/MidiTestFiles.h"

// One request at a time: whatever asks for a second request while one runs is refused,
// and the status line says why; the running one stays where the user sees it and can
// stop it.
namespace
{
using testing_support::ConversationFixture;
using testing_support::FakeProviderServer;
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

std::string googlePath (const char* method)
{
    return "/v1beta/models/" + std::string (ai::profileFor (AIProvider::Google).defaultModel) + ":" + method;
}

class OneRequest : public ConversationFixture
{
protected:
    // An answer that shows "Cut 2 dB" and would then go on for half a minute.
    FakeProviderServer::Reply lingeringStream (AIProvider provider)
    {
        // Google's last piece carries its end: the stream lingers before it.
        auto events = provider == AIProvider::Google ? replies::googleStream ({ "Cut 2 dB", " at 250 Hz" })
                                                     : replies::openAIStream ({ "Cut 2 dB" });
        const auto endEvents = provider == AIProvider::Google ? 1 : 2;
        events.insert (events.end() - endEvents, 300, ": still thinking\n\n");
        return { 200, "", "", 0, false, {}, std::move (events), 100 };
    }

    void startLingeringAnswer()
    {
        editor->callOpenAI ("Anything?");
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->chatList.hasPendingAnswer(); }));
        ASSERT_TRUE (editor->stopButton.isVisible());
    }

    juce::File picture (const juce::String& name) const
    {
        const auto bytes = testing_support::pngOf (testing_support::noisePicture (64, 48));
        const auto shot = files.folder.getChildFile (name);
        shot.replaceWithData (bytes.getData(), bytes.getSize());
        return shot;
    }

    juce::String status() const { return editor->statusLabel.getText(); }

    // The stream is still the request running, shown, and Stop still ends it.
    void expectTheAnswerStillStreams()
    {
        EXPECT_EQ (server.requests().size(), 1u) << "a second request reached the server";
        EXPECT_TRUE (editor->isProcessing);
        EXPECT_TRUE (editor->stopButton.isVisible());
        EXPECT_FALSE (editor->sendButton.isVisible());
        EXPECT_TRUE (editor->chatList.hasPendingAnswer());
    }

    testing_support::ScratchFolder files;
};

TEST_F (OneRequest, APictureDroppedWhileAnAnswerStreamsIsRefusedWithItsReason)
{
    useProvider (AIProvider::OpenAI);
    server.replyWith (lingeringStream (AIProvider::OpenAI));
    startLingeringAnswer();

    editor->filesDropped ({ picture ("Mixer.png").getFullPathName() }, 0, 0);
    EXPECT_EQ (status(), "Picture not sent: an answer is still arriving (Stop ends it)");

    // The refusal outlives the animation's next steps.
    pumpMessages (1000);
    EXPECT_EQ (status(), "Picture not sent: an answer is still arriving (Stop ends it)");
    expectTheAnswerStillStreams();
    EXPECT_EQ (editor->chatMessages.size(), 1u);
    EXPECT_TRUE (editor->lastImageBase64.isEmpty());

    // Later, the animation has the status line back, and Stop ends the one answer.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return status().startsWith ("Thinking"); }, 6000));
    editor->stopButton.onClick();
    EXPECT_FALSE (editor->isProcessing);
    EXPECT_EQ (editor->chatMessages.back().content, "Cut 2 dB\n\n*(stopped)*");
}

TEST_F (OneRequest, AMidiFileDroppedWhileAnAnswerStreamsIsRefusedBeforeItIsRead)
{
    useProvider (AIProvider::OpenAI);
    server.replyWith (lingeringStream (AIProvider::OpenAI));
    startLingeringAnswer();

    const auto clip = midi_test::writeTwoNoteClip (files.folder.getChildFile ("Groove.mid"));
    editor->filesDropped ({ clip.getFullPathName() }, 0, 0);
    EXPECT_EQ (status(), "MIDI file not sent: an answer is still arriving (Stop ends it)");

    pumpMessages (800);
    expectTheAnswerStillStreams();
    EXPECT_FALSE (editor->hasMidiSummary) << "the file was read anyway";
    EXPECT_EQ (editor->chatMessages.size(), 1u);

    // Dropped again once the answer has ended, it goes to the chat.
    editor->stopButton.onClick();
    server.replyWith ({ 200, replies::openAIAnswer ("Nice groove."), "application/json",
                        500 }); // slow enough to see the waiting state
    editor->filesDropped ({ clip.getFullPathName() }, 0, 0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isProcessing; }));
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (server.requests().size(), 2u);
    EXPECT_EQ (editor->chatMessages.back().content, "Nice groove.");
}

// A picture reply used to end the waiting state under a streaming answer: Stop went,
// Send came back, and a Send then left the stream running where nobody could stop it.
TEST_F (OneRequest, SendStaysRefusedWhileTheAnswerStreamsWhateverElseWasAskedFor)
{
    useProvider (AIProvider::Google);
    server.replyTo (googlePath ("streamGenerateContent"), lingeringStream (AIProvider::Google));
    server.replyTo (googlePath ("generateContent"), { 200, replies::googleAnswer ("A mixer.") });
    startLingeringAnswer();

    editor->filesDropped ({ picture ("Mixer.png").getFullPathName() }, 0, 0);
    pumpMessages (1000); // long enough for a picture's quick reply
    expectTheAnswerStillStreams();
    EXPECT_FALSE (editor->sendButton.isEnabled());

    editor->inputEditor.setText ("A second question");
    editor->sendButton.onClick();
    pumpMessages (300);
    EXPECT_EQ (status(), "Message not sent: an answer is still arriving (Stop ends it)");
    EXPECT_EQ (editor->inputEditor.getText(), "A second question") << "kept for later";
    expectTheAnswerStillStreams();

    // Once stopped, Send works, and only the new answer is awaited.
    editor->stopButton.onClick();
    server.replyTo (googlePath ("streamGenerateContent"),
                    { 200, "", "", 0, false, {}, replies::googleStream ({ "Sure." }), 10 });
    editor->sendButton.onClick();
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (server.requests().size(), 2u);
    EXPECT_EQ (editor->chatMessages.back().content, "Sure.");
}

// Each kind, while it runs, turns off every button that starts a request.
TEST_F (OneRequest, EveryKindTurnsOffTheRequestButtonsUntilItEnds)
{
    useProvider (AIProvider::OpenAI);
    editor->installedPresets = { { "Warm Pad", "Acme", "Pads", "/presets/Acme/Warm Pad.fxp", false } };
    editor->selectedInstrument = "Acme";
    editor->midiClipFolder = files.folder;

    const std::vector<std::pair<const char*, std::function<void()>>> starts {
        { "chat",
          [this]
          {
              editor->callOpenAI ("Hello?");
          } },
        { "picture",
          [this]
          {
              editor->callOpenAIWithImage ("Look", "iVBORw0KGgo=", "image/png");
          } },
        { "MIDI clip",
          [this]
          {
              editor->executeGenerateMidi ("Generate a 1-bar drum pattern in C Major at 96 BPM");
          } },
        { "recommendation",
          [this]
          {
              editor->recommendPreset();
          } },
    };

    for (const auto& [name, start] : starts)
    {
        server.replyWith ({ 200, replies::openAIAnswer ("Done."), "application/json", 300 });
        start();
        EXPECT_TRUE (editor->isProcessing) << name;
        for (auto* button :
             { &editor->analyzeButton, &editor->sendButton, &editor->generateMidiButton, &editor->recommendButton })
            EXPECT_FALSE (button->isEnabled()) << name << ": " << button->getButtonText();

        ASSERT_TRUE (waitForReply()) << name;
        for (auto* button :
             { &editor->analyzeButton, &editor->sendButton, &editor->generateMidiButton, &editor->recommendButton })
            EXPECT_TRUE (button->isEnabled()) << name << ": " << button->getButtonText();
    }
}

// The status line of a refusal, as the user sees it in the window; the image is left in
// test-artifacts.
TEST_F (OneRequest, ARefusalReadsWholeInTheStatusLine)
{
    useProvider (AIProvider::OpenAI);
    server.replyWith (lingeringStream (AIProvider::OpenAI));
    startLingeringAnswer();
    editor->filesDropped ({ picture ("Mixer.png").getFullPathName() }, 0, 0);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "editor-request-refused.png");

    // The label's height takes two lines, and the text fits in them with room for
    // breaking between words.
    const auto& label = editor->statusLabel;
    const auto font = label.getFont();
    EXPECT_GE (label.getHeight() / (int) font.getHeight(), 2);
    const auto lineWidth = (float) (label.getWidth() - label.getBorderSize().getLeftAndRight());
    EXPECT_LE (font.getStringWidthFloat (status()), lineWidth * 1.8f);

    editor->stopButton.onClick();
}

//------------------------------------------------------------------------------
// A MIDI file is read on the file worker: the drop returns at once, and the summary
// arrives through the window's handle.
TEST_F (OneRequest, AMidiFileIsReadOffTheMessageThread)
{
    useProvider (AIProvider::OpenAI);
    server.replyWith ({ 200, replies::openAIAnswer ("Nice groove.") });
    const auto clip = midi_test::writeTwoNoteClip (files.folder.getChildFile ("Groove.mid"));

    editor->parseMidiFile (clip);
    EXPECT_EQ (status(), "Reading MIDI file...");
    EXPECT_FALSE (editor->hasMidiSummary);

    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->hasMidiSummary; }));
    EXPECT_EQ (status(), "MIDI loaded: 2 notes");
    EXPECT_EQ (editor->midiNoteCount, 2);
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (editor->chatMessages.back().content, "Nice groove.");
}

// Closing the window while a MIDI file is being read: the summary reaches nothing.
TEST_F (OneRequest, AMidiFileReadForAClosedWindowReachesNothing)
{
    const auto clip = midi_test::writeTwoNoteClip (files.folder.getChildFile ("Groove.mid"));
    editor->parseMidiFile (clip);
    close();
    open();
    pumpMessages (300);

    EXPECT_FALSE (editor->hasMidiSummary);
    EXPECT_EQ (status(), "Ready");
    EXPECT_TRUE (server.requests().empty());
}
} // namespace
