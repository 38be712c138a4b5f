#include "ai/FakeProviderServer.h"
#include "ai/ProviderProfiles.h"
#include "editor/EditorFixture.h"
#include "editor/KeyDialog.h"

// Beside the enum so that GoogleTest finds it; file-local so no other test file clashes.
namespace ai
{
static void PrintTo (KeyPrompt prompt, std::ostream* os)
{
    *os << (prompt == KeyPrompt::setupRequired ? "setupRequired" : "aiSettings");
}
} // namespace ai

namespace
{
using testing_support::FakeProviderServer;
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

class KeyDialogs : public testing_support::EditorFixture
{
protected:
    KeyDialogs()
    {
        // Model lists are asked for wherever a key is at hand: keep them on this machine.
        for (auto provider : { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google })
            processor.providerServices[provider].baseUrl = server.baseUrl();
        reopen ("", AIProvider::OpenAI);
    }

    // A window without the start-up prompt (tested on its own), so each test opens the
    // dialog it looks at.
    void reopen (const juce::String& key, AIProvider provider)
    {
        processor.apiKey = "no start-up prompt";
        open();
        processor.apiKey = key;
        processor.provider = provider;
    }

    KeyDialog& openDialog (ai::KeyPrompt prompt)
    {
        if (prompt == ai::KeyPrompt::aiSettings)
            editor->showApiKeyDialog();
        else
            EXPECT_FALSE (editor->checkApiKeyAndPrompt());

        return dynamic_cast<KeyDialog&> (*editor->getOpenDialogs().getLast());
    }

    // Ends a dialog the way its buttons do and lets its callback run.
    bool finish (DialogBox& dialog, int result)
    {
        dialog.exitModalState (result);
        return pumpMessagesUntil ([this, &dialog] { return ! editor->getOpenDialogs().contains (&dialog); });
    }

    juce::StringArray openDialogTitles() const
    {
        juce::StringArray titles;
        for (auto* dialog : editor->getOpenDialogs())
            titles.add (dialog->getName());
        return titles;
    }

    // The buttons that end the dialog.
    static std::vector<std::pair<juce::String, int>> buttonsOf (const DialogBox& dialog)
    {
        std::vector<std::pair<juce::String, int>> buttons;
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() != "Fetch models")
                buttons.emplace_back (button->getButtonText(), button->getCommandID());
        std::sort (buttons.begin(), buttons.end(), [] (auto& a, auto& b) { return a.second > b.second; });
        return buttons;
    }

    // Every text a dialog shows or holds in its fields.
    static juce::String everythingShownIn (const DialogBox& dialog)
    {
        juce::String shown = dialog.getName() + "\n" + dialog.getDescription();
        std::function<void (const juce::Component&)> collect = [&] (const juce::Component& c)
        {
            if (auto* editor = dynamic_cast<const juce::TextEditor*> (&c))
                shown << "\n" << editor->getText() << "\n" << editor->getTextToShowWhenEmpty();
            if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
                for (int i = 0; i < box->getNumItems(); ++i)
                    shown << "\n" << box->getItemText (i);
            if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
                shown << "\n" << box->getText();
            if (auto* label = dynamic_cast<const juce::Label*> (&c))
                shown << "\n" << label->getText();
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (dialog);
        return shown;
    }

    static juce::StringArray itemsOf (const juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));
        return items;
    }

    StoredSettings settingsFile() const { return SettingsFile::load (SettingsFile::fileIn (settings.folder)); }
    bool settingsFileWritten() const { return SettingsFile::fileIn (settings.folder).existsAsFile(); }

    FakeProviderServer server;
};

//------------------------------------------------------------------------------
class StartupPrompt : public testing_support::EditorFixture
{};

TEST_F (StartupPrompt, WithoutAKeyAISettingsOpensOnceAfterTheWindowExists)
{
    EXPECT_TRUE (editor->getOpenDialogs().isEmpty()); // posted, not opened inside the constructor

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor->getOpenDialogs().isEmpty(); }));
    pumpMessages (100);

    ASSERT_EQ (editor->getOpenDialogs().size(), 1);
    EXPECT_EQ (editor->getOpenDialogs()[0]->getName(), "AI Settings");
}

TEST_F (StartupPrompt, WithAKeyStoredNothingOpensAndAWindowClosedFirstOpensNothing)
{
    processor.apiKey = "sk-stored";
    open(); // the first window's posted prompt goes with it
    pumpMessages (100);

    EXPECT_TRUE (editor->getOpenDialogs().isEmpty());
}

//------------------------------------------------------------------------------
TEST_F (KeyDialogs, AISettingsPreselectsTheProviderMasksTheKeyFieldAndNeverShowsTheStoredKey)
{
    reopen ("sk-stored-secret-1234", AIProvider::Google);

    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);

    EXPECT_EQ (dialog.getName(), "AI Settings");
    EXPECT_EQ (dialog.getDescription(),
               "AI Settings. Enter your API key from your AI provider.\nGet your key at the provider's website.");
    EXPECT_EQ (dialog.getAlertType(), juce::MessageBoxIconType::InfoIcon);

    auto* provider = dialog.getComboBoxComponent ("provider");
    ASSERT_NE (provider, nullptr);
    EXPECT_EQ (itemsOf (*provider),
               juce::StringArray ({ "OpenAI - platform.openai.com", "Anthropic - console.anthropic.com",
                                    "Google - aistudio.google.com" }));
    EXPECT_EQ (provider->getSelectedItemIndex(), 2);
    EXPECT_EQ (provider->getSelectedId(), 3);

    auto* key = dialog.getTextEditor ("apikey");
    ASSERT_NE (key, nullptr);
    EXPECT_NE (key->getPasswordCharacter(), 0);
    EXPECT_TRUE (key->getText().isEmpty());
    EXPECT_EQ (key->getTextToShowWhenEmpty(), "Key stored - paste a new one to replace it");
    EXPECT_FLOAT_EQ (key->getFont().getHeight(), 16.0f);
    EXPECT_EQ (key->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff2a2a2a));
    EXPECT_EQ (key->findColour (juce::TextEditor::outlineColourId), juce::Colour (0xff00bcd4));
    EXPECT_EQ (key->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xff00e5ff));
    EXPECT_EQ (key->findColour (juce::TextEditor::textColourId), juce::Colours::white);

    auto* model = dialog.getComboBoxComponent ("model");
    auto* address = dialog.getTextEditor ("address");
    ASSERT_NE (model, nullptr);
    ASSERT_NE (address, nullptr);
    EXPECT_TRUE (model->isTextEditable());
    EXPECT_EQ (model->getText(), ai::profileFor (AIProvider::Google).defaultModel);
    EXPECT_EQ (address->getText(), server.baseUrl());
    EXPECT_EQ (address->getPasswordCharacter(), 0);

    EXPECT_EQ (buttonsOf (dialog), (std::vector<std::pair<juce::String, int>> { { "Save", 1 }, { "Cancel", 0 } }));

    // Give the model list a moment to arrive: it must not bring the key along either.
    ASSERT_TRUE (server.waitForRequests (1));
    pumpMessages (200);
    EXPECT_FALSE (everythingShownIn (dialog).contains ("sk-stored-secret"));
    EXPECT_EQ (server.lastRequest().header ("x-goog-api-key"), "sk-stored-secret-1234");
}

TEST_F (KeyDialogs, AISettingsWithoutChoicesShowsTheDefaultModelAndAddress)
{
    reopen ("", AIProvider::Anthropic);
    processor.providerServices.anthropic = {};

    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);

    EXPECT_EQ (dialog.getComboBoxComponent ("model")->getText(), ai::profileFor (AIProvider::Anthropic).defaultModel);
    EXPECT_EQ (dialog.getTextEditor ("address")->getText(), "https://api.anthropic.com");
    EXPECT_EQ (dialog.getTextEditor ("apikey")->getTextToShowWhenEmpty(), "Paste your API key here...");
}

TEST_F (KeyDialogs, SetupRequiredOffersProviderAndKeyOnlyWithOpenAIFirst)
{
    reopen ("", AIProvider::Google);

    auto& dialog = openDialog (ai::KeyPrompt::setupRequired);

    EXPECT_EQ (dialog.getName(), "Setup Required");
    EXPECT_EQ (
        dialog.getDescription(),
        "Setup Required. To use AI features, enter your API key below.\nGet your key from your provider's website.");
    EXPECT_EQ (dialog.getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialog.getComboBoxComponent ("provider")->getSelectedItemIndex(), 0);
    EXPECT_EQ (dialog.getComboBoxComponent ("model"), nullptr);
    EXPECT_EQ (dialog.getTextEditor ("address"), nullptr);

    auto* key = dialog.getTextEditor ("apikey");
    ASSERT_NE (key, nullptr);
    EXPECT_NE (key->getPasswordCharacter(), 0);
    EXPECT_TRUE (key->getText().isEmpty());
    EXPECT_EQ (key->getTextToShowWhenEmpty(), "Paste your API key here...");
    EXPECT_FLOAT_EQ (key->getFont().getHeight(), 16.0f);
    EXPECT_EQ (buttonsOf (dialog), (std::vector<std::pair<juce::String, int>> { { "Save", 1 }, { "Cancel", 0 } }));
}

TEST_F (KeyDialogs, CheckWithAStoredKeyPassesWithoutADialogEvenWhenTheKeyIsOnlySpaces)
{
    reopen ("   ", AIProvider::OpenAI);

    EXPECT_TRUE (editor->checkApiKeyAndPrompt());
    EXPECT_TRUE (editor->getOpenDialogs().isEmpty());
}

//------------------------------------------------------------------------------
struct SaveCase
{
    const char* name;
    ai::KeyPrompt prompt;
    const char* storedKey;
    int chosenIndex;
    const char* typed;
    bool stores;
    const char* keyAfter;
    AIProvider providerAfter;
    const char* statusText;
    bool reopens;
};

void PrintTo (const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyDialogSave : public KeyDialogs, public ::testing::WithParamInterface<SaveCase>
{};

TEST_P (KeyDialogSave, StoresTrimmedOrAsksForAKey)
{
    const auto& c = GetParam();
    reopen (c.storedKey, AIProvider::OpenAI);

    auto& dialog = openDialog (c.prompt);
    dialog.getComboBoxComponent ("provider")->setSelectedItemIndex (c.chosenIndex, juce::sendNotificationSync);
    dialog.getTextEditor ("apikey")->setText (c.typed);

    ASSERT_TRUE (finish (dialog, KeyDialog::saveResult)) << c.name;

    EXPECT_EQ (processor.apiKey, c.keyAfter) << c.name;
    EXPECT_EQ (processor.provider, c.providerAfter) << c.name;
    EXPECT_EQ (editor->statusLabel.getText(), c.statusText) << c.name;

    if (c.stores)
    {
        ASSERT_TRUE (settingsFileWritten()) << c.name;
        EXPECT_EQ (settingsFile().apiKey, c.keyAfter) << c.name;
        EXPECT_EQ (settingsFile().provider, c.providerAfter) << c.name;
        EXPECT_TRUE (editor->getOpenDialogs().isEmpty()) << c.name;
        return;
    }

    EXPECT_FALSE (settingsFileWritten()) << c.name;
    ASSERT_EQ (openDialogTitles(), juce::StringArray ("API Key Required")) << c.name;

    auto& box = *editor->getOpenDialogs()[0];
    EXPECT_EQ (box.getDescription(), "API Key Required. Please enter your API key to use AI features.");
    EXPECT_EQ (box.getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (buttonsOf (box), (std::vector<std::pair<juce::String, int>> { { "OK", 1 } }));

    // Dismissed any way at all.
    ASSERT_TRUE (finish (box, 0)) << c.name;

    if (c.reopens)
    {
        ASSERT_EQ (openDialogTitles(), juce::StringArray ("AI Settings")) << c.name;
        auto& again = dynamic_cast<KeyDialog&> (*editor->getOpenDialogs()[0]);
        EXPECT_TRUE (again.getTextEditor ("apikey")->getText().isEmpty()) << c.name;
    }
    else
    {
        EXPECT_TRUE (editor->getOpenDialogs().isEmpty()) << c.name;
    }

    EXPECT_EQ (processor.apiKey, c.storedKey) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
    Table, KeyDialogSave,
    ::testing::Values (SaveCase { "settings, key with spaces and a line feed", ai::KeyPrompt::aiSettings, "", 1,
                                  "  sk-ant-new \n", true, "sk-ant-new", AIProvider::Anthropic, "Anthropic configured",
                                  false },
                       SaveCase { "settings, new key replaces the stored one", ai::KeyPrompt::aiSettings, "sk-old", 0,
                                  "sk-new", true, "sk-new", AIProvider::OpenAI, "OpenAI configured", false },
                       SaveCase { "settings, empty field keeps the stored key", ai::KeyPrompt::aiSettings, "sk-old", 0,
                                  "", true, "sk-old", AIProvider::OpenAI, "OpenAI configured", false },
                       SaveCase { "settings, empty field after a provider switch carries no key across",
                                  ai::KeyPrompt::aiSettings, "sk-old", 2, "", false, "sk-old", AIProvider::OpenAI,
                                  "Ready", true },
                       SaveCase { "settings, empty field and no key", ai::KeyPrompt::aiSettings, "", 1, "", false, "",
                                  AIProvider::OpenAI, "Ready", true },
                       SaveCase { "settings, only white space and no key", ai::KeyPrompt::aiSettings, "", 0, " \n ",
                                  false, "", AIProvider::OpenAI, "Ready", true },
                       SaveCase { "setup, key with spaces", ai::KeyPrompt::setupRequired, "", 2, " sk-goog ", true,
                                  "sk-goog", AIProvider::Google, "Google configured - try again", false },
                       SaveCase { "setup, empty field", ai::KeyPrompt::setupRequired, "", 2, "", false, "",
                                  AIProvider::OpenAI, "Ready", false }),
    [] (const auto& testInfo) { return "case" + std::to_string (testInfo.index); });

//------------------------------------------------------------------------------
class KeyDialogCancel : public KeyDialogs, public ::testing::WithParamInterface<ai::KeyPrompt>
{};

TEST_P (KeyDialogCancel, LeavesProviderKeyStatusAndFileAlone)
{
    reopen ("", AIProvider::Anthropic);
    editor->statusLabel.setText ("Error: 401", juce::dontSendNotification);
    const auto servicesBefore = processor.providerServices;

    auto& dialog = openDialog (GetParam());
    dialog.getComboBoxComponent ("provider")->setSelectedItemIndex (2, juce::sendNotificationSync);
    dialog.getTextEditor ("apikey")->setText ("sk-abandoned");
    if (auto* model = dialog.getComboBoxComponent ("model"))
        model->setText ("some-other-model", juce::dontSendNotification);

    ASSERT_TRUE (finish (dialog, KeyDialog::cancelResult));

    EXPECT_TRUE (processor.apiKey.isEmpty());
    EXPECT_EQ (processor.provider, AIProvider::Anthropic);
    EXPECT_EQ (processor.providerServices, servicesBefore);
    EXPECT_EQ (editor->statusLabel.getText(), "Error: 401");
    EXPECT_FALSE (settingsFileWritten());
    EXPECT_TRUE (editor->getOpenDialogs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Prompts, KeyDialogCancel,
                          ::testing::Values (ai::KeyPrompt::aiSettings, ai::KeyPrompt::setupRequired));

//------------------------------------------------------------------------------
TEST_F (KeyDialogs, KeysTypedIntoTheFieldAreStoredWithReturnAndDroppedWithEscape)
{
    auto type = [this] (const std::string& text)
    {
        for (auto c : text)
            dialogHost.getWindow()->press (testing_support::typedKey ((juce::juce_wchar) c));
    };

    // On screen before the dialog opens: the key field has the focus from the start.
    dialogHost.getWindow();

    auto& first = openDialog (ai::KeyPrompt::aiSettings);
    EXPECT_TRUE (first.getTextEditor ("apikey")->hasKeyboardFocus (false));
    type ("sk-typed");
    EXPECT_EQ (first.getTextEditor ("apikey")->getText(), "sk-typed");
    dialogHost.getWindow()->press (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getOpenDialogs().isEmpty(); }));
    EXPECT_TRUE (processor.apiKey.isEmpty());

    auto& second = openDialog (ai::KeyPrompt::aiSettings);
    EXPECT_TRUE (second.getTextEditor ("apikey")->hasKeyboardFocus (false));
    type ("sk-typed");
    dialogHost.getWindow()->press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getOpenDialogs().isEmpty(); }));
    EXPECT_EQ (processor.apiKey, "sk-typed");
    EXPECT_EQ (editor->statusLabel.getText(), "OpenAI configured");
}

//------------------------------------------------------------------------------
TEST_F (KeyDialogs, ModelAndAddressFollowTheProviderChoiceAndSaveStoresWhatDiffersFromTheDefaults)
{
    reopen ("sk-openai", AIProvider::OpenAI);
    processor.providerServices.openAI = { server.baseUrl(), "my-local-model" };
    processor.providerServices.anthropic = { server.baseUrl(), "" };

    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);
    auto& provider = *dialog.getComboBoxComponent ("provider");
    auto& model = *dialog.getComboBoxComponent ("model");
    auto& address = *dialog.getTextEditor ("address");

    EXPECT_EQ (model.getText(), "my-local-model");
    EXPECT_EQ (address.getText(), server.baseUrl());

    provider.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (dialog.getShownProvider(), AIProvider::Anthropic);
    EXPECT_EQ (model.getText(), ai::profileFor (AIProvider::Anthropic).defaultModel);
    EXPECT_EQ (address.getText(), server.baseUrl());
    model.setText ("claude-custom", juce::dontSendNotification);
    address.setText ("https://api.anthropic.com/");
    pumpMessages (200); // time for a list request that must not be made

    provider.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (model.getText(), "my-local-model");
    EXPECT_EQ (address.getText(), server.baseUrl());
    model.setText ("llama-4-scout", juce::dontSendNotification);

    ASSERT_TRUE (finish (dialog, KeyDialog::saveResult));

    // The default address typed back in is stored as "the default".
    const ProviderService expectedOpenAI { server.baseUrl(), "llama-4-scout" };
    const ProviderService expectedAnthropic { "", "claude-custom" };
    EXPECT_EQ (processor.providerServices.openAI, expectedOpenAI);
    EXPECT_EQ (processor.providerServices.anthropic, expectedAnthropic);
    EXPECT_EQ (processor.apiKey, "sk-openai");
    EXPECT_EQ (processor.provider, AIProvider::OpenAI);
    EXPECT_EQ (settingsFile().services, processor.providerServices);

    // The stored OpenAI key asked OpenAI for its list and was never offered to Anthropic.
    ASSERT_FALSE (server.requests().empty());
    for (const auto& request : server.requests())
    {
        EXPECT_EQ (request.path, "/v1/models");
        EXPECT_EQ (request.header ("authorization"), "Bearer sk-openai");
        EXPECT_FALSE (request.hasHeader ("x-api-key"));
    }
}

struct ModelListCase
{
    const char* name;
    FakeProviderServer::Reply reply;
    std::vector<const char*> choices;
};

void PrintTo (const ModelListCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyDialogModelList : public KeyDialogs, public ::testing::WithParamInterface<ModelListCase>
{};

TEST_P (KeyDialogModelList, OffersTheProvidersModelsAndKeepsTheTypedOne)
{
    const auto& c = GetParam();
    reopen ("sk-list", AIProvider::OpenAI);
    processor.providerServices.openAI = { server.baseUrl(), "my-local-model" };
    server.replyTo ("/v1/models", c.reply);

    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);
    auto& model = *dialog.getComboBoxComponent ("model");

    ASSERT_TRUE (server.waitForRequests (1));
    EXPECT_EQ (server.lastRequest().method, "GET");
    EXPECT_EQ (server.lastRequest().header ("authorization"), "Bearer sk-list");

    juce::StringArray expected;
    for (auto* choice : c.choices)
        expected.add (choice);

    pumpMessagesUntil ([&] { return itemsOf (model) == expected; }, 2000);
    pumpMessages (100);
    EXPECT_EQ (itemsOf (model), expected);
    EXPECT_EQ (model.getText(), "my-local-model");
}

INSTANTIATE_TEST_SUITE_P (Table, KeyDialogModelList,
                          ::testing::Values (ModelListCase { "list",
                                                             { 200, replies::openAIModelList ({ "gpt-b", "gpt-a" }) },
                                                             { "my-local-model", "gpt-a", "gpt-b" } },
                                             ModelListCase {
                                                 "refused",
                                                 { 401, replies::openAIError ("Incorrect API key provided") },
                                                 { "my-local-model" } }));

//------------------------------------------------------------------------------
TEST_F (KeyDialogs, AnOpenDialogClosesWithTheWindow)
{
    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);
    juce::Component::SafePointer<juce::Component> watch (&dialog);
    dialog.getTextEditor ("apikey")->setText ("sk-late");

    close();
    EXPECT_EQ (watch, nullptr);

    pumpMessages (100);
    EXPECT_TRUE (processor.apiKey.isEmpty());
    EXPECT_FALSE (settingsFileWritten());
}

//------------------------------------------------------------------------------
// A key leaves the dialog only for the provider it belongs to, and only for an address
// that was saved or that the user asked to fetch models from.
class KeyDialogReach : public KeyDialogs
{
protected:
    static juce::TextButton& buttonOf (DialogBox& dialog, const juce::String& caption)
    {
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == caption)
                return *button;
        throw std::runtime_error ("no such button");
    }

    static bool anyRequestCarries (const FakeProviderServer& server, const std::string& key)
    {
        for (const auto& request : server.requests())
            for (const auto& header : request.headers)
                if (header.second.find (key) != std::string::npos || request.target.find (key) != std::string::npos)
                    return true;
        return false;
    }
};

TEST_F (KeyDialogReach, AnAddressTypedHearsNothingUntilFetchModelsIsPressedCancelOrNot)
{
    FakeProviderServer elsewhere; // a mistyped or foreign host
    reopen ("sk-stored-openai", AIProvider::OpenAI);
    dialogHost.getWindow(); // on screen, so the fields can take and lose the focus

    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);
    ASSERT_TRUE (server.waitForRequests (1)); // the saved address, with the stored key

    auto& address = *dialog.getTextEditor ("address");
    auto& key = *dialog.getTextEditor ("apikey");
    address.grabKeyboardFocus();
    address.setText (elsewhere.baseUrl());
    key.grabKeyboardFocus();
    key.setText ("sk-pasted");
    address.grabKeyboardFocus();
    testing_support::pumpMessages (300);

    EXPECT_TRUE (elsewhere.requests().empty());
    ASSERT_TRUE (finish (dialog, KeyDialog::cancelResult));
    testing_support::pumpMessages (100);
    EXPECT_TRUE (elsewhere.requests().empty());
    EXPECT_EQ (server.requests().size(), 1u);

    // Asked for: the key typed goes to the address typed, once.
    auto& again = openDialog (ai::KeyPrompt::aiSettings);
    again.getTextEditor ("address")->setText (elsewhere.baseUrl());
    again.getTextEditor ("apikey")->setText ("sk-pasted");
    buttonOf (again, "Fetch models").triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! elsewhere.requests().empty(); }));
    EXPECT_EQ (elsewhere.lastRequest().path, "/v1/models");
    EXPECT_EQ (elsewhere.lastRequest().header ("authorization"), "Bearer sk-pasted");
    pumpMessagesUntil ([&] { return static_cast<KeyDialog&> (again).getMessageText() != "Fetching models..."; }, 2000);
    EXPECT_EQ (elsewhere.requests().size(), 1u);
}

TEST_F (KeyDialogReach, AKeyPastedIsNeverOfferedToAnotherProviderWhenTheChoiceChanges)
{
    reopen ("sk-stored-openai", AIProvider::OpenAI);

    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);
    ASSERT_TRUE (server.waitForRequests (1));
    dialog.getTextEditor ("apikey")->setText ("sk-pasted");

    auto& provider = *dialog.getComboBoxComponent ("provider");
    for (int index : { 1, 2, 0, 2 })
    {
        provider.setSelectedItemIndex (index, juce::sendNotificationSync);
        testing_support::pumpMessages (150);
    }

    EXPECT_FALSE (anyRequestCarries (server, "sk-pasted"));
    for (const auto& request : server.requests())
        EXPECT_EQ (request.header ("authorization"), "Bearer sk-stored-openai"); // OpenAI's own key, to OpenAI

    // Fetch models asks the provider shown, with the key typed for it.
    const auto before = server.requests().size();
    buttonOf (dialog, "Fetch models").triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.requests().size() > before; }));
    EXPECT_EQ (server.lastRequest().header ("x-goog-api-key"), "sk-pasted");
    EXPECT_FALSE (server.lastRequest().hasHeader ("authorization"));
}

TEST_F (KeyDialogReach, PlainHttpOutsideTheLocalNetworkIsRefusedWithTheReasonAndTheDialogStaysOpen)
{
    reopen ("sk-stored", AIProvider::OpenAI);

    auto& dialog = static_cast<KeyDialog&> (openDialog (ai::KeyPrompt::aiSettings));
    ASSERT_TRUE (server.waitForRequests (1));
    const auto requestsBefore = server.requests().size();

    dialog.getTextEditor ("address")->setText ("http://api.example.com");
    dialog.getTextEditor ("apikey")->setText ("sk-new");

    buttonOf (dialog, "Fetch models").triggerClick();
    testing_support::pumpMessages (100);
    EXPECT_TRUE (dialog.getMessageText().contains ("Use https://")) << dialog.getMessageText();

    buttonOf (dialog, "Save").triggerClick();
    testing_support::pumpMessages (100);
    ASSERT_TRUE (editor->getOpenDialogs().contains (&dialog));
    EXPECT_EQ (dialog.getMessageText(), "OpenAI service address: " + ai::addressProblem ("http://api.example.com"));
    EXPECT_EQ (processor.apiKey, "sk-stored");
    EXPECT_FALSE (settingsFileWritten());
    EXPECT_EQ (server.requests().size(), requestsBefore);

    // The same host over https:// is stored (and asked nothing until someone fetches).
    dialog.getTextEditor ("address")->setText ("https://api.example.com");
    buttonOf (dialog, "Save").triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getOpenDialogs().isEmpty(); }));
    EXPECT_EQ (processor.apiKey, "sk-new");
    EXPECT_EQ (processor.providerServices.openAI.baseUrl, "https://api.example.com");
    EXPECT_EQ (server.requests().size(), requestsBefore);
}

TEST_F (KeyDialogs, WebSearchKeyIsMaskedNeverShownAndReplacedOnlyWhenTyped)
{
    reopen ("sk-stored", AIProvider::OpenAI);
    processor.webSearchKey = "tvly-secret-1";

    auto& dialog = openDialog (ai::KeyPrompt::aiSettings);
    auto* field = dialog.getTextEditor ("websearchkey");
    ASSERT_NE (field, nullptr);
    EXPECT_NE (field->getPasswordCharacter(), 0);
    EXPECT_TRUE (field->getText().isEmpty());
    EXPECT_EQ (field->getTextToShowWhenEmpty(), "Key stored - paste a new one to replace it");
    EXPECT_FALSE (everythingShownIn (dialog).contains ("tvly-secret"));

    ASSERT_TRUE (finish (dialog, KeyDialog::saveResult));
    EXPECT_EQ (processor.webSearchKey, "tvly-secret-1");

    auto& again = openDialog (ai::KeyPrompt::aiSettings);
    again.getTextEditor ("websearchkey")->setText (" tvly-new \n");
    ASSERT_TRUE (finish (again, KeyDialog::saveResult));
    EXPECT_EQ (processor.webSearchKey, "tvly-new");
    EXPECT_EQ (settingsFile().webSearchKey, "tvly-new");
    EXPECT_EQ (processor.apiKey, "sk-stored");

    processor.apiKey.clear();
    EXPECT_EQ (openDialog (ai::KeyPrompt::setupRequired).getTextEditor ("websearchkey"), nullptr);
}
}

namespace
{
//------------------------------------------------------------------------------
TEST_F (KeyDialogs, AStoredWebSearchKeyCanBeRemovedWithItsBoxAndOnlyWithIt)
{
    auto removeBoxOf = [] (DialogBox& dialog) -> juce::ToggleButton*
    {
        for (auto* child : dialog.getChildren())
            if (auto* box = dynamic_cast<juce::ToggleButton*> (child))
                return box;
        return nullptr;
    };

    reopen ("sk-stored", AIProvider::OpenAI);
    EXPECT_EQ (removeBoxOf (openDialog (ai::KeyPrompt::aiSettings)), nullptr); // nothing stored, nothing to remove
    ASSERT_TRUE (finish (*editor->getOpenDialogs().getLast(), KeyDialog::cancelResult));

    processor.webSearchKey = "tvly-secret-1";
    processor.webSearchBaseUrl = "https://search.proxy.example";

    // Left unticked, Save keeps the key.
    auto& first = openDialog (ai::KeyPrompt::aiSettings);
    auto* box = removeBoxOf (first);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getButtonText(), "Remove the stored web search key");
    EXPECT_FALSE (box->getToggleState());
    ASSERT_TRUE (finish (first, KeyDialog::saveResult));
    EXPECT_EQ (processor.webSearchKey, "tvly-secret-1");

    auto& second = openDialog (ai::KeyPrompt::aiSettings);
    removeBoxOf (second)->setToggleState (true, juce::sendNotificationSync);
    testing_support::savePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                              "dialog-ai-settings-remove-web-search-key.png");
    EXPECT_TRUE (second.getLocalBounds().contains (removeBoxOf (second)->getBounds()));
    ASSERT_TRUE (finish (second, KeyDialog::saveResult));

    EXPECT_TRUE (processor.webSearchKey.isEmpty());
    EXPECT_EQ (processor.apiKey, "sk-stored");
    EXPECT_EQ (editor->statusLabel.getText(), "OpenAI configured");
    EXPECT_TRUE (settingsFile().webSearchKey.isEmpty());
    EXPECT_FALSE (SettingsFile::fileIn (settings.folder).loadFileAsString().contains ("webSearchKey"));

    // Nothing stored any more: the field asks for one, and no box is offered.
    auto& third = openDialog (ai::KeyPrompt::aiSettings);
    EXPECT_EQ (third.getTextEditor ("websearchkey")->getTextToShowWhenEmpty(), "Paste your web search key here...");
    EXPECT_EQ (removeBoxOf (third), nullptr);
}

TEST_F (KeyDialogs, ASettingsFileThatCannotBeWrittenIsReportedAndNeverShownAsConfigured)
{
    // A folder that cannot be made, whoever runs the test: its parent is a file.
    testing_support::ScratchFolder scratch;
    const auto blocker = scratch.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.create());

    QuorvaneProcessor unwritable { blocker.getChildFile ("Quorvane") };
    unwritable.presetLocations.roots.clear();
    QuorvaneEditor window (unwritable);

    // No key stored: "AI Settings" opens by itself.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.getOpenDialogs().size() == 1; }));
    auto& dialog = *window.getOpenDialogs()[0];
    dialog.getTextEditor ("apikey")->setText ("sk-unsaved");
    dialog.exitModalState (KeyDialog::saveResult);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window.getOpenDialogs().contains (&dialog); }));

    EXPECT_NE (window.statusLabel.getText(), "OpenAI configured");
    EXPECT_EQ (window.statusLabel.getText(), "Settings not saved");
    ASSERT_EQ (window.getOpenDialogs().size(), 1);
    EXPECT_EQ (window.getOpenDialogs()[0]->getName(), "Settings Not Saved");
    EXPECT_TRUE (window.getOpenDialogs()[0]->getDescription().contains (
        SettingsFile::fileIn (blocker.getChildFile ("Quorvane")).getFullPathName()));
    EXPECT_FALSE (SettingsFile::fileIn (blocker.getChildFile ("Quorvane")).exists());

    // The key works in this instance until it closes.
    EXPECT_EQ (unwritable.apiKey, "sk-unsaved");
}

//------------------------------------------------------------------------------
// Every instance in a host (and every host on the machine) shares one settings file: what
// one stores, the others use from their next request on, and a save writes only what
// its own dialog changed.
class SharedSettings : public ::testing::Test
{
protected:
    SharedSettings()
    {
        for (auto* processor : { &drums, &vocals })
            processor->presetLocations.roots.clear();

        drumsEditor = std::make_unique<QuorvaneEditor> (drums);
        vocalsEditor = std::make_unique<QuorvaneEditor> (vocals);
    }

    // The file as the first instance found it: every provider on the old server.
    bool storeInitialSettings()
    {
        StoredSettings initial;
        initial.apiKey = "sk-old";
        for (auto provider : { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google })
            initial.services[provider].baseUrl = oldServer.baseUrl();
        return SettingsFile::save (settings.folder, initial);
    }

    static bool saveFromDialog (QuorvaneEditor& window, const juce::String& address, const juce::String& key,
                                const juce::String& webSearchKey)
    {
        window.showApiKeyDialog();
        auto& dialog = *window.getOpenDialogs().getLast();
        if (address.isNotEmpty())
            dialog.getTextEditor ("address")->setText (address);
        dialog.getTextEditor ("apikey")->setText (key);
        dialog.getTextEditor ("websearchkey")->setText (webSearchKey);
        dialog.exitModalState (KeyDialog::saveResult);
        return pumpMessagesUntil ([&] { return window.getOpenDialogs().isEmpty(); });
    }

    static std::vector<FakeProviderServer::Request> chatRequestsTo (const FakeProviderServer& server)
    {
        std::vector<FakeProviderServer::Request> chats;
        for (const auto& request : server.requests())
            if (request.path == "/v1/chat/completions")
                chats.push_back (request);
        return chats;
    }

    bool ask (QuorvaneEditor& window, FakeProviderServer& server)
    {
        server.replyWith ({ 200, replies::openAIAnswer ("Fine as it is.") });
        window.callOpenAI ("How is the mix?");
        return pumpMessagesUntil ([&] { return ! window.isProcessing; });
    }

    FakeProviderServer oldServer, newServer;
    testing_support::ScratchFolder settings;
    const bool initialStored = storeInitialSettings();
    QuorvaneProcessor drums { settings.folder };
    QuorvaneProcessor vocals { settings.folder };
    std::unique_ptr<QuorvaneEditor> drumsEditor, vocalsEditor;
};

TEST_F (SharedSettings, AnInstanceUsesTheKeyAndAddressAnotherOneStoredAndSavesOnlyWhatItChanged)
{
    ASSERT_TRUE (initialStored);
    ASSERT_TRUE (saveFromDialog (*drumsEditor, newServer.baseUrl(), "sk-new", {}));
    EXPECT_EQ (drumsEditor->statusLabel.getText(), "OpenAI configured");

    // The other window's next question goes to the new address with the new key.
    ASSERT_TRUE (ask (*vocalsEditor, newServer));
    EXPECT_TRUE (chatRequestsTo (oldServer).empty());
    ASSERT_EQ (chatRequestsTo (newServer).size(), 1u);
    EXPECT_EQ (chatRequestsTo (newServer)[0].header ("authorization"), "Bearer sk-new");

    // Its own save (a web search key only) leaves the other's key and address alone.
    ASSERT_TRUE (saveFromDialog (*vocalsEditor, {}, {}, "tvly-vocals"));
    const auto stored = SettingsFile::load (SettingsFile::fileIn (settings.folder));
    EXPECT_EQ (stored.apiKey, "sk-new");
    EXPECT_EQ (stored.services.openAI.baseUrl, newServer.baseUrl());
    EXPECT_EQ (stored.services.anthropic.baseUrl, oldServer.baseUrl());
    EXPECT_EQ (stored.webSearchKey, "tvly-vocals");

    // And the first instance takes that up at its next request.
    EXPECT_TRUE (drumsEditor->checkApiKeyAndPrompt());
    EXPECT_EQ (drums.webSearchKey, "tvly-vocals");
    EXPECT_EQ (drums.apiKey, "sk-new");
}

TEST_F (SharedSettings, AChangeAnotherProcessWroteIsUsedFromTheNextRequestOn)
{
    ASSERT_TRUE (initialStored);

    // Another host on this machine replaces the file.
    StoredSettings elsewhere;
    elsewhere.apiKey = "sk-from-another-host";
    elsewhere.services.openAI.baseUrl = newServer.baseUrl();
    ASSERT_TRUE (SettingsFile::save (settings.folder, elsewhere));

    ASSERT_TRUE (ask (*drumsEditor, newServer));
    EXPECT_TRUE (chatRequestsTo (oldServer).empty());
    ASSERT_EQ (chatRequestsTo (newServer).size(), 1u);
    EXPECT_EQ (chatRequestsTo (newServer)[0].header ("authorization"), "Bearer sk-from-another-host");

    // The dialog opened next shows what the file holds now.
    drumsEditor->showApiKeyDialog();
    EXPECT_EQ (drumsEditor->getOpenDialogs().getLast()->getTextEditor ("address")->getText(), newServer.baseUrl());
}
} // namespace
