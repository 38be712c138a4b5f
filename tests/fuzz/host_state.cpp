// The state blob a host hands back to setStateInformation, and the chat history in it.
#include "FuzzSupport.h"

#include "chat/ChatHistoryText.h"
#include "processor/PersistentState.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto state = HostStateBlob::read (data, (int) size))
        ChatHistoryText::parse (state->chatHistory);

    return 0;
}
