#include "ai/ServerSentEvents.h"
#include "ai/Utf8Text.h"

namespace ai
{
std::vector<ServerSentEvents::Event> ServerSentEvents::feed (const char* bytes, size_t size)
{
    std::vector<Event> completed;

    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] == '\n')
        {
            takeLine (std::move (partialLine), completed);
            partialLine.clear();
        }
        else
        {
            partialLine.push_back (bytes[i]);
        }
    }

    return completed;
}

std::vector<ServerSentEvents::Event> ServerSentEvents::finish()
{
    std::vector<Event> completed;

    if (! partialLine.empty())
    {
        takeLine (std::move (partialLine), completed);
        partialLine.clear();
    }

    dispatch (completed);
    return completed;
}

void ServerSentEvents::takeLine (std::string line, std::vector<Event>& completed)
{
    if (! line.empty() && line.back() == '\r')
        line.pop_back();

    if (line.empty())
    {
        dispatch (completed);
        return;
    }

    if (line.front() == ':')
        return;   // a comment, sent to keep the connection alive

    const auto colon = line.find (':');
    const auto field = line.substr (0, colon);
    auto value = colon == std::string::npos ? std::string() : line.substr (colon + 1);
    if (! value.empty() && value.front() == ' ')
        value.erase (0, 1);

    const auto text = textFromUtf8Bytes (value.data(), value.size());

    if (field == "event")
    {
        eventName = text;
    }
    else if (field == "data")
    {
        if (hasData)
            data << "\n";
        data << text;
        hasData = true;
    }
}

void ServerSentEvents::dispatch (std::vector<Event>& completed)
{
    if (hasData)
        completed.push_back ({ eventName, data });

    eventName.clear();
    data.clear();
    hasData = false;
}
} // namespace ai
