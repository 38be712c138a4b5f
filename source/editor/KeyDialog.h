#pragma once

#include "ai/KeySettings.h"
#include "editor/DialogBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The provider and key dialogs: "AI Settings" (provider, key, model, service address,
// web search key, and a box to remove a stored web search key) and "Setup Required"
// (provider and key). Built here, shown by the
// editor; what Save does is ai::applyKeySave's business.
//
// The key fields mask their text, and stored keys are never put into them. A key
// leaves the dialog only towards the provider it belongs to: the stored key asks the
// stored provider for its models at the address the user saved, by itself when the
// dialog opens; any other address, or a key just typed, only when the user presses
// "Fetch models".
class KeyDialog : public DialogBox
{
public:
    static constexpr const char* providerField = "provider";
    static constexpr const char* keyField = "apikey";
    static constexpr const char* modelField = "model";
    static constexpr const char* addressField = "address";
    static constexpr const char* webSearchKeyField = "websearchkey";

    static constexpr int saveResult = 1;
    static constexpr int cancelResult = 0;

    KeyDialog (ai::KeyPrompt prompt, const StoredSettings& current);
    ~KeyDialog() override;

    ai::KeyPrompt getPrompt() const noexcept { return prompt; }

    // What the user has left in the fields so far.
    ai::KeyEntry getEntry() const;

    // The provider whose model and address the fields show.
    AIProvider getShownProvider() const noexcept { return shownProvider; }

    // "Fetch models": asks the shown provider at the address typed, with the key typed
    // (or the stored one while the stored provider is shown). The model typed stays a
    // choice whatever the answer. "AI Settings" only.
    void fetchModels();
    juce::TextButton* getFetchModelsButton() noexcept { return fetchModelsButton.get(); }

    // "AI Settings" with a web search key stored: the box that removes it on Save (an
    // empty field keeps it otherwise); null when there is none to remove.
    juce::ToggleButton* getRemoveWebSearchKeyBox() noexcept { return removeWebSearchKeyBox.get(); }

    // The dialog's own line for progress and problems ("Fetching models...", an address
    // that may not have a key).
    juce::String getMessageText() const;

    // Why Save cannot store the addresses typed, or empty when it can.
    juce::String addressProblemForSave() const;

private:
    juce::ComboBox& providerBox() const;
    juce::TextEditor& keyBox() const;
    juce::ComboBox* modelBox() const;
    juce::TextEditor* addressBox() const;

    void showProvider (AIProvider provider);
    void rememberShownFields();
    void setModelChoices (const juce::StringArray& fetched);
    ai::ShownService shownService() const;
    void fetchSavedModelList();
    void startFetch (const ai::ModelListReach& reach);
    void showMessage (const juce::String& message);
    void showProblem (const juce::String& message);
    void trySave();

    const ai::KeyPrompt prompt;
    const juce::String storedKey;
    const AIProvider storedProvider;
    const ProviderServices savedServices;
    ProviderServices fieldsPerProvider;
    AIProvider shownProvider;

    std::unique_ptr<juce::TextButton> fetchModelsButton;
    std::unique_ptr<juce::ToggleButton> removeWebSearchKeyBox;
    std::unique_ptr<juce::Label> messageLine;

    // Answers to an older question (another provider, address or key) are dropped.
    int modelListRequestNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyDialog)
};

// A box with one "OK" button (Return or Escape), such as "API Key Required".
std::unique_ptr<DialogBox> makeNoticeBox (const juce::String& title, const juce::String& message);

// "API Key Required": the warning after Save with nothing to store.
std::unique_ptr<DialogBox> makeKeyRequiredBox();
