#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Which typeface draws each character of a text. JUCE 7 on Linux draws every character
// in the one typeface it is given, and a character that typeface lacks comes out as its
// empty box: emoji ("📁" heads every imported file's line), CJK, many symbols. A run of
// characters the font lacks is given the first installed typeface, in fontconfig's order
// of preference, that has all of them and can be drawn as outlines (JUCE 7 cannot draw
// colour emoji, so a monochrome one such as Symbola is taken over a colour one).
// macOS and Windows fall back on their own, so there the text is one run in the font.
//
// Lookups are cached for the life of the process; the first text with a new character
// asks fontconfig once. Message thread (it is guarded, but a lookup reads font files and
// has no place on the audio thread).
namespace FontFallback
{
struct Run
{
    juce::Range<int> range; // character indices into the text
    juce::Font font;
};

// Runs covering the whole text in order, neighbours with the same font merged; an empty
// text gives none. Line breaks, tabs and characters no installed typeface has stay
// with the font given.
std::vector<Run> runsFor (const juce::String& text, const juce::Font& font);

// Whether the typeface the font resolves to has a glyph for the character (always true
// where the system falls back by itself).
bool fontHasCharacter (const juce::Font& font, juce::juce_wchar character);

// An attributed string of text in font and colour, with the fallback runs applied.
void append (juce::AttributedString& target, const juce::String& text, const juce::Font& font, juce::Colour colour);
}
