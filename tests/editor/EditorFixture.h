#pragma once

#include "TestSupport.h"
#include "editor/DialogHost.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace testing_support
{
// A processor with its settings in a scratch folder, and its editor, off-screen.
// dialogHost.getWindow() puts the editor, with the dialogs it shows inside it, on a
// window without a native peer, for tests that type or press keys.
struct EditorFixture : public ::testing::Test
{
    // No preset folders unless a test gives some: the machine's own must not matter.
    EditorFixture()
    {
        processor.presetLocations.roots.clear();
        open();
    }

    // With no preset folders the scan is over before open() returns, so its status
    // text cannot arrive in the middle of a test.
    QuorvaneEditor& open()
    {
        dialogHost.detach();
        editor.reset();
        editor = std::make_unique<QuorvaneEditor> (processor);
        dialogHost.attach (*editor);
        return *editor;
    }

    void close()
    {
        dialogHost.detach();
        editor.reset();
    }

    ScratchFolder settings;
    QuorvaneProcessor processor { settings.folder };
    HeadlessDialogHost dialogHost;
    std::unique_ptr<QuorvaneEditor> editor;
};

// One loud block through the processor, as a playing track gives it: the live analysis
// has heard something just now, so a turn sends the live figures.
inline void playTrack (QuorvaneProcessor& processor)
{
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, 0.5f * std::sin (0.06f * (float) i));
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

inline ChatMessage chatMessage (const juce::String& role, const juce::String& content)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    return m;
}

// Channels within tolerance: buttons and antialiased edges are drawn with
// slightly altered colours.
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 32)
{
    const auto close = std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;

    if (close)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not near "
                                         << expected.toDisplayString (true);
}

// Where the tests leave the images they render, for people to look at.
inline juce::File artifactFile (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory()
                      .getParentDirectory()
                      .getChildFile ("test-artifacts");
    folder.createDirectory();
    return folder.getChildFile (name);
}

inline void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = artifactFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
}
