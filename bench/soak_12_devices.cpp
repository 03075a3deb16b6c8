// The soak: twelve simulated meters recorded for ten minutes (or the seconds given) with the
// display fed every refresh period, then saved and read back. Prints the frames sent against
// the frames the log holds, the memory growth per recorded hour against the samples' own bytes
// (with the display fed, against those and the display's own copies of the values),
// the refresh tick over the run and whether the saved log reads back identical.
// With --recording-only no display is fed, and memory shows what the recording alone grows by.
// Usage: bench_soak_12_devices [seconds] [--recording-only]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sim/RecordingSoak.h"

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const bool display = !(argc > 2 && std::string(argv[2]) == "--recording-only");
    char pattern[] = "/tmp/vmr_soak_XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (!folder)
        return 1;
    const sim::RecordingSoakFigures f = sim::RunRecordingSoak(seconds, folder, display);
    std::filesystem::remove_all(folder);
    if (!f.started)
    {
        std::fprintf(stderr, "the meters did not all deliver\n");
        return 1;
    }
    std::printf("recorded: %.1f s, 12 meters, %llu samples\n", f.seconds,
                static_cast<unsigned long long>(f.samples));
    long long lost = 0;
    for (std::size_t i = 0; i < f.sent.size(); ++i)
    {
        std::printf("meter %2zu: frames sent %8llu, held %8llu\n", i + 1,
                    static_cast<unsigned long long>(f.sent[i]),
                    static_cast<unsigned long long>(f.held[i]));
        lost += static_cast<long long>(f.sent[i]) - static_cast<long long>(f.held[i]);
    }
    std::printf("frames sent but not held: %lld\n", lost);
    const double hours = f.seconds / 3600.0;
    std::printf("memory growth: %.0f kB per recorded hour; the samples' own bytes: %.0f kB per "
                "hour (%+.1f %%)\n",
                f.residentGrowthKb / hours, f.sampleKb / hours,
                f.sampleKb > 0 ? 100.0 * (f.residentGrowthKb - f.sampleKb) / f.sampleKb : 0.0);
    if (display)
    {
        std::printf("  of it the display's values and row times: %.0f kB per hour "
                    "(--recording-only shows the recording alone)\n",
                    f.displayKb / hours);
        // The display keeps its own copy of every value it shows: what the program holds for
        // the samples is their records in the log and the display's values and row times.
        const double held = f.sampleKb + f.displayKb;
        std::printf("memory growth against all that: %+.1f %% (goal within 10 %%)\n",
                    held > 0 ? 100.0 * (f.residentGrowthKb - held) / held : 0.0);
        std::printf("refresh tick (%d ticks), median / longest in each tenth of the run, us:\n",
                    f.ticks);
        for (std::size_t i = 0; i < f.tickMedianUs.size(); ++i)
            std::printf("  %2zu: %8.1f / %8.1f\n", i + 1, f.tickMedianUs[i], f.tickMaxUs[i]);
    }
    std::printf("saved and read back identical: %s\n",
                f.savedAndReadBack && f.readBackIdentical ? "yes" : "NO");
    return f.savedAndReadBack && f.readBackIdentical ? 0 : 1;
}
