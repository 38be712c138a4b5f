#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// The structured mix analysis the answer format asks for ("HEALTH:", "REC1:" to "WHY3:",
// the four ratings and "DETAIL:"), read back out of an answer so its bubble can show it
// as a card. Only an answer that follows the whole format is read: anything the card
// could not show as written (a missing or repeated key, text before the first key, a
// score or rating that is no number or outside its scale) gives nothing, and the
// answer shows as text.
struct MixReport
{
    struct Recommendation
    {
        juce::String action; // RECn
        juce::String reason; // WHYn
    };

    enum Rating
    {
        dynamics,
        stereo,
        lowEnd,
        highs,
        numRatings
    };

    float health = 0; // 1 to 10
    std::array<Recommendation, 3> recommendations;
    std::array<float, numRatings> ratings {}; // each 1 to 5
    juce::String detail;                      // its lines kept

    static constexpr float healthScale = 10.0f;
    static constexpr float ratingScale = 5.0f;

    // "DYNAMICS", "STEREO", "LOW END", "HIGHS": the names the card shows.
    static juce::String ratingName (Rating);

    // Keys may carry Markdown emphasis or a list mark ("**HEALTH:** 7", "- REC1: ...");
    // a score may be written "7", "7.5", "7/10" or "[7]". A value runs on over the lines
    // up to the next key.
    static std::optional<MixReport> parse (const juce::String& answer);
};
