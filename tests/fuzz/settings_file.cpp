// The per-user settings file.
#include "FuzzSupport.h"

#include "processor/PersistentState.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::InputFiles::get().write ("settings.xml", data, size);
    const auto settings = SettingsFile::load (file);

    fuzz::require (settings.services.openAI.contextChars >= 0 && settings.services.anthropic.contextChars >= 0
                       && settings.services.google.contextChars >= 0,
                   "context budgets are never negative");

    // Loaded settings are written back as they are on the next save.
    SettingsFile::toText (settings);
    return 0;
}
