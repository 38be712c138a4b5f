#include "ai/FakeProviderServer.h"
#include "ai/ModelList.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::FakeProviderServer;
namespace replies = testing_support::provider_replies;

struct ParseCase
{
    const char* name;
    AIProvider provider;
    std::string reply;
    juce::StringArray expected;
};

void PrintTo (const ParseCase& c, std::ostream* os) { *os << c.name; }

class ModelListParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P (ModelListParsing, ReadsIdsFromEachProvidersReplyShape)
{
    EXPECT_EQ (ai::parseModelList (juce::String (GetParam().reply), GetParam().provider), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Table, ModelListParsing, ::testing::Values (
    ParseCase { "openai, sorted", AIProvider::OpenAI, replies::openAIModelList ({ "gpt-6.1-sol", "gpt-4.1", "gpt-6-luna" }),
                { "gpt-4.1", "gpt-6-luna", "gpt-6.1-sol" } },
    ParseCase { "anthropic", AIProvider::Anthropic, replies::anthropicModelList ({ "claude-sonnet-5-5", "claude-haiku-4-5-20251001" }),
                { "claude-haiku-4-5-20251001", "claude-sonnet-5-5" } },
    ParseCase { "google keeps generateContent models without the prefix", AIProvider::Google,
                replies::googleModelList ({ "gemini-3.8-flash", "gemini-3.1-pro-preview" }, { "text-embedding-004" }),
                { "gemini-3.1-pro-preview", "gemini-3.8-flash" } },
    ParseCase { "duplicates and blanks", AIProvider::OpenAI, R"({"data":[{"id":"a"},{"id":""},{"id":"a"},{"object":"model"}]})", { "a" } },
    ParseCase { "error body", AIProvider::OpenAI, replies::openAIError ("bad key"), {} },
    ParseCase { "another provider's shape", AIProvider::Google, replies::openAIModelList ({ "gpt-6.1-sol" }), {} },
    ParseCase { "not json", AIProvider::Anthropic, "<html>502</html>", {} }));

TEST (ModelChoices, KeepTheTypedModelWhenTheListLacksItOrIsMissing)
{
    EXPECT_EQ (ai::modelChoices ({}, "my-local-model"), juce::StringArray ({ "my-local-model" }));
    EXPECT_EQ (ai::modelChoices ({ "a", "b" }, "c"), juce::StringArray ({ "c", "a", "b" }));
    EXPECT_EQ (ai::modelChoices ({ "a", "b" }, "b"), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (ai::modelChoices ({ "a" }, "  "), juce::StringArray ({ "a" }));
}

struct FetchCase
{
    const char* name;
    AIProvider provider;
    std::string expectedTarget;
    std::string keyHeader;
    std::string keyValue;
    std::string reply;
    juce::StringArray expected;
};

void PrintTo (const FetchCase& c, std::ostream* os) { *os << c.name; }

class ModelListFetch : public ::testing::TestWithParam<FetchCase>
{
protected:
    FakeProviderServer server;
};

TEST_P (ModelListFetch, GetsTheProvidersListWithTheKeyInItsHeader)
{
    const auto& c = GetParam();
    server.replyWith ({ 200, c.reply });

    const auto endpoint = ai::resolveEndpoint (c.provider, { server.baseUrl(), "" });
    const auto result = ai::fetchModelList (endpoint, "sk-list-key");

    EXPECT_EQ (result.statusCode, 200);
    EXPECT_EQ (result.models, c.expected);

    const auto received = server.lastRequest();
    EXPECT_EQ (received.method, "GET");
    EXPECT_EQ (received.target, c.expectedTarget);
    EXPECT_EQ (received.header (c.keyHeader), c.keyValue);
    EXPECT_EQ (received.target.find ("sk-list-key"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P (Providers, ModelListFetch, ::testing::Values (
    FetchCase { "OpenAI", AIProvider::OpenAI, "/v1/models", "authorization", "Bearer sk-list-key",
                replies::openAIModelList ({ "llama3.3", "qwen3" }), { "llama3.3", "qwen3" } },
    FetchCase { "Anthropic", AIProvider::Anthropic, "/v1/models?limit=1000", "x-api-key", "sk-list-key",
                replies::anthropicModelList ({ "claude-sonnet-5-5" }), { "claude-sonnet-5-5" } },
    FetchCase { "Google", AIProvider::Google, "/v1beta/models?pageSize=1000", "x-goog-api-key", "sk-list-key",
                replies::googleModelList ({ "gemini-3.8-flash" }, { "text-embedding-004" }), { "gemini-3.8-flash" } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ModelListFetchFailure, ARefusedKeyOrNoServerGivesNoList)
{
    FakeProviderServer server;
    server.replyWith ({ 401, replies::openAIModelList ({ "should-not-appear" }) });
    const auto endpoint = ai::resolveEndpoint (AIProvider::OpenAI, { server.baseUrl(), "" });

    const auto refused = ai::fetchModelList (endpoint, "bad");
    EXPECT_EQ (refused.statusCode, 401);
    EXPECT_TRUE (refused.models.isEmpty());

    server.stop();
    const auto unreachable = ai::fetchModelList (endpoint, "bad");
    EXPECT_EQ (unreachable.statusCode, 0);
    EXPECT_TRUE (unreachable.models.isEmpty());
}
} // namespace
