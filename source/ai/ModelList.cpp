#include "ai/ModelList.h"

#include "ai/ProviderJson.h"

#include <unordered_set>

namespace ai
{
namespace
{
    bool answersGenerateContent (const juce::var& model)
    {
        // Older replies omit the list of methods; keep those rather than lose them.
        if (! model.hasProperty ("supportedGenerationMethods"))
            return true;

        if (const auto* methods = model["supportedGenerationMethods"].getArray())
            return methods->contains ("generateContent");

        return false;
    }

    juce::StringArray ids (const juce::var& reply, AIProvider provider)
    {
        juce::StringArray result;

        const char* listMember = provider == AIProvider::Google ? "models" : "data";
        const auto* entries = reply[listMember].getArray();
        if (entries == nullptr)
            return result;

        for (const auto& entry : *entries)
        {
            if (result.size() >= maxListedModels)
                break;

            if (provider == AIProvider::Google)
            {
                if (! answersGenerateContent (entry))
                    continue;

                const auto name = entry["name"].toString();
                result.add (name.startsWith ("models/") ? name.substring (7) : name);
            }
            else
            {
                result.add (entry["id"].toString());
            }
        }

        return result;
    }
}

HttpRequest modelListRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                              const juce::String& pageMark)
{
    auto url = endpoint.modelListUrl();

    if (pageMark.isNotEmpty())
    {
        const auto* parameter = endpoint.provider == AIProvider::Google ? "pageToken=" : "after_id=";
        url << (url.contains ("?") ? "&" : "?") << parameter << juce::URL::addEscapeChars (pageMark, true);
    }

    return { "GET", url, authorisationHeaders (endpoint.provider, apiKey), {} };
}

ModelListPage parseModelListPage (const juce::String& responseText, AIProvider provider)
{
    const auto reply = parseProviderJson (responseText);

    ModelListPage page;
    page.models = ids (reply, provider);

    if (provider == AIProvider::Google)
        page.nextPageMark = reply["nextPageToken"].isString() ? reply["nextPageToken"].toString() : juce::String();
    else if (provider == AIProvider::Anthropic && static_cast<bool> (reply["has_more"]) && reply["last_id"].isString())
        page.nextPageMark = reply["last_id"].toString();

    return page;
}

juce::StringArray tidyModelList (const juce::StringArray& ids)
{
    // StringArray::removeDuplicates compares every id with every other: 40,000 ids
    // took 18 s. A hash set keeps the first of each in one pass.
    std::unordered_set<juce::String> seen;
    seen.reserve ((size_t) juce::jmin (ids.size(), maxListedModels));

    juce::StringArray models;
    for (const auto& id : ids)
    {
        if (models.size() >= maxListedModels)
            break;

        const auto trimmed = id.trim();
        if (trimmed.isNotEmpty() && seen.insert (trimmed).second)
            models.add (trimmed);
    }

    models.sortNatural();
    return models;
}

juce::StringArray parseModelList (const juce::String& responseText, AIProvider provider)
{
    return tidyModelList (parseModelListPage (responseText, provider).models);
}

ModelListResult fetchModelList (const ProviderEndpoint& endpoint, const juce::String& apiKey, ExchangeLimits limits)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limits.overallLimitMs;

    juce::StringArray all;
    juce::String pageMark;
    std::unordered_set<juce::String> marksSeen;

    for (int page = 0; page < maxModelListPages; ++page)
    {
        const auto remainingMs = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
        if (remainingMs <= 0)
            return { 0, tidyModelList (all) };

        auto pageLimits = limits;
        pageLimits.overallLimitMs = remainingMs;
        pageLimits.connectionTimeoutMs = juce::jmin (limits.connectionTimeoutMs, remainingMs);

        const auto response = performExchange (modelListRequest (endpoint, apiKey, pageMark), pageLimits);
        if (response.statusCode != 200)
            return { response.statusCode, tidyModelList (all) };

        const auto read = parseModelListPage (response.text, endpoint.provider);
        all.addArray (read.models);

        // A page that names no next one, or one already asked for, is the last.
        if (read.nextPageMark.isEmpty() || all.size() >= maxListedModels
            || ! marksSeen.insert (read.nextPageMark).second)
            break;

        pageMark = read.nextPageMark;
    }

    return { 200, tidyModelList (all) };
}

void startModelListFetch (const ProviderEndpoint& endpoint, const juce::String& apiKey,
                          std::function<void (ModelListResult)> completionOnMessageThread, ExchangeLimits limits)
{
    // The worker's task hands its list over here; the completion reads it after the task
    // has returned.
    auto result = std::make_shared<ModelListResult>();

    startExchangeTask (
        [endpoint, apiKey, limits, result]
        {
            *result = fetchModelList (endpoint, apiKey, limits);
            return HttpResponse { result->statusCode, {} };
        },
        [result, completion = std::move (completionOnMessageThread)] (HttpResponse)
        {
            // When no worker could be started the task never ran: status 0, no list.
            if (completion)
                completion (std::move (*result));
        });
}

juce::StringArray modelChoices (const juce::StringArray& fetched, const juce::String& currentModel)
{
    auto choices = fetched;
    const auto current = currentModel.trim();

    if (current.isNotEmpty() && ! choices.contains (current))
        choices.insert (0, current);

    return choices;
}
} // namespace ai
