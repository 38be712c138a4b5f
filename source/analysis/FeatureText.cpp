/*
 * Writes one snapshot's figures as a fixed JSON-shaped text, one line per key, with each number
 * rounded to the places its field keeps.
 */
#include "analysis/FeatureText.h"

#include "analysis/PitchClasses.h"
#include "text/JsonString.h"
#include "text/Utf8Text.h"


namespace analysis
{
// Checking the root first keeps pitchClassNames from being indexed outside its range.
juce::String keyName (int root, bool isMinor)
{
    if (! isPitchClass (root))
        return "unknown";

    return juce::String (pitchClassNames[root]) + (isMinor ? " minor" : " major");
}

namespace
{
    // Places per field: levels in dB take one, width, correlation and confidences take two, and
    // centroid and velocities take the shortest general form.
    juce::String oneDecimal (float value)
    {
        return formatFixed ((double) value, 1);
    }
    juce::String twoDecimals (float value)
    {
        return formatFixed ((double) value, 2);
    }
    juce::String general (float value)
    {
        return formatGeneral ((double) value);
    }
    juce::String integer (int value)
    {
        return juce::String (value);
    }
    // JSON literals, written unquoted.
    juce::String boolean (bool value)
    {
        return value ? "true" : "false";
    }
} // namespace

juce::String formatFeatureText (const AnalysisSnapshot& s, const juce::String& trackName)
{
    // Array order is output order. The last entry of each nested object has no comma and is
    // followed by a closing line, so adding a field means moving the comma too. root is written as
    // is, even when detected says unknown.
    const juce::StringArray lines {
        "{", "  \"rms\": " + oneDecimal (s.rmsDb) + ",", "  \"peak\": " + oneDecimal (s.peakDb) + ",",
        "  \"centroid\": " + general (s.centroidHz) + ",", "  \"width\": " + twoDecimals (s.stereoWidth) + ",",
        "  \"correlation\": " + twoDecimals (s.correlation) + ",",
        "  \"crest_factor\": " + oneDecimal (s.crestFactorDb) + ",", "  \"bands\": {",
        "    \"low\": " + oneDecimal (s.lowDb) + ",", "    \"mid\": " + oneDecimal (s.midDb) + ",",
        "    \"high\": " + oneDecimal (s.highDb), "  },", "  \"tempo\": {",
        "    \"bpm\": " + oneDecimal (s.tempoBpm) + ",", "    \"confidence\": " + twoDecimals (s.tempoConfidence),
        "  },", "  \"key\": {", "    \"detected\": \"" + keyName (s.keyRoot, s.keyIsMinor) + "\",",
        "    \"root\": " + integer (s.keyRoot) + ",", "    \"is_minor\": " + boolean (s.keyIsMinor) + ",",
        "    \"confidence\": " + twoDecimals (s.keyConfidence), "  },", "  \"midi\": {",
        "    \"has_midi\": " + boolean (s.hasMidi) + ",", "    \"note_count\": " + integer (s.noteCount) + ",",
        "    \"notes_per_sec\": " + oneDecimal (s.notesPerSec) + ",",
        "    \"avg_velocity\": " + general (s.avgVelocity) + ",",
        "    \"velocity_range\": " + general (s.velocityRange) + ",",
        "    \"lowest_note\": " + integer (s.lowestNote) + ",", "    \"highest_note\": " + integer (s.highestNote),
        "  },",
        // Hosts let a track be named anything, backslashes and line breaks included: the
        // name is written as a JSON string once the host's bytes are well-formed text.
        "  \"track_name\": \"" + text::jsonStringContent (text::nameFromOutside (trackName)) + "\"", "}"
    };

    // Joined with line feeds, with none after the closing brace.
    return lines.joinIntoString ("\n");
}
} // namespace analysis
