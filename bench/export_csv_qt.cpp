// Exporting a one-hour log of twelve meters to CSV through File > Export: the log is opened
// through the menu, the export dialog is given a file name and its "Exportieren" pressed; the
// time from the press to the written file counts. Baseline in the same run: a plain loop that
// formats the same numbers (the time of day of each row and the value of each exported
// channel, rounded as the export rounds them) into a buffer and writes it to a file. Goals: at
// least 100 MB/s of output and at most 2x the plain loop.
// Usage: bench_export_csv_qt [minutes of log, default 60]
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "AppWorld.h"
#include "display/DisplaySampleTable.h"

namespace
{

constexpr int kExportCommand = 2181;
constexpr int kIdFileName = 22801;

// The plain loop: the time of day with milliseconds and the rounded values of every channel
// cache with five significant digits (the standard library's to_chars, as "%.5g" writes them),
// comma-separated, CR LF, written in blocks of 64 KB; the seconds taken and the bytes written.
double PlainFormat(const CDisplaySampleTable& table, const std::string& path, double* bytesOut)
{
    const auto t0 = bench::Clock::now();
    std::vector<std::pair<const float*, std::uint32_t>> columns;
    for (int i = 0; i < table.GetChannelCacheSlots(); ++i)
    {
        std::uint32_t n = 0;
        if (const float* v = table.GetChannelValues(i, &n))
            columns.emplace_back(v, n);
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::exit(1);
    std::vector<char> buffer;
    buffer.reserve(1 << 17);
    double bytes = 0;
    char field[64];
    const std::uint32_t rows = table.GetRowCount();
    for (std::uint32_t row = 0; row < rows; ++row)
    {
        const std::uint32_t ms = table.GetRowTime(row) + 36000000u; // from 10:00
        int n = std::snprintf(field, sizeof field, "%02u:%02u:%02u.%03u", ms / 3600000 % 24,
                              ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        buffer.insert(buffer.end(), field, field + n);
        for (const auto& [values, count] : columns)
        {
            const float v = row < count ? values[row] : 0.0f;
            const float w =
                static_cast<float>(std::trunc(static_cast<double>(v) * 1000.0 + 0.5) / 1000.0);
            field[0] = ',';
            const auto r = std::to_chars(field + 1, field + sizeof field, static_cast<double>(w),
                                         std::chars_format::general, 5);
            buffer.insert(buffer.end(), field, r.ptr);
        }
        buffer.push_back('\r');
        buffer.push_back('\n');
        if (buffer.size() >= (1 << 16))
        {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            bytes += static_cast<double>(buffer.size());
            buffer.clear();
        }
    }
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    bytes += static_cast<double>(buffer.size());
    std::fclose(out);
    *bytesOut = bytes;
    return bench::Seconds(t0, bench::Clock::now());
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
    const std::string csv = world.Folder().File("hour.csv");
    const std::string plain = world.Folder().File("plain.csv");
    bench::WriteHourLog(log, minutes * 60000.0);
    if (!world.Start())
        return 1;
    world.OpenThroughMenu(log);
    CVMRView* view = world.View();
    std::printf("display rows: %u\n", view->SampleTable().GetRowCount());

    std::vector<double> exportRuns, plainRuns;
    double plainBytes = 0;
    for (int run = 0; run < 3; ++run)
    {
        double seconds = -1;
        world.SetDriver(
            [&](ui::Dialog& dialog)
            {
                dialog.SetDlgItemText(kIdFileName, bench::Q(csv));
                const auto t0 = bench::Clock::now();
                dialog.SendCommand(ui::IDOK);
                seconds = bench::Seconds(t0, bench::Clock::now());
            });
        world.App().OnCommand(kExportCommand);
        world.SetDriver(nullptr);
        if (seconds < 0 || !std::filesystem::exists(csv))
        {
            std::fprintf(stderr, "the export did not run\n");
            return 1;
        }
        exportRuns.push_back(seconds);
        plainRuns.push_back(PlainFormat(view->SampleTable(), plain, &plainBytes));
    }
    const double tExport = bench::Median(exportRuns);
    const double tPlain = bench::Median(plainRuns);
    const double mb = static_cast<double>(std::filesystem::file_size(csv)) / 1e6;
    std::printf("plain formatting loop: %6.0f ms, %.1f MB (%.0f MB/s)\n", tPlain * 1000,
                plainBytes / 1e6, plainBytes / 1e6 / tPlain);
    std::printf("export through the dialog: %6.0f ms, %.1f MB (%.0f MB/s; goal at least 100 MB/s: "
                "%s) = %.2fx the plain loop (goal at most 2x: %s)\n",
                tExport * 1000, mb, mb / tExport, mb / tExport >= 100 ? "met" : "missed",
                tExport / tPlain, tExport <= 2 * tPlain ? "met" : "missed");
    return 0;
}
