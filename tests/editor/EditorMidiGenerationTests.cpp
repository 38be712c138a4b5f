/*
 * Drives MIDI clip generation in the editor against a fake provider server. Covered here: how
 * typed text or the button opens the Generate MIDI dialog, what the dialog proposes from live or
 * imported analysis, and the request each provider receives. Also covered: how failures are
 * reported, the optional web style research on a worker, and dragging the saved file out of its
 * chat bubble. The fixture points the clip folder at a scratch folder, so the files there show
 * whether a clip was written. Dialogs, replies and saves arrive asynchronously, so tests pump the
 * message loop after each action.
 */
#include "ai/WebSearch.h"
#include "editor/ConversationFixture.h"
#include "editor/GenerateMidiDialog.h"
#include "midi/GeneratedMidiFile.h"
#include "midi/MidiGenerationRequest.h"

namespace
{
using testing_support::ConversationFixture;
using testing_support::FakeProviderServer;
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
using testing_support::ScratchFolder;
namespace replies = testing_support::provider_replies;

// A fenced JSON answer of type drum_pattern at bpm 96. A successful save of it is expected as
// drums-96bpm.mid, so the file name comes from the answer, not from the 120 BPM of the request.
const juce::String drumAnswer = R"(```json
{"type":"drum_pattern","bpm":96,"key":"C","isMinor":false,"bars":4,"notes":[
  {"noteNumber":36,"velocity":110,"startBeat":0,"durationBeats":0.5},
  {"noteNumber":38,"velocity":100,"startBeat":1,"durationBeats":0.5}]}
```)";

// Wraps text in the reply shape of the given provider. OpenAI breaks out of the switch to the
// shared return below it.
std::string answerIn (AIProvider provider, const juce::String& text)
{
    switch (provider)
    {
        case AIProvider::Anthropic: return replies::anthropicAnswer (text);
        case AIProvider::Google: return replies::googleAnswer (text);
        case AIProvider::OpenAI: break;
    }
    return replies::openAIAnswer (text);
}

class MidiGeneration : public ConversationFixture
{
protected:
    // Clips go to a scratch folder, so each test starts with it empty and can count what it wrote.
    MidiGeneration() { editor->midiClipFolder = clips.folder; }

    DialogBox* openDialog()
    {
        // Counting dialogs before and after means only a dialog this call opened is returned;
        // nullptr means the request opened none.
        const auto before = editor->getOpenDialogs().size();
        editor->requestMidiGeneration();
        const auto dialogs = editor->getOpenDialogs();
        return dialogs.size() > before ? dialogs.getLast() : nullptr;
    }

    bool finish (DialogBox& dialog, int result)
    {
        // The dialog is closed with the given result, then the loop is pumped until the editor no
        // longer lists it, so its result has been acted on before the test reads anything.
        dialog.exitModalState (result);
        return pumpMessagesUntil ([this, &dialog] { return ! editor->getOpenDialogs().contains (&dialog); });
    }

    void typeAndSend (const juce::String& text)
    {
        editor->inputEditor.setText (text, false);
        editor->sendButton.triggerClick();
        // Thirty pumps give a dialog time to open or a request time to start; replies are awaited
        // separately.
        pumpMessages (30);
    }

    juce::var lastBodyAt (const std::string& path) const
    {
        // Returns the body of the first request made to that path, parsed as JSON, or a void var
        // if there was none.
        for (auto& r : server.requests())
            if (r.path == path)
                return juce::JSON::parse (juce::String (r.body));
        return {};
    }

    std::vector<std::string> paths() const
    {
        // Paths in arrival order, so a test can check that the search went out before the chat
        // completion.
        std::vector<std::string> result;
        for (auto& r : server.requests())
            result.push_back (r.path);
        return result;
    }

    ScratchFolder clips;
};

//------------------------------------------------------------------------------
struct SendCase
{
    const char* typed;
    bool opensDialog;
    const char* sentToChat; // nullptr: nothing sent
};

void PrintTo (const SendCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class SendButton : public MidiGeneration, public ::testing::WithParamInterface<SendCase>
{};

TEST_P (SendButton, OpensTheDialogForMidiRequestsAndSendsEverythingElseTrimmed)
{
    const auto& c = GetParam();
    server.replyWith ({ 200, replies::openAIAnswer ("ok") });

    // The reply is set up first, so a question that reaches the chat gets an answer to wait for.
    typeAndSend (c.typed);

    const auto dialogs = editor->getOpenDialogs();
    // At most one dialog, and only for texts taken as clip requests.
    EXPECT_EQ (dialogs.size(), c.opensDialog ? 1 : 0);
    if (c.opensDialog)
    {
        EXPECT_EQ (dialogs[0]->getName(), "Generate MIDI");
    }

    if (c.sentToChat != nullptr)
    {
        ASSERT_TRUE (waitForReply());
        ASSERT_GE (editor->chatMessages.size(), 1u);
        EXPECT_EQ (editor->chatMessages[0].content, c.sentToChat);
    }
    else
    {
        EXPECT_TRUE (editor->chatMessages.empty());
    }

    // A request for a clip stays in the box until the dialog has been answered.
    const auto keepsText = c.sentToChat == nullptr;
    // This also covers blank text: "    " sends nothing, and the box keeps its spaces. A question
    // that was sent empties the box.
    EXPECT_EQ (editor->inputEditor.getText(), keepsText ? juce::String (c.typed) : juce::String());
}

// Capitals and padding don't change the routing. "Generate some ideas for the chorus" reaches the
// chat although it starts with Generate, while "make the drums louder" opens the dialog.
INSTANTIATE_TEST_SUITE_P (
    Texts, SendButton,
    ::testing::Values (SendCase { "write a drum pattern", true, nullptr },
                       SendCase { "make the drums louder", true, nullptr }, SendCase { "Write A BEAT", true, nullptr },
                       SendCase { "Generate some ideas for the chorus", false, "Generate some ideas for the chorus" },
                       SendCase { "   hello   ", false, "hello" }, SendCase { "    ", false, nullptr }));

//------------------------------------------------------------------------------
// Return and Send route a typed request the same way: the dialog opens on the type the
// text names, with the text as its style notes.
struct TypedRequestCase
{
    const char* name;
    bool withReturn;
    const char* typed;
    const char* type;
};

void PrintTo (const TypedRequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedClipRequest : public MidiGeneration, public ::testing::WithParamInterface<TypedRequestCase>
{
protected:
    // Return is triggered through the editor's onReturnKey callback and Send through a button
    // click, so both paths run the same test.
    DialogBox* typeAndPress (const TypedRequestCase& c)
    {
        editor->inputEditor.setText (c.typed, false);
        if (c.withReturn)
            editor->inputEditor.onReturnKey();
        else
            editor->sendButton.triggerClick();
        pumpMessages (30);

        const auto dialogs = editor->getOpenDialogs();
        // Exactly one open dialog is required; none, or a second one, returns nullptr and fails
        // the test.
        return dialogs.size() == 1 ? dialogs[0] : nullptr;
    }
};

TEST_P (TypedClipRequest, OpensTheDialogOnTheNamedTypeWithTheTextAsStyleNotes)
{
    const auto& c = GetParam();
    auto* dialog = typeAndPress (c);
    ASSERT_NE (dialog, nullptr) << c.name;
    EXPECT_EQ (dialog->getName(), "Generate MIDI");
    EXPECT_EQ (dialog->getComboBoxComponent ("midiType")->getText(), c.type) << c.name;
    // The notes hold the trimmed text, so "  create a bassline in A minor  " arrives without its
    // padding.
    EXPECT_EQ (dialog->getTextEditorContents ("notes"), juce::String (c.typed).trim()) << c.name;
    EXPECT_TRUE (editor->chatMessages.empty());

    // Cancel: nothing is asked, and the text is still there to be edited or sent.
    ASSERT_TRUE (finish (*dialog, 0));
    // After cancel, the box holds the text exactly as typed, padding included.
    EXPECT_EQ (editor->inputEditor.getText(), c.typed) << c.name;
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_TRUE (server.requests().empty());
}

// Each case name gives the key used and the type the text names. Text that names no type falls
// back to Chord Progression, the dialog's default.
INSTANTIATE_TEST_SUITE_P (
    Texts, TypedClipRequest,
    ::testing::Values (TypedRequestCase { "Return_drum_pattern", true, "write a drum pattern", "Drum Pattern" },
                       TypedRequestCase { "Send_beat", false, "Write A BEAT", "Drum Pattern" },
                       TypedRequestCase { "Return_bassline", true, "  create a bassline in A minor  ", "Bass Line" },
                       TypedRequestCase { "Send_bass_line", false, "write a bass line", "Bass Line" },
                       TypedRequestCase { "Return_chords", true, "make some chords, dark", "Chord Progression" },
                       TypedRequestCase { "Send_melody", false, "generate a melody", "Melody" },
                       TypedRequestCase { "Return_lead", true, "write a lead pattern", "Melody" },
                       TypedRequestCase { "Send_arpeggio", false, "write an arpeggio", "Arpeggio" },
                       TypedRequestCase { "Return_arp", true, "make an arp pattern", "Arpeggio" },
                       TypedRequestCase { "Return_none_named", true, "Generate MIDI for the verse",
                                          "Chord Progression" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MidiGeneration, ReturnWithARequestGeneratesTheClipWithTheTypedTextAsStyleNotes)
{
    server.replyWith ({ 200, replies::openAIAnswer (drumAnswer) });
    editor->inputEditor.setText ("write a drum pattern, laid back", false);
    editor->inputEditor.onReturnKey();
    pumpMessages (30);
    // Return opens the dialog rather than sending, as for Send.
    ASSERT_EQ (editor->getOpenDialogs().size(), 1);

    ASSERT_TRUE (finish (*editor->getOpenDialogs()[0], GenerateMidiDialog::generateResult));
    ASSERT_TRUE (waitForReply());

    ASSERT_GE (editor->chatMessages.size(), 1u);
    // The dialog's defaults (4 bars, C Major, 120 BPM) are worded with the type taken from the
    // text, and the typed text is appended as Style.
    EXPECT_EQ (editor->chatMessages[0].content,
               "Generate a 4-bar drum pattern in C Major at 120 BPM. Style: write a drum pattern, laid back");
    EXPECT_TRUE (editor->inputEditor.getText().isEmpty());
    // Exactly one clip was written.
    EXPECT_EQ (clips.folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// The test for a clip request looks for words, so a question about the mix can open the
// dialog ("make the drums louder"); the dialog then sends it to the chat in one click.
TEST_F (MidiGeneration, AQuestionTakenForAClipRequestGoesToTheChatFromTheDialog)
{
    server.replyWith ({ 200, replies::openAIAnswer ("Raise them 2 dB.") });
    editor->inputEditor.setText ("make the drums louder", false);
    editor->inputEditor.onReturnKey();
    pumpMessages (30);
    ASSERT_EQ (editor->getOpenDialogs().size(), 1);
    auto* dialog = editor->getOpenDialogs()[0];
    // The chat button exists only on a dialog opened from typed text.
    ASSERT_NE (dialog->getButton (GenerateMidiDialog::askInChatResult), nullptr);
    EXPECT_EQ (dialog->getButton (GenerateMidiDialog::askInChatResult)->getButtonText(), "Ask in chat instead");

    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "generate-midi-dialog-from-typed-text.png");

    ASSERT_TRUE (finish (*dialog, GenerateMidiDialog::askInChatResult));
    ASSERT_TRUE (waitForReply());
    // Exactly two messages: the question as typed, then the answer, with no clip request text
    // before them.
    ASSERT_EQ (editor->chatMessages.size(), 2u);
    EXPECT_EQ (editor->chatMessages[0].content, "make the drums louder");
    EXPECT_EQ (editor->chatMessages[1].content, "Raise them 2 dB.");
    EXPECT_TRUE (editor->inputEditor.getText().isEmpty());
}

// The "Generate MIDI" button asks from scratch: no typed text, no chat button, and a
// draft in the box is none of its business.
TEST_F (MidiGeneration, TheButtonsDialogHasNoChatButtonAndLeavesTheBoxAlone)
{
    server.replyWith ({ 200, replies::openAIAnswer (drumAnswer) });
    editor->inputEditor.setText ("a draft about the bass line", false);
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // Without typed text there is no button to send it to the chat, and the notes start empty.
    EXPECT_EQ (dialog->getButton (GenerateMidiDialog::askInChatResult), nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("notes"), "");
    EXPECT_EQ (dialog->getComboBoxComponent ("midiType")->getText(), "Chord Progression");

    ASSERT_TRUE (finish (*dialog, GenerateMidiDialog::generateResult));
    ASSERT_TRUE (waitForReply());
    // The draft is still in the box after a clip was generated.
    EXPECT_EQ (editor->inputEditor.getText(), "a draft about the bass line");
}

TEST_F (MidiGeneration, WhileARequestRunsNeitherSendNorTheButtonOpensTheDialog)
{
    server.replyWith ({ 200, replies::openAIAnswer ("ok"), "application/json", 400 });
    editor->callOpenAI ("first");
    // callOpenAI marks the editor busy before it returns, so both attempts below happen during the
    // request.
    ASSERT_TRUE (editor->isProcessing);

    typeAndSend ("write a beat");
    // Both routes to the dialog are tried while the editor is busy.
    editor->generateMidiButton.triggerClick();
    pumpMessages (30);

    EXPECT_TRUE (editor->getOpenDialogs().isEmpty());
    EXPECT_EQ (editor->inputEditor.getText(), "write a beat");
    // The first request's reply is awaited so it doesn't arrive after the test has ended.
    ASSERT_TRUE (waitForReply());
}

TEST_F (MidiGeneration, WithoutAKeyTheSetupDialogOpensInstead)
{
    // With an empty key, a different dialog opens and the typed text waits in the box.
    processor.apiKey.clear();
    typeAndSend ("write a drum pattern");

    ASSERT_EQ (editor->getOpenDialogs().size(), 1);
    EXPECT_NE (editor->getOpenDialogs()[0]->getName(), "Generate MIDI");
    EXPECT_EQ (editor->inputEditor.getText(), "write a drum pattern");
}

//------------------------------------------------------------------------------
TEST_F (MidiGeneration, DialogProposesTheDetectedTempoAndKey)
{
    auto* plain = openDialog();
    ASSERT_NE (plain, nullptr);
    // Without any analysis the dialog proposes 120, C Major, chord progression, 4 bars and the
    // generic instrument.
    EXPECT_EQ (plain->getTextEditorContents ("tempo"), "120");
    EXPECT_EQ (plain->getComboBoxComponent ("key")->getText(), "C Major");
    EXPECT_EQ (plain->getComboBoxComponent ("midiType")->getText(), "Chord Progression");
    EXPECT_EQ (plain->getComboBoxComponent ("bars")->getText(), "4 bars");
    EXPECT_EQ (plain->getComboBoxComponent ("instrument")->getText(), "Generic / Any Synth");
    ASSERT_TRUE (finish (*plain, 0));

    // No live key: the imported file's.
    editor->importedAudioKeyRoot = 2;
    editor->importedAudioBpm = 87.9f;
    auto* imported = openDialog();
    ASSERT_NE (imported, nullptr);
    pumpMessages (20);
    // 87.9 shows as 87, so the tempo is truncated rather than rounded; key root 2 shows as D
    // Major.
    EXPECT_EQ (imported->getTextEditorContents ("tempo"), "87");
    EXPECT_EQ (imported->getComboBoxComponent ("key")->getText(), "D Major");
    ASSERT_TRUE (finish (*imported, 0));

    // The live analysis wins over the file.
    AnalysisSnapshot live;
    live.tempoBpm = 123.6f;
    live.keyRoot = 9;
    live.keyIsMinor = true;
    // A stored snapshot counts as live analysis and takes precedence over the imported figures set
    // above.
    processor.analysisSnapshot.store (live);
    // Twenty-five presets, all for one synth.
    for (int i = 0; i < 25; ++i)
        editor->installedPresets.push_back ({ "P" + juce::String (i), "Diva", "", "", true });

    auto* detected = openDialog();
    ASSERT_NE (detected, nullptr);
    pumpMessages (20);
    // 123.6 shows as 123, and root 9 in minor as A Minor.
    EXPECT_EQ (detected->getTextEditorContents ("tempo"), "123");
    EXPECT_EQ (detected->getComboBoxComponent ("key")->getText(), "A Minor");
    // The 25 presets still give just two instrument entries; index 1 below turns into "optimized
    // for Diva".
    EXPECT_EQ (detected->getComboBoxComponent ("instrument")->getNumItems(), 2);

    // Index 3 of the type list is the drum pattern and index 1 of bars is 8 bars, as the expected
    // request text shows.
    detected->getComboBoxComponent ("midiType")->setSelectedItemIndex (3);
    detected->getComboBoxComponent ("bars")->setSelectedItemIndex (1);
    detected->getComboBoxComponent ("instrument")->setSelectedItemIndex (1);

    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "generate-midi-dialog.png");

    // read collects the dialog's fields and buildMidiRequestText words them; "a 8-bar" is the text
    // as it is built.
    EXPECT_EQ (midi::buildMidiRequestText (GenerateMidiDialog::read (*detected)),
               "Generate a 8-bar drum pattern in A Minor at 123 BPM optimized for Diva");

    // Cancel: nothing is asked.
    ASSERT_TRUE (finish (*detected, 0));
    // Extra pumps give any request that cancel might have started time to show up.
    pumpMessages (50);
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_TRUE (server.requests().empty());
}

//------------------------------------------------------------------------------
class ClipRequestOverTheWire : public MidiGeneration, public ::testing::WithParamInterface<AIProvider>
{};

TEST_P (ClipRequestOverTheWire, GoesToTheChosenProviderWithoutHistoryAndWritesTheFile)
{
    const auto provider = GetParam();
    useProvider (provider);
    server.replyWith ({ 200, answerIn (provider, drumAnswer) });

    // Earlier chat turns are added to show that the clip request leaves them out.
    editor->appendToChat ("user", "earlier question");
    editor->appendToChat ("assistant", "earlier answer");
    // Style id 4 is expected to give the "EDM / Electronic" prompt below; no notification is sent,
    // so only the selection changes.
    editor->styleSelector.setSelectedId (4, juce::dontSendNotification);

    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getComboBoxComponent ("midiType")->setSelectedItemIndex (3);
    ASSERT_TRUE (finish (*dialog, GenerateMidiDialog::generateResult));

    const juce::String request ("Generate a 4-bar drum pattern in C Major at 120 BPM");
    // The request text, the status and the disabled buttons are all set as soon as the dialog
    // returns, before any reply.
    EXPECT_EQ (editor->chatMessages.back().content, request);
    EXPECT_EQ (editor->statusLabel.getText(), "Generating MIDI...");
    EXPECT_FALSE (editor->generateMidiButton.isEnabled());
    EXPECT_FALSE (editor->analyzeButton.isEnabled());

    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (waitForReply());

    // The same request shape as the chat's, with the clip's prompt and only the request.
    const auto received = server.lastRequest();
    // The expected request is built with the functions the chat uses, with an empty history.
    // Matching URL and body show the clip request takes the same path to each provider.
    const auto endpoint = ai::resolveEndpoint (provider, processor.providerServices[provider]);
    const auto expected = ai::composeConversationRequest (
        endpoint, storedKey, midi::buildMidiSystemPrompt ("EDM / Electronic"), {}, request);
    // The fake server sees only the path and query, so its address is prefixed before comparing
    // with the full expected URL.
    EXPECT_EQ ("http://127.0.0.1:" + std::to_string (server.port()) + received.target, expected.url.toStdString());
    EXPECT_EQ (received.body, expected.body.toStdString());
    // Exactly one turn goes out: the request, without the earlier question and answer.
    EXPECT_EQ (testing_support::turnsOf (juce::JSON::parse (juce::String (received.body)), provider).size(), 1u);

    EXPECT_EQ (editor->statusLabel.getText(), "MIDI saved!");
    EXPECT_TRUE (editor->generateMidiButton.isEnabled());
    EXPECT_TRUE (editor->analyzeButton.isEnabled());

    const auto file = clips.folder.getChildFile ("drums-96bpm.mid");
    ASSERT_TRUE (file.existsAsFile());
    // The message names the Desktop whatever clip folder is set, and it ends with the DAW name the
    // midi code returns.
    EXPECT_EQ (editor->chatMessages.back().content,
               "Generated MIDI file saved to Desktop:\n**drums-96bpm.mid**\n\nDrag it into " + midi::dawName()
                   + " to use it!");
    // The message also carries the file, which makes its bubble draggable.
    EXPECT_EQ (editor->chatMessages.back().attachedFile, file);
}

INSTANTIATE_TEST_SUITE_P (Providers, ClipRequestOverTheWire,
                          ::testing::Values (AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google),
                          [] (const auto& testInfo)
                          { return std::string (providerToText (testInfo.param).toRawUTF8()); });

struct FailureCase
{
    // Case name, printed by PrintTo and used for the test name.
    const char* name;
    // The fake server's reply for the case: HTTP status and body.
    FakeProviderServer::Reply reply;
    // The status text the failure must leave.
    const char* statusText;
    // Only a prefix, since the chat message may go on after it.
    const char* chatText;
};

void PrintTo (const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClipRequestFailure : public MidiGeneration, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P (ClipRequestFailure, IsReportedAndEndsTheWaitingState)
{
    server.replyWith (GetParam().reply);
    // executeGenerateMidi skips the dialog and sends the worded request directly.
    editor->executeGenerateMidi ("Generate a 4-bar melody in C Major at 120 BPM");
    ASSERT_TRUE (waitForReply());

    EXPECT_EQ (editor->statusLabel.getText(), GetParam().statusText);
    EXPECT_TRUE (editor->chatMessages.back().content.startsWith (GetParam().chatText));
    EXPECT_EQ (editor->chatMessages.back().role, "assistant");
    EXPECT_TRUE (editor->generateMidiButton.isEnabled());
    // A recursive search finds no file anywhere under the clip folder.
    EXPECT_TRUE (clips.folder.findChildFiles (juce::File::findFiles, true).isEmpty());
}

// The cases are a refused key, a success with no choices, and a plain answer with no notes; the
// last one echoes the received text back into the chat.
INSTANTIATE_TEST_SUITE_P (
    Replies, ClipRequestFailure,
    ::testing::Values (
        FailureCase { "Refused", { 401, replies::openAIError ("bad key") }, "Error: 401", "API Error (code 401)" },
        FailureCase { "Unparsable", { 200, "{\"choices\":[]}" }, "Parse error", "Error parsing AI response" },
        FailureCase { "NoNotes",
                      { 200, replies::openAIAnswer ("I cannot write MIDI.") },
                      "Invalid MIDI data",
                      "Sorry, I couldn't generate valid MIDI data. Here's what I received:\n\nI cannot write MIDI." }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (MidiGeneration, NoConnectionIsReportedAsStatusZero)
{
    // Stopping the server makes the connection itself fail, which is reported with status code 0.
    server.stop();
    editor->executeGenerateMidi ("Generate a 4-bar melody in C Major at 120 BPM");
    ASSERT_TRUE (waitForReply (10000));
    EXPECT_EQ (editor->statusLabel.getText(), "Error: 0");
    EXPECT_EQ (editor->chatMessages.back().content,
               "API Error (code 0)\nCould not reach " + server.baseUrl() + ": is the local server running?");
}

//------------------------------------------------------------------------------
TEST_F (MidiGeneration, NamedStyleIsResearchedOnTheWorkerWithTheUsersSearchKey)
{
    // The user's search key, and a search base URL pointed at the fake server, so the search can
    // be checked.
    processor.webSearchKey = "tvly-user-key";
    processor.webSearchBaseUrl = server.baseUrl();
    server.replyTo ("/search",
                    { 200, replies::webSearchAnswer ("q", "Lush pads, 104 BPM.", { { "T", "Broken beats." } }),
                      "application/json", 400 });
    server.replyTo ("/v1/chat/completions", { 200, replies::openAIAnswer (drumAnswer) });

    // "like Velmora Tide" names a style, which makes the editor research it before asking for the
    // clip.
    editor->executeGenerateMidi ("Generate a 4-bar melody like Velmora Tide, please");

    // The window stays responsive while the search is out.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return editor->statusLabel.getText() == "Researching style..."; }, 300));
    EXPECT_TRUE (server.waitForRequests (1));
    // Only the search has gone out so far; the chat request waits for the research.
    EXPECT_EQ (server.requests().size(), 1u);

    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (paths(), (std::vector<std::string> { "/search", "/v1/chat/completions" }));

    const auto search = server.requests()[0];
    EXPECT_EQ (search.header ("authorization"), "Bearer tvly-user-key");
    // The query is built from "Velmora" alone plus fixed words, with 3 as the second argument to
    // buildWebSearchBody.
    EXPECT_EQ (
        search.body,
        ai::buildWebSearchBody ("Velmora music style characteristics tempo rhythm melody production", 3).toStdString());

    const auto prompt = testing_support::systemPromptOf (lastBodyAt ("/v1/chat/completions"), AIProvider::OpenAI);
    // The research is appended to the end of the MIDI system prompt: the search answer, each
    // source numbered, then an instruction naming the style.
    EXPECT_TRUE (prompt.endsWith ("\n\n## STYLE RESEARCH FROM WEB\n## Velmora Style Research\nLush pads, 104 BPM.\n\n"
                                  "Source 1: Broken beats.\n\nUse this research to accurately match Velmora's style "
                                  "characteristics (tempo, rhythm, note patterns, intervals, mood)."))
        << prompt;
    EXPECT_EQ (editor->statusLabel.getText(), "MIDI saved!");
}

TEST_F (MidiGeneration, WithoutASearchKeyOrAfterAFailedSearchTheRequestGoesOnWithoutResearch)
{
    server.replyTo ("/search", { 500, "oops" });
    server.replyTo ("/v1/chat/completions", { 200, replies::openAIAnswer (drumAnswer) });
    processor.webSearchBaseUrl = server.baseUrl();

    // The same failing search endpoint is used both times; only the key changes.
    for (const auto* key : { "", "tvly-user-key" })
    {
        processor.webSearchKey = key;
        const auto before = server.requests().size();
        editor->executeGenerateMidi ("Generate a 4-bar melody like Velmora");
        ASSERT_TRUE (waitForReply());

        const auto sent = server.requests().size() - before;
        // With no key there is only the chat request. With a key the failed search still counts as
        // a request, making two.
        EXPECT_EQ (sent, juce::String (key).isEmpty() ? 1u : 2u) << key;
        const auto prompt = testing_support::systemPromptOf (
            juce::JSON::parse (juce::String (server.lastRequest().body)), AIProvider::OpenAI);
        // Either way, the prompt is the plain MIDI prompt with no research section.
        EXPECT_EQ (prompt, midi::buildMidiSystemPrompt (editor->styleSelector.getText())) << key;
        EXPECT_EQ (editor->statusLabel.getText(), "MIDI saved!");
    }
}

TEST_F (MidiGeneration, KeyIsCopiedBeforeTheWorkerStartsAndAClosedWindowGetsNothing)
{
    processor.webSearchKey = "tvly-user-key";
    processor.webSearchBaseUrl = server.baseUrl();
    // The search reply is set up with a delay value of 300, so the key change and close() below
    // are intended to happen while the worker is still busy.
    server.replyTo ("/search", { 200, replies::webSearchAnswer ("q", "a", {}), "application/json", 300 });
    server.replyTo ("/v1/chat/completions", { 200, replies::openAIAnswer (drumAnswer) });

    editor->executeGenerateMidi ("Generate a 4-bar melody like Velmora");
    // Changing the key after the start checks which key the later chat request carries.
    processor.apiKey = "sk-changed-meanwhile";
    close();

    // Both the search and the chat request still go out after the window has closed.
    ASSERT_TRUE (server.waitForRequests (2));
    pumpMessages (300);

    // The chat request carries the key stored when generation started (storedKey), not the one set
    // afterwards.
    EXPECT_EQ (server.lastRequest().header ("authorization"), std::string ("Bearer ") + storedKey);
    // With the editor gone, the answer is not saved as a clip.
    EXPECT_TRUE (clips.folder.findChildFiles (juce::File::findFiles, true).isEmpty());
}

//------------------------------------------------------------------------------
TEST_F (MidiGeneration, TheSavedClipsBubbleIsDraggedAsItsFile)
{
    editor->setSize (550, 700);
    editor->appendToChat ("user", "Generate a 4-bar drum pattern in C Major at 120 BPM");
    // The answer is handed to the editor directly, with no request, so the bubble appears at once.
    editor->generateMidiFromAIResponse (drumAnswer);

    const auto file = clips.folder.getChildFile ("drums-96bpm.mid");
    ASSERT_TRUE (file.existsAsFile());

    auto* bubble = editor->chatList.getBubble (editor->chatList.getNumBubbles() - 1);
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (bubble->isFileDraggable());
    EXPECT_EQ (bubble->getAttachedFile(), file);
    EXPECT_EQ (bubble->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    // The first bubble is the user's request, which has no file, so it can't be dragged.
    EXPECT_FALSE (editor->chatList.getBubble (0)->isFileDraggable());

    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "midi-clip-bubble.png");

    juce::Array<juce::File> dragged;
    // Replacing the hook captures the files a drag would offer instead of starting a real external
    // drag.
    bubble->startExternalFileDrag = [&dragged] (const juce::File& f)
    {
        dragged.add (f);
    };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto dragTo = [&] (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        // Every event reports the press at (20, 20), so the bubble measures each drag from there;
        // the events use one click and mark the mouse as dragged.
        return juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, bubble, bubble, now, { 20.0f, 20.0f },
                                 now, 1, true);
    };

    // (21, 21) is about 1.4 pixels from the press.
    bubble->mouseDrag (dragTo ({ 21.0f, 21.0f })); // a wobble is no drag
    EXPECT_TRUE (dragged.isEmpty());
    // (40, 30) is about 22 pixels away, enough to start the drag.
    bubble->mouseDrag (dragTo ({ 40.0f, 30.0f }));
    bubble->mouseDrag (dragTo ({ 60.0f, 40.0f })); // one drag per press
    EXPECT_EQ (dragged, juce::Array<juce::File> { file });

    // A file moved away since is not offered.
    bubble->mouseUp (dragTo ({ 60.0f, 40.0f }));
    file.deleteFile();
    bubble->mouseDrag (dragTo ({ 40.0f, 30.0f }));
    EXPECT_EQ (dragged.size(), 1);
}
} // namespace
