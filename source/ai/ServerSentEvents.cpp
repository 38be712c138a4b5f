#include "ai/ServerSentEvents.h"
#include "ai/Utf8Text.h"

#include <utility>

namespace ai
{
namespace
{
    constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    constexpr size_t byteOrderMarkSize = 3;
}

std::vector<ServerSentEvents::Event> ServerSentEvents::feed (const char* bytes, size_t size)
{
    std::vector<Event> completed;

    for (size_t i = 0; i < size; ++i)
    {
        // The stream may open with one byte-order mark, which is no part of the first
        // field's name; it can arrive a byte at a time like everything else.
        if (atStreamStart)
        {
            opening.push_back (bytes[i]);
            if (opening.size() < byteOrderMarkSize && opening == std::string (byteOrderMark, opening.size()))
                continue;

            atStreamStart = false;
            auto held = std::move (opening);
            opening.clear();
            if (held != std::string (byteOrderMark, byteOrderMarkSize))
                for (const auto c : held)
                    takeByte (c, completed);
            continue;
        }

        takeByte (bytes[i], completed);
    }

    return completed;
}

void ServerSentEvents::takeByte (char byte, std::vector<Event>& completed)
{
    // A line ends in CRLF, LF or a bare CR; the LF of a CRLF pair may come in the next piece.
    if (byte == '\n' && afterCarriageReturn)
    {
        afterCarriageReturn = false;
        return;
    }

    afterCarriageReturn = byte == '\r';

    if (byte == '\n' || byte == '\r')
    {
        takeLine (std::move (partialLine), completed);
        partialLine.clear();
    }
    else
    {
        partialLine.push_back (byte);
    }
}

std::vector<ServerSentEvents::Event> ServerSentEvents::finish()
{
    std::vector<Event> completed;

    if (atStreamStart)
    {
        atStreamStart = false;
        for (const auto c : std::exchange (opening, {}))
            takeByte (c, completed);
    }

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
    if (line.empty())
    {
        dispatch (completed);
        return;
    }

    if (line.front() == ':')
        return; // a comment, sent to keep the connection alive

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
