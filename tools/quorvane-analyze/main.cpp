// quorvane-analyze: plays an audio file through the plug-in's live analysis
// engine and prints the feature text the AI requests would carry, or, with
// --offline, measures it as the plug-in's Import button does.

#include "analysis/AudioFileImport.h"
#include "analysis/FeatureText.h"
#include "analysis/LiveFileRun.h"

#include <iostream>

namespace
{
// Printed on --help and after every argument error. It states the exit codes that main returns.
const char* const usage = "Usage: quorvane-analyze [options] FILE\n"
                          "       quorvane-analyze --offline FILE\n"
                          "\n"
                          "Plays FILE (WAV, AIFF, FLAC, Ogg Vorbis, MP3, M4A) through Quorvane's live\n"
                          "analysis engine as a host would and prints the feature text of the last\n"
                          "analysed block.\n"
                          "\n"
                          "With --offline, measures FILE as the plug-in's Import button does and prints\n"
                          "the status line and the chat line the import shows; an unreadable file prints\n"
                          "the import's error texts to standard error.\n"
                          "\n"
                          "Options:\n"
                          "  --offline           the import's measurement instead of the live engine's\n"
                          "  --block-size N      samples per host block, 1 to 65536 (default 512)\n"
                          "  --sample-rate HZ    run the engine at this rate, resampling the file\n"
                          "                      (default: the file's own rate)\n"
                          "  --track-name NAME   track name for the text (default: the file's name)\n"
                          "  --help              show this text\n"
                          "\n"
                          "A summary of the run goes to standard error. Exit status: 0 done, 1 file not\n"
                          "readable, 2 bad arguments.\n";

// Every argument error goes through here, so bad arguments always exit with 2 and show the usage
// text on standard error.
int fail (const juce::String& message)
{
    std::cerr << "quorvane-analyze: " << message << "\n" << usage;
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    analysis::LiveFileRunOptions options;
    juce::String path, trackName;
    // The flag is kept apart from trackName so that an explicit empty --track-name "" is used as
    // given instead of falling back to the file's name.
    bool trackNameGiven = false;
    bool offline = false;

    for (int i = 1; i < argc; ++i)
    {
        // Arguments are decoded as UTF-8, so non-ASCII paths and track names survive.
        const juce::String argument (juce::CharPointer_UTF8 (argv[i]));
        const auto needsValue = argument == "--block-size" || argument == "--sample-rate" || argument == "--track-name";

        // Help exits with 0 at once. Arguments after it are never checked, but an error in an
        // earlier argument has already returned.
        if (argument == "--help" || argument == "-h")
        {
            std::cout << usage;
            return 0;
        }

        // The flag may appear anywhere. In offline mode the block size, sample rate and track name
        // are parsed and checked but not used.
        if (argument == "--offline")
        {
            offline = true;
            continue;
        }

        if (needsValue)
        {
            // A value option given as the last argument has nothing to take.
            if (i + 1 >= argc)
                return fail (argument + " needs a value");

            const juce::String value (juce::CharPointer_UTF8 (argv[++i]));

            if (argument == "--block-size")
            {
                // getIntValue reads only the leading digits, so the containsOnly check is what
                // rejects input such as "512x" (which would read as 512) or "-4".
                options.blockSize = value.getIntValue();
                if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                    return fail ("block size must be a whole number from 1 to 65536");
            }
            else if (argument == "--sample-rate")
            {
                options.sampleRate = value.getDoubleValue();
                // Only digits and dots pass, so forms such as "4.8e4" or "+44100" are refused even
                // though they parse as numbers.
                if (! value.containsOnly ("0123456789.") || options.sampleRate < 8000.0
                    || options.sampleRate > 768000.0)
                    return fail ("sample rate must be from 8000 to 768000 Hz");
            }
            else
            {
                trackName = value;
                trackNameGiven = true;
            }
        }
        else if (argument.startsWith ("-") && argument.length() > 1)
        {
            return fail ("unknown option " + argument);
        }
        else if (path.isEmpty())
        {
            path = argument;
        }
        else
        {
            return fail ("only one file, please");
        }
    }

    if (path.isEmpty())
        return fail ("no file given");

    // A relative path is resolved against the working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (offline)
    {
        const auto imported = analysis::importAudioFile (file);
        if (! imported.opened)
        {
            // An unreadable file prints the import's own error texts and exits with 1, matching
            // what the plug-in's import shows.
            std::cerr << analysis::audioImportErrorStatus << "\n" << analysis::audioImportErrorChat << "\n";
            return 1;
        }

        std::cout << analysis::offlineStatusText (imported.figures) << "\n"
                  << analysis::offlineChatText (imported.fileName, imported.durationSeconds, imported.figures) << "\n";
        return 0;
    }
    // options carries the block size and, when given, the sample rate that the engine runs at.
    const auto result = analysis::runLiveAnalysis (file, options);

    if (! result.opened)
    {
        std::cerr << "quorvane-analyze: cannot read audio file " << file.getFullPathName() << ": " << result.error
                  << "\n";
        return 1;
    }

    // The run summary goes to standard error so that standard output carries only the feature
    // text.
    std::cerr << file.getFileName() << ": " << result.samples << " samples x " << result.channels << " channels at "
              << result.sampleRate << " Hz (file " << result.fileSampleRate << " Hz), " << result.blocks
              << " blocks of " << options.blockSize << ", " << result.analysedBlocks << " analysed\n";

    // Without --track-name, the file's name without its extension becomes the track name in the
    // text.
    std::cout << analysis::formatFeatureText (result.snapshot,
                                              trackNameGiven ? trackName : file.getFileNameWithoutExtension())
              << "\n";
    return 0;
}
