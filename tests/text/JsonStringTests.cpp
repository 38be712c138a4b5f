/*
 * Tests text::jsonStringContent, which turns any text into the body of a JSON string literal. Each
 * case checks the exact escaped output and then checks that juce::JSON reads that output back to
 * the original text. The second test walks the control characters 1 to 0x1F one at a time and then
 * checks a 300000-character text.
 */
#include "text/JsonString.h"

#include <gtest/gtest.h>

namespace
{
// The framework's reader takes a whole document, not a lone string.
juce::String readBack (const juce::String& content)
{
    // The content is wrapped in quotes inside a one-element array, and [0] picks it out again, so
    // a"b escaped as a\"b is parsed as ["a\"b"] and comes back as a"b.
    return juce::JSON::parse ("[\"" + content + "\"]")[0].toString();
}

struct EscapeCase
{
    const char* what;
    juce::String text;
    juce::String content;
};

TEST (JsonStringContent, EscapesWhatJsonRequiresAndKeepsEverythingElse)
{
    const auto utf8 = [] (const char* bytes)
    {
        return juce::String (juce::CharPointer_UTF8 (bytes));
    };
    // The last case holds a space (0x20) and DEL (0x7f), which lie just past the 0x01 to 0x1F
    // range and must come out unchanged.
    const EscapeCase cases[] {
        { "empty", {}, {} },
        { "plain ASCII and a slash", "Bus 1/2 (L+R)", "Bus 1/2 (L+R)" },
        { "non-ASCII and emoji as they are", utf8 ("\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8"),
          utf8 ("\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8") },
        { "quote and backslash", "a\"b\\c", "a\\\"b\\\\c" },
        { "an escaped-looking backslash is doubled", "\\n\\u0041", "\\\\n\\\\u0041" },
        { "short forms", "\b\f\n\r\t", "\\b\\f\\n\\r\\t" },
        { "other control characters", "\x01\x07\x0b\x1b\x1f", "\\u0001\\u0007\\u000b\\u001b\\u001f" },
        { "first characters past the controls", " \x7f", " \x7f" },
    };

    for (const auto& c : cases)
    {
        const auto content = text::jsonStringContent (c.text);
        EXPECT_EQ (content, c.content) << c.what;
        EXPECT_EQ (readBack (content), c.text) << c.what << ": reads back";
    }
}

TEST (JsonStringContent, EveryControlCharacterAndALongText)
{
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
    {
        const auto content = text::jsonStringContent (juce::String::charToString (c));
        EXPECT_TRUE (content.startsWithChar ('\\')) << (int) c;
        EXPECT_EQ (readBack (content), juce::String::charToString (c)) << (int) c;
    }

    const auto longText = juce::String::repeatedString ("\"\\\n", 100000);
    // Each quote, backslash and newline becomes two characters, so the expected output is exactly
    // twice the input's length.
    EXPECT_EQ (text::jsonStringContent (longText), juce::String::repeatedString ("\\\"\\\\\\n", 100000));
}
} // namespace
