#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Where the editor's dialogs appear: inside the plug-in window, centred over a dimmed
// backdrop that keeps clicks away from the controls beneath. A dialog of its own on the
// desktop can end up behind the host's windows, keeps a standalone app from closing,
// and on an X display without a window manager it can take the whole host down.
//
// The overlay owns the dialogs it shows, newest on top, and is visible while it has one.
class DialogOverlay : public juce::Component
{
public:
    DialogOverlay();
    ~DialogOverlay() override;

    // Takes the dialog off the desktop (where a juce::AlertWindow puts itself when it is
    // made, before anything has been shown) and shows it centred inside this overlay.
    juce::AlertWindow& show (std::unique_ptr<juce::AlertWindow> dialog);

    // Hands a dialog back to the caller, which deletes it by letting it go; null when
    // the dialog is not here (any more).
    std::unique_ptr<juce::AlertWindow> take (juce::AlertWindow* dialog);

    juce::Array<juce::AlertWindow*> getDialogs() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    static constexpr float backdropAlpha = 0.6f;

private:
    void centre (juce::Component& dialog);
    void updateVisibility();

    std::vector<std::unique_ptr<juce::AlertWindow>> dialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogOverlay)
};
