/*
 * Turns MIDI note numbers into names: a pitch number becomes its pitch-class name plus an octave,
 * and a key on the General MIDI percussion map becomes a short drum name, with a numbered fallback
 * outside that map.
 */
#include "midi/NoteNames.h"

#include "analysis/PitchClasses.h"

namespace midi
{
juce::String noteNumberToName (int noteNumber)
{
    // Callers pass 0..127; anything else still names a note rather than read
    // outside the table.
    const auto pitchClass = ((noteNumber % 12) + 12) % 12;
    // Subtracting the pitch class first makes the division exact, so negative numbers still land
    // in the right octave: -1 gives pitch class 11 and octave (-1 - 11) / 12 - 1 = -2, read as
    // B-2; 60 gives 0 and 4, read as C4.
    const auto octave = (noteNumber - pitchClass) / 12 - 1;
    // The pitch class is always 0..11 here, so the index stays inside a twelve-name table.
    return juce::String (analysis::pitchClassNames[pitchClass]) + juce::String (octave);
}

juce::String drumName (int key)
{
    // General MIDI level 1, keys 35 to 81; the two kicks, snares, crashes and rides
    // share a name, since a producer counts them as one drum.
    static const char* const names[] { "Kick",
                                       "Kick",
                                       "Side stick",
                                       "Snare",
                                       "Clap",
                                       "Snare",
                                       "Low floor tom",
                                       "Closed hi-hat",
                                       "High floor tom",
                                       "Pedal hi-hat",
                                       "Low tom",
                                       "Open hi-hat",
                                       "Low-mid tom",
                                       "High-mid tom",
                                       "Crash",
                                       "High tom",
                                       "Ride",
                                       "China",
                                       "Ride bell",
                                       "Tambourine",
                                       "Splash",
                                       "Cowbell",
                                       "Crash",
                                       "Vibraslap",
                                       "Ride",
                                       "High bongo",
                                       "Low bongo",
                                       "Muted high conga",
                                       "Open high conga",
                                       "Low conga",
                                       "High timbale",
                                       "Low timbale",
                                       "High agogo",
                                       "Low agogo",
                                       "Cabasa",
                                       "Maracas",
                                       "Short whistle",
                                       "Long whistle",
                                       "Short guiro",
                                       "Long guiro",
                                       "Claves",
                                       "High wood block",
                                       "Low wood block",
                                       "Muted cuica",
                                       "Open cuica",
                                       "Muted triangle",
                                       "Open triangle" };
    // The table holds 47 names, one for each key from 35 through 81 with no gaps, so a key's index
    // is the key minus 35: 36 gives index 1, "Kick"; 81 gives index 46, "Open triangle".
    constexpr int firstKey = 35;
    // The count comes from the array itself, so the bounds check follows the table if names are
    // added or removed at its end.
    constexpr int count = (int) (sizeof (names) / sizeof (names[0]));

    if (key >= firstKey && key < firstKey + count)
        return names[key - firstKey];

    // Keys below 35 or above 81, negative ones included, fall back to "Drum " and the number: 82
    // gives "Drum 82".
    return "Drum " + juce::String (key);
}
} // namespace midi
