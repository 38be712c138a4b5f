/*
 * Measures nesting with one forward scan of the text, parsing nothing, and returns false as soon
 * as the depth passes the limit. The JSON scan only tracks whether it is inside a string. The XML
 * scan jumps over comments, CDATA, processing instructions, declarations and end tags. Each helper
 * returns a position just past the construct, or at the end of the text when the construct is
 * unterminated. Only depth is judged: malformed text that stays shallow passes.
 */
#include "text/NestingDepth.h"

#include <cstring>

namespace text
{
bool jsonNestsWithinLimit (const juce::String& json, int limit)
{
    int depth = 0;
    bool inString = false;

    for (auto p = json.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            // A backslash swallows the next character, so an escaped quote does not end the
            // string.
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            // With limit 2, "[{[" returns false at its third opener.
            if (++depth > limit)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return true;
}

namespace
{
    using Chars = juce::String::CharPointerType;

    bool startsWith (Chars p, const char* prefix)
    {
        // When p reaches the text's end it reads 0, which no prefix character matches, so the
        // comparison never runs past the text.
        for (; *prefix != 0; ++prefix, ++p)
            if (*p != (juce::juce_wchar) (unsigned char) *prefix)
                return false;
        return true;
    }

    // Just past the first occurrence of terminator, or at the end of the text.
    Chars skipPast (Chars p, const char* terminator)
    {
        while (! p.isEmpty() && ! startsWith (p, terminator))
            ++p;

        // Only a found terminator is stepped over; an unterminated construct leaves p at the end.
        if (! p.isEmpty())
            p += (int) std::strlen (terminator);
        return p;
    }

    // Just past a tag's closing ">", quoted attribute values stepped over; selfClosing
    // tells whether it ended in "/>".
    Chars skipTag (Chars p, bool& selfClosing)
    {
        selfClosing = false;
        juce::juce_wchar quote = 0, previous = 0;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            // Inside a quoted value a ">" does not end the tag.
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                // Both "<a/>" and "<a />" count as self-closing, since previous is the character
                // just before ">".
                selfClosing = previous == '/';
                break;
            }
            previous = c;
        }
        return p;
    }

    // A document type's internal subset holds declarations in brackets.
    Chars skipDeclaration (Chars p)
    {
        // Brackets are counted so that a ">" inside the internal subset does not end the
        // declaration.
        int brackets = 0;
        juce::juce_wchar quote = 0;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[')
                ++brackets;
            else if (c == ']' && brackets > 0)
                --brackets;
            else if (c == '>' && brackets == 0)
                break;
        }
        return p;
    }
}

bool xmlNestsWithinLimit (const juce::String& xml, int limit)
{
    int depth = 0;

    for (auto p = xml.getCharPointer(); ! p.isEmpty();)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        // Order matters: "<!--" and "<![CDATA[" must be tried before the general "<!", and "</"
        // before an opening tag.
        if (startsWith (p, "<!--"))
            p = skipPast (p + 4, "-->");
        else if (startsWith (p, "<![CDATA["))
            p = skipPast (p + 9, "]]>");
        else if (startsWith (p, "<?"))
            p = skipPast (p + 2, "?>");
        else if (startsWith (p, "<!"))
            p = skipDeclaration (p + 2);
        else if (startsWith (p, "</"))
        {
            p = skipPast (p + 2, ">");
            // Clamped at 0, so stray end tags cannot bank depth for later openers.
            depth = juce::jmax (0, depth - 1);
        }
        else
        {
            bool selfClosing = false;
            p = skipTag (p + 1, selfClosing);

            // With limit 2, "<a><b><c>" fails at c, while "<a><b/><b/></a>" never goes past 2.
            if (! selfClosing && ++depth > limit)
                return false;
        }
    }

    return true;
}
} // namespace text
