/*
 * Builds and runs the request for preset recommendations: a refusal when nothing is selected or no
 * preset matches, a sorted and capped list of the instrument's presets, a prompt that grows with
 * optional web research, one blocking provider exchange, then status and chat texts from its
 * reply. runRecommendation only performs the exchange and keeps the raw reply;
 * reportRecommendation reads it afterwards, using the provider the outcome recorded.
 */
#include "presets/PresetRecommendation.h"

#include "ai/ProviderErrors.h"
#include "ai/ProviderRequest.h"
#include "ai/ReplyExtraction.h"

#include <algorithm>

namespace presets
{
namespace
{
    // Caps the preset lines a prompt carries; any beyond it are only counted.
    constexpr int presetsListed = 150;
}

const char* const recommendationQuestion = "Which presets from my list do you recommend?";

juce::String presetListText (const std::vector<PresetInfo>& presets, const juce::String& instrument)
{
    std::vector<const PresetInfo*> matching;
    for (const auto& preset : presets)
        if (preset.instrumentName == instrument)
            matching.push_back (&preset);

    // As a person reads a list ("Kit 2" before "Kit 10"), category by category, those
    // without one first.
    std::stable_sort (matching.begin(), matching.end(),
                      [] (const PresetInfo* a, const PresetInfo* b)
                      {
                          // compareNatural puts an empty category before any other, so presets
                          // without one come first; stable_sort keeps scan order among exact ties.
                          if (const auto byCategory = a->category.compareNatural (b->category); byCategory != 0)
                              return byCategory < 0;
                          return a->presetName.compareNatural (b->presetName) < 0;
                      });

    juce::String text;
    // At most 150 lines, each "- name" plus " (category)" when there is one, such as "- Warm Pad
    // (Pads)".
    for (size_t i = 0; i < std::min (matching.size(), (size_t) presetsListed); ++i)
    {
        text << "- " << matching[i]->presetName;
        if (matching[i]->category.isNotEmpty())
            text << " (" << matching[i]->category << ")";
        text << "\n";
    }

    // With 312 matches, 150 are listed and "... and 162 more" follows, so the model sees that the
    // list is cut.
    if (matching.size() > (size_t) presetsListed)
        text << "... and " << (int) (matching.size() - (size_t) presetsListed) << " more\n";

    return text;
}

std::optional<juce::String> recommendationRefusal (const std::vector<PresetInfo>& presets,
                                                   const juce::String& selectedInstrument)
{
    if (selectedInstrument.isEmpty())
        return juce::String ("Please select an instrument first using the dropdown above.");

    const auto hasPreset =
        std::any_of (presets.begin(), presets.end(),
                     [&] (const PresetInfo& preset) { return preset.instrumentName == selectedInstrument; });
    if (! hasPreset)
        return "No presets found for " + selectedInstrument;

    // No refusal: an instrument is selected and at least one preset names it exactly.
    return std::nullopt;
}

juce::String recommendationRequestText (const juce::String& instrument, const juce::String& styleName)
{
    return "Recommend a preset for " + instrument + " that fits the style: " + styleName;
}

juce::String recommendationSystemPrompt (const juce::String& instrument, const juce::String& styleName,
                                         const juce::String& presetList, const juce::String& research)
{
    juce::String prompt ("You are a music production expert helping recommend synth presets.\n\n");

    // The research block goes ahead of the preset list, and only when some research text arrived.
    if (research.isNotEmpty())
        prompt << "I searched the web for information about " << instrument << " presets for " << styleName
               << " style music. Here's what I found:\n\n"
               << research << "\n\n";

    // Without research the prompt must not send the model looking for what it never got.
    const bool researched = research.isNotEmpty();

    // Each research-only phrase is a ternary that yields an empty string without research, so one
    // chain builds both forms of the prompt.
    prompt
        << "The user has these presets available on their system for " << instrument << ":\n"
        << presetList << "\n\n"
        << (researched ? "Based on the web research AND the available presets, " : "Based on the available presets, ")
        << "recommend 3-5 specific presets from the user's list. "
        << "For each recommendation:\n"
        << "1. Name the exact preset from their list\n"
        << "2. Explain why it's good for " << styleName
        << (researched ? " based on what you learned from web research" : "") << "\n"
        << "3. Suggest how to use it (layer, tweak, etc.)\n\n"
        << (researched
                ? "If the web research mentions specific presets that match ones in the user's list, prioritize those. "
                : "")
        << "Be specific and practical.";

    return prompt;
}

RecommendationOutcome
runRecommendation (const RecommendationJob& job,
                   const std::function<juce::String (const juce::String&, const juce::String&)>& research,
                   const std::function<void()>& onResearched, const ai::ExchangeLimits& limits)
{
    RecommendationOutcome outcome;
    outcome.provider = job.endpoint.provider;

    // Without a research function the outcome's research stays empty and the prompt takes its
    // plain form.
    if (research)
        outcome.research = research (job.instrument, job.styleName);

    // onResearched fires whether or not research ran, so the caller's status step always comes
    // before the exchange.
    if (onResearched)
        onResearched();

    // The empty history and the fixed question send a single turn; instrument, style and preset
    // list travel in the system prompt.
    const auto request = ai::composeConversationRequest (
        job.endpoint, job.apiKey,
        recommendationSystemPrompt (job.instrument, job.styleName, job.presetList, outcome.research), {},
        recommendationQuestion);

    const auto response = ai::performExchange (ai::toHttpRequest (request), limits);
    outcome.statusCode = response.statusCode;
    outcome.responseText = response.text;
    return outcome;
}

RecommendationReport reportRecommendation (const RecommendationOutcome& outcome,
                                           const juce::String& selectedInstrumentNow, const ai::ErrorContext& context)
{
    // A non-200 status, or an empty body even with 200, is an error, and the status line shows the
    // code as returned.
    if (outcome.statusCode != 200 || outcome.responseText.isEmpty())
        return { "Error: " + juce::String (outcome.statusCode),
                 ai::apiErrorReportForReply (outcome.statusCode, outcome.responseText, context) };

    const auto answer = ai::extractAIResponse (outcome.responseText, outcome.provider);
    // extractAIResponse signals failure by returning parseFailureText, so that exact text is
    // compared.
    if (answer == ai::parseFailureText)
        return { "Parse error", "Error parsing response" };

    const juce::String prefix (outcome.research.isNotEmpty() ? "[Based on web research]\n\n" : "");
    // The status names the instrument passed in now, which may differ from the one the job ran
    // for.
    return { recommendationsStatusText (selectedInstrumentNow), prefix + answer, true };
}

juce::String recommendationsStatusText (const juce::String& instrument)
{
    return instrument + " recommendations";
}
} // namespace presets
