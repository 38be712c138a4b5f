/*
 * Table-driven checks of how replies in each provider layout are read. extractAIResponse must
 * return the answer at each layout's path, or the fixed parseFailure text when that path is
 * missing, has the wrong type or holds only non-text blocks. reportCompletion must turn a status
 * code and body into a status label, chat text and analysis flag. Further tests cover joining
 * escaped surrogate pairs, rewriting digit runs too long for JUCE's fixed-size integer reading,
 * and refusing a minus sign not followed by a digit. Canned bodies come from
 * testing_support::provider_replies.
 */
#include "ai/FakeProviderServer.h"
#include "ai/ProviderJson.h"
#include "ai/ReplyExtraction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace replies = testing_support::provider_replies;

// The exact text extractAIResponse returns when it finds no answer; the completion table shows the
// same text reaching the chat.
const juce::String parseFailure ("Error: Could not parse response");

// One extraction row. The reply is kept as raw UTF-8 bytes and is decoded only at the call.
struct ExtractionCase
{
    const char* name;
    AIProvider provider;
    std::string reply;
    juce::String expected;
};

// gtest calls this overload to print a parameter; printing only the name keeps failure output
// short instead of dumping the whole reply.
void PrintTo (const ExtractionCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture only binds the parameter type, so the four INSTANTIATE_TEST_SUITE_P tables below
// share one test body.
class Extraction : public ::testing::TestWithParam<ExtractionCase>
{};

TEST_P (Extraction, FindsTheAnswerOrReportsAParseFailure)
{
    // fromUTF8 turns multi-byte sequences in the stored reply into single characters before
    // extraction.
    EXPECT_EQ (ai::extractAIResponse (juce::String::fromUTF8 (GetParam().reply.c_str()), GetParam().provider),
               GetParam().expected)
        << GetParam().name;
}

// The OpenAI layout reads choices[0].message.content. A null content gives an empty string, a
// refusal field is shown in its place, and a number content is written in decimal, so 42 gives
// "42". A choices object instead of an array, an empty array, an error object or another
// provider's reply all give the parse failure.
INSTANTIATE_TEST_SUITE_P (
    OpenAI, Extraction,
    ::testing::Values (ExtractionCase { "answer", AIProvider::OpenAI, replies::openAIAnswer ("Cut 3 dB at 300 Hz"),
                                        "Cut 3 dB at 300 Hz" },
                       ExtractionCase { "null content without refusal is an empty answer", AIProvider::OpenAI,
                                        replies::openAINullContent(), "" },
                       ExtractionCase { "refusal is shown as the answer", AIProvider::OpenAI,
                                        replies::openAIRefusal ("I can't help with that."), "I can't help with that." },
                       ExtractionCase { "empty choices", AIProvider::OpenAI, R"({"choices":[]})", parseFailure },
                       ExtractionCase { "choices not an array", AIProvider::OpenAI,
                                        R"({"choices":{"message":{"content":"x"}}})", parseFailure },
                       ExtractionCase { "message without content", AIProvider::OpenAI,
                                        R"({"choices":[{"message":{"role":"assistant"}}]})", parseFailure },
                       ExtractionCase { "number content in decimal", AIProvider::OpenAI,
                                        R"({"choices":[{"message":{"content":42}}]})", "42" },
                       ExtractionCase { "only the first choice", AIProvider::OpenAI,
                                        R"({"choices":[{"message":{"content":"one"}},{"message":{"content":"two"}}]})",
                                        "one" },
                       ExtractionCase { "error object is not read", AIProvider::OpenAI,
                                        replies::openAIError ("Incorrect API key provided"), parseFailure },
                       ExtractionCase { "another provider's shape", AIProvider::OpenAI, replies::anthropicAnswer ("hi"),
                                        parseFailure }));

// The Anthropic layout joins the text of every content block of type text, in order and with
// nothing between. For example, "Cut " and "300 Hz" around a tool_use block give "Cut 300 Hz".
// Thinking and tool blocks are skipped; when no text block remains, or content is empty, the
// result is the parse failure.
INSTANTIATE_TEST_SUITE_P (
    Anthropic, Extraction,
    ::testing::Values (
        ExtractionCase { "answer", AIProvider::Anthropic, replies::anthropicAnswer ("Widen the pads"),
                         "Widen the pads" },
        ExtractionCase { "thinking blocks before the text are skipped", AIProvider::Anthropic,
                         replies::anthropicAnswerAfterThinking ("Widen the pads"), "Widen the pads" },
        ExtractionCase {
            "text blocks are joined in order", AIProvider::Anthropic,
            R"({"content":[{"type":"text","text":"Cut "},{"type":"tool_use","id":"t","name":"x","input":{}},{"type":"text","text":"300 Hz"}]})",
            "Cut 300 Hz" },
        ExtractionCase { "only a tool block", AIProvider::Anthropic,
                         R"({"content":[{"type":"tool_use","id":"t","name":"x","input":{}}]})", parseFailure },
        ExtractionCase {
            "only thinking (the limit ran out)", AIProvider::Anthropic,
            R"({"content":[{"type":"thinking","thinking":"hmm","signature":"s"}],"stop_reason":"max_tokens"})",
            parseFailure },
        ExtractionCase { "empty content", AIProvider::Anthropic, R"({"content":[]})", parseFailure },
        ExtractionCase { "error body", AIProvider::Anthropic, replies::anthropicError ("invalid x-api-key"),
                         parseFailure }));

// The Google layout reads only the first candidate and joins the text of its parts. It skips parts
// marked thought true and keeps parts marked thought false. A candidate without content, with only
// thoughts or with no parts gives the parse failure.
INSTANTIATE_TEST_SUITE_P (
    Google, Extraction,
    ::testing::Values (
        ExtractionCase { "answer", AIProvider::Google, replies::googleAnswer ("Tame 3 kHz"), "Tame 3 kHz" },
        ExtractionCase { "thought parts are skipped", AIProvider::Google,
                         replies::googleAnswerAfterThought ("Tame 3 kHz"), "Tame 3 kHz" },
        ExtractionCase {
            "parts are joined, thought false kept", AIProvider::Google,
            R"({"candidates":[{"content":{"parts":[{"text":"Tame "},{"text":"3 kHz","thought":false}]}}]})",
            "Tame 3 kHz" },
        ExtractionCase {
            "only the first candidate", AIProvider::Google,
            R"({"candidates":[{"content":{"parts":[{"text":"first"}]}},{"content":{"parts":[{"text":"second"}]}}]})",
            "first" },
        ExtractionCase { "blocked candidate without content", AIProvider::Google,
                         R"({"candidates":[{"finishReason":"SAFETY","index":0}]})", parseFailure },
        ExtractionCase { "only thoughts", AIProvider::Google,
                         R"({"candidates":[{"content":{"parts":[{"text":"hm","thought":true}]}}]})", parseFailure },
        ExtractionCase { "empty parts", AIProvider::Google, R"({"candidates":[{"content":{"parts":[]}}]})",
                         parseFailure },
        ExtractionCase { "error body", AIProvider::Google, replies::googleError ("API key not valid."),
                         parseFailure }));

// Bodies that are not a JSON object give the parse failure whatever the provider, including plain
// text, an empty body and a top-level array that holds a valid-looking block.
INSTANTIATE_TEST_SUITE_P (NotJson, Extraction,
                          ::testing::Values (ExtractionCase { "plain text", AIProvider::OpenAI, "Internal Server Error",
                                                              parseFailure },
                                             ExtractionCase { "json array", AIProvider::Anthropic,
                                                              R"([{"type":"text","text":"x"}])", parseFailure },
                                             ExtractionCase { "empty", AIProvider::Google, "", parseFailure }));

// One completion row: the HTTP status, raw body, provider and whether the request carried an
// image, with the status label, chat text and analysis flag expected back.
struct ReportCase
{
    const char* name;
    int status;
    std::string reply;
    AIProvider provider;
    bool isImageRequest;
    ai::CompletionReport expected;
};

void PrintTo (const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class Completion : public ::testing::TestWithParam<ReportCase>
{};

TEST_P (Completion, ReportsInTheStatusLabelAndTheChat)
{
    const auto& c = GetParam();
    const auto report =
        ai::reportCompletion (c.status, juce::String::fromUTF8 (c.reply.c_str()), c.provider, c.isImageRequest);
    EXPECT_EQ (report.statusText, c.expected.statusText) << c.name;
    EXPECT_EQ (report.chatText, c.expected.chatText) << c.name;
    EXPECT_EQ (report.isAnalysis, c.expected.isAnalysis) << c.name;
}

// HEALTH: followed later by REC1: is the form that sets isAnalysis; the table's rows with and
// without REC1, and with an image, show when it is set.
const std::string analysis ("HEALTH: 7\nREC1: Cut 3dB at 400Hz\nWHY1: Mud");

TEST (CompletionErrors, NameTheAddressAndHideTheKey)
{
    // The context holds the request address and the key, so the error text can name the host and
    // mask the key wherever it appears.
    const ai::ErrorContext context { "http://127.0.0.1:8080/v1/chat/completions", "my-key-123" };

    EXPECT_EQ (ai::reportCompletion (0, {}, AIProvider::OpenAI, false, context).chatText,
               "API Error (code 0)\nCould not reach http://127.0.0.1:8080: is the local server running?");

    // The key inside the provider's own message is replaced with "[key hidden]" before the message
    // is quoted in the chat.
    const auto refused = ai::reportCompletion (401, replies::anthropicError ("invalid x-api-key my-key-123"),
                                               AIProvider::Anthropic, false, context);
    EXPECT_EQ (refused.statusText, "Error: 401");
    EXPECT_EQ (
        refused.chatText,
        "API Error (code 401)\nThe provider says: \"invalid x-api-key [key hidden]\"\nThe key was refused: check it in Settings.");
}

// Status 0 without a context blames the connection. The codes 401, 404 and 429 quote the
// provider's error message and add an action, while a 500 gets only a generic line, not its
// plain-text body. A 200 with an empty body is an error. A 200 whose answer cannot be found gives
// "Parse error". So does an answer beginning with "Error:" with that capital E, though its text is
// kept. A refusal is labelled "Declined" and gets a note appended.
INSTANTIATE_TEST_SUITE_P (
    Table, Completion,
    ::testing::Values (
        ReportCase {
            "no connection",
            0,
            "",
            AIProvider::OpenAI,
            false,
            { "Error: 0", "API Error (code 0)\nCould not reach the provider: check the internet connection.", false } },
        ReportCase {
            "401 shows the provider's message and the action",
            401,
            replies::openAIError ("Incorrect API key"),
            AIProvider::OpenAI,
            false,
            { "Error: 401",
              "API Error (code 401)\nThe provider says: \"Incorrect API key\"\nThe key was refused: check it in Settings.",
              false } },
        ReportCase {
            "404",
            404,
            replies::googleError ("model not found"),
            AIProvider::Google,
            false,
            { "Error: 404",
              "API Error (code 404)\nThe provider says: \"model not found\"\nThe address or model was not found: check them in Settings.",
              false } },
        ReportCase {
            "429",
            429,
            replies::anthropicError ("rate limited"),
            AIProvider::Anthropic,
            false,
            { "Error: 429",
              "API Error (code 429)\nThe provider says: \"rate limited\"\nRate limit or credit reached: wait a minute, or check your plan and credit with the provider.",
              false } },
        ReportCase { "500 plain text is not shown",
                     500,
                     "upstream failed",
                     AIProvider::OpenAI,
                     true,
                     { "Error: 500", "API Error (code 500)\nThe provider is busy: try again in a moment.", false } },
        ReportCase { "200 with an empty body",
                     200,
                     "",
                     AIProvider::OpenAI,
                     false,
                     { "Error: 200", "API Error (code 200)", false } },
        ReportCase { "200 without the answer path",
                     200,
                     R"({"choices":[]})",
                     AIProvider::OpenAI,
                     false,
                     { "Parse error", "Error: Could not parse response", false } },
        ReportCase { "200 plain text",
                     200,
                     "OK",
                     AIProvider::Google,
                     false,
                     { "Parse error", "Error: Could not parse response", false } },
        ReportCase { "answer starting with Error:",
                     200,
                     replies::anthropicAnswer ("Error: the mix is clipping"),
                     AIProvider::Anthropic,
                     false,
                     { "Parse error", "Error: the mix is clipping", false } },
        ReportCase { "lower-case error: is an answer",
                     200,
                     replies::anthropicAnswer ("error: none"),
                     AIProvider::Anthropic,
                     false,
                     { "Ready", "error: none", false } },
        ReportCase { "structured analysis",
                     200,
                     replies::openAIAnswer (analysis),
                     AIProvider::OpenAI,
                     false,
                     { "Ready", juce::String (analysis), true } },
        ReportCase { "HEALTH without REC1",
                     200,
                     replies::googleAnswer ("HEALTH: 7 and nothing else"),
                     AIProvider::Google,
                     false,
                     { "Ready", "HEALTH: 7 and nothing else", false } },
        ReportCase { "image answers are never analyses",
                     200,
                     replies::openAIAnswer (analysis),
                     AIProvider::OpenAI,
                     true,
                     { "Ready", juce::String (analysis), false } },
        ReportCase { "null content gives an empty ready answer",
                     200,
                     replies::openAINullContent(),
                     AIProvider::OpenAI,
                     false,
                     { "Ready", "", false } },
        ReportCase { "refusal",
                     200,
                     replies::openAIRefusal ("I can't help with that."),
                     AIProvider::OpenAI,
                     false,
                     { "Declined", "I can't help with that.\n\nThe model declined to answer.", false } }));
} // namespace

namespace
{
// Escaped surrogate pairs are joined into one character before JUCE parses the text. A pair behind
// an escaped backslash, lone or reversed halves and other escapes pass through untouched.
TEST (ProviderJson, JoinsEscapedSurrogatePairsIntoOneCharacter)
{
    const auto guitar = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8");

    EXPECT_EQ (ai::extractAIResponse (R"({"content":[{"type":"text","text":"Nice \ud83c\udfb8 tone"}]})",
                                      AIProvider::Anthropic),
               "Nice " + guitar + " tone");
    // Upper-case hex digits form a pair as well.
    EXPECT_EQ (ai::withSurrogatePairsJoined (R"("\uD83C\uDFB8")"), "\"" + guitar + "\"");

    // An escaped backslash followed by "ud83c" is text, not an escape.
    EXPECT_EQ (ai::withSurrogatePairsJoined (R"("\\ud83c\\udfb8")"), R"("\\ud83c\\udfb8")");
    // Lone or reversed surrogates and other escapes are left for JUCE.
    EXPECT_EQ (ai::withSurrogatePairsJoined (R"("\ud83c x \udfb8\ud83c \u00e9 \n")"),
               R"("\ud83c x \udfb8\ud83c \u00e9 \n")");
    // A character already present as raw UTF-8 stays as it is while the escaped pair after it is
    // joined.
    EXPECT_EQ (ai::withSurrogatePairsJoined (guitar + R"( \ud83c\udfb8)"), guitar + " " + guitar);
}

// JUCE gathers digits in fixed-size integers without checking (an integer part in 64
// bits, an exponent in 32): such numbers are handed to it rewritten, with the same value.
struct LongNumberCase
{
    // The number as it appears in a reply.
    const char* json;
    const char* rewritten; // what JUCE is given
    // The value expected after parsing; an exponent far past the range of double gives HUGE_VAL,
    // or 0.0 when the exponent is negative.
    double value;
};

// Binds LongNumberCase so each row below runs through the same check.
class ProviderJsonLongNumbers : public ::testing::TestWithParam<LongNumberCase>
{};

TEST_P (ProviderJsonLongNumbers, ReadAsTheDoubleTheyAre)
{
    const auto& c = GetParam();
    // The rewrite is checked as text first, then read through parseProviderJson inside an array so
    // the number stands alone as a JSON value.
    EXPECT_EQ (ai::withLongIntegersScaled (c.json), c.rewritten);

    const auto parsed = ai::parseProviderJson (juce::String ("[") + c.json + "]");
    ASSERT_TRUE (parsed.isArray()) << c.json;
    const auto number = static_cast<double> (parsed[0]);
    // Infinity and zero cannot be compared as a ratio, so they must match exactly; other values
    // must agree to a relative error of 1e-12.
    if (std::isinf (c.value) || c.value == 0.0)
        EXPECT_EQ (number, c.value) << c.json;
    else
        EXPECT_NEAR (number / c.value, 1.0, 1e-12) << c.json;
}

// An 18-digit integer stays as written. Twenty digits move the point left: 77777777777777777777
// becomes 7.7777777777777777777e19. A fraction and exponent fold in, so -12345678901234567890.5e-3
// becomes -1.23456789012345678905e16. An exponent too large for 32 bits is clamped to 999999 with
// its sign kept. A small exponent padded with zeros is left as written.
INSTANTIATE_TEST_SUITE_P (
    Table, ProviderJsonLongNumbers,
    ::testing::Values (LongNumberCase { "1793000000", "1793000000", 1793000000.0 },
                       LongNumberCase { "123456789012345678", "123456789012345678", 123456789012345678.0 },
                       LongNumberCase { "77777777777777777777", "7.7777777777777777777e19", 7.7777777777777777777e19 },
                       LongNumberCase { "-12345678901234567890.5e-3", "-1.23456789012345678905e16",
                                        -1.23456789012345678905e16 },
                       LongNumberCase { "1e4002222222", "1e999999", HUGE_VAL },
                       LongNumberCase { "2.5E-0000004002222222", "2.5e-999999", 0.0 },
                       LongNumberCase { "1e0000000000005", "1e0000000000005", 1e5 }));

// JUCE reads the character after a minus sign as a digit whatever it is; with a long run
// of digits after it that overflows too. Such text is not JSON and is refused whole.
TEST (ProviderJson, AMinusWithoutADigitBeforeALongDigitRunIsRefused)
{
    // Three shapes: a minus before an exponent letter, a minus before another letter, and a minus
    // before a space with the digit run outside the brackets.
    for (const auto* json :
         { "[ -E0000000000000038673099]", "[-x99999999999999999999]", "[- ]   12345678901234567890" })
    {
        EXPECT_TRUE (ai::parseProviderJson (json).isVoid()) << json;
    }

    // Minus signs in numbers and in strings are untouched.
    const juce::String fine = R"({"n":-12345678901234567890,"s":"- 77777777777777777777","e":1e-5})";
    // Only the number outside strings is rewritten; the minus and digits inside "s" and the short
    // exponent of "e" stay as written.
    EXPECT_EQ (ai::withLongIntegersScaled (fine),
               R"({"n":-1.2345678901234567890e19,"s":"- 77777777777777777777","e":1e-5})");
}

TEST (ProviderJson, LongDigitRunsInsideStringsAreText)
{
    // The escaped quote must not end the string early, or the digit run and exponent after it
    // would be taken as numbers and rewritten.
    const juce::String json = R"({"id":"77777777777777777777","n":"1e4002222222 \" 99999999999999999999"})";
    EXPECT_EQ (ai::withLongIntegersScaled (json), json);

    const auto reply =
        R"({"choices":[{"message":{"content":"Call 77777777777777777777"}}],"created":77777777777777777777})";
    // The over-long created value beside the answer must not stop the content being read, and the
    // digits inside the content stay as text.
    EXPECT_EQ (ai::extractAIResponse (reply, AIProvider::OpenAI), "Call 77777777777777777777");
}
} // namespace
