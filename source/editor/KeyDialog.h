#pragma once

#include "ai/KeySettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The provider and key dialogs: "AI Settings" (provider, key, model and service
// address) and "Setup Required" (provider and key). Built here, shown non-blocking by
// the editor; what Save does is ai::applyKeySave's business.
//
// The key field masks its text, and the stored key is never put into it: the dialog
// holds it only to ask the provider for its list of models.
class KeyDialog : public juce::AlertWindow
{
public:
    static constexpr const char* providerField = "provider";
    static constexpr const char* keyField = "apikey";
    static constexpr const char* modelField = "model";
    static constexpr const char* addressField = "address";

    static constexpr int saveResult = 1;
    static constexpr int cancelResult = 0;

    KeyDialog (ai::KeyPrompt prompt, const StoredSettings& current);
    ~KeyDialog() override;

    ai::KeyPrompt getPrompt() const noexcept { return prompt; }

    // What the user has left in the fields so far.
    ai::KeyEntry getEntry() const;

    // The provider whose model and address the fields show.
    AIProvider getShownProvider() const noexcept { return shownProvider; }

    // Asks the shown provider for its models when there is a key to ask with: the key
    // typed, or the stored one while the stored provider is shown (a key is never sent
    // to another provider). The model typed stays a choice whatever the answer.
    void refreshModelChoices();

private:
    juce::ComboBox& providerBox() const;
    juce::TextEditor& keyBox() const;
    juce::ComboBox* modelBox() const;
    juce::TextEditor* addressBox() const;

    void showProvider (AIProvider provider);
    void rememberShownFields();
    void setModelChoices (const juce::StringArray& fetched);
    juce::String keyForModelList() const;
    juce::String questionFingerprint() const;

    const ai::KeyPrompt prompt;
    const juce::String storedKey;
    const AIProvider storedProvider;
    ProviderServices fieldsPerProvider;
    AIProvider shownProvider;

    // Answers to an older question (another provider, address or key) are dropped.
    int modelListRequestNumber = 0;
    juce::String lastAskedWith;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyDialog)
};

// "API Key Required": the warning after Save with nothing to store. One "OK" button.
std::unique_ptr<juce::AlertWindow> makeKeyRequiredBox();
