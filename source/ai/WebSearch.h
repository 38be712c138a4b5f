#pragma once

#include "ai/HttpExchange.h"

// The web search that gives the AI background before a MIDI clip or a preset
// recommendation: one query to the search service's JSON interface, whose summary
// answer and first results become a plain-text research block for a system prompt.
//
// The service key is the user's own (optional) setting. It travels in an
// "Authorization: Bearer" header, never in the body; without a key there is no search.
namespace ai
{
extern const char* const defaultWebSearchBaseUrl; // "https://api.tavily.com"

// What the search sends and how long it may take.
struct WebSearchQuery
{
    juce::String query;
    int maxResults = 3;
    int connectionTimeoutMs = 10000;
};

// The two callers' settings.
WebSearchQuery styleSearchQuery (const juce::String& styleWord);
WebSearchQuery presetSearchQuery (const juce::String& instrument, const juce::String& styleName);

// One line of JSON: query, search_depth, include_answer, max_results, in that order,
// a space after each colon and none after the commas.
juce::String buildWebSearchBody (const juce::String& query, int maxResults);

// POST to "<base>/search"; an empty base address means the service's own host.
HttpRequest makeWebSearchRequest (const WebSearchQuery& query, const juce::String& searchKey,
                                  const juce::String& baseUrl);

// The parsed reply when the status is exactly 200 and the body is a JSON object;
// otherwise a void var.
juce::var parseWebSearchResponse (const HttpResponse& response);

// Blocking: call it on a worker, never on the message thread. A void var when there is
// no key or the search failed; the caller then carries on without research.
juce::var performWebSearch (const juce::String& query, int maxResults, int connectionTimeoutMs,
                            const juce::String& searchKey, const juce::String& baseUrl);
juce::var performWebSearch (const WebSearchQuery& query, const juce::String& searchKey, const juce::String& baseUrl);

// "## <style> Style Research" with the answer, then "Source n: " lines of the first two
// results' content (500 characters each at most). Empty for a void response.
juce::String formatStyleResearch (const juce::String& styleWord, const juce::var& response);

// "=== Web Research Summary ===" with the answer, then "=== Relevant Sources ===" with
// the first three results' titles and content (300 characters, then "..."). Empty for a
// void response.
juce::String formatPresetResearch (const juce::var& response);
} // namespace ai
