#pragma once

#include "ai/HttpExchange.h"
#include "ai/ProviderErrors.h"
#include "presets/PresetInfo.h"

#include <functional>
#include <optional>
#include <vector>

// "Recommend Preset": which of the user's own presets of one instrument suit the target
// style, asked of the user's AI provider after a web search for background.
namespace presets
{
// The first 150 presets of the instrument as "- name" lines ("- name (category)" where
// the folders give one), in natural order by category, then name ("Kit 2" before
// "Kit 10"), and a last line "... and N more" when there are more.
juce::String presetListText (const std::vector<PresetInfo>& presets, const juce::String& instrument);

// Why a click cannot start a recommendation, as the assistant's chat message; nothing
// when it can.
std::optional<juce::String> recommendationRefusal (const std::vector<PresetInfo>& presets,
                                                   const juce::String& selectedInstrument);

// The user's request as the chat shows it.
juce::String recommendationRequestText (const juce::String& instrument, const juce::String& styleName);

// The question sent after the system prompt.
extern const char* const recommendationQuestion; // "Which presets from my list do you recommend?"

// The research block appears only when the search found something; without it the
// prompt says nothing of research.
juce::String recommendationSystemPrompt (const juce::String& instrument, const juce::String& styleName,
                                         const juce::String& presetList, const juce::String& research);

// Everything the worker needs, copied on the message thread at the click.
struct RecommendationJob
{
    ai::ProviderEndpoint endpoint;
    juce::String apiKey;
    juce::String instrument;
    juce::String styleName;
    juce::String presetList;
};

struct RecommendationOutcome
{
    int statusCode = 0;
    juce::String responseText;
    juce::String research;
    AIProvider provider = AIProvider::OpenAI;
};

// Blocking, for a worker: research (the preset research text for instrument and style;
// empty when the search failed or found nothing), then onResearched, then the request to
// the job's provider through the one exchange.
RecommendationOutcome runRecommendation (
    const RecommendationJob& job,
    const std::function<juce::String (const juce::String& instrument, const juce::String& styleName)>& research,
    const std::function<void()>& onResearched,
    const ai::ExchangeLimits& limits = ai::ExchangeLimits::forConversation());

struct RecommendationReport
{
    juce::String statusText;
    juce::String chatText;

    // An answer came: the status line is recommendationsStatusText of the instrument.
    bool answered = false;

    bool operator== (const RecommendationReport& other) const
    {
        return statusText == other.statusText && chatText == other.chatText;
    }
};

// What the status line and the chat show for a finished recommendation. The status line
// names the instrument selected when the answer arrives.
// An error reads as the chat's other error reports (ai::apiErrorReport).
RecommendationReport reportRecommendation (const RecommendationOutcome& outcome,
                                           const juce::String& selectedInstrumentNow,
                                           const ai::ErrorContext& context = {});

// "<instrument> recommendations"
juce::String recommendationsStatusText (const juce::String& instrument);
} // namespace presets
