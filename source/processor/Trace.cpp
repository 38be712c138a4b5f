/*
 * Finds the trace file and appends text to it. On Linux, macOS and BSD the append goes through a
 * raw descriptor, so the file type and owner are checked on the file actually opened; elsewhere it
 * goes through JUCE's appendText.
 */
#include "processor/Trace.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Trace
{
juce::File location()
{
    auto overridden = juce::SystemStats::getEnvironmentVariable ("QUORVANE_TRACE_FILE", {});
    return juce::File (overridden.isNotEmpty() ? overridden : juce::String ("/tmp/quorvane_debug.log"));
}

bool appendTo (const juce::File& file, const juce::String& text)
{
    const auto bytes = text.replace ("\n", "\r\n").toStdString();

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // O_NOFOLLOW refuses a symbolic link at the path, O_NONBLOCK keeps the open from waiting on a
    // FIFO placed there, and O_APPEND puts every write at the current end.
    const int fd = ::open (file.getFullPathName().toRawUTF8(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;

    struct stat info
    {};
    // Checked on the descriptor, not the path, so a file swapped in after the open cannot pass; a
    // device, a FIFO or another user's file drops the line.
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::geteuid();

    if (ok)
    {
        size_t written = 0;
        // write may take only part of the bytes, so the loop resumes at the offset; a result of 0
        // or -1 stops it with false and can leave a partial line.
        while (written < bytes.size())
        {
            const auto n = ::write (fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0)
            {
                ok = false;
                break;
            }
            written += (size_t) n;
        }
    }

    ::close (fd);
    return ok;
#else
    return file.appendText (text);
#endif
}

void append (const juce::String& text)
{
    appendTo (location(), text);
}
} // namespace Trace
