#pragma once

#include <string>

#include "ai/ProviderErrors.h"
#include "ai/ReplyExtraction.h"
#include "ai/ServerSentEvents.h"

// A provider's answer as it arrives in server-sent events, one event at a time, and what
// the chat reports once the exchange has ended.
//
// OpenAI and servers that speak its protocol: "data:" objects whose choice with index 0
// carries "content" (and "refusal", which marks the answer declined) in its delta;
// reasoning ("reasoning_content", "reasoning") is not answer text; "data: [DONE]" or a
// finish_reason ends the answer ("content_filter": blocked).
// Anthropic: "content_block_delta" events with a "text_delta" (thinking and signature
// deltas are not answer text); a "message_delta" may name the stop reason ("refusal":
// declined); "message_stop" ends it; an "error" event breaks it off.
// Google: every event is a whole reply of the non-streamed shape holding the next piece;
// parts marked "thought" are reasoning; a finishReason ends the answer (a safety reason:
// blocked), and so does prompt feedback with a block reason (the question was blocked).
namespace ai
{
class StreamedAnswer
{
public:
    explicit StreamedAnswer (AIProvider provider);

    // Takes one event; true when it added answer text (an empty piece adds none).
    bool take (const ServerSentEvents::Event& event);

    // The answer so far. Pieces gather as bytes and become text only when asked for: a
    // juce::String grows to the exact size and looks for its end on every append, so a
    // long answer gathered in it directly costs time that grows with its square.
    const juce::String& text() const;

    // The provider said the answer is finished.
    bool isComplete() const noexcept { return complete; }

    // The provider reported an error inside the stream; errorCode is the HTTP status it
    // stands for (0 when the report names none).
    bool hasError() const noexcept { return failed; }
    int errorCode() const noexcept { return code; }

    // The provider's own words about that error, as it sent them (empty when none).
    const juce::String& errorMessage() const noexcept { return errorText; }

    // Whether any piece of answer text (even an empty one) arrived.
    bool hasTextMember() const noexcept { return sawText; }

    // Whether the model declined or the provider blocked the answer or the question.
    const Withholding& withholding() const noexcept { return withheld; }

private:
    void takeOpenAI (const juce::var& data);
    void takeAnthropic (const juce::String& type, const juce::var& data);
    void takeGoogle (const juce::var& data);
    void fail (int statusCode, const juce::var& error);
    void append (const juce::String& piece);

    AIProvider provider;
    std::string answerBytes;
    mutable juce::String answer;
    mutable bool answerBehind = false;
    bool complete = false;
    bool failed = false;
    bool sawText = false;
    int code = 0;
    juce::String errorText;
    Withholding withheld;
};

// How one streamed exchange ended, as the completion sees it.
struct StreamedReply
{
    AIProvider provider = AIProvider::OpenAI;
    int statusCode = 0;         // 0: no answer, or broken off / ended by the time limit
    bool streamed = false;      // the server answered with an event stream
    juce::String responseText;  // the whole body, when it was not streamed
    juce::String answer;        // what arrived of a streamed answer
    bool answerHasText = false; // a text piece arrived, even an empty one
    bool complete = false;
    bool providerError = false;
    int providerErrorCode = 0;
    juce::String providerErrorMessage; // the provider's words about it, unfiltered
    bool stopped = false;              // the user (or the window's closing) ended it
    Withholding withholding;           // the model declined or the provider blocked it
    ErrorContext context;              // where it went, so an error report can name the address and hide the key
};

extern const char* const stoppedMark; // "*(stopped)*", on its own line after the text

// The status line and the one "assistant" message of a finished streamed turn. A
// complete stream reports exactly what the same answer given whole would; a stopped
// one keeps what arrived, marked; one broken off keeps what arrived and adds the error
// report; a complete one that was withheld keeps what arrived and says so. A reply that
// was not streamed is reported as ever.
CompletionReport reportStreamedCompletion (const StreamedReply& reply);
} // namespace ai
