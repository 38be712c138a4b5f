// quorvane-clip: writes the MIDI clip that the plug-in would write from an AI answer.

#include "midi/GeneratedMidiFile.h"

#include <iostream>

namespace
{
// Printed on --help and after every argument error. It states that exit code 1 covers both an
// answer with no notes and a failed save.
const char* const usage = "Usage: quorvane-clip ANSWER_FILE [--out DIR]\n"
                          "\n"
                          "Reads ANSWER_FILE, the text of an AI answer to a MIDI clip request (JSON notes,\n"
                          "fenced or bare), and writes the standard MIDI file exactly as Quorvane would:\n"
                          "same name, same numbering when the name is taken, same events. The file goes\n"
                          "into DIR (created when missing), or the Desktop when --out is not given. The\n"
                          "file's name is printed.\n"
                          "\n"
                          "Exit status: 0 written, 1 the answer holds no notes (\"Invalid MIDI data\") or\n"
                          "the file could not be written (\"Save failed\"), 2 bad arguments or an\n"
                          "unreadable ANSWER_FILE.\n";

// Every argument error and an answer file that does not exist exit here with 2, with the usage
// text on standard error.
int fail (const juce::String& message)
{
    std::cerr << "quorvane-clip: " << message << "\n" << usage;
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::String answerPath, outPath;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (juce::CharPointer_UTF8 (argv[i]));

        if (argument == "--help" || argument == "-h")
        {
            std::cout << usage;
            return 0;
        }

        // A repeated --out replaces the earlier folder.
        if (argument == "--out")
        {
            if (i + 1 >= argc)
                return fail ("--out needs a folder");
            outPath = juce::CharPointer_UTF8 (argv[++i]);
        }
        else if (argument.startsWith ("--"))
        {
            return fail ("unknown option " + argument);
        }
        else if (answerPath.isEmpty())
        {
            answerPath = argument;
        }
        else
        {
            return fail ("only one ANSWER_FILE");
        }
    }

    if (answerPath.isEmpty())
        return fail ("no ANSWER_FILE given");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto answerFile = cwd.getChildFile (answerPath);
    // This is checked before any folder is chosen, so a missing answer file exits with 2 and
    // nothing is written.
    if (! answerFile.existsAsFile())
        return fail ("cannot read " + answerPath);

    // Without --out, the folder comes from midi::defaultClipFolder. A relative --out path is
    // resolved against the working directory.
    const auto folder = outPath.isNotEmpty() ? cwd.getChildFile (outPath) : midi::defaultClipFolder();
    const auto outcome = midi::writeGeneratedClip (answerFile.loadFileAsString(), folder);

    // Any result other than saved prints the clip's status and chat texts to standard error and
    // exits with 1.
    if (outcome.result != midi::ClipOutcome::Result::saved)
    {
        std::cerr << outcome.statusText << "\n" << outcome.chatText << "\n";
        return 1;
    }

    // Only the file's name is printed, not its full path.
    std::cout << outcome.file.getFileName() << "\n";
    return 0;
}
