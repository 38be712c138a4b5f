#include "presets/PresetTreeFixture.h"

// quorvane-presets prints what the window's selector would offer.
namespace
{
juce::String runPresetTool (const juce::StringArray& arguments)
{
    juce::StringArray command { QUORVANE_PRESETS_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}

// A maker's drum machine and synth in a VST3 preset folder are two instruments, each
// labelled with its maker.
TEST (PresetTool, ListsThePlugInsOfAVst3FolderWithTheirMaker)
{
    testing_support::PresetTree tree;
    for (int i = 0; i < 60; ++i)
        tree.file ("vst3/presets/Acme Audio/Drumatic/Kits/Kit " + juce::String (i) + ".vstpreset");
    for (int i = 0; i < 55; ++i)
        tree.file ("vst3/presets/Acme Audio/Synthex/Leads/Lead " + juce::String (i) + ".vstpreset");

    const auto output = runPresetTool ({ tree.root().getChildFile ("vst3/presets").getFullPathName() });

    EXPECT_EQ (juce::StringArray::fromLines (output.trimEnd()).joinIntoString ("|"),
               "115 presets|  Drumatic (60), by Acme Audio|  Synthex (55), by Acme Audio");
}
}
