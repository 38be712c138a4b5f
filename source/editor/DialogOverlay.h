#pragma once

#include "editor/DialogBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Where the editor's dialogs appear: inside the plug-in window, centred over a dimmed
// backdrop that keeps clicks away from the controls beneath. A dialog of its own on the
// desktop can end up behind the host's windows, keeps a standalone app from closing,
// and on an X display without a window manager it can take the whole host down: the
// dialogs are DialogBox components, which never have a native window.
//
// The overlay owns the dialogs it shows, newest on top, and is visible while it has one.
class DialogOverlay : public juce::Component
{
public:
    DialogOverlay();
    ~DialogOverlay() override;

    // Shows the dialog centred inside this overlay, above the ones already open.
    DialogBox& show (std::unique_ptr<DialogBox> dialog);

    // Hands a dialog back to the caller, which deletes it by letting it go; null when
    // the dialog is not here (any more).
    std::unique_ptr<DialogBox> take (DialogBox* dialog);

    juce::Array<DialogBox*> getDialogs() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    static constexpr float backdropAlpha = 0.6f;

private:
    void centre (juce::Component& dialog);
    void updateVisibility();

    std::vector<std::unique_ptr<DialogBox>> dialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogOverlay)
};
