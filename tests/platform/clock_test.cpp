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
    EXPECT_GE(platform::TicksSince(a, platform::TickCount()), 4u);
}
