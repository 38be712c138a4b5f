#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace testing_support
{
// xvfb-run starts an X server without a window manager, so the ICCCM atoms a window
// manager creates do not exist. JUCE 7 names one of them (WM_PROTOCOLS) on every native
// window it makes, even one never shown; the server answers BadAtom and, outside a
// standalone application, Xlib's default handler ends the process. The plug-in's dialogs
// make no native window (they are components inside the editor; the host test
// HostWithoutWindowManager.* shows it without these atoms), but any framework window
// a test puts on the desktop would still end the whole run without them. Tests type into
// dialogs through a window without a native peer (HeadlessDialogHost).
//
// Call before JUCE opens its display and keep the result until JUCE has shut down: the
// connection stays open meanwhile, since an X server with no clients left resets itself
// and forgets its atoms.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == 0)
            return;

        x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);

        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        connection = openDisplay (nullptr);
        if (connection != nullptr)
            for (const auto* name :
                 { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE" })
                internAtom (connection, name, 0);
    }

    ~WindowManagerAtoms()
    {
        using CloseDisplay = int (*) (void*);
        if (connection != nullptr)
            if (auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay")))
                closeDisplay (connection);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* x11 = nullptr;
    void* connection = nullptr;
};
}
