// Start-up: from the start of the process to the first paint of the main window, offscreen,
// with an empty configuration and with a start-up configuration of twelve meters. The
// benchmark starts itself again as the program for every run and waits for the child to report
// the paint through a pipe. Baseline in the same run: the same process start showing a plain
// main window with a menu bar and a status bar. Goal: at most 300 ms for both configurations.
// Usage: bench_startup_qt
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "AppWorld.h"
#include "logdata/Document.h"

namespace
{

constexpr int kRuns = 7;

// Counts the paints of the top-level main window (or any widget inside it).
class WindowPaints : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            if (qobject_cast<QMainWindow*>(static_cast<QWidget*>(watched)->window()))
                ++count;
        return false;
    }
    int count = 0;
};

// In the child: run until the main window has been painted, then tell the parent.
int ReportFirstPaint(int fd, const std::function<void()>& start)
{
    WindowPaints paints;
    qApp->installEventFilter(&paints);
    start();
    while (paints.count == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const char done = 1;
    const bool told = ::write(fd, &done, 1) == 1;
    ::close(fd);
    qApp->removeEventFilter(&paints);
    return told ? 0 : 1;
}

int RunChild(int argc, char** argv)
{
    const int fd = std::atoi(argv[2]);
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (std::strcmp(argv[1], "--plain") == 0)
    {
        QMainWindow window;
        return ReportFirstPaint(fd,
                                [&]
                                {
                                    window.menuBar()->addMenu(QStringLiteral("&Datei"));
                                    window.statusBar()->showMessage(QStringLiteral("Bereit"));
                                    window.resize(1280, 800);
                                    window.show();
                                });
    }
    CVMRAppCore core;
    CVMRApp app(QStringList{QStringLiteral("vmr")}, bench::AppWorld::OptionsFor(argv[3]), &core);
    const int result = ReportFirstPaint(fd, [&] { app.InitInstance(); });
    app.ExitInstance();
    return result;
}

// In the parent: one start of the child; the milliseconds to its report.
double TimeOneStart(const char* mode, const std::string& folder)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::exit(1);
    const std::string fd = std::to_string(pipeFds[1]);
    const auto t0 = bench::Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(pipeFds[0]);
        const char* args[] = {"/proc/self/exe", mode, fd.c_str(), folder.c_str(), nullptr};
        ::execv("/proc/self/exe", const_cast<char* const*>(args));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char done = 0;
    const bool reported = ::read(pipeFds[0], &done, 1) == 1;
    const double ms = bench::Seconds(t0, bench::Clock::now()) * 1000;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!reported)
    {
        std::fprintf(stderr, "the child %s did not report its first paint\n", mode);
        std::exit(1);
    }
    return ms;
}

double MedianStart(const char* mode, const std::string& folder)
{
    std::vector<double> runs;
    TimeOneStart(mode, folder); // the first start loads the libraries into the page cache
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(TimeOneStart(mode, folder));
    return bench::Median(runs);
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrepareQt();
    if (argc >= 4 || (argc >= 3 && std::strcmp(argv[1], "--plain") == 0))
        return RunChild(argc, argv);
    QCoreApplication qapp(argc, argv);

    // An empty configuration: no start-up file, the default log of one device.
    bench::AppWorld empty;
    empty.WritePreferences();
    // Twelve meters in the start-up configuration, with their default screens.
    bench::AppWorld twelve;
    twelve.WritePreferences();
    {
        CVMRAppCore scratch;
        scratch.settings.prefs.ConfigPath = twelve.ConfigDir();
        CLogFileHolder holder;
        if (!holder.CreateHeader())
            return 1;
        for (int d = 0; d < bench::kHourDevices; ++d)
        {
            CFileStruct_DeviceRecord* device = holder.CreateDeviceRecord(d % 2 ? 4 : 2);
            device->SetComPort(101 + d);
            device->SetState(1);
            holder.Header()->DeviceTemplateHeader()->AddDevice(device);
        }
        if (!holder.CreateDefaultScreens(1) ||
            !SaveConfigFile(scratch, twelve.ConfigDir() + "/StartupConfig.vmr", &holder))
            return 1;
    }

    const double plain = MedianStart("--plain", empty.Folder().Path());
    const double tEmpty = MedianStart("--app", empty.Folder().Path());
    const double tTwelve = MedianStart("--app", twelve.Folder().Path());
    auto verdict = [](double ms) { return ms <= 300 ? "met" : "missed"; };
    std::printf("process start to the first painted main window, medians of %d starts:\n",
                kRuns);
    std::printf("  plain Qt main window (baseline):       %6.0f ms\n", plain);
    std::printf("  the program, empty configuration:      %6.0f ms = %.2fx the baseline (goal at "
                "most 300 ms: %s)\n",
                tEmpty, tEmpty / plain, verdict(tEmpty));
    std::printf("  the program, 12 meters in the config:  %6.0f ms = %.2fx the baseline (goal at "
                "most 300 ms: %s)\n",
                tTwelve, tTwelve / plain, verdict(tTwelve));
    return 0;
}
