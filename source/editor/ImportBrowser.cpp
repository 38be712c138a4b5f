/*
 * Shows an open-file dialog inside the window. A wildcard filter feeds the browser, whose
 * selection enables Open. Open, double-click, Cancel and Escape all end in finish, which hides the
 * component and calls onFinished at most once. Cancel and Escape pass an empty File.
 */
#include "editor/ImportBrowser.h"

#include "palette/Colors.h"

#include <utility>

ImportBrowser::ImportBrowser (const juce::String& title, const juce::File& initialLocation,
                              const juce::String& filePatterns, std::function<void (const juce::File&)> finished)
    : filter (filePatterns, "*", title),
      browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, initialLocation,
               &filter, nullptr),
      onFinished (std::move (finished))
{
    setName (title);
    setWantsKeyboardFocus (true);

    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, Colors::textPrimary);
    addAndMakeVisible (titleLabel);

    browser.addListener (this);
    addAndMakeVisible (browser);

    openButton.setButtonText (TRANS ("Open"));
    openButton.setColour (juce::TextButton::buttonColourId, Colors::accentGreen);
    openButton.onClick = [this]
    {
        chooseCurrent();
    };
    // The initial location may already name a valid file, so Open can start enabled.
    openButton.setEnabled (browser.currentFileIsValid());
    addAndMakeVisible (openButton);

    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setColour (juce::TextButton::buttonColourId, Colors::cardBg);
    cancelButton.onClick = [this]
    {
        finish ({});
    };
    addAndMakeVisible (cancelButton);
}

ImportBrowser::~ImportBrowser()
{
    // Unregisters before the members, the browser among them, are destroyed.
    browser.removeListener (this);
}

void ImportBrowser::paint (juce::Graphics& g)
{
    // The window behind stays visible but is clearly not what takes the clicks.
    g.fillAll (juce::Colours::black.withAlpha (0.6f));

    // Panel inset 16 and content inset 28 in resized leave controls 12 pixels inside the panel
    // edge.
    const auto panel = getLocalBounds().reduced (16).toFloat();
    g.setColour (Colors::background);
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (Colors::cardBorder);
    g.drawRoundedRectangle (panel, 8.0f, 1.0f);
}

void ImportBrowser::resized()
{
    auto area = getLocalBounds().reduced (28);
    titleLabel.setBounds (area.removeFromTop (28));
    area.removeFromTop (6);

    // A 30-pixel bottom strip: Cancel rightmost at 90 wide, an 8-pixel gap, then Open at 90.
    auto buttons = area.removeFromBottom (30);
    cancelButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    openButton.setBounds (buttons.removeFromRight (90));
    area.removeFromBottom (8);

    browser.setBounds (area);
}

bool ImportBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        finish ({});
        return true;
    }

    // Other keys are left for the browser and parent components.
    return false;
}

void ImportBrowser::selectionChanged()
{
    openButton.setEnabled (browser.currentFileIsValid());
}

void ImportBrowser::fileDoubleClicked (const juce::File& file)
{
    // Folders are left to the browser, which opens them itself; only a file ends the dialog.
    if (file.existsAsFile())
        finish (file);
}

void ImportBrowser::chooseCurrent()
{
    if (browser.currentFileIsValid())
        finish (browser.getSelectedFile (0));
}

void ImportBrowser::finish (const juce::File& result)
{
    // One answer only, whatever is clicked while the window removes the dialog.
    if (auto callback = std::exchange (onFinished, nullptr))
    {
        // Hidden before the callback so nothing further is clicked while the owner removes it;
        // std::exchange already emptied onFinished, so a repeat finish does nothing.
        setVisible (false);
        callback (result);
    }
}
