#include "editor/KeyDialog.h"

#include "ai/ModelList.h"
#include "ai/ProviderProfiles.h"

namespace
{
struct PromptTexts
{
    const char* title;
    const char* message;
    juce::MessageBoxIconType icon;
};

PromptTexts textsFor (ai::KeyPrompt prompt)
{
    if (prompt == ai::KeyPrompt::setupRequired)
        return { "Setup Required",
                 "To use AI features, enter your API key below.\nGet your key from your provider's website.",
                 juce::MessageBoxIconType::WarningIcon };

    return { "AI Settings",
             "Enter your API key from your AI provider.\nGet your key at the provider's website.",
             juce::MessageBoxIconType::InfoIcon };
}

void styleField (juce::TextEditor& field, const juce::String& textWhenEmpty)
{
    field.applyFontToAllText (juce::Font (16.0f, juce::Font::plain));
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2a));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00bcd4));
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff00e5ff));
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setTextToShowWhenEmpty (textWhenEmpty, juce::Colours::grey);
}
}

KeyDialog::KeyDialog (ai::KeyPrompt p, const StoredSettings& current)
    : juce::AlertWindow (textsFor (p).title, textsFor (p).message, textsFor (p).icon),
      prompt (p),
      storedKey (current.apiKey),
      storedProvider (current.provider),
      fieldsPerProvider (current.services),
      shownProvider (p == ai::KeyPrompt::aiSettings ? current.provider : AIProvider::OpenAI)
{
    const bool isSettings = prompt == ai::KeyPrompt::aiSettings;

    addComboBox (providerField, ai::providerChoiceItems(), "AI Provider");
    if (isSettings)
        providerBox().setSelectedId (ai::choiceIndexFor (current.provider) + 1, juce::sendNotificationAsync);

    addTextEditor (keyField, {}, "API Key (required)", true);
    const bool keyIsStored = isSettings && storedKey.isNotEmpty();
    styleField (keyBox(), keyIsStored ? "Key stored - paste a new one to replace it" : "Paste your API key here...");

    if (isSettings)
    {
        const auto shown = ai::serviceToShow (shownProvider, fieldsPerProvider[shownProvider]);

        addComboBox (modelField, {}, "Model");
        modelBox()->setEditableText (true);
        modelBox()->setText (shown.model, juce::dontSendNotification);
        setModelChoices ({});

        addTextEditor (addressField, shown.baseUrl, "Service Address");
        styleField (*addressBox(), ai::profileFor (shownProvider).defaultBaseUrl);

        providerBox().onChange = [this] { showProvider (ai::providerForChoiceIndex (providerBox().getSelectedItemIndex())); };

        // A key pasted or an address typed may open the provider's list.
        auto askAgainIfChanged = [this]
        {
            if (keyForModelList().isNotEmpty() && lastAskedWith != questionFingerprint())
                refreshModelChoices();
        };
        keyBox().onFocusLost = askAgainIfChanged;
        addressBox()->onFocusLost = askAgainIfChanged;
    }

    addButton ("Save", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    if (isSettings)
        refreshModelChoices();
}

KeyDialog::~KeyDialog()
{
    // The base class takes the focus away from the fields while it tears them down;
    // by then this part of the dialog is gone and must not be called.
    providerBox().onChange = nullptr;
    keyBox().onFocusLost = nullptr;
    if (auto* address = addressBox())
        address->onFocusLost = nullptr;
}

juce::ComboBox& KeyDialog::providerBox() const { return *getComboBoxComponent (providerField); }
juce::TextEditor& KeyDialog::keyBox() const { return *getTextEditor (keyField); }
juce::ComboBox* KeyDialog::modelBox() const { return getComboBoxComponent (modelField); }
juce::TextEditor* KeyDialog::addressBox() const { return getTextEditor (addressField); }

ai::KeyEntry KeyDialog::getEntry() const
{
    ai::KeyEntry entry;
    entry.provider = ai::providerForChoiceIndex (providerBox().getSelectedItemIndex());
    entry.typedKey = keyBox().getText();
    entry.services = fieldsPerProvider;

    if (modelBox() != nullptr && addressBox() != nullptr)
        entry.services[shownProvider] = { addressBox()->getText(), modelBox()->getText() };

    return entry;
}

void KeyDialog::rememberShownFields()
{
    if (modelBox() != nullptr && addressBox() != nullptr)
        fieldsPerProvider[shownProvider] = { addressBox()->getText(), modelBox()->getText() };
}

void KeyDialog::showProvider (AIProvider provider)
{
    if (provider == shownProvider || modelBox() == nullptr || addressBox() == nullptr)
        return;

    rememberShownFields();
    shownProvider = provider;

    const auto shown = ai::serviceToShow (provider, fieldsPerProvider[provider]);
    addressBox()->setText (shown.baseUrl, false);
    addressBox()->setTextToShowWhenEmpty (ai::profileFor (provider).defaultBaseUrl, juce::Colours::grey);
    modelBox()->setText (shown.model, juce::dontSendNotification);
    setModelChoices ({});

    refreshModelChoices();
}

void KeyDialog::setModelChoices (const juce::StringArray& fetched)
{
    auto& box = *modelBox();
    const auto typed = box.getText();

    box.clear (juce::dontSendNotification);
    box.addItemList (ai::modelChoices (fetched, typed), 1);
    box.setText (typed, juce::dontSendNotification);
}

juce::String KeyDialog::keyForModelList() const
{
    const auto typed = keyBox().getText().trim();
    if (typed.isNotEmpty())
        return typed;

    return shownProvider == storedProvider ? storedKey : juce::String();
}

juce::String KeyDialog::questionFingerprint() const
{
    // Enough to tell whether anything changed, without keeping the key itself around.
    const auto question = providerToText (shownProvider) + "\n" + addressBox()->getText().trim() + "\n" + keyForModelList();
    return juce::String::toHexString (question.hashCode64());
}

void KeyDialog::refreshModelChoices()
{
    if (modelBox() == nullptr || addressBox() == nullptr)
        return;

    const auto key = keyForModelList();
    const auto number = ++modelListRequestNumber;

    if (key.isEmpty())
        return;

    lastAskedWith = questionFingerprint();

    const auto endpoint = ai::resolveEndpoint (shownProvider, { addressBox()->getText(), modelBox()->getText() });

    ai::startModelListFetch (endpoint, key,
                             [dialog = juce::Component::SafePointer<KeyDialog> (this), number] (ai::ModelListResult result)
                             {
                                 if (dialog != nullptr && dialog->modelListRequestNumber == number)
                                     dialog->setModelChoices (result.models);
                             });
}

std::unique_ptr<juce::AlertWindow> makeKeyRequiredBox()
{
    auto box = std::make_unique<juce::AlertWindow> ("API Key Required",
                                                    "Please enter your API key to use AI features.",
                                                    juce::MessageBoxIconType::WarningIcon);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    return box;
}
