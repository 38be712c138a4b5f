#pragma once

#include "ai/HttpExchange.h"

// The models a provider offers, for the model choice of the provider settings:
// OpenAI and Anthropic "GET /v1/models", Google "GET /v1beta/models".
namespace ai
{
struct ModelListResult
{
    int statusCode = 0;
    juce::StringArray models; // empty when the list could not be had
};

// Far more than any service offers; a list that claims more is cut there.
constexpr int maxListedModels = 10000;

// A service may hand its list out a page at a time; a server that never stops handing
// out pages is not followed beyond this many.
constexpr int maxModelListPages = 100;

// The first page's request, or, with a page mark from the previous page, the next one's
// (Anthropic "after_id", Google "pageToken").
HttpRequest modelListRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                              const juce::String& pageMark = {});

// One page of the list: the ids in it (as parseModelList reads them, but in the reply's
// order) and the mark of the next page, empty after the last (Anthropic's "last_id" when
// "has_more" is true, Google's "nextPageToken").
struct ModelListPage
{
    juce::StringArray models;
    juce::String nextPageMark;
};

ModelListPage parseModelListPage (const juce::String& responseText, AIProvider provider);

// Model ids from the provider's reply, sorted, without duplicates and blanks, at most
// maxListedModels. Google lists only models that answer generateContent, without their
// "models/" prefix.
juce::StringArray parseModelList (const juce::String& responseText, AIProvider provider);

// The ids of every page, sorted, without duplicates and blanks, at most maxListedModels.
juce::StringArray tidyModelList (const juce::StringArray& ids);

// Blocking; from a worker thread only. Follows the pages within the limits' one overall
// time limit; a page that fails ends the fetch with its status and what came before.
ModelListResult fetchModelList (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                                ExchangeLimits limits = ExchangeLimits::forModelList());

// The same on a worker; the list is read there too, and the result reaches the
// message thread.
void startModelListFetch (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                          std::function<void (ModelListResult)> completionOnMessageThread,
                          ExchangeLimits limits = ExchangeLimits::forModelList());

// What the model choice offers: the fetched ids, with the model the user typed or chose
// kept first when the list lacks it (or could not be had at all).
juce::StringArray modelChoices (const juce::StringArray& fetched, const juce::String& currentModel);
} // namespace ai
