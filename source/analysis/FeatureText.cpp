#include "analysis/FeatureText.h"

#include "analysis/PitchClasses.h"

#include <charconv>
#include <algorithm>
#include <clocale>
#include <cstdio>

namespace analysis
{
juce::String formatFixed (double value, int decimals)
{
    char buffer[400];

   #if defined (__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        return juce::String (buffer, (size_t) (result.ptr - buffer));
   #endif

    // printf follows the process's numeric locale, which a host may have set to
    // one with a decimal comma; the text always uses a point.
    const auto length = std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, value);
    if (length <= 0)
        return {};

    juce::String text (buffer, (size_t) std::min (length, (int) sizeof (buffer) - 1));
    if (const auto* conventions = std::localeconv(); conventions != nullptr && conventions->decimal_point != nullptr)
        text = text.replace (conventions->decimal_point, ".");
    return text;
}

juce::String keyName (int root, bool isMinor)
{
    if (! isPitchClass (root))
        return "unknown";

    return juce::String (pitchClassNames[root]) + (isMinor ? " minor" : " major");
}

namespace
{
juce::String oneDecimal (float value) { return formatFixed ((double) value, 1); }
juce::String twoDecimals (float value) { return formatFixed ((double) value, 2); }
juce::String general (float value) { return juce::String ((double) value); }
juce::String integer (int value) { return juce::String (value); }
juce::String boolean (bool value) { return value ? "true" : "false"; }
} // namespace

juce::String formatFeatureText (const AnalysisSnapshot& s, const juce::String& trackName)
{
    const juce::StringArray lines {
        "{",
        "  \"rms\": " + oneDecimal (s.rmsDb) + ",",
        "  \"peak\": " + oneDecimal (s.peakDb) + ",",
        "  \"centroid\": " + general (s.centroidHz) + ",",
        "  \"width\": " + twoDecimals (s.stereoWidth) + ",",
        "  \"correlation\": " + twoDecimals (s.correlation) + ",",
        "  \"crest_factor\": " + oneDecimal (s.crestFactorDb) + ",",
        "  \"bands\": {",
        "    \"low\": " + oneDecimal (s.lowDb) + ",",
        "    \"mid\": " + oneDecimal (s.midDb) + ",",
        "    \"high\": " + oneDecimal (s.highDb),
        "  },",
        "  \"tempo\": {",
        "    \"bpm\": " + oneDecimal (s.tempoBpm) + ",",
        "    \"confidence\": " + twoDecimals (s.tempoConfidence),
        "  },",
        "  \"key\": {",
        "    \"detected\": \"" + keyName (s.keyRoot, s.keyIsMinor) + "\",",
        "    \"root\": " + integer (s.keyRoot) + ",",
        "    \"is_minor\": " + boolean (s.keyIsMinor) + ",",
        "    \"confidence\": " + twoDecimals (s.keyConfidence),
        "  },",
        "  \"midi\": {",
        "    \"has_midi\": " + boolean (s.hasMidi) + ",",
        "    \"note_count\": " + integer (s.noteCount) + ",",
        "    \"notes_per_sec\": " + oneDecimal (s.notesPerSec) + ",",
        "    \"avg_velocity\": " + general (s.avgVelocity) + ",",
        "    \"velocity_range\": " + general (s.velocityRange) + ",",
        "    \"lowest_note\": " + integer (s.lowestNote) + ",",
        "    \"highest_note\": " + integer (s.highestNote),
        "  },",
        // Only double quotes are escaped; every other character goes through as it is.
        "  \"track_name\": \"" + trackName.replace ("\"", "\\\"") + "\"",
        "}"
    };

    return lines.joinIntoString ("\n");
}
} // namespace analysis
