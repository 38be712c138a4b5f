#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

// Opening the plug-in's window with no key stored posts the "AI Settings" dialog. A dialog
// that puts a native window of its own on the desktop makes JUCE 7 name the window
// manager's WM_PROTOCOLS atom, which on a server without a window manager does not exist:
// the server answers BadAtom, and a host without an X error handler is ended by Xlib on
// the spot. The dialogs are components inside the plug-in's window, so the host lives.
namespace
{
// Xlib, reached the way JUCE reaches it (loaded at run time), for looking at the
// conditions this test needs without changing them.
class Xlib
{
public:
    Xlib() : library (dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {}
    ~Xlib()
    {
        if (library != nullptr)
            dlclose (library);
    }

    template <typename Function> Function get (const char* name) const
    {
        return library != nullptr ? reinterpret_cast<Function> (dlsym (library, name)) : nullptr;
    }

    bool loaded() const { return library != nullptr; }

private:
    void* library;
};

// Whether anyone on this display has interned the atom (asked without creating it).
bool atomExists (const Xlib& x11, const char* name)
{
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);

    auto* display = x11.get<OpenDisplay> ("XOpenDisplay") (nullptr);
    if (display == nullptr)
        return false;

    const auto atom = x11.get<InternAtom> ("XInternAtom") (display, name, 1);
    x11.get<CloseDisplay> ("XCloseDisplay") (display);
    return atom != 0;
}

// Xlib's own handler, which ends the process, is the one in place.
bool usesXlibsDefaultErrorHandler (const Xlib& x11)
{
    using Handler = int (*) (void*, void*);
    using SetErrorHandler = Handler (*) (Handler);

    auto setErrorHandler = x11.get<SetErrorHandler> ("XSetErrorHandler");
    const auto current = setErrorHandler (nullptr); // installs the default, returns the one before
    setErrorHandler (current);
    return current == x11.get<Handler> ("_XDefaultError");
}

// Runs alone, under an X server of its own (see CMakeLists.txt): Xlib's default handler
// ends the process at the first X error the plug-in causes.
TEST (HostWithoutWindowManager, OpensTheEditorWithNoKeyStoredAndLives)
{
    // No key stored: a settings folder of its own, empty, whatever the machine holds.
    const juce::TemporaryFile config;
    ASSERT_TRUE (config.getFile().createDirectory());
    setenv ("XDG_CONFIG_HOME", config.getFile().getFullPathName().toRawUTF8(), 1);

    const Xlib x11;
    ASSERT_TRUE (x11.loaded());

    // The conditions under which a native dialog window kills the host.
    ASSERT_NE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}), juce::String());
    ASSERT_FALSE (atomExists (x11, "WM_PROTOCOLS")) << "a window manager, or a client before this test, interned it";
    ASSERT_TRUE (usesXlibsDefaultErrorHandler (x11));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (QUORVANE_VST3_BUNDLE).getFullPathName());
    ASSERT_FALSE (types.isEmpty());

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
    ASSERT_NE (instance, nullptr) << error;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
        ASSERT_NE (editor, nullptr);

        // The plug-in's window, at its own size.
        EXPECT_EQ (editor->getWidth(), 550);
        EXPECT_EQ (editor->getHeight(), 700);

        // The plug-in posts the key dialog to its message thread; give it time to open it
        // (and the X server time to answer anything it was asked).
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
        EXPECT_FALSE (atomExists (x11, "WM_PROTOCOLS"));
    }

    instance.reset();
    SUCCEED() << "the host is still running";
}
} // namespace
