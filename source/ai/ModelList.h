#pragma once

#include "ai/HttpExchange.h"

// The models a provider offers, for the model choice of the provider settings:
// OpenAI and Anthropic "GET /v1/models", Google "GET /v1beta/models".
namespace ai
{
struct ModelListResult
{
    int statusCode = 0;
    juce::StringArray models;   // empty when the list could not be had
};

HttpRequest modelListRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey);

// Model ids from the provider's reply, sorted, without duplicates. Google lists only
// models that answer generateContent, without their "models/" prefix.
juce::StringArray parseModelList (const juce::String& responseText, AIProvider provider);

// Blocking; from a worker thread only.
ModelListResult fetchModelList (const ProviderEndpoint& endpoint,
                                const juce::String& apiKey,
                                ExchangeLimits limits = ExchangeLimits::forModelList());

void startModelListFetch (const ProviderEndpoint& endpoint,
                          const juce::String& apiKey,
                          std::function<void (ModelListResult)> completionOnMessageThread,
                          ExchangeLimits limits = ExchangeLimits::forModelList());

// What the model choice offers: the fetched ids, with the model the user typed or chose
// kept first when the list lacks it (or could not be had at all).
juce::StringArray modelChoices (const juce::StringArray& fetched, const juce::String& currentModel);
} // namespace ai
