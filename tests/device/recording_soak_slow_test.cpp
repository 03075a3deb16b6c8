// The soak in its bounded form: twelve simulated meters recorded, then saved and read back (the
// ten-minute run is bench_soak_12_devices). The first run has no display, so that memory shows
// what the recording alone grows by; the second feeds the display every refresh period.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/RecordingSoak.h"
#include "support/TempDir.h"

namespace
{

// A sanitizer's shadow memory and quarantine grow with every allocation: memory says nothing then.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryShowsTheProgram = false;
#else
constexpr bool kMemoryShowsTheProgram = true;
#endif

void ExpectNoFrameLostAndTheSaveWhole(const sim::RecordingSoakFigures& f)
{
    // Every frame sent is held: the count begins and ends with the meters silent for a moment.
    ASSERT_EQ(f.sent.size(), 12u);
    ASSERT_EQ(f.held.size(), 12u);
    for (std::size_t i = 0; i < f.sent.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GT(f.sent[i], static_cast<std::uint64_t>(f.seconds * 50));
        EXPECT_EQ(f.held[i], f.sent[i]);
    }
    EXPECT_TRUE(f.savedAndReadBack);
    EXPECT_TRUE(f.readBackIdentical);
}

} // namespace

TEST(RecordingSoak, TwelveMetersLoseNoFrameAndGrowMemoryOnlyByTheirSamples)
{
    TempDir dir;
    const sim::RecordingSoakFigures f = sim::RunRecordingSoak(12.0, dir.Path(), false);
    ASSERT_TRUE(f.started);
    ExpectNoFrameLostAndTheSaveWhole(f);
    RecordProperty("growth_kb_per_hour", static_cast<int>(f.residentGrowthKb * 3600 / f.seconds));
    RecordProperty("sample_kb_per_hour", static_cast<int>(f.sampleKb * 3600 / f.seconds));
    EXPECT_GT(f.sampleKb, 0);
    if (kMemoryShowsTheProgram)
    {
        EXPECT_LT(f.residentGrowthKb, f.sampleKb * 1.1) << f.sampleKb << " kB of samples";
    }
}

TEST(RecordingSoak, TwelveMetersWithTheDisplayFedKeepTheRefreshTickFlat)
{
    TempDir dir;
    const sim::RecordingSoakFigures f = sim::RunRecordingSoak(20.0, dir.Path(), true);
    ASSERT_TRUE(f.started);
    ExpectNoFrameLostAndTheSaveWhole(f);
    // The tick does not grow with the log: its median at the end stays within twice that of
    // the start (after the first tenth, where the display fills its first rows).
    ASSERT_EQ(f.tickMedianUs.size(), 10u);
    EXPECT_GT(f.ticks, 500);
    const double early = std::max(f.tickMedianUs[1], f.tickMedianUs[2]);
    const double late = std::max(f.tickMedianUs[8], f.tickMedianUs[9]);
    EXPECT_LT(late, 2.0 * early + 100.0) << early << " us early, " << late << " us late";
}
