#include "ai/ProviderJson.h"

#include "analysis/NumberText.h"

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

    bool isHighSurrogate (int unit) { return unit >= 0xd800 && unit <= 0xdbff; }
    bool isLowSurrogate (int unit)  { return unit >= 0xdc00 && unit <= 0xdfff; }
}

juce::String withSurrogatePairsJoined (const juce::String& jsonText)
{
    if (! jsonText.containsIgnoreCase ("\\ud"))
        return jsonText;

    std::u32string text;
    for (auto p = jsonText.getCharPointer(); ! p.isEmpty();)
        text.push_back ((char32_t) p.getAndAdvance());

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

    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (joined.c_str())));
}

juce::var parseProviderJson (const juce::String& text)
{
    return juce::JSON::parse (withSurrogatePairsJoined (text));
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
