// A provider's model list. The first byte chooses the provider.
#include "FuzzSupport.h"

#include "ai/ModelList.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The first byte chooses the provider: selector % 3, so 4 gives Anthropic.
    if (size == 0)
        return 0;

    const auto reply = fuzz::replyText (data + 1, size - 1);
    const auto models = ai::parseModelList (reply, fuzz::providerFor (data[0]));
    fuzz::require (models.size() <= ai::maxListedModels, "a list is cut at its limit");

    const auto page = ai::parseModelListPage (reply, fuzz::providerFor (data[0]));
    fuzz::require (page.models.size() <= ai::maxListedModels, "a page is cut at the list's limit");

    for (const auto& model : models)
        fuzz::require (model.isNotEmpty() && model == model.trim(), "model ids are trimmed and not empty");

    // The current model is the first listed one, or "gpt-4o" when the list is empty, so
    // modelChoices also sees empty lists.
    ai::modelChoices (models, models.isEmpty() ? juce::String ("gpt-4o") : models[0]);
    return 0;
}
