#pragma once
// Tick counts and sleeping in the manner the system's timing expects: a 32-bit millisecond tick
// that wraps, differences taken in unsigned arithmetic, and an injectable source for tests.
#include <cstdint>

namespace platform
{

// Milliseconds of a steady clock since an arbitrary start; wraps at 2^32.
std::uint32_t TickCount();

// Milliseconds from `start` to `now` in wrapping arithmetic.
inline std::uint32_t TicksSince(std::uint32_t start, std::uint32_t now)
{
    return now - start;
}

void SleepMs(std::uint32_t ms);

// Replaces the tick source (tests); nullptr restores the steady clock.
using TickSource = std::uint32_t (*)();
void SetTickSourceForTests(TickSource source);

// Replaces sleeping (tests and fuzzing, where a pause stands for the time a device takes to
// answer); nullptr restores real sleeping.
using SleepHook = void (*)(std::uint32_t ms);
void SetSleepHookForTests(SleepHook hook);

} // namespace platform
