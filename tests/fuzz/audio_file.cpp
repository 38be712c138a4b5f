// An audio file imported for analysis: found by its extension or, failing that, by
// whichever registered format reads it, decoded (up to 30 seconds) and measured.
// The first byte chooses the extension.
#include "FuzzSupport.h"

#include "analysis/AudioFileImport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The first byte chooses the extension, so an empty input has nothing to test.
    if (size == 0)
        return 0;

    static const char* const extensions[] { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".m4a" };
    // Six extensions, picked by the byte modulo 6. For example, 0x07 gives 7 % 6 = 1, which is
    // ".aiff".
    const auto extension = extensions[data[0] % std::size (extensions)];

    // The remaining bytes replace the previous input file in the per-process folder.
    const auto file = fuzz::InputFiles::get().write (juce::String ("import") + extension, data + 1, size - 1);
    const auto imported = analysis::importAudioFile (file);

    if (imported.opened)
    {
        fuzz::require (std::isfinite (imported.durationSeconds) && imported.durationSeconds >= 0.0,
                       "an imported file has a duration");
        const auto& figures = imported.figures;
        // The figures are printed before the require below aborts, so the crash log shows which
        // value was not finite.
        if (! (std::isfinite (figures.rmsDb) && std::isfinite (figures.peakDb) && std::isfinite (figures.centroidHz)
               && std::isfinite (figures.width) && std::isfinite (figures.bpm)))
            std::fprintf (stderr, "%s: %g s, rms %g, peak %g, centroid %g, width %g, bpm %g\n",
                          imported.fileName.toRawUTF8(), imported.durationSeconds, figures.rmsDb, figures.peakDb,
                          figures.centroidHz, figures.width, figures.bpm);
        fuzz::require (std::isfinite (figures.rmsDb) && std::isfinite (figures.peakDb)
                           && std::isfinite (figures.centroidHz) && std::isfinite (figures.width)
                           && std::isfinite (figures.bpm),
                       "the figures of an import are finite");
        // Both texts are built only to run their formatting on the figures; the results are
        // discarded.
        analysis::offlineChatText (imported.fileName, imported.durationSeconds, figures);
        analysis::offlineStatusText (figures);
    }
    return 0;
}
