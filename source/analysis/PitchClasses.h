#pragma once

// Note names of the twelve pitch classes, C = 0.
namespace analysis
{
constexpr const char* pitchClassNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

inline bool isPitchClass (int value) noexcept
{
    return value >= 0 && value < 12;
}
} // namespace analysis
