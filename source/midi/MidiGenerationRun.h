#pragma once

#include "ai/HttpExchange.h"
#include "ai/ProviderProfiles.h"
#include "midi/MidiGenerationRequest.h"

#include <juce_core/juce_core.h>

#include <functional>

// "Generate MIDI" on its worker: the web research about a style the request names, then
// the one request of the clip to the user's provider, then the reading of its reply. The
// editor only starts it and shows what comes back.
namespace midi
{
// Everything the worker needs, copied on the message thread when the request starts:
// the settings may change while it runs.
struct GenerationJob
{
    ai::ProviderEndpoint endpoint;
    juce::String apiKey;
    juce::String request;          // the sentence the chat shows, sent as the one turn
    juce::String styleName;        // the style chosen in the window
    juce::String webSearchKey;     // blank: no research
    juce::String webSearchBaseUrl; // empty: the service's own
};

struct GenerationOutcome
{
    MidiReply reply;
    int statusCode = 0; // the AI request's; 0 when nothing came back

    // What the web research added to the prompt; empty when no search ran, or it failed
    // or found nothing.
    juce::String research;
};

// The status line while the research runs, and again once it is done.
extern const char* const researchingStyleStatus; // "Researching style..."
extern const char* const generatingMidiStatus;   // "Generating MIDI..."

// Blocking, for a worker. When the request names a style (findStyleReference) and a
// search key is set, onStatus hears researchingStyleStatus, the search runs, and then
// onStatus hears generatingMidiStatus; a failed search leaves the prompt as it was. The
// request then goes to the job's provider without the conversation (the answer must be
// JSON only), and its reply is read here, where it arrived.
GenerationOutcome runGeneration (const GenerationJob& job,
                                 const std::function<void (const juce::String& statusText)>& onStatus,
                                 const ai::ExchangeLimits& limits = ai::ExchangeLimits::forConversation());
} // namespace midi
