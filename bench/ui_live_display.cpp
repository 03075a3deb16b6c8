// The live display while twelve simulated meters record: the program itself (its application
// object, main window of 1920 x 1080 and event loop, offscreen) shows the plot screen and then
// the dashboard for a while each, and prints for each the user-interface thread's CPU share,
// the view's paints per second, the time of one paint and of one refresh tick; then the plot
// screen once more when its curves are full and scroll.
// Goal: under 15 % of one core on the plot screen, under 10 % on the dashboard.
// Usage: bench_ui_live_display [seconds per screen, default 20]
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppCore.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "app/ui/MainFrame.h"
#include "display/ui/CScreenMgr.h"
#include "device/RecordingThreads.h"
#include "logdata/Document.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "sim/DeviceSimulator.h"
#include "UiBenchWorld.h"
#include "ui/TimerSet.h"

namespace
{

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Counts and times the events of one kind that the objects it picks receive.
class EventTimer : public QObject
{
public:
    EventTimer(QEvent::Type type, std::function<bool(QObject*)> picks)
        : m_type(type), m_picks(std::move(picks))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != m_type || m_inside || !m_picks(watched))
            return false;
        m_inside = true;
        QElapsedTimer t;
        t.start();
        watched->event(event);
        const double ms = static_cast<double>(t.nsecsElapsed()) * 1e-6;
        m_inside = false;
        if (m_counting)
        {
            ++count;
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
        }
        return true;
    }
    void Reset(bool counting)
    {
        m_counting = counting;
        count = 0;
        totalMs = worstMs = 0.0;
    }
    int count = 0;
    double totalMs = 0.0;
    double worstMs = 0.0;

private:
    QEvent::Type m_type;
    std::function<bool(QObject*)> m_picks;
    bool m_inside = false;
    bool m_counting = false;
};

// An engine pulling through the gears, a little different for each meter.
sim::Measurements EngineAt(double t, int i)
{
    const double load = 0.5 + 0.5 * std::sin(t * 0.4 + i);
    sim::Measurements m;
    const double rpm = 900.0 + load * 5500.0;
    m.rpmPeriod = static_cast<int>(std::lround(60.0 / (rpm * 0.0000260416)));
    m.afrTenths = static_cast<int>(std::lround(10.0 * (14.7 - 3.0 * load + 0.3 * std::sin(t * 3))));
    m.egt = static_cast<int>(350.0 + 520.0 * load);
    m.mapTenths = static_cast<int>(std::lround(load < 0.3 ? -(180.0 - 500.0 * load)
                                                          : 150.0 * (load - 0.3)));
    m.tps = static_cast<int>(std::lround(8.0 + 240.0 * load));
    m.input1 = static_cast<int>(std::lround(127.0 + 100.0 * std::sin(t * 0.5 + i)));
    m.configBits = 0x01;
    m.input2 = static_cast<int>(std::lround(200.0 + 1200.0 * load));
    m.input2Format = 0x02;
    return m;
}

struct Figures
{
    double cpuPercent = 0.0;
    double paintsPerSecond = 0.0;
    double paintMs = 0.0;
    double paintWorstMs = 0.0;
    double ticksPerSecond = 0.0;
    double tickMs = 0.0;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 20.0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    sim::TestComPortDir();

    UiBenchWorld world("vmr-bench-live");
    if (!world.ok)
        return 1;
    const std::string& configDir = world.configDir;

    // Twelve meters, each with its device slot in the start-up configuration.
    const int types[] = {2, 3, 4, 11, 12, 13, 14, 15, 2, 3, 4, 12};
    std::vector<std::unique_ptr<sim::DeviceSimulator>> devices;
    {
        CVMRAppCore scratch;
        scratch.settings.prefs.ConfigPath = configDir;
        CLogFileHolder holder;
        if (!holder.CreateHeader())
            return 1;
        for (int i = 0; i < 12; ++i)
        {
            auto device = std::make_unique<sim::DeviceSimulator>(types[i]);
            const int com = 101 + i;
            if (!device->Attach(com))
            {
                std::fprintf(stderr, "cannot attach a simulator as COM%d\n", com);
                return 1;
            }
            device->SetValues(EngineAt(0.0, i));
            devices.push_back(std::move(device));
            CFileStruct_DeviceRecord* d = holder.CreateDeviceRecord(types[i]);
            d->SetComPort(com);
            d->SetState(1);
            holder.Header()->DeviceTemplateHeader()->AddDevice(d);
        }
        holder.CreateDefaultScreens(1);
        if (!SaveConfigFile(scratch, configDir + "/StartupConfig.vmr", &holder))
            return 1;
    }

    CVMRAppCore core;
    std::unique_ptr<CVMRApp> app = world.Start(core);
    if (!app)
        return 1;
    CMainFrame* frame = app->GetMainWindow();
    CVMRView* view = app->GetView();

    EventTimer paints(QEvent::Paint, [view](QObject* o) { return o == view; });
    // The view's timers; the refresh timer fires far more often than the others.
    EventTimer ticks(QEvent::Timer,
                     [view](QObject* o) { return o->parent() == &view->Timers(); });

    view->StartStopRecording();
    // The meters' values move on while the program records, set from a thread of their own
    // so that the user-interface thread's figures are the program's alone.
    std::atomic<bool> moving{true};
    std::thread values(
        [&]
        {
            QElapsedTimer clock;
            clock.start();
            while (moving.load())
            {
                const double t = static_cast<double>(clock.elapsed()) / 1000.0;
                for (std::size_t i = 0; i < devices.size(); ++i)
                    devices[i]->SetValues(EngineAt(t, static_cast<int>(i)));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });

    auto run = [](double s)
    {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(s * 1000.0), &loop, &QEventLoop::quit);
        loop.exec();
    };
    auto measure = [&](int screen)
    {
        view->SelectScreen(screen);
        paints.Reset(false);
        ticks.Reset(false);
        run(2.0); // settle: the screen's static parts are made, the plots fill
        paints.Reset(true);
        ticks.Reset(true);
        QElapsedTimer wall;
        const double cpu0 = ThreadCpuSeconds();
        wall.start();
        run(seconds);
        const double elapsed = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
        Figures f;
        f.cpuPercent = 100.0 * (ThreadCpuSeconds() - cpu0) / elapsed;
        f.paintsPerSecond = paints.count / elapsed;
        f.paintMs = paints.count ? paints.totalMs / paints.count : 0.0;
        f.paintWorstMs = paints.worstMs;
        f.ticksPerSecond = ticks.count / elapsed;
        f.tickMs = ticks.count ? ticks.totalMs / ticks.count : 0.0;
        return f;
    };

    // Wait for the first rows.
    for (int i = 0; i < 100 && view->SampleTable().GetRowCount() == 0; ++i)
        run(0.1);
    if (view->SampleTable().GetRowCount() == 0)
    {
        std::fprintf(stderr, "no rows arrived from the simulated meters\n");
        moving = false;
        values.join();
        return 1;
    }

    const Figures plot = measure(0);
    const Figures dash = measure(1);
    // By now the plots are full: their curves scroll at every new row.
    while (view->SampleTable().GetRowCount() <= view->VisMgr().Screen(0)->GetVisibleRowCount())
        run(0.5);
    // Back on the plots, End makes them follow the newest rows again.
    view->SelectScreen(0);
    view->OnKeyDown(CVMRView::kKeyEnd, 1);
    const Figures scrolling = measure(0);
    const std::uint32_t rows = view->SampleTable().GetRowCount();
    moving = false;
    values.join();
    view->StopRecording();

    std::printf("live display, 12 simulated meters, %dx%d window, %.0f s per screen, %u rows\n",
                frame->width(), frame->height(), seconds, rows);
    auto print = [](const char* name, const Figures& f, double goal)
    {
        std::printf("%-9s UI thread %5.1f %% of one core (goal < %.0f %%)  paints %5.1f/s  "
                    "paint %6.3f ms (worst %6.2f)  refresh ticks %5.1f/s, %6.3f ms each\n",
                    name, f.cpuPercent, goal, f.paintsPerSecond, f.paintMs, f.paintWorstMs,
                    f.ticksPerSecond, f.tickMs);
    };
    print("plots", plot, 15.0);
    print("dashboard", dash, 10.0);
    print("scrolling", scrolling, 15.0);

    app->ExitInstance();
    app.reset();
    StopRecordingThread(core);
    devices.clear();
    return 0;
}
