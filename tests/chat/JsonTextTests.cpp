#include "chat/JsonText.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

struct SurrogateCase
{
    const char* name;
    const char* json;       // as stored
    const char* expected;   // UTF-8, after joining
};

class SurrogatePairs : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P (SurrogatePairs, AreJoinedOnlyWhenTheyFormAPair)
{
    EXPECT_EQ (JsonText::joinEscapedSurrogatePairs (GetParam().json), utf8 (GetParam().expected)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Table, SurrogatePairs, ::testing::Values (
    SurrogateCase { "guitar emoji", R"("\ud83c\udfb8")", "\"\xf0\x9f\x8e\xb8\"" },
    SurrogateCase { "capital hex digits", R"("a\uD83D\uDE00b")", "\"a\xf0\x9f\x98\x80" "b\"" },
    SurrogateCase { "two pairs in a row", R"("\ud83c\udfb8\ud83c\udfb9")", "\"\xf0\x9f\x8e\xb8\xf0\x9f\x8e\xb9\"" },
    SurrogateCase { "escape inside the basic plane", R"("\u00fc")", R"("\u00fc")" },
    SurrogateCase { "escaped backslash before u", R"("\\ud83c\udfb8")", R"("\\ud83c\udfb8")" },
    SurrogateCase { "lone high half", R"("\ud83c!")", R"("\ud83c!")" },
    SurrogateCase { "lone low half", R"("\udfb8")", R"("\udfb8")" },
    SurrogateCase { "halves reversed", R"("\udfb8\ud83c")", R"("\udfb8\ud83c")" },
    SurrogateCase { "pair cut short", R"("\ud83c\udf")", R"("\ud83c\udf")" },
    SurrogateCase { "backslash at the very end", "\"abc\\", "\"abc\\" },
    SurrogateCase { "no escapes", R"({"a": [1, 2]})", R"({"a": [1, 2]})" }));

TEST (JsonTextParse, ReadsBackWhatTheFrameworkWritesForEveryPlane)
{
    const auto text = utf8 ("plain, \xc3\xbc, \xe9\x9f\xb3, \xf0\x9f\x8e\xb8 and \xf0\x9d\x84\x9e");
    juce::var array;
    array.append (text);
    const auto written = juce::JSON::toString (array);

    ASSERT_TRUE (written.contains ("\\ud83c\\udfb8")) << "the writer is expected to escape pairs: " << written;
    EXPECT_NE (juce::JSON::parse (written)[0].toString(), text) << "the framework's parser now reads pairs itself";
    EXPECT_EQ (JsonText::parse (written)[0].toString(), text);
}
}
