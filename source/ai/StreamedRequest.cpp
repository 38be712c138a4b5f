#include "ai/StreamedRequest.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace ai
{
StreamedBody::StreamedBody (AIProvider p) : provider (p), streamedAnswer (p)
{}

bool StreamedBody::takePiece (const char* bytes, size_t size)
{
    bool grew = false;
    for (const auto& event : events.feed (bytes, size))
        grew = streamedAnswer.take (event) || grew;

    return grew;
}

StreamedReply StreamedBody::finish (const HttpResponse& response)
{
    if (response.streamed)
        for (const auto& event : events.finish())
            streamedAnswer.take (event);

    StreamedReply reply;
    reply.provider = provider;
    reply.statusCode = response.statusCode;
    reply.streamed = response.streamed;
    reply.responseText = response.text;
    reply.answer = streamedAnswer.text();
    reply.answerHasText = streamedAnswer.hasTextMember();
    reply.complete = streamedAnswer.isComplete();
    reply.providerError = streamedAnswer.hasError();
    reply.providerErrorCode = streamedAnswer.errorCode();
    reply.providerErrorMessage = streamedAnswer.errorMessage();
    reply.stopped = response.stopped;
    reply.withholding = streamedAnswer.withholding();

    // The provider had said its last word before the connection went.
    if (reply.streamed && reply.complete && ! reply.stopped && reply.statusCode == 0)
        reply.statusCode = 200;

    return reply;
}

namespace
{
    // The newest answer text waiting for the message thread, with at most one delivery
    // posted at a time.
    struct Mailbox
    {
        std::mutex mutex;
        juce::String latest;
        bool deliveryPosted = false;
    };
}

std::shared_ptr<ExchangeControl> startStreamedProviderRequest (ProviderRequest request, ExchangeLimits limits,
                                                               StreamedRequestCallbacks callbacks)
{
    const auto provider = request.provider;
    auto control = std::make_shared<ExchangeControl>();
    // Written only on the exchange's worker while it runs; read by the completion,
    // which the worker posts after its last write.
    auto body = std::make_shared<StreamedBody> (provider);
    auto mailbox = std::make_shared<Mailbox>();
    auto onAnswerSoFar =
        std::make_shared<std::function<void (const juce::String&)>> (std::move (callbacks.onAnswerSoFar));

    auto pieces = [body, mailbox, onAnswerSoFar] (const char* bytes, size_t size)
    {
        if (! body->takePiece (bytes, size))
            return;

        const std::lock_guard<std::mutex> lock (mailbox->mutex);
        mailbox->latest = body->answer().text();

        if (std::exchange (mailbox->deliveryPosted, true))
            return;

        juce::MessageManager::callAsync (
            [mailbox, onAnswerSoFar]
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

    auto finished = [body, onFinished = std::move (callbacks.onFinished)] (HttpResponse response)
    {
        const auto reply = body->finish (response);

        if (onFinished)
            onFinished (reply);
    };

    startExchange (toHttpRequest (request), limits, std::move (pieces), control, std::move (finished));
    return control;
}
} // namespace ai
