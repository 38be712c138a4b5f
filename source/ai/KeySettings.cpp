#include "ai/KeySettings.h"

#include "ai/ProviderProfiles.h"

namespace ai
{
namespace
{
    constexpr AIProvider choiceOrder[] { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google };
}

juce::StringArray providerChoiceItems()
{
    juce::StringArray items;
    for (auto provider : choiceOrder)
        items.add (juce::String (profileFor (provider).displayName) + " - " + profileFor (provider).keyPageDomain);
    return items;
}

AIProvider providerForChoiceIndex (int index)
{
    if (index == 1)
        return AIProvider::Anthropic;
    if (index == 2)
        return AIProvider::Google;
    return AIProvider::OpenAI;
}

int choiceIndexFor (AIProvider provider)
{
    for (int i = 0; i < (int) std::size (choiceOrder); ++i)
        if (choiceOrder[i] == provider)
            return i;
    return 0;
}

ProviderService serviceToShow (AIProvider provider, const ProviderService& stored)
{
    const auto& profile = profileFor (provider);
    const auto address = stored.baseUrl.trim();
    const auto model = stored.model.trim();

    return { address.isNotEmpty() ? address : juce::String (profile.defaultBaseUrl),
             model.isNotEmpty() ? model : juce::String (profile.defaultModel) };
}

ProviderService serviceToStore (AIProvider provider, const ProviderService& typed)
{
    // Compared as the requests would use them, so "api.openai.com/v1/" is the default too.
    const auto defaults = resolveEndpoint (provider, {});
    const auto chosen = resolveEndpoint (provider, typed);

    ProviderService stored;
    if (typed.baseUrl.trim().isNotEmpty() && chosen.baseUrl != defaults.baseUrl)
        stored.baseUrl = typed.baseUrl.trim();
    if (typed.model.trim().isNotEmpty() && chosen.model != defaults.model)
        stored.model = typed.model.trim();
    return stored;
}

juce::String addressProblemIn (const ProviderServices& typed)
{
    for (auto provider : choiceOrder)
    {
        const auto address = resolveEndpoint (provider, typed[provider]).baseUrl;

        if (const auto problem = addressProblem (address); problem.isNotEmpty())
            return providerToText (provider) + " service address: " + problem;
    }

    return {};
}

ModelListReach modelListReach (ModelListTrigger trigger, const ShownService& shown, const StoredSettings& stored)
{
    const bool storedProviderShown = shown.provider == stored.provider;
    const auto address = resolveEndpoint (shown.provider, { shown.address, {} }).baseUrl;

    ModelListReach reach;
    reach.endpoint = resolveEndpoint (shown.provider, { shown.address, shown.model });

    if (trigger == ModelListTrigger::shown)
    {
        // Only what Save already agreed to.
        const auto saved = resolveEndpoint (shown.provider, stored.services[shown.provider]).baseUrl;

        if (storedProviderShown && stored.apiKey.isNotEmpty() && address == saved && addressProblem (saved).isEmpty())
        {
            reach.ask = true;
            reach.key = stored.apiKey;
        }
        return reach;
    }

    const auto typed = shown.typedKey.trim();
    const auto key = typed.isNotEmpty() ? typed : (storedProviderShown ? stored.apiKey : juce::String());

    if (key.isEmpty())
        reach.problem = keyFirstProblem;
    else
        reach.problem = addressProblem (address);

    if (reach.problem.isEmpty())
    {
        reach.ask = true;
        reach.key = key;
    }
    return reach;
}

KeySaveOutcome applyKeySave (KeyPrompt prompt, const KeyEntry& entry, const StoredSettings& current)
{
    const bool isSettings = prompt == KeyPrompt::aiSettings;
    const auto typedKey = entry.typedKey.trim();
    const bool keepsStoredKey =
        isSettings && typedKey.isEmpty() && current.apiKey.isNotEmpty() && entry.provider == current.provider;

    KeySaveOutcome outcome;

    if (isSettings)
    {
        outcome.refusal = addressProblemIn (entry.services);
        if (outcome.refusal.isNotEmpty())
            return outcome;
    }

    if (typedKey.isEmpty() && ! keepsStoredKey)
    {
        outcome.showKeyRequired = true;
        outcome.reopenAfterKeyRequired = isSettings;
        return outcome;
    }

    StoredSettings next = current;
    next.provider = entry.provider;
    next.apiKey = keepsStoredKey ? current.apiKey : typedKey;

    // "Setup Required" shows no address, model or web search fields: those stay as they are.
    // The context budget has no field in the dialog; the file's value stays.
    if (isSettings)
    {
        for (auto provider : choiceOrder)
        {
            next.services[provider] = serviceToStore (provider, entry.services[provider]);
            next.services[provider].contextChars = current.services[provider].contextChars;
        }

        if (const auto typedWebSearchKey = entry.typedWebSearchKey.trim(); typedWebSearchKey.isNotEmpty())
            next.webSearchKey = typedWebSearchKey;
        else if (entry.removeWebSearchKey)
            next.webSearchKey.clear();
    }

    outcome.settings = next;
    outcome.statusText = providerToText (entry.provider) + (isSettings ? " configured" : " configured - try again");
    return outcome;
}
juce::String settingsNotSavedMessage (const juce::File& settingsFile)
{
    return "Could not write the settings file " + settingsFile.getFullPathName()
        + ".\nThe new settings apply to this instance of the plug-in only, until it is closed.";
}
} // namespace ai
