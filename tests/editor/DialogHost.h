#pragma once

#include "editor/HeadlessWindow.h"

#include <memory>

namespace testing_support
{
// Puts the editor on a window without a native peer when a test needs it to be showing:
// its dialogs (overlays inside it) can then take the focus and receive keys, without a
// window on screen.
class HeadlessDialogHost
{
public:
    void attach (juce::Component& editorToShow)
    {
        window.reset();
        editor = &editorToShow;
    }

    void detach()
    {
        window.reset();
        editor = nullptr;
    }

    // Made on first use.
    HeadlessWindow* getWindow()
    {
        if (window == nullptr && editor != nullptr)
            window = std::make_unique<HeadlessWindow> (*editor);
        return window.get();
    }

private:
    juce::Component* editor = nullptr;
    std::unique_ptr<HeadlessWindow> window;
};
}
