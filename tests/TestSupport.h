#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_support
{
// Runs the message loop on the calling (message) thread for the given time, or
// until the condition holds. Returns whether the condition held.
inline bool pumpMessagesUntil (std::function<bool()> condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (condition && condition())
            return true;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return condition && condition();
}

inline void pumpMessages (int milliseconds)
{
    pumpMessagesUntil (nullptr, milliseconds);
}

// A fresh folder under the system's temporary folder, deleted with the object.
// The name is random: CTest runs test processes side by side, and two of them
// looking for the next free numbered name at once would share one folder.
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quorvane-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
}
