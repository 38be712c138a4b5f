#include "ai/FakeProviderServer.h"
#include "ai/ProviderErrors.h"
#include "ai/ProviderJson.h"

#include <gtest/gtest.h>

namespace
{
namespace replies = testing_support::provider_replies;

const juce::String userKey ("qv-user-key-7f3a9c");

//------------------------------------------------------------------------------
// Each provider's real error body, and what the chat may show of its message.
struct MessageCase
{
    const char* name;
    std::string body;
    juce::String expected;
};

void PrintTo (const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorBodies : public ::testing::TestWithParam<MessageCase>
{};

TEST_P (ErrorBodies, GiveOneSentenceWithoutAKey)
{
    const auto& c = GetParam();
    const auto message = ai::readableErrorMessage (
        ai::errorMessageIn (ai::parseProviderJson (juce::String::fromUTF8 (c.body.c_str()))), userKey);
    EXPECT_EQ (message, c.expected);
    EXPECT_LE (message.length(), ai::maxErrorMessageLength);
    EXPECT_FALSE (message.contains (userKey));
}

const juce::String longWords = juce::String::repeatedString ("word ", 60);

INSTANTIATE_TEST_SUITE_P (
    Table, ErrorBodies,
    ::testing::Values (
        MessageCase {
            "OpenAI",
            replies::openAIError (
                "Incorrect API key provided: sk-proj-****************abcd. You can find your API key at https://platform.openai.com/account/api-keys."),
            "Incorrect API key provided: [key hidden]." },
        MessageCase { "Anthropic", replies::anthropicError ("invalid x-api-key"), "invalid x-api-key" },
        MessageCase { "Anthropic key prefix", replies::anthropicError ("Key sk-ant-api03-AbCdEf was revoked"),
                      "Key [key hidden] was revoked" },
        MessageCase { "Google", replies::googleError ("API key not valid. Please pass a valid API key."),
                      "API key not valid." },
        MessageCase { "Google key echoed", replies::googleError ("Key (AIzaSyA1b2C3d4E5f6G7h8) is not valid"),
                      "Key ([key hidden]) is not valid" },
        MessageCase {
            "Google stream answer given whole",
            R"([{"error":{"code":429,"message":"Resource has been exhausted (e.g. check quota).","status":"RESOURCE_EXHAUSTED"}}])",
            "Resource has been exhausted (e.g. check quota)." },
        MessageCase { "the user's own key echoed", replies::openAIError ("The key " + userKey + " is not allowed"),
                      "The key [key hidden] is not allowed" },
        MessageCase { "a long token that looks like a key",
                      replies::openAIError ("Token abcdefghij0123456789ABCDEFGH expired"),
                      "Token [key hidden] expired" },
        MessageCase { "line breaks and tabs make one line", replies::openAIError ("Bad\n\nrequest\t body\r\n"),
                      "Bad request body" },
        MessageCase { "a long message is capped at a word", replies::openAIError (longWords),
                      longWords.substring (0, 155).trimEnd() + "..." },
        MessageCase { "an error that is plain text", R"({"error":"model 'llama9' not found"})",
                      "model 'llama9' not found" },
        MessageCase { "no error member", R"({"detail":"Not Found"})", "" },
        MessageCase { "not JSON", "<html>502 Bad Gateway</html>", "" },
        MessageCase { "error message not a string", R"({"error":{"message":{"nested":1}}})", "" }),
    [] (const auto& testInfo)
    {
        return juce::String (testInfo.param.name)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });

//------------------------------------------------------------------------------
// The report: the kept first line, the provider's words, and what to do.
struct ReportCase
{
    const char* name;
    int status;
    juce::String message;
    juce::String address;
    bool reachedServer;
    juce::String expected;
};

void PrintTo (const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorReports : public ::testing::TestWithParam<ReportCase>
{};

TEST_P (ErrorReports, SayWhatToDo)
{
    const auto& c = GetParam();
    EXPECT_EQ (ai::apiErrorReport (c.status, c.message, { c.address, userKey }, c.reachedServer), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Table, ErrorReports,
    ::testing::Values (
        ReportCase {
            "401", 401, "Incorrect API key provided.", "https://api.openai.com/v1/chat/completions", true,
            "API Error (code 401)\nThe provider says: \"Incorrect API key provided.\"\nThe key was refused: check it in Settings." },
        ReportCase { "403 without a message", 403, "", "https://api.anthropic.com/v1/messages", true,
                     "API Error (code 403)\nThe key was refused: check it in Settings." },
        ReportCase {
            "429", 429, "You exceeded your current quota.", "https://api.openai.com/v1/chat/completions", true,
            "API Error (code 429)\nThe provider says: \"You exceeded your current quota.\"\nRate limit or credit reached: wait a minute, or check your plan and credit with the provider." },
        ReportCase { "500", 500, "", "https://api.openai.com/v1", true,
                     "API Error (code 500)\nThe provider is busy: try again in a moment." },
        ReportCase {
            "529 overloaded", 529, "Overloaded", "https://api.anthropic.com", true,
            "API Error (code 529)\nThe provider says: \"Overloaded\"\nThe provider is busy: try again in a moment." },
        ReportCase { "404", 404, "", "http://127.0.0.1:11434/v1/chat/completions", true,
                     "API Error (code 404)\nThe address or model was not found: check them in Settings." },
        ReportCase { "400 has only the message", 400, "Unsupported parameter: 'temperature'.", "https://api.openai.com",
                     true, "API Error (code 400)\nThe provider says: \"Unsupported parameter: 'temperature'.\"" },
        ReportCase { "0 on this computer", 0, "", "http://127.0.0.1:8080/v1/chat/completions", false,
                     "API Error (code 0)\nCould not reach http://127.0.0.1:8080: is the local server running?" },
        ReportCase { "0 on the local network", 0, "", "http://gpu-box:11434/v1/chat/completions", false,
                     "API Error (code 0)\nCould not reach http://gpu-box:11434: is the local server running?" },
        ReportCase {
            "0 far away", 0, "", "https://api.anthropic.com/v1/messages", false,
            "API Error (code 0)\nCould not reach https://api.anthropic.com: check the internet connection and the address in Settings." },
        ReportCase {
            "0 never shows credentials in the address", 0, "", "https://me:secret@llm.example.com/v1?x=1", false,
            "API Error (code 0)\nCould not reach https://llm.example.com: check the internet connection and the address in Settings." },
        ReportCase { "0 without an address", 0, "", "", false,
                     "API Error (code 0)\nCould not reach the provider: check the internet connection." },
        ReportCase { "0 after the server answered: broken off", 0, "", "https://api.openai.com", true,
                     "API Error (code 0)\nThe answer broke off: try again." },
        ReportCase {
            "0 with the provider's words", 0, "Something went wrong.", "https://api.openai.com", true,
            "API Error (code 0)\nThe provider says: \"Something went wrong.\"\nThe answer broke off: try again." },
        ReportCase {
            "the user's key is hidden", 401, "Key " + userKey + " refused", "https://api.openai.com", true,
            "API Error (code 401)\nThe provider says: \"Key [key hidden] refused\"\nThe key was refused: check it in Settings." }),
    [] (const auto& testInfo)
    {
        return juce::String (testInfo.param.name)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });

TEST (ErrorNames, StandForTheStatusTheyMean)
{
    EXPECT_EQ (ai::statusForErrorName ("authentication_error"), 401);
    EXPECT_EQ (ai::statusForErrorName ("overloaded_error"), 529);
    EXPECT_EQ (ai::statusForErrorName ("invalid_api_key"), 401);
    EXPECT_EQ (ai::statusForErrorName ("insufficient_quota"), 429);
    EXPECT_EQ (ai::statusForErrorName ("server_error"), 500);
    EXPECT_EQ (ai::statusForErrorName ("brand_new_error"), 0);
    EXPECT_EQ (ai::statusForErrorName (""), 0);
}
} // namespace
