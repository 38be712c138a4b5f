/*
 * Tests that chat history is stored as JSON text and read back. serialise writes an array of
 * role-then-content objects in the JSON writer's layout, or "null" for an empty history, and parse
 * turns such text back into ChatMessage values. The cases cover round trips of awkward characters,
 * escapes that other JSON writers may store, input that must give an empty history, and elements
 * that are skipped or read with missing properties left empty. Only role and content are ever
 * written, so image data and the analysis flag never come back from a round trip.
 */
#include "chat/ChatHistoryText.h"

#include <gtest/gtest.h>

namespace
{
// Builds a ChatMessage with only role and content set, leaving the image fields and the analysis
// flag at their defaults.
ChatMessage message (const juce::String& role, const juce::String& content)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    return m;
}

TEST (ChatHistoryText, EmptyHistoryIsStoredAsNull)
{
    // An empty vector is written as the JSON literal null rather than as an empty array; the
    // unreadable cases below check that parse reads "null" back as no messages.
    EXPECT_EQ (ChatHistoryText::serialise ({}), "null");
}

TEST (ChatHistoryText, IsAnArrayOfRoleThenContentObjectsInTheFrameworksLayout)
{
    // The expected text fixes two-space indents, role before content, a comma only between
    // elements and no line break after the closing bracket.
    const auto text = ChatHistoryText::serialise (
        { message ("user", "Is my kick too loud?"), message ("assistant", "A little: try -2 dB.") });

    // The framework's writer ends its lines with CR LF.
    EXPECT_EQ (text,
               "[\r\n"
               "  {\r\n"
               "    \"role\": \"user\",\r\n"
               "    \"content\": \"Is my kick too loud?\"\r\n"
               "  },\r\n"
               "  {\r\n"
               "    \"role\": \"assistant\",\r\n"
               "    \"content\": \"A little: try -2 dB.\"\r\n"
               "  }\r\n"
               "]");
}

TEST (ChatHistoryText, KeepsOnlyRoleAndContent)
{
    auto withImage = message ("user", "What about this?");
    withImage.imagePreview = "iVBORw0KGgo...";
    withImage.imageMimeType = "image/png";
    auto analysis = message ("assistant", "HEALTH: 7\nREC1: cut 300 Hz");
    analysis.isAnalysis = true;

    // The image fields and the analysis flag are set so that any of them leaking into the stored
    // text would show up as a third property.
    const auto parsed = juce::JSON::parse (ChatHistoryText::serialise ({ withImage, analysis }));

    ASSERT_TRUE (parsed.isArray());
    for (const auto& element : *parsed.getArray())
    {
        const auto& properties = element.getDynamicObject()->getProperties();
        // The properties are checked by index, so the test also depends on the parsed object
        // keeping the written key order.
        ASSERT_EQ (properties.size(), 2);
        EXPECT_EQ (properties.getName (0).toString(), "role");
        EXPECT_EQ (properties.getName (1).toString(), "content");
    }
}

TEST (ChatHistoryText, RoundTripsAwkwardText)
{
    // Covers JSON's own escape characters, multi-byte UTF-8 text, control characters that have to
    // be written as escapes, an empty content and an empty role; each must come back unchanged.
    const std::vector<ChatMessage> original {
        message ("user", "quotes \" and \\ backslash\nnew line\ttab"),
        message ("assistant",
                 juce::String (juce::CharPointer_UTF8 ("umlaut \xc3\xbc, emoji \xf0\x9f\x8e\xb8, CJK \xe9\x9f\xb3"))),
        message ("assistant", juce::String ("bell ") + juce::String::charToString (7) + ", form feed \f, control \x01"),
        message ("system", ""),
        message ("", "no role"),
    };

    // The restored image fields and analysis flag are expected to be empty and false because
    // serialise never writes them.
    const auto restored = ChatHistoryText::parse (ChatHistoryText::serialise (original));

    ASSERT_EQ (restored.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i)
    {
        EXPECT_EQ (restored[i].role, original[i].role) << i;
        EXPECT_EQ (restored[i].content, original[i].content) << i;
        EXPECT_TRUE (restored[i].imagePreview.isEmpty());
        EXPECT_TRUE (restored[i].imageMimeType.isEmpty());
        EXPECT_FALSE (restored[i].isAnalysis);
    }
}

// Escapes as other JSON writers (or people editing a project file) may store them.
struct EscapeCase
{
    const char* name;
    const char* storedContent; // between the quotes of "content"
    const char* content;       // UTF-8
};

// gtest calls this to name a parameter in its output, so a failing case prints its name instead of
// raw bytes.
void PrintTo (const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredEscapes : public ::testing::TestWithParam<EscapeCase>
{};

TEST_P (StoredEscapes, ReadBackAsTheCharacters)
{
    // Each stored sequence is wrapped in the same one-element array, so only the content string
    // differs between cases; it is read as UTF-8 so raw multi-byte text reaches parse unchanged.
    const auto restored =
        ChatHistoryText::parse (juce::String (R"([{"role": "assistant", "content": ")")
                                + juce::String (juce::CharPointer_UTF8 (GetParam().storedContent)) + "\"}]");

    ASSERT_EQ (restored.size(), 1u) << GetParam().name;
    EXPECT_EQ (restored[0].content, juce::String (juce::CharPointer_UTF8 (GetParam().content))) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (
    Table, StoredEscapes,
    ::testing::Values (EscapeCase { "emoji as a surrogate pair", R"(\ud83c\udfb8)", "\xf0\x9f\x8e\xb8" },
                       EscapeCase { "capital hex digits", R"(a\uD83D\uDE00b)",
                                    "a\xf0\x9f\x98\x80"
                                    "b" },
                       EscapeCase { "two pairs in a row", R"(\ud83c\udfb8\ud83c\udfb9)",
                                    "\xf0\x9f\x8e\xb8\xf0\x9f\x8e\xb9" },
                       EscapeCase { "emoji written as UTF-8", "\xf0\x9f\x8e\xb8", "\xf0\x9f\x8e\xb8" },
                       EscapeCase { "basic plane escape", R"(\u00fc)", "\xc3\xbc" },
                       EscapeCase { "escaped backslashes before u", R"(\\ud83c\\udfb8)", R"(\ud83c\udfb8)" },
                       EscapeCase { "escaped backslash then a pair", R"(\\\ud83c\udfb8)", "\\\xf0\x9f\x8e\xb8" }));

struct UnreadableCase
{
    const char* name;
    const char* text;
};

void PrintTo (const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableHistory : public ::testing::TestWithParam<UnreadableCase>
{};

TEST_P (UnreadableHistory, RestoresNothing)
{
    // parse returns an empty vector, rather than failing, for anything that is not a JSON array
    // holding at least one object, including the null that serialise writes for an empty history.
    EXPECT_TRUE (ChatHistoryText::parse (GetParam().text).empty()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (
    Table, UnreadableHistory,
    ::testing::Values (UnreadableCase { "empty text", "" }, UnreadableCase { "stored empty history", "null" },
                       UnreadableCase { "not JSON", "this is not json" },
                       UnreadableCase { "truncated array", "[{\"role\": \"user\", \"content\": \"hi\"}" },
                       UnreadableCase { "object at top level", "{\"role\": \"user\", \"content\": \"hi\"}" },
                       UnreadableCase { "string at top level", "\"[]\"" },
                       UnreadableCase { "number at top level", "42" }, UnreadableCase { "empty array", "[]" },
                       UnreadableCase { "array without objects", "[1, \"two\", null, [3], true]" }));

TEST (ChatHistoryRestore, SkipsElementsThatAreNotObjectsAndReadsMissingPropertiesAsEmpty)
{
    // Eight elements give four messages: the string, number, null and nested array are skipped, so
    // the object inside the nested array is never read; a missing role or content reads as "", the
    // number 12.5 is read as its text, and the unknown "extra" key is ignored.
    const auto restored = ChatHistoryText::parse (
        R"([ "stray", {"role": "user", "content": "first"}, 7, null, [ {"role": "user", "content": "nested"} ],
             {"content": "no role"}, {"role": "system"}, {"role": "assistant", "content": 12.5, "extra": true} ])");

    ASSERT_EQ (restored.size(), 4u);
    EXPECT_EQ (restored[0].role, "user");
    EXPECT_EQ (restored[0].content, "first");
    EXPECT_EQ (restored[1].role, "");
    EXPECT_EQ (restored[1].content, "no role");
    EXPECT_EQ (restored[2].role, "system");
    EXPECT_EQ (restored[2].content, "");
    EXPECT_EQ (restored[3].role, "assistant");
    EXPECT_EQ (restored[3].content, "12.5");
}

TEST (ChatHistoryRestore, AcceptsAnyLayoutAndKeyOrder)
{
    // Compact keys, reversed key order, CR LF and a tab between elements and spaces around colons:
    // properties are found by name, not by position or layout.
    const auto restored = ChatHistoryText::parse (
        "[{\"content\":\"compact, content first\",\"role\":\"assistant\"},\r\n\t{ \"role\" : \"user\" ,\"content\" : \"spaced\" }]");

    ASSERT_EQ (restored.size(), 2u);
    EXPECT_EQ (restored[0].role, "assistant");
    EXPECT_EQ (restored[0].content, "compact, content first");
    EXPECT_EQ (restored[1].role, "user");
    EXPECT_EQ (restored[1].content, "spaced");
}
}
