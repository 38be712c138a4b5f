/*
 * Escapes a text one character at a time for placement between JSON quotes.
 */
#include "text/JsonString.h"

namespace text
{
juce::String jsonStringContent (const juce::String& text)
{
    juce::String escaped;
    // Room for the bytes as they are plus a few escapes; more escapes just make the string grow.
    escaped.preallocateBytes (text.getNumBytesAsUTF8() + 16);

    for (auto c : text)
    {
        switch (c)
        {
            case '"': escaped << "\\\""; break;
            case '\\': escaped << "\\\\"; break;
            case '\b': escaped << "\\b"; break;
            case '\f': escaped << "\\f"; break;
            case '\n': escaped << "\\n"; break;
            case '\r': escaped << "\\r"; break;
            case '\t': escaped << "\\t"; break;
            default:
                if (c < 0x20)
                    escaped << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    escaped << juce::String::charToString (c);
                break;
        }
    }

    return escaped;
}
} // namespace text
