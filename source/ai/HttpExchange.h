#pragma once

#include "ai/ProviderRequest.h"

#include <atomic>
#include <functional>
#include <memory>

// The one HTTP exchange every AI feature shares: address, headers, body and time limits
// in, status code and response text out. Status 0 means no answer: no connection, a
// refused or broken transfer, or the overall time limit reached.
namespace ai
{
struct HttpRequest
{
    juce::String method { "POST" }; // "GET" for lists; a body is sent when not empty
    juce::String url;
    juce::String headers; // lines joined by "\r\n"
    juce::String body;
};

struct HttpResponse
{
    int statusCode = 0;
    juce::String text;

    // Set when the body went piece by piece to a BodyPieces receiver instead of into
    // text; the status then also tells whether the stream ran to its end (0 when it was
    // broken off, stopped or cut by the overall limit).
    bool streamed = false;
    bool stopped = false;
};

// Lets whoever started an exchange end it early: the exchange then ends at once (within
// a few tens of milliseconds, whatever the server is doing) as status 0 with stopped
// set. Shared between threads.
class ExchangeControl
{
public:
    void stop() noexcept { stopRequested = true; }
    bool isStopped() const noexcept { return stopRequested; }

private:
    std::atomic<bool> stopRequested { false };
};

// Where an event stream's body goes as it arrives, on the exchange's own thread: as
// many whole lines as have come (a piece ends at a LF or a bare CR), and at the end of
// the body whatever followed its last line end. Used only when the server answers 200
// with the Content-Type "text/event-stream"; any other answer is collected whole into
// HttpResponse::text as usual.
using BodyPieces = std::function<void (const char* bytes, size_t size)>;

struct ExchangeLimits
{
    // The limit on connecting, and also the longest silence tolerated once connected: a
    // model that thinks before its first byte needs more than the 30 s a plain chat
    // model did.
    int connectionTimeoutMs = 120000;

    // Reaching it ends the exchange as status 0 whatever the server is doing (silent,
    // dribbling, still connecting), so a stalled reply can never hold the waiting state
    // forever.
    int overallLimitMs = 180000;

    // A reply longer than this is broken off and reported as status 0: no answer the
    // plug-in asks for comes near it, and an endless one must not fill the memory.
    int maxReplyBytes = defaultMaxReplyBytes;

    static constexpr int defaultMaxReplyBytes = 4 * 1024 * 1024;

    static ExchangeLimits forConversation() { return { 120000, 180000 }; }
    static ExchangeLimits forImageRequest() { return { 120000, 240000 }; }
    static ExchangeLimits forModelList() { return { 15000, 20000 }; }

    // A search answers from an index; it gets the caller's connection time-out and a
    // little more for the transfer.
    static ExchangeLimits forWebSearch (int connectionTimeoutMs)
    {
        return { connectionTimeoutMs, connectionTimeoutMs + 5000 };
    }
};

HttpRequest toHttpRequest (const ProviderRequest& request);

// Blocking; call it from a worker thread, never from the message thread. An address
// that ai::addressProblem refuses (plain http:// to a host outside the local network,
// another scheme) is not contacted at all: status 0. Plain http:// never goes through a
// proxy named by the environment (it would read the key); https:// may.
HttpResponse performExchange (const HttpRequest& request, const ExchangeLimits& limits);

// The same exchange for an answer that may come as an event stream, and that its
// control can end early (either may be empty).
HttpResponse performExchange (const HttpRequest& request, const ExchangeLimits& limits, const BodyPieces& pieces,
                              std::shared_ptr<ExchangeControl> control);

// Runs the exchange on a worker thread and hands the response to the message thread.
// The completion must check that whatever it touches still exists (for the editor, go
// through its EditorHandle). When no worker can be started the completion still
// arrives, with status 0, so a waiting state is always left.
void startExchange (HttpRequest request, ExchangeLimits limits,
                    std::function<void (HttpResponse)> completionOnMessageThread);

// The same, for an answer that may come as an event stream: pieces runs on the worker
// as the body arrives, and control can end the exchange early.
void startExchange (HttpRequest request, ExchangeLimits limits, BodyPieces piecesOnWorker,
                    std::shared_ptr<ExchangeControl> control,
                    std::function<void (HttpResponse)> completionOnMessageThread);

// The same for work that does more than one exchange in a row (a web search before the
// AI request): task runs on a tracked worker and its result reaches the message thread
// the same way. Exchanges inside task are called off with the others.
void startExchangeTask (std::function<HttpResponse()> task,
                        std::function<void (HttpResponse)> completionOnMessageThread);

// Ends every running exchange at once (each completes as status 0) and waits for its
// worker. The last plug-in instance calls it as it goes; it also runs when the code is unloaded.
void callOffAllExchanges();

// Runs work on a worker thread that is tracked like the exchanges' (joined when the
// plug-in's code is unloaded), for work that is not one exchange: the preset scan, or a
// search followed by a request. Long work must stop by itself when asked (an exchange
// inside it is called off with the others). False when no thread could be started.
bool launchTrackedWorker (std::function<void()> work);

// The same for a provider request; the completion gets the request's provider back.
void startProviderRequest (
    ProviderRequest request, ExchangeLimits limits,
    std::function<void (int statusCode, juce::String responseText, AIProvider provider)> completionOnMessageThread);
} // namespace ai
