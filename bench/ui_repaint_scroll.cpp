// Repainting and scrolling a long log in the program itself (its application object, a main
// window of 1920 x 1080 and event loop, offscreen): a log of one hour from twelve meters (seven
// channels each at the wire's frame rate, about 21 million samples, written by the program's
// own writer into a temporary folder) is opened from the command line, as File > Open opens
// it; then one complete repaint of the plot screen and of the dashboard, and one Page Down
// with its repaints (the screen, its scroll bar and the status bar), are timed at the start,
// the middle and the end of the log. Baseline: copying one window-sized picture.
// Goal: each at most 8 ms median and 16 ms worst, the same at the end as at the start.
// Usage: bench_ui_repaint_scroll [minutes of log, default 60] [repetitions, default 15]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppCore.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "app/ui/MainFrame.h"
#include "common/ui/CScrollBarDword.h"
#include "display/ui/CScreenMgr.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"

#include "UiBenchWorld.h"

namespace
{

// The wire's frame period of a meter, in milliseconds.
constexpr double kFrameMs = 14.29;

// A log of twelve meters over the minutes, written to path by the program's own writer.
bool WriteLog(const std::string& path, double minutes, std::uint32_t* samples)
{
    const int types[] = {2, 3, 4, 11, 12, 13, 14, 15, 2, 3, 4, 12};
    CLogFileHolder holder;
    if (!holder.CreateHeader())
        return false;
    CFileStruct_FileHeader* file = holder.Header();
    struct Channel
    {
        std::uint16_t id;
        float lo, hi;
    };
    std::vector<Channel> channels;
    for (int i = 0; i < 12; ++i)
    {
        CFileStruct_DeviceRecord* d = holder.CreateDeviceRecord(types[i]);
        if (!d)
            return false;
        d->SetComPort(101 + i);
        for (std::uint32_t p = 0; p < d->ParameterCount() && p < 7; ++p)
        {
            const CFileStruct_ParameterRecord* parameter = d->GetParameter(static_cast<int>(p));
            const CFileStruct_RangeRecord* range = parameter->RenderDetail()->Range();
            channels.push_back({parameter->ParameterId(), range ? range->Min() : 0.0f,
                                range ? range->Max() : 100.0f});
        }
        file->DeviceTemplateHeader()->AddDevice(d);
    }
    holder.CreateDefaultScreens(1);
    CFileStruct_DataHeader* data = file->DataHeader();
    data->SetSampleType(kTypeSingleValue);
    data->SetSampleSize(SingleValueRecord::kSize);
    const auto frames = static_cast<std::uint32_t>(minutes * 60000.0 / kFrameMs);
    std::vector<std::uint8_t> batch(channels.size() * SingleValueRecord::kSize);
    for (std::uint32_t f = 0; f < frames; ++f)
    {
        const double t = f * kFrameMs / 1000.0;
        for (std::size_t c = 0; c < channels.size(); ++c)
        {
            const Channel& ch = channels[c];
            const double swing = 0.5 + 0.4 * std::sin(t * 0.7 + static_cast<double>(c)) +
                                 0.05 * std::sin(t * 9.0);
            SingleValueRecord r;
            r.time = static_cast<std::uint32_t>(f * kFrameMs);
            r.parameterId = ch.id;
            r.value = static_cast<float>(ch.lo + (ch.hi - ch.lo) * swing);
            r.ToBytes(batch.data() + c * SingleValueRecord::kSize);
        }
        data->AppendSamples(batch.data(), static_cast<std::uint32_t>(channels.size()), 1 << 20);
    }
    *samples = data->SampleCount();
    return WriteLogFile(*file, path) != 0;
}

struct Timing
{
    double medianMs = 0.0;
    double worstMs = 0.0;
};

// Runs prepare (untimed) and then work (timed) the given number of times.
Timing Measure(int repetitions, const std::function<void()>& prepare,
               const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < repetitions; ++i)
    {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) * 1e-6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    const int repetitions = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    UiBenchWorld world("vmr-bench-repaint");
    if (!world.ok)
        return 1;
    const std::string logPath = (world.folder / "hour.vmr").string();
    std::uint32_t samples = 0;
    if (!WriteLog(logPath, minutes, &samples))
    {
        std::fprintf(stderr, "cannot write the log\n");
        return 1;
    }

    int result = 0;
    {
        CVMRAppCore core;
        // The log named on the command line opens as File > Open opens it.
        std::unique_ptr<CVMRApp> app = world.Start(core, {QString::fromStdString(logPath)});
        if (!app || app->GetView()->RowCount() == 0)
        {
            std::fprintf(stderr, "cannot open the log\n");
            return 1;
        }
        CVMRView* view = app->GetView();
        view->repaint();

        const std::uint32_t rows = view->RowCount();
        CScreenMgr* plots = view->VisMgr().Screen(0);
        CScreenMgr* dashboard = view->VisMgr().Screen(1);
        std::printf("log of %.0f min, %u samples, %u rows; view %dx%d, %d plots, %d instruments\n",
                    minutes, samples, rows, view->width(), view->height(),
                    plots ? plots->HolderCount() : 0, dashboard ? dashboard->HolderCount() : 0);

        // The baseline: one window-sized picture copied.
        QImage from(view->size(), QImage::Format_RGB32);
        from.fill(Qt::gray);
        QImage to(view->size(), QImage::Format_RGB32);
        const Timing copy = Measure(
            repetitions, [] {},
            [&]
            {
                std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
            });
        std::printf("%-34s median %6.2f ms  worst %6.2f ms\n", "baseline: copy of one window",
                    copy.medianMs, copy.worstMs);

        // What the window asked to be painted is painted, as the event loop would paint it.
        auto paintPending = []
        { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); };
        auto goTo = [&](std::uint32_t first)
        {
            view->OnKeyDown(CVMRView::kKeyHome, 1);
            const std::uint32_t visible = view->VisibleRows();
            const std::uint32_t max = rows > visible ? rows - visible : 0;
            first = std::min(first, max);
            CScrollBarDword* bar = view->ScrollBar();
            // The scroll bar's own way there: its thumb, in its units.
            view->ScrollByScrollBar(CVMRView::kThumbTrack,
                                    static_cast<int>(first / std::max(1.0, bar->m_Scale)));
            QApplication::processEvents();
            paintPending();
        };
        // The screen's whole area, without the scroll bar below it, which shows no change.
        const QRect screenArea(0, 0, view->width(), view->ScrollBar()->y());
        auto fullRepaint = [&]
        {
            view->InvalidateScreen(view->VisMgr().CurrentScreenIndex());
            view->repaint(screenArea);
        };
        bool same = true;
        auto report = [&](const char* what, const Timing (&at)[3])
        {
            const char* places[3] = {"start", "middle", "end"};
            for (int i = 0; i < 3; ++i)
            {
                const bool ok = at[i].medianMs <= 8.0 && at[i].worstMs <= 16.0;
                std::printf("%-20s at the %-6s  median %6.2f ms  worst %6.2f ms  (goal <= 8, <= 16)%s\n",
                            what, places[i], at[i].medianMs, at[i].worstMs, ok ? "" : "  MISSED");
            }
            if (at[2].medianMs > 1.5 * at[0].medianMs + 1.0)
                same = false;
        };
        const std::uint32_t places[3] = {0, rows / 2, rows};

        for (int screen : {0, 1})
        {
            view->SelectScreen(screen);
            Timing at[3];
            for (int i = 0; i < 3; ++i)
            {
                goTo(places[i]);
                at[i] = Measure(repetitions, [] {}, fullRepaint);
            }
            report(screen == 0 ? "plot screen repaint" : "dashboard repaint", at);
        }
        view->SelectScreen(0);
        {
            Timing at[3];
            for (int i = 0; i < 3; ++i)
            {
                // At the end: the last full page before the end.
                const std::uint32_t visible = view->VisibleRows();
                const std::uint32_t start =
                    i == 2 ? (rows > 2 * visible ? rows - 2 * visible : 0) : places[i];
                at[i] = Measure(
                    repetitions, [&] { goTo(start); },
                    [&]
                    {
                        view->OnKeyDown(CVMRView::kKeyNext, 1);
                        paintPending();
                    });
            }
            report("Page Down", at);
        }
        std::printf("the end as fast as the start: %s\n", same ? "yes" : "NO");

        app->ExitInstance();
    }
    return result;
}
