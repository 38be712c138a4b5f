// A provider's streamed reply, arriving in pieces of any size. The first byte chooses the
// provider; the sizes of the pieces come from the bytes of the body itself.
#include "FuzzSupport.h"

#include "ai/StreamedRequest.h"

namespace
{
std::vector<ai::ServerSentEvents::Event> eventsOf (const char* body, size_t size, bool inPieces)
{
    ai::ServerSentEvents events;
    std::vector<ai::ServerSentEvents::Event> all;

    for (size_t position = 0; position < size;)
    {
        const auto piece = inPieces ? std::min (size - position, (size_t) (uint8_t) body[position] % 17 + 1) : size;
        for (auto& event : events.feed (body + position, piece))
            all.push_back (std::move (event));
        position += piece;
    }

    for (auto& event : events.finish())
        all.push_back (std::move (event));

    return all;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto provider = fuzz::providerFor (data[0]);
    const auto* body = reinterpret_cast<const char*> (data + 1);
    const auto bodySize = size - 1;

    // However the connection cuts the body, the same events come out of it.
    const auto whole = eventsOf (body, bodySize, false);
    const auto cut = eventsOf (body, bodySize, true);
    fuzz::require (whole.size() == cut.size(), "a body cut into pieces gives as many events");
    for (size_t i = 0; i < whole.size(); ++i)
        fuzz::require (whole[i].name == cut[i].name && whole[i].data == cut[i].data,
                       "a body cut into pieces gives the same events");

    ai::StreamedBody streamed (provider);
    for (size_t position = 0; position < bodySize;)
    {
        const auto piece = std::min (bodySize - position, (size_t) (uint8_t) body[bodySize - 1 - position] % 23 + 1);
        streamed.takePiece (body + position, piece);
        position += piece;
    }

    ai::HttpResponse response;
    response.streamed = true;
    response.statusCode = (data[0] & 4) != 0 ? 0 : 200;
    response.stopped = (data[0] & 8) != 0;
    ai::reportStreamedCompletion (streamed.finish (response));
    return 0;
}
