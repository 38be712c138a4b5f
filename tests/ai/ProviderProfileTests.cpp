#include "ai/ProviderProfiles.h"

#include <gtest/gtest.h>

namespace
{
using ai::resolveEndpoint;

struct EndpointCase
{
    const char* name;
    AIProvider provider;
    const char* typedBaseUrl;
    const char* typedModel;
    const char* expectedChatUrl;
    const char* expectedModel;
    bool expectedOwnHost;
};

void PrintTo (const EndpointCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndpointResolution : public ::testing::TestWithParam<EndpointCase>
{};

TEST_P (EndpointResolution, AppliesTheUsersChoicesOverTheDefaults)
{
    const auto& c = GetParam();
    const auto endpoint = resolveEndpoint (c.provider, { c.typedBaseUrl, c.typedModel });

    EXPECT_EQ (endpoint.chatUrl(), c.expectedChatUrl) << c.name;
    EXPECT_EQ (endpoint.model, c.expectedModel) << c.name;
    EXPECT_EQ (endpoint.isProvidersOwnHost, c.expectedOwnHost) << c.name;
    EXPECT_EQ (endpoint.provider, c.provider) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Table, EndpointResolution,
    ::testing::Values (
        EndpointCase { "openai defaults", AIProvider::OpenAI, "", "", "https://api.openai.com/v1/chat/completions",
                       "gpt-6.1-sol", true },
        EndpointCase { "anthropic defaults", AIProvider::Anthropic, "", "", "https://api.anthropic.com/v1/messages",
                       "claude-sonnet-5-5", true },
        EndpointCase { "google defaults: the model is in the path, no key in the address", AIProvider::Google, "", "",
                       "https://generativelanguage.googleapis.com/v1beta/models/gemini-3.8-flash:generateContent",
                       "gemini-3.8-flash", true },
        EndpointCase { "blank settings are defaults", AIProvider::OpenAI, "   ", " \t",
                       "https://api.openai.com/v1/chat/completions", "gpt-6.1-sol", true },
        EndpointCase { "local server copied with /v1 and a slash", AIProvider::OpenAI, "http://localhost:11434/v1/",
                       "llama3.3", "http://localhost:11434/v1/chat/completions", "llama3.3", false },
        EndpointCase { "scheme-less local address gets http", AIProvider::OpenAI, "127.0.0.1:8080", "qwen",
                       "http://127.0.0.1:8080/v1/chat/completions", "qwen", false },
        EndpointCase { "scheme-less remote address gets https", AIProvider::OpenAI, "proxy.example.com/openai", "",
                       "https://proxy.example.com/openai/v1/chat/completions", "gpt-6.1-sol", false },
        EndpointCase { "OpenAI's own host typed by hand stays the cloud", AIProvider::OpenAI,
                       "https://API.openai.com/v1", "gpt-4.1", "https://API.openai.com/v1/chat/completions", "gpt-4.1",
                       true },
        EndpointCase { "a look-alike host is not OpenAI", AIProvider::OpenAI, "https://api.openai.com.evil.example", "",
                       "https://api.openai.com.evil.example/v1/chat/completions", "gpt-6.1-sol", false },
        EndpointCase { "google model pasted from the list", AIProvider::Google,
                       "https://generativelanguage.googleapis.com/v1beta", "models/gemini-3.5-flash",
                       "https://generativelanguage.googleapis.com/v1beta/models/gemini-3.5-flash:generateContent",
                       "gemini-3.5-flash", true },
        EndpointCase { "google model with a space is escaped in the path", AIProvider::Google, "", "my model",
                       "https://generativelanguage.googleapis.com/v1beta/models/my%20model:generateContent", "my model",
                       true }));

TEST (ProviderEndpoint, ModelListAddressesFollowTheBaseAddress)
{
    EXPECT_EQ (resolveEndpoint (AIProvider::OpenAI, { "http://127.0.0.1:9/v1", "" }).modelListUrl(),
               "http://127.0.0.1:9/v1/models");
    EXPECT_EQ (resolveEndpoint (AIProvider::Anthropic, {}).modelListUrl(),
               "https://api.anthropic.com/v1/models?limit=1000");
    EXPECT_EQ (resolveEndpoint (AIProvider::Google, {}).modelListUrl(),
               "https://generativelanguage.googleapis.com/v1beta/models?pageSize=1000");
}

TEST (ProviderEndpoint, OnlyOpenAIsOwnHostGetsTheNewTokenLimitAndNoTemperature)
{
    const auto cloud = resolveEndpoint (AIProvider::OpenAI, {}).answerLimits();
    EXPECT_STREQ (cloud.tokenLimitMember, "max_completion_tokens");
    EXPECT_LT (cloud.temperature, 0.0);

    const auto local = resolveEndpoint (AIProvider::OpenAI, { "http://localhost:1234", "" }).answerLimits();
    EXPECT_STREQ (local.tokenLimitMember, "max_tokens");
    EXPECT_EQ (local.tokenLimit, 1500);
    EXPECT_DOUBLE_EQ (local.temperature, 0.7);
}

TEST (ProviderEndpoint, HostOfIgnoresSchemePortCredentialsAndPath)
{
    EXPECT_EQ (ai::hostOf ("https://user:pw@API.OpenAI.com:443/v1?x=1"), "api.openai.com");
    EXPECT_EQ (ai::hostOf ("http://[::1]:8080/v1"), "[::1]");
    EXPECT_EQ (ai::hostOf ("localhost:11434"), "localhost");
    EXPECT_EQ (ai::hostOf (""), "");
}

struct HeaderCase
{
    AIProvider provider;
    const char* expected;
};

void PrintTo (const HeaderCase& c, std::ostream* os)
{
    *os << providerToText (c.provider);
}

class ProviderHeaders : public ::testing::TestWithParam<HeaderCase>
{};

TEST_P (ProviderHeaders, CarryTheKeyInTheProvidersHeaderOnly)
{
    EXPECT_EQ (ai::jsonRequestHeaders (GetParam().provider, "sk-test-123"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Table, ProviderHeaders,
    ::testing::Values (
        HeaderCase { AIProvider::OpenAI, "Authorization: Bearer sk-test-123\r\nContent-Type: application/json" },
        HeaderCase { AIProvider::Anthropic,
                     "x-api-key: sk-test-123\r\nanthropic-version: 2023-06-01\r\nContent-Type: application/json" },
        HeaderCase { AIProvider::Google, "x-goog-api-key: sk-test-123\r\nContent-Type: application/json" }));

TEST (ProviderHeaders, ALineBreakInsideAStoredKeyCannotStartAnotherHeader)
{
    EXPECT_EQ (ai::authorisationHeaders (AIProvider::OpenAI, "sk-a\r\nX-Evil: 1\n"),
               "Authorization: Bearer sk-aX-Evil: 1");
}

TEST (ProviderProfiles, EveryProviderHasItsOwnRow)
{
    for (auto provider : { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google })
    {
        const auto& profile = ai::profileFor (provider);
        EXPECT_EQ (profile.provider, provider);
        EXPECT_EQ (juce::String (profile.displayName), providerToText (provider));
        EXPECT_TRUE (juce::String (profile.defaultBaseUrl).startsWith ("https://"));
        EXPECT_TRUE (juce::String (profile.chatPath).startsWith (profile.apiVersionPrefix));
        EXPECT_TRUE (juce::String (profile.modelListPath).startsWith (profile.apiVersionPrefix));
    }
}
//------------------------------------------------------------------------------
struct AddressCase
{
    const char* url;
    bool mayCarryAKey;
};

void PrintTo (const AddressCase& c, std::ostream* os)
{
    *os << c.url;
}

class KeyAddresses : public ::testing::TestWithParam<AddressCase>
{};

TEST_P (KeyAddresses, PlainHttpOnlyToThisComputerAndTheLocalNetwork)
{
    EXPECT_EQ (ai::addressProblem (GetParam().url).isEmpty(), GetParam().mayCarryAKey)
        << ai::addressProblem (GetParam().url);
}

INSTANTIATE_TEST_SUITE_P (
    Table, KeyAddresses,
    ::testing::Values (
        AddressCase { "https://api.openai.com", true }, AddressCase { "HTTPS://Proxy.Example.com:8443/v1", true },
        AddressCase { "http://127.0.0.1:11434", true }, AddressCase { "http://localhost:8080", true },
        AddressCase { "http://models.localhost", true }, AddressCase { "http://[::1]:8080", true },
        AddressCase { "http://10.0.0.5", true }, AddressCase { "http://172.16.0.1", true },
        AddressCase { "http://172.31.255.254:1234", true }, AddressCase { "http://192.168.1.20:11434/v1", true },
        AddressCase { "http://169.254.10.10", true }, AddressCase { "http://[fd12:3456::1]:8000", true },
        AddressCase { "http://[fe80::1]", true }, AddressCase { "http://gpu-box:11434", true },
        AddressCase { "http://studio.local:1234", true }, AddressCase { "http://llm.home.arpa", true },
        AddressCase { "http://api.openai.com", false }, AddressCase { "http://8.8.8.8", false },
        AddressCase { "http://172.32.0.1", false }, AddressCase { "http://192.169.1.1", false },
        AddressCase { "http://[2001:db8::1]", false }, AddressCase { "http://[::ffff:8.8.8.8]", false },
        AddressCase { "http://localhost.example.com", false }, AddressCase { "http://10.0.0.5.example.com", false },
        AddressCase { "http://192.168.1.2@example.com", false }, AddressCase { "http://134744072", false },
        AddressCase { "http://0x08080808:80", false }, AddressCase { "http://010.8.8.8", false },
        AddressCase { "http://0x7f.0.0.1", false }, AddressCase { "ftp://127.0.0.1", false },
        AddressCase { "file:///etc/passwd", false }, AddressCase { "api.openai.com", false },
        AddressCase { "https://", false }));

// libcurl reads the host part its own way before it connects: it decodes percent
// escapes, reads numbers in any base as IPv4 addresses, takes what precedes the last
// "@" as credentials and converts international names. An address is judged by the
// host it really reaches.
INSTANTIATE_TEST_SUITE_P (
    AsLibcurlReadsIt, KeyAddresses,
    ::testing::Values (
        AddressCase { "http://evil%2ecom", false }, AddressCase { "http://8%2e8%2e8%2e8/v1", false },
        AddressCase { "http://gpu%2dbox:11434", false }, AddressCase { "http://%6c%6fcalhost", false },
        AddressCase { "http://evil\xef\xbc\x8e"
                      "com",
                      false }, // a full-width dot: evil.com once converted
        AddressCase { "http://b\xc3\xbc"
                      "cher.local",
                      false },
        AddressCase { "http://localhost%00.evil.com", false }, AddressCase { "http://localhost@evil.com", false },
        AddressCase { "http://localhost:8080@evil.com/v1", false }, AddressCase { "http://[::1]@evil.com", false },
        AddressCase { "http://evil.com#@localhost", false }, AddressCase { "http://evil.com?@localhost", false },
        AddressCase { "http://evil.com:80@localhost:8080", true }, // credentials "evil.com:80" for this computer
        AddressCase { "http://127.0.0.1.evil.com", false }, AddressCase { "http://127.1", false },
        AddressCase { "http://2130706433", false },
        AddressCase { "http://localhost.", false }, // a trailing dot asks the DNS
        AddressCase { "http://studio.local.:1234", false }, AddressCase { "http://evil.com.", false },
        AddressCase { "http://ai.", false }, // a top-level domain, not a machine here
        AddressCase { "http://localhost..", false }, AddressCase { "HTTP://LOCALHOST:11434/V1", true },
        AddressCase { "http://Studio.LOCAL", true }, AddressCase { "http://API.OPENAI.COM", false },
        AddressCase { "http://[::1]", true }, AddressCase { "http://[::FFFF:127.0.0.1]:8080", true },
        AddressCase { "http://[fe80::1%25eth0]:8080", true }, AddressCase { "http://[2001:db8::1%25eth0]", false },
        AddressCase { "http://localhost:99999", false }, AddressCase { "http://local host", false },
        AddressCase { "https://evil%2ecom/v1", true })); // the key is encrypted whatever the host
} // namespace
