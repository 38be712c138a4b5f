#pragma once

#include "settings/AIProvider.h"

#include <juce_core/juce_core.h>

// Where one provider's service lives and which model it runs. Empty texts mean the
// built-in defaults, so a user who never touched them follows the defaults as they move.
struct ProviderService
{
    juce::String baseUrl;
    juce::String model;

    // Characters of prompt, history and message one request may carry; 0: the default.
    // Only the settings file sets it (no dialog shows it).
    int contextChars = 0;

    bool operator== (const ProviderService& other) const
    {
        return baseUrl == other.baseUrl && model == other.model && contextChars == other.contextChars;
    }
    bool operator!= (const ProviderService& other) const { return ! operator== (other); }
};

struct ProviderServices
{
    ProviderService openAI, anthropic, google;

    ProviderService& operator[] (AIProvider provider);
    const ProviderService& operator[] (AIProvider provider) const;

    bool operator== (const ProviderServices& other) const;
    bool operator!= (const ProviderServices& other) const { return ! operator== (other); }
};

// The per-user settings file "settings.xml" in the folder "Quorvane" of the user's
// application-data folder: root "QuorvaneSettings" with "apiKey" and "provider", then
// optional "<provider>BaseUrl" / "<provider>Model" / "<provider>ContextChars" attributes
// ("openaiBaseUrl", "anthropicModel", "googleContextChars", ...) and "webSearchKey" /
// "webSearchBaseUrl", each written only when it holds something (for addresses and
// models: something other than the default; for budgets: a number above 0), so files
// written before they existed stay valid and unchanged.
struct StoredSettings
{
    juce::String apiKey;
    AIProvider provider = AIProvider::OpenAI;
    ProviderServices services {};

    // The web search service's key (optional) and address (empty: the service's own).
    juce::String webSearchKey;
    juce::String webSearchBaseUrl;
};
