#pragma once

#include "ai/ProviderProfiles.h"
#include "settings/ProviderSettings.h"

#include <optional>

// What the two key dialogs offer, whom they may ask for a provider's models and what
// their Save button does, as plain values: the dialogs themselves only show these and
// hand back what the user left in them.
namespace ai
{
enum class KeyPrompt
{
    aiSettings,   // opened by the user: provider, key, model and service address
    setupRequired // opened by a feature that found no key: provider and key only
};

// "OpenAI - platform.openai.com", "Anthropic - ...", "Google - ...": combo item index
// 0, 1, 2 (item ID = index + 1).
juce::StringArray providerChoiceItems();

// 1 gives Anthropic, 2 Google, anything else (0, or -1 when nothing is selected) OpenAI.
AIProvider providerForChoiceIndex (int index);
int choiceIndexFor (AIProvider provider);

// The address and model a dialog shows for a provider: the user's own choice, or the
// built-in default when there is none.
ProviderService serviceToShow (AIProvider provider, const ProviderService& stored);

// What is stored for what the user left in the fields: trimmed, and empty where it is
// the built-in default, so the user keeps following the defaults as they move.
ProviderService serviceToStore (AIProvider provider, const ProviderService& typed);

// Why the addresses typed may not be stored ("Anthropic service address: Use https://
// ..."), or empty when every one of them may carry a key.
juce::String addressProblemIn (const ProviderServices& typed);

// Why the model list of the provider shown in "AI Settings" is asked for.
enum class ModelListTrigger
{
    shown,       // by itself: the dialog opened, or the provider chosen again
    fetchPressed // the user pressed "Fetch models"
};

// The fields "AI Settings" shows for one provider, as typed.
struct ShownService
{
    AIProvider provider = AIProvider::OpenAI;
    juce::String typedKey; // untrimmed
    juce::String address;
    juce::String model;
};

// Whether a key leaves the dialog for a model list, which one and where to.
struct ModelListReach
{
    bool ask = false;
    juce::String key;
    ProviderEndpoint endpoint; // the fields' address and model, made usable

    // Why nothing is asked, for the dialog's line; empty when nothing is to be said.
    juce::String problem;
};

inline constexpr const char* keyFirstProblem = "Enter the API key first: the model list is only given out with a key.";

// A key goes only to its own provider, and only to an address addressProblem accepts.
// By itself only the stored key asks, of the stored provider, at the address stored for
// it and nowhere else (a key typed meanwhile waits for Save or "Fetch models"), and
// silently refrains otherwise. "Fetch models" asks the shown provider at the address
// typed, with the key typed (trimmed) or, while the stored provider is shown, the
// stored one; without a key, or to an address that may not carry one, it says why.
ModelListReach modelListReach (ModelListTrigger trigger, const ShownService& shown, const StoredSettings& stored);

// What the user left in a dialog when pressing Save. typedKey and typedWebSearchKey are
// the key fields as they are, untrimmed; services holds the fields of every provider the
// user looked at. removeWebSearchKey: the box that lets go of the stored web search key
// is ticked.
struct KeyEntry
{
    AIProvider provider = AIProvider::OpenAI;
    juce::String typedKey;
    ProviderServices services;
    juce::String typedWebSearchKey;
    bool removeWebSearchKey = false;
};

struct KeySaveOutcome
{
    // What to store and write to the settings file; empty: nothing changes.
    std::optional<StoredSettings> settings;

    // The status line's confirmation, shown only when something is stored.
    juce::String statusText;

    // Nothing usable to store: the "API Key Required" box is shown, after which the
    // "AI Settings" dialog opens again when reopenAfterKeyRequired is set.
    bool showKeyRequired = false;
    bool reopenAfterKeyRequired = false;

    // Not empty: nothing is stored because an address typed may not carry a key; the
    // text says which and why.
    juce::String refusal;
};

// The key is trimmed at both ends. The stored key is never put into a dialog, so an
// empty key field in "AI Settings" means "keep the stored key" when there is one and
// the provider stays the same. A key belongs to its provider: after a switch, an empty
// field means "no key" and asks for one, as it does with no key at all and always in
// "Setup Required".
// The web search key ("AI Settings" only) is optional: an empty field keeps the stored
// one unless the user asked to remove it, anything typed replaces it.
KeySaveOutcome applyKeySave (KeyPrompt prompt, const KeyEntry& entry, const StoredSettings& current);

// When the settings file cannot be written: the status line, and the notice's text
// naming the file.
inline constexpr const char* settingsNotSavedStatus = "Settings not saved";
juce::String settingsNotSavedMessage (const juce::File& settingsFile);
} // namespace ai
