#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace text
{
// Text from bytes that arrive from outside (a reply body, a streamed event line, a
// file or folder name), made safe for juce::String: the framework walks UTF-8 by the
// length each lead byte claims, so a broken sequence lets it step over the terminating
// zero, and its JSON writer stops at such a byte or writes a surrogate as a lone
// "\ud800". Every byte that does not belong to a well-formed sequence becomes U+FFFD;
// the text ends at the first zero byte, and a leading byte-order mark is dropped.
juce::String textFromUtf8Bytes (const void* bytes, size_t size);

// A name from outside (a file, a folder, the host's track name) that JUCE took over
// byte for byte, through the same conversion: "Voil" + 0xE0 + " Synth" (Latin-1)
// becomes "Voil\u{FFFD} Synth".
juce::String nameFromOutside (const juce::String& name);
} // namespace text
