#include "midi/NoteNames.h"

#include "analysis/PitchClasses.h"

namespace midi
{
juce::String noteNumberToName (int noteNumber)
{
    // Callers pass 0..127; anything else still names a note rather than read
    // outside the table.
    const auto pitchClass = ((noteNumber % 12) + 12) % 12;
    const auto octave = (noteNumber - pitchClass) / 12 - 1;
    return juce::String (analysis::pitchClassNames[pitchClass]) + juce::String (octave);
}
} // namespace midi
