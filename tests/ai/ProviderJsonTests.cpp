/*
 * Checks how the JSON readers handle hostile provider text. Input nested 100,000 levels deep must
 * make every entry point give up with an empty result. Nesting that stops right at
 * text::deepestNesting must still parse, and brackets inside a string must not count toward the
 * depth. Lone or reversed surrogate escapes in a reply must come out as U+FFFD, so no surrogate
 * code unit survives into later requests.
 */
#include "ai/ModelList.h"
#include "ai/ProviderJson.h"
#include "ai/ReplyExtraction.h"
#include "ai/WebSearch.h"
#include "chat/ChatHistoryText.h"
#include "midi/GeneratedMidiFile.h"
#include "text/NestingDepth.h"

#include <gtest/gtest.h>

namespace
{
// 100,000 levels overflowed the stack of whichever thread read them.
const auto deepArrays = juce::String::repeatedString ("[", 100000);
// Each level opens an object key whose value is the next level, so the depth grows without any
// array bracket.
const auto deepObjects = juce::String::repeatedString ("{\"a\":", 100000);

TEST (DeepNesting, EveryJsonEntryReadsTextNestedTooDeepAsNothing)
{
    // Each entry point gets both kinds of nesting, bare and behind a valid prefix, so the depth
    // check must hold wherever the deep part starts.
    for (const auto& deep : { deepArrays, deepObjects })
    {
        EXPECT_TRUE (ai::parseProviderJson (deep).isVoid());
        EXPECT_TRUE (ChatHistoryText::parse (deep).empty());
        EXPECT_TRUE (midi::parseGeneratedMidi (deep).notes.empty());
        EXPECT_TRUE (midi::parseGeneratedMidi ("{\"notes\":[" + deep).notes.empty());
        EXPECT_TRUE (ai::parseModelList ("{\"data\":" + deep, AIProvider::OpenAI).isEmpty());
        // This entry point returns text even when it cannot read a reply, as the parse-failure
        // rows in the extraction tests show, so here the expectation is non-empty.
        EXPECT_TRUE (ai::extractAIResponse ("{\"choices\":" + deep, AIProvider::OpenAI).isNotEmpty());
        EXPECT_TRUE (ai::parseWebSearchResponse ({ 200, "{\"answer\":" + deep }).isVoid());
    }
}

TEST (DeepNesting, TheLimitLeavesRealAnswersAloneAndCountsNoBracketInsideAString)
{
    const auto depth = text::deepestNesting;
    // The depth - 1 arrays plus one object make exactly text::deepestNesting levels; a limit of 4
    // would give [[[{"a":1}]]].
    const auto atLimit =
        juce::String::repeatedString ("[", depth - 1) + "{\"a\":1}" + juce::String::repeatedString ("]", depth - 1);
    EXPECT_TRUE (ai::parseProviderJson (atLimit).isArray());

    // The 100,000 brackets sit inside a string value, so they are text and must come back
    // unchanged.
    const auto inString = ai::parseProviderJson ("{\"content\":\"" + deepArrays + "\"}");
    EXPECT_EQ (inString["content"].toString(), deepArrays);
}
//------------------------------------------------------------------------------
// A reply's lone surrogate escape was kept as the character U+D800 and went out in the
// next request as "\ud800", which strict servers refuse as invalid JSON.
TEST (ProviderJson, LoneSurrogateEscapesBecomeReplacementCharacters)
{
    const auto replacement = juce::String::charToString (0xfffd);
    const auto guitar = juce::String::charToString (0x1f3b8);

    const std::pair<const char*, juce::String> cases[] {
        { R"({"t":"a\ud800b"})", "a" + replacement + "b" },
        { R"({"t":"a\uDC00"})", "a" + replacement },
        { R"({"t":"\udfb8\ud83c"})", replacement + replacement },
        { R"({"t":"\ud83c\udfb8 \ud83c"})", guitar + " " + replacement },
        { R"({"t":"\\ud800"})", "\\ud800" }, // an escaped backslash, then text
        { R"({"t":"\u00e9"})", juce::String::charToString (0xe9) },
    };

    for (const auto& [reply, expected] : cases)
    {
        const auto text = ai::parseProviderJson (reply)["t"].toString();
        EXPECT_EQ (text, expected) << reply;
        // Beyond matching the exact text, no decoded character may fall in the surrogate range
        // D800 to DFFF.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            EXPECT_FALSE (c >= 0xd800 && c <= 0xdfff) << reply;
        }
    }
}
} // namespace
