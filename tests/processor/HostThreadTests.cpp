#include "TestSupport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Hosts save and restore state and report track names on threads of their own while the
// message thread stores the chat and builds feature texts. Each side must always see a
// whole text, one that was really written, and nothing may be freed under a reader.
namespace
{
juce::MemoryBlock stateWithHistory (const juce::String& history)
{
    juce::ValueTree tree ("QuorvaneState");
    tree.setProperty ("apiKey", juce::String(), nullptr);
    tree.setProperty ("chatHistory", history, nullptr);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);
    return blob;
}

juce::AudioProcessor::TrackProperties named (const juce::String& name)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    return properties;
}

TEST (HostThreads, StateAndTrackNameHandOversBetweenHostAndMessageThreadAreWhole)
{
    testing_support::ScratchFolder settings;
    QuorvaneProcessor processor (settings.folder);

    // Long texts, so each one lives in a heap block of its own that a race would free.
    const juce::String restoredHistory ("[{\"role\":\"user\",\"content\":\"" + juce::String::repeatedString ("r", 3000)
                                        + "\"}]");
    const juce::String typedHistory ("[{\"role\":\"user\",\"content\":\"" + juce::String::repeatedString ("t", 3000)
                                     + "\"}]");
    const auto restoredState = stateWithHistory (restoredHistory);
    const auto trackA = juce::String::repeatedString ("A", 500);
    const auto trackB = juce::String::repeatedString ("B", 500);

    std::atomic<bool> stop { false };
    std::atomic<int> badReads { 0 };

    // The host: restores, saves and renames, over and over.
    std::thread host (
        [&]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                processor.setStateInformation (restoredState.getData(), (int) restoredState.getSize());
                processor.updateTrackProperties (named ((i & 1) != 0 ? trackA : trackB));

                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
                const auto history = xml != nullptr ? xml->getStringAttribute ("chatHistory") : juce::String();
                if (history != restoredHistory && history != typedHistory)
                    ++badReads;
            }
        });

    // The message thread: stores the chat and reads the track name into feature texts.
    const auto end = juce::Time::getMillisecondCounter() + 600;
    while (juce::Time::getMillisecondCounter() < end)
    {
        processor.chatHistory = typedHistory;

        const juce::String history = processor.chatHistory;
        if (history != restoredHistory && history != typedHistory)
            ++badReads;

        const auto features = processor.getFeatureJSON();
        if (! features.contains ("\"track_name\": \"" + trackA + "\"")
            && ! features.contains ("\"track_name\": \"" + trackB + "\"")
            && ! features.contains ("\"track_name\": \"\""))
            ++badReads;
    }

    stop = true;
    host.join();
    EXPECT_EQ (badReads.load(), 0);
}
} // namespace
