#pragma once

#include "ai/HttpExchange.h"

#include <functional>
#include <memory>
#include <optional>

// A whole reply may be 4 MiB of JSON, and reading it (parsing, finding the answer) takes
// longer than a host lets its window stand still. Here the exchange and the reading of
// its reply run on the same tracked worker, and the message thread is handed only what
// was read. The exchange itself is ai::startExchangeTask's: called off with the others,
// and completed (as status 0, read on the message thread, which is quick) when no worker
// can be started.
namespace ai
{
template <typename Read>
void startExchangeRead (std::function<HttpResponse()> exchange, std::function<Read (const HttpResponse&)> read,
                        std::function<void (Read)> completionOnMessageThread)
{
    // Written by the worker before its completion is posted; read by that completion.
    auto result = std::make_shared<std::optional<Read>>();

    startExchangeTask (
        [exchange = std::move (exchange), read, result]
        {
            auto response = exchange();
            result->emplace (read (response));

            // What was read travels on; the text stays here.
            response.text = {};
            return response;
        },
        [read, result, completion = std::move (completionOnMessageThread)] (HttpResponse response)
        {
            if (! result->has_value())
                result->emplace (read (response));

            if (completion)
                completion (std::move (**result));
        });
}
} // namespace ai
