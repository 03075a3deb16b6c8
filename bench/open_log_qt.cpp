// Opening a one-hour log of twelve meters through File > Open once the file is chosen (the
// document reads it, hands it to the application, the display is fed and the default screens
// are attached) until the first complete paint of the plot screen at 1920x1080, offscreen.
// Baseline in the same run: reading the file's bytes from the page cache plus feeding its
// samples into a display sample table alone. Goals: at most 2x the baseline time; a peak of
// resident memory during the open of at most 1.5x the file size plus the display table.
// Usage: bench_open_log_qt [minutes of log, default 60]
#include <malloc.h>

#include <clocale>

#include "AppWorld.h"
#include "display/DisplaySampleTable.h"
#include "logdata/FileStructBytes.h"

namespace
{

struct OpenFigures
{
    double seconds = 0;
    std::uint64_t peakBytes = 0;
};

OpenFigures OpenAndPaint(bench::AppWorld& world, const std::string& path)
{
    CVMRView* view = world.View();
    bench::PaintCounter paints(view);
    malloc_trim(0);
    bench::ResetPeakMemory();
    const std::uint64_t before = bench::ProcStatusBytes("VmRSS");
    const auto t0 = bench::Clock::now();
    world.OpenThroughMenu(path);
    if (!bench::PumpUntilPainted(paints, 0))
    {
        std::fprintf(stderr, "the log did not open or was not painted\n");
        std::exit(1);
    }
    OpenFigures f;
    f.seconds = bench::Seconds(t0, bench::Clock::now());
    const std::uint64_t peak = bench::ProcStatusBytes("VmHWM");
    f.peakBytes = peak > before ? peak - before : 0;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
    bench::PrepareQt();
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    bench::AppWorld world;
    const std::string log = world.Folder().File("hour.vmr");
    const std::string small = world.Folder().File("minute.vmr");
    const std::uint64_t fileSize = bench::WriteHourLog(log, minutes * 60000.0);
    bench::WriteHourLog(small, 1000.0);
    if (!world.Start())
        return 1;
    world.SizeViewTo(1920, 1080);
    std::printf("view: %dx%d\n", world.View()->width(), world.View()->height());

    // Baseline: the bytes from the page cache, then the display feed of its samples alone.
    std::vector<double> baseRuns, readRuns;
    std::uint64_t tableBytes = 0;
    for (int run = 0; run < 4; ++run)
    {
        bench::FileBytes file;
        const double read = bench::ReadFileBytes(log, file);
        const std::uint8_t* bytes = file.data.get();
        const std::uint32_t config = filestruct::LoadU32(bytes + 124);
        const std::uint32_t count = filestruct::LoadU32(bytes + config + 448);
        const auto t0 = bench::Clock::now();
        CDisplaySampleTable table;
        table.FeedSampleBytes(count, bytes + config + CFileStruct_DataHeader::kFixedSize);
        table.FlushRow();
        const double feed = bench::Seconds(t0, bench::Clock::now());
        tableBytes = table.GetColumnBytes() + std::uint64_t{table.GetRowCount()} * 4;
        if (run > 0) // the first run warms the page cache
        {
            baseRuns.push_back(read + feed);
            readRuns.push_back(read);
        }
    }
    const double base = bench::Median(baseRuns);

    // The open, three times; between the runs a small log replaces the large one.
    std::vector<double> openRuns;
    std::uint64_t peak = 0;
    for (int run = 0; run < 3; ++run)
    {
        const OpenFigures f = OpenAndPaint(world, log);
        openRuns.push_back(f.seconds);
        std::printf("  open run %d: %.0f ms, peak %.0f MB\n", run + 1, f.seconds * 1000,
                    static_cast<double>(f.peakBytes) / 1e6);
        peak = std::max(peak, f.peakBytes);
        OpenAndPaint(world, small);
    }
    const double open = bench::Median(openRuns);
    const double memoryGoal = 1.5 * static_cast<double>(fileSize) + static_cast<double>(tableBytes);

    std::printf("baseline (read the bytes + display feed alone): %.0f ms (read %.0f ms)\n",
                base * 1000, bench::Median(readRuns) * 1000);
    std::printf("open to the first paint of the plot screen:     %.0f ms = %.2fx the baseline "
                "(goal at most 2x: %s)\n",
                open * 1000, open / base, open <= 2 * base ? "met" : "missed");
    std::printf("peak memory of the open: %.0f MB; file %.0f MB + display table %.0f MB -> "
                "goal at most %.0f MB: %s\n",
                static_cast<double>(peak) / 1e6, static_cast<double>(fileSize) / 1e6,
                static_cast<double>(tableBytes) / 1e6, memoryGoal / 1e6,
                static_cast<double>(peak) <= memoryGoal ? "met" : "missed");
    return 0;
}
