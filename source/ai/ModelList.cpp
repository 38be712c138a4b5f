#include "ai/ModelList.h"

#include "ai/ProviderJson.h"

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

HttpRequest modelListRequest (const ProviderEndpoint& endpoint, const juce::String& apiKey)
{
    return { "GET", endpoint.modelListUrl(), authorisationHeaders (endpoint.provider, apiKey), {} };
}

juce::StringArray parseModelList (const juce::String& responseText, AIProvider provider)
{
    auto models = ids (parseProviderJson (responseText), provider);
    models.trim();
    models.removeEmptyStrings();
    models.removeDuplicates (false);
    models.sortNatural();
    return models;
}

ModelListResult fetchModelList (const ProviderEndpoint& endpoint, const juce::String& apiKey, ExchangeLimits limits)
{
    const auto response = performExchange (modelListRequest (endpoint, apiKey), limits);

    if (response.statusCode != 200)
        return { response.statusCode, {} };

    return { response.statusCode, parseModelList (response.text, endpoint.provider) };
}

void startModelListFetch (const ProviderEndpoint& endpoint,
                          const juce::String& apiKey,
                          std::function<void (ModelListResult)> completionOnMessageThread,
                          ExchangeLimits limits)
{
    const auto provider = endpoint.provider;
    startExchange (modelListRequest (endpoint, apiKey), limits,
                   [provider, completion = std::move (completionOnMessageThread)] (HttpResponse response)
                   {
                       if (! completion)
                           return;

                       if (response.statusCode != 200)
                           completion ({ response.statusCode, {} });
                       else
                           completion ({ response.statusCode, parseModelList (response.text, provider) });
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
