#include "analysis/MidiStatistics.h"

#include "analysis/SpectrumTransform.h"

#include <algorithm>

namespace analysis
{
void MidiNoteStatistics::addMessage (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 3 || (data[0] & 0xf0) != 0x90 || data[2] == 0)
        return;

    const int note = data[1];
    const int velocity = data[2];

    ++midiNoteCount;
    midiVelocitySum += velocity;
    midiMinVelocity = std::min (midiMinVelocity, velocity);
    midiMaxVelocity = std::max (midiMaxVelocity, velocity);
    midiLowestNote = std::min (midiLowestNote, note);
    midiHighestNote = std::max (midiHighestNote, note);
}

void MidiNoteStatistics::addEvents (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
        addMessage (metadata.data, metadata.numBytes);
}

MidiFigures MidiNoteStatistics::figuresForAnalysedBlock (int numSamples, double sampleRate) noexcept
{
    if (midiNoteCount == 0)
        return {};

    MidiFigures figures;
    figures.noteCount = midiNoteCount;
    // The rate divides by the duration of one spectrum frame, not by the
    // window's length; the figure is kept as the prompts have always seen it.
    figures.notesPerSec = (float) midiNoteCount / (float) ((double) fftSize / sampleRate);
    figures.avgVelocity = (float) midiVelocitySum / (float) midiNoteCount;
    figures.velocityRange = (float) (midiMaxVelocity - midiMinVelocity);
    figures.lowestNote = midiLowestNote;
    figures.highestNote = midiHighestNote;
    figures.hasMidi = true;

    sampleCounter += numSamples;
    if (sampleCounter > 2.0 * sampleRate)
    {
        *this = MidiNoteStatistics {};
    }

    return figures;
}
} // namespace analysis
