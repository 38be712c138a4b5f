#include "chat/JsonText.h"

namespace JsonText
{
namespace
{
// Reads "\uXXXX" at p; returns -1 when p does not start such an escape.
int readUnicodeEscape (juce::String::CharPointerType p)
{
    if (*p != '\\' || *(p + 1) != 'u')
        return -1;

    int value = 0;

    for (int i = 2; i < 6; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (*(p + i));

        if (digit < 0)
            return -1;

        value = (value << 4) + digit;
    }

    return value;
}

bool isHighSurrogate (int c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate (int c)  { return c >= 0xDC00 && c <= 0xDFFF; }
}

juce::String joinEscapedSurrogatePairs (const juce::String& text)
{
    if (! text.contains ("\\u"))
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p != '\\')
        {
            result += *p;
            ++p;
            continue;
        }

        // In valid JSON a backslash only starts an escape inside a string, and
        // each escape is consumed whole here, so "\\u" (an escaped backslash
        // followed by "u") is never mistaken for a unicode escape.
        const auto high = readUnicodeEscape (p);
        const auto low = high >= 0 ? readUnicodeEscape (p + 6) : -1;

        if (isHighSurrogate (high) && isLowSurrogate (low))
        {
            result += (juce::juce_wchar) (0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
            p += 12;
            continue;
        }

        result += *p;
        ++p;

        if (! p.isEmpty())
        {
            result += *p;
            ++p;
        }
    }

    return result;
}

juce::var parse (const juce::String& text)
{
    return juce::JSON::parse (joinEscapedSurrogatePairs (text));
}
}
