#pragma once

#include "ai/HttpExchange.h"
#include "ai/StreamedAnswer.h"

// A provider request whose answer is shown while it arrives. It runs through the one
// HTTP exchange; the events are taken apart on the exchange's worker, and the message
// thread gets the answer so far, then how the exchange ended.
namespace ai
{
// One streamed body as the exchange's worker receives it: the pieces in the order they
// arrive (cut anywhere), then how the exchange ended.
class StreamedBody
{
public:
    explicit StreamedBody (AIProvider provider);

    // True when the answer grew.
    bool takePiece (const char* bytes, size_t size);

    // Takes the event still open when the body was streamed, and reports the turn.
    StreamedReply finish (const HttpResponse& response);

    const StreamedAnswer& answer() const noexcept { return streamedAnswer; }

private:
    AIProvider provider;
    ServerSentEvents events;
    StreamedAnswer streamedAnswer;
};

struct StreamedRequestCallbacks
{
    // Message thread, each time the answer has grown: the whole text so far. When text
    // arrives faster than the message thread takes it, the updates merge into one.
    std::function<void (const juce::String& answerSoFar)> onAnswerSoFar;

    // Message thread, once, after the last onAnswerSoFar.
    std::function<void (const StreamedReply& reply)> onFinished;
};

// Returns the control that stops the exchange. The callbacks must check that whatever
// they touch still exists (for the editor, go through its EditorHandle).
std::shared_ptr<ExchangeControl> startStreamedProviderRequest (ProviderRequest request, ExchangeLimits limits,
                                                               StreamedRequestCallbacks callbacks);
} // namespace ai
