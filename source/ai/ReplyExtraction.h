#pragma once

#include "processor/AIProvider.h"

// Taking the answer out of a provider's reply, and what a finished request reports.
namespace ai
{
// The answer text, or exactly "Error: Could not parse response" when the reply does not
// have the provider's answer shape. Only text is collected: OpenAI's message content
// (or its refusal when the content is null), Anthropic's "text" blocks joined in order
// (thinking and tool blocks skipped), Google's first candidate's parts joined in order
// (parts marked "thought" skipped). Error objects in the reply are not read.
juce::String extractAIResponse (const juce::String& responseText, AIProvider provider);

extern const char* const parseFailureText;  // "Error: Could not parse response"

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
// code ("Error: 401" / "API Error (code 401)") without showing the reply. Image answers
// are never marked as a structured mix analysis.
CompletionReport reportCompletion (int statusCode,
                                   const juce::String& responseText,
                                   AIProvider provider,
                                   bool isImageRequest);
} // namespace ai
