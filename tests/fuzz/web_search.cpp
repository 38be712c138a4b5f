// The web search service's reply and the two research texts made of it.
#include "FuzzSupport.h"

#include "ai/WebSearch.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ai::HttpResponse response;
    response.statusCode = 200;
    response.text = fuzz::replyText (data, size);

    const auto parsed = ai::parseWebSearchResponse (response);
    ai::formatStyleResearch ("Lo-fi", parsed);
    ai::formatPresetResearch (parsed);
    return 0;
}
