#pragma once

#include "analysis/OfflineAudioAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Reading an imported audio file and measuring its opening.
namespace analysis
{
// The formats an import reads, in the order they are tried: the framework's
// basic formats (WAV, AIFF, FLAC, Ogg Vorbis, MP3, and on macOS and Windows the
// system's decoders), then, where the system offers no AAC decoder, M4A/AAC
// through FFmpeg.
void registerImportFormats (juce::AudioFormatManager& formats);

struct AudioFileImport
{
    bool opened = false;          // false: no registered format reads the file
    juce::String fileName;        // with extension
    double durationSeconds = 0.0; // the whole file, not only the part measured
    OfflineAudioFigures figures;
};

// Blocking: decodes up to 30 seconds of the file. Safe on any thread.
AudioFileImport importAudioFile (const juce::File& file);

extern const char* const audioImportErrorStatus;    // "Error: Cannot read audio file"
extern const char* const audioImportErrorChat;      // "Could not read audio file. Supported formats: ..."
extern const char* const audioImportProgressStatus; // "Analyzing audio..."
} // namespace analysis
