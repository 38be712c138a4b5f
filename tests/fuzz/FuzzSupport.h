#pragma once

// What the fuzz targets share: the input as text, a provider chosen by a byte, and a file
// holding the input for the units that read files.

#include "settings/AIProvider.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What each target defines; libFuzzer (or ReplayMain.cpp) calls it once per input.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzz
{
// Outside bytes as the plug-in turns them into text: a reply body as the exchange hands
// it on (UTF-8, UTF-16 after a byte-order mark, Windows-1252 when it is not UTF-8); the
// stored chat history is always well-formed text too.
inline juce::String replyText (const uint8_t* data, size_t size)
{
    // Copied, as the exchange's buffer is allocated on its own: the UTF-16 reader expects
    // its code units aligned, and the input may start anywhere.
    const juce::MemoryBlock received (data, size);
    return juce::String::createStringFromData (received.getData(), (int) received.getSize());
}


inline AIProvider providerFor (uint8_t selector)
{
    switch (selector % 3)
    {
        case 1: return AIProvider::Anthropic;
        case 2: return AIProvider::Google;
        default: return AIProvider::OpenAI;
    }
}

// A property the unit promises did not hold: stop like a crash, so the fuzzer keeps the input.
inline void require (bool holds, const char* what)
{
    if (! holds)
    {
        std::fprintf (stderr, "Broken promise: %s\n", what);
        std::abort();
    }
}

// One folder per process in the temporary folder, removed at exit; the input is written
// to a file of the given name in it, replacing the previous one.
class InputFiles
{
public:
    InputFiles()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quorvane-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                     + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30))))
    {
        folder.createDirectory();
    }

    ~InputFiles() { folder.deleteRecursively(); }

    juce::File write (const juce::String& fileName, const uint8_t* data, size_t size) const
    {
        const auto file = folder.getChildFile (fileName);
        file.replaceWithData (data, size);
        return file;
    }

    static const InputFiles& get()
    {
        static const InputFiles files;
        return files;
    }

private:
    juce::File folder;
};
} // namespace fuzz
