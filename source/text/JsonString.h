#pragma once

#include <juce_core/juce_core.h>

namespace text
{
// What goes between the quotes of a JSON string for a text that is written into JSON
// by hand (the feature text's track name): '"' and '\' get a backslash, and the control
// characters U+0001-U+001F their short form (\b \f \n \r \t) or \u00XX, as JSON requires.
// Everything else is kept as it is, non-ASCII included: the framework's writer would
// turn every such character into \uXXXX and its '\a' is not JSON.
juce::String jsonStringContent (const juce::String& text);
} // namespace text
