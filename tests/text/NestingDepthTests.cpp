/*
 * Tests text::jsonNestsWithinLimit and text::xmlNestsWithinLimit, which report whether the deepest
 * nesting in a text stays at or under a limit. The JSON cases use a limit of 4 and the XML cases a
 * limit of 3. They count only brackets or elements that are outside strings, comments, CDATA
 * sections, attribute values and declarations. The last test checks the default limit
 * text::deepestNesting: a text nested exactly to it passes, and one that opens 100000 levels
 * fails.
 */
#include "text/NestingDepth.h"

#include <gtest/gtest.h>

namespace
{
juce::String repeated (const char* piece, int times)
{
    return juce::String::repeatedString (piece, times);
}

struct NestingCase
{
    const char* what;
    juce::String text;
    bool withinLimit;
};

TEST (NestingDepth, JsonCountsArraysAndObjectsOutsideStrings)
{
    const NestingCase cases[] {
        { "at the limit", repeated ("[", 4) + repeated ("]", 4), true },
        { "one over", repeated ("[", 5) + repeated ("]", 5), false },
        { "objects and arrays alike", "{\"a\":[{\"b\":[{}]}]}", false },
        { "unclosed counts too", repeated ("[", 5), false },
        { "siblings do not add up", "[[[]],[[]],[[[]]],{\"a\":{}}]", true },
        { "brackets inside strings", "[\"[[[[[[{{{{{{\"]", true },
        { "escaped quote keeps the string open", "[\"\\\"[[[[[[\"]", true },
        { "escaped backslash closes it", "[\"\\\\\",[[[[]]]]]", false },
        { "closers never go below the top", "]]]]]][[[[]]]]", true },
        { "empty", "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (text::jsonNestsWithinLimit (c.text, 4), c.withinLimit) << c.what;
}

TEST (NestingDepth, XmlCountsElementsOutsideCommentsSectionsAndAttributeValues)
{
    // A self-closing <d/> adds no level, so "<a><b><c><d/>" stays at 3, while <d></d> reaches 4. A
    // "/>" inside a quoted attribute value does not close <a>, so a, b, c and d count as 4.
    const NestingCase cases[] {
        { "at the limit", "<a><b><c><d/></c></b></a>", true },
        { "one over", "<a><b><c><d></d></c></b></a>", false },
        { "self-closing elements add no level", "<a><b/><b/><b/><b/><b/></a>", true },
        { "siblings do not add up", "<a><b><c/></b><b><c/></b></a>", true },
        { "unclosed counts too", "<a><b><c><d>", false },
        { "a comment", "<a><!-- <b><c><d> --></a>", true },
        { "a CDATA section", "<a><![CDATA[<b><c><d>]]></a>", true },
        { "attribute values", "<a x=\"<b><c><d>\" y='<e><f>'><b/></a>", true },
        { "a \"/>\" inside an attribute value", "<a x=\"/>\"><b><c><d></d></c></b></a>", false },
        { "declaration and processing instructions", "<?xml version=\"1.0\"?><?p <a><b>?><a/>", true },
        { "a document type's subset", "<!DOCTYPE a [<!ELEMENT a ANY>]><a><b/></a>", true },
        { "text with '>'", "<a>1 > 0</a>", true },
        { "empty", "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (text::xmlNestsWithinLimit (c.text, 3), c.withinLimit) << c.what;
}

TEST (NestingDepth, TheFixedLimitTakesWhatThePluginWritesAndRefusesTheHostile)
{
    // A text nested exactly to deepestNesting must pass, so the boundary is inclusive.
    const auto atLimit = text::deepestNesting;
    EXPECT_TRUE (text::jsonNestsWithinLimit (repeated ("[", atLimit) + repeated ("]", atLimit)));
    EXPECT_FALSE (text::jsonNestsWithinLimit (repeated ("[", 100000)));
    EXPECT_TRUE (text::xmlNestsWithinLimit (repeated ("<a>", atLimit) + repeated ("</a>", atLimit)));
    EXPECT_FALSE (text::xmlNestsWithinLimit (repeated ("<a>", 100000)));
}
} // namespace
