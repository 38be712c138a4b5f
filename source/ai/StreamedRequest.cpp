#include "ai/StreamedRequest.h"

#include <mutex>

namespace ai
{
namespace
{
    // Written only on the exchange's worker while it runs; read by the completion,
    // which the worker posts after its last write.
    struct StreamState
    {
        explicit StreamState (AIProvider provider) : answer (provider) {}

        ServerSentEvents events;
        StreamedAnswer answer;
    };

    // The newest answer text waiting for the message thread, with at most one delivery
    // posted at a time.
    struct Mailbox
    {
        std::mutex mutex;
        juce::String latest;
        bool deliveryPosted = false;
    };
}

std::shared_ptr<ExchangeControl> startStreamedProviderRequest (ProviderRequest request,
                                                               ExchangeLimits limits,
                                                               StreamedRequestCallbacks callbacks)
{
    const auto provider = request.provider;
    auto control = std::make_shared<ExchangeControl>();
    auto state = std::make_shared<StreamState> (provider);
    auto mailbox = std::make_shared<Mailbox>();
    auto onAnswerSoFar = std::make_shared<std::function<void (const juce::String&)>> (std::move (callbacks.onAnswerSoFar));

    auto pieces = [state, mailbox, onAnswerSoFar] (const char* bytes, size_t size)
    {
        bool grew = false;
        for (const auto& event : state->events.feed (bytes, size))
            grew = state->answer.take (event) || grew;

        if (! grew)
            return;

        const std::lock_guard<std::mutex> lock (mailbox->mutex);
        mailbox->latest = state->answer.text();

        if (std::exchange (mailbox->deliveryPosted, true))
            return;

        juce::MessageManager::callAsync ([mailbox, onAnswerSoFar]
                                         {
                                             juce::String text;
                                             {
                                                 const std::lock_guard<std::mutex> innerLock (mailbox->mutex);
                                                 text = mailbox->latest;
                                                 mailbox->deliveryPosted = false;
                                             }

                                             if (*onAnswerSoFar)
                                                 (*onAnswerSoFar) (text);
                                         });
    };

    auto finished = [state, provider, onFinished = std::move (callbacks.onFinished)] (HttpResponse response)
    {
        if (response.streamed)
            for (const auto& event : state->events.finish())
                state->answer.take (event);

        const auto& answer = state->answer;

        StreamedReply reply;
        reply.provider = provider;
        reply.statusCode = response.statusCode;
        reply.streamed = response.streamed;
        reply.responseText = response.text;
        reply.answer = answer.text();
        reply.answerHasText = answer.hasTextMember();
        reply.complete = answer.isComplete();
        reply.providerError = answer.hasError();
        reply.providerErrorCode = answer.errorCode();
        reply.stopped = response.stopped;

        // The provider had said its last word before the connection went.
        if (reply.streamed && reply.complete && ! reply.stopped && reply.statusCode == 0)
            reply.statusCode = 200;

        if (onFinished)
            onFinished (reply);
    };

    startExchange (toHttpRequest (request), limits, std::move (pieces), control, std::move (finished));
    return control;
}
} // namespace ai
