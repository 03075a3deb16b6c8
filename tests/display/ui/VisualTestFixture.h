#pragma once
// A small live display for the visual tests: a log with one connected device, a sample table
// fed with rows of one parameter, a view state on an image, and a fixed tick source.
#include <QImage>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/AppPreferences.h"
#include "common/LabelPlacer.h"
#include "display/DisplaySampleTable.h"
#include "display/ui/CVisualView.h"
#include "display/ui/CVisualsBase.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"

namespace visual_test
{

inline std::uint32_t g_now = 1000;
inline std::uint32_t FixedTicks()
{
    return g_now;
}

struct Fixture
{
    CLogFileHolder holder;
    CDisplaySampleTable table;
    VisualMarkerList markers;
    CLabelPlacer placer;
    CAppPreferences prefs;
    QImage surface{400, 200, QImage::Format_RGB32};
    CVisualViewState view;
    std::uint16_t parameterId = 0;
    CFileStruct_RenderDetailRecord* detail = nullptr;

    explicit Fixture(std::int32_t deviceType = 2)
    {
        g_now = 1000;
        platform::SetTickSourceForTests(&FixedTicks);
        surface.fill(Qt::black);
        holder.CreateHeader();
        CFileStruct_DeviceRecord* device = holder.CreateDeviceRecord(deviceType);
        device->SetComPort(7);
        holder.Header()->DeviceTemplateHeader()->AddDevice(device);
        CFileStruct_DeviceRecord* d = holder.Header()->DeviceTemplateHeader()->GetDevice(0);
        std::uint16_t id = 0;
        int index = -1;
        d->FindParameterByKind(&id, 2, &index);
        parameterId = id;
        detail = d->GetParameter(index)->RenderDetail();
        prefs.PlotFlashDuration = 1000;
        prefs.PlotFlashAdditional = 0;
        view.surface = &surface;
        view.preferences = &prefs;
    }
    ~Fixture() { platform::SetTickSourceForTests(nullptr); }

    // One row per value for the fixture's parameter.
    void Feed(const std::vector<float>& values)
    {
        std::vector<SingleValueRecord> batch;
        std::uint32_t time = 10 + table.GetRowCount();
        for (float v : values)
            batch.push_back({12, time++, parameterId, v});
        table.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
        table.FlushRow();
    }

    int Attach(CVisualsBase& v) { return v.Attach(&view, &holder, &table, &markers, &placer); }

    // Rows for every parameter of the log's first device: each swings through the middle of
    // its display range, `swing` of it either way, once per 2 pi `period` rows (counted on
    // from the rows the table holds).
    void FeedAllChannels(int rows, float period = 35.0f, float swing = 0.35f)
    {
        CFileStruct_DeviceRecord* device = holder.Header()->DeviceTemplateHeader()->GetDevice(0);
        std::vector<SingleValueRecord> batch;
        const std::uint32_t first = table.GetRowCount();
        for (int r = 0; r < rows; ++r)
            for (std::uint32_t p = 0; p < device->ParameterCount(); ++p)
            {
                const CFileStruct_ParameterRecord* parameter =
                    device->GetParameter(static_cast<int>(p));
                const CFileStruct_RangeRecord* range = parameter->RenderDetail()->Range();
                const float lo = range ? range->Min() : 0.0f;
                const float hi = range ? range->Max() : 100.0f;
                const float phase =
                    static_cast<float>(first + static_cast<std::uint32_t>(r)) / period +
                    static_cast<float>(p);
                const float v = lo + (hi - lo) * (0.5f + swing * std::sin(phase));
                batch.push_back({12, 10 + first + static_cast<std::uint32_t>(r),
                                 parameter->ParameterId(), v});
            }
        table.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
    }
};

} // namespace visual_test
