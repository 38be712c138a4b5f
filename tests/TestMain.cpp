#include "WindowManagerAtoms.h"
#include "ai/HttpExchange.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const testing_support::WindowManagerAtoms atoms;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();

        // As the plug-in does when its last instance goes: tests that start exchanges
        // without a processor must not leave a worker posting into the queue torn down next.
        ai::callOffAllExchanges();
    }
    return result;
}
