/*
 * Tests the spectrum features: band-edge bins, onset-flux bins, spectral centroid and band levels.
 * The spectra come from sine frames run through SpectrumTransform. Also tests
 * SpectrumFrameAccumulator, which collects host blocks of any size into FFT frames and keeps the
 * summary of the last complete frame. The accumulator's prepare drops any part-filled frame, but
 * keeps the last spectrum and reads it again at the new rate.
 */
#include "AnalysisFixtures.h"
#include "analysis/SpectrumFeatures.h"
#include "analysis/SpectrumFrameAccumulator.h"

#include <gtest/gtest.h>

using namespace analysis_test;

namespace
{
// e0 to e3 are the bin indices of the band limits, and fluxFirst and fluxLast are the bins the
// onset flux spans; all depend only on the rate.
struct EdgeCase
{
    double sampleRate;
    int e0, e1, e2, e3;
    int fluxFirst, fluxLast;
};

void PrintTo (const EdgeCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class BandEdgesAt : public ::testing::TestWithParam<EdgeCase>
{};

TEST_P (BandEdgesAt, TruncatedBinsOfTheBandLimits)
{
    const auto& param = GetParam();
    // Edges are truncated bin indices. At 44100 Hz a bin is about 21.53 Hz wide, so 20 kHz falls
    // at bin 928.8 and becomes 928.
    const auto edges = analysis::bandEdges (analysis::binWidthHz (param.sampleRate));
    EXPECT_EQ (edges.e0, param.e0);
    EXPECT_EQ (edges.e1, param.e1);
    EXPECT_EQ (edges.e2, param.e2);
    EXPECT_EQ (edges.e3, param.e3);

    const auto flux = analysis::onsetFluxBins (param.sampleRate);
    EXPECT_EQ (flux.first, param.fluxFirst);
    EXPECT_EQ (flux.last, param.fluxLast);
}

INSTANTIATE_TEST_SUITE_P (
    Table, BandEdgesAt,
    ::testing::Values (EdgeCase { 44100.0, 1, 9, 92, 928, 4, 371 }, EdgeCase { 48000.0, 1, 8, 85, 853, 4, 341 },
                       EdgeCase { 22050.0, 1, 18, 185, 1023, 9, 743 },    // 20 kHz lies above Nyquist: clamped
                       EdgeCase { 8000.0, 5, 51, 512, 1023, 25, 1024 })); // 8 kHz flux limit lies above Nyquist

// Sine frames through the same transform and window the engine uses.
analysis::Magnitudes magnitudesOf (std::initializer_list<double> frequencies, double sampleRate, float amplitude)
{
    analysis::SpectrumTransform transform;
    // The frame is exactly fftSize samples long, so the transform sees one full frame of the given
    // sines.
    const auto frame = sines (frequencies, sampleRate, analysis::fftSize, amplitude);
    analysis::Magnitudes magnitudes {};
    transform.computeMagnitudes (frame.data(), magnitudes.data());
    return magnitudes;
}

TEST (SpectrumFeatures, CentroidOfASineIsItsFrequency)
{
    // A sine's energy spreads over neighbouring bins, so the centroid is only required to land
    // within 3 % of the tone.
    for (auto hz : { 250.0, 1000.0, 5000.0 })
        EXPECT_NEAR (
            analysis::spectralCentroid (magnitudesOf ({ hz }, 44100.0, 0.5f).data(), analysis::binWidthHz (44100.0)),
            hz, hz * 0.03)
            << hz << " Hz";
}

TEST (SpectrumFeatures, CentroidOfTwoEqualSinesLiesBetweenThem)
{
    const auto centroid = analysis::spectralCentroid (magnitudesOf ({ 500.0, 1500.0 }, 48000.0, 0.25f).data(),
                                                      analysis::binWidthHz (48000.0));
    EXPECT_NEAR (centroid, 1000.0f, 30.0f);
}

TEST (SpectrumFeatures, EmptySpectrumGivesZeroCentroidAndFloorBands)
{
    // An all-zero spectrum must not divide by zero: the centroid comes out as 0, and each band
    // sits at the -60 dB floor.
    const analysis::Magnitudes silence {};
    EXPECT_EQ (analysis::spectralCentroid (silence.data(), 21.5f), 0.0f);

    const auto bands = analysis::bandLevels (silence.data(), 21.5f);
    EXPECT_EQ (bands.lowDb, -60.0f);
    EXPECT_EQ (bands.midDb, -60.0f);
    EXPECT_EQ (bands.highDb, -60.0f);
}

struct BandCase
{
    double hz;
    int loudestBand; // 0 low, 1 mid, 2 high
};

void PrintTo (const BandCase& c, std::ostream* os)
{
    *os << c.hz << " Hz sine, loudest band " << c.loudestBand;
}

class BandOfASine : public ::testing::TestWithParam<BandCase>
{};

TEST_P (BandOfASine, IsTheLoudestBand)
{
    const auto magnitudes = magnitudesOf ({ GetParam().hz }, 44100.0, 0.5f);
    const auto bands = analysis::bandLevels (magnitudes.data(), analysis::binWidthHz (44100.0));
    const float levels[] = { bands.lowDb, bands.midDb, bands.highDb };

    // Index of the loudest band, with 0 for low, 1 for mid and 2 for high.
    const auto loudest = (int) (std::max_element (std::begin (levels), std::end (levels)) - std::begin (levels));
    EXPECT_EQ (loudest, GetParam().loudestBand);
    EXPECT_GT (levels[loudest], 0.0f); // the transform's own scale, not dBFS
}

INSTANTIATE_TEST_SUITE_P (Table, BandOfASine,
                          ::testing::Values (BandCase { 60.0, 0 }, BandCase { 150.0, 0 }, BandCase { 440.0, 1 },
                                             BandCase { 1500.0, 1 }, BandCase { 6000.0, 2 }, BandCase { 15000.0, 2 }));

TEST (SpectrumFeatures, BandLevelIsTheRmsOfItsMagnitudesWithSharedEdges)
{
    analysis::Magnitudes magnitudes {};
    const auto binHz = analysis::binWidthHz (44100.0); // edges 1, 9, 92, 928
    // Bin 9 belongs to both bands. Low spans bins 1 to 9 (9 bins), so its RMS is 900 / 3 = 300,
    // about 49.5 dB. Mid spans bins 9 to 92 (84 bins).
    magnitudes[9] = 900.0f;                            // the low/mid edge bin

    const auto bands = analysis::bandLevels (magnitudes.data(), binHz);
    EXPECT_NEAR (bands.lowDb, 20.0f * std::log10 (900.0f / std::sqrt (9.0f)), 1.0e-4f);
    EXPECT_NEAR (bands.midDb, 20.0f * std::log10 (900.0f / std::sqrt (84.0f)), 1.0e-4f);
    EXPECT_EQ (bands.highDb, -60.0f);
}

// ----------------------------------------------------------------------------

TEST (SpectrumFrames, ANewSpectrumEveryFrameOf2048SamplesWhateverTheBlocks)
{
    analysis::SpectrumFrameAccumulator frames;
    frames.prepare (44100.0);

    const auto signal = sines ({ 1000.0 }, 44100.0, 3 * analysis::fftSize + 100, 0.5f);
    // Blocks of 77 samples never line up with the frame. 3 * 2048 + 100 samples complete exactly
    // three frames and leave 100 samples over.
    for (size_t start = 0; start < signal.size(); start += 77)
        frames.push (signal.data() + start, (int) std::min<size_t> (77, signal.size() - start));

    EXPECT_EQ (frames.framesCompleted(), 3);
    EXPECT_NEAR (frames.latestSummary().centroidHz, 1000.0f, 30.0f);
}

TEST (SpectrumFrames, PrepareRestartsTheFrameButKeepsTheLastSpectrum)
{
    analysis::SpectrumFrameAccumulator frames;
    frames.prepare (44100.0);

    const auto tone = sines ({ 2000.0 }, 44100.0, analysis::fftSize + 1000, 0.5f);
    frames.push (tone.data(), (int) tone.size());
    ASSERT_EQ (frames.framesCompleted(), 1);

    // At the new rate the same bins stand for other frequencies.
    frames.prepare (88200.0);
    // Bins are twice as wide at 88200 Hz, so the 2000 Hz tone's spectrum now reads as about 4000
    // Hz.
    EXPECT_NEAR (frames.latestSummary().centroidHz, 4000.0f, 120.0f);

    // The 1000 samples gathered before were dropped: a full frame is needed again.
    const std::vector<float> silence (analysis::fftSize - 1, 0.0f);
    frames.push (silence.data(), (int) silence.size());
    // fftSize - 1 samples fall one short of a frame, so the count stays at 1 until the next single
    // sample completes frame 2.
    EXPECT_EQ (frames.framesCompleted(), 1);
    frames.push (silence.data(), 1);
    EXPECT_EQ (frames.framesCompleted(), 2);
    // The new frame is all silence, so its centroid is 0.
    EXPECT_EQ (frames.latestSummary().centroidHz, 0.0f);
}
} // namespace
