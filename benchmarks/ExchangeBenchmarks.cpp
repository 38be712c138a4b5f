#include "ai/FakeProviderServer.h"
#include "ai/StreamedRequest.h"

#include <benchmark/benchmark.h>

namespace
{
namespace replies = testing_support::provider_replies;

// An OpenAI answer of about the given size, every event of it in one write: what a fast
// local server sends when the whole answer is ready before the client reads.
std::string eventStreamOf (size_t bytes)
{
    std::vector<juce::String> pieces;
    size_t total = 0;
    while (total < bytes)
    {
        pieces.push_back ("Cut 2 dB at 250 Hz on bus " + juce::String ((int) pieces.size()) + ". ");
        total += 190; // about one event's length
    }

    std::string stream;
    for (const auto& event : replies::openAIStream (pieces))
        stream += event;
    return stream;
}

// The transfer and the event parser alone: what the exchange itself costs.
void BM_EventStreamDeliveredAtOnce_EventsOnly (benchmark::State& state)
{
    testing_support::FakeProviderServer server;
    const auto stream = eventStreamOf ((size_t) state.range (0));

    testing_support::FakeProviderServer::Reply reply;
    reply.events = { stream };
    server.replyWith (reply);

    const auto endpoint = ai::resolveEndpoint (AIProvider::OpenAI, { server.baseUrl(), "" });
    const auto request = ai::toHttpRequest (ai::composeStreamedConversationRequest (endpoint, "k", "SYS", {}, "Hi"));

    size_t events = 0, pieces = 0;
    for (auto _ : state)
    {
        ai::ServerSentEvents parser;
        events = 0;
        pieces = 0;
        const auto response = ai::performExchange (
            request, { 60000, 600000 },
            [&] (const char* bytes, size_t size)
            {
                ++pieces;
                events += parser.feed (bytes, size).size();
            },
            nullptr);
        events += parser.finish().size();
        if (response.statusCode != 200)
            state.SkipWithError ("the stream did not arrive whole");
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) stream.size());
    state.counters["stream_bytes"] = (double) stream.size();
    state.counters["events"] = (double) events;
    state.counters["pieces"] = (double) pieces;
}
BENCHMARK (BM_EventStreamDeliveredAtOnce_EventsOnly)
    ->Arg (16 << 10)
    ->Arg (64 << 10)
    ->Arg (256 << 10)
    ->Arg (1 << 20)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

// The exchange's whole work on one streamed answer, from the loopback connection to the
// answer text, on the calling thread: the HTTP transfer, the event parser, each
// provider event's JSON and the copy of the answer so far that goes to the message thread.
void BM_EventStreamDeliveredAtOnce (benchmark::State& state)
{
    testing_support::FakeProviderServer server;
    const auto stream = eventStreamOf ((size_t) state.range (0));

    testing_support::FakeProviderServer::Reply reply;
    reply.events = { stream };
    server.replyWith (reply);

    const auto endpoint = ai::resolveEndpoint (AIProvider::OpenAI, { server.baseUrl(), "" });
    const auto request = ai::toHttpRequest (ai::composeStreamedConversationRequest (endpoint, "k", "SYS", {}, "Hi"));

    size_t answerLength = 0;
    for (auto _ : state)
    {
        ai::StreamedBody body (AIProvider::OpenAI);
        juce::String answerSoFar;
        const auto response = ai::performExchange (
            request, { 60000, 600000 },
            [&] (const char* bytes, size_t size)
            {
                if (body.takePiece (bytes, size))
                    answerSoFar = body.answer().text();
            },
            nullptr);

        const auto finished = body.finish (response);
        if (! finished.complete || finished.statusCode != 200)
            state.SkipWithError ("the stream did not arrive whole");

        answerLength = (size_t) finished.answer.length();
        benchmark::DoNotOptimize (answerSoFar);
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) stream.size());
    state.counters["stream_bytes"] = (double) stream.size();
    state.counters["answer_chars"] = (double) answerLength;
}
BENCHMARK (BM_EventStreamDeliveredAtOnce)
    ->Arg (16 << 10)
    ->Arg (64 << 10)
    ->Arg (256 << 10)
    ->Arg (1 << 20)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
}
