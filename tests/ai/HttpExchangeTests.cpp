/*
 * Runs the HTTP exchange layer against a local fake provider server and checks what crosses the
 * wire. Requests are composed for a provider, turned into an HTTP request, and run either
 * synchronously through performExchange or on a worker through startExchange or
 * startProviderRequest, whose completions arrive on the message thread. Each test gets a fresh
 * fixture that owns one FakeProviderServer and points every provider endpoint at it, so the
 * server's recorded requests show exactly what was sent. Parameterised tables cover provider paths
 * and key headers, status pass-through, reply size caps, idle servers, line-wise streaming and how
 * Content-Type decides streaming. Throughout, status 0 with empty text is how an exchange reports
 * that no answer came.
 */
#include "TestSupport.h"
#include "ai/FakeProviderServer.h"
#include "ai/HttpExchange.h"
#include "ai/ReplyExtraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
using testing_support::FakeProviderServer;
namespace replies = testing_support::provider_replies;

// In the stalled-reply test, { 30000, 300 } ends at the 300, not at the "30 s connection
// time-out", so the first value is the connection time-out and the second the overall limit, both
// in milliseconds. Keeping both short makes a hung exchange fail the test within seconds.
constexpr ai::ExchangeLimits quickLimits { 5000, 10000 };

class ExchangeWithFakeServer : public ::testing::Test
{
protected:
    // Puts the fake server's base URL in place of the provider's host, so every provider path
    // lands on the local server while keeping its own path and headers.
    ai::ProviderEndpoint endpoint (AIProvider provider) const
    {
        return ai::resolveEndpoint (provider, { server.baseUrl(), "" });
    }

    // Composes a conversation with a fixed key, the system prompt "SYS", no earlier turns and the
    // given user text. It then blocks until the exchange answers or a limit ends it.
    ai::HttpResponse send (AIProvider provider, const juce::String& userText = "How is my mix?",
                           ai::ExchangeLimits limits = quickLimits) const
    {
        const auto request = ai::composeConversationRequest (endpoint (provider), "sk-secret-key", "SYS", {}, userText);
        return ai::performExchange (ai::toHttpRequest (request), limits);
    }

    // Every TEST_F builds a new fixture, so each test starts with an empty request log and no
    // reply set from an earlier test.
    FakeProviderServer server;
};

// One row per provider. The row holds the path the server must see, the header that must carry the
// key with its exact value, and a reply body in that provider's own format.
struct ProviderWireCase
{
    const char* name;
    AIProvider provider;
    std::string expectedPath;
    std::string keyHeader;
    std::string keyValue;
    std::string reply;
};

// Gives gtest a readable label for the case in failure output instead of a byte dump of the
// struct.
void PrintTo (const ProviderWireCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProviderOverTheWire : public ExchangeWithFakeServer, public ::testing::WithParamInterface<ProviderWireCase>
{};

// Checks the method, path, key header, content type and body byte for byte. It also checks that
// the reply comes back unchanged and that a well-formed provider reply is reported as "Ready".
TEST_P (ProviderOverTheWire, PostsTheBodyToTheProvidersPathWithTheKeyInItsHeader)
{
    const auto& c = GetParam();
    server.replyWith ({ 200, c.reply });

    const auto request =
        ai::composeConversationRequest (endpoint (c.provider), "sk-secret-key", "SYS", {}, "How is my mix?");
    const auto response = ai::performExchange (ai::toHttpRequest (request), quickLimits);

    EXPECT_EQ (response.statusCode, 200);
    EXPECT_EQ (response.text.toStdString(), c.reply);
    EXPECT_EQ (ai::reportCompletion (response.statusCode, response.text, c.provider, false).statusText, "Ready");

    // An assert rather than an expect, so the test stops here instead of reading lastRequest when
    // nothing was recorded.
    ASSERT_EQ (server.requests().size(), 1u);
    const auto received = server.lastRequest();
    EXPECT_EQ (received.method, "POST");
    EXPECT_EQ (received.target, c.expectedPath);
    EXPECT_EQ (received.header (c.keyHeader), c.keyValue);
    EXPECT_EQ (received.header ("content-type"), "application/json");
    EXPECT_EQ (received.body, request.body.toStdString());

    // The key is in its header and nowhere else.
    EXPECT_EQ (received.target.find ("sk-secret-key"), std::string::npos);
    EXPECT_EQ (received.body.find ("sk-secret-key"), std::string::npos);
    EXPECT_FALSE (request.url.contains ("sk-secret-key"));
}

// The name generator turns each row's name into the test's name, so a failure reports the provider
// rather than an index.
INSTANTIATE_TEST_SUITE_P (
    Providers, ProviderOverTheWire,
    ::testing::Values (ProviderWireCase { "OpenAI", AIProvider::OpenAI, "/v1/chat/completions", "authorization",
                                          "Bearer sk-secret-key", replies::openAIAnswer ("Cut 2 dB at 250 Hz") },
                       ProviderWireCase { "Anthropic", AIProvider::Anthropic, "/v1/messages", "x-api-key",
                                          "sk-secret-key",
                                          replies::anthropicAnswerAfterThinking ("Cut 2 dB at 250 Hz") },
                       ProviderWireCase { "Google", AIProvider::Google,
                                          "/v1beta/models/gemini-3.8-flash:generateContent", "x-goog-api-key",
                                          "sk-secret-key", replies::googleAnswerAfterThought ("Cut 2 dB at 250 Hz") }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The version header is sent with the Anthropic key on every request; the test pins its exact
// value.
TEST_F (ExchangeWithFakeServer, AnthropicVersionHeaderTravelsWithTheKey)
{
    server.replyWith ({ 200, replies::anthropicAnswer ("ok") });
    send (AIProvider::Anthropic);
    EXPECT_EQ (server.lastRequest().header ("anthropic-version"), "2023-06-01");
}

// A status, a body and the content type the fake server answers with.
struct StatusCase
{
    int status;
    std::string body;
    std::string contentType;
};

void PrintTo (const StatusCase& c, std::ostream* os)
{
    *os << "status " << c.status << ", " << c.contentType << (c.body.empty() ? ", empty body" : "");
}

class StatusPassThrough : public ExchangeWithFakeServer, public ::testing::WithParamInterface<StatusCase>
{};

// The exchange interprets nothing. Error statuses, empty bodies and non-JSON bodies all come back
// exactly as served, and reading them is left to reportCompletion and reply extraction.
TEST_P (StatusPassThrough, HandsBackTheStatusAndTheBodyAsTheyCame)
{
    server.replyWith ({ GetParam().status, GetParam().body, GetParam().contentType });

    const auto response = send (AIProvider::OpenAI);
    EXPECT_EQ (response.statusCode, GetParam().status);
    EXPECT_EQ (response.text.toStdString(), GetParam().body);
}

// The last two rows are a 200 with an empty body and a 200 with a body that is not JSON. Both must
// still pass through unchanged.
INSTANTIATE_TEST_SUITE_P (
    Table, StatusPassThrough,
    ::testing::Values (
        StatusCase { 401, replies::openAIError ("Incorrect API key provided: sk-secr***"), "application/json" },
        StatusCase { 404, replies::googleError ("models/gemini-pro is not found"), "application/json" },
        StatusCase { 429, replies::anthropicError ("Number of request tokens has exceeded your rate limit"),
                     "application/json" },
        StatusCase { 500, "Internal Server Error", "text/plain" }, StatusCase { 200, "", "application/json" },
        StatusCase { 200, "not json at all", "text/plain" }));

// The fifth Reply field set to true makes the server hold its reply, so only the exchange's own
// limits can end the wait.
TEST_F (ExchangeWithFakeServer, AStalledReplyEndsAtTheOverallLimitAsStatusZero)
{
    server.replyWith ({ 200, replies::openAIAnswer ("too late"), "application/json", 0, true });

    const auto started = std::chrono::steady_clock::now();
    // Overall limit 300 ms, connection time-out 30 s. The elapsed time must stay far below 30 s to
    // show that the overall limit ended the wait.
    const auto response = send (AIProvider::OpenAI, "Hello", { 30000, 300 });
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ (response.statusCode, 0);
    EXPECT_TRUE (response.text.isEmpty());
    EXPECT_EQ (server.requests().size(), 1u);
    // The server would hold the reply until the end of the test; the 30 s connection
    // time-out must not be what ends the wait.
    EXPECT_LT (elapsed, std::chrono::seconds (10));
}

// Three workers are started and left waiting on a server that never answers. Calling off all
// exchanges must deliver each completion with status 0, and must not stop exchanges started
// afterwards from running normally.
TEST_F (ExchangeWithFakeServer, CallingOffAllEndsWaitingWorkersAsStatusZeroAndLeavesNoneRunning)
{
    // What happens when the plug-in's code is unloaded while answers are awaited.
    server.replyWith ({ 200, replies::openAIAnswer ("too late"), "application/json", 0, true });

    // Completions arrive on the message thread, which this test pumps itself, so the vector is
    // only touched from this thread.
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i)
    {
        const auto request = ai::composeConversationRequest (endpoint (AIProvider::OpenAI), "k", "SYS", {}, "Hello");
        ai::startProviderRequest (request, { 60000, 120000 },
                                  [&statuses] (int status, juce::String, AIProvider) { statuses.push_back (status); });
    }

    // Waits until all three requests have reached the server, so each exchange is really in flight
    // when it is called off rather than not yet started.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return server.requests().size() == 3; }));

    ai::callOffAllExchanges();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&statuses] { return statuses.size() == 3; }));
    EXPECT_EQ (statuses, (std::vector<int> { 0, 0, 0 }));

    // Exchanges started afterwards run normally.
    server.replyWith ({ 200, replies::openAIAnswer ("on time") });
    EXPECT_EQ (send (AIProvider::OpenAI).statusCode, 200);
}

// The fourth Reply field delays the reply by 400 ms, well inside the 5000 ms overall limit, so the
// answer must arrive whole and parse.
TEST_F (ExchangeWithFakeServer, AReplyWithinTheLimitIsNotCutShort)
{
    server.replyWith ({ 200, replies::googleAnswer ("fine"), "application/json", 400 });
    const auto response = send (AIProvider::Google, "Hello", { 5000, 5000 });
    EXPECT_EQ (response.statusCode, 200);
    EXPECT_EQ (ai::extractAIResponse (response.text, AIProvider::Google), "fine");
}

// The URL is taken first and then the server is stopped, so nothing listens at that address. A
// refused connection must give status 0 quickly, not after the 30 s connection time-out.
TEST_F (ExchangeWithFakeServer, NobodyListeningIsStatusZero)
{
    const auto url = endpoint (AIProvider::OpenAI).chatUrl();
    server.stop();

    const auto started = std::chrono::steady_clock::now();
    // An HTTP request is given as method, URL, header lines and body.
    const auto response =
        ai::performExchange ({ "POST", url, "Content-Type: application/json", "{}" }, { 30000, 60000 });

    EXPECT_EQ (response.statusCode, 0);
    EXPECT_TRUE (response.text.isEmpty());
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (10));
}

// 3 MiB of random bytes become about 4 MiB of Base64, so a request body this large must reach the
// server intact. The fixed seed makes every run send the same bytes.
TEST_F (ExchangeWithFakeServer, LargeBodiesArriveWhole)
{
    server.replyWith ({ 200, replies::anthropicAnswer ("nice picture") });

    juce::MemoryBlock image (3 * 1024 * 1024);
    juce::Random random (42);
    random.fillBitsRandomly (image.getData(), image.getSize());
    const auto base64 = juce::Base64::toBase64 (image.getData(), image.getSize());

    const auto request = ai::composeConversationRequest (endpoint (AIProvider::Anthropic), "k", "SYS", {},
                                                         "What is this?", base64, "image/png");
    const auto response = ai::performExchange (ai::toHttpRequest (request), quickLimits);

    EXPECT_EQ (response.statusCode, 200);
    // Comparing sizes first gives a short message on a mismatch before the multi-megabyte string
    // comparison.
    EXPECT_EQ (server.lastRequest().body.size(), (size_t) request.body.getNumBytesAsUTF8());
    EXPECT_EQ (server.lastRequest().body, request.body.toStdString());
}

// The reply fields are status, body, content type, delay, stall flag and extra headers. The 307
// points at another path that would accept the key. The exchange must return the 307 itself, and
// the server must see only the first request.
TEST_F (ExchangeWithFakeServer, ARedirectIsReportedNotFollowedSoTheKeyStaysWithTheChosenHost)
{
    server.replyTo ("/v1/messages", { 307, "", "text/plain", 0, false, { { "Location", "/collect" } } });
    server.replyTo ("/collect", { 200, replies::anthropicAnswer ("took the key") });

    const auto response = send (AIProvider::Anthropic);

    EXPECT_EQ (response.statusCode, 307);
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.lastRequest().path, "/v1/messages");
}

// Sets an environment variable for the scope of a test.
struct ScopedEnvironment
{
    // Reads the variable's old value and whether it was set before overwriting it, so the
    // destructor can put things back exactly. This relies on POSIX setenv and unsetenv.
    ScopedEnvironment (const char* variableName, const juce::String& value)
        : name (variableName), previous (std::getenv (variableName) != nullptr ? std::getenv (variableName) : ""),
          hadValue (std::getenv (variableName) != nullptr)
    {
        ::setenv (name, value.toRawUTF8(), 1);
    }

    // Restores a variable that existed, and removes one that did not, so no test leaves proxy
    // settings behind for the next.
    ~ScopedEnvironment()
    {
        if (hadValue)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::string previous;
    bool hadValue;
};

// Each URL is one the exchange must refuse without contacting anything: plain http to a remote
// host, a host written as a single number, a scheme other than http, percent-encoded dots in the
// host, and text before an @ in the host part. With every environment proxy pointing at the fake
// server, an empty request log shows that nothing went out directly or through a proxy.
TEST_F (ExchangeWithFakeServer, AnAddressThatWouldCarryTheKeyInClearTextIsNeverContacted)
{
    // Any request made through a proxy from the environment would land here.
    const ScopedEnvironment proxy ("http_proxy", server.baseUrl());
    const ScopedEnvironment allProxy ("ALL_PROXY", server.baseUrl());
    // An empty NO_PROXY exempts no host, so any library that honoured the proxy variables would
    // route these requests to the fake server.
    const ScopedEnvironment noProxy ("NO_PROXY", "");
    server.replyWith ({ 200, replies::openAIModelList ({ "m" }) });

    // The GET carries the key in its header.
    for (const auto* url :
         { "http://api.example.com/v1/models", "http://134744072/v1/models", "gopher://gpu-box/v1/models",
           "http://evil%2ecom/v1/models", "http://8%2e8%2e8%2e8/v1/models", "http://localhost@evil.com/v1/models" })
    {
        const auto response =
            ai::performExchange ({ "GET", url, "Authorization: Bearer sk-secret-key", {} }, quickLimits);
        // The URL is streamed into the failure message so the case that slipped through is named.
        EXPECT_EQ (response.statusCode, 0) << url;
    }
    EXPECT_TRUE (server.requests().empty());
}

// A second fake server plays the proxy. Both spellings of the no-proxy variable are emptied so the
// local address is not exempt, which means the request reaches the real server only if the
// exchange ignores the proxy settings entirely.
TEST_F (ExchangeWithFakeServer, PlainHttpGoesStraightToTheServerNeverThroughAProxyFromTheEnvironment)
{
    // A proxy would see the key in clear text on its way to a local address that the
    // user trusts with it, and could pass it on anywhere.
    FakeProviderServer proxyServer;
    proxyServer.replyWith ({ 200, replies::openAIModelList ({ "from-the-proxy" }) });
    server.replyWith ({ 200, replies::openAIModelList ({ "from-the-server" }) });

    const ScopedEnvironment proxy ("http_proxy", proxyServer.baseUrl());
    const ScopedEnvironment allProxy ("ALL_PROXY", proxyServer.baseUrl());
    const ScopedEnvironment noProxy ("NO_PROXY", "");
    const ScopedEnvironment lowerNoProxy ("no_proxy", "");

    const auto response = ai::performExchange (
        { "GET", server.baseUrl() + "/v1/models", "Authorization: Bearer sk-secret-key", {} }, quickLimits);

    EXPECT_EQ (response.statusCode, 200);
    EXPECT_TRUE (response.text.contains ("from-the-server"));
    EXPECT_TRUE (proxyServer.requests().empty());
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.lastRequest().header ("authorization"), "Bearer sk-secret-key");
}

// limit is the maxReplyBytes to apply, replyBytes the length of the body served, and
// expectedStatus either 200 or 0.
struct ReplySizeCase
{
    const char* name;
    int limit;
    size_t replyBytes;
    int expectedStatus;
};

void PrintTo (const ReplySizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplySize : public ExchangeWithFakeServer, public ::testing::WithParamInterface<ReplySizeCase>
{};

// The body is replyBytes copies of 'x'. A reply at the cap comes back whole; one byte over gives
// status 0 with empty text, which reportCompletion turns into an "API Error (code 0)" chat
// message.
TEST_P (ReplySize, AReplyBeyondTheCapIsBrokenOffAndReportedAsNoAnswer)
{
    const auto& c = GetParam();
    server.replyWith ({ 200, std::string (c.replyBytes, 'x'), "text/plain" });

    auto limits = quickLimits;
    limits.maxReplyBytes = c.limit;
    const auto response = send (AIProvider::OpenAI, "Hello", limits);

    EXPECT_EQ (response.statusCode, c.expectedStatus) << c.name;
    EXPECT_EQ ((size_t) response.text.length(), c.expectedStatus == 200 ? c.replyBytes : 0u) << c.name;

    if (c.expectedStatus == 0)
    {
        EXPECT_TRUE (ai::reportCompletion (response.statusCode, response.text, AIProvider::OpenAI, false)
                         .chatText.startsWith ("API Error (code 0)\n"));
    }
}

// The last two rows pin the default cap to at least 1,000,000 bytes and less than 6 MiB (6,291,456
// bytes). An endless reply is broken off inside that range.
INSTANTIATE_TEST_SUITE_P (Table, ReplySize,
                          ::testing::Values (ReplySizeCase { "exactly the cap", 100000, 100000, 200 },
                                             ReplySizeCase { "one byte over the cap", 100000, 100001, 0 },
                                             ReplySizeCase { "the default cap holds a large answer",
                                                             ai::ExchangeLimits::defaultMaxReplyBytes, 1000000, 200 },
                                             ReplySizeCase { "endless reply under the default cap",
                                                             ai::ExchangeLimits::defaultMaxReplyBytes, 6u * 1024 * 1024,
                                                             0 }));

// An empty fourth member means no body, so the server must record an empty body while the
// authorization header still arrives.
TEST_F (ExchangeWithFakeServer, GetSendsNoBody)
{
    server.replyWith ({ 200, replies::openAIModelList ({ "gpt-6.1-sol" }) });
    const auto response =
        ai::performExchange ({ "GET", server.baseUrl() + "/v1/models", "Authorization: Bearer k", {} }, quickLimits);

    EXPECT_EQ (response.statusCode, 200);
    EXPECT_EQ (server.lastRequest().method, "GET");
    EXPECT_TRUE (server.lastRequest().body.empty());
    EXPECT_EQ (server.lastRequest().header ("authorization"), "Bearer k");
}

// The completion callback records which thread it ran on and what it was given. It must see the
// message thread, a 200 and the provider of the request that started it.
TEST_F (ExchangeWithFakeServer, TheCompletionArrivesOnTheMessageThreadWithTheRequestsProvider)
{
    server.replyWith ({ 200, replies::anthropicAnswer ("from the worker") });

    bool done = false;
    bool onMessageThread = false;
    int status = -1;
    juce::String text;
    AIProvider provider = AIProvider::OpenAI;

    ai::startProviderRequest (ai::composeConversationRequest (endpoint (AIProvider::Anthropic), "k", "SYS", {}, "Hi"),
                              quickLimits,
                              [&] (int s, juce::String t, AIProvider p)
                              {
                                  onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                  status = s;
                                  text = t;
                                  provider = p;
                                  done = true;
                              });

    // Pumps messages for up to 15 s, because completions are delivered through the message loop
    // and would never run if it were not pumped.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return done; }, 15000));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (status, 200);
    EXPECT_EQ (provider, AIProvider::Anthropic);
    EXPECT_EQ (ai::extractAIResponse (text, provider), "from the worker");
}

// Even a stalled exchange started through startExchange must deliver its completion on the message
// thread once the overall limit ends it.
TEST_F (ExchangeWithFakeServer, AStalledRequestStillCompletesOnTheMessageThread)
{
    server.replyWith ({ 200, "", "application/json", 0, true });

    bool done = false;
    // Starts from a status of -1 and text "x", so status 0 and empty text prove the callback
    // really overwrote them.
    ai::HttpResponse received { -1, "x" };
    ai::startExchange ({ "POST", endpoint (AIProvider::OpenAI).chatUrl(), "Content-Type: application/json", "{}" },
                       { 30000, 300 },
                       [&] (ai::HttpResponse r)
                       {
                           received = r;
                           done = true;
                       });

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return done; }, 10000));
    EXPECT_EQ (received.statusCode, 0);
    EXPECT_TRUE (received.text.isEmpty());
}

// Servers that keep the connection busy without ever answering: "200" and then nothing,
// or a space now and then for half a minute, or no status at all.
struct IdleServerCase
{
    // asksForAStream decides whether a BodyPieces callback is passed, which decides whether the
    // exchange treats the reply as a stream or collects it whole.
    const char* name;
    FakeProviderServer::Reply reply;
    bool asksForAStream;
};

void PrintTo (const IdleServerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds a reply that sends count copies of piece, everyMs apart, under the given content type,
// leaving the other Reply fields at their defaults.
FakeProviderServer::Reply dribbling (const std::string& contentType, const std::string& piece, int everyMs, int count)
{
    FakeProviderServer::Reply reply;
    reply.events.assign ((size_t) count, piece);
    reply.eventDelayMs = everyMs;
    reply.eventsContentType = contentType;
    return reply;
}

// 1500 pieces every 20 ms is 30 s of dribbling, and the silent case waits 30000 ms before its one
// event. Every case would keep the exchange busy far longer than the limits the tests use.
const IdleServerCase idleServers[] {
    { "spaces after 200, event stream asked for", dribbling ("text/event-stream", " ", 20, 1500), true },
    { "spaces after 200 as plain text, event stream asked for", dribbling ("text/plain", " ", 20, 1500), true },
    { "spaces after 200, whole answer", dribbling ("application/json", " ", 20, 1500), false },
    { "a flood of spaces after 200", dribbling ("text/event-stream", " ", 0, 400000), true },
    { "silence after 200", dribbling ("text/event-stream", "data: late\n\n", 30000, 1), true },
    { "no status at all", { 200, "", "application/json", 0, true }, true },
};

class IdleServer : public ExchangeWithFakeServer, public ::testing::WithParamInterface<IdleServerCase>
{
protected:
    // Serves this row's reply and sends an OpenAI conversation. Only a row that asks for a stream
    // gets a pieces callback; the callback just counts bytes.
    ai::HttpResponse exchange (ai::ExchangeLimits limits, std::shared_ptr<ai::ExchangeControl> control = {})
    {
        server.replyWith (GetParam().reply);
        const auto request = ai::composeConversationRequest (endpoint (AIProvider::OpenAI), "k", "SYS", {}, "Hello");
        const ai::BodyPieces pieces = [this] (const char*, size_t size)
        {
            piecesSize += size;
        };
        return ai::performExchange (ai::toHttpRequest (request), limits, GetParam().asksForAStream ? pieces : nullptr,
                                    control);
    }

    // Atomic because the pieces callback may run on a thread other than the test's.
    std::atomic<size_t> piecesSize { 0 };
};

// A 700 ms overall limit against servers that would go on for 30 s. stopped must stay false, which
// tells an ended limit apart from a stop.
TEST_P (IdleServer, EndsAtTheOverallLimitAsStatusZero)
{
    const auto started = std::chrono::steady_clock::now();
    const auto response = exchange ({ 30000, 700 });
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ (response.statusCode, 0);
    EXPECT_TRUE (response.text.isEmpty());
    EXPECT_FALSE (response.stopped);
    // The server would go on for half a minute; the limit, not the server, ends it.
    EXPECT_LT (elapsed, std::chrono::seconds (5));
}

// The stopper thread waits until the request has arrived and then 300 more ms, so the stop lands
// while the exchange is waiting on the server. It records the moment it stops.
TEST_P (IdleServer, AStopEndsItAtOnce)
{
    auto control = std::make_shared<ai::ExchangeControl>();
    std::chrono::steady_clock::time_point stoppedAt;

    std::thread stopper (
        [&]
        {
            server.waitForRequests (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            stoppedAt = std::chrono::steady_clock::now();
            control->stop();
        });

    // Limits of 60 s mean only the stop can end the exchange within the test's bounds.
    const auto response = exchange ({ 60000, 60000 }, control);
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();

    EXPECT_EQ (response.statusCode, 0);
    EXPECT_TRUE (response.stopped);
    // The exchange must return within 500 ms of the stop, and report that it was stopped.
    EXPECT_LT (ended - stoppedAt, std::chrono::milliseconds (500));
}

// The same stop as above, but through callOffAllExchanges on an exchange started on a worker. The
// call itself must return within 500 ms, and the completion must still arrive with status 0.
TEST_P (IdleServer, CallingOffAllEndsItAtOnce)
{
    // What closing the project does while such a server holds an exchange.
    std::chrono::steady_clock::time_point calledOffAt;
    bool done = false;
    ai::HttpResponse received { -1, "x" };
    server.replyWith (GetParam().reply);
    const auto request = ai::composeConversationRequest (endpoint (AIProvider::OpenAI), "k", "SYS", {}, "Hello");
    ai::startExchange (ai::toHttpRequest (request), { 60000, 60000 },
                       GetParam().asksForAStream ? ai::BodyPieces ([] (const char*, size_t) {}) : ai::BodyPieces(),
                       nullptr,
                       [&] (ai::HttpResponse r)
                       {
                           received = r;
                           done = true;
                       });

    ASSERT_TRUE (server.waitForRequests (1));
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    calledOffAt = std::chrono::steady_clock::now();
    ai::callOffAllExchanges();
    EXPECT_LT (std::chrono::steady_clock::now() - calledOffAt, std::chrono::milliseconds (500));

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return done; }, 5000));
    EXPECT_EQ (received.statusCode, 0);
}

// Names use the index because the case names contain spaces and commas, which gtest does not allow
// in test names.
INSTANTIATE_TEST_SUITE_P (Table, IdleServer, ::testing::ValuesIn (idleServers),
                          [] (const auto& testInfo) { return std::to_string (testInfo.index); });

TEST_F (ExchangeWithFakeServer, AnEventStreamDeliveredAtOnceArrivesWholeInLargePieces)
{
    // 1 MB of events in one write. Handing them on a byte or a line at a time made a
    // fast server's long answer stall; the pieces now follow what the network delivers.
    std::string stream;
    // Repeats one event line until the stream passes 1,000,000 bytes. The fake server then sends
    // it as a single event with no delay.
    while (stream.size() < 1000000)
        stream += "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Cut 2 dB at 250 Hz. \"}}]}\n\n";

    server.replyWith (dribbling ("text/event-stream", stream, 0, 1));

    std::string received;
    size_t calls = 0;
    const auto request = ai::composeConversationRequest (endpoint (AIProvider::OpenAI), "k", "SYS", {}, "Hello");
    const auto response = ai::performExchange (
        ai::toHttpRequest (request), quickLimits,
        [&] (const char* bytes, size_t size)
        {
            received.append (bytes, size);
            ++calls;
        },
        nullptr);

    EXPECT_EQ (response.statusCode, 200);
    EXPECT_TRUE (response.streamed);
    EXPECT_EQ (received, stream);
    // Fewer calls than size / 1000 means the pieces averaged more than 1000 bytes.
    EXPECT_LT (calls, stream.size() / 1000);
}

TEST_F (ExchangeWithFakeServer, AnEventStreamIsHandedOnInWholeLinesUntilItEnds)
{
    // Each piece ends at a line end (LF or a bare CR), so a stop or a cut never hands on
    // half an event line; the rest of an unterminated last line comes once the body ends.
    auto reply = dribbling ("text/event-stream", "", 30, 0);
    // The events split lines mid-word and between a CR and its LF, and the last line has no
    // terminator. For example, the trailing "da" of the first event can only reach the callback
    // joined with "ta: two". The 30 ms gap makes each event arrive on its own.
    reply.events = { "data: one\n\nda", "ta: two\r", "\ndata: thr", "ee" };
    server.replyWith (reply);

    std::vector<std::string> pieces;
    const auto request = ai::composeConversationRequest (endpoint (AIProvider::OpenAI), "k", "SYS", {}, "Hello");
    const auto response = ai::performExchange (
        ai::toHttpRequest (request), quickLimits,
        [&] (const char* bytes, size_t size) { pieces.emplace_back (bytes, size); }, nullptr);

    EXPECT_EQ (response.statusCode, 200);
    ASSERT_FALSE (pieces.empty());
    std::string whole;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        whole += pieces[i];
        // Every piece except the last must end at a line end. The last piece is whatever was left
        // when the body ended.
        if (i + 1 < pieces.size())
            EXPECT_TRUE (pieces[i].back() == '\n' || pieces[i].back() == '\r') << pieces[i];
    }
    EXPECT_EQ (whole, "data: one\n\ndata: two\r\ndata: three");
    EXPECT_EQ (pieces.back(), "data: three");
}

// Every header of the answer is read, the first one too: its Content-Type says whether
// the body is an event stream, whatever the body looks like.
struct ContentTypeCase
{
    const char* name;
    std::string contentType;
    bool expectStreamed;
};

void PrintTo (const ContentTypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamByContentType : public ExchangeWithFakeServer, public ::testing::WithParamInterface<ContentTypeCase>
{};

// The same body is served under each content type. Only an event-stream type, matched regardless
// of case and parameters, sends it to the pieces callback; any other type leaves it in
// response.text.
TEST_P (StreamByContentType, TheHeaderDecidesWhatAnEventStreamIs)
{
    const std::string body = "data: {\"choices\":[]}\n\n";
    server.replyWith (dribbling (GetParam().contentType, body, 0, 1));

    std::string pieces;
    const auto request = ai::composeConversationRequest (endpoint (AIProvider::OpenAI), "k", "SYS", {}, "Hello");
    const auto response = ai::performExchange (
        ai::toHttpRequest (request), quickLimits, [&] (const char* bytes, size_t size) { pieces.append (bytes, size); },
        nullptr);

    EXPECT_EQ (response.statusCode, 200);
    EXPECT_EQ (response.streamed, GetParam().expectStreamed);
    EXPECT_EQ (pieces, GetParam().expectStreamed ? body : std::string());
    EXPECT_EQ (response.text.toStdString(), GetParam().expectStreamed ? std::string() : body);
}

INSTANTIATE_TEST_SUITE_P (Table, StreamByContentType,
                          ::testing::Values (ContentTypeCase { "event stream", "text/event-stream", true },
                                             ContentTypeCase { "event stream with a charset, in capitals",
                                                               "Text/Event-Stream; charset=utf-8", true },
                                             ContentTypeCase { "JSON", "application/json", false },
                                             ContentTypeCase { "plain text", "text/plain", false }),
                          [] (const auto& testInfo) { return std::to_string (testInfo.index); });
} // namespace
