#pragma once

#include <juce_core/juce_core.h>

// What a failed request tells the user: the provider's own words from its error body,
// and what to do about it. The chat's report keeps its first line, "API Error (code N)",
// and adds these below it:
//
//   API Error (code 401)
//   The provider says: "Incorrect API key provided: [key hidden]."
//   The key was refused: check it in Settings.
namespace ai
{
// Where the request went and with which key, so the report can name the one and hide
// the other.
struct ErrorContext
{
    juce::String address; // the request's address; only its scheme, host and port are shown
    juce::String apiKey;
};

// The message of a provider's error body: OpenAI's and Google's {"error":{"message"}},
// Anthropic's {"type":"error","error":{"message"}}, Google's stream answer given whole
// ([{"error":{...}}]) and servers that send {"error":"text"}. Empty when there is none.
juce::String errorMessageIn (const juce::var& body);

// The message made fit for the chat: one line, its first sentence, at most
// maxErrorMessageLength characters, and nothing that looks like a key (the user's, or
// any word carrying a key's prefix: sk-, sk-ant-, AIza, or a long run of letters and
// digits) - a provider may echo the key it refused, and a hostile server anything.
juce::String readableErrorMessage (const juce::String& message, const juce::String& apiKey);

constexpr int maxErrorMessageLength = 160;
extern const char* const hiddenKeyText; // "[key hidden]"

// Scheme, host and port of an address: "http://127.0.0.1:8080".
juce::String shownAddress (const juce::String& address);

// What to do after an error with this status: 401/403 the key, 429 rate limit or credit,
// 500-599 the provider is busy; 0 names the address it could not reach (and asks about
// the local server for an address on this computer or the local network). Empty when
// there is nothing better to say than the provider's message.
juce::String errorAction (int statusCode, const ErrorContext& context);

// The status an error's name stands for when no HTTP status comes with it (an error
// event in the middle of a stream): Anthropic's error types, OpenAI's error codes and
// types. 0 when the name is not known.
int statusForErrorName (const juce::String& name);

// The whole chat report: "API Error (code N)", then the provider's message when there is
// one, then the action. reachedServer is false when no answer came at all (code 0
// means it could not be reached); true when the server answered and then broke off.
juce::String apiErrorReport (int statusCode, const juce::String& providerMessage, const ErrorContext& context,
                             bool reachedServer);

// apiErrorReport of a whole reply body (read for its error message).
juce::String apiErrorReportForReply (int statusCode, const juce::String& responseText, const ErrorContext& context);
} // namespace ai
