#include "TestSupport.h"
#include "analysis/AudioFileImport.h"
#include "analysis/LiveFileRun.h"
#include "analysis/PitchClasses.h"

#include <gtest/gtest.h>

#include <cmath>

// A few clips of the accuracy corpus (tools/analysis-corpus), rendered from
// their MIDI with a General MIDI soundfont and kept short (12 s, mono,
// 22.05 kHz): the key and tempo they were written in must come out of the
// live engine at small and large host blocks.
namespace
{
struct ClipCase
{
    const char* file;
    int root;
    bool isMinor;
    double bpm;
    int blockSize;
};

std::ostream& operator<< (std::ostream& os, const ClipCase& c)
{
    return os << c.file << " in blocks of " << c.blockSize;
}

class RenderedClip : public ::testing::TestWithParam<ClipCase>
{};

TEST_P (RenderedClip, KeyAndTempoAsWritten)
{
    const auto& param = GetParam();
    const auto file = juce::File (QUORVANE_TEST_CLIPS_DIR).getChildFile (param.file);
    const auto result = analysis::runLiveAnalysis (file, { param.blockSize, 0.0 });

    ASSERT_TRUE (result.opened) << result.error;
    EXPECT_EQ (result.snapshot.keyRoot, param.root)
        << analysis::pitchClassNames[juce::jlimit (0, 11, result.snapshot.keyRoot)];
    EXPECT_EQ (result.snapshot.keyIsMinor, param.isMinor);
    EXPECT_NEAR (result.snapshot.tempoBpm, param.bpm, 0.02 * param.bpm);
}

std::vector<ClipCase> clipTable()
{
    const ClipCase clips[] = {
        { "00-pop-C-102.8.flac", 0, false, 102.8, 0 },
        { "20-hiphop-Gsm-97.8.flac", 8, true, 97.8, 0 },
        { "15-pad-Am-70.4.flac", 9, true, 70.4, 0 },
        { "23-ballad-Fm-77.flac", 5, true, 77.0, 0 },
    };

    std::vector<ClipCase> cases;
    for (auto clip : clips)
        for (auto blockSize : { 64, 2048 })
        {
            clip.blockSize = blockSize;
            cases.push_back (clip);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Corpus, RenderedClip, ::testing::ValuesIn (clipTable()));

// The import plays the file through the live engine, so on real music it must
// report what the engine does: the same key, and the engine's tempo rounded to
// the whole number it shows.
class ImportedClip : public ::testing::TestWithParam<ClipCase>
{};

TEST_P (ImportedClip, ReportsTheLiveEnginesKeyAndTempo)
{
    const auto& param = GetParam();
    const auto file = juce::File (QUORVANE_TEST_CLIPS_DIR).getChildFile (param.file);
    const auto imported = analysis::importAudioFile (file);
    const auto live = analysis::runLiveAnalysis (file, {});

    ASSERT_TRUE (imported.opened);
    ASSERT_TRUE (live.opened) << live.error;
    EXPECT_EQ (imported.figures.keyRoot, live.snapshot.keyRoot);
    EXPECT_EQ (imported.figures.isMinor, live.snapshot.keyIsMinor);
    EXPECT_EQ (imported.figures.bpm, std::round (live.snapshot.tempoBpm));
    EXPECT_EQ (imported.figures.keyRoot, param.root);
    EXPECT_NEAR (imported.figures.bpm, param.bpm, 0.02 * param.bpm);
}

INSTANTIATE_TEST_SUITE_P (Corpus, ImportedClip,
                          ::testing::Values (ClipCase { "00-pop-C-102.8.flac", 0, false, 102.8, 512 },
                                             ClipCase { "15-pad-Am-70.4.flac", 9, true, 70.4, 512 }));
} // namespace
