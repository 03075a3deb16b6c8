/*
 * Checks how a log holder creates devices and parameters, lays out default screens, and completes
 * and resamples imported signals. The helpers fill a holder in a fixed order: the header first,
 * then devices, then samples, and last the call under test, because screens and resampling are
 * worked out from what the holder contains at that moment. Parameter ids link devices, screen
 * controls and samples, so many expected values are lists of ids. Records added to a holder are
 * left to it; records that are not added are deleted by the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "LogFixture.h"
#include "common/Utf.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructBytes.h"
#include "logdata/LogFileHolder.h"
#include "support/TempDir.h"

using filestruct::LoadU16;
using filestruct::LoadU32;

namespace
{

// The four headers in front of the first device end at 2236; with the 356 byte device record the
// first parameter starts at 2592.
constexpr std::size_t kFirstDeviceOffset = 128 + 14 + 2014 + 80;
constexpr std::size_t kFirstParameterOffset = kFirstDeviceOffset + 356;
// Parameter, render detail (no warning items), ReMap, Range, Formula.
constexpr std::size_t kParameterTreeBytes = 320 + 398 + 304 + 20 + 552;

// Rebuilds the float from its stored bits, so the comparison is with the exact value in the file.
float LoadF32(const std::uint8_t* p)
{
    const std::uint32_t u = LoadU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// A device of the given type whose parameters carry the given kinds and ids.
CFileStruct_DeviceRecord* MakeDevice(std::int32_t type, const std::vector<std::int32_t>& kinds,
                                     const std::vector<std::uint16_t>& ids, std::int32_t state = 1)
{
    // The caller owns the result until it is added to a log.
    auto* device = new CFileStruct_DeviceRecord;
    device->SetTypeCode(type);
    device->SetState(state);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // Kinds are reused in turn when there are more ids than kinds, so kinds must not be empty
        // if ids has entries. Ids must not exceed 8101, as the factory returns null above that.
        CFileStruct_ParameterRecord* p = CreateParameterRecord(ids[i], kinds[i % kinds.size()], 0);
        device->AddParameter(p);
    }
    return device;
}

void AddDevice(CLogFileHolder& holder, CFileStruct_DeviceRecord* device)
{
    // Needs a holder that already has its header, and hands the device over to it.
    holder.Header()->DeviceTemplateHeader()->AddDevice(device);
}

void SetSamples(CLogFileHolder& holder, const std::vector<SingleValueRecord>& samples)
{
    // Sets the sample type and size together with the samples, so a test does not depend on the
    // header's defaults. Note that SetSamples takes the count before the buffer, while
    // AppendSamples takes it after.
    CFileStruct_DataHeader* data = holder.Header()->DataHeader();
    data->SetSampleType(kTypeSingleValue);
    data->SetSampleSize(SingleValueRecord::kSize);
    std::vector<std::uint8_t> bytes(samples.size() * 12);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i].ToBytes(bytes.data() + i * 12);
    data->SetSamples(static_cast<std::uint32_t>(samples.size()), bytes.data(), 0);
}

std::vector<SingleValueRecord> GetSamples(const CLogFileHolder& holder)
{
    // Returns the samples in stored order, which the resampling tests rely on.
    std::vector<SingleValueRecord> out;
    const CFileStruct_DataHeader* data = holder.Header()->DataHeader();
    for (std::uint32_t i = 0; i < data->SampleCount(); ++i)
    {
        SingleValueRecord r;
        data->GetSampleRecord(i, &r);
        out.push_back(r);
    }
    return out;
}

std::vector<std::uint16_t> ControlIds(const CFileStruct_ScreenRecord* screen,
                                      std::int32_t expectedType)
{
    // Returns the ids in the order of the controls on the screen and checks that each control
    // shows exactly one parameter. The checks are EXPECT because ASSERT returns without a value
    // and does not compile in a function that returns one.
    std::vector<std::uint16_t> ids;
    for (int i = 0; i < static_cast<int>(screen->ControlCount()); ++i)
    {
        const CFileStruct_VisCtrlRecord* c = screen->GetControl(i);
        EXPECT_EQ(c->ControlType(), expectedType);
        EXPECT_EQ(c->ItemSize(), 4u);
        EXPECT_EQ(c->ItemCount(), 1u);
        VisCtrlParameterItem item;
        EXPECT_EQ(c->GetItem(0, &item), 1);
        ids.push_back(item.parameterId);
    }
    return ids;
}

// The display defaults each standard kind gets (not metric), as the factories must make them.
struct KindDefaults
{
    std::int32_t kind;
    std::uint32_t color;
    std::int32_t unitCode;
    std::int8_t decimals;
    std::int32_t smoothing;
    float scale;
};
// Ordered by kind, 2 to 8. A new device in an empty log gets its parameters in the same order with
// ids 0 to 6, so the row index is also the parameter id.
constexpr KindDefaults kKindDefaults[7] = {
    {2, 0x00FF00, 1, 1, 4, 1.0f}, {3, 0xC08000, 5, 0, 11, 0.5f}, {4, 0xFFFFFF, 6, 1, 0, 1.0f},
    {5, 0x00FFFF, 4, 0, 0, 1.0f}, {6, 0xFF00FF, 11, 0, 0, 1.0f}, {7, 0xFFFF00, 10, 2, 0, 1.0f},
    {8, 0x0099FF, 0, 2, 0, 1.0f},
};

} // namespace

TEST(LogFileHolder, DefaultOneDeviceLogWritesAndReadsBackWithItsDefaults)
{
    TempDir dir;
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    EXPECT_EQ(holder.CreateHeader(), 0); // already has one
    CFileStruct_DeviceRecord* device = holder.CreateDeviceRecord(4);
    ASSERT_NE(device, nullptr);
    AddDevice(holder, device);
    // Comes after the device is added, because without a device in use the call returns 0.
    ASSERT_EQ(holder.CreateDefaultScreens(1), 1);

    const std::string path = dir.File("default.vmr");
    ASSERT_EQ(WriteLogFile(*holder.Header(), path), 1);
    const std::vector<std::uint8_t> bytes = logfixture::ReadAll(path);
    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadLogFile(back, path), 1);

    // The device slot.
    ASSERT_EQ(back.DeviceTemplateHeader()->DeviceCount(), 1u);
    const CFileStruct_DeviceRecord* d = back.DeviceTemplateHeader()->GetDevice(0);
    EXPECT_EQ(d->TypeCode(), 4);
    EXPECT_EQ(d->Version(), 0);
    EXPECT_EQ(d->Revision(), 0);
    EXPECT_EQ(d->State(), 1);
    EXPECT_EQ(d->ShortName(), Utf8ToUtf16(GetDeviceShortName(4)));
    EXPECT_EQ(d->LongName(), Utf8ToUtf16(GetDeviceLongName(4)));
    ASSERT_EQ(d->ParameterCount(), 7u);
    // The same values again from the raw bytes: the type code at 2236 + 320 and the parameter
    // count at 2236 + 352. An error shared by reader and writer would not show in the fields read
    // back.
    EXPECT_EQ(LoadU32(bytes.data() + kFirstDeviceOffset + 320), 4u);
    EXPECT_EQ(LoadU32(bytes.data() + kFirstDeviceOffset + 352), 7u);

    // Every parameter and its display settings, in the file's own bytes.
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        const KindDefaults& k = kKindDefaults[i];
        // All trees have the same length, 1594 bytes, since there are no warning items. Parameter
        // 2 starts at 2592 + 2 * 1594 = 5780.
        const std::uint8_t* p = bytes.data() + kFirstParameterOffset + i * kParameterTreeBytes;
        EXPECT_EQ(LoadU32(p + 20), static_cast<std::uint32_t>(k.kind));
        EXPECT_EQ(LoadU16(p + 24), i);
        EXPECT_EQ(LoadU32(p + 312), 1u); // shown
        // The render detail follows its parameter record directly.
        const std::uint8_t* rd = p + 320;
        EXPECT_EQ(LoadU32(rd), 398u);
        // Pen 0 is 2 wide and takes the kind's colour; the other seven are 1 wide and white.
        EXPECT_EQ(rd[288], 2);
        for (int c = 1; c < 8; ++c)
        {
            EXPECT_EQ(rd[288 + c], 1);
            EXPECT_EQ(LoadU32(rd + 296 + 4 * c), 0xFFFFFFu);
        }
        EXPECT_EQ(LoadU32(rd + 296), k.color);
        // Decimals are signed bytes, so the raw byte is cast before it is compared.
        EXPECT_EQ(static_cast<std::int8_t>(rd[328]), k.decimals);
        EXPECT_EQ(static_cast<std::int8_t>(rd[329]), k.decimals);
        EXPECT_EQ(LoadU32(rd + 374), static_cast<std::uint32_t>(k.unitCode));
        EXPECT_EQ(LoadU32(rd + 378), 0u);
        EXPECT_EQ(LoadF32(rd + 382), k.scale);
        EXPECT_EQ(LoadU32(rd + 386), static_cast<std::uint32_t>(k.smoothing));

        const CFileStruct_ParameterRecord* param = d->GetParameter(i);
        EXPECT_EQ(param->ShortName(), Utf8ToUtf16(GetParameterShortName(k.kind)));
        EXPECT_EQ(param->RenderDetail()->UnitName(), Utf8ToUtf16(GetParameterUnitName(k.kind, 0)));
        // The read-back records are the written ones byte for byte.
        const CFileStruct_ParameterRecord* orig = device->GetParameter(i);
        // The device pointer is still usable, as the holder keeps the record and outlives the
        // comparison.
        EXPECT_EQ(std::memcmp(param->FixedPart(), orig->FixedPart(), 320), 0);
        EXPECT_EQ(
            std::memcmp(param->RenderDetail()->FixedPart(), orig->RenderDetail()->FixedPart(), 398),
            0);
        ASSERT_NE(param->RenderDetail()->ReMap(), nullptr);
        ASSERT_NE(param->RenderDetail()->Formula(), nullptr);
        const CFileStruct_RangeRecord* range = param->RenderDetail()->Range();
        ASSERT_NE(range, nullptr);
        float expMax = 0, expMin = 0;
        // The results come out through the first and the last argument, maximum first. Kind 8 has
        // unit code 0 but uses the range of code 10. The expected range comes from the same
        // function the factories may use, so the fixed numbers after the loop tie it to real
        // values.
        GetDefaultRange(expMax, 0, k.kind == 8 ? 10 : k.unitCode, expMin);
        EXPECT_EQ(range->Min(), expMin);
        EXPECT_EQ(range->Max(), expMax);
    }
    // The boost range starts at the vacuum end; user input 2 takes the volts range.
    EXPECT_EQ(d->GetParameter(2)->RenderDetail()->Range()->Min(), -30.0f);
    EXPECT_EQ(d->GetParameter(2)->RenderDetail()->Range()->Max(), 36.0f);
    EXPECT_EQ(d->GetParameter(6)->RenderDetail()->Range()->Min(), 0.0f);
    EXPECT_EQ(d->GetParameter(6)->RenderDetail()->Range()->Max(), 5.0f);

    // Screens: plots of all seven signals first (limit 14), a dashboard of six gauges second.
    ASSERT_EQ(back.VisHeader()->ScreenCount(), 2u);
    const CFileStruct_ScreenRecord* plot = back.VisHeader()->GetScreen(0);
    const CFileStruct_ScreenRecord* dash = back.VisHeader()->GetScreen(1);
    EXPECT_EQ(plot->ScreenType(), 1);
    EXPECT_EQ(dash->ScreenType(), 2);
    // Controls follow the order of the parameters. The dashboard stops after six, which leaves out
    // id 6.
    EXPECT_EQ(ControlIds(plot, kVisCtrlPlot), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ControlIds(dash, kVisCtrlGauge), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
}

// The cases show the rule: start at the number of parameters in the log and go up to the first id
// not in use. For {2, 3, 4} the start is 3, 3 and 4 are taken, and 5 is free; the unused 0 and 1
// below the start are not considered.
TEST(LogFileHolder, FreeParameterIdStartsAtTheNumberOfIdsInUse)
{
    struct Case
    {
        std::vector<std::uint16_t> ids;
        std::uint16_t expected;
    };
    std::vector<std::uint16_t> fourteen;
    for (std::uint16_t i = 0; i < 14; ++i)
        fourteen.push_back(i);
    const Case cases[] = {
        {{}, 0},        {fourteen, 14}, {{0, 1, 2, 5}, 4}, {{3, 3}, 2}, // counted twice
        {{2, 3, 4}, 5},                                                 // starts at 3
        {{8101}, 1},
    };
    for (const Case& c : cases)
    {
        CLogFileHolder holder;
        ASSERT_EQ(holder.CreateHeader(), 1);
        // An empty list stands for a log without any device.
        if (!c.ids.empty())
            AddDevice(holder, MakeDevice(2, {2}, c.ids));
        EXPECT_EQ(holder.GetFreeParameterId(), c.expected);
    }
    // Without a header there is nothing to count, and the call gives the no-id value instead of 0.
    CLogFileHolder empty;
    EXPECT_EQ(empty.GetFreeParameterId(), kNoParameterId);
}

// A new device needs seven ids. The search starts as for a single free id and steps over ids in
// use, so the result can have gaps: with {0, 7, 9} it starts at 3 and skips 7 and 9.
TEST(LogFileHolder, NewDevicesNeverReuseIdsInUse)
{
    struct Case
    {
        std::vector<std::uint16_t> ids;
        std::vector<std::uint16_t> expected;
    };
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5, 6}},
        {{0, 1, 2, 5}, {4, 6, 7, 8, 9, 10, 11}}, // the run from 4 holds 5
        {{0, 7, 9}, {3, 4, 5, 6, 8, 10, 11}},    // from 3, 7 and 9 taken
        {{8100, 8101}, {2, 3, 4, 5, 6, 7, 8}},   // run free
        {{0, 1, 8097}, {3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        CLogFileHolder holder;
        ASSERT_EQ(holder.CreateHeader(), 1);
        if (!c.ids.empty())
            AddDevice(holder, MakeDevice(10, {30}, c.ids));
        CFileStruct_DeviceRecord* device = holder.CreateDeviceRecord(2);
        ASSERT_NE(device, nullptr);
        std::vector<std::uint16_t> got;
        for (int i = 0; i < 7; ++i)
            got.push_back(device->GetParameter(i)->ParameterId());
        EXPECT_EQ(got, c.expected);
        // The device was not added to the holder, so the test has to delete it.
        delete device;
    }

    // A log with only two ids left: no device, cleanly.
    CLogFileHolder full;
    ASSERT_EQ(full.CreateHeader(), 1);
    auto* big = new CFileStruct_DeviceRecord;
    // Takes the ids 0 to 8099. With 8101 as the highest valid id, 8100 and 8101 remain, while a
    // device needs seven.
    for (std::uint16_t id = 0; id < 8100; ++id)
    {
        auto* p = new CFileStruct_ParameterRecord;
        p->SetParameterId(id);
        big->AddParameter(p);
    }
    AddDevice(full, big);
    // A single id can still be found, so the refusal below comes from the device as a whole.
    EXPECT_EQ(full.GetFreeParameterId(), 8100);
    EXPECT_EQ(full.CreateDeviceRecord(2), nullptr);
}

// 8101 is the last id accepted. A refused id gives null, so callers have to check before they use
// the record.
TEST(LogFileHolder, ParameterFactoryRefusesIdsAboveTheLimit)
{
    EXPECT_EQ(CreateParameterRecord(8102, 2, 0), nullptr);
    EXPECT_EQ(CreateParameterRecord(0xFFFF, 2, 0), nullptr);
    CFileStruct_ParameterRecord* p = CreateParameterRecord(8101, 8, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ParameterId(), 8101);
    EXPECT_EQ(p->Kind(), 8);
    EXPECT_EQ(p->Shown(), 1);
    EXPECT_EQ(p->RenderDetail()->Range()->Min(), 0.0f);
    EXPECT_EQ(p->RenderDetail()->Range()->Max(), 5.0f);
    delete p;

    // Metric: lambda for AFR, bar for pressure (the boost range from the mmHg end).
    CFileStruct_ParameterRecord* afr = CreateParameterRecord(1, 2, 1);
    // Not metric, the same kind has unit code 1 and one decimal.
    EXPECT_EQ(afr->RenderDetail()->UnitCode(), 2);
    EXPECT_EQ(afr->RenderDetail()->DecimalsPositive(), 2);
    CFileStruct_ParameterRecord* map = CreateParameterRecord(2, 4, 1);
    // Unit code 7 replaces the 6 of the table above, and the range has to follow the unit.
    EXPECT_EQ(map->RenderDetail()->UnitCode(), 7);
    float maxBar = 0, minBar = 0;
    GetDefaultRange(maxBar, 1, 7, minBar);
    EXPECT_EQ(map->RenderDetail()->Range()->Max(), maxBar);
    EXPECT_EQ(map->RenderDetail()->Range()->Min(), minBar);
    delete afr;
    delete map;

    // The settings are filled in place, so a null target is reported as 0.
    EXPECT_EQ(FillRenderDetailDefaults(2, 0, nullptr), 0);
    // A kind without decimals gets 2 and 2.
    CFileStruct_RenderDetailRecord rd;
    // Kind 9 is not one of the standard kinds; it still succeeds and gets white as its first
    // colour.
    EXPECT_EQ(FillRenderDetailDefaults(9, 0, &rd), 1);
    EXPECT_EQ(rd.DecimalsPositive(), 2);
    EXPECT_EQ(rd.DecimalsNegative(), 2);
    EXPECT_EQ(rd.Colors(0), 0xFFFFFFu);
}

// Fills the array with the ids of kinds 2, 3, 4 and so on, found by kind and not by position in
// the device. At the first missing kind it stops, sets the remaining entries to the no-id value
// and returns 0.
TEST(LogFileHolder, ChannelParameterIdsStopAtTheFirstMissingKind)
{
    CFileStruct_DeviceRecord* full =
        MakeDevice(2, {2, 3, 4, 5, 6, 7, 8}, {10, 11, 12, 13, 14, 15, 16});
    CFileStruct_DeviceRecord* noInput2 =
        MakeDevice(2, {2, 3, 4, 5, 6, 7}, {20, 21, 22, 23, 24, 25});
    // Kinds out of order, no MAP.
    CFileStruct_DeviceRecord* noMap = MakeDevice(2, {8, 3, 2, 5}, {30, 31, 32, 33});
    struct Case
    {
        const CFileStruct_DeviceRecord* device;
        int count;
        int result;
        std::vector<std::uint16_t> ids;
    };
    const std::uint16_t F = kNoParameterId;
    // For noMap kind 2 is id 32 and kind 3 is id 31, but kind 4 is missing. Kind 5 exists with id
    // 33 and is still not reported, as it comes after the gap.
    const Case cases[] = {
        {full, 7, 1, {10, 11, 12, 13, 14, 15, 16}},    {full, 3, 1, {10, 11, 12}},
        {noInput2, 7, 0, {20, 21, 22, 23, 24, 25, F}}, {noInput2, 6, 1, {20, 21, 22, 23, 24, 25}},
        {noMap, 7, 0, {32, 31, F, F, F, F, F}},        {nullptr, 7, 0, {F, F, F, F, F, F, F}},
    };
    for (const Case& c : cases)
    {
        // The filler value 0x1234 reveals any entry the function leaves unwritten.
        std::vector<std::uint16_t> ids(static_cast<std::size_t>(c.count), 0x1234);
        EXPECT_EQ(GetChannelParameterIds(ids.data(), c.device, c.count), c.result);
        EXPECT_EQ(ids, c.ids);
    }
    std::uint16_t one = 0x1234;
    // With a count of 0 the call fails and must not touch the array.
    EXPECT_EQ(GetChannelParameterIds(&one, full, 0), 0);
    EXPECT_EQ(one, 0x1234);
    delete full;
    delete noInput2;
    delete noMap;
}

TEST(LogFileHolder, DefaultScreensFollowTheDevices)
{
    struct Case
    {
        const char* name;
        std::vector<int> types;
        bool samplesForAll;
        std::size_t plotControls;
        std::size_t dashControls;
    };
    const Case cases[] = {
        // One single-channel device: dashboard of one control, plot limit 2.
        {"type 3", {3}, false, 2, 1},
        {"type 11", {11}, true, 2, 1},
        // Six channels: plot screen up to 12, dashboard up to 6 (seven parameters each).
        {"type 2", {2}, true, 7, 6},
        {"two type 2", {2, 2}, true, 12, 6},
        {"two type 2 no samples", {2, 2}, false, 12, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLogFileHolder holder;
        ASSERT_EQ(holder.CreateHeader(), 1);
        for (int type : c.types)
            AddDevice(holder, holder.CreateDeviceRecord(type));
        if (c.samplesForAll)
        {
            // One sample for each id from 0 up to the last of the devices' ids; the id also serves
            // as its time.
            std::vector<SingleValueRecord> samples;
            for (std::uint16_t id = 0; id < 7 * c.types.size(); ++id)
                samples.push_back({12, id, id, 1.0f});
            SetSamples(holder, samples);
        }
        ASSERT_EQ(holder.CreateDefaultScreens(1), 1);
        CFileStruct_VisHeader* vis = holder.Header()->VisHeader();
        ASSERT_EQ(vis->ScreenCount(), 2u);
        EXPECT_EQ(vis->GetScreen(0)->ScreenType(), 1);
        EXPECT_EQ(vis->GetScreen(1)->ScreenType(), 2);
        EXPECT_EQ(ControlIds(vis->GetScreen(0), kVisCtrlPlot).size(), c.plotControls);
        EXPECT_EQ(ControlIds(vis->GetScreen(1), kVisCtrlGauge).size(), c.dashControls);
    }

    // Only samples of the second device: its signals fill the plot screen after the first's.
    CLogFileHolder two;
    ASSERT_EQ(two.CreateHeader(), 1);
    AddDevice(two, two.CreateDeviceRecord(2));
    AddDevice(two, two.CreateDeviceRecord(2));
    // Ids 9 and 10 belong to the second device. The plot screen gets just these two, whereas a log
    // without any samples shows signals up to the limit.
    SetSamples(two, {{12, 0, 9, 1.0f}, {12, 1, 10, 1.0f}});
    ASSERT_EQ(two.CreateDefaultScreens(1), 1);
    EXPECT_EQ(ControlIds(two.Header()->VisHeader()->GetScreen(0), kVisCtrlPlot),
              (std::vector<std::uint16_t>{9, 10}));
}

TEST(LogFileHolder, PlotScreenIsPutInFrontOfAnExistingDashboard)
{
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    AddDevice(holder, holder.CreateDeviceRecord(2));
    CFileStruct_ScreenRecord* dash = CreateScreenRecord();
    dash->SetScreenType(2);
    dash->SetScreenName(u"Mein Armaturenbrett");
    CFileStruct_ScreenRecord* text = CreateScreenRecord();
    text->SetScreenType(4);
    holder.Header()->VisHeader()->AddScreen(dash);
    ASSERT_EQ(holder.CreateDefaultScreens(1), 1);
    CFileStruct_VisHeader* vis = holder.Header()->VisHeader();
    ASSERT_EQ(vis->ScreenCount(), 2u);
    EXPECT_EQ(vis->GetScreen(0)->ScreenType(), 1);
    // Compares pointers: the existing dashboard is kept and moved back, not replaced by a new one.
    EXPECT_EQ(vis->GetScreen(1), dash);
    // The empty dashboard was short, so it got the device's gauges.
    EXPECT_EQ(dash->ControlCount(), 6u);

    // Three screens [text, dashboard, other]: plot first, the text screen goes last.
    CLogFileHolder three;
    ASSERT_EQ(three.CreateHeader(), 1);
    AddDevice(three, three.CreateDeviceRecord(2));
    CFileStruct_ScreenRecord* d2 = CreateScreenRecord();
    d2->SetScreenType(2);
    // The order going in is text, dashboard. The result is plot, dashboard, text: the dashboard
    // keeps the second place and the text screen moves from first to last.
    three.Header()->VisHeader()->AddScreen(text);
    three.Header()->VisHeader()->AddScreen(d2);
    ASSERT_EQ(three.CreateDefaultScreens(1), 1);
    CFileStruct_VisHeader* v3 = three.Header()->VisHeader();
    ASSERT_EQ(v3->ScreenCount(), 3u);
    EXPECT_EQ(v3->GetScreen(0)->ScreenType(), 1);
    EXPECT_EQ(v3->GetScreen(1), d2);
    EXPECT_EQ(v3->GetScreen(2), text);
}

// The argument 2 selects the recording mode. It sets the run state and prepares the devices in
// use, while a device with state -1 is left as it is.
TEST(LogFileHolder, RecordingModePreparesTheDevices)
{
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    CFileStruct_DeviceRecord* live = holder.CreateDeviceRecord(2);
    AddDevice(holder, live);
    CFileStruct_DeviceRecord* imported = CLogFileHolder::CreateImportDeviceRecord();
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->TypeCode(), 10);
    EXPECT_EQ(imported->State(), -1);
    EXPECT_EQ(imported->ParameterCount(), 0u);
    // Values other than the expected 0 are set first, so the reset by the recording mode can be
    // seen.
    imported->SetState(1);
    imported->SetPollMode(2);
    AddDevice(holder, imported);
    CFileStruct_DeviceRecord* hidden = holder.CreateDeviceRecord(3);
    hidden->SetState(-1);
    hidden->SetPollMode(2);
    AddDevice(holder, hidden);

    ASSERT_EQ(holder.CreateDefaultScreens(2), 1);
    EXPECT_EQ(holder.Header()->DeviceTemplateHeader()->RunState(), 1);
    EXPECT_EQ(live->PollMode(), 4); // no port holder yet: reopen first
    EXPECT_EQ(imported->PollMode(), 0);
    EXPECT_EQ(imported->State(), 0);
    EXPECT_EQ(hidden->PollMode(), 2); // not in use: untouched

    // Logs without a slot in use give 0.
    CLogFileHolder none;
    ASSERT_EQ(none.CreateHeader(), 1);
    EXPECT_EQ(none.CreateDefaultScreens(1), 0);
    // An imported device starts with state -1, which does not count as in use.
    AddDevice(none, CLogFileHolder::CreateImportDeviceRecord());
    EXPECT_EQ(none.CreateDefaultScreens(1), 0);
    // Even without a header the call returns 0 and does not crash.
    CLogFileHolder nothing;
    EXPECT_EQ(nothing.CreateDefaultScreens(2), 0);
}

TEST(LogFileHolder, DevicesOfGroupAreTheConnectedOnesOfItsTypes)
{
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    const int types[] = {1, 2, 3, 4, 11, 15, 10, 4};
    for (int t : types)
        AddDevice(holder, holder.CreateDeviceRecord(t));
    // Index 7 has the same type as index 3 but is no longer connected, so only index 3 may appear
    // in the results.
    holder.Header()->DeviceTemplateHeader()->GetDevice(7)->SetState(0);
    struct Case
    {
        int group;
        int result;
        WordArray indexes;
    };
    const Case cases[] = {
        {1, 1, {1, 3}}, {2, 1, {1, 2, 3, 4, 5}}, {3, 1, {0, 1, 2, 3, 4, 5}}, {0, 0, {}}, {4, 0, {}},
    };
    for (const Case& c : cases)
    {
        WordArray indexes;
        std::vector<CFileStruct_DeviceRecord*> records;
        EXPECT_EQ(holder.CollectDevicesOfGroup(&indexes, &records, c.group), c.result);
        EXPECT_EQ(indexes, c.indexes);
        // The two lists run in parallel: the record at a position is the device at the index in
        // the same position.
        ASSERT_EQ(records.size(), indexes.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i], holder.Header()->DeviceTemplateHeader()->GetDevice(indexes[i]));
    }
}

TEST(LogFileHolder, StrippingKeepsDevicesAndScreensOnly)
{
    CLogFileHolder holder;
    // The holder takes over a header made elsewhere, as an alternative to CreateHeader.
    holder.SetHeader(new CFileStruct_FileHeader);
    logfixture::BuildLog(*holder.Header(), 50);
    ASSERT_EQ(holder.StripMarkersAndData(), 1);
    const CFileStruct_FileHeader& log = *holder.Header();
    EXPECT_EQ(log.MarkerHeader()->Marker(0), -1);
    EXPECT_EQ(log.MarkerHeader()->Marker(1), -1);
    EXPECT_EQ(log.DataHeader()->SampleCount(), 0u);
    EXPECT_EQ(log.DataHeader()->Comment(), u"");
    EXPECT_EQ(IsDateTimeEmpty(log.DataHeader()->RecordingTime()), 1);
    EXPECT_EQ(log.DeviceTemplateHeader()->DeviceCount(), 2u);
    EXPECT_EQ(log.VisHeader()->ScreenCount(), 2u);
    CFileStruct_ParameterRecord* p = nullptr;
    EXPECT_EQ(holder.FindParameterById(&p, 3), 1);
    // The search returns the record inside the log, not a copy, and looks through all devices: id
    // 3 is in the second one.
    EXPECT_EQ(p, log.DeviceTemplateHeader()->GetDevice(1)->GetParameter(0));
    EXPECT_EQ(holder.FindParameterById(&p, 99), 0);
}

// A known short name, compared without regard to case, gives an imported signal the defaults of a
// standard kind: "egt" gets colour and unit of kind 5. Smoothing is 11 for signals completed this
// way. A locked limit keeps its value.
TEST(LogFileHolder, ImportedRenderDetailsAreCompletedFromTheirNames)
{
    struct Case
    {
        const char16_t* name;
        std::int32_t kind;
        std::uint8_t lockBits;
        std::int32_t derivedKind; // whose defaults apply
        std::int32_t smoothing;
        std::int32_t unitCode;
        float min, max; // NaN: the default range of the unit code
    };
    // NaN marks cases that take the default range, since no real limit can have this value. It has
    // to be tested with isnan, because NaN is not equal even to itself.
    const float D = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {u"egt", 30, 0, 5, 11, 4, D, D},           {u"RPM", 31, 0, 3, 11, 5, D, D},
        {u"TP", 32, 0, 6, 11, 11, D, D},           {u"IAT", 33, 0, 5, 11, 4, 0.0f, 200.0f},
        {u"IAT", 33, 3, 5, 11, 4, -7.0f, 7.0f},    // both limits locked
        {u"IAT", 33, 2, 5, 11, 4, 0.0f, 7.0f},     // maximum locked
        {u"Boost", 34, 0, 34, 11, 0, 0.0f, 5.0f},  // own kind, no unit
        {u"X-rq7a", 12, 0, 12, 0, 4, -7.0f, 7.0f}, // model tag: defaults only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        CFileStruct_ParameterRecord p;
        p.SetKind(c.kind);
        p.SetShortName(c.name);
        p.SetLongName(u"Fremdsignal");
        CFileStruct_RenderDetailRecord* rd = p.RenderDetail();
        // Conversion flags and scale factor get unusual values, to show that the completion keeps
        // them. The limits -7 and 7 likewise show which of them survive.
        rd->SetConversionFlags(0x800000 | 16);
        rd->SetScaleFactor(3.5f);
        rd->SetRangeLockBits(c.lockBits);
        rd->Range()->SetMin(-7.0f);
        rd->Range()->SetMax(7.0f);
        ASSERT_EQ(FillImportedRenderDefaults(&p, rd), 1);
        EXPECT_EQ(rd->Colors(0), DefaultKindColor(c.derivedKind));
        EXPECT_EQ(rd->PenWidth(0), 2);
        EXPECT_EQ(rd->SmoothingCount(), c.smoothing);
        EXPECT_EQ(rd->UnitCode(), c.unitCode);
        EXPECT_EQ(rd->ConversionFlags(), 0x800000 | 16);
        EXPECT_EQ(rd->ScaleFactor(), 3.5f);
        // The test gives the names to the parameter only, so the render detail must have taken
        // them from there.
        EXPECT_EQ(rd->ShortName(), c.name);
        EXPECT_EQ(rd->LongName(), u"Fremdsignal");
        float min = c.min, max = c.max;
        // Replaces both limits, as the function writes to its first and last argument.
        if (std::isnan(min))
            GetDefaultRange(max, 0, c.unitCode, min);
        EXPECT_EQ(rd->Range()->Min(), min);
        EXPECT_EQ(rd->Range()->Max(), max);
    }

    // Standard kinds are left alone; null arguments fail.
    CFileStruct_ParameterRecord afr;
    afr.SetKind(2);
    afr.RenderDetail()->SetSmoothingCount(7);
    EXPECT_EQ(FillImportedRenderDefaults(&afr, afr.RenderDetail()), 1);
    // The call reports success, but the 7 stays: being left alone is not a failure.
    EXPECT_EQ(afr.RenderDetail()->SmoothingCount(), 7);
    EXPECT_EQ(FillImportedRenderDefaults(nullptr, afr.RenderDetail()), 0);
    EXPECT_EQ(FillImportedRenderDefaults(&afr, nullptr), 0);

    // The parameter's copy of its settings is completed; its own stay as they are.
    CFileStruct_ParameterRecord egt;
    egt.SetKind(40);
    egt.SetShortName(u"EGT");
    egt.SetShown(1);
    CFileStruct_RenderDetailRecord* copy = nullptr;
    ASSERT_EQ(egt.GetRenderDetailCopy(&copy, 1), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Colors(0), 0x00FFFFu);
    EXPECT_EQ(copy->SmoothingCount(), 11);
    // The original still has colour 0, which shows that the completion worked on the copy only.
    EXPECT_EQ(egt.RenderDetail()->Colors(0), 0u);
    // The caller owns the copy and has to delete it before the pointer is used for the next one.
    DeleteRenderDetailRecord(copy);
    ASSERT_EQ(afr.GetRenderDetailCopy(&copy, 0), 1);
    EXPECT_EQ(copy->SmoothingCount(), 7);
    DeleteRenderDetailRecord(copy);
}

namespace
{

// A log with one imported device whose signal has id 100, and one own device (ids 0-6).
void MakeImportLog(CLogFileHolder& holder)
{
    ASSERT_EQ(holder.CreateHeader(), 1);
    AddDevice(holder, holder.CreateDeviceRecord(2));
    CFileStruct_DeviceRecord* imported = CLogFileHolder::CreateImportDeviceRecord();
    auto* p = new CFileStruct_ParameterRecord;
    p->SetKind(30);
    // Set by hand and well above 0 to 6, so the two devices cannot share an id.
    p->SetParameterId(100);
    p->SetShortName(u"Ladedruck");
    imported->AddParameter(p);
    AddDevice(holder, imported);
}

} // namespace

// 200 samples over 99.5 s are about 2.01 per second. 60 / 2.01 is 29.8, and the whole part is
// used, so each sample appears 29 times.
TEST(LogFileHolder, SlowForeignSignalAloneIsRepeatedToSixtyPerSecond)
{
    CLogFileHolder holder;
    MakeImportLog(holder);
    std::vector<SingleValueRecord> samples;
    for (std::uint32_t i = 0; i < 200; ++i)
        samples.push_back({12, i * 500, 100, static_cast<float>(i)});
    SetSamples(holder, samples);
    WordArray known, foreign;
    EXPECT_EQ(holder.HasForeignSamples(&known, &foreign), 1);
    // Only the imported signal is listed, although the log also has a device of its own.
    EXPECT_EQ(foreign, (WordArray{100}));

    ASSERT_EQ(holder.ResampleForeignSamples(), 1);
    const std::vector<SingleValueRecord> out = GetSamples(holder);
    ASSERT_EQ(out.size(), 200u * 29u);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_EQ(out[i].value, static_cast<float>(i / 29)) << i;
        // The copies keep value and time of their original; nothing is interpolated. Output 29 is
        // the first copy of sample 1, at 500 ms.
        ASSERT_EQ(out[i].time, (i / 29) * 500u) << i;
        ASSERT_EQ(out[i].parameterId, 100);
    }
    // The data header must still know the id after its samples have been replaced.
    EXPECT_TRUE(holder.Header()->DataHeader()->HasParameterId(100));
}

TEST(LogFileHolder, SlowStretchBetweenFastOnesIsStretchedAlone)
{
    CLogFileHolder holder;
    MakeImportLog(holder);
    // 200 samples 10 ms apart, 100 samples 100 ms apart, 200 samples 10 ms apart.
    std::vector<SingleValueRecord> samples;
    std::uint32_t t = 10;
    for (int i = 0; i < 500; ++i)
    {
        // The step belongs to the sample it leads to: sample 199 is at 2000 ms, 200 at 2100, 299
        // at 12000 and 300 at 12010.
        if (i > 0)
            t += (i >= 200 && i < 300) ? 100 : 10;
        samples.push_back({12, t, 100, static_cast<float>(i)});
    }
    SetSamples(holder, samples);
    ASSERT_EQ(holder.ResampleForeignSamples(), 1);
    const std::vector<SingleValueRecord> out = GetSamples(holder);
    // The stretch 200..299 runs at 100 / 9.91 s = 10.09 per second: copied 5 times.
    ASSERT_EQ(out.size(), 200u + 100u * 5u + 200u);
    std::vector<float> expected;
    for (int i = 0; i < 500; ++i)
        for (int k = 0; k < (i >= 200 && i < 300 ? 5 : 1); ++k)
            expected.push_back(static_cast<float>(i));
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i].value, expected[i]) << i;
}

TEST(LogFileHolder, PostProcessingLeavesOtherLogsAlone)
{
    // Own devices only.
    CLogFileHolder own;
    ASSERT_EQ(own.CreateHeader(), 1);
    AddDevice(own, own.CreateDeviceRecord(2));
    std::vector<SingleValueRecord> slow;
    // One sample per second would be slow enough for repeating, but the ids 0 to 6 belong to the
    // log's own device, so the count must stay at 100.
    for (std::uint32_t i = 0; i < 100; ++i)
        slow.push_back({12, i * 1000 + 1, static_cast<std::uint16_t>(i % 7), 1.0f});
    SetSamples(own, slow);
    WordArray known, foreign;
    EXPECT_EQ(own.HasForeignSamples(&known, &foreign), 0);
    // Having nothing to do counts as success.
    EXPECT_EQ(own.ResampleForeignSamples(), 1);
    EXPECT_EQ(own.Header()->DataHeader()->SampleCount(), 100u);

    // A foreign signal that is fast already.
    CLogFileHolder fast;
    MakeImportLog(fast);
    std::vector<SingleValueRecord> quick;
    // 10 ms apart is 100 per second, already above 60.
    for (std::uint32_t i = 0; i < 300; ++i)
        quick.push_back({12, i * 10 + 10, 100, 1.0f});
    SetSamples(fast, quick);
    EXPECT_EQ(fast.ResampleForeignSamples(), 1);
    EXPECT_EQ(fast.Header()->DataHeader()->SampleCount(), 300u);

    // No samples.
    CLogFileHolder empty;
    MakeImportLog(empty);
    // An imported device alone is not enough; there must be samples of its signal.
    EXPECT_EQ(empty.HasForeignSamples(&known, &foreign), 0);
    EXPECT_EQ(empty.ResampleForeignSamples(), 1);
}

// Shows why repeating needs a limit. Three samples over 4,000,000 s are 0.00000075 per second, so
// reaching 60 would take 80 million copies of each, about 2.9 GB at 12 bytes. The times are close
// to the top of the unsigned 32-bit range and do not fit a signed one.
TEST(LogFileHolder, FarApartSamplesDoNotExhaustMemory)
{
    struct Case
    {
        std::vector<std::uint32_t> times;
    };
    const Case cases[] = {
        {{0, 1, 4'000'000'000u}},
        {{5, 4'000'000'000u}},
        {{1, 2'000'000, 4'000'000'000u}},
    };
    for (const Case& c : cases)
    {
        CLogFileHolder holder;
        MakeImportLog(holder);
        std::vector<SingleValueRecord> samples;
        for (std::uint32_t t : c.times)
            samples.push_back({12, t, 100, static_cast<float>(t)});
        SetSamples(holder, samples);
        // The return value is not checked here; what matters in these cases is that the samples
        // come back unchanged.
        holder.ResampleForeignSamples();
        const std::vector<SingleValueRecord> out = GetSamples(holder);
        ASSERT_EQ(out.size(), samples.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].time, samples[i].time);
    }
    // Refused outright when the stretch would pass the cap.
    CLogFileHolder holder;
    MakeImportLog(holder);
    SetSamples(holder, {{12, 0, 100, 0}, {12, 1, 100, 1}, {12, 4'000'000'000u, 100, 2}});
    EXPECT_EQ(holder.ResampleForeignSamples(), 0);
    // A refusal must leave the samples already in the log in place.
    EXPECT_EQ(holder.Header()->DataHeader()->SampleCount(), 3u);
}
