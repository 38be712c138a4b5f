// Cost of the chat as the conversation grows: every answer appends one message,
// which shows it and stores the whole history again. Run with a scratch trace file,
// e.g. QUORVANE_TRACE_FILE=/tmp/bench-trace.log xvfb-run -a build/benchmarks/QuorvaneBenchmarks

#include "TestSupport.h"
#include "ai/FakeProviderServer.h"
#include "ai/StreamedRequest.h"
#include "chat/ChatHistoryText.h"
#include "chat/ChatListComponent.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
std::vector<ChatMessage> conversation (int count)
{
    std::vector<ChatMessage> messages;
    messages.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        ChatMessage m;
        m.role = i % 2 == 0 ? "user" : "assistant";
        m.content = i % 2 == 0 ? "How do I make the chorus hit harder than the verse, message " + juce::String (i) + "?"
                               : "HEALTH: 7\nREC1: Boost 2-4 kHz by 2 dB on the chorus bus\nWHY1: Adds presence.\n"
                                 "DETAIL: The verse and the chorus share the same density and level, so the lift "
                                 "has to come from width, brightness and a fuller low end in the chorus.";
        messages.push_back (std::move (m));
    }

    return messages;
}

struct ScratchSettings
{
    ScratchSettings() { folder.createDirectory(); }
    ~ScratchSettings() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quorvane-bench", {}, false);
};

// One answer arriving in a chat that already holds N messages.
void BM_AppendToChat (benchmark::State& state)
{
    ScratchSettings settings;
    QuorvaneProcessor processor (settings.folder);
    processor.chatHistory = ChatHistoryText::serialise (conversation ((int) state.range (0)));
    QuorvaneEditor editor (processor);

    for (auto _ : state)
    {
        editor.appendToChat ("assistant", "Try a high-shelf of +1.5 dB at 10 kHz on the master.", false);

        state.PauseTiming();
        editor.chatMessages.pop_back();
        editor.chatList.rebuildFromHistory (editor.chatMessages);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_AppendToChat)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);

// Storing the history alone, the part of an append that still grows with N.
void BM_SerialiseHistory (benchmark::State& state)
{
    const auto messages = conversation ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (ChatHistoryText::serialise (messages));
}
BENCHMARK (BM_SerialiseHistory)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);

// Building every bubble from nothing: what each append would cost if the view
// were rebuilt whole, and what opening the window with a long chat costs.
void BM_RebuildAllBubbles (benchmark::State& state)
{
    const auto messages = conversation ((int) state.range (0));

    for (auto _ : state)
    {
        ChatListComponent list;
        list.setSize (526, 461);
        list.rebuildFromHistory (messages);
        benchmark::DoNotOptimize (list.getNumBubbles());
    }
}
BENCHMARK (BM_RebuildAllBubbles)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

// Reopening the window on a stored chat of N messages.
void BM_OpenEditorWithHistory (benchmark::State& state)
{
    ScratchSettings settings;
    QuorvaneProcessor processor (settings.folder);
    processor.chatHistory = ChatHistoryText::serialise (conversation ((int) state.range (0)));

    for (auto _ : state)
    {
        QuorvaneEditor editor (processor);
        benchmark::DoNotOptimize (editor.chatList.getNumBubbles());
    }
}
BENCHMARK (BM_OpenEditorWithHistory)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

// From a text event leaving the provider to its text standing in the answer's bubble:
// the loopback connection, JUCE's read, the event decoding on the exchange's worker, the
// hop to the message thread and the bubble's relayout, under a chat of 1,000 messages.
// Each event carries the time it was sent; the figures are over all events of a
// 200-event answer sent 10 ms apart.
void BM_TextEventToBubble (benchmark::State& state)
{
    namespace replies = testing_support::provider_replies;
    using Clock = std::chrono::steady_clock;

    testing_support::FakeProviderServer server;
    std::vector<juce::String> pieces;
    for (int i = 0; i < 200; ++i)
        pieces.push_back ("Cut 2 dB at 250 Hz on **bus " + juce::String (i) + "** [sent {sent-us}]\n");

    ChatListComponent list;
    list.setSize (526, 461);
    list.rebuildFromHistory (conversation (1000));

    std::vector<double> delaysMs;

    for (auto _ : state)
    {
        server.replyWith ({ 200, "", "", 0, false, {}, replies::anthropicStream (pieces), 10 });
        delaysMs.clear();
        bool done = false;

        const auto endpoint = ai::resolveEndpoint (AIProvider::Anthropic, { server.baseUrl(), "" });
        ai::startStreamedProviderRequest (
            ai::composeStreamedConversationRequest (endpoint, "k", "SYS", {}, "Hi"), { 5000, 60000 },
            { [&] (const juce::String& text)
              {
                  list.showPendingAnswer (text);
                  const auto shownAt =
                      std::chrono::duration_cast<std::chrono::microseconds> (Clock::now().time_since_epoch()).count();
                  const auto sentAt = text.fromLastOccurrenceOf ("[sent ", false, false).getLargeIntValue();
                  delaysMs.push_back ((double) (shownAt - sentAt) / 1000.0);
              },
              [&] (const ai::StreamedReply&)
              {
                  done = true;
              } });

        testing_support::pumpMessagesUntil ([&] { return done; }, 60000);
        list.removePendingAnswer();
    }

    std::sort (delaysMs.begin(), delaysMs.end());
    double sum = 0;
    for (auto d : delaysMs)
        sum += d;

    state.counters["events_shown"] = (double) delaysMs.size();
    state.counters["mean_ms"] = delaysMs.empty() ? 0.0 : sum / (double) delaysMs.size();
    state.counters["p95_ms"] = delaysMs.empty() ? 0.0 : delaysMs[(size_t) ((double) (delaysMs.size() - 1) * 0.95)];
    state.counters["max_ms"] = delaysMs.empty() ? 0.0 : delaysMs.back();
}
BENCHMARK (BM_TextEventToBubble)->Iterations (1)->Unit (benchmark::kMillisecond);
}
