/*
 * Rebuilds outside bytes as text that holds only well-formed UTF-8. The bytes are cut at the first
 * zero and stripped of a leading byte-order mark. They are then copied one sequence at a time, and
 * each lead or stray byte that does not begin a well-formed sequence is replaced by the three
 * bytes of U+FFFD. nameFromOutside sends a string's raw UTF-8 form back through the same path.
 */
#include "text/Utf8Text.h"

#include <cstring>
#include <string>

namespace text
{
namespace
{
    // The length of the well-formed sequence starting at data[0] (RFC 3629: no overlong
    // forms, no surrogates, nothing above U+10FFFF), or 0.
    size_t wellFormedLength (const unsigned char* data, size_t available)
    {
        const auto lead = data[0];
        if (lead < 0x80)
            return 1;

        size_t length = 0;
        juce::uint32 codePoint = 0, smallest = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            length = 2;
            // The lead keeps its payload bits; each continuation byte then shifts in six more.
            codePoint = lead & 0x1fu;
            // smallest is the lowest code point that needs this length; anything below it is an
            // overlong form.
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            length = 3;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            length = 4;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
            return 0;

        // A sequence cut off by the end of the data is rejected, not read past.
        if (length > available)
            return 0;

        for (size_t i = 1; i < length; ++i)
        {
            if ((data[i] & 0xc0) != 0x80)
                return 0;
            codePoint = (codePoint << 6) | (data[i] & 0x3fu);
        }

        const auto isSurrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        // E0 80 80 decodes to 0 and is rejected as overlong; ED A0 80 decodes to U+D800 and is
        // rejected as a surrogate.
        return codePoint < smallest || isSurrogate || codePoint > 0x10ffff ? 0 : length;
    }
}

juce::String textFromUtf8Bytes (const void* bytes, size_t size)
{
    const auto* data = static_cast<const unsigned char*> (bytes);
    if (data == nullptr || size == 0)
        return {};

    // The cut comes before the byte-order mark check, so a zero in the first three bytes leaves
    // nothing to strip.
    if (const auto* zero = std::memchr (data, 0, size))
        size = (size_t) (static_cast<const unsigned char*> (zero) - data);

    if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    std::string clean;
    clean.reserve (size);
    for (size_t i = 0; i < size;)
    {
        if (const auto length = wellFormedLength (data + i, size - i))
        {
            clean.append (reinterpret_cast<const char*> (data + i), length);
            i += length;
        }
        else
        {
            clean.append ("\xef\xbf\xbd");
            // Only the failing byte is replaced; the scan resumes at the next byte, so a valid
            // sequence after a bad lead survives.
            ++i;
        }
    }

    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

juce::String nameFromOutside (const juce::String& name)
{
    // A juce::String keeps whatever bytes it was made from; its UTF-8 form is them.
    const auto* bytes = name.toRawUTF8();
    // strlen stops at the first zero, matching the cut textFromUtf8Bytes would make anyway.
    return textFromUtf8Bytes (bytes, std::strlen (bytes));
}
} // namespace text
