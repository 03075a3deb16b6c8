// Saving a one-hour log of twelve meters through the document's safe save (a temporary file
// beside the target, flushed to the disk and renamed over it). Baseline in the same run: `cp`
// of the same bytes followed by `sync`, and, to compare like with like, a copy flushed with
// fsync of the file and its folder. Goal: the save at most 1.5x the copy followed by sync.
// Usage: bench_save_log [minutes of log, default 60]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HourLog.h"
#include "app/AppCore.h"
#include "logdata/Document.h"

namespace
{

// Copies the file with plain reads and writes of 1 MB; with flush, the copy and its folder
// are flushed with fsync, else sync() follows; the seconds taken.
double CopyAndFlush(const std::string& from, const std::string& to, bool fsyncOnly)
{
    const auto t0 = bench::Clock::now();
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || !bench::CopyBytes(in, out))
        std::exit(1);
    ::close(in);
    if (fsyncOnly)
    {
        ::fsync(out);
        ::close(out);
        const std::string folder = to.substr(0, to.rfind('/'));
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
        {
            ::fsync(dir);
            ::close(dir);
        }
    }
    else
    {
        ::close(out);
        ::sync();
    }
    return bench::Seconds(t0, bench::Clock::now());
}

} // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
    bench::TempFolder dir;
    const std::string log = dir.File("hour.vmr");
    const std::string copy = dir.File("copy.vmr");
    const std::string saved = dir.File("saved.vmr");
    bench::WriteHourLog(log, minutes * 60000.0);

    CVMRAppCore app;
    app.settings.prefs.ConfigPath = dir.Path();
    app.currentLog = new CLogFileHolder;
    if (!app.currentLog->CreateHeader() || !ReadLogFile(*app.currentLog->Header(), log))
        return 1;
    CVMRDoc doc(&app);

    std::vector<double> cpSync, cpFsync, save;
    for (int run = 0; run < 4; ++run)
    {
        // Like the save, the copies replace a file of the same size (cp truncates it).
        cpSync.push_back(CopyAndFlush(log, copy, false));
        cpFsync.push_back(CopyAndFlush(log, copy, true));
        // The save replaces a file that stands there, as saving an opened log does.
        const auto t0 = bench::Clock::now();
        if (!doc.OnSaveDocument(saved))
        {
            std::fprintf(stderr, "the save failed\n");
            return 1;
        }
        save.push_back(bench::Seconds(t0, bench::Clock::now()));
    }
    // The first round creates the files; the medians of the rest count.
    for (auto* v : {&cpSync, &cpFsync, &save})
        v->erase(v->begin());
    const double tSync = bench::Median(cpSync);
    const double tFsync = bench::Median(cpFsync);
    const double tSave = bench::Median(save);
    const double mb = static_cast<double>(std::filesystem::file_size(saved)) / 1e6;
    std::printf("cp + sync:          %7.0f ms (%.0f MB/s)\n", tSync * 1000, mb / tSync);
    std::printf("cp + fsync:         %7.0f ms (%.0f MB/s)\n", tFsync * 1000, mb / tFsync);
    std::printf("document safe save: %7.0f ms (%.0f MB/s) = %.2fx cp + sync, %.2fx cp + fsync "
                "(goal at most 1.5x cp + sync: %s)\n",
                tSave * 1000, mb / tSave, tSave / tSync, tSave / tFsync,
                tSave <= 1.5 * tSync ? "met" : "missed");
    delete app.currentLog;
    app.currentLog = nullptr;
    return 0;
}
