#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small strip above the input box that shows the imported audio file travelling with
// every question ("demo.wav | 183.4s | Am @ 92 BPM"), what happens to it, and a button
// that takes it off. Hidden while no file is imported.
class ImportedFileChip : public juce::Component
{
public:
    ImportedFileChip();

    // summary: analysis::importedFileSummary of the file.
    void show (const juce::String& summary);
    void hide();

    const juce::String& getSummary() const noexcept { return summary; }

    // Called when the user takes the file off.
    std::function<void()> onRemove;

    juce::TextButton removeButton;

    void paint (juce::Graphics&) override;
    void resized() override;

    // What the chip says of the file besides its summary.
    static const char* const travelsNote; // "sent with every question; Clear keeps it"

private:
    juce::String summary;
    juce::Rectangle<int> textArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportedFileChip)
};
