/*
 * Runs one MIDI generation on the calling thread: an optional style search that extends the system
 * prompt, then one provider request carrying only the request sentence, then the reading of its
 * reply into the outcome.
 */
#include "midi/MidiGenerationRun.h"

#include "ai/ProviderRequest.h"
#include "ai/WebSearch.h"

namespace midi
{
const char* const researchingStyleStatus = "Researching style...";
const char* const generatingMidiStatus = "Generating MIDI...";

GenerationOutcome runGeneration (const GenerationJob& job, const std::function<void (const juce::String&)>& onStatus,
                                 const ai::ExchangeLimits& limits)
{
    GenerationOutcome outcome;
    auto systemPrompt = buildMidiSystemPrompt (job.styleName);

    const auto styleReference = findStyleReference (job.request);
    // A key that is blank after trimming skips the search and both status calls, so the prompt
    // stays the fixed one.
    if (styleReference.isNotEmpty() && job.webSearchKey.trim().isNotEmpty())
    {
        if (onStatus)
            onStatus (researchingStyleStatus);

        const auto response =
            ai::performWebSearch (ai::styleSearchQuery (styleReference), job.webSearchKey, job.webSearchBaseUrl);
        // The research text is stored whatever the search returned, so it may be empty after a
        // failed or fruitless search.
        outcome.research = ai::formatStyleResearch (styleReference, response);
        systemPrompt = withStyleResearch (systemPrompt, styleReference, outcome.research);

        if (onStatus)
            onStatus (generatingMidiStatus);
    }

    const auto request = ai::composeConversationRequest (job.endpoint, job.apiKey, systemPrompt, {}, job.request);
    const auto response = ai::performExchange (ai::toHttpRequest (request), limits);

    outcome.statusCode = response.statusCode;
    // The reply is read with the provider the composed request used, and errors get the endpoint's
    // chat URL and the key as context.
    outcome.reply = interpretMidiReply (response.statusCode, response.text, request.provider,
                                        { job.endpoint.chatUrl(), job.apiKey });
    return outcome;
}
} // namespace midi
