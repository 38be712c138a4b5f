/*
 * Reads the keyed report format back out of an answer, line by line. A line that starts with a
 * known key opens that key's value with the text after its colon, and every later line that is not
 * a key line joins it. The collected values are then checked key by key: HEALTH and the four
 * ratings must pass score on their scales, and the three REC/WHY pairs and DETAIL must not be
 * blank. Any failure gives std::nullopt, so the caller shows the answer as plain text.
 */
#include "chat/MixReport.h"

#include <map>

namespace
{
// Only these exact spellings, case included, count as keys; a line such as "Note: ..." is not a
// key line and runs on as part of the value before it. "LOWEND" has no space here, unlike the name
// ratingName shows.
const char* const keys[] { "HEALTH", "REC1",     "WHY1",   "REC2",   "WHY2",  "REC3",
                           "WHY3",   "DYNAMICS", "STEREO", "LOWEND", "HIGHS", "DETAIL" };

// Emphasis a model puts around a value (after "**HEALTH:**" comes "** 7"); a minus
// or a bracket is the value's own.
juce::String withoutMarks (const juce::String& text)
{
    // Whitespace, then marks, then whitespace again, so "** 7 " becomes "7"; marks inside the
    // value stay.
    return text.trim().trimCharactersAtStart ("*_` ").trimCharactersAtEnd ("*_` ").trim();
}

// The key a line starts with, and the rest of the line after its colon.
std::optional<std::pair<juce::String, juce::String>> keyedLine (const juce::String& line)
{
    // Emphasis, heading and list marks before the key.
    const auto start = line.trimStart().trimCharactersAtStart ("*_#->` ");
    const auto colon = start.indexOfChar (':');
    // A colon at index 0 after the marks are stripped leaves an empty key, and -1 means no colon;
    // neither is a key line.
    if (colon <= 0)
        return std::nullopt;

    // For "**HEALTH:** 7" the start is "HEALTH:** 7", so the key is "HEALTH" and the value "** 7"
    // becomes "7".
    const auto key = start.substring (0, colon).trimCharactersAtEnd ("*_` ");
    for (const auto* known : keys)
        if (key == known)
            return std::make_pair (key, withoutMarks (start.substring (colon + 1)));

    return std::nullopt;
}

// "7", "7.5", "7/10", "[7]", "7 / 10": the number, when it lies on its scale.
std::optional<float> score (const juce::String& value, float scale)
{
    // Outer brackets go first: "[7]" gives "7", and "(7/10)" gives "7/10".
    auto text = value.trim().trimCharactersAtStart ("[(").trimCharactersAtEnd ("])").trim();

    if (const auto slash = text.indexOfChar ('/'); slash >= 0)
    {
        const auto outOf = text.substring (slash + 1).trim();
        // The part after the slash must equal this scale exactly: "7/10" passes for health, but as
        // a rating (scale 5) it fails, and so does "7/x".
        if (! outOf.containsOnly ("0123456789.") || outOf.getFloatValue() != scale)
            return std::nullopt;
        text = text.substring (0, slash).trim();
    }

    // This leaves digits with at most one inner dot: "7.5" passes, while "-3", "7.", ".5" and
    // "7.5.1" give nothing.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.')
        || text.startsWithChar ('.') || text.endsWithChar ('.'))
        return std::nullopt;

    const auto number = text.getFloatValue();
    // Both ends are included: for health, "1" and "10" pass and "0" fails.
    if (number < 1.0f || number > scale)
        return std::nullopt;
    return number;
}
}

juce::String MixReport::ratingName (Rating rating)
{
    switch (rating)
    {
        case dynamics: return "DYNAMICS";
        case stereo: return "STEREO";
        case lowEnd: return "LOW END";
        case highs: return "HIGHS";
        case numRatings: break;
    }
    return {};
}

std::optional<MixReport> MixReport::parse (const juce::String& answer)
{
    // Each key gets its own list of lines. current points into the map, and std::map insertions
    // keep existing elements in place, so the pointer stays valid as later keys are added.
    std::map<juce::String, juce::StringArray> values;
    juce::StringArray* current = nullptr;

    for (const auto& line : juce::StringArray::fromLines (answer))
    {
        if (const auto keyed = keyedLine (line))
        {
            auto& lines = values[keyed->first];
            if (! lines.isEmpty())
                return std::nullopt; // a key twice: which one is meant?

            lines.add (keyed->second);
            current = &lines;
        }
        else if (current != nullptr)
        {
            // Continuation lines go in untrimmed, blank ones too, so DETAIL keeps its paragraph
            // breaks.
            current->add (line);
        }
        else if (line.trim().isNotEmpty())
        {
            // Only blank lines may come before the first key.
            return std::nullopt; // words before the report would be lost on the card
        }
    }

    // Works on a copy of the lines: trailing blank lines are dropped and the rest joined with
    // newlines and trimmed. A value that is blank after that counts as missing.
    const auto valueOf = [&values] (const char* key) -> std::optional<juce::String>
    {
        const auto found = values.find (key);
        if (found == values.end())
            return std::nullopt;

        auto lines = found->second;
        while (! lines.isEmpty() && lines[lines.size() - 1].trim().isEmpty())
            lines.remove (lines.size() - 1);
        const auto text = lines.joinIntoString ("\n").trim();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };

    MixReport report;

    const auto health = valueOf ("HEALTH");
    const auto healthScore = health ? score (*health, healthScale) : std::nullopt;
    if (! healthScore)
        return std::nullopt;
    report.health = *healthScore;

    for (int i = 0; i < 3; ++i)
    {
        const auto n = juce::String (i + 1);
        const auto action = valueOf (("REC" + n).toRawUTF8());
        const auto reason = valueOf (("WHY" + n).toRawUTF8());
        if (! action || ! reason)
            return std::nullopt;
        report.recommendations[(size_t) i] = { *action, *reason };
    }

    // Ordered as the Rating enum, so ratings[i] matches ratingName (i).
    const char* const ratingKeys[numRatings] { "DYNAMICS", "STEREO", "LOWEND", "HIGHS" };
    for (int i = 0; i < numRatings; ++i)
    {
        const auto value = valueOf (ratingKeys[i]);
        const auto rating = value ? score (*value, ratingScale) : std::nullopt;
        if (! rating)
            return std::nullopt;
        report.ratings[(size_t) i] = *rating;
    }

    const auto detail = valueOf ("DETAIL");
    if (! detail)
        return std::nullopt;
    report.detail = *detail;

    return report;
}
