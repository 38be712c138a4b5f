#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace ai
{
// Splits a "text/event-stream" body into its events, however the bytes are cut into
// pieces on the way (a piece may end inside a line, between the CR and LF of a line end,
// or inside a UTF-8 character). Lines end in CRLF, LF or a bare CR, as the format
// allows; one byte-order mark at the very start is skipped.
class ServerSentEvents
{
public:
    struct Event
    {
        juce::String name; // the "event:" field; empty when the server names none
        juce::String data; // the "data:" lines joined by "\n"
    };

    // The events that these bytes complete, in order.
    std::vector<Event> feed (const char* bytes, size_t size);

    // The event still open when the body ended without the blank line that closes it.
    std::vector<Event> finish();

private:
    void takeByte (char byte, std::vector<Event>& completed);
    void takeLine (std::string line, std::vector<Event>& completed);
    void dispatch (std::vector<Event>& completed);

    std::string partialLine;
    std::string opening; // the first bytes, while they may be a byte-order mark
    bool atStreamStart = true;
    bool afterCarriageReturn = false;
    juce::String eventName;
    juce::String data;
    bool hasData = false;
};
} // namespace ai
