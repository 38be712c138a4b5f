/*
 * Checks that StandaloneBanner::explainMutedInput finds a label named "notification" carrying the
 * muted-input text somewhere under a given component and rewrites it into instructions.
 * MutedInputBar rebuilds the bar, and the bar's label sits one level below the component that is
 * searched. The first test checks the new wording and saves a picture of the bar. The second shows
 * that a label must match both name and text to be changed. The third builds a processor for each
 * wrapper type and expects the editor to rewrite the bar only in the Standalone case.
 */
#include "editor/EditorFixture.h"
#include "editor/StandaloneBanner.h"

namespace
{
// The yellow bar JUCE 7's Standalone window puts above the plug-in while the input is
// muted, built as JUCE builds it: a label named "notification" beside "Settings...".
struct MutedInputBar : public juce::Component
{
    MutedInputBar()
    {
        // Black text keeps the rewritten label readable on the yellow fill in the saved picture.
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (label);
        addAndMakeVisible (settingsButton);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgoldenrodyellow); }

    void resized() override
    {
        // For a 550 by 30 bar this leaves 540 by 20 at x 5. The button takes the right 70, so the
        // label gets 470 by 20.
        auto r = getLocalBounds().reduced (5);
        settingsButton.setBounds (r.removeFromRight (70));
        label.setBounds (r);
    }

    juce::Label label { "notification", "Audio input is muted to avoid feedback loop" };
    juce::TextButton settingsButton { "Settings..." };
};

TEST (StandaloneBanner, SaysHowToPickAndUnmuteAnInput)
{
    juce::Component content;
    MutedInputBar bar;
    content.addAndMakeVisible (bar);
    content.setSize (550, 30);
    // The bar fills the content, so the 550 by 30 image below shows the whole bar.
    bar.setBounds (content.getLocalBounds());

    // ASSERT stops the test here, because the text check would mean nothing if no label was found.
    ASSERT_TRUE (StandaloneBanner::explainMutedInput (content));
    EXPECT_EQ (bar.label.getText(),
               "Input muted (avoids feedback): Settings..., choose the Input, untick \"Mute audio input\"");

    juce::Image shot (juce::Image::RGB, 550, 30, true);
    {
        // The inner block ends the Graphics context before the image is saved.
        juce::Graphics g (shot);
        content.paintEntireComponent (g, true);
    }
    testing_support::savePng (shot, "standalone-muted-input-bar.png");
}

TEST (StandaloneBanner, LeavesOtherTextsAlone)
{
    juce::Component content;
    // One label has the right name but other text. The other has the right text but another name.
    // Neither may be changed.
    juce::Label other ("notification", "Something else entirely");
    juce::Label named ("status", "Audio input is muted to avoid feedback loop");
    content.addAndMakeVisible (other);
    content.addAndMakeVisible (named);

    EXPECT_FALSE (StandaloneBanner::explainMutedInput (content));
    EXPECT_EQ (other.getText(), "Something else entirely");
    EXPECT_EQ (named.getText(), "Audio input is muted to avoid feedback loop");
}

// In the Standalone app the window finds the bar once both are in the app's window.
TEST (StandaloneBanner, TheWindowExplainsItInTheStandaloneOnly)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        testing_support::ScratchFolder settings;
        // The type set here applies to the next processor constructed. It is reset straight after
        // so that later processors are not tagged with it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper); // as the plug-in's wrapper does
        QuorvaneProcessor processor (settings.folder);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.presetLocations.roots.clear();
        processor.apiKey = "sk-test";

        juce::Component appContent;
        MutedInputBar bar;
        QuorvaneEditor editor (processor);
        appContent.addAndMakeVisible (editor);
        appContent.addAndMakeVisible (bar);
        // Both components are in place before messages are pumped, so any work the editor posts
        // can find the bar.
        testing_support::pumpMessages (100);

        const auto explained = bar.label.getText().startsWith ("Input muted");
        EXPECT_EQ (explained, wrapper == juce::AudioProcessor::wrapperType_Standalone);
        // Detaches the editor and bar before they are destroyed at the end of this iteration.
        appContent.removeAllChildren();
    }
}
}
