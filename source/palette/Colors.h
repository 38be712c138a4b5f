#pragma once

#include <juce_graphics/juce_graphics.h>

// The interface's named colours, shared by every source that draws.
namespace Colors
{
const juce::Colour background { 0xFF1E1E1E };
const juce::Colour cardBg { 0xFF2A2A2A };
const juce::Colour cardBorder { 0xFF3A3A3A };
const juce::Colour textPrimary { 0xFFFFFFFF };
const juce::Colour textSecondary { 0xFF888888 };
const juce::Colour accentGreen { 0xFF00C853 };
const juce::Colour accentYellow { 0xFFFFD600 };
const juce::Colour accentRed { 0xFFFF5252 };
const juce::Colour dotEmpty { 0xFF3A3A3A };
const juce::Colour userBubble { 0xFF2D5A3D };
const juce::Colour aiBubble { 0xFF3A3A3A };
const juce::Colour systemBubble { 0xFF2A2A2A };
const juce::Colour systemBorder { 0xFF4A4A4A };

// Fill behind the drop outline while files are dragged over the window.
const juce::Colour dropHighlight { 0x4400FF00 };
// Selected text inside chat bubbles.
const juce::Colour bubbleSelection { 0xFF4A6A4A };
// Code, tables and quotes in chat answers.
const juce::Colour codeText { 0xFFE8C27A };
const juce::Colour codeBackground { 0xFF2B2B2B };
}
