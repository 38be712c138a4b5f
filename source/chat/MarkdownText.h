#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The Markdown that answers are written in, turned into styled runs of text for a
// bubble: headings, bold, italics, inline code, fenced code blocks, bullet and numbered
// lists and simple pipe tables. Every line of the answer stays a line of the shown text
// (the answer format's "HEALTH:" / "REC1:" lines depend on it), except the fence lines
// around code and a table's separator row, which becomes a rule; only the markup goes.
// Markup that is not closed (yet, while an answer streams in) shows as written.
namespace MarkdownText
{
enum class Look
{
    body,
    heading1,
    heading2,
    heading3,
    code,      // inline code
    codeBlock, // a fenced block, a table, a rule
    quote
};

struct Run
{
    juce::String text;
    Look look = Look::body;
    bool bold = false;
    bool italic = false;

    bool operator== (const Run& other) const
    {
        return text == other.text && look == other.look && bold == other.bold && italic == other.italic;
    }
};

// Consecutive runs of the same style are merged.
std::vector<Run> parse (const juce::String& markdown);

// The text the runs show, joined.
juce::String plainText (const std::vector<Run>& runs);

// Character ranges of the shown text that sit on a code background (fenced blocks and
// tables), one per block.
std::vector<juce::Range<int>> codeBlockRanges (const std::vector<Run>& runs);
}
