/*
 * Checks that textFromUtf8Bytes turns any byte run into well-formed text. Each rejected byte
 * becomes one replacement character, a zero byte ends the text and a leading byte-order mark is
 * dropped. It also checks that parseProviderJson returns void when a number's minus sign has
 * nothing readable after it.
 */
#include "ai/ProviderJson.h"
#include "ai/Utf8Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct Utf8Case
{
    const char* name;
    std::string bytes;
    std::string expectedUtf8;
};

class BytesFromOutside : public ::testing::TestWithParam<Utf8Case>
{};

TEST_P (BytesFromOutside, BecomeWellFormedText)
{
    const auto& c = GetParam();
    // Pointer and size are passed, not a zero-terminated string, so a zero byte inside the data
    // reaches the function.
    const auto text = ai::textFromUtf8Bytes (c.bytes.data(), c.bytes.size());
    EXPECT_EQ (std::string (text.toRawUTF8()), c.expectedUtf8);
    // The validity check includes the terminating zero (+1), so the text ends cleanly after its
    // last character.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) std::strlen (text.toRawUTF8()) + 1));
    EXPECT_EQ ((size_t) text.getNumBytesAsUTF8(), c.expectedUtf8.size()) << "the text ends where its bytes end";
}

// In the expected outputs, each rejected input byte becomes one copy of this: two for the two-byte
// cut lead, three for the surrogate case, four for beyond_unicode.
const std::string replacement = "\xef\xbf\xbd";

INSTANTIATE_TEST_SUITE_P (
    Table, BytesFromOutside,
    ::testing::Values (Utf8Case { "plain", "{\"a\":1}", "{\"a\":1}" },
                       Utf8Case { "accents_and_emoji", "caf\xc3\xa9 \xf0\x9f\x8e\xb8", "caf\xc3\xa9 \xf0\x9f\x8e\xb8" },
                       Utf8Case { "lead_byte_cut_at_the_end", "ok\xf0\x9f", "ok" + replacement + replacement },
                       Utf8Case { "lone_continuation", "a\x80z", "a" + replacement + "z" },
                       Utf8Case { "lead_without_continuation", "\xe2(x", replacement + "(x" },
                       Utf8Case { "overlong_slash", "\xc0\xaf", replacement + replacement },
                       Utf8Case { "surrogate", "\xed\xa0\x80", replacement + replacement + replacement },
                       Utf8Case { "beyond_unicode", "\xf4\x90\x80\x80",
                                  replacement + replacement + replacement + replacement },
                       Utf8Case { "invalid_lead", "\xff\xfe", replacement + replacement },
                       Utf8Case { "ends_at_a_zero", std::string ("data\0\xf0 more", 11), "data" },
                       Utf8Case { "byte_order_mark_dropped", "\xef\xbb\xbf{}", "{}" }),
    [] (const auto& info) { return std::string (info.param.name); });

// JUCE's number reader steps over a zero character and goes on reading digits after it.
TEST (ProviderJson, TextAfterAZeroCharacterIsNotRead)
{
    // 2 + 1 + 20 + 1 = 24 bytes, so the zero and the twenty digits after it are all handed to the
    // parser.
    const std::string bytes ("[-\0"
                             "22222222222222222222]",
                             24);
    const auto withZero = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    EXPECT_TRUE (ai::parseProviderJson (withZero).isVoid());

    // A minus at the very end made the reader step past the text's end.
    for (const auto* json : { "[-", "[1, - ", "{\"a\":-}", "[-x]" })
        EXPECT_TRUE (ai::parseProviderJson (json).isVoid()) << json;
    // A minus sign followed by a space and a digit still reads as -3, and a minus inside a key or
    // a string is left alone.
    EXPECT_EQ ((int) ai::parseProviderJson (R"({"a-b":"-","n":- 3})")["n"], -3);

    // 7 bytes of JSON, a zero, then 7 bytes of garbage make 15. The object before the zero parses
    // and the rest is ignored.
    const std::string fine ("{\"n\":1}\0garbage", 15);
    EXPECT_EQ ((int) ai::parseProviderJson (juce::String::fromUTF8 (fine.data(), (int) fine.size()))["n"], 1);
}
} // namespace
