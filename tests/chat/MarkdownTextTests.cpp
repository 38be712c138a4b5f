#include "chat/MarkdownText.h"

#include <gtest/gtest.h>

namespace MarkdownText
{
void PrintTo (const Run& r, std::ostream* os)
{
    *os << "{\"" << r.text.replace ("\n", "\\n") << "\", look " << (int) r.look << (r.bold ? ", bold" : "")
        << (r.italic ? ", italic" : "") << "}";
}
}

namespace
{
using MarkdownText::Look;
using MarkdownText::Run;

struct MarkdownCase
{
    const char* name;
    const char* markdown;
    std::vector<Run> runs;
};

void PrintTo (const MarkdownCase& c, std::ostream* os)
{
    *os << c.name;
}


class MarkdownRuns : public ::testing::TestWithParam<MarkdownCase>
{};

TEST_P (MarkdownRuns, ShowTheTextWithoutItsMarkup)
{
    EXPECT_EQ (MarkdownText::parse (juce::String::fromUTF8 (GetParam().markdown)), GetParam().runs);
}

const juce::String bullet = juce::String::fromUTF8 ("\xe2\x80\xa2 ");

INSTANTIATE_TEST_SUITE_P (
    Table, MarkdownRuns,
    ::testing::Values (
        MarkdownCase { "plain lines stay lines", "HEALTH: 7\nREC1: Cut 2 dB", { { "HEALTH: 7\nREC1: Cut 2 dB" } } },
        MarkdownCase { "headings",
                       "# Mix\n## Low end\n### Kick",
                       { { "Mix", Look::heading1, true },
                         { "\n", Look::heading1 },
                         { "Low end", Look::heading2, true },
                         { "\n", Look::heading2 },
                         { "Kick", Look::heading3, true } } },
        MarkdownCase { "bold and italics",
                       "Cut **2 dB** at *250 Hz* or __3__ _dB_",
                       { { "Cut " },
                         { "2 dB", Look::body, true },
                         { " at " },
                         { "250 Hz", Look::body, false, true },
                         { " or " },
                         { "3", Look::body, true },
                         { " " },
                         { "dB", Look::body, false, true } } },
        MarkdownCase {
            "italics inside bold",
            "**very *much* so**",
            { { "very ", Look::body, true }, { "much", Look::body, true, true }, { " so", Look::body, true } } },
        MarkdownCase { "unclosed markers show as written", "Cut **2 dB at *250", { { "Cut **2 dB at *250" } } },
        MarkdownCase {
            "snake_case is not emphasis", "use my_bus_name and 2 * 3 * 4", { { "use my_bus_name and 2 * 3 * 4" } } },
        MarkdownCase {
            "inline code", "Set `ratio = 4:1` now", { { "Set " }, { "ratio = 4:1", Look::code }, { " now" } } },
        MarkdownCase { "fenced code keeps its markup",
                       "Try:\n```\n**x** = 1\n  y\n```\nDone",
                       { { "Try:\n" }, { "**x** = 1\n  y\n", Look::codeBlock }, { "Done" } } },
        MarkdownCase { "a fence still open while streaming", "```json\n{\"a\":", { { "{\"a\":", Look::codeBlock } } },
        MarkdownCase { "bullets and numbers",
                       "- one\n  * two\n3. three",
                       { { bullet + "one\n    " + juce::String::fromUTF8 ("\xe2\x97\xa6 ") + "two\n3. three" } } },
        MarkdownCase {
            "links show their text", "See [the manual](https://example.com/x) here", { { "See the manual here" } } },
        MarkdownCase { "escapes", "2 \\* 3 and \\`x\\`", { { "2 * 3 and `x`" } } },
        MarkdownCase { "quotes",
                       "> Mix **quietly**",
                       { { juce::String::fromUTF8 ("\xe2\x94\x82 "), Look::quote },
                         { "Mix ", Look::quote, false, true },
                         { "quietly", Look::quote, true, true } } }),
    [] (const auto& testInfo)
    { return juce::String (testInfo.param.name).replaceCharacter (' ', '_').replace ("-", "").toStdString(); });

TEST (MarkdownTables, LineUpTheirColumnsWithTheHeaderBold)
{
    const auto runs =
        MarkdownText::parse ("Targets:\n| Style | RMS |\n|---|:--:|\n| Pop | -9 dB |\n| **Jazz** | -18 dB |\nEnd");

    EXPECT_EQ (MarkdownText::plainText (runs),
               "Targets:\n"
               "Style | RMS\n"
               "------+-------\n"
               "Pop   | -9 dB\n"
               "Jazz  | -18 dB\n"
               "End");
    ASSERT_GE (runs.size(), 3u);
    EXPECT_EQ (runs[1].look, Look::codeBlock);
    EXPECT_TRUE (runs[1].bold);

    const auto blocks = MarkdownText::codeBlockRanges (runs);
    ASSERT_EQ (blocks.size(), 1u);
    EXPECT_EQ (MarkdownText::plainText (runs).substring (blocks[0].getStart(), blocks[0].getEnd()).trimEnd(),
               MarkdownText::plainText (runs)
                   .fromFirstOccurrenceOf ("Targets:\n", false, false)
                   .upToLastOccurrenceOf ("\nEnd", false, false));
}

TEST (MarkdownTables, APipeLineWithoutASeparatorIsText)
{
    EXPECT_EQ (MarkdownText::plainText (MarkdownText::parse ("| not | a table |")), "| not | a table |");
}

TEST (MarkdownText, EveryLineOfTheAnswerStaysALine)
{
    const juce::String answer =
        "HEALTH: 7\n\nREC1: **Cut** 2 dB\n- a\n\n1. b\n# H\n```\ncode\n```\n| a | b |\n|---|---|\n| 1 | 2 |\nlast";
    const auto shown = MarkdownText::plainText (MarkdownText::parse (answer));

    // The two fence lines go and the table's separator row becomes its rule: 14 lines
    // written, 12 shown.
    EXPECT_EQ (juce::StringArray::fromLines (answer).size(), 14);
    EXPECT_EQ (juce::StringArray::fromLines (shown).size(), 12);
    EXPECT_TRUE (shown.startsWith ("HEALTH: 7\n\nREC1: Cut 2 dB\n"));
    EXPECT_TRUE (shown.endsWith ("\nlast"));
}
}
