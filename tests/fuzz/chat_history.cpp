// The chat history kept in the host's project (an attribute of the state blob, so always
// well-formed text), read back into messages.
#include "FuzzSupport.h"

#include "chat/ChatHistoryText.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto messages = ChatHistoryText::parse (fuzz::replyText (data, size));

    // What is read is saved again with the next project; it must read back the same.
    const auto again = ChatHistoryText::parse (ChatHistoryText::serialise (messages));
    fuzz::require (again.size() == messages.size(), "a saved history reads back with as many messages");

    for (size_t i = 0; i < messages.size(); ++i)
        fuzz::require (again[i].role == messages[i].role && again[i].content == messages[i].content,
                       "a saved history reads back unchanged");
    return 0;
}
