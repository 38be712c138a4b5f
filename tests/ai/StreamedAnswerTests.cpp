/*
 * Tests the path that a streamed provider reply takes. Raw bytes go through
 * ServerSentEvents::feed, then finish, which flushes the last event. The events then go through
 * StreamedAnswer::take into a StreamedReply, and ai::reportStreamedCompletion turns that reply
 * into the status line and chat text. The tests check that the parser gives the same events
 * however the bytes are cut, and that each provider's stream yields only the answer text. They
 * also check that a streamed answer reports exactly what reportCompletion reports for the same
 * reply given whole, as errors, stops, breaks and withheld answers are turned into text. The test
 * data comes from the provider_replies helpers.
 */
#include "ai/FakeProviderServer.h"
#include "ai/StreamedAnswer.h"

#include <gtest/gtest.h>

namespace
{
namespace replies = testing_support::provider_replies;
using Events = std::vector<ai::ServerSentEvents::Event>;

// Concatenates the stream's pieces into one byte string, so the test can re-cut it at sizes of its
// own choosing.
std::string joined (const std::vector<std::string>& pieces)
{
    std::string all;
    for (const auto& piece : pieces)
        all += piece;
    return all;
}

// Feeds the stream in chunks of pieceSize bytes, with jmin shortening the last chunk (10 bytes in
// pieces of 4 go as 4, 4, 2). Then it calls finish so that an event the body ends without its
// blank line is still delivered.
Events eventsOf (const std::string& stream, size_t pieceSize)
{
    ai::ServerSentEvents parser;
    Events events;
    for (size_t at = 0; at < stream.size(); at += pieceSize)
        for (auto& e : parser.feed (stream.data() + at, juce::jmin (pieceSize, stream.size() - at)))
            events.push_back (e);
    for (auto& e : parser.finish())
        events.push_back (e);
    return events;
}

//------------------------------------------------------------------------------
TEST (ServerSentEvents, GiveTheSameEventsHoweverTheBytesAreCut)
{
    // CRLF and LF line ends, a comment, a named event, data over two lines, a field
    // without a space after its colon, a multi-byte character and a last event that
    // the body ends without its blank line.
    const std::string stream = ": hello\r\n\r\nevent: message_start\r\ndata: {\"a\":1}\r\n\r\n"
                               "data: first\ndata: second\n\ndata:tight\n\nid: 7\nretry: 10\n\n"
                               "data: caf\xc3\xa9 \xf0\x9f\x8e\xb5\n\ndata: [DONE]";

    // Fed in a single piece, this is the reference that every cut below must match.
    const auto whole = eventsOf (stream, stream.size());
    // The stream has seven blocks but gives five events: the comment-only block and the id/retry
    // block carry no data and yield none.
    ASSERT_EQ (whole.size(), 5u);
    EXPECT_EQ (whole[0].name, "message_start");
    EXPECT_EQ (whole[0].data, "{\"a\":1}");
    // A block with no event field gives an empty name.
    EXPECT_EQ (whole[1].name, "");
    // Two data lines in one event are joined with a single line feed.
    EXPECT_EQ (whole[1].data, "first\nsecond");
    // The value is "tight" even though no space follows the colon.
    EXPECT_EQ (whole[2].data, "tight");
    EXPECT_EQ (whole[3].data, juce::String::fromUTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb5"));
    // This event has no blank line after it, so only finish can deliver it.
    EXPECT_EQ (whole[4].data, "[DONE]");

    // Piece sizes from 1 to 11 put cuts everywhere, including between CR and LF and inside the
    // two- and four-byte UTF-8 characters.
    for (size_t pieceSize = 1; pieceSize < 12; ++pieceSize)
    {
        const auto cut = eventsOf (stream, pieceSize);
        ASSERT_EQ (cut.size(), whole.size()) << "pieces of " << pieceSize;
        for (size_t i = 0; i < cut.size(); ++i)
        {
            EXPECT_EQ (cut[i].name, whole[i].name) << "pieces of " << pieceSize;
            EXPECT_EQ (cut[i].data, whole[i].data) << "pieces of " << pieceSize;
        }
    }
}

//------------------------------------------------------------------------------
struct StreamCase
{
    // Shown in test names.
    const char* name;
    AIProvider provider;
    // Builds the provider's streamed body, as its event pieces, from the given text pieces.
    std::vector<std::string> (*stream) (const std::vector<juce::String>&);
    // Builds the provider's non-streamed body for the same answer text.
    std::string (*whole) (const juce::String&);
};

void PrintTo (const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProviderStreams : public ::testing::TestWithParam<StreamCase>
{};

// Every provider appears both here and in the streamed tests, so each test runs once per provider.
StreamCase streamCases[] {
    { "OpenAI", AIProvider::OpenAI, replies::openAIStream, replies::openAIAnswer },
    { "Anthropic", AIProvider::Anthropic, replies::anthropicStream, replies::anthropicAnswerAfterThinking },
    { "Google", AIProvider::Google, replies::googleStream, replies::googleAnswerAfterThought },
};

// Decodes in 7-byte pieces by default, so most events straddle feed calls. It copies each
// StreamedAnswer result into a StreamedReply with status 200 and streamed set.
ai::StreamedReply decode (AIProvider provider, const std::vector<std::string>& stream, size_t pieceSize = 7)
{
    ai::ServerSentEvents parser;
    ai::StreamedAnswer answer (provider);
    const auto bytes = joined (stream);
    for (size_t at = 0; at < bytes.size(); at += pieceSize)
        for (const auto& e : parser.feed (bytes.data() + at, juce::jmin (pieceSize, bytes.size() - at)))
            answer.take (e);
    for (const auto& e : parser.finish())
        answer.take (e);

    ai::StreamedReply reply;
    reply.provider = provider;
    reply.statusCode = 200;
    reply.streamed = true;
    reply.answer = answer.text();
    reply.answerHasText = answer.hasTextMember();
    reply.complete = answer.isComplete();
    reply.providerError = answer.hasError();
    reply.providerErrorCode = answer.errorCode();
    reply.providerErrorMessage = answer.errorMessage();
    reply.withholding = answer.withholding();
    return reply;
}

TEST_P (ProviderStreams, CollectTheAnswerTextWithoutTheReasoning)
{
    // The pieces include an em dash and an emoji, to show that multi-byte text survives the
    // provider's framing and the byte cuts.
    const auto reply = decode (
        GetParam().provider,
        GetParam().stream ({ "## Low end\n", "Cut **2 dB** ", juce::String::fromUTF8 ("at 250 Hz \xe2\x80\x94 "),
                             juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5") }));

    EXPECT_TRUE (reply.complete);
    EXPECT_FALSE (reply.providerError);
    EXPECT_EQ (reply.answer,
               juce::String::fromUTF8 ("## Low end\nCut **2 dB** at 250 Hz \xe2\x80\x94 \xf0\x9f\x8e\xb5"));
}

TEST_P (ProviderStreams, ReportExactlyWhatTheSameAnswerGivenWholeWould)
{
    const auto& c = GetParam();

    // The texts include report-shaped HEALTH and REC lines, a line that begins "Error:", and
    // quotes, backslashes and line feeds that the body has to escape.
    for (const auto& text :
         { juce::String ("Cut 2 dB at 250 Hz."), juce::String ("HEALTH: 7\nREC1: Cut 2 dB at 250 Hz\nWHY1: Mud."),
           juce::String ("HEALTH: 7 overall"), juce::String ("Error: the track is silent"),
           juce::String ("Quotes \" and \\ backslashes\nand lines") })
    {
        // The text is split after five characters, so "Cut 2 dB..." arrives as "Cut 2" and " dB at
        // 250 Hz.".
        const auto streamed = ai::reportStreamedCompletion (
            decode (c.provider, c.stream ({ text.substring (0, 5), text.substring (5) })));
        // This is the non-streamed path, and the whole CompletionReport is compared with ==, not
        // just its text.
        const auto whole = ai::reportCompletion (200, c.whole (text), c.provider, false);
        EXPECT_EQ (streamed, whole) << text;
    }
}

TEST_P (ProviderStreams, AnEndlessStreamIsNotComplete)
{
    auto stream = GetParam().stream ({ "Cut 2 dB", " at 250 Hz." });
    // The count passed to withoutEnd for each provider's stream: 2 for OpenAI, 3 for Anthropic and
    // 1 for Google.
    const auto ends = GetParam().provider == AIProvider::OpenAI ? 2u
        : GetParam().provider == AIProvider::Anthropic          ? 3u
                                                                : 1u;
    const auto reply = decode (GetParam().provider, replies::withoutEnd (stream, ends));

    // A stream cut off before its end must not count as complete, but the text that did arrive is
    // kept.
    EXPECT_FALSE (reply.complete);
    EXPECT_TRUE (reply.answer.startsWith ("Cut 2 dB"));
}

INSTANTIATE_TEST_SUITE_P (Providers, ProviderStreams, ::testing::ValuesIn (streamCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//------------------------------------------------------------------------------
struct ErrorCase
{
    const char* name;
    AIProvider provider;
    std::vector<std::string> stream;
    int code;
    // The line or lines after the header, which the test builds as "API Error (code N)".
    const char* report; // below "API Error (code N)"
};

void PrintTo (const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamErrors : public ::testing::TestWithParam<ErrorCase>
{};

// Streams of text that arrive before an error event: the partial answer must survive in front of
// the error report.
TEST_P (StreamErrors, KeepWhatArrivedAndAddTheErrorReport)
{
    const auto& c = GetParam();
    const auto reply = decode (c.provider, c.stream);

    EXPECT_TRUE (reply.providerError);
    EXPECT_EQ (reply.providerErrorCode, c.code);

    const auto report = ai::reportStreamedCompletion (reply);
    const auto code = juce::String (c.code);
    // The status line holds only the code, for example "Error: 529".
    EXPECT_EQ (report.statusText, "Error: " + code);
    // Partial text, a blank line, the header and then the report, for example "Cut 2 dB\n\nAPI
    // Error (code 503)\n...".
    EXPECT_EQ (report.chatText, "Cut 2 dB\n\nAPI Error (code " + code + ")\n" + c.report);
    EXPECT_FALSE (report.isAnalysis);
}

// Takes the events by value, so that it can return a copy with the error event appended.
std::vector<std::string> plus (std::vector<std::string> events, const std::string& last)
{
    events.push_back (last);
    return events;
}

// An OpenAI error that names its type, with no status, still maps to 500. Unknown types map to
// code 0 and "broke off", and the quoted message is cut to its first sentence. In the Google case
// "unseen" is absent from the expected text, so withoutEnd's cut drops it.
INSTANTIATE_TEST_SUITE_P (
    Table, StreamErrors,
    ::testing::Values (
        ErrorCase { "OpenAI, whose error names its type, not a status", AIProvider::OpenAI,
                    plus (replies::withoutEnd (replies::openAIStream ({ "Cut 2 dB" }), 2),
                          replies::openAIStreamError ("The server had an error")),
                    500,
                    "The provider says: \"The server had an error\"\nThe provider is busy: try again in a moment." },
        ErrorCase { "OpenAI unknown type", AIProvider::OpenAI,
                    plus (replies::withoutEnd (replies::openAIStream ({ "Cut 2 dB" }), 2),
                          R"(data: {"error":{"message":"Something odd. Details follow.","type":"odd","code":null}})"
                          "\n\n"),
                    0, "The provider says: \"Something odd.\"\nThe answer broke off: try again." },
        ErrorCase { "Anthropic overloaded", AIProvider::Anthropic,
                    plus (replies::withoutEnd (replies::anthropicStream ({ "Cut 2 dB" }), 3),
                          replies::anthropicStreamError ("overloaded_error", "Overloaded")),
                    529, "The provider says: \"Overloaded\"\nThe provider is busy: try again in a moment." },
        ErrorCase { "Anthropic unknown type", AIProvider::Anthropic,
                    plus (replies::withoutEnd (replies::anthropicStream ({ "Cut 2 dB" }), 3),
                          replies::anthropicStreamError ("brand_new_error", "?")),
                    0, "The provider says: \"?\"\nThe answer broke off: try again." },
        ErrorCase { "Google", AIProvider::Google,
                    plus (replies::withoutEnd (replies::googleStream ({ "Cut 2 dB", "unseen" }), 1),
                          replies::googleStreamError (503, "The model is overloaded")),
                    503,
                    "The provider says: \"The model is overloaded\"\nThe provider is busy: try again in a moment." }),
    [] (const auto& testInfo)
    { return juce::String (testInfo.param.name).replace (",", "").replaceCharacter (' ', '_').toStdString(); });

//------------------------------------------------------------------------------
struct EndCase
{
    // Shown in test names.
    const char* name;
    // A reply built by hand, so no parsing is involved.
    ai::StreamedReply reply;
    const char* statusText;
    const char* chatText;
};

void PrintTo (const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds an Anthropic reply that has no provider error; answerHasText is true just when the answer
// is not empty.
ai::StreamedReply ended (int status, bool streamed, const char* answer, bool complete, bool stopped)
{
    ai::StreamedReply reply;
    reply.provider = AIProvider::Anthropic;
    reply.statusCode = status;
    reply.streamed = streamed;
    reply.answer = answer;
    reply.answerHasText = juce::String (answer).isNotEmpty();
    reply.complete = complete;
    reply.stopped = stopped;
    return reply;
}

class StreamEnds : public ::testing::TestWithParam<EndCase>
{};

TEST_P (StreamEnds, AreReportedInTheStatusLineAndOneMessage)
{
    const auto report = ai::reportStreamedCompletion (GetParam().reply);
    EXPECT_EQ (report.statusText, GetParam().statusText);
    EXPECT_EQ (report.chatText, GetParam().chatText);
    EXPECT_FALSE (report.isAnalysis);
}

// A stop always wins: the status is "Stopped" and "*(stopped)*" follows the text after a blank
// line, or stands alone. A streamed reply that is not complete reads as broken off with code 0,
// even with status 200. A complete reply with no text is a parse error. With no stream and no
// text, the status code decides the advice: 401 means the key was refused and 0 means no
// connection.
INSTANTIATE_TEST_SUITE_P (
    Table, StreamEnds,
    ::testing::Values (EndCase { "stopped with text", ended (0, true, "HEALTH: 7\nREC1: Cut", false, true), "Stopped",
                                 "HEALTH: 7\nREC1: Cut\n\n*(stopped)*" },
                       EndCase { "stopped before any text", ended (0, false, "", false, true), "Stopped",
                                 "*(stopped)*" },
                       EndCase { "broken off", ended (0, true, "Cut 2 dB", false, false), "Error: 0",
                                 "Cut 2 dB\n\nAPI Error (code 0)\nThe answer broke off: try again." },
                       EndCase { "ended without its end", ended (200, true, "Cut 2 dB", false, false), "Error: 0",
                                 "Cut 2 dB\n\nAPI Error (code 0)\nThe answer broke off: try again." },
                       EndCase { "complete without a text block", ended (200, true, "", true, false), "Parse error",
                                 "Error: Could not parse response" },
                       EndCase { "not streamed, refused", ended (401, false, "", false, false), "Error: 401",
                                 "API Error (code 401)\nThe key was refused: check it in Settings." },
                       EndCase { "no connection", ended (0, false, "", false, false), "Error: 0",
                                 "API Error (code 0)\nCould not reach the provider: check the internet connection." }),
    [] (const auto& testInfo)
    { return juce::String (testInfo.param.name).replace (",", "").replaceCharacter (' ', '_').toStdString(); });
}

namespace
{
namespace replies = testing_support::provider_replies;

//------------------------------------------------------------------------------
// The event-stream grammar lets a line end in a bare CR, and a stream open with a
// byte-order mark; neither may cost an event, however the bytes are cut.
struct LineEndCase
{
    const char* name;
    // The same three events as the plain text in the test below, written with other line ends or a
    // leading mark.
    std::string stream;
};

void PrintTo (const LineEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EventStreamText : public ::testing::TestWithParam<LineEndCase>
{};

TEST_P (EventStreamText, GivesTheSameEventsAsPlainLineFeeds)
{
    // The reference stream with plain line feeds, parsed in one piece. The ": ping" block is a
    // comment and gives no event.
    const std::string plain =
        "event: message_start\ndata: {\"a\":1}\n\ndata: first\ndata: second\n\n: ping\n\ndata: last\n\n";

    // In pieces of 1, a CRLF arrives as CR and LF in separate feeds, and the three-byte mark is
    // split too. The parser must carry that state across calls, or the LF would end a second,
    // empty line.
    for (size_t pieceSize : { GetParam().stream.size(), (size_t) 1, (size_t) 2, (size_t) 5 })
    {
        ai::ServerSentEvents expectedParser, parser;
        auto expected = expectedParser.feed (plain.data(), plain.size());
        for (auto& e : expectedParser.finish())
            expected.push_back (e);

        std::vector<ai::ServerSentEvents::Event> events;
        const auto& stream = GetParam().stream;
        for (size_t at = 0; at < stream.size(); at += pieceSize)
            for (auto& e : parser.feed (stream.data() + at, juce::jmin (pieceSize, stream.size() - at)))
                events.push_back (e);
        for (auto& e : parser.finish())
            events.push_back (e);

        // Only three events are expected: message_start, first/second and last.
        ASSERT_EQ (events.size(), 3u) << "pieces of " << pieceSize;
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ (events[i].name, expected[i].name) << "pieces of " << pieceSize;
            EXPECT_EQ (events[i].data, expected[i].data) << "pieces of " << pieceSize;
        }
    }
}

// In the mixed case, CRLF followed by LF and LF followed by CR each make a blank line. The last
// two streams end with a bare CR, or with nothing, so finish has to flush "last".
INSTANTIATE_TEST_SUITE_P (
    Table, EventStreamText,
    ::testing::Values (
        LineEndCase {
            "bare CR",
            "event: message_start\rdata: {\"a\":1}\r\rdata: first\rdata: second\r\r: ping\r\rdata: last\r\r" },
        LineEndCase {
            "mixed CR, LF and CRLF",
            "event: message_start\r\ndata: {\"a\":1}\r\n\ndata: first\rdata: second\n\r: ping\r\n\rdata: last\r" },
        LineEndCase {
            "byte-order mark first",
            "\xEF\xBB\xBF"
            "event: message_start\ndata: {\"a\":1}\n\ndata: first\ndata: second\n\n: ping\n\ndata: last\n\n" },
        LineEndCase { "byte-order mark before a bare CR stream",
                      "\xEF\xBB\xBF"
                      "event: message_start\rdata: {\"a\":1}\r\rdata: first\rdata: second\r\r: ping\r\rdata: last" }),
    [] (const auto& testInfo)
    {
        // Keeps only letters and spaces, dropping the commas and hyphens, then turns the spaces
        // into underscores to form a valid test name.
        return juce::String (testInfo.param.name)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });

TEST (EventStreamText, OnlyALeadingByteOrderMarkIsSkipped)
{
    // Bytes that only begin like the mark, and a mark later on, are part of the text.
    ai::ServerSentEvents parser;
    // The two leading bytes are not a whole mark, so they stay in the first line's field name,
    // which is not data. The full mark inside the data must be kept as text.
    const std::string stream = "\xEF\xBB"
                               "x: 1\ndata: a\xEF\xBB\xBF"
                               "b\n\n";
    // No finish call is needed: the event ends with its blank line, so feed alone yields it.
    auto events = parser.feed (stream.data(), stream.size());
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].data,
               juce::String::fromUTF8 ("a\xEF\xBB\xBF"
                                       "b"));
}

//------------------------------------------------------------------------------
// A whole reply and its streamed form, byte for byte and a byte at a time, report the
// same: what text arrived, then who held the rest back and why.
struct WithheldCase
{
    // Shown in test names.
    const char* name;
    AIProvider provider;
    // The reply as one body, for reportCompletion.
    std::string whole;
    // The same reply as stream pieces, for decode.
    std::vector<std::string> stream;
    ai::CompletionReport expected;
};

void PrintTo (const WithheldCase& c, std::ostream* os)
{
    *os << c.name;
}

class WithheldAnswers : public ::testing::TestWithParam<WithheldCase>
{};

TEST_P (WithheldAnswers, SayWhoHeldTheAnswerBackAndWhy)
{
    const auto& c = GetParam();

    // The whole body is decoded as UTF-8 first, so both paths see the same characters.
    const auto whole = ai::reportCompletion (200, juce::String::fromUTF8 (c.whole.c_str()), c.provider, false);
    EXPECT_EQ (whole.statusText, c.expected.statusText);
    EXPECT_EQ (whole.chatText, c.expected.chatText);
    EXPECT_FALSE (whole.isAnalysis);

    // The sizes are one byte at a time and 1 MiB, which is more than any of these streams, so the
    // whole stream goes in one feed.
    for (size_t pieceSize : { (size_t) 1, (size_t) 1 << 20 })
    {
        const auto streamed = ai::reportStreamedCompletion (decode (c.provider, c.stream, pieceSize));
        EXPECT_EQ (streamed.statusText, c.expected.statusText) << "pieces of " << pieceSize;
        EXPECT_EQ (streamed.chatText, c.expected.chatText) << "pieces of " << pieceSize;
        EXPECT_FALSE (streamed.isAnalysis);
    }
}

// A refusal reads as "Declined", and a filter or safety stop reads as "Blocked" with the
// provider's reason in parentheses. Any text that arrived comes first, followed by a blank line.
// The last case shows that the reason is cut to letters and digits, so it cannot add lines or
// brackets that look like an error report.
INSTANTIATE_TEST_SUITE_P (
    Table, WithheldAnswers,
    ::testing::Values (
        WithheldCase { "Anthropic refusal without text",
                       AIProvider::Anthropic,
                       replies::anthropicRefusal (""),
                       replies::anthropicRefusalStream ({}),
                       { "Declined", "The model declined to answer.", false } },
        WithheldCase { "Anthropic refusal after some text",
                       AIProvider::Anthropic,
                       replies::anthropicRefusal ("HEALTH: 7\nREC1: Cut"),
                       replies::anthropicRefusalStream ({ "HEALTH: 7\n", "REC1: Cut" }),
                       { "Declined", "HEALTH: 7\nREC1: Cut\n\nThe model declined to answer.", false } },
        WithheldCase { "OpenAI refusal",
                       AIProvider::OpenAI,
                       replies::openAIRefusal ("I can't help with that."),
                       replies::openAIRefusalStream ({ "I can't ", "help with that." }),
                       { "Declined", "I can't help with that.\n\nThe model declined to answer.", false } },
        WithheldCase { "OpenAI content filter",
                       AIProvider::OpenAI,
                       replies::openAIContentFiltered ("Cut 2 dB"),
                       replies::openAIContentFilteredStream ({ "Cut ", "2 dB" }),
                       { "Blocked", "Cut 2 dB\n\nThe provider blocked the answer (content_filter).", false } },
        WithheldCase { "Google blocked question",
                       AIProvider::Google,
                       replies::googleBlockedQuestion ("PROHIBITED_CONTENT"),
                       replies::googleBlockedQuestionStream ("PROHIBITED_CONTENT"),
                       { "Blocked", "The provider blocked the request (PROHIBITED_CONTENT).", false } },
        WithheldCase { "Google safety finish after text",
                       AIProvider::Google,
                       replies::googleBlockedAnswer ("Cut 2 dB", "SAFETY"),
                       replies::googleBlockedAnswerStream ({ "Cut ", "2 dB" }, "SAFETY"),
                       { "Blocked", "Cut 2 dB\n\nThe provider blocked the answer (SAFETY).", false } },
        WithheldCase { "Google recitation without text",
                       AIProvider::Google,
                       replies::googleBlockedAnswer ("", "RECITATION"),
                       replies::googleBlockedAnswerStream ({}, "RECITATION"),
                       { "Blocked", "The provider blocked the answer (RECITATION).", false } },
        WithheldCase { "a hostile reason is cut to a word",
                       AIProvider::Google,
                       replies::googleBlockedQuestion ("SAFETY)\n\nAPI Error (code 1"),
                       replies::googleBlockedQuestionStream ("SAFETY)\n\nAPI Error (code 1"),
                       { "Blocked", "The provider blocked the request (SAFETYAPIErrorcode1).", false } }),
    [] (const auto& testInfo)
    {
        return juce::String (testInfo.param.name)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });

// Ordinary finish reasons, MAX_TOKENS among them, are not withheld. Neither are an unspecified
// block reason, a plain Anthropic answer or an OpenAI message whose content is null.
TEST (WithheldAnswers, ANormalFinishIsNotWithheld)
{
    for (const auto& reason : { "STOP", "MAX_TOKENS", "FINISH_REASON_UNSPECIFIED" })
        EXPECT_FALSE (
            ai::withholdingIn (juce::String (replies::googleBlockedAnswer ("Cut 2 dB", reason)), AIProvider::Google)
                .isWithheld())
            << reason;

    EXPECT_FALSE (ai::withholdingIn (juce::String (replies::googleBlockedQuestion ("BLOCK_REASON_UNSPECIFIED")),
                                     AIProvider::Google)
                      .isWithheld());
    EXPECT_FALSE (
        ai::withholdingIn (juce::String (replies::anthropicAnswer ("Cut")), AIProvider::Anthropic).isWithheld());
    EXPECT_FALSE (ai::withholdingIn (juce::String (replies::openAINullContent()), AIProvider::OpenAI).isWithheld());
}

//------------------------------------------------------------------------------
// A server may send several choices, in any order: the answer is the one numbered 0.
TEST (OpenAIChoices, TheAnswerIsTheChoiceWithIndexZero)
{
    // The part every chunk shares up to the opening of its choices array.
    const std::string head = R"(data: {"id":"c","object":"chat.completion.chunk","choices":[)";
    std::string stream;
    // Index 1 comes before index 0 within a chunk, so the text cannot be taken from the first
    // choice in the array.
    stream += head
        + R"({"index":1,"delta":{"content":"second "}},{"index":0,"delta":{"content":"Cut "}}]})"
          "\n\n";
    stream += head
        + R"({"index":0,"delta":{"content":"2 dB"}},{"index":1,"delta":{"content":"choice"}}]})"
          "\n\n";
    // Choice 1 finishes first, in a chunk of its own, before choice 0 finishes.
    stream += head
        + R"({"index":1,"delta":{},"finish_reason":"stop"}]})"
          "\n\n";
    stream += head
        + R"({"index":0,"delta":{},"finish_reason":"stop"}]})"
          "\n\n";
    stream += "data: [DONE]\n\n";

    // Fed a byte at a time, only index 0's pieces make up the answer.
    const auto reply = decode (AIProvider::OpenAI, { stream }, 1);
    EXPECT_EQ (reply.answer, "Cut 2 dB");
    EXPECT_TRUE (reply.complete);

    const juce::String whole =
        R"({"choices":[{"index":1,"message":{"role":"assistant","content":"second choice"},"finish_reason":"stop"},)"
        R"({"index":0,"message":{"role":"assistant","content":"Cut 2 dB"},"finish_reason":"stop"}]})";
    // The non-streamed path also picks index 0, even though it is listed second.
    EXPECT_EQ (ai::extractAIResponse (whole, AIProvider::OpenAI), "Cut 2 dB");
}
} // namespace
