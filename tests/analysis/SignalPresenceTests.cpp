/*
 * Table tests for isLiveInputSilent, which is given whether any signal was heard, the millisecond
 * stamp of when, and the time now. Input counts as silent when nothing was ever heard, or when at
 * least silenceWindowMs has passed since the stamp.
 */
#include "analysis/SignalPresence.h"

#include <gtest/gtest.h>

namespace
{
struct SilenceCase
{
    const char* name;
    bool heard;
    juce::uint32 heardAtMs, nowMs;
    bool silent;
};

void PrintTo (const SilenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class LiveInputSilence : public ::testing::TestWithParam<SilenceCase>
{};

TEST_P (LiveInputSilence, IsSilentWhenNothingWasHeardWithinTheWindow)
{
    const auto& c = GetParam();
    // The 14999 and 15000 rows fix the boundary: 4999 ms after the stamp is still heard, and
    // exactly 5000 ms is silent.
    EXPECT_EQ (analysis::isLiveInputSilent ({ c.heard, c.heardAtMs }, c.nowMs), c.silent) << c.name;
}

// The wrap rows stamp 1000 ms before the 32-bit counter wraps. A now of 1000 is then 2000 ms
// later, so the input is heard; a now of 5000 is 6000 ms later, so it is silent. A stamp 5 ms
// after now must count as just heard, not as a wrapped gap near 2^32.
INSTANTIATE_TEST_SUITE_P (
    Table, LiveInputSilence,
    ::testing::Values (SilenceCase { "never heard (a muted or unchosen input)", false, 0, 0, true },
                       SilenceCase { "never heard, long after starting", false, 0, 900000, true },
                       SilenceCase { "heard in this very block", true, 10000, 10000, false },
                       SilenceCase { "heard a moment ago", true, 10000, 10250, false },
                       SilenceCase { "heard just inside the window", true, 10000, 14999, false },
                       SilenceCase { "quiet for exactly the window", true, 10000, 15000, true },
                       SilenceCase { "quiet for a minute (transport stopped)", true, 10000, 70000, true },
                       SilenceCase { "heard across the counter's wrap", true, 0xfffffc18u, 0x000003e8, false },
                       SilenceCase { "quiet across the counter's wrap", true, 0xfffffc18u, 0x00001388, true },
                       SilenceCase { "stamped after now was read (audio runs on)", true, 10005, 10000, false }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (LiveInputSilence, WindowIsAFewSeconds)
{
    EXPECT_EQ (analysis::silenceWindowMs, 5000u);
}
}
