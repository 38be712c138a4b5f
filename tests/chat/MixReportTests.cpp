#include "chat/MixReport.h"

#include <gtest/gtest.h>

namespace
{
const juce::String fullReport = "HEALTH: 7\n"
                                "REC1: Cut 250 Hz on the bass by 3 dB\n"
                                "WHY1: The low mids mask the kick.\n"
                                "REC2: Add 2 dB at 10 kHz on the vocal\n"
                                "WHY2: The vocal sits behind the guitars.\n"
                                "REC3: Widen the pads to 120%\n"
                                "WHY3: The centre is crowded.\n"
                                "DYNAMICS: 4\n"
                                "STEREO: 3\n"
                                "LOWEND: 2\n"
                                "HIGHS: 5\n"
                                "DETAIL: The mix is close for pop.\n"
                                "\n"
                                "Tame the low mids first; then lift the vocal.\n";

juce::String replaced (juce::String text, const char* from, const char* to)
{
    return text.replace (from, to);
}

TEST (MixReport, AFullReportIsReadWithEveryField)
{
    const auto report = MixReport::parse (fullReport);
    ASSERT_TRUE (report.has_value());

    EXPECT_EQ (report->health, 7.0f);
    EXPECT_EQ (report->recommendations[0].action, "Cut 250 Hz on the bass by 3 dB");
    EXPECT_EQ (report->recommendations[0].reason, "The low mids mask the kick.");
    EXPECT_EQ (report->recommendations[2].action, "Widen the pads to 120%");
    EXPECT_EQ (report->recommendations[2].reason, "The centre is crowded.");
    EXPECT_EQ (report->ratings[MixReport::dynamics], 4.0f);
    EXPECT_EQ (report->ratings[MixReport::stereo], 3.0f);
    EXPECT_EQ (report->ratings[MixReport::lowEnd], 2.0f);
    EXPECT_EQ (report->ratings[MixReport::highs], 5.0f);
    // The detail runs on to the end, its paragraphs kept.
    EXPECT_EQ (report->detail, "The mix is close for pop.\n\nTame the low mids first; then lift the vocal.");
}

struct ParseCase
{
    const char* name;
    juce::String answer;
    bool isCard;
    float health = 7.0f;
    float dynamics = 4.0f;
};

void PrintTo (const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixReportAnswers : public ::testing::TestWithParam<ParseCase>
{};

TEST_P (MixReportAnswers, AreACardOnlyWhenTheWholeFormatIsThere)
{
    const auto& c = GetParam();
    const auto report = MixReport::parse (c.answer);

    ASSERT_EQ (report.has_value(), c.isCard);
    if (report)
    {
        EXPECT_EQ (report->health, c.health);
        EXPECT_EQ (report->ratings[MixReport::dynamics], c.dynamics);
        EXPECT_EQ (report->recommendations[1].action, "Add 2 dB at 10 kHz on the vocal");
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, MixReportAnswers,
    ::testing::Values (
        // Written as asked, or with the marks models add.
        ParseCase { "full", fullReport, true },
        ParseCase { "Windows line ends", fullReport.replace ("\n", "\r\n"), true },
        ParseCase { "keys in bold", replaced (replaced (fullReport, "HEALTH:", "**HEALTH:**"), "REC2:", "**REC2**:"),
                    true },
        ParseCase { "keys as list items", replaced (fullReport, "DYNAMICS:", "- DYNAMICS:"), true },
        ParseCase { "blank lines between keys", fullReport.replace ("\n", "\n\n"), true },
        ParseCase { "keys in another order", replaced (fullReport, "HEALTH: 7\n", "") + "HEALTH: 7\n", true },
        ParseCase { "score out of ten", replaced (fullReport, "HEALTH: 7", "HEALTH: 7/10"), true },
        ParseCase { "score in brackets", replaced (fullReport, "HEALTH: 7", "HEALTH: [7]"), true },
        ParseCase { "half points",
                    replaced (replaced (fullReport, "HEALTH: 7", "HEALTH: 6.5"), "DYNAMICS: 4", "DYNAMICS: 3.5/5"),
                    true, 6.5f, 3.5f },
        ParseCase { "scale ends",
                    replaced (replaced (fullReport, "HEALTH: 7", "HEALTH: 10"), "DYNAMICS: 4", "DYNAMICS: 1"), true,
                    10.0f, 1.0f },

        // Partly following the format: text.
        ParseCase { "no REC3", replaced (fullReport, "REC3: Widen the pads to 120%\n", ""), false },
        ParseCase { "no DETAIL", fullReport.upToFirstOccurrenceOf ("DETAIL:", false, false), false },
        ParseCase { "empty WHY2", replaced (fullReport, "WHY2: The vocal sits behind the guitars.", "WHY2:"), false },
        ParseCase { "a key twice", fullReport + "HEALTH: 8\n", false },
        ParseCase { "words before the report", "Here is my analysis:\n" + fullReport, false },
        ParseCase { "lower-case keys", fullReport.toLowerCase(), false },
        ParseCase { "only HEALTH and REC1", "HEALTH: 6\nREC1: cut 200 Hz", false }, ParseCase { "empty", "", false },

        // Odd or out-of-range values: text, not a card showing a figure it made up.
        ParseCase { "score a word", replaced (fullReport, "HEALTH: 7", "HEALTH: good"), false },
        ParseCase { "score with words after it", replaced (fullReport, "HEALTH: 7", "HEALTH: 7, solid"), false },
        ParseCase { "score of zero", replaced (fullReport, "HEALTH: 7", "HEALTH: 0"), false },
        ParseCase { "score above ten", replaced (fullReport, "HEALTH: 7", "HEALTH: 11"), false },
        ParseCase { "negative score", replaced (fullReport, "HEALTH: 7", "HEALTH: -3"), false },
        ParseCase { "score out of a hundred", replaced (fullReport, "HEALTH: 7", "HEALTH: 70/100"), false },
        ParseCase { "rating above five", replaced (fullReport, "LOWEND: 2", "LOWEND: 8"), false },
        ParseCase { "rating of zero", replaced (fullReport, "STEREO: 3", "STEREO: 0"), false },
        ParseCase { "rating out of ten", replaced (fullReport, "HIGHS: 5", "HIGHS: 4/10"), false },
        ParseCase { "rating with two points", replaced (fullReport, "HIGHS: 5", "HIGHS: 4.5.1"), false },
        ParseCase { "rating of a bare point", replaced (fullReport, "HIGHS: 5", "HIGHS: ."), false },
        ParseCase { "rating as placeholder",
                    replaced (fullReport, "HIGHS: 5", "HIGHS: [1-5 rating for high frequency quality]"), false }),
    [] (const auto& info)
    {
        return juce::String (info.param.name)
            .replaceCharacter (' ', '_')
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
            .toStdString();
    });

TEST (MixReport, ALongOrDeeplyMarkedAnswerIsReadOrRefusedWithoutTrouble)
{
    // A huge detail, a flood of marks before a key, a line of colons: outside input
    // of any size reads in one pass.
    const auto longDetail = fullReport + juce::String::repeatedString ("More detail. ", 100000);
    const auto report = MixReport::parse (longDetail);
    ASSERT_TRUE (report.has_value());
    EXPECT_GT (report->detail.length(), 1000000);

    EXPECT_FALSE (MixReport::parse (juce::String::repeatedString ("*", 200000) + "HEALTH: 7").has_value());
    EXPECT_FALSE (MixReport::parse (juce::String::repeatedString (":", 200000)).has_value());
    EXPECT_FALSE (MixReport::parse (juce::String::repeatedString ("HEALTH: 7\n", 1000)).has_value());
}
}
