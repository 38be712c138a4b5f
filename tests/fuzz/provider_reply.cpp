// A provider's whole (not streamed) reply. The first byte chooses the provider.
#include "FuzzSupport.h"

#include "ai/ProviderErrors.h"
#include "ai/ReplyExtraction.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto provider = fuzz::providerFor (data[0]);
    const auto reply = fuzz::replyText (data + 1, size - 1);

    ai::extractAIResponse (reply, provider);
    ai::reportCompletion (200, reply, provider, (data[0] & 4) != 0);

    // The same body as an error reply: its message is read, cut and cleared of keys.
    const ai::ErrorContext context { "http://127.0.0.1:8080/v1/chat/completions", "sk-fuzz-key-0123456789" };
    const auto report = ai::reportCompletion ((data[0] & 8) != 0 ? 401 : 529, reply, provider, false, context);
    fuzz::require (! report.chatText.contains (context.apiKey), "an error report never shows the key");
    fuzz::require (juce::StringArray::fromLines (report.chatText).size() <= 3,
                   "an error report is at most three lines");
    return 0;
}
