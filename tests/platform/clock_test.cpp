/*
 * Checks tick differences across the 32-bit wrap and the replacement of the tick source and of
 * sleeping, both restored with nullptr so that later tests get the real clock.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace
{
std::uint32_t g_fakeTicks = 0;
std::uint32_t FakeTicks()
{
    return g_fakeTicks;
}
} // namespace

TEST(Clock, DifferencesWrapAroundTheTickRange)
{
    // 0x10 - 0xFFFFFFF0 modulo 2^32 is 0x20.
    EXPECT_EQ(platform::TicksSince(0xFFFFFFF0u, 0x10u), 0x20u);
    EXPECT_EQ(platform::TicksSince(100, 250), 150u);
}

TEST(Clock, TickSourceCanBeReplacedAndRestored)
{
    g_fakeTicks = 0xFFFFFFFEu;
    platform::SetTickSourceForTests(&FakeTicks);
    EXPECT_EQ(platform::TickCount(), 0xFFFFFFFEu);
    platform::SetTickSourceForTests(nullptr);
    const std::uint32_t a = platform::TickCount();
    platform::SleepMs(5);
    // 4 rather than 5, because the first reading may fall late within its tick.
    EXPECT_GE(platform::TicksSince(a, platform::TickCount()), 4u);
}

TEST(Clock, SleepingCanBeReplacedAndRestored)
{
    static std::uint32_t slept = 0;
    platform::SetSleepHookForTests([](std::uint32_t ms) { slept += ms; });
    const std::uint32_t a = platform::TickCount();
    // The hook takes the place of waiting, so these 5 s cost no time.
    platform::SleepMs(5000);
    platform::SleepMs(7);
    EXPECT_EQ(slept, 5007u);
    EXPECT_LT(platform::TicksSince(a, platform::TickCount()), 1000u);
    platform::SetSleepHookForTests(nullptr);
    platform::SleepMs(5);
    EXPECT_EQ(slept, 5007u);
    EXPECT_GE(platform::TicksSince(a, platform::TickCount()), 4u);
}
