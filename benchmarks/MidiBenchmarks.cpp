// Cost of the MIDI units on inputs far larger than real ones, to show how they grow.
//
//   ClipBuild/N      the MIDI file of an answer's N notes, built and written in memory.
//                    The notes come voice by voice, as answers list them (four voices,
//                    each running from the start), so most events belong before others
//                    already placed. Compare 10000 and 80000: a linear build costs about
//                    eight times more for the larger.
//   ClipBuildThroughSequence/N   the same file built the framework's way, as the
//                    writer did before: addEvent per event, then updateMatchedPairs.
//   MidiFileRead/N   readMidiFile on a file of N tempo events followed by N notes.
//   MidiFileReadThroughFramework/N   the same with the framework's
//                    convertTimestampTicksToSeconds, as the reader did before.
//   MidiFileReadStruckAgain/N, ...ThroughFramework/N   a file of N note-ons of one
//                    key and no note-off, read by readMidiFile and the framework's
//                    way (readFrom pairing the notes, then its tick conversion).

#include "midi/GeneratedMidiFile.h"
#include "midi/MidiFileSummary.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
midi::GeneratedMidi clipOfVoices (int notes)
{
    midi::GeneratedMidi clip;
    clip.type = "melody";
    constexpr int voices = 4;
    const auto perVoice = notes / voices;

    for (int voice = 0; voice < voices; ++voice)
        for (int i = 0; i < perVoice; ++i)
            clip.notes.push_back ({ 36 + voice * 12 + i % 12, 90, i * 0.5, 0.5 });

    return clip;
}

void ClipBuild (benchmark::State& state)
{
    const auto clip = clipOfVoices ((int) state.range (0));

    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        midi::buildMidiFile (clip).writeTo (out, 1);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}
BENCHMARK (ClipBuild)->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond);

void ClipBuildThroughSequence (benchmark::State& state)
{
    const auto clip = clipOfVoices ((int) state.range (0));

    for (auto _ : state)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
        for (const auto& note : clip.notes)
        {
            const auto start = std::round (note.startBeat * midi::ticksPerQuarterNote);
            const auto end = start + std::round (note.durationBeats * midi::ticksPerQuarterNote);
            track.addEvent (juce::MidiMessage::noteOn (1, note.noteNumber, (juce::uint8) note.velocity), start);
            track.addEvent (juce::MidiMessage::noteOff (1, note.noteNumber, (juce::uint8) 0), end);
        }
        track.updateMatchedPairs();

        juce::MidiFile file;
        file.setTicksPerQuarterNote (midi::ticksPerQuarterNote);
        file.addTrack (track);
        juce::MemoryOutputStream out;
        file.writeTo (out, 1);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}
BENCHMARK (ClipBuildThroughSequence)->Arg (10000)->Arg (80000)->Unit (benchmark::kMillisecond)->Iterations (1);

juce::File fileOf (const juce::String& name, const juce::MidiMessageSequence& track)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (96);
    midiFile.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midiFile.writeTo (out);
    return file;
}

juce::File tempoHeavyFile (int count)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < count; ++i)
        track.addEvent (juce::MidiMessage::tempoMetaEvent (400000 + i % 200000), i);
    for (int i = 0; i < count; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 24, (juce::uint8) 100), count + i * 10);
        track.addEvent (juce::MidiMessage::noteOff (1, 60 + i % 24), count + i * 10 + 5);
    }
    return fileOf ("quorvane-bench-tempo-" + juce::String (count) + ".mid", track);
}

juce::File struckAgainFile (int count)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < count; ++i)
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), i * 10);
    return fileOf ("quorvane-bench-struck-" + juce::String (count) + ".mid", track);
}

void readThroughFramework (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    midiFile.readFrom (stream);
    midiFile.convertTimestampTicksToSeconds();
    benchmark::DoNotOptimize (midi::summariseMidi (midiFile).midiNoteCount);
}

void MidiFileRead (benchmark::State& state)
{
    const auto file = tempoHeavyFile ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (midi::readMidiFile (file).summary.midiNoteCount);

    file.deleteFile();
}
BENCHMARK (MidiFileRead)->Arg (40000)->Unit (benchmark::kMillisecond);

void MidiFileReadThroughFramework (benchmark::State& state)
{
    const auto file = tempoHeavyFile ((int) state.range (0));

    for (auto _ : state)
        readThroughFramework (file);

    file.deleteFile();
}
BENCHMARK (MidiFileReadThroughFramework)->Arg (40000)->Unit (benchmark::kMillisecond)->Iterations (1);

void MidiFileReadStruckAgain (benchmark::State& state)
{
    const auto file = struckAgainFile ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (midi::readMidiFile (file).summary.midiNoteCount);

    file.deleteFile();
}
BENCHMARK (MidiFileReadStruckAgain)->Arg (200000)->Unit (benchmark::kMillisecond);

void MidiFileReadStruckAgainThroughFramework (benchmark::State& state)
{
    const auto file = struckAgainFile ((int) state.range (0));

    for (auto _ : state)
        readThroughFramework (file);

    file.deleteFile();
}
BENCHMARK (MidiFileReadStruckAgainThroughFramework)->Arg (200000)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
