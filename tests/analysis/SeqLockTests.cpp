/*
 * Checks SeqLock<AnalysisSnapshot>, which hands a snapshot from one writer thread to readers. A
 * fresh lock loads the default snapshot, and each load returns the last store. Readers running
 * alongside the writer never get a record mixed from two stores, nor an older record after a newer
 * one. Every field of a test record is derived from one integer, so counterOf recovers that
 * integer from any whole record and gives -1 for a mixed one.
 */
#include "analysis/AnalysisSnapshot.h"
#include "analysis/SeqLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A record whose every field follows from one counter, so a record stitched
// together from two stores shows at once.
AnalysisSnapshot recordFor (int k)
{
    AnalysisSnapshot s;
    const auto f = (float) k;
    s.rmsDb = f;
    s.peakDb = f + 1.0f;
    s.centroidHz = f + 2.0f;
    s.stereoWidth = f + 3.0f;
    s.correlation = f + 4.0f;
    s.lowDb = f + 5.0f;
    s.midDb = f + 6.0f;
    s.highDb = f + 7.0f;
    s.crestFactorDb = f + 8.0f;
    s.tempoBpm = f + 9.0f;
    // keyRoot is k + 10, so counterOf can read the counter back from this one field. The two bools
    // come from bits of k, so neighbouring records differ in them too.
    s.keyRoot = k + 10;
    s.keyIsMinor = (k & 1) != 0;
    s.tempoConfidence = f + 11.0f;
    s.keyConfidence = f + 12.0f;
    s.notesPerSec = f + 13.0f;
    s.avgVelocity = f + 14.0f;
    s.velocityRange = f + 15.0f;
    s.lowestNote = k + 16;
    s.highestNote = k + 17;
    s.noteCount = k + 18;
    s.hasMidi = (k & 2) != 0;
    return s;
}

bool sameRecord (const AnalysisSnapshot& a, const AnalysisSnapshot& b)
{
    return a.rmsDb == b.rmsDb && a.peakDb == b.peakDb && a.centroidHz == b.centroidHz && a.stereoWidth == b.stereoWidth
        && a.correlation == b.correlation && a.lowDb == b.lowDb && a.midDb == b.midDb && a.highDb == b.highDb
        && a.crestFactorDb == b.crestFactorDb && a.tempoBpm == b.tempoBpm && a.keyRoot == b.keyRoot
        && a.keyIsMinor == b.keyIsMinor && a.tempoConfidence == b.tempoConfidence && a.keyConfidence == b.keyConfidence
        && a.notesPerSec == b.notesPerSec && a.avgVelocity == b.avgVelocity && a.velocityRange == b.velocityRange
        && a.lowestNote == b.lowestNote && a.highestNote == b.highestNote && a.noteCount == b.noteCount
        && a.hasMidi == b.hasMidi;
}

// The counter the record was made from, or -1 when its fields disagree.
int counterOf (const AnalysisSnapshot& s)
{
    // Reads the counter from keyRoot, then rebuilds the full record and compares every field. For
    // example, keyRoot 15 gives k = 5, which matches only if rmsDb is 5, peakDb 6 and so on; a
    // torn record fails the comparison.
    const auto k = s.keyRoot - 10;
    return sameRecord (s, recordFor (k)) ? k : -1;
}

TEST (SeqLock, StartsFromTheDefaultRecordAndReturnsTheLastStore)
{
    SeqLock<AnalysisSnapshot> handover;
    const auto initial = handover.load();
    EXPECT_EQ (initial.rmsDb, -60.0f);
    EXPECT_EQ (initial.keyRoot, -1);
    EXPECT_EQ (initial.correlation, 1.0f);

    handover.store (recordFor (5));
    handover.store (recordFor (6));
    EXPECT_EQ (counterOf (handover.load()), 6);
}

TEST (SeqLock, ReadersNeverSeeATornRecord)
{
    SeqLock<AnalysisSnapshot> handover (recordFor (0));
    std::atomic<bool> done { false };
    constexpr int stores = 400000;

    std::thread writer (
        [&]
        {
            for (int k = 1; k <= stores; ++k)
                handover.store (recordFor (k));
            done = true;
        });

    const auto read = [&]
    {
        int torn = 0, backwards = 0, last = 0;
        long reads = 0;
        // Readers keep going until the writer finishes and at least 1000 reads are done, so a
        // reader that starts late still checks some loads.
        while (! done.load() || reads < 1000)
        {
            const auto k = counterOf (handover.load());
            ++reads;
            // A negative counter means a torn record; a counter below the last one seen means a
            // load went back in time.
            if (k < 0)
                ++torn;
            else if (k < last)
                ++backwards;
            else
                last = k;
        }
        EXPECT_EQ (torn, 0);
        EXPECT_EQ (backwards, 0);
    };

    // One reader runs on its own thread and one on the test thread, both against the single
    // writer.
    std::thread otherReader (read);
    read();
    writer.join();
    otherReader.join();

    // Once the writer has joined, a load must return its final store, 400000.
    EXPECT_EQ (counterOf (handover.load()), stores);
}
} // namespace
