#include "ai/KeySettings.h"
#include "ai/ProviderProfiles.h"

#include <gtest/gtest.h>

namespace
{
TEST (ProviderChoice, ListsTheProvidersWithWhereToGetAKeyAndMapsIndexesBack)
{
    EXPECT_EQ (ai::providerChoiceItems(), juce::StringArray ({ "OpenAI - platform.openai.com",
                                                               "Anthropic - console.anthropic.com",
                                                               "Google - aistudio.google.com" }));

    EXPECT_EQ (ai::providerForChoiceIndex (0), AIProvider::OpenAI);
    EXPECT_EQ (ai::providerForChoiceIndex (1), AIProvider::Anthropic);
    EXPECT_EQ (ai::providerForChoiceIndex (2), AIProvider::Google);
    EXPECT_EQ (ai::providerForChoiceIndex (-1), AIProvider::OpenAI);   // nothing selected
    EXPECT_EQ (ai::providerForChoiceIndex (3), AIProvider::OpenAI);

    for (auto provider : { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google })
        EXPECT_EQ (ai::providerForChoiceIndex (ai::choiceIndexFor (provider)), provider);
}

//------------------------------------------------------------------------------
struct ServiceCase
{
    const char* name;
    AIProvider provider;
    const char* typedAddress;
    const char* typedModel;
    const char* storedAddress;
    const char* storedModel;
};

void PrintTo (const ServiceCase& c, std::ostream* os) { *os << c.name; }

class ServiceToStore : public ::testing::TestWithParam<ServiceCase> {};

TEST_P (ServiceToStore, KeepsOnlyWhatDiffersFromTheDefaults)
{
    const auto& c = GetParam();
    const auto stored = ai::serviceToStore (c.provider, { c.typedAddress, c.typedModel });

    EXPECT_EQ (stored.baseUrl, c.storedAddress) << c.name;
    EXPECT_EQ (stored.model, c.storedModel) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table, ServiceToStore, ::testing::Values (
    ServiceCase { "defaults as shown", AIProvider::OpenAI, "https://api.openai.com", "gpt-6.1-sol", "", "" },
    ServiceCase { "fields emptied", AIProvider::Anthropic, "  ", "", "", "" },
    ServiceCase { "default host written another way", AIProvider::OpenAI, " api.openai.com/v1/ ", "gpt-6.1-sol", "", "" },
    ServiceCase { "local server and its model", AIProvider::OpenAI, " http://127.0.0.1:11434/v1 ", " llama-4-scout ",
                  "http://127.0.0.1:11434/v1", "llama-4-scout" },
    ServiceCase { "another model on the default host", AIProvider::Google, "https://generativelanguage.googleapis.com",
                  "models/gemini-3.8-pro", "", "models/gemini-3.8-pro" },
    ServiceCase { "default model with the list's prefix", AIProvider::Google, "", "models/gemini-3.8-flash", "", "" }));

TEST (ServiceToShow, ShowsTheUsersChoiceOrTheDefault)
{
    const auto defaults = ai::serviceToShow (AIProvider::Anthropic, {});
    EXPECT_EQ (defaults.baseUrl, "https://api.anthropic.com");
    EXPECT_EQ (defaults.model, ai::profileFor (AIProvider::Anthropic).defaultModel);

    const auto own = ai::serviceToShow (AIProvider::OpenAI, { "http://localhost:8080", "qwen-9" });
    EXPECT_EQ (own.baseUrl, "http://localhost:8080");
    EXPECT_EQ (own.model, "qwen-9");
}

//------------------------------------------------------------------------------
// Plain strings: JUCE objects in a test table would outlive JUCE's leak checks.
struct SaveCase
{
    const char* name;
    ai::KeyPrompt prompt;
    const char* storedKey;
    AIProvider chosen;
    const char* typedKey;
    bool stores;
    const char* keyAfter;
    const char* statusText;
    bool reopens;
};

void PrintTo (const SaveCase& c, std::ostream* os) { *os << c.name; }

class KeySave : public ::testing::TestWithParam<SaveCase> {};

TEST_P (KeySave, StoresATrimmedKeyOrAsksForOne)
{
    const auto& c = GetParam();

    StoredSettings current;
    current.apiKey = c.storedKey;
    current.provider = AIProvider::OpenAI;
    current.services.google = { "https://proxy.example", "gemini-old" };

    ai::KeyEntry entry;
    entry.provider = c.chosen;
    entry.typedKey = c.typedKey;
    entry.services = current.services;
    entry.services.openAI = { "http://127.0.0.1:11434", "llama-4-scout" };

    const auto outcome = ai::applyKeySave (c.prompt, entry, current);

    ASSERT_EQ (outcome.settings.has_value(), c.stores) << c.name;
    EXPECT_EQ (outcome.showKeyRequired, ! c.stores) << c.name;
    EXPECT_EQ (outcome.reopenAfterKeyRequired, c.reopens) << c.name;

    if (! c.stores)
        return;

    EXPECT_EQ (outcome.settings->apiKey, c.keyAfter) << c.name;
    EXPECT_EQ (outcome.settings->provider, c.chosen) << c.name;
    EXPECT_EQ (outcome.statusText, c.statusText) << c.name;

    // Only "AI Settings" shows the address and model fields.
    const auto expectedOpenAI = c.prompt == ai::KeyPrompt::aiSettings ? ProviderService { "http://127.0.0.1:11434", "llama-4-scout" }
                                                                       : ProviderService {};
    EXPECT_EQ (outcome.settings->services.openAI, expectedOpenAI) << c.name;
    EXPECT_EQ (outcome.settings->services.google, (ProviderService { "https://proxy.example", "gemini-old" })) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table, KeySave, ::testing::Values (
    SaveCase { "settings, new key with spaces and a line feed", ai::KeyPrompt::aiSettings, "", AIProvider::Anthropic,
               "  sk-ant-new \n", true, "sk-ant-new", "Anthropic configured", false },
    SaveCase { "settings, new key replaces the stored one", ai::KeyPrompt::aiSettings, "sk-old", AIProvider::OpenAI,
               "sk-new", true, "sk-new", "OpenAI configured", false },
    SaveCase { "settings, empty field keeps the stored key", ai::KeyPrompt::aiSettings, "sk-old", AIProvider::OpenAI,
               "", true, "sk-old", "OpenAI configured", false },
    SaveCase { "settings, empty field after a provider switch carries no key across", ai::KeyPrompt::aiSettings, "sk-old",
               AIProvider::Google, "", false, "", "", true },
    SaveCase { "settings, blank field after a provider switch", ai::KeyPrompt::aiSettings, "sk-old",
               AIProvider::Anthropic, " \n", false, "", "", true },
    SaveCase { "settings, blank field keeps the stored key", ai::KeyPrompt::aiSettings, "sk-old", AIProvider::OpenAI,
               " \t\n", true, "sk-old", "OpenAI configured", false },
    SaveCase { "settings, no key anywhere", ai::KeyPrompt::aiSettings, "", AIProvider::Anthropic,
               "", false, "", "", true },
    SaveCase { "settings, only spaces and no stored key", ai::KeyPrompt::aiSettings, "", AIProvider::OpenAI,
               "   \n", false, "", "", true },
    SaveCase { "setup, new key", ai::KeyPrompt::setupRequired, "", AIProvider::Google,
               " sk-goog ", true, "sk-goog", "Google configured - try again", false },
    SaveCase { "setup, empty field", ai::KeyPrompt::setupRequired, "", AIProvider::OpenAI,
               "", false, "", "", false }));

//------------------------------------------------------------------------------
TEST (KeySave, TheWebSearchKeyIsOptionalAndAnEmptyFieldKeepsTheStoredOne)
{
    StoredSettings current;
    current.apiKey = "sk-stored";
    current.webSearchKey = "tvly-stored";
    current.webSearchBaseUrl = "https://search.proxy.example";

    ai::KeyEntry entry;
    entry.typedKey = "";

    for (const auto& [typed, expected] : std::vector<std::pair<const char*, const char*>> {
             { "", "tvly-stored" }, { " \n", "tvly-stored" }, { " tvly-new \n", "tvly-new" } })
    {
        entry.typedWebSearchKey = typed;
        const auto outcome = ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current);
        ASSERT_TRUE (outcome.settings.has_value()) << typed;
        EXPECT_EQ (outcome.settings->webSearchKey, expected) << typed;
        EXPECT_EQ (outcome.settings->webSearchBaseUrl, current.webSearchBaseUrl) << typed;
        EXPECT_EQ (outcome.settings->apiKey, "sk-stored") << typed;
    }

    // "Setup Required" has no such field: whatever is there stays.
    entry.typedKey = "sk-new";
    entry.typedWebSearchKey = "tvly-ignored";
    const auto setup = ai::applyKeySave (ai::KeyPrompt::setupRequired, entry, current);
    ASSERT_TRUE (setup.settings.has_value());
    EXPECT_EQ (setup.settings->webSearchKey, "tvly-stored");
}

TEST (KeySave, TheStoredWebSearchKeyIsRemovedWhenAskedUnlessANewOneIsTyped)
{
    StoredSettings current;
    current.apiKey = "sk-stored";
    current.webSearchKey = "tvly-stored";
    current.webSearchBaseUrl = "https://search.proxy.example";

    struct Case { const char* typed; bool remove; const char* expected; };
    for (const auto& c : { Case { "", true, "" }, Case { " \n", true, "" }, Case { "tvly-new", true, "tvly-new" },
                           Case { "", false, "tvly-stored" } })
    {
        ai::KeyEntry entry;
        entry.typedWebSearchKey = c.typed;
        entry.removeWebSearchKey = c.remove;

        const auto outcome = ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current);
        ASSERT_TRUE (outcome.settings.has_value()) << c.typed;
        EXPECT_EQ (outcome.settings->webSearchKey, c.expected) << c.typed << " " << c.remove;
        EXPECT_EQ (outcome.settings->apiKey, "sk-stored");   // the provider key is another matter
        EXPECT_EQ (outcome.settings->webSearchBaseUrl, current.webSearchBaseUrl);
        EXPECT_EQ (outcome.statusText, "OpenAI configured");
    }

    // "Setup Required" shows neither the field nor the box.
    ai::KeyEntry setupEntry;
    setupEntry.typedKey = "sk-new";
    setupEntry.removeWebSearchKey = true;
    EXPECT_EQ (ai::applyKeySave (ai::KeyPrompt::setupRequired, setupEntry, current).settings->webSearchKey, "tvly-stored");
}

TEST (KeySave, AnAddressThatWouldCarryTheKeyInClearTextIsRefusedAndNothingIsStored)
{
    StoredSettings current;
    current.apiKey = "sk-stored";

    ai::KeyEntry entry;
    entry.typedKey = "sk-new";
    entry.services.anthropic = { "http://api.example.com", "" };

    const auto outcome = ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current);
    EXPECT_FALSE (outcome.settings.has_value());
    EXPECT_FALSE (outcome.showKeyRequired);
    EXPECT_TRUE (outcome.refusal.startsWith ("Anthropic service address: Use https://")) << outcome.refusal;

    entry.services.anthropic = { "http://192.168.1.20:8080", "" };
    EXPECT_TRUE (ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current).settings.has_value());

    entry.services.anthropic = { "api.example.com", "" };   // no scheme: https:// is assumed
    EXPECT_TRUE (ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current).settings.has_value());
}
}
