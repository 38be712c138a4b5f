/*
 * Runs midi::runGeneration end to end against a local FakeProviderServer, checking the HTTP
 * requests it sends, the statuses it posts and the outcome it returns. The fixture builds a job
 * aimed at that server and collects posted statuses under a mutex. It also lists request paths in
 * arrival order. The suites cover each provider's request shape and when the optional web style
 * research runs. They also cover how research changes the system prompt and how silence, a stopped
 * server and an error status are reported.
 */
#include "ai/FakeProviderServer.h"
#include "ai/ProviderRequest.h"
#include "ai/WebSearch.h"
#include "midi/MidiGenerationRun.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
using testing_support::FakeProviderServer;
namespace replies = testing_support::provider_replies;

// Clip JSON the fake server wraps in each provider's reply shape; the outcome must hand it back
// unchanged.
const juce::String clipAnswer (R"({"type":"melody","bpm":120,"key":"C","isMinor":false,"bars":4,"notes":[]})");
const juce::String melodyRequest ("Generate a 4-bar melody in C Major at 120 BPM");
// The two keys differ so a test can tell which key went to the chat call and which to the search.
constexpr const char* userKey = "sk-user-9c1e";
constexpr const char* searchKey = "tvly-user-key";

class MidiGenerationRun : public ::testing::Test
{
protected:
    midi::GenerationJob jobFor (AIProvider provider, const juce::String& request) const
    {
        // The endpoint is resolved against the fake server, and the server's URL is passed again
        // so any web search reaches the same fake.
        return { ai::resolveEndpoint (provider, { server.baseUrl(), {} }),
                 userKey,
                 request,
                 "Jazz (Natural)",
                 {},
                 server.baseUrl() };
    }

    // The statuses the worker would post, in order.
    midi::GenerationOutcome run (const midi::GenerationJob& job,
                                 const ai::ExchangeLimits& limits = ai::ExchangeLimits::forConversation())
    {
        // statuses is appended under statusMutex so posts from a thread other than the test's stay
        // consistent.
        return midi::runGeneration (
            job,
            [this] (const juce::String& status)
            {
                const std::lock_guard<std::mutex> lock (statusMutex);
                statuses.add (status);
            },
            limits);
    }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> result;
        for (const auto& request : server.requests())
            result.push_back (request.path);
        return result;
    }

    FakeProviderServer server;
    std::mutex statusMutex;
    juce::StringArray statuses;
};

std::string answerIn (AIProvider provider, const juce::String& text)
{
    // Wraps text in a success body of the provider's shape; OpenAI and any value not listed fall
    // through to the OpenAI shape.
    switch (provider)
    {
        case AIProvider::Anthropic: return replies::anthropicAnswer (text);
        case AIProvider::Google: return replies::googleAnswer (text);
        case AIProvider::OpenAI: break;
    }
    return replies::openAIAnswer (text);
}

//------------------------------------------------------------------------------
class MidiGenerationToEachProvider : public MidiGenerationRun, public ::testing::WithParamInterface<AIProvider>
{};

TEST_P (MidiGenerationToEachProvider, SendsTheClipPromptAndOnlyTheRequestAndReadsTheAnswer)
{
    const auto provider = GetParam();
    // replyWith answers every path the same way, so the one request reaches it whatever endpoint
    // the provider uses.
    server.replyWith ({ 200, answerIn (provider, clipAnswer) });

    const auto job = jobFor (provider, melodyRequest);
    const auto outcome = run (job);

    ASSERT_TRUE (outcome.reply.answer.has_value());
    EXPECT_EQ (*outcome.reply.answer, clipAnswer);
    EXPECT_EQ (outcome.statusCode, 200);
    EXPECT_TRUE (outcome.research.isEmpty());
    // A request naming no style does no research, so nothing is posted.
    EXPECT_TRUE (statuses.isEmpty());

    // One request, the chat's shape with the clip's prompt, the window's style and no history.
    ASSERT_EQ (server.requests().size(), 1u);
    const auto received = server.lastRequest();
    // Both URL and body must match what the chat would send: the clip prompt with the job's style,
    // no history, and only the request text.
    const auto expected = ai::composeConversationRequest (
        job.endpoint, userKey, midi::buildMidiSystemPrompt ("Jazz (Natural)"), {}, melodyRequest);
    EXPECT_EQ (server.baseUrl().toStdString() + received.target, expected.url.toStdString());
    EXPECT_EQ (received.body, expected.body.toStdString());
}

INSTANTIATE_TEST_SUITE_P (Providers, MidiGenerationToEachProvider,
                          ::testing::Values (AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google),
                          [] (const auto& testInfo)
                          { return std::string (providerToText (testInfo.param).toRawUTF8()); });

//------------------------------------------------------------------------------
struct ResearchCase
{
    const char* name;
    const char* request;
    const char* searchKey;
    FakeProviderServer::Reply searchReply;
    bool searched;
    const char* research; // what the prompt gains
};

void PrintTo (const ResearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class MidiGenerationResearch : public MidiGenerationRun, public ::testing::WithParamInterface<ResearchCase>
{};

TEST_P (MidiGenerationResearch, RunsOnlyForANamedStyleWithASearchKeyAndNeverStopsTheRequest)
{
    const auto& c = GetParam();
    // Replies are routed per path, so a search reply never stands in for the chat answer.
    server.replyTo ("/search", c.searchReply);
    server.replyTo ("/v1/chat/completions", { 200, replies::openAIAnswer (clipAnswer) });

    auto job = jobFor (AIProvider::OpenAI, c.request);
    job.webSearchKey = c.searchKey;
    const auto outcome = run (job);

    ASSERT_TRUE (outcome.reply.answer.has_value());
    EXPECT_EQ (outcome.research, c.research);

    // When research runs, the search is sent first with its own key, and each phase posts a
    // status.
    if (c.searched)
    {
        EXPECT_EQ (paths(), (std::vector<std::string> { "/search", "/v1/chat/completions" }));
        EXPECT_EQ (statuses, (juce::StringArray { "Researching style...", "Generating MIDI..." }));

        const auto search = server.requests()[0];
        EXPECT_EQ (search.header ("authorization"), std::string ("Bearer ") + searchKey);
        // The query is the reference plus fixed search words, asking for 3 results.
        EXPECT_EQ (search.body,
                   ai::buildWebSearchBody ("Velmora music style characteristics tempo rhythm melody production", 3)
                       .toStdString());
    }
    else
    {
        EXPECT_EQ (paths(), (std::vector<std::string> { "/v1/chat/completions" }));
        EXPECT_TRUE (statuses.isEmpty());
    }

    // withStyleResearch returns the prompt unchanged for empty research, so this one expectation
    // also covers the cases without a search.
    const auto expectedPrompt =
        midi::withStyleResearch (midi::buildMidiSystemPrompt ("Jazz (Natural)"), "Velmora", c.research);
    const auto body = juce::JSON::parse (juce::String (server.lastRequest().body));
    EXPECT_EQ (body["messages"][0]["content"].toString(), expectedPrompt);
}

// One summary answer and one source, which runGeneration formats as the research text in the
// NamedStyle row.
const auto velmoraAnswer = replies::webSearchAnswer ("q", "Lush pads, 104 BPM.", { { "T", "Broken beats." } });

// A failed search (500) still lets the chat answer, with no research. A missing or blank key skips
// the search, and so does a reference that is only a genre.
INSTANTIATE_TEST_SUITE_P (
    Cases, MidiGenerationResearch,
    ::testing::Values (
        ResearchCase { "NamedStyle",
                       "Generate a 4-bar melody like Velmora Tide, please",
                       searchKey,
                       { 200, velmoraAnswer },
                       true,
                       "## Velmora Style Research\nLush pads, 104 BPM.\n\nSource 1: Broken beats.\n" },
        ResearchCase { "SearchFails", "Generate a 4-bar melody like Velmora", searchKey, { 500, "oops" }, true, "" },
        ResearchCase { "NoSearchKey", "Generate a 4-bar melody like Velmora", "", { 200, velmoraAnswer }, false, "" },
        ResearchCase {
            "BlankSearchKey", "Generate a 4-bar melody like Velmora", " \t\n", { 200, velmoraAnswer }, false, "" },
        ResearchCase {
            "OnlyAGenre", "Generate a 4-bar melody like jazz", searchKey, { 200, velmoraAnswer }, false, "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//------------------------------------------------------------------------------
TEST_F (MidiGenerationRun, NoAnswerIsReportedAsStatusZero)
{
    // A server that never answers ends at the overall limit it was given.
    server.replyWith ({ 200, "", "application/json", 0, true });
    // A reply flagged to never arrive makes the run stop at the limits given, and the outcome
    // reports status 0.
    const auto silent = run (jobFor (AIProvider::Anthropic, melodyRequest), { 500, 800 });
    EXPECT_EQ (silent.statusCode, 0);
    EXPECT_FALSE (silent.reply.answer.has_value());
    EXPECT_EQ (silent.reply.statusText, "Error: 0");
    // The status-0 chat text names the unreachable address.
    EXPECT_TRUE (silent.reply.chatText.startsWith ("API Error (code 0)\nCould not reach http://127.0.0.1:"))
        << silent.reply.chatText;

    // With the server stopped the connection is refused; the text then ends asking whether the
    // local server is running.
    server.stop();
    const auto refused = run (jobFor (AIProvider::OpenAI, melodyRequest));
    EXPECT_EQ (refused.statusCode, 0);
    EXPECT_TRUE (refused.reply.chatText.startsWith ("API Error (code 0)\nCould not reach http://127.0.0.1:"))
        << refused.reply.chatText;
    EXPECT_TRUE (refused.reply.chatText.endsWith (": is the local server running?")) << refused.reply.chatText;
}

TEST_F (MidiGenerationRun, AFailureKeepsItsStatusAndTexts)
{
    // A 401 is passed through with its status code and the provider's message.
    server.replyWith ({ 401, replies::openAIError ("bad key") });
    const auto outcome = run (jobFor (AIProvider::OpenAI, melodyRequest));
    EXPECT_EQ (outcome.statusCode, 401);
    EXPECT_FALSE (outcome.reply.answer.has_value());
    EXPECT_EQ (outcome.reply.statusText, "Error: 401");
    EXPECT_EQ (outcome.reply.chatText,
               "API Error (code 401)\nThe provider says: \"bad key\"\n"
               "The key was refused: check it in Settings.");
    // The user's chat key goes out as a Bearer authorization header.
    EXPECT_EQ (server.lastRequest().header ("authorization"), std::string ("Bearer ") + userKey);
}
} // namespace
