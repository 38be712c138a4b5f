/*
 * Runs streamed provider exchanges from start to finish against a FakeProviderServer. Each test
 * sets the server's reply, then the fixture's run starts the request and may hand the live control
 * handle to a callback. run then pumps messages until the completion callback fires. Answer
 * updates collect in the fixture's updates array in the order they arrive. Each test checks the
 * final StreamedReply and what reportStreamedCompletion makes of it. The cases cover each
 * provider's path and stream flag, a server that does not stream, an error status, stopping, a
 * broken connection and the reply-size cap.
 */
#include "TestSupport.h"
#include "ai/FakeProviderServer.h"
#include "ai/StreamedRequest.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using testing_support::FakeProviderServer;
namespace replies = testing_support::provider_replies;
using Clock = std::chrono::steady_clock;

class StreamedExchange : public ::testing::Test
{
protected:
    ai::ProviderRequest request (AIProvider provider) const
    {
        // The endpoint for the provider is resolved against the fake server's base URL, so every
        // request goes to the local server.
        const auto endpoint = ai::resolveEndpoint (provider, { server.baseUrl(), "" });
        // The key is "k", the system text is "SYS" and the history is empty, so the only thing
        // that varies between requests is the provider.
        return ai::composeStreamedConversationRequest (endpoint, "k", "SYS", {}, "How is my mix?");
    }

    // Runs one streamed request to its end, noting each update of the answer.
    ai::StreamedReply run (AIProvider provider,
                           std::function<void (std::shared_ptr<ai::ExchangeControl>)> meanwhile = {},
                           ai::ExchangeLimits limits = { 5000, 10000 })
    {
        // done and result live on this frame and the completion lambda captures them by reference,
        // which is why run must not return before done is set.
        bool done = false;
        ai::StreamedReply result;
        auto control = ai::startStreamedProviderRequest (request (provider), limits,
                                                         { [this] (const juce::String& text) { updates.add (text); },
                                                           [&] (const ai::StreamedReply& reply)
                                                           {
                                                               result = reply;
                                                               done = true;
                                                           } });
        // meanwhile runs on the test thread while the exchange is in flight and receives the same
        // control handle, so a test can call stop() on it.
        if (meanwhile)
            meanwhile (control);

        // The overall limit ends every exchange, so the completion always comes; waiting
        // past it keeps it from landing in this frame after it has gone (slow builds,
        // such as the ThreadSanitizer one, reach the limit).
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return done; }, limits.overallLimitMs + 10000));
        return result;
    }

    FakeProviderServer server;
    juce::StringArray updates;
    Clock::time_point stopTime;
};

// One provider's wire expectations: target is the exact path and query the server must receive,
// streamMember says whether the JSON body carries a "stream" member, and stream turns answer
// pieces into that provider's server events.
struct WireCase
{
    const char* name;
    AIProvider provider;
    std::string target;
    bool streamMember;
    std::vector<std::string> (*stream) (const std::vector<juce::String>&);
};

// gtest prints a failing parameter with this, showing the case name instead of the struct's raw
// bytes.
void PrintTo (const WireCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamedOverTheWire : public StreamedExchange, public ::testing::WithParamInterface<WireCase>
{};

TEST_P (StreamedOverTheWire, AsksForAStreamAndShowsTheAnswerGrowingEventByEvent)
{
    const auto& c = GetParam();
    // Status 200 and the three pieces encoded by the provider's own stream builder, sent with a 60
    // ms gap.
    server.replyWith ({ 200, "", "", 0, false, {}, c.stream ({ "Cut ", "2 dB ", "at 250 Hz." }), 60 });

    const auto reply = run (c.provider);

    const auto received = server.lastRequest();
    EXPECT_EQ (received.target, c.target);
    const auto body = juce::JSON::parse (juce::String (received.body));
    EXPECT_EQ (body.hasProperty ("stream"), c.streamMember);
    if (c.streamMember)
    {
        // When the member is present it must be true; the Google case has no member and asks for a
        // stream through its path instead.
        EXPECT_TRUE (static_cast<bool> (body["stream"]));
    }

    EXPECT_TRUE (reply.streamed);
    EXPECT_TRUE (reply.complete);
    EXPECT_EQ (reply.statusCode, 200);
    EXPECT_EQ (reply.answer, "Cut 2 dB at 250 Hz.");
    EXPECT_EQ (ai::reportStreamedCompletion (reply).statusText, "Ready");

    // The events came 60 ms apart: each piece was shown on its own, in order.
    EXPECT_EQ (updates, (juce::StringArray { "Cut ", "Cut 2 dB ", "Cut 2 dB at 250 Hz." }));
}

INSTANTIATE_TEST_SUITE_P (
    Providers, StreamedOverTheWire,
    ::testing::Values (WireCase { "OpenAI", AIProvider::OpenAI, "/v1/chat/completions", true, replies::openAIStream },
                       WireCase { "Anthropic", AIProvider::Anthropic, "/v1/messages", true, replies::anthropicStream },
                       WireCase { "Google", AIProvider::Google,
                                  "/v1beta/models/gemini-3.8-flash:streamGenerateContent?alt=sse", false,
                                  replies::googleStream }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (StreamedExchange, AServerThatDoesNotStreamAnswersWholeAsEver)
{
    // A plain JSON answer with no events: reply.streamed stays false, no update fires, and the
    // chat text is taken from the whole body.
    server.replyWith ({ 200, replies::openAIAnswer ("Whole answer.") });

    const auto reply = run (AIProvider::OpenAI);

    EXPECT_FALSE (reply.streamed);
    EXPECT_EQ (reply.statusCode, 200);
    EXPECT_EQ (reply.responseText.toStdString(), replies::openAIAnswer ("Whole answer."));
    EXPECT_TRUE (updates.isEmpty());
    EXPECT_EQ (ai::reportStreamedCompletion (reply).chatText, "Whole answer.");
}

TEST_F (StreamedExchange, AnErrorStatusIsNotReadAsAStream)
{
    // Even with an event-stream content type, the 429 body is read as one error document, and the
    // chat text joins the code, the provider's message and advice.
    server.replyWith ({ 429, replies::anthropicError ("rate limited"), "text/event-stream" });

    const auto reply = run (AIProvider::Anthropic);

    EXPECT_FALSE (reply.streamed);
    EXPECT_EQ (
        ai::reportStreamedCompletion (reply).chatText,
        "API Error (code 429)\nThe provider says: \"rate limited\"\nRate limit or credit reached: wait a minute, or check your plan and credit with the provider.");
}

TEST_F (StreamedExchange, StopEndsTheExchangeAtOnceKeepingWhatArrived)
{
    // Two pieces, then a server that would go on for a minute.
    auto events = replies::openAIStream ({ "Cut ", "2 dB" });
    // 600 filler lines go in just before the stream's last two events. At 100 ms apart they put
    // the end 600 × 100 ms = 60 s away, well past what the test waits for.
    events.insert (events.end() - 2, 600, ": still thinking\n\n");
    server.replyWith ({ 200, "", "", 0, false, {}, events, 100 });

    const auto reply = run (
        AIProvider::OpenAI,
        [this] (std::shared_ptr<ai::ExchangeControl> control)
        {
            ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return updates.contains ("Cut 2 dB"); }, 5000));
            // The time is taken before stop(), so the check below bounds the whole span from the
            // stop request to the completion that run waited for.
            const auto stoppedAt = Clock::now();
            control->stop();
            stopTime = stoppedAt;
        });

    // run returns only after completion, so this requires completion within one second of stop().
    EXPECT_LT (Clock::now() - stopTime, std::chrono::milliseconds (1000));
    EXPECT_TRUE (reply.stopped);
    EXPECT_EQ (reply.answer, "Cut 2 dB");
    EXPECT_EQ (ai::reportStreamedCompletion (reply).chatText, "Cut 2 dB\n\n*(stopped)*");
}

TEST_F (StreamedExchange, ABrokenConnectionKeepsWhatArrivedAsStatusZero)
{
    // Status 200, but the stream lacks its end and the connection fails. The answer keeps both
    // pieces, complete stays false, and the status reported becomes 0.
    server.replyWith ({ 200,
                        "",
                        "",
                        0,
                        false,
                        {},
                        replies::withoutEnd (replies::anthropicStream ({ "Cut ", "2 dB" }), 3),
                        20,
                        true });

    const auto reply = run (AIProvider::Anthropic);

    EXPECT_TRUE (reply.streamed);
    EXPECT_FALSE (reply.complete);
    EXPECT_EQ (reply.answer, "Cut 2 dB");
    EXPECT_EQ (ai::reportStreamedCompletion (reply).chatText,
               "Cut 2 dB\n\nAPI Error (code 0)\nThe answer broke off: try again.");
}

TEST_F (StreamedExchange, AStreamLongerThanTheReplyCapIsBrokenOffKeepingWhatArrived)
{
    // 400 pieces of 40 characters make a 16000-character answer. With each piece wrapped in its
    // own event, the stream exceeds the 20000-byte cap set below, which the test expects to break
    // it off.
    std::vector<juce::String> pieces (400, juce::String::repeatedString ("la", 20));
    server.replyWith ({ 200, "", "", 0, false, {}, replies::openAIStream (pieces), 0 });

    ai::ExchangeLimits limits { 5000, 10000 };
    limits.maxReplyBytes = 20000;
    const auto reply = run (AIProvider::OpenAI, {}, limits);

    EXPECT_TRUE (reply.streamed);
    EXPECT_FALSE (reply.complete);
    EXPECT_EQ (reply.statusCode, 0);
    EXPECT_GT (reply.answer.length(), 1000);
    // The answer kept is what arrived before the cap: more than 1000 characters and still under
    // the cap.
    EXPECT_LT (reply.answer.length(), 20000);
    EXPECT_TRUE (ai::reportStreamedCompletion (reply).chatText.endsWith (
        "\n\nAPI Error (code 0)\nThe answer broke off: try again."));
}
}
