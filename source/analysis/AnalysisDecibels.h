#pragma once

#include <algorithm>
#include <cmath>

// Every level the analysis reports is on one scale: positive values in dB with
// a floor of -60, everything else (zero, negative, not a number) at the floor.
namespace analysis
{
constexpr float decibelFloor = -60.0f;

inline float toDecibels (float value) noexcept
{
    return value > 0.0f ? std::max (20.0f * std::log10 (value), decibelFloor) : decibelFloor;
}
} // namespace analysis
