#include "ai/WebSearch.h"

#include "ai/ProviderJson.h"
#include "ai/ProviderProfiles.h"

namespace ai
{
const char* const defaultWebSearchBaseUrl = "https://api.tavily.com";

namespace
{
    juce::String textOf (const juce::var& object, const char* member)
    {
        const auto value = object[member];
        return value.isVoid() ? juce::String() : value.toString();
    }

    const juce::Array<juce::var>* resultsOf (const juce::var& response)
    {
        return response["results"].getArray();
    }
}

WebSearchQuery styleSearchQuery (const juce::String& styleWord)
{
    return { styleWord + " music style characteristics tempo rhythm melody production", 3, 10000 };
}

WebSearchQuery presetSearchQuery (const juce::String& instrument, const juce::String& styleName)
{
    return { instrument + " best presets for " + styleName + " music production", 5, 15000 };
}

juce::String buildWebSearchBody (const juce::String& query, int maxResults)
{
    return "{\"query\": " + juce::JSON::toString (juce::var (query)) + ",\"search_depth\": \"basic\""
        + ",\"include_answer\": true" + ",\"max_results\": " + juce::String (maxResults) + "}";
}

HttpRequest makeWebSearchRequest (const WebSearchQuery& query, const juce::String& searchKey,
                                  const juce::String& baseUrl)
{
    const auto typed = baseUrl.trim();
    const auto base = normalisedServiceAddress (typed.isNotEmpty() ? typed : juce::String (defaultWebSearchBaseUrl));

    return { "POST", base + "/search",
             "Authorization: Bearer " + headerSafeKey (searchKey) + "\r\nContent-Type: application/json",
             buildWebSearchBody (query.query, query.maxResults) };
}

juce::var parseWebSearchResponse (const HttpResponse& response)
{
    if (response.statusCode != 200)
        return {};

    // juce::var counts arrays as objects too.
    auto parsed = parseProviderJson (response.text);
    return parsed.getDynamicObject() != nullptr ? parsed : juce::var();
}

juce::var performWebSearch (const WebSearchQuery& query, const juce::String& searchKey, const juce::String& baseUrl)
{
    if (searchKey.trim().isEmpty())
        return {};

    return parseWebSearchResponse (performExchange (makeWebSearchRequest (query, searchKey, baseUrl),
                                                    ExchangeLimits::forWebSearch (query.connectionTimeoutMs)));
}

juce::var performWebSearch (const juce::String& query, int maxResults, int connectionTimeoutMs,
                            const juce::String& searchKey, const juce::String& baseUrl)
{
    return performWebSearch (WebSearchQuery { query, maxResults, connectionTimeoutMs }, searchKey, baseUrl);
}

juce::String formatStyleResearch (const juce::String& styleWord, const juce::var& response)
{
    if (response.getDynamicObject() == nullptr)
        return {};

    juce::String research;

    const auto answer = textOf (response, "answer");
    if (answer.isNotEmpty())
        research << "## " << styleWord << " Style Research\n" << answer << "\n\n";

    if (const auto* results = resultsOf (response))
    {
        for (int i = 0; i < juce::jmin (2, results->size()); ++i)
        {
            // An empty result keeps its number, so the sources stay numbered as found.
            const auto content = textOf (results->getReference (i), "content");
            if (content.isNotEmpty())
                research << "Source " << juce::String (i + 1) << ": " << content.substring (0, 500) << "\n";
        }
    }

    return research;
}

juce::String formatPresetResearch (const juce::var& response)
{
    if (response.getDynamicObject() == nullptr)
        return {};

    juce::String research;

    const auto answer = textOf (response, "answer");
    if (answer.isNotEmpty())
        research << "=== Web Research Summary ===\n" << answer << "\n\n";

    if (const auto* results = resultsOf (response))
    {
        research << "=== Relevant Sources ===\n";

        for (int i = 0; i < juce::jmin (3, results->size()); ++i)
        {
            const auto& result = results->getReference (i);
            auto content = textOf (result, "content");
            if (content.length() > 300)
                content = content.substring (0, 300) + "...";

            research << "- " << textOf (result, "title") << ": " << content << "\n\n";
        }
    }

    return research;
}
} // namespace ai
