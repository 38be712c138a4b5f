#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace ai
{
// Text from bytes that arrive from outside (a reply body, a streamed event line), made
// safe for juce::String: the framework walks UTF-8 by the length each lead byte claims,
// so a broken sequence lets it step over the terminating zero. Every byte that does not
// belong to a well-formed sequence becomes U+FFFD; the text ends at the first zero byte,
// and a leading byte-order mark is dropped.
juce::String textFromUtf8Bytes (const void* bytes, size_t size);
} // namespace ai
