#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The import dialog drawn inside the plug-in window, for platforms whose file chooser
// would otherwise be a separate desktop window of the framework's own (Linux): a file
// browser for opening one file, with the dialog's title, patterns and buttons, over a
// dimmed window.
class ImportBrowser : public juce::Component, private juce::FileBrowserListener
{
public:
    // onFinished gets the chosen file, or an empty juce::File when cancelled. It runs
    // once, from a click or key inside this component: delete the component later,
    // not from within the call.
    ImportBrowser (const juce::String& title, const juce::File& initialLocation, const juce::String& filePatterns,
                   std::function<void (const juce::File&)> onFinished);
    ~ImportBrowser() override;

    juce::FileBrowserComponent& getBrowser() { return browser; }
    juce::TextButton& getOpenButton() { return openButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    void chooseCurrent();
    void finish (const juce::File& result);

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::Label titleLabel;
    juce::TextButton openButton, cancelButton;
    std::function<void (const juce::File&)> onFinished;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportBrowser)
};
