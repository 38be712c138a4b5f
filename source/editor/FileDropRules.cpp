/*
 * Decides which dragged or chosen files the window takes and whether each goes to MIDI, image or
 * audio handling. The path checks (isAcceptedDropPath, isInterestedIn) read only the lower-cased
 * path text and never touch the disk. The routing functions then require an existing ordinary file
 * before they return a target. The extension lists here and importFilePatterns name the same
 * formats, so a format added to one belongs in the other.
 */
#include "editor/FileDropRules.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#endif

namespace FileDropRules
{
const char* const importDialogTitle = "Select MIDI or Audio File, or an Image";
const char* const importFilePatterns = "*.mid;*.midi;*.mp3;*.wav;*.aiff;*.aif;*.flac;*.m4a;*.ogg;*.bwf;"
                                       "*.png;*.jpg;*.jpeg;*.gif;*.webp";
const char* const dropHint = "Drop image or MIDI for analysis, or audio to import";
const char* const dropHighlightText = "Drop MIDI, Audio or Image Here";
const char* const midiReadingStatus = "Reading MIDI file...";

namespace
{
    bool isMidiExtension (const juce::String& lowerExtension)
    {
        return lowerExtension == ".mid" || lowerExtension == ".midi";
    }

    // A file with contents of its own: not a folder, and not a named pipe, socket or
    // device, which the readers would open and wait on for ever (the file worker would
    // wait, and closing the window with it).
    bool isOrdinaryFile (const juce::File& file)
    {
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        // stat follows symbolic links, so a link to a regular file counts as ordinary; the struct
        // is zeroed but only read when stat returns 0.
        struct stat status
        {};
        return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
#else
        // existsAsFile rejects folders and missing paths.
        return file.existsAsFile();
#endif
    }

    // Same pair that isMidiExtension compares against; keep the two in step.
    const std::initializer_list<const char*> midiEndings { ".mid", ".midi" };
    const std::initializer_list<const char*> imageEndings { ".png", ".jpg", ".jpeg", ".gif", ".webp" };

    // What the import reads (analysis::registerImportFormats): the framework's formats
    // and M4A.
    const std::initializer_list<const char*> audioEndings { ".wav",  ".bwf", ".aiff", ".aif",
                                                            ".flac", ".ogg", ".mp3",  ".m4a" };

    // Exact comparison, so the caller lower-cases first: ".MID" matches only after toLowerCase.
    bool isOneOf (const juce::String& lowerExtension, std::initializer_list<const char*> endings)
    {
        for (const auto* ending : endings)
            if (lowerExtension == ending)
                return true;
        return false;
    }

    bool isImageExtension (const juce::String& lowerExtension)
    {
        return isOneOf (lowerExtension, imageEndings);
    }
    bool isAudioExtension (const juce::String& lowerExtension)
    {
        return isOneOf (lowerExtension, audioEndings);
    }

    // Works on the raw path string, so no juce::File is built; "a.tar.mid" ends with ".mid" and
    // matches.
    bool endsWithOneOf (const juce::String& lowerPath, std::initializer_list<const char*> endings)
    {
        for (const auto* ending : endings)
            if (lowerPath.endsWith (ending))
                return true;
        return false;
    }
}

// Lower-casing lets "Take1.WAV" match ".wav". Existence is not checked here, so an accepted path
// can still route to Target::none.
bool isAcceptedDropPath (const juce::String& path)
{
    const auto lower = path.toLowerCase();
    return endsWithOneOf (lower, midiEndings) || endsWithOneOf (lower, imageEndings)
        || endsWithOneOf (lower, audioEndings);
}

bool isInterestedIn (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (isAcceptedDropPath (path))
            return true;

    return false;
}

// The first qualifying path wins: for ["notes.txt", "a.mid", "b.wav"] the result is a.mid as midi
// and b.wav is ignored. Nothing qualifying gives the default Routed, an empty file with
// Target::none.
Routed routeDrop (const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        // Dropped paths are absolute; anything else names no file here.
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);
        if (! isOrdinaryFile (file))
            continue;

        // getFileExtension keeps the leading dot, as the lists do.
        const auto extension = file.getFileExtension().toLowerCase();
        if (isMidiExtension (extension))
            return { file, Target::midi };
        if (isImageExtension (extension))
            return { file, Target::image };
        if (isAudioExtension (extension))
            return { file, Target::audio };
    }

    return {};
}

// Unlike routeDrop, no extension is required: an ordinary "readme.txt" comes back as
// Target::audio.
Routed routeChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File() || ! isOrdinaryFile (chosen))
        return {};

    const auto extension = chosen.getFileExtension().toLowerCase();
    if (isMidiExtension (extension))
        return { chosen, Target::midi };
    if (isImageExtension (extension))
        return { chosen, Target::image };
    return { chosen, Target::audio };
}
}
