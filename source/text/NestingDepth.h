#pragma once

#include <juce_core/juce_core.h>

// How deep outside text nests, counted before a parser sees it. JUCE's JSON and XML
// readers (and the var and element trees they build, when destroyed) recurse once per
// level with no limit of their own: 100,000 "[" overflow any thread's stack. Nothing
// this plug-in reads nests more than a handful of levels.
namespace text
{
constexpr int deepestNesting = 256;

// JSON arrays and objects, counted outside strings.
bool jsonNestsWithinLimit (const juce::String& json, int limit = deepestNesting);

// XML elements, counted outside comments, CDATA sections, processing instructions,
// declarations and attribute values.
bool xmlNestsWithinLimit (const juce::String& xml, int limit = deepestNesting);
} // namespace text
