#include "analysis/NumberText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <optional>

namespace analysis
{
namespace
{
    constexpr int bufferSize = 400; // room for any double in fixed notation

    std::optional<juce::String> viaToChars ([[maybe_unused]] double value,
                                            [[maybe_unused]] std::optional<std::chars_format> format,
                                            [[maybe_unused]] int precision)
    {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        char buffer[bufferSize];
        const auto result = ! format.has_value()
            ? std::to_chars (buffer, buffer + bufferSize, value)
            : std::to_chars (buffer, buffer + bufferSize, value, *format, precision);
        if (result.ec == std::errc())
            return juce::String (buffer, (size_t) (result.ptr - buffer));
#endif
        return std::nullopt;
    }

    // Where std::to_chars for doubles is missing: printf, with the process's decimal
    // point put back to a point.
    juce::String viaPrintf (const char* format, int precision, double value)
    {
        char buffer[bufferSize];
        const auto length = std::snprintf (buffer, sizeof (buffer), format, precision, value);
        if (length <= 0)
            return {};

        juce::String text (buffer, (size_t) std::min (length, (int) sizeof (buffer) - 1));
        if (const auto* conventions = std::localeconv();
            conventions != nullptr && conventions->decimal_point != nullptr)
            text = text.replace (conventions->decimal_point, ".");
        return text;
    }
}

juce::String formatFixed (double value, int decimals)
{
    if (auto text = viaToChars (value, std::chars_format::fixed, decimals))
        return *text;
    return viaPrintf ("%.*f", decimals, value);
}

juce::String formatGeneral (double value)
{
    if (auto text = viaToChars (value, std::chars_format::general, 6))
        return *text;
    return viaPrintf ("%.*g", 6, value);
}

juce::String formatShortest (double value)
{
    if (auto text = viaToChars (value, std::nullopt, 0))
        return *text;
    return viaPrintf ("%.*g", 17, value);
}
} // namespace analysis
