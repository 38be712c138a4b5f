/*
 * Builds the "Setup Required" and "AI Settings" dialogs on top of DialogBox; only "AI Settings"
 * adds the model, address, web search key, fetch button and message line. There, fieldsPerProvider
 * starts as the saved services and holds each provider's typed address and model. Switching
 * provider writes the shown fields back into it and loads the next provider's. Model lists arrive
 * asynchronously, and each fetch takes a new modelListRequestNumber so that answers from older
 * fetches are dropped. Save first runs the address check in trySave, and getEntry gathers the
 * fields with the shown provider's live text taking precedence.
 */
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

// Only setupRequired gets the warning texts; every other prompt falls through to the settings
// texts.
PromptTexts textsFor (ai::KeyPrompt prompt)
{
    if (prompt == ai::KeyPrompt::setupRequired)
        return { "Setup Required",
                 "To use AI features, enter your API key below.\nGet your key from your provider's website.",
                 juce::MessageBoxIconType::WarningIcon };

    return { "AI Settings", "Enter your API key from your AI provider.\nGet your key at the provider's website.",
             juce::MessageBoxIconType::InfoIcon };
}

// Applies the font to text already in the field as well as to new text, and shows the hint in grey
// while the field is empty.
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
    : DialogBox (textsFor (p).title, textsFor (p).message, textsFor (p).icon), prompt (p), storedKey (current.apiKey),
      storedProvider (current.provider), savedServices (current.services), fieldsPerProvider (current.services),
      shownProvider (p == ai::KeyPrompt::aiSettings ? current.provider : AIProvider::OpenAI)
{
    const bool isSettings = prompt == ai::KeyPrompt::aiSettings;
    const juce::String replaceStoredKey ("Key stored - paste a new one to replace it");

    addComboBox (providerField, ai::providerChoiceItems(), "AI Provider");
    // ComboBox ids start at 1, so the choice index is shifted by one. The asynchronous change
    // arrives after onChange is set below, but it names the provider already shown, so
    // showProvider returns at once.
    if (isSettings)
        providerBox().setSelectedId (ai::choiceIndexFor (current.provider) + 1, juce::sendNotificationAsync);

    addTextEditor (keyField, {}, "API Key (required)", true);
    // In setup mode the plain hint shows even when a key is stored.
    const bool keyIsStored = isSettings && storedKey.isNotEmpty();
    styleField (keyBox(), keyIsStored ? replaceStoredKey : "Paste your API key here...");

    if (isSettings)
    {
        const auto shown = ai::serviceToShow (shownProvider, fieldsPerProvider[shownProvider]);

        addComboBox (modelField, {}, "Model");
        // Editable so that a model missing from any fetched list can still be typed.
        modelBox()->setEditableText (true);
        modelBox()->setText (shown.model, juce::dontSendNotification);
        // With nothing fetched yet, the list holds only what ai::modelChoices makes of the typed
        // model.
        setModelChoices ({});

        addTextEditor (addressField, shown.baseUrl, "Service Address");
        // The empty address field shows the provider's default address as its hint.
        styleField (*addressBox(), ai::profileFor (shownProvider).defaultBaseUrl);

        fetchModelsButton = std::make_unique<juce::TextButton> ("Fetch models");
        fetchModelsButton->setName ({}); // a named extra gets a caption above it
        fetchModelsButton->setSize (120, 24);
        fetchModelsButton->onClick = [this]
        {
            fetchModels();
        };
        addCustomComponent (fetchModelsButton.get());

        addTextEditor (webSearchKeyField, {}, "Web Search Key (optional)", true);
        styleField (*getTextEditor (webSearchKeyField),
                    current.webSearchKey.isNotEmpty() ? replaceStoredKey : "Paste your web search key here...");

        // The field never shows the stored key, so emptying it cannot mean "remove it":
        // an empty field keeps the key, as it does for the provider's.
        if (current.webSearchKey.isNotEmpty())
        {
            removeWebSearchKeyBox = std::make_unique<juce::ToggleButton> ("Remove the stored web search key");
            removeWebSearchKeyBox->setName ({}); // a named extra gets a caption above it
            removeWebSearchKeyBox->setSize (300, 24);
            addCustomComponent (removeWebSearchKeyBox.get());
        }

        messageLine = std::make_unique<juce::Label>();
        messageLine->setSize (320, 36);
        messageLine->setJustificationType (juce::Justification::topLeft);
        messageLine->setMinimumHorizontalScale (1.0f);
        messageLine->setColour (juce::Label::textColourId, juce::Colour (0xffffd600));
        addCustomComponent (messageLine.get());

        // Maps the selected row back to a provider; the shown fields then follow it.
        providerBox().onChange = [this]
        {
            showProvider (ai::providerForChoiceIndex (providerBox().getSelectedItemIndex()));
        };
    }

    // In setup mode these buttons keep the handlers addButton gives them; only settings mode
    // replaces Save's click below.
    addButton ("Save", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    if (isSettings)
    {
        // Save (its click and its Return key) checks the addresses first and keeps the
        // dialog open, with the reason, when one of them may not have a key.
        getButton (saveResult)->onClick = [this]
        {
            trySave();
        };

        // Runs once the fields hold the shown provider's values, because modelListReach reads them
        // through shownService.
        fetchSavedModelList();
    }
}

KeyDialog::~KeyDialog()
{
    // The base class takes the focus away from the fields while it tears them down;
    // by then this part of the dialog is gone and must not be called.
    providerBox().onChange = nullptr;
    // The extras are owned here and destroyed before the base class, so they are detached first
    // and the base never reaches a deleted child.
    if (fetchModelsButton != nullptr)
        removeChildComponent (fetchModelsButton.get());
    if (removeWebSearchKeyBox != nullptr)
        removeChildComponent (removeWebSearchKeyBox.get());
    if (messageLine != nullptr)
        removeChildComponent (messageLine.get());
}

juce::ComboBox& KeyDialog::providerBox() const
{
    return *getComboBoxComponent (providerField);
}
juce::TextEditor& KeyDialog::keyBox() const
{
    return *getTextEditor (keyField);
}
// Null in setup mode, like addressBox, so every caller checks both.
juce::ComboBox* KeyDialog::modelBox() const
{
    return getComboBoxComponent (modelField);
}
juce::TextEditor* KeyDialog::addressBox() const
{
    return getTextEditor (addressField);
}

ai::KeyEntry KeyDialog::getEntry() const
{
    ai::KeyEntry entry;
    entry.provider = ai::providerForChoiceIndex (providerBox().getSelectedItemIndex());
    entry.typedKey = keyBox().getText();
    // fieldsPerProvider is only brought up to date on a provider switch, so the shown provider's
    // live fields override its copy. Example: open on OpenAI and switch to Anthropic; OpenAI's
    // typed values come from the map, and Anthropic's come from the boxes.
    entry.services = fieldsPerProvider;

    if (modelBox() != nullptr && addressBox() != nullptr)
        entry.services[shownProvider] = { addressBox()->getText(), modelBox()->getText() };

    if (auto* webSearchKey = getTextEditor (webSearchKeyField))
        entry.typedWebSearchKey = webSearchKey->getText();

    // True only when the box exists, which needs a stored web search key, and is ticked.
    entry.removeWebSearchKey = removeWebSearchKeyBox != nullptr && removeWebSearchKeyBox->getToggleState();

    return entry;
}

void KeyDialog::rememberShownFields()
{
    if (modelBox() != nullptr && addressBox() != nullptr)
        fieldsPerProvider[shownProvider] = { addressBox()->getText(), modelBox()->getText() };
}

void KeyDialog::showProvider (AIProvider provider)
{
    // Also returns in setup mode, which has no model or address fields to swap.
    if (provider == shownProvider || modelBox() == nullptr || addressBox() == nullptr)
        return;

    rememberShownFields();
    shownProvider = provider;
    // An answer still coming for the previous provider no longer matches and is dropped.
    ++modelListRequestNumber;

    const auto shown = ai::serviceToShow (provider, fieldsPerProvider[provider]);
    addressBox()->setText (shown.baseUrl, false);
    addressBox()->setTextToShowWhenEmpty (ai::profileFor (provider).defaultBaseUrl, juce::Colours::grey);
    modelBox()->setText (shown.model, juce::dontSendNotification);
    // Called after the new model text is set, because setModelChoices keeps whatever text the box
    // holds.
    setModelChoices ({});
    showMessage ({});

    fetchSavedModelList();
}

void KeyDialog::setModelChoices (const juce::StringArray& fetched)
{
    auto& box = *modelBox();
    // Read first, because clear() empties the box's text too.
    const auto typed = box.getText();

    box.clear (juce::dontSendNotification);
    box.addItemList (ai::modelChoices (fetched, typed), 1);
    box.setText (typed, juce::dontSendNotification);
}

ai::ShownService KeyDialog::shownService() const
{
    // Dereferences the model and address boxes, so it is only called after the null checks.
    return { shownProvider, keyBox().getText(), addressBox()->getText(), modelBox()->getText() };
}

void KeyDialog::fetchSavedModelList()
{
    if (modelBox() == nullptr || addressBox() == nullptr)
        return;

    // The stored key, provider and services let modelListReach decide whether the stored key may
    // go to this address without a press.
    const auto reach =
        ai::modelListReach (ai::ModelListTrigger::shown, shownService(), { storedKey, storedProvider, savedServices });
    if (reach.ask)
        startFetch (reach);
}

void KeyDialog::fetchModels()
{
    if (modelBox() == nullptr || addressBox() == nullptr)
        return;

    const auto reach = ai::modelListReach (ai::ModelListTrigger::fetchPressed, shownService(),
                                           { storedKey, storedProvider, savedServices });
    // Unlike the automatic fetch at open, a refused press tells the user why.
    if (reach.ask)
        startFetch (reach);
    else
        showProblem (reach.problem);
}

void KeyDialog::startFetch (const ai::ModelListReach& reach)
{
    const auto number = ++modelListRequestNumber;

    showMessage ("Fetching models...");

    ai::startModelListFetch (
        reach.endpoint, reach.key,
        [dialog = juce::Component::SafePointer<KeyDialog> (this), number] (ai::ModelListResult result)
        {
            // Dropped if the dialog is gone or another fetch, switch or problem came after this
            // one.
            if (dialog == nullptr || dialog->modelListRequestNumber != number)
                return;

            // Applied even on failure, so the typed model stays a choice whatever the answer.
            dialog->setModelChoices (result.models);

            // 200 shows the count, for example "1 model offered" or "3 models offered"; 0 means no
            // answer came back at all.
            if (result.statusCode == 200)
                dialog->showMessage (juce::String (result.models.size())
                                     + (result.models.size() == 1 ? " model offered" : " models offered"));
            else if (result.statusCode == 0)
                dialog->showMessage ("Could not fetch the models: no answer from the address.");
            else
                dialog->showMessage ("Could not fetch the models (error " + juce::String (result.statusCode) + ").");
        });
}

void KeyDialog::showMessage (const juce::String& message)
{
    // A no-op in setup mode, which has no message line.
    if (messageLine != nullptr)
        messageLine->setText (message, juce::dontSendNotification);
}

void KeyDialog::showProblem (const juce::String& message)
{
    // A list still on its way would otherwise cover the problem with its own news.
    ++modelListRequestNumber;
    showMessage (message);
}

juce::String KeyDialog::getMessageText() const
{
    return messageLine != nullptr ? messageLine->getText() : juce::String();
}

juce::String KeyDialog::addressProblemForSave() const
{
    // Setup mode has no address fields, so nothing is checked. Using getEntry includes the live
    // fields of the shown provider.
    return prompt == ai::KeyPrompt::aiSettings ? ai::addressProblemIn (getEntry().services) : juce::String();
}

void KeyDialog::trySave()
{
    if (const auto problem = addressProblemForSave(); problem.isNotEmpty())
    {
        showProblem (problem);
        return;
    }

    // Ends the modal state with saveResult (1); the caller's handler then acts on it.
    exitModalState (saveResult);
}

std::unique_ptr<DialogBox> makeNoticeBox (const juce::String& title, const juce::String& message)
{
    auto box = std::make_unique<DialogBox> (title, message, juce::MessageBoxIconType::WarningIcon);
    // Return and Escape both end the box with result 1.
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    return box;
}

std::unique_ptr<DialogBox> makeKeyRequiredBox()
{
    return makeNoticeBox ("API Key Required", "Please enter your API key to use AI features.");
}
