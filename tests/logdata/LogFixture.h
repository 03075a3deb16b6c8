/*
 * Creates a log tree through the records' own setters, so that tests need no stored log. BuildLog
 * fills the header it is given, taking parameters, controls and samples from the Make helpers;
 * WriteToBytes then turns the tree into bytes by way of a file, and ReadFromBytes reads bytes back
 * into a tree. The parameter ids 1 to 4 tie the parts together: the devices define them, the
 * controls refer to them and the samples cycle through them, so a change to the ids in one place
 * has to be followed in the others.
 */
#pragma once
// Builds a small but complete log in memory for the log tests: two devices with parameters and
// display settings, a plot and a dashboard screen with controls, markers, a comment and samples.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "logdata/FileStructHeaders.h"

namespace logfixture
{

// Gives an empty vector both for a file that cannot be opened and for one without content; a
// caller cannot tell the two apart.
inline std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::vector<std::uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        std::uint8_t buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

// Returns silently if the file cannot be opened. An empty vector still creates the file or cuts it
// to zero length; only fwrite is skipped, as data() may then be null.
inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Needs ids above zero, being the divisor of the remainder. With firstId 1 and ids 4, sample 5
// gets time 35, id 2 and value 2.5.
inline std::vector<std::uint8_t> MakeSamples(std::uint32_t count, std::uint16_t firstId,
                                             std::uint16_t ids)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * SingleValueRecord::kSize);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SingleValueRecord r;
        r.time = i * 7;
        r.parameterId = static_cast<std::uint16_t>(firstId + i % ids);
        r.value = 0.5f * static_cast<float>(i);
        r.ToBytes(bytes.data() + static_cast<std::size_t>(i) * SingleValueRecord::kSize);
    }
    return bytes;
}

// The caller owns the returned record until it hands it on, as BuildLog does with AddParameter.
// The paired values (decimals, warning bounds, input and output limits) differ from each other, so
// a mix-up of two fields shows when a log is compared after reading.
inline CFileStruct_ParameterRecord* MakeParameter(std::int32_t kind, std::uint16_t id,
                                                  const char16_t* name, std::uint32_t color)
{
    auto* p = new CFileStruct_ParameterRecord;
    p->SetKind(kind);
    p->SetParameterId(id);
    p->SetShortName(name);
    p->SetLongName(std::u16string(u"Signal ") + name);
    p->SetShown(1);
    CFileStruct_RenderDetailRecord* rd = p->RenderDetail();
    rd->SetShortName(name);
    rd->SetLongName(u"Anzeige");
    rd->SetUnitName(u"°C");
    rd->SetUnitCode(3);
    rd->SetColors(0, color);
    rd->SetColors(7, 0x00102030);
    rd->SetPenWidth(0, 2);
    rd->SetDecimalsPositive(2);
    rd->SetDecimalsNegative(1);
    rd->SetCurveNumber(4);
    rd->SetRangeLockBits(3);
    rd->SetConversionFlags(0x800000);
    // 0.5 is the factor RpmScaleFactorForCylinders gives for four cylinders.
    rd->SetScaleFactor(kind == 3 ? 0.5f : 1.25f);
    rd->SetSmoothingCount(5);
    // SetWarningItems below gets a byte pointer and a count but no item size, so the size is set
    // separately and must match the stride used to fill the bytes.
    rd->SetWarningItemSize(WarningRangeItem::kSize);
    WarningRangeItem w[2];
    w[0].lower = 1.0f;
    w[0].upper = 9.5f;
    w[0].mode = 4;
    w[1].lower = -3.0f;
    w[1].upper = 2.0f;
    w[1].color = 0x0000FF;
    w[1].mode = 8;
    std::uint8_t bytes[2 * WarningRangeItem::kSize];
    w[0].ToBytes(bytes);
    w[1].ToBytes(bytes + WarningRangeItem::kSize);
    rd->SetWarningItems(bytes, 2);
    rd->ReMap()->SetInputMin(0.0f);
    rd->ReMap()->SetOutputMin(10.0f);
    rd->ReMap()->SetInputMax(5.0f);
    rd->ReMap()->SetOutputMax(20.0f);
    rd->ReMap()->SetShortName(u"Preset");
    rd->ReMap()->SetLongName(u"Preset long");
    rd->Range()->SetMin(-1.0f);
    rd->Range()->SetMax(99.0f);
    return p;
}

// The caller owns the returned control. Overlay fields are set only for the overlayed plot, and
// the control's render detail is touched only with ownDetail.
inline CFileStruct_VisCtrlRecord* MakeControl(std::int32_t type, std::uint16_t id, bool ownDetail)
{
    auto* c = new CFileStruct_VisCtrlRecord;
    c->SetControlType(type);
    c->SetItemSize(VisCtrlParameterItem::kSize);
    VisCtrlParameterItem item;
    item.parameterId = id;
    c->AddItem(&item);
    if (type == kVisCtrlOverlayedPlot)
    {
        c->SetOverlayIndex(1);
        c->SetOverlayCount(2);
    }
    if (ownDetail)
    {
        c->SetRenderDetailFlag(1);
        c->RenderDetail()->SetShortName(u"Own");
        c->RenderDetail()->SetColors(0, 0x00ABCDEF);
    }
    return c;
}

// The complete log; sampleCount samples over the parameter ids 1-4.
inline void BuildLog(CFileStruct_FileHeader& log, std::uint32_t sampleCount = 200)
{
    // Comes before anything is added, so that a header passed in a second time does not gather the
    // devices and screens of both calls.
    log.ResetRecord();
    CFileStruct_DeviceTemplateHeader* dev = log.DeviceTemplateHeader();
    dev->SetRunState(1);
    for (int d = 0; d < 2; ++d)
    {
        auto* device = new CFileStruct_DeviceRecord;
        device->SetShortName(d == 0 ? u"Rq-8" : u"X-rq7a");
        device->SetLongName(d == 0 ? u"Messgerät eins" : u"Zweites Gerät");
        // Type 16 is the code the catalogue falls back to and has no names there, so the second
        // device covers that case.
        device->SetTypeCode(d == 0 ? 3 : 16);
        device->SetVersion(static_cast<std::int16_t>(2 + d));
        device->SetRevision(7);
        device->SetState(d == 0 ? 1 : 0);
        device->SetPortStatus(17);
        device->SetComPort(3 + d);
        device->SetPollMode(1);
        // Device 0 gets the ids 1 and 2, device 1 the ids 3 and 4.
        auto* afr = MakeParameter(2, static_cast<std::uint16_t>(1 + 2 * d), u"AFR", 0x0000FF);
        auto* rpm =
            MakeParameter(d == 0 ? 3 : 30, static_cast<std::uint16_t>(2 + 2 * d), u"RPM", 0x00FF00);
        device->AddParameter(afr);
        device->AddParameter(rpm);
        dev->AddDevice(device);
    }
    CFileStruct_VisHeader* vis = log.VisHeader();
    vis->SetCurrentScreen(1);
    auto* plot = new CFileStruct_ScreenRecord;
    plot->SetScreenType(1);
    plot->SetScreenName(u"Plots");
    auto* c1 = MakeControl(kVisCtrlPlot, 1, false);
    auto* c2 = MakeControl(kVisCtrlOverlayedPlot, 2, true);
    plot->AddControl(c1);
    plot->AddControl(c2);
    auto* dash = new CFileStruct_ScreenRecord;
    dash->SetScreenType(2);
    auto* c3 = MakeControl(kVisCtrlGauge, 3, true);
    auto* c4 = MakeControl(kVisCtrlHorizontalBar, 4, false);
    auto* c5 = MakeControl(kVisCtrlText, 1, false);
    dash->AddControl(c3);
    dash->AddControl(c4);
    dash->AddControl(c5);
    vis->AddScreen(plot);
    vis->AddScreen(dash);

    // Slots are filled from 0 without a gap, because CountMarkers stops at the first free one.
    log.MarkerHeader()->SetMarker(0, 10);
    log.MarkerHeader()->SetMarker(1, 150);

    CFileStruct_DataHeader* data = log.DataHeader();
    data->SetComment(u"Testfahrt mit Ümlaut");
    PackedDateTime t;
    t.year = 2024;
    t.month = 5;
    t.day = 17;
    t.hour = 13;
    t.minute = 4;
    t.second = 59;
    t.milliseconds = 321;
    data->SetRecordingTime(t);
    data->SetSampleType(kTypeSingleValue);
    data->SetSampleSize(SingleValueRecord::kSize);
    // With a count of zero the header still has its sample type and size but no samples.
    if (sampleCount)
    {
        // The default 200 samples give 50 for each id, at times from 0 to 1393.
        const auto samples = MakeSamples(sampleCount, 1, 4);
        data->SetSamples(sampleCount, samples.data(), 0);
    }
}

// Writes the log to memory through a file and returns its bytes.
inline std::vector<std::uint8_t> WriteToBytes(CFileStruct_FileHeader& log, const std::string& path)
{
    // An empty result means that the write or the reading back failed. The file stays at path for
    // the caller to remove.
    if (!WriteLogFile(log, path))
        return {};
    return ReadAll(path);
}

// Returns 0 on failure. Note the opposite senses: OpenMemory reports success as 0, ReadLog as
// nonzero.
inline int ReadFromBytes(CFileStruct_FileHeader& log, const std::vector<std::uint8_t>& bytes)
{
    CFileStructStream stream;
    if (stream.OpenMemory(bytes.data(), bytes.size()) != 0)
        return 0;
    return log.ReadLog(&stream);
}

} // namespace logfixture
