#pragma once

#include <juce_core/juce_core.h>

// The processor's plain-text trace of its life-cycle calls.
//
// The file sits in a world-writable folder, so a line is only appended when the
// path is a regular file owned by us, opened without following a symbolic link;
// otherwise the line is dropped. Never call this from the audio thread.
namespace Trace
{
// "/tmp/quorvane_debug.log", or QUORVANE_TRACE_FILE when set (tests use it).
juce::File location();

// Appends the text with every line feed written as CR LF. Failures are silent.
void append (const juce::String& text);

// The same, to an explicit file.
bool appendTo (const juce::File& file, const juce::String& text);
}
