#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A host as bare as they come: no X error handler of its own and nothing that interns
// the window-manager atoms (unlike the unit tests' main), on an X server started for
// this program alone without a window manager (CTest runs it under its own xvfb-run).
// Xlib's default handler then ends the process at the first X error the plug-in causes.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // No key stored: a settings folder of its own, empty, whatever the machine holds.
    const auto config = juce::File::createTempFile ("quorvane-no-wm-config");
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    config.deleteRecursively();
    return result;
}
