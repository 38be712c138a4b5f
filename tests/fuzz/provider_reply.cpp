// A provider's whole (not streamed) reply. The first byte chooses the provider.
#include "FuzzSupport.h"

#include "ai/ReplyExtraction.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto provider = fuzz::providerFor (data[0]);
    const auto reply = fuzz::replyText (data + 1, size - 1);

    ai::extractAIResponse (reply, provider);
    ai::reportCompletion (200, reply, provider, (data[0] & 4) != 0);
    return 0;
}
