#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A dialog drawn as a plain component inside the plug-in window: title, message, icon,
// labelled text fields (password-style ones too), combo boxes, the feature's own
// components and buttons that end it with their result code, in the framework's alert
// look. It offers what the plug-in used of juce::AlertWindow, under the same names, but
// is never a window of its own: an AlertWindow puts a native window on the desktop in
// its constructor, before anyone can take it off, and on an X display without a window
// manager JUCE 7 makes that window in a way that gets a host without an X error handler
// killed.
//
// A button's keys (Return, Escape) end the dialog as a click does; Escape ends it with 0
// when no button claims it. Shown by DialogOverlay, which makes it modal: ending it is
// exitModalState (result), as for any modal component.
class DialogBox : public juce::Component
{
public:
    DialogBox (const juce::String& title, const juce::String& message,
               juce::MessageBoxIconType iconType = juce::MessageBoxIconType::NoIcon);
    ~DialogBox() override;

    juce::MessageBoxIconType getAlertType() const noexcept { return iconType; }

    void setMessage (const juce::String& message);
    const juce::String& getMessage() const noexcept { return message; }

    void addTextEditor (const juce::String& name, const juce::String& initialContents,
                        const juce::String& onScreenLabel = {}, bool isPasswordBox = false);
    juce::TextEditor* getTextEditor (const juce::String& name) const;
    juce::String getTextEditorContents (const juce::String& name) const;

    void addComboBox (const juce::String& name, const juce::StringArray& items, const juce::String& onScreenLabel = {});
    juce::ComboBox* getComboBoxComponent (const juce::String& name) const;

    // The component stays the caller's; a named one gets its name as a caption above it.
    void addCustomComponent (juce::Component* component);

    void addButton (const juce::String& text, int result, const juce::KeyPress& shortcutKey1 = {},
                    const juce::KeyPress& shortcutKey2 = {});
    int getNumButtons() const noexcept { return (int) buttons.size(); }
    juce::TextButton* getButton (int result) const;

    bool containsAnyExtraComponents() const noexcept { return ! rows.empty(); }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;
    void lookAndFeelChanged() override;

private:
    struct Row
    {
        juce::Component* component;
        juce::String label;
        bool isCustom;
    };

    void updateLayout();
    juce::Rectangle<int> available() const;

    const juce::MessageBoxIconType iconType;
    juce::String message;
    juce::TextLayout textLayout;
    juce::Rectangle<int> textArea;

    std::vector<std::unique_ptr<juce::TextEditor>> textEditors;
    std::vector<std::unique_ptr<juce::ComboBox>> comboBoxes;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogBox)
};
