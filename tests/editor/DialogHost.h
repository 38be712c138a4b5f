#pragma once

#include "editor/HeadlessWindow.h"

#include <memory>

namespace testing_support
{
// Takes the editor's dialogs off the desktop into a window without a native peer, so
// they can become modal, take the focus and receive keys without a window on screen.
class HeadlessDialogHost
{
public:
    HeadlessDialogHost() { area.setSize (900, 900); }

    void adopt (juce::Component& dialog)
    {
        if (window == nullptr)
            window = std::make_unique<HeadlessWindow> (area);

        dialog.removeFromDesktop();
        area.addAndMakeVisible (dialog);
        dialog.setCentrePosition (area.getLocalBounds().getCentre());
    }

    HeadlessWindow* getWindow() { return window.get(); }

private:
    juce::Component area;
    std::unique_ptr<HeadlessWindow> window;
};
}
