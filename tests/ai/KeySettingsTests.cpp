#include "ai/KeySettings.h"
#include "ai/ProviderProfiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST (ProviderChoice, ListsTheProvidersWithWhereToGetAKeyAndMapsIndexesBack)
{
    EXPECT_EQ (ai::providerChoiceItems(),
               juce::StringArray ({ "OpenAI - platform.openai.com", "Anthropic - console.anthropic.com",
                                    "Google - aistudio.google.com" }));

    EXPECT_EQ (ai::providerForChoiceIndex (0), AIProvider::OpenAI);
    EXPECT_EQ (ai::providerForChoiceIndex (1), AIProvider::Anthropic);
    EXPECT_EQ (ai::providerForChoiceIndex (2), AIProvider::Google);
    EXPECT_EQ (ai::providerForChoiceIndex (-1), AIProvider::OpenAI); // nothing selected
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

void PrintTo (const ServiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServiceToStore : public ::testing::TestWithParam<ServiceCase>
{};

TEST_P (ServiceToStore, KeepsOnlyWhatDiffersFromTheDefaults)
{
    const auto& c = GetParam();
    const auto stored = ai::serviceToStore (c.provider, { c.typedAddress, c.typedModel });

    EXPECT_EQ (stored.baseUrl, c.storedAddress) << c.name;
    EXPECT_EQ (stored.model, c.storedModel) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Table, ServiceToStore,
                          ::testing::Values (ServiceCase { "defaults as shown", AIProvider::OpenAI,
                                                           "https://api.openai.com", "gpt-6.1-sol", "", "" },
                                             ServiceCase { "fields emptied", AIProvider::Anthropic, "  ", "", "", "" },
                                             ServiceCase { "default host written another way", AIProvider::OpenAI,
                                                           " api.openai.com/v1/ ", "gpt-6.1-sol", "", "" },
                                             ServiceCase { "local server and its model", AIProvider::OpenAI,
                                                           " http://127.0.0.1:11434/v1 ", " llama-4-scout ",
                                                           "http://127.0.0.1:11434/v1", "llama-4-scout" },
                                             ServiceCase { "another model on the default host", AIProvider::Google,
                                                           "https://generativelanguage.googleapis.com",
                                                           "models/gemini-3.8-pro", "", "models/gemini-3.8-pro" },
                                             ServiceCase { "default model with the list's prefix", AIProvider::Google,
                                                           "", "models/gemini-3.8-flash", "", "" }));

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

void PrintTo (const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeySave : public ::testing::TestWithParam<SaveCase>
{};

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
    const auto expectedOpenAI = c.prompt == ai::KeyPrompt::aiSettings
        ? ProviderService { "http://127.0.0.1:11434", "llama-4-scout" }
        : ProviderService {};
    EXPECT_EQ (outcome.settings->services.openAI, expectedOpenAI) << c.name;
    EXPECT_EQ (outcome.settings->services.google, (ProviderService { "https://proxy.example", "gemini-old" }))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Table, KeySave,
    ::testing::Values (SaveCase { "settings, new key with spaces and a line feed", ai::KeyPrompt::aiSettings, "",
                                  AIProvider::Anthropic, "  sk-ant-new \n", true, "sk-ant-new", "Anthropic configured",
                                  false },
                       SaveCase { "settings, new key replaces the stored one", ai::KeyPrompt::aiSettings, "sk-old",
                                  AIProvider::OpenAI, "sk-new", true, "sk-new", "OpenAI configured", false },
                       SaveCase { "settings, empty field keeps the stored key", ai::KeyPrompt::aiSettings, "sk-old",
                                  AIProvider::OpenAI, "", true, "sk-old", "OpenAI configured", false },
                       SaveCase { "settings, empty field after a provider switch carries no key across",
                                  ai::KeyPrompt::aiSettings, "sk-old", AIProvider::Google, "", false, "", "", true },
                       SaveCase { "settings, blank field after a provider switch", ai::KeyPrompt::aiSettings, "sk-old",
                                  AIProvider::Anthropic, " \n", false, "", "", true },
                       SaveCase { "settings, blank field keeps the stored key", ai::KeyPrompt::aiSettings, "sk-old",
                                  AIProvider::OpenAI, " \t\n", true, "sk-old", "OpenAI configured", false },
                       SaveCase { "settings, no key anywhere", ai::KeyPrompt::aiSettings, "", AIProvider::Anthropic, "",
                                  false, "", "", true },
                       SaveCase { "settings, only spaces and no stored key", ai::KeyPrompt::aiSettings, "",
                                  AIProvider::OpenAI, "   \n", false, "", "", true },
                       SaveCase { "setup, new key", ai::KeyPrompt::setupRequired, "", AIProvider::Google, " sk-goog ",
                                  true, "sk-goog", "Google configured - try again", false },
                       SaveCase { "setup, empty field", ai::KeyPrompt::setupRequired, "", AIProvider::OpenAI, "", false,
                                  "", "", false }));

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

    struct Case
    {
        const char* typed;
        bool remove;
        const char* expected;
    };
    for (const auto& c : { Case { "", true, "" }, Case { " \n", true, "" }, Case { "tvly-new", true, "tvly-new" },
                           Case { "", false, "tvly-stored" } })
    {
        ai::KeyEntry entry;
        entry.typedWebSearchKey = c.typed;
        entry.removeWebSearchKey = c.remove;

        const auto outcome = ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current);
        ASSERT_TRUE (outcome.settings.has_value()) << c.typed;
        EXPECT_EQ (outcome.settings->webSearchKey, c.expected) << c.typed << " " << c.remove;
        EXPECT_EQ (outcome.settings->apiKey, "sk-stored"); // the provider key is another matter
        EXPECT_EQ (outcome.settings->webSearchBaseUrl, current.webSearchBaseUrl);
        EXPECT_EQ (outcome.statusText, "OpenAI configured");
    }

    // "Setup Required" shows neither the field nor the box.
    ai::KeyEntry setupEntry;
    setupEntry.typedKey = "sk-new";
    setupEntry.removeWebSearchKey = true;
    EXPECT_EQ (ai::applyKeySave (ai::KeyPrompt::setupRequired, setupEntry, current).settings->webSearchKey,
               "tvly-stored");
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

    entry.services.anthropic = { "api.example.com", "" }; // no scheme: https:// is assumed
    EXPECT_TRUE (ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current).settings.has_value());
}

//------------------------------------------------------------------------------
// Whom "AI Settings" may ask for a model list, with which key.
struct ReachCase
{
    const char* name;
    ai::ModelListTrigger trigger;
    const char* storedKey; // for OpenAI, the stored provider
    const char* savedOpenAIAddress;
    AIProvider shown;
    const char* typedKey;
    const char* typedAddress;
    const char* typedModel;
    bool asks;
    const char* key;
    const char* baseUrl;
    const char* model;
    const char* problem;
};

void PrintTo (const ReachCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModelListReach : public ::testing::TestWithParam<ReachCase>
{};

TEST_P (ModelListReach, AKeyGoesOnlyToItsProviderAndToAnAddressThatMayCarryIt)
{
    const auto& c = GetParam();

    StoredSettings stored;
    stored.apiKey = c.storedKey;
    stored.provider = AIProvider::OpenAI;
    stored.services.openAI.baseUrl = c.savedOpenAIAddress;
    stored.services.google = { "https://proxy.example.net", "gemini-old" };

    const auto reach = ai::modelListReach (c.trigger, { c.shown, c.typedKey, c.typedAddress, c.typedModel }, stored);

    EXPECT_EQ (reach.ask, c.asks);
    EXPECT_EQ (reach.key, c.key);
    EXPECT_EQ (reach.problem, c.problem);
    EXPECT_EQ (reach.endpoint.provider, c.shown);
    EXPECT_EQ (reach.endpoint.baseUrl, c.baseUrl);
    EXPECT_EQ (reach.endpoint.model, c.model);
}

constexpr auto byItself = ai::ModelListTrigger::shown;
constexpr auto fetch = ai::ModelListTrigger::fetchPressed;
constexpr auto openAI = AIProvider::OpenAI;
constexpr auto anthropic = AIProvider::Anthropic;
constexpr auto google = AIProvider::Google;
constexpr const char* keyFirst = "Enter the API key first: the model list is only given out with a key.";
constexpr const char* plainHttp = "Use https:// for this address: plain http:// would send the key unencrypted, "
                                  "so it is allowed only for this computer and the local network.";
constexpr const char* defaultOpenAI = "https://api.openai.com";
constexpr const char* gpt = "gpt-6.1-sol";

INSTANTIATE_TEST_SUITE_P (
    Table, ModelListReach,
    ::testing::Values (
        // By itself: the stored key, to its own provider, at the address stored for it; silent otherwise.
        ReachCase { "opened, stored key to the default address", byItself, "sk-stored", "", openAI, "", "", "", true,
                    "sk-stored", defaultOpenAI, gpt, "" },
        ReachCase { "opened, custom local address as saved, written differently", byItself, "sk-stored",
                    "127.0.0.1:11434/v1/", openAI, "", " http://127.0.0.1:11434 ", "llama-4-scout", true, "sk-stored",
                    "http://127.0.0.1:11434", "llama-4-scout", "" },
        ReachCase { "opened, a key typed meanwhile stays in the dialog", byItself, "sk-stored", "", openAI, "sk-typed",
                    "", "", true, "sk-stored", defaultOpenAI, gpt, "" },
        ReachCase { "shown, another provider than the stored one", byItself, "sk-stored", "", anthropic, "sk-ant", "",
                    "", false, "", "https://api.anthropic.com", "claude-sonnet-5-5", "" },
        ReachCase { "shown, an address typed that was not saved", byItself, "sk-stored", "", openAI, "",
                    "https://api.example.com", "", false, "", "https://api.example.com", gpt, "" },
        ReachCase { "shown, a saved address that may not carry a key", byItself, "sk-stored", "http://api.example.com",
                    openAI, "", "http://api.example.com", "", false, "", "http://api.example.com", gpt, "" },
        ReachCase { "shown, no key stored", byItself, "", "", openAI, "sk-typed", "", "", false, "", defaultOpenAI, gpt,
                    "" },

        // "Fetch models": the key typed, or the stored one for its own provider, to the address typed.
        ReachCase { "fetch, OpenAI with a key typed with spaces and a line feed", fetch, "sk-stored", "", openAI,
                    "  sk-new \n", "", "", true, "sk-new", defaultOpenAI, gpt, "" },
        ReachCase { "fetch, Anthropic with its key", fetch, "sk-stored", "", anthropic, "sk-ant", "", "", true,
                    "sk-ant", "https://api.anthropic.com", "claude-sonnet-5-5", "" },
        ReachCase { "fetch, Google at a proxy typed without a scheme", fetch, "sk-stored", "", google, "AIza-typed",
                    "proxy.example.net/v1beta/", "models/gemini-x", true, "AIza-typed", "https://proxy.example.net",
                    "gemini-x", "" },
        ReachCase { "fetch, empty field with the stored provider shown", fetch, "sk-stored", "", openAI, "", "", "",
                    true, "sk-stored", defaultOpenAI, gpt, "" },
        ReachCase { "fetch, blank field with another provider shown", fetch, "sk-stored", "", google, " \t\n", "", "",
                    false, "", "https://generativelanguage.googleapis.com", "gemini-3.8-flash", keyFirst },
        ReachCase { "fetch, no key anywhere", fetch, "", "", openAI, "", "", "", false, "", defaultOpenAI, gpt,
                    keyFirst },
        ReachCase { "fetch, custom local address", fetch, "", "", anthropic, "sk-ant", "localhost:8080", "", true,
                    "sk-ant", "http://localhost:8080", "claude-sonnet-5-5", "" },
        ReachCase { "fetch, plain http on the local network", fetch, "", "", openAI, "sk-new",
                    "http://192.168.1.20:1234", "", true, "sk-new", "http://192.168.1.20:1234", gpt, "" },
        ReachCase { "fetch, plain http outside the local network", fetch, "sk-stored", "", openAI, "sk-new",
                    "http://api.example.com", "", false, "", "http://api.example.com", gpt, plainHttp },
        ReachCase { "fetch, another scheme", fetch, "sk-stored", "", openAI, "sk-new", "ftp://files.example.com", "",
                    false, "", "ftp://files.example.com", gpt, "Use an address that starts with https://." },
        ReachCase { "fetch, a key is asked for before the address is judged", fetch, "", "", openAI, "",
                    "http://api.example.com", "", false, "", "http://api.example.com", gpt, keyFirst }),
    [] (const auto& testInfo)
    {
        auto name = juce::String (testInfo.param.name)
                        .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
        return std::to_string (testInfo.index) + "_" + name.replaceCharacter (' ', '_').toStdString();
    });
} // namespace
