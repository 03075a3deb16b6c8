#pragma once
// The display as the export sees it, for the export tests: a sample table with two channels and
// four rows, a data header with a recording start, two screens of controls, a document name and
// a fixed clock.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Export.h"
#include "common/Utf.h"
#include "display/DisplaySampleTable.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructRenderDetail.h"

namespace exporttest
{

constexpr std::uint16_t kAfrId = 1;
constexpr std::uint16_t kLambdaId = 2;

struct Control
{
    const CFileStruct_RenderDetailRecord* record;
    int parameterId;
};

class FakeSource : public IExportSource
{
public:
    CDisplaySampleTable* table = nullptr;
    const CFileStruct_DataHeader* header = nullptr;
    std::vector<std::vector<Control>> screens;
    std::string documentPath;
    platform::SystemTime now;

    CDisplaySampleTable* SampleTable() override { return table; }
    int ScreenCount() const override { return static_cast<int>(screens.size()); }
    int ControlCount(int screen) const override
    {
        return screen >= 0 && screen < ScreenCount()
                   ? static_cast<int>(screens[static_cast<std::size_t>(screen)].size())
                   : 0;
    }
    int ControlConfig(int screen, int control, const CFileStruct_RenderDetailRecord** record,
                      int* parameterId) const override
    {
        if (control < 0 || control >= ControlCount(screen))
            return 0;
        const Control& c =
            screens[static_cast<std::size_t>(screen)][static_cast<std::size_t>(control)];
        *record = c.record;
        *parameterId = c.parameterId;
        return 1;
    }
    int FormatRowTime(std::uint32_t row, std::string* text, int flags) const override
    {
        return table ? ::FormatRowTime(*table, header, row, text, flags) : 0;
    }
    std::string DocumentPathName() const override { return documentPath; }
    platform::SystemTime CurrentTime() const override { return now; }
};

// Rows of AFR and lambda at 100, 150, 850 and 1750 ms after 3 February 2024 07:05:09:
// (14.7, 1.0625), (123.456, -1.0625), (0.0004, -1.2346), (2.0005, 5).
struct ExportData
{
    CDisplaySampleTable table;
    CFileStruct_DataHeader header;
    CFileStruct_RenderDetailRecord afr, lambda, afrAgain;
    FakeSource source;

    // false when the table did not take the samples as expected.
    bool Fill()
    {
        for (auto* r : {&afr, &afrAgain})
        {
            r->SetShortName(u"AFR");
            r->SetScaleFactor(1.0f);
        }
        lambda.SetShortName(u"Lam\"bda\"");
        lambda.SetScaleFactor(1.0f);
        const struct
        {
            std::uint16_t id;
            std::uint32_t time;
            float value;
        } samples[] = {
            {kAfrId, 0, 14.7f},         {kLambdaId, 0, 1.0625f}, {kAfrId, 100, 123.456f},
            {kLambdaId, 100, -1.0625f}, {kAfrId, 200, 0.0004f},  {kLambdaId, 200, -1.2346f},
            {kAfrId, 1500, 2.0005f},    {kLambdaId, 1500, 5.0f}, {kAfrId, 2000, 7.0f},
        };
        for (const auto& s : samples)
            if (table.AddSample(s.id, s.value, s.time) != 1)
                return false;
        const std::uint32_t times[] = {100, 150, 850, 1750};
        if (table.GetRowCount() != 4)
            return false;
        for (std::uint32_t r = 0; r < 4; ++r)
            if (table.GetRowTime(r) != times[r])
                return false;

        header.SetSampleSize(SingleValueRecord::kSize);
        PackedDateTime start;
        start.year = 2024;
        start.month = 2;
        start.day = 3;
        start.dayOfWeek = 6;
        start.hour = 7;
        start.minute = 5;
        start.second = 9;
        header.SetRecordingTime(start);

        source.table = &table;
        source.header = &header;
        // The instruments show both channels; the graphs show the first one again, through a
        // record of its own with equal settings.
        source.screens = {{{&afr, kAfrId}, {&lambda, kLambdaId}}, {{&afrAgain, kAfrId}}};
        source.documentPath = "/logs/run.vmr";
        source.now = {2024, 5, 3, 17, 8, 9, 10, 0};
        return true;
    }
};

} // namespace exporttest
