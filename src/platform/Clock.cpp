/*
 * Supplies the millisecond tick and the pause, each sent through an atomic function pointer that
 * tests can swap at run time; a null pointer selects the steady clock or the real sleep.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform
{
namespace
{
std::atomic<TickSource> g_tickSource{nullptr};
std::atomic<SleepHook> g_sleepHook{nullptr};

std::uint32_t SteadyTicks()
{
    using namespace std::chrono;
    // Fixed at the first call, so ticks count from there. The cast keeps the low 32 bits:
    // 4294967296 ms reads as 0 again.
    static const auto origin = steady_clock::now();
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now() - origin).count());
}
} // namespace

std::uint32_t TickCount()
{
    TickSource source = g_tickSource.load(std::memory_order_acquire);
    return source ? source() : SteadyTicks();
}

void SleepMs(std::uint32_t ms)
{
    if (SleepHook hook = g_sleepHook.load(std::memory_order_acquire))
    {
        hook(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetTickSourceForTests(TickSource source)
{
    g_tickSource.store(source, std::memory_order_release);
}

void SetSleepHookForTests(SleepHook hook)
{
    g_sleepHook.store(hook, std::memory_order_release);
}

} // namespace platform
