/*
 * Checks the processor's outward shell: which bus layouts it accepts, the fixed properties it
 * reports to hosts, that processBlock hands audio and MIDI back untouched, the CRLF lines its
 * lifecycle writes through Trace, and how updateTrackProperties sets trackName. Each test builds
 * its own QuorvaneProcessor over a fresh ScratchFolder, so it starts with no settings file. The
 * TraceLines fixture points QUORVANE_TRACE_FILE at a scratch file in SetUp and restores the
 * earlier value in TearDown, so each test's trace lines land in a file of its own.
 */
#include "TestSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/Trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>

using juce::AudioChannelSet;

namespace
{
// Channel sets are built inside the test: static JUCE objects in a table would
// outlive JUCE's leak detector.
AudioChannelSet channelSet (int channels)
{
    // Any count other than 0, 1, 2 or 4 falls to the default branch, which is how the table's 6
    // becomes 5.1.
    switch (channels)
    {
        case 0: return AudioChannelSet::disabled();
        case 1: return AudioChannelSet::mono();
        case 2: return AudioChannelSet::stereo();
        case 4: return AudioChannelSet::quadraphonic();
        default: return AudioChannelSet::create5point1();
    }
}

// One row of the layout table: in and out are channel counts passed through channelSet, and
// accepted is what isBusesLayoutSupported must return.
struct LayoutCase
{
    const char* name;
    int in, out;
    bool accepted;
};

// Gives gtest the row's name to print, so a failing parameter shows its description instead of raw
// bytes.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusLayouts : public ::testing::TestWithParam<LayoutCase>
{};

// Builds a layout with exactly one input and one output bus from the row. In the table, quad or
// 5.1 on either side is refused, except 5.1 input with the output disabled, which is accepted.
TEST_P (BusLayouts, AcceptsMonoAndStereoOnly)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (GetParam().in));
    layout.outputBuses.add (channelSet (GetParam().out));

    EXPECT_EQ (processor.isBusesLayoutSupported (layout), GetParam().accepted) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Table, BusLayouts,
                          ::testing::Values (LayoutCase { "stereo in, stereo out", 2, 2, true },
                                             LayoutCase { "mono in, mono out", 1, 1, true },
                                             LayoutCase { "mono in, stereo out", 1, 2, true },
                                             LayoutCase { "stereo in, mono out", 2, 1, true },
                                             LayoutCase { "disabled in, stereo out", 0, 2, true },
                                             LayoutCase { "5.1 in, disabled out", 6, 0, true },
                                             LayoutCase { "quad in, stereo out", 4, 2, false },
                                             LayoutCase { "stereo in, quad out", 2, 4, false },
                                             LayoutCase { "5.1 in, 5.1 out", 6, 6, false },
                                             LayoutCase { "mono in, 5.1 out", 1, 6, false }));

// An empty BusesLayout has no buses at all; the processor must treat the absent buses as disabled
// and accept it, just as the disabled rows above are accepted.
TEST (BusLayoutsWithoutBuses, MissingBusesCountAsDisabled)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    EXPECT_TRUE (processor.isBusesLayoutSupported ({}));
}

// Pins what hosts query: MIDI in but not out, no tail, latency or parameters, one program named
// Default with an empty name for any other index such as 7, and one stereo Input and Output bus
// enabled by default.
TEST (HostProperties, AreThoseOfAnAudioEffectThatTakesMidi)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);

    EXPECT_EQ (processor.getName(), "Quorvane");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (7), juce::String());
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

// ----------------------------------------------------------------------------

struct PassThroughCase
{
    // Channel counts for setPlayConfigDetails and a block length; 0 and 1 cover the empty and
    // single-sample edges, and 4097 is one sample longer than the 4096 given to prepareToPlay.
    int inputs, outputs, samples;
};

void PrintTo (const PassThroughCase& c, std::ostream* os)
{
    *os << c.inputs << " in, " << c.outputs << " out, " << c.samples << " samples";
}

class PassThrough : public ::testing::TestWithParam<PassThroughCase>
{};

// Fills every channel with noise from a fixed seed and runs one processBlock. Inputs must then be
// bit-identical, extra outputs zero, and every MIDI event's position and bytes unchanged and in
// the same order.
TEST_P (PassThrough, AudioAndMidiLeaveBitExact)
{
    const auto param = GetParam();
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);

    processor.setPlayConfigDetails (param.inputs, param.outputs, 48000.0, 4096);
    processor.prepareToPlay (48000.0, 4096);

    juce::Random random (1234);
    // The buffer is as wide as the larger side, so with 1 in and 2 out, channel 1 starts as noise
    // and must come back as zero.
    juce::AudioBuffer<float> buffer (std::max (param.inputs, param.outputs), param.samples);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < param.samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    // A denormal must come out unchanged too: only the analysis flushes them.
    if (param.samples > 0)
        buffer.setSample (0, 0, 1.0e-40f);

    // A deep copy taken before processing, because processBlock works on buffer in place.
    juce::AudioBuffer<float> original;
    original.makeCopyOf (buffer);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // The note-off sits on the last sample; with a block of 0 samples, max keeps its position at 0
    // instead of -1.
    midi.addEvent (juce::MidiMessage::noteOff (3, 61), std::max (0, param.samples - 1));
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 90), 0);
    const juce::MidiBuffer originalMidi (midi);

    processor.processBlock (buffer, midi);

    for (int c = 0; c < param.inputs; ++c)
        for (int i = 0; i < param.samples; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i)) << "channel " << c << " sample " << i;

    // Output channels without an input are silent.
    for (int c = param.inputs; c < param.outputs; ++c)
        for (int i = 0; i < param.samples; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0f);

    // The counts are compared first, so advancing a over midi alongside originalMidi cannot run
    // past its end.
    ASSERT_EQ (midi.getNumEvents(), originalMidi.getNumEvents());
    auto a = midi.begin();
    for (const auto meta : originalMidi)
    {
        const auto other = *a++;
        EXPECT_EQ (meta.samplePosition, other.samplePosition);
        ASSERT_EQ (meta.numBytes, other.numBytes);
        EXPECT_EQ (0, std::memcmp (meta.data, other.data, (size_t) meta.numBytes));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, PassThrough,
                          ::testing::Values (PassThroughCase { 2, 2, 512 }, PassThroughCase { 1, 1, 512 },
                                             PassThroughCase { 2, 2, 0 }, PassThroughCase { 1, 1, 0 },
                                             PassThroughCase { 2, 2, 1 }, PassThroughCase { 2, 2, 33 },
                                             PassThroughCase { 1, 2, 4097 }, PassThroughCase { 2, 2, 2049 }));

// ----------------------------------------------------------------------------

class TraceLines : public ::testing::Test
{
protected:
    // The variable is process-wide and is overwritten here, so each test's trace goes to a file in
    // its own scratch folder.
    void SetUp() override
    {
        traceFile = scratch.folder.getChildFile ("trace.log");
        ::setenv ("QUORVANE_TRACE_FILE", traceFile.getFullPathName().toRawUTF8(), 1);
    }

    // Restores the value read when the fixture was built; a variable that was unset comes back as
    // an empty string, not unset.
    void TearDown() override { ::setenv ("QUORVANE_TRACE_FILE", previous.toRawUTF8(), 1); }

    juce::String trace() const { return traceFile.loadFileAsString(); }

    testing_support::ScratchFolder scratch;
    // Member initialisers run before SetUp, so this captures the value before the fixture changes
    // it.
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("QUORVANE_TRACE_FILE", {});
    juce::File traceFile;
};

// Lines are split on LF only, so each keeps its trailing CR. lines[1] must end in am or pm, a
// twelve-hour time. The second call shows a fractional rate printed as 48000.5, not rounded. The
// last check removes every CRLF and requires that no bare LF remains.
TEST_F (TraceLines, ConstructionAndPrepareWriteTheirLinesInOrderWithCrLf)
{
    testing_support::ScratchFolder settings;
    {
        QuorvaneProcessor processor (settings.folder);
        processor.prepareToPlay (44100.0, 512);
        processor.prepareToPlay (48000.5, 64);
    }

    const auto text = trace();
    juce::StringArray lines;
    lines.addTokens (text, "\n", {});

    // Seven lines from the constructor, through the blank line at index 6, plus at least the first
    // two from prepareToPlay.
    ASSERT_GE (lines.size(), 9);
    EXPECT_EQ (lines[0], "=== QuorvaneProcessor constructor started ===\r");
    EXPECT_TRUE (lines[1].startsWith ("Time: ")) << lines[1];
    EXPECT_TRUE (lines[1].trimEnd().endsWithIgnoreCase ("am") || lines[1].trimEnd().endsWithIgnoreCase ("pm"))
        << lines[1];
    EXPECT_EQ (lines[2], "Filling fftData...\r");
    EXPECT_EQ (lines[3], "Filling magnitudes...\r");
    EXPECT_EQ (lines[4], "Loading API key...\r");
    EXPECT_EQ (lines[5], "=== Constructor finished successfully ===\r");
    EXPECT_EQ (lines[6], "\r");
    EXPECT_TRUE (text.contains (
        "=== prepareToPlay called ===\r\nsampleRate: 44100, samplesPerBlock: 512\r\nprepareToPlay finished\r\n\r\n"));
    EXPECT_TRUE (text.contains ("sampleRate: 48000.5, samplesPerBlock: 64\r\n"));
    EXPECT_LT (text.indexOf ("=== Constructor finished"), text.indexOf ("=== prepareToPlay called"));
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
}

TEST_F (TraceLines, HasEditorAppendsOneLineForEveryCall)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    // Deleting the file after construction drops the constructor's lines, so the trace holds only
    // what the calls below write.
    traceFile.deleteFile();

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (trace(), juce::String::repeatedString ("=== hasEditor called, returning true ===\r\n", 3));
}

TEST_F (TraceLines, CreateEditorWritesTheEditorsAddress)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    traceFile.deleteFile();

    // The test owns the editor; the trace must give its address as a decimal integer, the pointer
    // cast to int64.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);

    const auto expected = "=== createEditor called ===\r\nEditor created: "
        + juce::String ((juce::int64) (juce::pointer_sized_int) editor.get()) + "\r\n\r\n";
    EXPECT_EQ (trace(), expected);
}

TEST_F (TraceLines, TheKeyNeverReachesTheTrace)
{
    testing_support::ScratchFolder settings;
    // A key is stored in the settings file first, so the constructor's Loading API key step really
    // reads one; neither the key's prefix nor its tail may appear in the trace.
    SettingsFile::save (settings.folder, { "sk-secret-key-123456", AIProvider::Anthropic });
    QuorvaneProcessor processor (settings.folder);
    EXPECT_EQ (processor.apiKey, "sk-secret-key-123456");
    EXPECT_FALSE (trace().contains ("sk-")) << trace();
    EXPECT_FALSE (trace().contains ("123456"));
}

TEST_F (TraceLines, IsCreatedOwnerOnly)
{
    // Trace::append writes to the path taken from the variable and creates the file; its
    // permission bits must be owner read and write only.
    Trace::append ("x\n");
    ASSERT_TRUE (traceFile.existsAsFile());
    struct stat info
    {};
    ASSERT_EQ (stat (traceFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600);
}

TEST_F (TraceLines, RefusesSymbolicLinksAndNonRegularFiles)
{
    auto victim = scratch.folder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("precious"));
    // Makes traceFile a symbolic link pointing at victim. appendTo must refuse it and return
    // false, and append through the variable must not write through it either, so victim keeps its
    // text. A directory at the path is refused the same way.
    ASSERT_TRUE (victim.createSymbolicLink (traceFile, true));

    EXPECT_FALSE (Trace::appendTo (traceFile, "attack\n"));
    Trace::append ("attack\n");
    EXPECT_EQ (victim.loadFileAsString(), "precious");

    auto folder = scratch.folder.getChildFile ("a-folder");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (Trace::appendTo (folder, "x\n"));
}

TEST_F (TraceLines, AppendsToAnExistingFile)
{
    // Existing content is kept and added to, and each LF in the new text is written as CRLF.
    ASSERT_TRUE (traceFile.replaceWithText ("old\r\n"));
    EXPECT_TRUE (Trace::appendTo (traceFile, "new\nline\n"));
    EXPECT_EQ (trace(), "old\r\nnew\r\nline\r\n");
}

// ----------------------------------------------------------------------------

juce::AudioProcessor::TrackProperties trackNamed (const char* name)
{
    // A null name leaves properties.name at its default, as for a host that reports no name.
    juce::AudioProcessor::TrackProperties properties;
    if (name != nullptr)
        properties.name = juce::String (name);
    return properties;
}

// An empty name from the host keeps the last one, and a name with quotes is stored exactly as
// given.
TEST (TrackName, UpdatedOnlyWhenTheHostSuppliesAName)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);
    EXPECT_EQ (processor.trackName, "");

    processor.updateTrackProperties (trackNamed ("Lead \"Vox\""));
    EXPECT_EQ (processor.trackName, "Lead \"Vox\"");

    processor.updateTrackProperties (trackNamed (nullptr));
    EXPECT_EQ (processor.trackName, "Lead \"Vox\"");

    processor.updateTrackProperties (trackNamed ("Drums"));
    EXPECT_EQ (processor.trackName, "Drums");
}
} // namespace
