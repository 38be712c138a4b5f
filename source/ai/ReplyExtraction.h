#pragma once

#include "ai/ProviderErrors.h"
#include "settings/AIProvider.h"

// Taking the answer out of a provider's reply, and what a finished request reports.
namespace ai
{
// The answer text, or exactly "Error: Could not parse response" when the reply does not
// have the provider's answer shape. Only text is collected: OpenAI's message content
// (or its refusal when the content is null), Anthropic's "text" blocks joined in order
// (thinking and tool blocks skipped), Google's first candidate's parts joined in order
// (parts marked "thought" skipped). Error objects in the reply are not read.
juce::String extractAIResponse (const juce::String& responseText, AIProvider provider);

extern const char* const parseFailureText; // "Error: Could not parse response"

// An answer that the model or the provider held back although the exchange succeeded:
// the model declined (Anthropic's "refusal" stop reason, OpenAI's "refusal"), or the
// provider blocked the answer (OpenAI's "content_filter", a Google safety finish reason)
// or the question itself (Google's prompt feedback).
struct Withholding
{
    enum class Kind
    {
        none,
        declined,
        answerBlocked,
        requestBlocked
    };

    Kind kind = Kind::none;
    juce::String reason; // the provider's own word for it ("SAFETY"), when it names one

    bool isWithheld() const noexcept { return kind != Kind::none; }
    bool operator== (const Withholding& other) const { return kind == other.kind && reason == other.reason; }
};

// What a whole reply says about that.
Withholding withholdingIn (const juce::String& responseText, AIProvider provider);

// The reason as it may appear in the chat: the provider's word, cut to letters, digits,
// "_", "-" and "." and to 40 characters, so a hostile server cannot write the chat.
juce::String withholdingReason (const juce::var& value);

// Whether a Google finish reason means the answer was blocked rather than finished.
bool isGoogleBlockingFinish (const juce::String& finishReason);

// The chat's words for it, after whatever text did arrive: "The model declined to
// answer.", "The provider blocked the answer (SAFETY)." or "The provider blocked the
// request (SAFETY)." (without the brackets when no reason is named).
juce::String withholdingNotice (const Withholding& withholding);

// The OpenAI choice that is the answer: the one whose "index" is 0 (a server may send
// the choices of several in any order), or the first when none carries an index.
const juce::var* openAIAnswerChoice (const juce::var& choices);

// The two places a finished request shows up: the status label and one "assistant"
// chat message.
struct CompletionReport
{
    juce::String statusText;
    juce::String chatText;
    bool isAnalysis = false;

    bool operator== (const CompletionReport& other) const
    {
        return statusText == other.statusText && chatText == other.chatText && isAnalysis == other.isAnalysis;
    }
};

// Success needs status 200 and a non-empty reply; anything else reports the status
// code ("Error: 401" / "API Error (code 401)"), followed in the chat by the provider's
// own message from its error body and what to do (apiErrorReport). Image answers
// are never marked as a structured mix analysis. A withheld answer reads "Declined" or
// "Blocked", with what text arrived followed by the notice.
CompletionReport reportCompletion (int statusCode, const juce::String& responseText, AIProvider provider,
                                   bool isImageRequest, const ErrorContext& context = {});

// The report of an answer that was held back, given the text that arrived.
CompletionReport reportWithheld (const juce::String& textSoFar, const Withholding& withholding);
} // namespace ai
