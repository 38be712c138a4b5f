#pragma once

#include <juce_core/juce_core.h>

// Fixed background on Logic Pro's session players (drummers, bass and keyboard players)
// that every mix-advice request carries. Each text starts with a line feed and is
// Markdown: "##"/"###" headings, pipe tables and bullet lists.
extern const juce::String DRUMMER_KNOWLEDGE_BASE;
extern const juce::String BASS_PLAYER_KNOWLEDGE_BASE;
extern const juce::String KEYBOARD_PLAYER_KNOWLEDGE_BASE;

namespace ai
{
// The drummer characters that the session-player recommendations of the prompt name;
// they must be rows of the drummer tables above.
struct SessionPlayerExamples
{
    static constexpr const char* rock = "Anders";
    static constexpr const char* trap = "Dez";
    static constexpr const char* rnbSoul = "Curtis";
    static constexpr const char* jazz = "Liam";
    static constexpr const char* edm = "Magnus";
};
} // namespace ai
