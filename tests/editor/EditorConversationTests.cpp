/*
 * Drives the editor's chat through callOpenAI against the fake provider server from
 * ConversationFixture, then checks both the HTTP request that arrived and what the editor shows
 * and saves afterwards. One suite runs each provider's wire format and compares the whole body
 * with the pure request builders; another reads back the system prompt. A reply table maps answers
 * and failures to status text, a single assistant message and the saved history. The remaining
 * tests cover the waiting state, a missing key, and an answer arriving after its window closed.
 * Each test awaits the request before awaiting the editor's handling of the reply.
 */
#include "ai/RequestBodies.h"
#include "ai/StreamedAnswer.h"
#include "chat/ChatHistoryText.h"
#include "editor/ConversationFixture.h"

namespace
{
using testing_support::ConversationFixture;
using testing_support::FakeProviderServer;
namespace replies = testing_support::provider_replies;

class EditorConversation : public ConversationFixture
{
protected:
    // Parses the body of the most recent request the fake server received as JSON, for reading
    // turns and the prompt out of it.
    juce::var bodyOfLastRequest() const { return juce::JSON::parse (juce::String (server.lastRequest().body)); }

    // Steps one character past each hit, so overlapping matches count: "aaa" holds "aa" twice.
    static size_t occurrences (const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
            ++count;
        return count;
    }

    // The state callOpenAI must return to once a request is over: not processing, timer stopped,
    // and the request controls and input box enabled.
    void expectIdle()
    {
        EXPECT_FALSE (editor->isProcessing);
        EXPECT_FALSE (editor->isTimerRunning());
        EXPECT_TRUE (editor->analyzeButton.isEnabled());
        EXPECT_TRUE (editor->sendButton.isEnabled());
        EXPECT_TRUE (editor->inputEditor.isEnabled());
    }
};

//------------------------------------------------------------------------------
struct WireCase
{
    const char* name;
    AIProvider provider;
    // Request target for the provider, query string included for Google.
    std::string path;
    // Lower-case name of the header the key must travel in, with its exact expected value in the
    // next field; only OpenAI's carries a Bearer prefix.
    std::string keyHeader;
    std::string keyValue;
    // Role name for earlier assistant turns on the wire: "model" for Google, "assistant" for the
    // other two.
    const char* assistantRole;
    // Body the fake server answers with, in that provider's shape.
    std::string reply;
};

void PrintTo (const WireCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConversationOverTheWire : public EditorConversation, public ::testing::WithParamInterface<WireCase>
{};

TEST_P (ConversationOverTheWire, SendsTheHistoryAndTheNewMessageOnceWithTheKeyInItsHeader)
{
    const auto& c = GetParam();
    useProvider (c.provider);
    server.replyWith ({ 200, c.reply });

    // Two earlier turns seed the history, so the test can check they are resent before the new
    // question.
    editor->appendToChat ("user", "Is the kick too loud?");
    editor->appendToChat ("assistant", "A little: pull it down 2 dB.");
    // Id 5 is "Hip-Hop / Trap", the style name given to the prompt builder below;
    // dontSendNotification makes the change without a change callback.
    editor->styleSelector.setSelectedId (5, juce::dontSendNotification);

    // Holds a double quote, a newline and a backslash, each of which must be escaped in the JSON
    // and decode back to the same text.
    const juce::String question ("And the \"snare\"?\nIt feels \\ thin.");
    editor->callOpenAI (question);

    // First the request must arrive, then the editor must finish with the reply, so both the
    // request and the chat can be checked.
    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (waitForReply());

    const auto received = server.lastRequest();
    EXPECT_EQ (received.method, "POST");
    EXPECT_EQ (received.target, c.path);
    EXPECT_EQ (received.header (c.keyHeader), c.keyValue);
    EXPECT_EQ (received.header ("content-type"), "application/json");
    // The version header is part of the Anthropic request format only.
    if (c.provider == AIProvider::Anthropic)
    {
        EXPECT_EQ (received.header ("anthropic-version"), "2023-06-01");
    }

    // The key travels in its header only: never in the address, never in the body.
    EXPECT_EQ (received.target.find (storedKey), std::string::npos);
    EXPECT_EQ (received.target.find ("key="), std::string::npos);
    EXPECT_EQ (received.body.find (storedKey), std::string::npos);

    // Earlier turns, then the new message exactly once, escaped and intact.
    const auto body = bodyOfLastRequest();
    using Turns = std::vector<std::pair<juce::String, juce::String>>;
    // Earlier turns come first in order, then the new question; the assistant turn carries the
    // provider's own role name.
    EXPECT_EQ (testing_support::turnsOf (body, c.provider),
               (Turns { { "user", "Is the kick too loud?" },
                        { c.assistantRole, "A little: pull it down 2 dB." },
                        { "user", question } }));
    // The escaped question appears once in the raw body, so it was not also added as part of the
    // history.
    EXPECT_EQ (occurrences (received.body, replies::jsonString (question)), 1u);

    // The whole body is the one the pure builders make from the conversation before the
    // new message and the prompt from this window's state, asking for a streamed answer.
    const ai::ChatHistory before { { "user", "Is the kick too loud?" },
                                   { "assistant", "A little: pull it down 2 dB." } };
    // Built from the same feature text, style name and style id 5 the editor holds at this point,
    // with the last two arguments left empty.
    const auto prompt =
        ai::buildMixAdviceSystemPrompt (processor.getFeatureJSON(), "Hip-Hop / Trap", 5, {}, std::nullopt);
    // resolveEndpoint turns the processor's stored service entry for this provider into the
    // endpoint the body builder needs.
    const auto endpoint = ai::resolveEndpoint (c.provider, processor.providerServices[c.provider]);
    // Exact string equality, so any change in field order or formatting of the editor's request
    // must also come out of ai::buildRequestBody.
    EXPECT_EQ (
        received.body,
        ai::buildRequestBody (prompt, before, question, {}, {}, endpoint, ai::AnswerDelivery::streamed).toStdString());

    // Two seeded turns, the question, and the answer taken from the reply.
    ASSERT_EQ (editor->chatMessages.size(), 4u);
    EXPECT_EQ (editor->chatMessages[2].content, question);
    EXPECT_EQ (editor->chatMessages[3].content, "Cut 2 dB at 250 Hz.");
}

// The last argument turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P (
    Providers, ConversationOverTheWire,
    ::testing::Values (WireCase { "OpenAI", AIProvider::OpenAI, "/v1/chat/completions", "authorization",
                                  "Bearer sk-test-7f3a", "assistant", replies::openAIAnswer ("Cut 2 dB at 250 Hz.") },
                       WireCase { "Anthropic", AIProvider::Anthropic, "/v1/messages", "x-api-key", "sk-test-7f3a",
                                  "assistant", replies::anthropicAnswer ("Cut 2 dB at 250 Hz.") },
                       WireCase { "Google", AIProvider::Google,
                                  "/v1beta/models/gemini-3.8-flash:streamGenerateContent?alt=sse", "x-goog-api-key",
                                  "sk-test-7f3a", "model", replies::googleAnswer ("Cut 2 dB at 250 Hz.") }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//------------------------------------------------------------------------------
TEST_F (EditorConversation, SystemPromptCarriesTheFeatureTextStyleInstrumentsAndImportedAudio)
{
    useProvider (AIProvider::Anthropic);
    server.replyWith ({ 200, replies::anthropicAnswer ("ok") });
    // The track name must reach the feature text, which the prompt embeds verbatim.
    processor.trackName = "Lead Vocal";

    editor->styleSelector.setSelectedId (5, juce::dontSendNotification);
    // Fifty presets for one instrument, so the prompt shows 50 both in the instrument line and in
    // the preset list's count.
    for (int i = 0; i < 50; ++i)
        editor->installedPresets.push_back (
            { "Pad " + juce::String (i), "Alchemy", "Pads", "/Presets/Pad.aupreset", true });
    editor->selectedInstrument = "Alchemy";
    editor->hasImportedAudio = true;
    editor->importedAudioFileName = "mix.wav";
    // Must appear with one decimal, as "184.0 seconds".
    editor->importedAudioDuration = 184.0f;
    // Peak -1.0 minus RMS -14.04 gives 13.04, printed as a crest factor of 13.0 dB.
    editor->importedAudioRmsDb = -14.04f;
    editor->importedAudioPeakDb = -1.0f;
    editor->importedAudioBpm = 124.0f;
    // Root 9 with isMinor set is expected to read "A minor", and a BPM of 124.0 to print as "124
    // BPM".
    editor->importedAudioKeyRoot = 9;
    editor->importedAudioIsMinor = true;
    // Plays the track through the processor so getFeatureJSON reports measured figures.
    testing_support::playTrack (processor);

    editor->callOpenAI ("How wide is it?");
    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (waitForReply());

    const auto prompt = testing_support::systemPromptOf (bodyOfLastRequest(), AIProvider::Anthropic);
    // The prompt must embed this text exactly, between "- Live Metrics: " and the synth
    // instruments heading.
    const auto featureText = processor.getFeatureJSON();

    // The live figures as the processor writes them, track name included.
    EXPECT_TRUE (featureText.contains ("\"track_name\": \"Lead Vocal\""));
    EXPECT_TRUE (prompt.contains ("- Target Style: Hip-Hop / Trap\n- Style Characteristics: Heavy 808s, crisp snares"));
    EXPECT_TRUE (prompt.contains ("- Live Metrics: " + featureText + "\n\n## AVAILABLE SYNTH INSTRUMENTS"));
    EXPECT_TRUE (prompt.contains ("- Alchemy (50 presets)\n"));
    EXPECT_TRUE (prompt.contains ("User is working with: Alchemy\nAvailable presets (50): Pad 0, "));
    EXPECT_TRUE (prompt.contains ("- File: mix.wav\n- Duration: 184.0 seconds"));
    EXPECT_TRUE (prompt.contains ("- Crest Factor: 13.0 dB"));
    EXPECT_TRUE (prompt.contains ("- Detected Key: A minor\n- Detected Tempo: 124 BPM"));
    EXPECT_TRUE (prompt.contains ("## LOGIC PRO SESSION PLAYERS KNOWLEDGE"));
    // The prompt must end on this line, with nothing after it.
    EXPECT_TRUE (prompt.endsWith ("- Keep REC lines concise, put details in DETAIL section"));
}

//------------------------------------------------------------------------------
// Plain strings: JUCE objects in a test table would outlive JUCE's leak checks.
struct ReplyCase
{
    const char* name;
    AIProvider provider;
    FakeProviderServer::Reply reply;
    // False stops the server before the call, so the request cannot connect.
    bool serverAnswers;
    const char* statusText;
    // Expected assistant message; "{address}" is replaced with the server's base URL at run time.
    std::string chatText;
    // Whether the stored message must be flagged as an analysis.
    bool isAnalysis;
};

void PrintTo (const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixAdviceReply : public EditorConversation, public ::testing::WithParamInterface<ReplyCase>
{};

TEST_P (MixAdviceReply, LeavesTheWaitingStateAndReportsInTheStatusLineAndOneAssistantMessage)
{
    const auto& c = GetParam();
    useProvider (c.provider);
    server.replyWith (c.reply);
    // With the server stopped the connection fails: the "unreachable" row expects status "Error:
    // 0".
    if (! c.serverAnswers)
        server.stop();

    editor->callOpenAI ("How is my mix?");
    ASSERT_TRUE (waitForReply (10000));

    expectIdle();
    EXPECT_EQ (editor->statusLabel.getText(), c.statusText);

    // Every outcome, error or not, leaves exactly two messages: the question and one assistant
    // message.
    ASSERT_EQ (editor->chatMessages.size(), 2u);
    const auto& answer = editor->chatMessages.back();
    const auto chatText = juce::String (c.chatText).replace ("{address}", server.baseUrl()).toStdString();
    EXPECT_EQ (answer.role, "assistant");
    EXPECT_EQ (answer.content.toStdString(), chatText);
    EXPECT_EQ (answer.isAnalysis, c.isAnalysis);
    // The chat list draws one bubble per message.
    EXPECT_EQ (editor->chatList.getNumBubbles(), 2);

    // Parses processor.chatHistory back into messages to check the saved answer matches the one
    // shown.
    const auto stored = ChatHistoryText::parse (processor.chatHistory);
    ASSERT_EQ (stored.size(), 2u);
    EXPECT_EQ (stored.back().content.toStdString(), chatText);
}

// A HEALTH line with numbered REC and WHY lines; the table expects this to count as an analysis,
// while "HEALTH: 7 overall" alone does not.
const std::string analysis = "HEALTH: 7\nREC1: Cut 2 dB at 250 Hz\nWHY1: The low mids mask the vocal.";

// A refusal gives "Declined" and appends a notice to any text. Null content leaves an empty
// message and "Ready". Text starting "Error:" is kept but gives "Parse error". A body in no known
// shape becomes "Error: Could not parse response". An empty 200 body counts as an API error with
// code 200. HTTP errors quote the provider, hide the key and add a hint per code. A failed
// connection reports code 0 with the server address.
INSTANTIATE_TEST_SUITE_P (
    Table, MixAdviceReply,
    ::testing::Values (
        ReplyCase { "answer",
                    AIProvider::OpenAI,
                    { 200, replies::openAIAnswer ("Cut 2 dB at 250 Hz.") },
                    true,
                    "Ready",
                    "Cut 2 dB at 250 Hz.",
                    false },
        ReplyCase {
            "analysis", AIProvider::OpenAI, { 200, replies::openAIAnswer (analysis) }, true, "Ready", analysis, true },
        ReplyCase { "health without recommendations",
                    AIProvider::Google,
                    { 200, replies::googleAnswer ("HEALTH: 7 overall") },
                    true,
                    "Ready",
                    "HEALTH: 7 overall",
                    false },
        ReplyCase { "refusal",
                    AIProvider::OpenAI,
                    { 200, replies::openAIRefusal ("I can't help with that.") },
                    true,
                    "Declined",
                    "I can't help with that.\n\nThe model declined to answer.",
                    false },
        ReplyCase {
            "null content", AIProvider::OpenAI, { 200, replies::openAINullContent() }, true, "Ready", "", false },
        ReplyCase { "thinking blocks",
                    AIProvider::Anthropic,
                    { 200, replies::anthropicAnswerAfterThinking (analysis) },
                    true,
                    "Ready",
                    analysis,
                    true },
        ReplyCase { "thought parts",
                    AIProvider::Google,
                    { 200, replies::googleAnswerAfterThought ("Widen the pads.") },
                    true,
                    "Ready",
                    "Widen the pads.",
                    false },
        ReplyCase { "answer starting with Error:",
                    AIProvider::Anthropic,
                    { 200, replies::anthropicAnswer ("Error: the track is silent") },
                    true,
                    "Parse error",
                    "Error: the track is silent",
                    false },
        ReplyCase { "plain text",
                    AIProvider::OpenAI,
                    { 200, "upstream connect error", "text/plain" },
                    true,
                    "Parse error",
                    "Error: Could not parse response",
                    false },
        ReplyCase { "other provider's shape",
                    AIProvider::Anthropic,
                    { 200, replies::openAIAnswer ("hi") },
                    true,
                    "Parse error",
                    "Error: Could not parse response",
                    false },
        ReplyCase { "empty body", AIProvider::OpenAI, { 200, "" }, true, "Error: 200", "API Error (code 200)", false },
        ReplyCase {
            "refused key",
            AIProvider::OpenAI,
            { 401, replies::openAIError ("Incorrect API key provided: sk-test-key-1234") },
            true,
            "Error: 401",
            "API Error (code 401)\nThe provider says: \"Incorrect API key provided: [key hidden]\"\nThe key was refused: check it in Settings.",
            false },
        ReplyCase {
            "unknown model",
            AIProvider::Anthropic,
            { 404, replies::anthropicError ("model not found") },
            true,
            "Error: 404",
            "API Error (code 404)\nThe provider says: \"model not found\"\nThe address or model was not found: check them in Settings.",
            false },
        ReplyCase {
            "rate limited",
            AIProvider::Google,
            { 429, replies::googleError ("Resource exhausted") },
            true,
            "Error: 429",
            "API Error (code 429)\nThe provider says: \"Resource exhausted\"\nRate limit or credit reached: wait a minute, or check your plan and credit with the provider.",
            false },
        ReplyCase {
            "server error",
            AIProvider::OpenAI,
            { 500, replies::openAIError ("The server had an error") },
            true,
            "Error: 500",
            "API Error (code 500)\nThe provider says: \"The server had an error\"\nThe provider is busy: try again in a moment.",
            false },
        ReplyCase { "unreachable",
                    AIProvider::OpenAI,
                    { 200, replies::openAIAnswer ("never") },
                    false,
                    "Error: 0",
                    "API Error (code 0)\nCould not reach {address}: is the local server running?",
                    false }),
    [] (const auto& testInfo)
    {
        // Keeps letters and spaces only, then turns spaces into underscores, since gtest names
        // allow no punctuation: "answer starting with Error:" becomes
        // "answer_starting_with_Error".
        auto name = juce::String (testInfo.param.name)
                        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ");
        return name.replaceCharacter (' ', '_').toStdString();
    });

//------------------------------------------------------------------------------
TEST_F (EditorConversation, WaitingStateDisablesTheRequestControlsAndAnimatesUntilTheAnswer)
{
    useProvider (AIProvider::OpenAI);
    // The reply is held back (700) so the waiting state can be checked before it arrives.
    server.replyWith ({ 200, replies::openAIAnswer ("Done."), "application/json", 700 });
    // Non-zero, so the checks below show that callOpenAI resets the dots to 0.
    editor->thinkingDots = 2;

    editor->callOpenAI ("Check the vocal");

    EXPECT_TRUE (editor->isProcessing);
    EXPECT_EQ (editor->thinkingDots, 0);
    EXPECT_TRUE (editor->isTimerRunning());
    // 300 ms between animation frames.
    EXPECT_EQ (editor->getTimerInterval(), 300);
    EXPECT_FALSE (editor->analyzeButton.isEnabled());
    EXPECT_FALSE (editor->sendButton.isEnabled());

    // The rest of the window stays usable, the input box too: the next question can be
    // written (and queued) meanwhile.
    EXPECT_TRUE (editor->inputEditor.isEnabled());
    EXPECT_TRUE (editor->settingsButton.isEnabled());
    EXPECT_TRUE (editor->clearButton.isEnabled());
    EXPECT_TRUE (editor->importButton.isEnabled());
    EXPECT_TRUE (editor->styleSelector.isEnabled());

    // The user's message shows at once.
    ASSERT_EQ (editor->chatMessages.size(), 1u);
    EXPECT_EQ (editor->chatMessages[0].role, "user");

    // The first tick after the reset shows "Thinking.", seen while the request is still open.
    EXPECT_TRUE (
        testing_support::pumpMessagesUntil ([this] { return editor->statusLabel.getText() == "Thinking."; }, 2000));
    EXPECT_TRUE (editor->isProcessing);

    ASSERT_TRUE (waitForReply());
    expectIdle();
    EXPECT_EQ (editor->statusLabel.getText(), "Ready");
    EXPECT_EQ (editor->chatMessages.back().content, "Done.");
}

TEST_F (EditorConversation, WithoutAKeyNothingIsSentAndSetupRequiredOpens)
{
    // With an empty key, callOpenAI stops before anything is appended or sent.
    processor.apiKey = {};
    editor->appendToChat ("user", "earlier question");
    // Copied to confirm the saved history is left unchanged.
    const auto storedBefore = processor.chatHistory;

    editor->callOpenAI ("hello");

    EXPECT_EQ (editor->chatMessages.size(), 1u);
    EXPECT_EQ (processor.chatHistory, storedBefore);
    expectIdle();
    EXPECT_EQ (editor->statusLabel.getText(), "Ready");

    // The only visible reaction is one dialog named "Setup Required".
    const auto dialogs = editor->getOpenDialogs();
    ASSERT_EQ (dialogs.size(), 1);
    EXPECT_EQ (dialogs[0]->getName(), "Setup Required");

    // Pumps messages for a while, so any request started asynchronously would have had time to
    // reach the server.
    testing_support::pumpMessages (100);
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (EditorConversation, AClosedWindowIsNeverTouchedByALateAnswer)
{
    useProvider (AIProvider::OpenAI);
    // A delayed reply (300), so the window can be closed while the request is pending.
    server.replyWith ({ 200, replies::openAIAnswer ("Too late."), "application/json", 300 });

    editor->callOpenAI ("Anything?");
    ASSERT_TRUE (server.waitForRequests (1));
    // Closed only after the server has the request, so the answer is really in flight.
    close();
    // History as saved at close; the late answer must not change it.
    const auto storedWhenClosed = processor.chatHistory.get();

    // A new window opened meanwhile is not the one that asked: it shows the question
    // and its stopped answer, and the late answer reaches neither window nor history.
    open();
    // Pumps for 900, well past the reply's 300 delay, so the late answer has arrived before the
    // checks.
    testing_support::pumpMessages (900);

    EXPECT_EQ (processor.chatHistory, storedWhenClosed);
    ASSERT_EQ (editor->chatMessages.size(), 2u);
    // The unanswered question is followed by ai::stoppedMark rather than the late "Too late."
    // text.
    EXPECT_EQ (editor->chatMessages[1].content, juce::String (ai::stoppedMark));
    EXPECT_FALSE (editor->isProcessing);
    EXPECT_EQ (editor->statusLabel.getText(), "Ready");
}
}
