#include "chat/MarkdownText.h"

namespace MarkdownText
{
namespace
{
    // The bullets and the quote bar are not ASCII. Tables are drawn with ASCII: not
    // every monospaced font has the box-drawing characters.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    class Builder
    {
    public:
        void add (const juce::String& text, Look look, bool bold = false, bool italic = false)
        {
            if (text.isEmpty())
                return;

            if (! runs.empty())
            {
                auto& last = runs.back();
                if (last.look == look && last.bold == bold && last.italic == italic)
                {
                    last.text << text;
                    return;
                }
            }

            runs.push_back ({ text, look, bold, italic });
        }

        // Line breaks take the look of the line they end, so a code block's background
        // covers its last line break.
        void newLine (Look look) { add ("\n", look); }

        std::vector<Run> runs;
    };

    bool isSpace (juce::juce_wchar c)
    {
        return c == ' ' || c == '\t';
    }

    int indexOfCloser (const juce::String& line, int from, const juce::String& marker)
    {
        for (auto at = line.indexOf (from, marker); at >= 0; at = line.indexOf (at + 1, marker))
            if (at > from && ! isSpace (line[at - 1]))
                return at;
        return -1;
    }

    // Emphasis, inline code, links and backslash escapes within one line.
    void addInline (Builder& out, const juce::String& line, Look look, bool bold = false, bool italic = false)
    {
        juce::String pending;
        auto flush = [&]
        {
            out.add (pending, look, bold, italic);
            pending.clear();
        };

        for (int i = 0; i < line.length();)
        {
            const auto c = line[i];

            if (c == '\\' && i + 1 < line.length() && juce::String ("\\`*_[]()#+-.!|").containsChar (line[i + 1]))
            {
                pending << line[i + 1];
                i += 2;
                continue;
            }

            if (c == '`')
            {
                const auto close = line.indexOf (i + 1, "`");
                if (close > i + 1)
                {
                    flush();
                    out.add (line.substring (i + 1, close), Look::code);
                    i = close + 1;
                    continue;
                }
            }

            if ((c == '*' || c == '_') && i + 1 < line.length() && line[i + 1] == c)
            {
                const juce::String marker = juce::String::charToString (c) + juce::String::charToString (c);
                const auto close = indexOfCloser (line, i + 2, marker);
                if (close > i + 2 && ! isSpace (line[i + 2]))
                {
                    flush();
                    addInline (out, line.substring (i + 2, close), look, true, italic);
                    i = close + 2;
                    continue;
                }
            }

            if (c == '*' || c == '_')
            {
                // "_" inside a word (snake_case) is a character, not emphasis.
                const bool wordBefore = i > 0 && juce::CharacterFunctions::isLetterOrDigit (line[i - 1]);
                const auto close = indexOfCloser (line, i + 1, juce::String::charToString (c));
                if (close > i + 1 && ! isSpace (line[i + 1]) && ! (c == '_' && wordBefore))
                {
                    flush();
                    addInline (out, line.substring (i + 1, close), look, bold, true);
                    i = close + 1;
                    continue;
                }
            }

            if (c == '[')
            {
                const auto closeText = line.indexOf (i + 1, "](");
                const auto closeLink = closeText > i ? line.indexOf (closeText + 2, ")") : -1;
                if (closeLink > closeText)
                {
                    flush();
                    addInline (out, line.substring (i + 1, closeText), look, bold, italic);
                    i = closeLink + 1;
                    continue;
                }
            }

            pending << c;
            ++i;
        }

        flush();
    }

    int leadingSpaces (const juce::String& line)
    {
        int n = 0;
        while (n < line.length() && isSpace (line[n]))
            ++n;
        return n;
    }

    bool isFence (const juce::String& line)
    {
        const auto t = line.trimStart();
        return t.startsWith ("```") || t.startsWith ("~~~");
    }

    bool isTableRow (const juce::String& line)
    {
        return line.trimStart().startsWithChar ('|');
    }

    bool isTableSeparator (const juce::String& line)
    {
        const auto t = line.trim();
        return t.startsWithChar ('|') && t.containsChar ('-') && t.containsOnly ("|-: \t");
    }

    bool isRule (const juce::String& line)
    {
        const auto t = line.removeCharacters (" \t");
        return t.length() >= 3 && (t.containsOnly ("-") || t.containsOnly ("*") || t.containsOnly ("_"));
    }

    juce::StringArray cellsOf (const juce::String& row)
    {
        auto t = row.trim();
        if (t.startsWithChar ('|'))
            t = t.substring (1);
        if (t.endsWithChar ('|'))
            t = t.dropLastCharacters (1);

        juce::StringArray cells;
        cells.addTokens (t, "|", {});
        for (auto& cell : cells)
            cell = plainText (parse (cell.trim()));
        return cells;
    }

    // A table as aligned columns in the code font, header row bold.
    void addTable (Builder& out, const juce::StringArray& rows)
    {
        std::vector<juce::StringArray> cells;
        std::vector<int> widths;

        for (const auto& row : rows)
        {
            cells.push_back (cellsOf (row));
            for (int c = 0; c < cells.back().size(); ++c)
            {
                if ((size_t) c >= widths.size())
                    widths.push_back (0);
                widths[(size_t) c] = juce::jmax (widths[(size_t) c], cells.back()[c].length());
            }
        }

        auto rowText = [&widths] (const juce::StringArray& row)
        {
            juce::String text;
            for (size_t c = 0; c < widths.size(); ++c)
            {
                const auto cell = row[(int) c];
                text << (c == 0 ? "" : " | ") << cell << juce::String::repeatedString (" ", widths[c] - cell.length());
            }
            return text.trimEnd();
        };

        for (size_t r = 0; r < cells.size(); ++r)
        {
            if (r > 0)
                out.newLine (Look::codeBlock);

            out.add (rowText (cells[r]), Look::codeBlock, r == 0);

            if (r == 0)
            {
                juce::String rule;
                for (size_t c = 0; c < widths.size(); ++c)
                    rule << (c == 0 ? "" : "-+-") << juce::String::repeatedString ("-", widths[c]);
                out.newLine (Look::codeBlock);
                out.add (rule, Look::codeBlock);
            }
        }
    }
}

std::vector<Run> parse (const juce::String& markdown)
{
    const auto lines = juce::StringArray::fromLines (markdown.replace ("\r\n", "\n"));
    Builder out;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        auto lineLook = Look::body;

        if (isFence (line))
        {
            // Everything up to the closing fence, or to the end while it is still coming.
            int end = i + 1;
            while (end < lines.size() && ! isFence (lines[end]))
                ++end;

            juce::StringArray code;
            for (int k = i + 1; k < end; ++k)
                code.add (lines[k]);
            out.add (code.joinIntoString ("\n"), Look::codeBlock);
            lineLook = Look::codeBlock;
            i = juce::jmin (end, lines.size() - 1);
        }
        else if (isTableRow (line) && i + 1 < lines.size() && isTableSeparator (lines[i + 1]))
        {
            juce::StringArray rows { line };
            int end = i + 2;
            while (end < lines.size() && isTableRow (lines[end]))
                rows.add (lines[end++]);
            addTable (out, rows);
            lineLook = Look::codeBlock;
            i = end - 1;
        }
        else if (line.trimStart().startsWithChar ('#'))
        {
            const auto t = line.trimStart();
            int level = 0;
            while (level < t.length() && t[level] == '#')
                ++level;

            if (level <= 6 && (level == t.length() || isSpace (t[level])))
            {
                const auto look = level == 1 ? Look::heading1 : level == 2 ? Look::heading2 : Look::heading3;
                addInline (out, t.substring (level).trim().trimCharactersAtEnd ("#").trimEnd(), look, true);
                lineLook = look;
            }
            else
            {
                addInline (out, line, Look::body);
            }
        }
        else if (isRule (line))
        {
            out.add (juce::String::repeatedString ("-", 24), Look::codeBlock);
            lineLook = Look::codeBlock;
        }
        else if (line.trimStart().startsWithChar ('>'))
        {
            auto t = line.trimStart().substring (1);
            if (t.startsWithChar (' '))
                t = t.substring (1);
            out.add (utf8 ("\u2502 "), Look::quote);
            addInline (out, t, Look::quote, false, true);
            lineLook = Look::quote;
        }
        else
        {
            const auto indent = leadingSpaces (line);
            const auto t = line.substring (indent);
            const auto depth = juce::String::repeatedString ("    ", juce::jmin (indent / 2, 4));

            int digits = 0;
            while (digits < t.length() && juce::CharacterFunctions::isDigit (t[digits]))
                ++digits;

            if (t.length() > 2 && (t[0] == '-' || t[0] == '*' || t[0] == '+') && isSpace (t[1]))
            {
                out.add (depth + (indent >= 2 ? utf8 ("\u25e6 ") : utf8 ("\u2022 ")), Look::body);
                addInline (out, t.substring (2).trimStart(), Look::body);
            }
            else if (digits > 0 && digits < 10 && digits + 1 < t.length() && (t[digits] == '.' || t[digits] == ')')
                     && isSpace (t[digits + 1]))
            {
                out.add (depth + t.substring (0, digits + 1) + " ", Look::body);
                addInline (out, t.substring (digits + 2).trimStart(), Look::body);
            }
            else
            {
                addInline (out, line, Look::body);
            }
        }

        if (i + 1 < lines.size())
            out.newLine (lineLook);
    }

    return out.runs;
}

juce::String plainText (const std::vector<Run>& runs)
{
    juce::String text;
    for (const auto& run : runs)
        text << run.text;
    return text;
}

std::vector<juce::Range<int>> codeBlockRanges (const std::vector<Run>& runs)
{
    std::vector<juce::Range<int>> ranges;
    int position = 0;

    for (const auto& run : runs)
    {
        const auto length = run.text.length();

        if (run.look == Look::codeBlock)
        {
            if (! ranges.empty() && ranges.back().getEnd() == position)
                ranges.back().setEnd (position + length);
            else
                ranges.emplace_back (position, position + length);
        }

        position += length;
    }

    return ranges;
}
}
