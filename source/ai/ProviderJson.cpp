#include "ai/ProviderJson.h"

#include "analysis/NumberText.h"
#include "text/NestingDepth.h"

#include <cmath>
#include <string>

namespace ai
{
namespace
{
    // The code unit of a "\uXXXX" escape starting at position, or -1.
    int escapedCodeUnit (const std::u32string& text, size_t position)
    {
        if (position + 6 > text.size() || text[position] != U'\\' || text[position + 1] != U'u')
            return -1;

        int value = 0;
        for (auto i = position + 2; i < position + 6; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[i]);
            if (digit < 0)
                return -1;
            value = (value << 4) | digit;
        }
        return value;
    }

    bool isHighSurrogate (int unit)
    {
        return unit >= 0xd800 && unit <= 0xdbff;
    }
    bool isLowSurrogate (int unit)
    {
        return unit >= 0xdc00 && unit <= 0xdfff;
    }

    std::u32string toUtf32 (const juce::String& text)
    {
        std::u32string result;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            result.push_back ((char32_t) p.getAndAdvance());
        return result;
    }

    juce::String fromUtf32 (const std::u32string& text)
    {
        return juce::String (
            juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (text.c_str())));
    }
}

juce::String withSurrogatePairsJoined (const juce::String& jsonText)
{
    if (! jsonText.containsIgnoreCase ("\\ud"))
        return jsonText;

    const auto text = toUtf32 (jsonText);

    std::u32string joined;
    joined.reserve (text.size());

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != U'\\' || i + 1 >= text.size())
        {
            joined.push_back (text[i]);
            continue;
        }

        const auto high = escapedCodeUnit (text, i);
        const auto low = escapedCodeUnit (text, i + 6);

        if (isHighSurrogate (high) && isLowSurrogate (low))
        {
            joined.push_back ((char32_t) (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00)));
            i += 11;
        }
        else
        {
            // Copy the whole escape, so an escaped backslash never starts another one.
            joined.push_back (text[i]);
            joined.push_back (text[i + 1]);
            ++i;
        }
    }

    return fromUtf32 (joined);
}

juce::String withLoneSurrogatesReplaced (const juce::String& jsonText)
{
    if (! jsonText.containsIgnoreCase ("\\ud"))
        return jsonText;

    const auto text = toUtf32 (jsonText);

    std::u32string result;
    result.reserve (text.size());

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != U'\\' || i + 1 >= text.size())
        {
            result.push_back (text[i]);
            continue;
        }

        const auto unit = escapedCodeUnit (text, i);
        if (isHighSurrogate (unit) || isLowSurrogate (unit))
        {
            result.push_back (0xfffd);
            i += 5;
        }
        else
        {
            // Copy the whole escape, so an escaped backslash never starts another one.
            result.push_back (text[i]);
            result.push_back (text[i + 1]);
            ++i;
        }
    }

    return fromUtf32 (result);
}

namespace
{
    // JUCE gathers a number's integer part in 64 bits without checking, so 19 digits
    // or more can overflow it (undefined behaviour; in practice a wrong number).
    constexpr size_t longestSafeIntegerDigits = 18;

    // And an exponent in 32 bits: 6 digits are more than any double needs.
    constexpr size_t longestSafeExponentDigits = 6;
    constexpr juce::int64 largestExponent = 999999;

    bool isDigit (char32_t c)
    {
        return c >= U'0' && c <= U'9';
    }

    bool continuesToken (char32_t c)
    {
        return isDigit (c) || c == U'.' || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    }

    bool hasLongDigitRun (const juce::String& text)
    {
        size_t run = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            run = isDigit ((char32_t) p.getAndAdvance()) ? run + 1 : 0;
            if (run > longestSafeExponentDigits)
                return true;
        }
        return false;
    }
}

juce::String withLongIntegersScaled (const juce::String& jsonText)
{
    if (! hasLongDigitRun (jsonText))
        return jsonText;

    const auto text = toUtf32 (jsonText);
    std::u32string result;
    result.reserve (text.size() + 16);
    bool inString = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            result.push_back (c);
            if (c == U'\\' && i + 1 < text.size())
                result.push_back (text[++i]);
            else if (c == U'"')
                inString = false;
            continue;
        }

        if (c == U'"')
            inString = true;

        if (! isDigit (c) || (i > 0 && continuesToken (text[i - 1])))
        {
            result.push_back (c);
            continue;
        }

        auto end = i;
        while (end < text.size() && isDigit (text[end]))
            ++end;

        const auto digits = end - i;

        const auto hasPoint = end < text.size() && text[end] == U'.';
        std::u32string fraction;
        if (hasPoint)
            for (++end; end < text.size() && isDigit (text[end]); ++end)
                fraction.push_back (text[end]);

        juce::int64 exponent = 0;
        size_t exponentDigits = 0;
        if (end < text.size() && (text[end] == U'e' || text[end] == U'E'))
        {
            auto at = end + 1;
            const auto negative = at < text.size() && text[at] == U'-';
            if (at < text.size() && (text[at] == U'-' || text[at] == U'+'))
                ++at;

            if (at < text.size() && isDigit (text[at]))
            {
                for (; at < text.size() && isDigit (text[at]); ++at)
                {
                    if (exponentDigits > 0 || text[at] != U'0')
                        ++exponentDigits;
                    exponent = juce::jmin (largestExponent, exponent * 10 + (text[at] - U'0'));
                }
                exponent = negative ? -exponent : exponent;
                end = at;
            }
        }

        if (digits <= longestSafeIntegerDigits && exponentDigits <= longestSafeExponentDigits)
        {
            result.append (text, i, end - i);
            i = end - 1;
            continue;
        }

        // The same value, written so that JUCE reads it as a double without overflow:
        // d.ddd...e<exponent + digits - 1> for a long integer part, and the exponent
        // limited to where every double is infinite or zero.
        if (digits > longestSafeIntegerDigits)
        {
            result.push_back (text[i]);
            result.push_back (U'.');
            result.append (text, i + 1, digits - 1);
            result.append (fraction);
            exponent += (juce::int64) digits - 1;
        }
        else
        {
            result.append (text, i, digits);
            if (hasPoint)
                result.push_back (U'.');
            result.append (fraction);
        }

        exponent = juce::jlimit (-largestExponent, largestExponent, exponent);
        for (auto ch : "e" + std::to_string (exponent))
            result.push_back ((char32_t) ch);

        i = end - 1;
    }

    return fromUtf32 (result);
}

namespace
{
    // After a minus sign JUCE's number reader takes the next character for a digit
    // without looking at it, so a minus at the very end makes it read past the text,
    // and any other non-digit after it gives a made-up number. Neither is JSON.
    bool hasMinusWithoutADigit (const juce::String& text)
    {
        bool inString = false;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (inString)
            {
                if (c == '\\' && ! p.isEmpty())
                    p.getAndAdvance();
                else if (c == '"')
                    inString = false;
                continue;
            }

            if (c == '"')
            {
                inString = true;
            }
            else if (c == '-')
            {
                auto next = p;
                while (! next.isEmpty() && juce::CharacterFunctions::isWhitespace (*next))
                    ++next;
                if (next.isEmpty() || ! juce::CharacterFunctions::isDigit (*next))
                    return true;
            }
        }
        return false;
    }
}

juce::var parseProviderJson (const juce::String& text)
{
    // A string can hold bytes after a zero character; JUCE's number reader steps over
    // the zero and reads them, so only the text before it is given to the reader.
    const auto beforeAnyZero = juce::String (text.getCharPointer());
    if (hasMinusWithoutADigit (beforeAnyZero) || ! text::jsonNestsWithinLimit (beforeAnyZero))
        return {};

    return juce::JSON::parse (
        withLongIntegersScaled (withLoneSurrogatesReplaced (withSurrogatePairsJoined (beforeAnyZero))));
}
namespace
{
    // An object only to JUCE's writer, which lets objects write themselves.
    class LocaleFreeNumber : public juce::DynamicObject
    {
    public:
        explicit LocaleFreeNumber (double v) : value (v) {}

        void writeAsJSON (juce::OutputStream& out, int, bool, int) override
        {
            // JSON has no infinities or NaN; JUCE writes null for them too.
            out << (std::isfinite (value) ? analysis::formatShortest (value) : juce::String ("null"));
        }

    private:
        double value;
    };
}

juce::var jsonNumber (double value)
{
    return juce::var (new LocaleFreeNumber (value));
}
} // namespace ai
