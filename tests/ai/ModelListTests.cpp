/*
 * Tests how model ids are read from provider replies, merged with the model the user typed, and
 * fetched over HTTP. The parsing table feeds canned bodies from provider_replies to
 * parseModelList; the fetch tests point resolveEndpoint at a local FakeProviderServer, which
 * records every request so methods, targets, headers and request counts can be checked. Paging
 * tests register one reply per expected target plus a 404 catch-all, so any extra or wrongly
 * formed request shows in the count or the status. The last test runs the fetch off the message
 * thread and pumps messages until the callback arrives.
 */
#include "ai/FakeProviderServer.h"
#include "ai/ModelList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using testing_support::FakeProviderServer;
namespace replies = testing_support::provider_replies;

// One reply body for one provider, with the ids it should yield.
struct ParseCase
{
    const char* name;
    AIProvider provider;
    std::string reply;
    juce::StringArray expected;
};

void PrintTo (const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModelListParsing : public ::testing::TestWithParam<ParseCase>
{};

TEST_P (ModelListParsing, ReadsIdsFromEachProvidersReplyShape)
{
    EXPECT_EQ (ai::parseModelList (juce::String (GetParam().reply), GetParam().provider), GetParam().expected)
        << GetParam().name;
}

// Ids come back sorted; duplicates, empty ids and entries with no id are dropped; the Google case
// expects the models in its second list to be left out; an error body, a reply shaped for another
// provider and a body that is not JSON each yield an empty list rather than a failure.
INSTANTIATE_TEST_SUITE_P (
    Table, ModelListParsing,
    ::testing::Values (
        ParseCase { "openai, sorted",
                    AIProvider::OpenAI,
                    replies::openAIModelList ({ "gpt-6.1-sol", "gpt-4.1", "gpt-6-luna" }),
                    { "gpt-4.1", "gpt-6-luna", "gpt-6.1-sol" } },
        ParseCase { "anthropic",
                    AIProvider::Anthropic,
                    replies::anthropicModelList ({ "claude-sonnet-5-5", "claude-haiku-4-5-20251001" }),
                    { "claude-haiku-4-5-20251001", "claude-sonnet-5-5" } },
        ParseCase {
            "google keeps generateContent models without the prefix",
            AIProvider::Google,
            replies::googleModelList ({ "gemini-3.8-flash", "gemini-3.1-pro-preview" }, { "text-embedding-004" }),
            { "gemini-3.1-pro-preview", "gemini-3.8-flash" } },
        ParseCase { "duplicates and blanks",
                    AIProvider::OpenAI,
                    R"({"data":[{"id":"a"},{"id":""},{"id":"a"},{"object":"model"}]})",
                    { "a" } },
        ParseCase { "error body", AIProvider::OpenAI, replies::openAIError ("bad key"), {} },
        ParseCase { "another provider's shape", AIProvider::Google, replies::openAIModelList ({ "gpt-6.1-sol" }), {} },
        ParseCase { "not json", AIProvider::Anthropic, "<html>502</html>", {} }));

TEST (ModelChoices, KeepTheTypedModelWhenTheListLacksItOrIsMissing)
{
    // An empty fetched list still offers the typed name, a typed name missing from the list goes
    // first, one already present leaves the list unchanged, and a whitespace-only name adds
    // nothing.
    EXPECT_EQ (ai::modelChoices ({}, "my-local-model"), juce::StringArray ({ "my-local-model" }));
    EXPECT_EQ (ai::modelChoices ({ "a", "b" }, "c"), juce::StringArray ({ "c", "a", "b" }));
    EXPECT_EQ (ai::modelChoices ({ "a", "b" }, "b"), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (ai::modelChoices ({ "a" }, "  "), juce::StringArray ({ "a" }));
}

struct FetchCase
{
    const char* name;
    AIProvider provider;
    // Path and query the server must receive.
    std::string expectedTarget;
    // Header name that must carry the key, and the exact value it must hold.
    std::string keyHeader;
    std::string keyValue;
    std::string reply;
    juce::StringArray expected;
};

void PrintTo (const FetchCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModelListFetch : public ::testing::TestWithParam<FetchCase>
{
protected:
    // GoogleTest builds a new fixture for each test, so every case gets its own server and its own
    // request log.
    FakeProviderServer server;
};

TEST_P (ModelListFetch, GetsTheProvidersListWithTheKeyInItsHeader)
{
    const auto& c = GetParam();
    // replyWith answers every request the same way, whatever its target.
    server.replyWith ({ 200, c.reply });

    // Pointing the endpoint at the fake server's base URL makes each provider's path resolve
    // there.
    const auto endpoint = ai::resolveEndpoint (c.provider, { server.baseUrl(), "" });
    const auto result = ai::fetchModelList (endpoint, "sk-list-key");

    EXPECT_EQ (result.statusCode, 200);
    EXPECT_EQ (result.models, c.expected);

    const auto received = server.lastRequest();
    EXPECT_EQ (received.method, "GET");
    EXPECT_EQ (received.target, c.expectedTarget);
    EXPECT_EQ (received.header (c.keyHeader), c.keyValue);
    // The key may travel only in the header, never in the request target.
    EXPECT_EQ (received.target.find ("sk-list-key"), std::string::npos);
}

// OpenAI gets a bearer token on /v1/models; the other two get the bare key in their own headers
// and ask for large pages through limit or pageSize. The lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P (Providers, ModelListFetch,
                          ::testing::Values (FetchCase { "OpenAI",
                                                         AIProvider::OpenAI,
                                                         "/v1/models",
                                                         "authorization",
                                                         "Bearer sk-list-key",
                                                         replies::openAIModelList ({ "llama3.3", "qwen3" }),
                                                         { "llama3.3", "qwen3" } },
                                             FetchCase { "Anthropic",
                                                         AIProvider::Anthropic,
                                                         "/v1/models?limit=1000",
                                                         "x-api-key",
                                                         "sk-list-key",
                                                         replies::anthropicModelList ({ "claude-sonnet-5-5" }),
                                                         { "claude-sonnet-5-5" } },
                                             FetchCase { "Google",
                                                         AIProvider::Google,
                                                         "/v1beta/models?pageSize=1000",
                                                         "x-goog-api-key",
                                                         "sk-list-key",
                                                         replies::googleModelList ({ "gemini-3.8-flash" },
                                                                                   { "text-embedding-004" }),
                                                         { "gemini-3.8-flash" } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ModelListFetchFailure, ARefusedKeyOrNoServerGivesNoList)
{
    FakeProviderServer server;
    // The 401 body still lists a model, which shows that models are taken only from successful
    // replies.
    server.replyWith ({ 401, replies::openAIModelList ({ "should-not-appear" }) });
    const auto endpoint = ai::resolveEndpoint (AIProvider::OpenAI, { server.baseUrl(), "" });

    const auto refused = ai::fetchModelList (endpoint, "bad");
    EXPECT_EQ (refused.statusCode, 401);
    EXPECT_TRUE (refused.models.isEmpty());

    // Once stopped, nothing answers, so the status is 0 and the list stays empty.
    server.stop();
    const auto unreachable = ai::fetchModelList (endpoint, "bad");
    EXPECT_EQ (unreachable.statusCode, 0);
    EXPECT_TRUE (unreachable.models.isEmpty());
}

// A service that hands its list out in small pages: every page is asked for in turn, the
// mark of the last one read going with the next request.
struct PagedCase
{
    const char* name;
    AIProvider provider;
    std::string firstTarget;
    std::vector<std::pair<std::string, std::string>> nextPages; // target, reply
    std::string firstReply;
    juce::StringArray expected;
};

void PrintTo (const PagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModelListPages : public ::testing::TestWithParam<PagedCase>
{};

TEST_P (ModelListPages, AreAllRead)
{
    const auto& c = GetParam();
    FakeProviderServer server;
    // Each expected page target gets its own reply and anything else falls to the 404 catch-all;
    // the request count must equal the listed pages plus the first, so no page is skipped or asked
    // for twice.
    server.replyTo (c.firstTarget, { 200, c.firstReply });
    for (const auto& [target, reply] : c.nextPages)
        server.replyTo (target, { 200, reply });
    server.replyWith ({ 404, "{}" });

    const auto result = ai::fetchModelList (ai::resolveEndpoint (c.provider, { server.baseUrl(), "" }), "sk-list-key");
    EXPECT_EQ (result.statusCode, 200);
    EXPECT_EQ (result.models, c.expected);
    EXPECT_EQ (server.requests().size(), c.nextPages.size() + 1);
}

// Anthropic continues with after_id set to the last id of the previous page until the flag is
// false; Google sends its token percent-encoded, so "Cg+n==" becomes "Cg%2Bn%3D%3D", and an empty
// token ends the list; a token equal to the one just sent stops the fetch after that page.
INSTANTIATE_TEST_SUITE_P (
    Table, ModelListPages,
    ::testing::Values (PagedCase { "Anthropic",
                                   AIProvider::Anthropic,
                                   "/v1/models?limit=1000",
                                   { { "/v1/models?limit=1000&after_id=claude-b",
                                       replies::anthropicModelListPage ({ "claude-c", "claude-d" }, true) },
                                     { "/v1/models?limit=1000&after_id=claude-d",
                                       replies::anthropicModelListPage ({ "claude-e" }, false) } },
                                   replies::anthropicModelListPage ({ "claude-a", "claude-b" }, true),
                                   { "claude-a", "claude-b", "claude-c", "claude-d", "claude-e" } },
                       PagedCase { "Google, a token that needs escaping",
                                   AIProvider::Google,
                                   "/v1beta/models?pageSize=1000",
                                   { { "/v1beta/models?pageSize=1000&pageToken=Cg%2Bn%3D%3D",
                                       replies::googleModelListPage ({ "gemini-c" }, "") } },
                                   replies::googleModelListPage ({ "gemini-a", "gemini-b" }, "Cg+n=="),
                                   { "gemini-a", "gemini-b", "gemini-c" } },
                       PagedCase { "a page that points back to itself ends the list",
                                   AIProvider::Google,
                                   "/v1beta/models?pageSize=1000",
                                   { { "/v1beta/models?pageSize=1000&pageToken=again",
                                       replies::googleModelListPage ({ "gemini-b" }, "again") } },
                                   replies::googleModelListPage ({ "gemini-a" }, "again"),
                                   { "gemini-a", "gemini-b" } }),
    [] (const auto& testInfo)
    {
        // Everything but letters and spaces is dropped and spaces become underscores, so "Google,
        // a token that needs escaping" becomes "Google_a_token_that_needs_escaping", a valid test
        // name.
        return juce::String (testInfo.param.name)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });

TEST (ModelListPages, AFailingLaterPageReportsItsStatusWithWhatCameBefore)
{
    FakeProviderServer server;
    // Only the first page has a reply of its own; the follow-up hits the 500 fallback, and the
    // result keeps the ids already read while reporting 500.
    server.replyTo ("/v1/models?limit=1000", { 200, replies::anthropicModelListPage ({ "claude-a" }, true) });
    server.replyWith ({ 500, replies::anthropicError ("overloaded") });

    const auto result =
        ai::fetchModelList (ai::resolveEndpoint (AIProvider::Anthropic, { server.baseUrl(), "" }), "sk");
    EXPECT_EQ (result.statusCode, 500);
    EXPECT_EQ (result.models, juce::StringArray ({ "claude-a" }));
}

TEST (ModelListPages, AServerWithEndlessPagesIsFollowedOnlyUpToTheCap)
{
    // Every page names a next one that was never asked for.
    FakeProviderServer server;
    // Twenty pages past the cap are registered, so the server could keep answering; the fetch must
    // stop after maxModelListPages requests, one id per page, and still report 200.
    const int pages = ai::maxModelListPages + 20;
    server.replyTo ("/v1/models?limit=1000", { 200, replies::anthropicModelListPage ({ "p0" }, true) });
    for (int i = 1; i < pages; ++i)
        server.replyTo ("/v1/models?limit=1000&after_id=p" + std::to_string (i - 1),
                        { 200, replies::anthropicModelListPage ({ "p" + std::to_string (i) }, true) });

    const auto result =
        ai::fetchModelList (ai::resolveEndpoint (AIProvider::Anthropic, { server.baseUrl(), "" }), "sk");
    EXPECT_EQ (result.statusCode, 200);
    EXPECT_EQ (result.models.size(), ai::maxModelListPages);
    EXPECT_EQ (server.requests().size(), (size_t) ai::maxModelListPages);
}

TEST (ModelListParsing, AHugeListIsCutAtTheLimit)
{
    std::string entries;
    // Builds 40000 objects, m0 to m39999, for one OpenAI-shaped data array.
    for (int i = 0; i < 40000; ++i)
        entries += (entries.empty() ? "" : ",") + std::string (R"({"id":"m)") + std::to_string (i) + R"("})";

    const auto models = ai::parseModelList (juce::String ("{\"data\":[" + entries + "]}"), AIProvider::OpenAI);
    ASSERT_EQ (models.size(), ai::maxListedModels);
    EXPECT_EQ (models[0], "m0");
    EXPECT_EQ (models[1], "m1");
    EXPECT_EQ (models[ai::maxListedModels - 1], "m" + juce::String (ai::maxListedModels - 1));
}

TEST (ModelListFetchOnWorker, ReachesTheMessageThreadWithEveryPage)
{
    FakeProviderServer server;
    server.replyTo ("/v1beta/models?pageSize=1000", { 200, replies::googleModelListPage ({ "gemini-a" }, "p2") });
    server.replyTo ("/v1beta/models?pageSize=1000&pageToken=p2",
                    { 200, replies::googleModelListPage ({ "gemini-b" }, "") });

    // Set only from the callback; pumpMessagesUntil keeps the message loop running until it holds
    // a value, which is what lets the callback be delivered.
    std::optional<ai::ModelListResult> received;
    ai::startModelListFetch (ai::resolveEndpoint (AIProvider::Google, { server.baseUrl(), "" }), "sk",
                             [&] (ai::ModelListResult result)
                             {
                                 // The callback must run on the message thread, not on the worker
                                 // that fetched.
                                 EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                                 received = std::move (result);
                             });

    testing_support::pumpMessagesUntil ([&] { return received.has_value(); });

    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (received->statusCode, 200);
    // Both pages end up in one list, joined in order.
    EXPECT_EQ (received->models, juce::StringArray ({ "gemini-a", "gemini-b" }));
}
} // namespace
