// Every header and record of a small log as bytes laid out field by field at the offsets of the
// log format, independent of the reader and the writer: reading the bytes gives the fields, and a
// log built from the same fields writes exactly these bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LogFixture.h"
#include "support/TempDir.h"

using namespace logfixture;

namespace
{

// A growing byte image; each record starts with Begin, and the field writers take offsets from
// that record's first byte. Little-endian, as the format stores everything.
class ByteImage
{
public:
    // Appends a zeroed record and makes it the current one, so bytes that are not set stay 0 in
    // the image. Because the current record is the last one, an offset past its end is also past
    // the end of the image, and the at() in U8 throws instead of spilling into a neighbour.
    std::size_t Begin(std::size_t size)
    {
        // The old length has to be taken before the resize, since it is the new record's first
        // byte.
        m_at = m_bytes.size();
        m_bytes.resize(m_at + size, 0);
        return m_at;
    }
    void U8(std::size_t off, std::uint8_t v) { m_bytes.at(m_at + off) = v; }
    // Low byte first: 0x1234 is stored as 34 12. The wider writers go through this one, so the
    // byte order is settled here and in the order of the halves in U32.
    void U16(std::size_t off, std::uint16_t v)
    {
        U8(off, static_cast<std::uint8_t>(v));
        U8(off + 1, static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::size_t off, std::uint32_t v)
    {
        U16(off, static_cast<std::uint16_t>(v));
        U16(off + 2, static_cast<std::uint16_t>(v >> 16));
    }
    // The cast keeps the two's complement bits, so -1 becomes FF FF FF FF.
    void I32(std::size_t off, std::int32_t v) { U32(off, static_cast<std::uint32_t>(v)); }
    // Stores the float's bit pattern, not its rounded value: 1.25f becomes 0x3FA00000. The copy
    // through memcpy avoids reading a float through an integer pointer, which is undefined.
    void F32(std::size_t off, float v)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        U32(off, bits);
    }
    // Writes two bytes per UTF-16 unit and no terminator; the rest of the field is 0 from Begin.
    // "EGT" at offset 28 fills bytes 28 to 33. The length is checked only against the end of the
    // record, so a text too long for its field would run into the next field.
    void Text(std::size_t off, std::u16string_view s)
    {
        for (std::size_t i = 0; i < s.size(); ++i)
            U16(off + 2 * i, static_cast<std::uint16_t>(s[i]));
    }
    // The header framing: type, stored size, total size, reserved.
    void Header(std::uint32_t type, std::uint16_t size, std::uint32_t total)
    {
        // These fields take 4 + 2 + 4 bytes. Bytes 10 to 13 stay 0, and a header's own fields
        // start at offset 14.
        U32(0, type);
        U16(4, size);
        U32(6, total);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// Sizes of the small log, summed by hand: one device with one parameter (render detail with one
// warning item, ReMap, Range, Formula without items), one screen with one control and one item,
// two samples.
constexpr std::uint32_t kDeviceTree = 356 + 320 + 398 + 24 + 304 + 20 + 552;
// A header's total counts the header itself and all records below it: 80 + 1974 = 2054 here.
constexpr std::uint32_t kDeviceHeaderTotal = 80 + kDeviceTree;
constexpr std::uint32_t kVisHeaderTotal = 26 + 96 + 38 + 4;
// Everything in front of the data header: 128 + 14 + 2014 + 2054 + 164 = 4374. This is also the
// offset at which the data header starts.
constexpr std::uint32_t kConfigSize = 128 + 14 + 2014 + kDeviceHeaderTotal + kVisHeaderTotal;
// 452 bytes of header and two samples of 12 bytes make 476, which brings the whole file to 4374 +
// 476 = 4850 bytes.
constexpr std::uint32_t kDataHeaderTotal = 452 + 2 * 12;
constexpr std::uint32_t kFileSize = kConfigSize + kDataHeaderTotal;

// One id ties the parameter record, the plot's item and both samples together.
constexpr std::uint16_t kEgtId = 12;

// No two fields have the same value, so fields swapped by the reader or the writer would show. The
// image, the setters and the read test all take the time from here.
PackedDateTime RecordingStart()
{
    PackedDateTime t;
    t.year = 2026;
    t.month = 3;
    t.dayOfWeek = 6;
    t.day = 14;
    t.hour = 7;
    t.minute = 5;
    t.second = 9;
    t.milliseconds = 250;
    return t;
}

// The order of the Begin calls is the file layout. Children follow their parent directly, depth
// first: device, parameter, render detail, warning item, ReMap, Range, Formula. A record added
// here also needs its parent's count and the size constants above changed.
std::vector<std::uint8_t> HandMadeLog()
{
    ByteImage b;
    b.Begin(128); // file header
    b.Header(1, 128, kFileSize);
    b.Text(14, u"Velmarist, Inc. Datalogger (VMR) 3.0 File (3.3.0)");
    b.U32(116, 3);
    b.U32(120, 1);
    b.U32(124, kConfigSize);

    b.Begin(14); // feature header
    b.Header(2, 14, 14);

    b.Begin(2014); // marker header: the first slot marks sample 1, the others are free
    b.Header(3, 2014, 2014);
    // 500 slots of 4 bytes after the 14 byte framing give the 2014 bytes. A free slot is -1, so
    // the zero fill would not do.
    for (std::size_t slot = 0; slot < 500; ++slot)
        b.I32(14 + 4 * slot, slot == 0 ? 1 : -1);

    b.Begin(80); // device list header
    b.Header(4, 80, kDeviceHeaderTotal);
    // The run state, followed by the number of device records that come after this header.
    b.I32(72, 1);
    b.U32(76, 1);

    b.Begin(356); // device record
    b.U32(0, 356);
    b.Text(4, u"Rq-7");
    b.Text(46, u"Messgerät");
    b.I32(320, 2);
    b.U16(324, 3);
    b.U16(326, 5);
    // The bytes hold 42, but the read test expects the field to come back as -1. The write test
    // still needs the 42 here, as BuildSameLog sets it.
    b.I32(328, 42);
    b.I32(332, 1);
    b.I32(336, 17);
    b.I32(340, 7);
    b.I32(348, 2);
    // The number of parameter records that follow this device.
    b.U32(352, 1);

    b.Begin(320); // parameter record
    b.U32(0, 320);
    b.I32(20, 5);
    b.U16(24, kEgtId);
    b.Text(28, u"EGT");
    b.Text(70, u"Abgastemperatur");
    b.I32(312, 1);

    b.Begin(398); // its render detail
    b.U32(0, 398);
    b.Text(4, u"EGT");
    b.Text(46, u"Abgas");
    b.U8(288, 2);
    b.U8(289, 1);
    // The first and the last of the eight colours are set. The last one lies at 296 + 28 = 324 and
    // ends where the decimals begin, at 328, so a wrong array length would show.
    b.U32(296, 0x0000FF);
    b.U32(296 + 7 * 4, 0x00102030);
    b.U8(328, 1);
    b.U8(329, 2);
    b.U8(330, 4);
    b.U8(331, 3);
    b.Text(332, u"°C");
    b.I32(374, 3);
    b.I32(378, 0x800000);
    b.F32(382, 1.25f);
    b.I32(386, 5);
    // Size and count of the warning items: 24 * 1 bytes stand between this record and ReMap.
    b.U32(390, 24);
    b.U32(394, 1);

    b.Begin(24); // its warning item
    b.U32(0, 24);
    b.F32(4, 1.5f);
    b.F32(8, 900.0f);
    b.U32(12, 0x0000FF);
    // The field read back as reserved. BuildSameLog does not set it, so the bytes only match while
    // 1000 is the default of WarningRangeItem.
    b.U32(16, 1000);
    b.U32(20, 1);

    b.Begin(304); // ReMap
    // Input and output alternate: the pair of minimums 0.5 and 10 comes first, then the pair of
    // maximums 4.5 and 20.
    b.U32(0, 304);
    b.F32(4, 0.5f);
    b.F32(8, 10.0f);
    b.F32(12, 4.5f);
    b.F32(16, 20.0f);
    b.Text(20, u"Sensor");
    b.Text(62, u"Sensor lang");

    b.Begin(20); // Range
    b.U32(0, 20);
    b.F32(4, -40.0f);
    b.F32(8, 1100.0f);

    b.Begin(552); // Formula
    // From here on the records that are not headers start with a 16-bit size instead of a 32-bit
    // one, so their next field is at offset 2.
    b.U16(0, 552);
    b.Text(2, u"x*2");

    b.Begin(26); // visualisation header
    b.Header(5, 26, kVisHeaderTotal);
    b.U32(14, 1);
    b.I32(18, 0);

    b.Begin(96); // screen record
    b.U16(0, 96);
    b.Text(2, u"Plots");
    b.I32(68, 1);
    b.U32(92, 1);

    b.Begin(38); // an overlayed plot, stored as a plot with its real type beside it
    b.U16(0, 38);
    // Offset 2 holds the stored type 11 and offset 23 the real type 12. Reading has to give the
    // overlayed plot.
    b.I32(2, 11);
    b.U8(23, 12);
    b.U8(24, 1);
    b.U8(25, 2);
    // Without a render detail the control's items follow directly behind it.
    b.I32(26, 0);
    b.U32(30, 4);
    b.U32(34, 1);

    b.Begin(4); // its parameter item
    b.U16(0, 4);
    b.U16(2, kEgtId);

    b.Begin(452); // data header
    b.Header(6, 452, kDataHeaderTotal);
    b.Text(14, u"Fahrt");
    const PackedDateTime start = RecordingStart();
    // The time packs into the ten bytes 420 to 429. Bytes 430 to 439 stay 0, and the read test
    // expects an empty second time.
    b.U16(420, start.year);
    b.U8(422, start.month);
    b.U8(423, start.dayOfWeek);
    b.U8(424, start.day);
    b.U8(425, start.hour);
    b.U8(426, start.minute);
    b.U8(427, start.second);
    b.U16(428, start.milliseconds);
    b.U32(440, 23);
    b.U32(444, 12);
    b.U32(448, 2);

    // Both values are exact in binary, so the tests can compare them without a tolerance.
    const struct
    {
        std::uint32_t time;
        float value;
    } samples[] = {{100, 600.5f}, {350, -40.25f}};
    for (const auto& s : samples)
    {
        // The fields are packed without padding, 2 + 4 + 2 + 4 = 12 bytes, which puts the 32-bit
        // time at offset 2.
        b.Begin(12);
        b.U16(0, 12);
        b.U32(2, s.time);
        b.U16(6, kEgtId);
        b.F32(8, s.value);
    }
    return b.Bytes();
}

// The same log built through the records' own setters.
void BuildSameLog(CFileStruct_FileHeader& log)
{
    // The header text, the format numbers, the sizes and the counts of child records are not set
    // in this function. They have to come from the record classes and the writer, and the byte
    // comparison covers them too.
    log.MarkerHeader()->SetMarker(0, 1);
    CFileStruct_DeviceTemplateHeader* devices = log.DeviceTemplateHeader();
    devices->SetRunState(1);
    // Records made with new are handed over by the Add calls and are not deleted here.
    auto* device = new CFileStruct_DeviceRecord;
    device->SetShortName(u"Rq-7");
    device->SetLongName(u"Messgerät");
    device->SetTypeCode(2);
    device->SetVersion(3);
    device->SetRevision(5);
    device->SetConfigByte(42);
    device->SetState(1);
    device->SetPortStatus(17);
    device->SetComPort(7);
    device->SetPollMode(2);
    auto* parameter = new CFileStruct_ParameterRecord;
    parameter->SetKind(5);
    parameter->SetParameterId(kEgtId);
    parameter->SetShortName(u"EGT");
    parameter->SetLongName(u"Abgastemperatur");
    parameter->SetShown(1);
    // The render detail and its ReMap, Range and Formula already exist in a new parameter and are
    // filled in place.
    CFileStruct_RenderDetailRecord* rd = parameter->RenderDetail();
    rd->SetShortName(u"EGT");
    rd->SetLongName(u"Abgas");
    rd->SetPenWidth(0, 2);
    rd->SetPenWidth(1, 1);
    rd->SetColors(0, 0x0000FF);
    rd->SetColors(7, 0x00102030);
    rd->SetDecimalsPositive(1);
    rd->SetDecimalsNegative(2);
    rd->SetCurveNumber(4);
    rd->SetRangeLockBits(3);
    rd->SetUnitName(u"°C");
    rd->SetUnitCode(3);
    rd->SetConversionFlags(0x800000);
    rd->SetScaleFactor(1.25f);
    rd->SetSmoothingCount(5);
    // SetWarningItems gets a raw buffer and a count, so the size of one item is given separately.
    rd->SetWarningItemSize(WarningRangeItem::kSize);
    WarningRangeItem w;
    w.lower = 1.5f;
    w.upper = 900.0f;
    w.color = 0x0000FF;
    w.mode = 1;
    std::uint8_t item[WarningRangeItem::kSize];
    w.ToBytes(item);
    rd->SetWarningItems(item, 1);
    rd->ReMap()->SetInputMin(0.5f);
    rd->ReMap()->SetOutputMin(10.0f);
    rd->ReMap()->SetInputMax(4.5f);
    rd->ReMap()->SetOutputMax(20.0f);
    rd->ReMap()->SetShortName(u"Sensor");
    rd->ReMap()->SetLongName(u"Sensor lang");
    rd->Range()->SetMin(-40.0f);
    rd->Range()->SetMax(1100.0f);
    rd->Formula()->SetFormulaText(u"x*2");
    device->AddParameter(parameter);
    devices->AddDevice(device);

    auto* screen = new CFileStruct_ScreenRecord;
    screen->SetScreenName(u"Plots");
    screen->SetScreenType(1);
    auto* control = new CFileStruct_VisCtrlRecord;
    control->SetControlType(kVisCtrlOverlayedPlot);
    control->SetOverlayIndex(1);
    control->SetOverlayCount(2);
    control->SetItemSize(VisCtrlParameterItem::kSize);
    VisCtrlParameterItem shows;
    shows.parameterId = kEgtId;
    control->AddItem(&shows);
    // Matches the 0 at offset 26 of the control in the image.
    control->SetRenderDetail(nullptr);
    screen->AddControl(control);
    log.VisHeader()->AddScreen(screen);
    log.VisHeader()->SetCurrentScreen(0);

    CFileStruct_DataHeader* data = log.DataHeader();
    data->SetComment(u"Fahrt");
    data->SetRecordingTime(RecordingStart());
    data->SetSampleType(23);
    data->SetSampleSize(12);
    // The first member is the record's own size, which is stored with each sample.
    const SingleValueRecord samples[] = {{12, 100, kEgtId, 600.5f}, {12, 350, kEgtId, -40.25f}};
    std::uint8_t bytes[2 * SingleValueRecord::kSize];
    samples[0].ToBytes(bytes);
    samples[1].ToBytes(bytes + SingleValueRecord::kSize);
    data->AppendSamples(bytes, 2, 0);
}

} // namespace

TEST(LogBytes, HandMadeBytesReadAsTheirFields)
{
    TempDir dir;
    const std::vector<std::uint8_t> image = HandMadeLog();
    // Compares the sums at the top with the Begin calls, so a mistake in the layout shows up
    // before the reader is involved.
    ASSERT_EQ(image.size(), kFileSize);
    WriteAll(dir.File("hand.vmr"), image);
    CFileStruct_FileHeader log;
    ASSERT_EQ(ReadLogFile(log, dir.File("hand.vmr")), 1);

    EXPECT_EQ(log.HeaderText(), u"Velmarist, Inc. Datalogger (VMR) 3.0 File (3.3.0)");
    EXPECT_EQ(log.FormatNumber(), 3u);
    EXPECT_EQ(log.FormatSubNumber(), 1u);
    EXPECT_EQ(log.MarkerHeader()->Marker(0), 1);
    EXPECT_EQ(log.MarkerHeader()->Marker(1), -1);
    EXPECT_EQ(log.MarkerHeader()->Marker(499), -1);

    const CFileStruct_DeviceTemplateHeader* devices = log.DeviceTemplateHeader();
    EXPECT_EQ(devices->RunState(), 1);
    ASSERT_EQ(devices->DeviceCount(), 1u);
    const CFileStruct_DeviceRecord* d = devices->GetDevice(0);
    EXPECT_EQ(d->ShortName(), u"Rq-7");
    EXPECT_EQ(d->LongName(), u"Messgerät");
    EXPECT_EQ(d->TypeCode(), 2);
    EXPECT_EQ(d->Version(), 3);
    EXPECT_EQ(d->Revision(), 5);
    EXPECT_EQ(d->ConfigByte(), -1) << "unknown again after reading";
    EXPECT_EQ(d->State(), 1);
    EXPECT_EQ(d->PortStatus(), 17);
    EXPECT_EQ(d->ComPort(), 7);
    EXPECT_EQ(d->PollMode(), 2);
    ASSERT_EQ(d->ParameterCount(), 1u);
    const CFileStruct_ParameterRecord* p = d->GetParameter(0);
    EXPECT_EQ(p->Kind(), 5);
    EXPECT_EQ(p->ParameterId(), kEgtId);
    EXPECT_EQ(p->ShortName(), u"EGT");
    EXPECT_EQ(p->LongName(), u"Abgastemperatur");
    EXPECT_EQ(p->Shown(), 1);

    const CFileStruct_RenderDetailRecord* rd = p->RenderDetail();
    // ASSERT is used for pointers and counts that later lines depend on, EXPECT for plain values,
    // so one wrong field does not hide the others.
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd->ShortName(), u"EGT");
    EXPECT_EQ(rd->LongName(), u"Abgas");
    EXPECT_EQ(rd->PenWidth(0), 2);
    EXPECT_EQ(rd->PenWidth(1), 1);
    EXPECT_EQ(rd->Colors(0), 0x0000FFu);
    EXPECT_EQ(rd->Colors(7), 0x00102030u);
    EXPECT_EQ(rd->DecimalsPositive(), 1);
    EXPECT_EQ(rd->DecimalsNegative(), 2);
    EXPECT_EQ(rd->CurveNumber(), 4);
    EXPECT_EQ(rd->RangeLockBits(), 3);
    EXPECT_EQ(rd->UnitName(), u"°C");
    EXPECT_EQ(rd->UnitCode(), 3);
    EXPECT_EQ(rd->ConversionFlags(), 0x800000);
    EXPECT_EQ(rd->ScaleFactor(), 1.25f);
    EXPECT_EQ(rd->SmoothingCount(), 5);
    EXPECT_EQ(rd->WarningItemSize(), 24u);
    ASSERT_EQ(rd->WarningItemCount(), 1u);
    WarningRangeItem w;
    ASSERT_EQ(rd->GetWarningItem(0, &w), 1);
    EXPECT_EQ(w.lower, 1.5f);
    EXPECT_EQ(w.upper, 900.0f);
    EXPECT_EQ(w.color, 0x0000FFu);
    EXPECT_EQ(w.reserved, 1000u);
    EXPECT_EQ(w.mode, 1u);
    EXPECT_EQ(rd->ReMap()->InputMin(), 0.5f);
    EXPECT_EQ(rd->ReMap()->OutputMin(), 10.0f);
    EXPECT_EQ(rd->ReMap()->InputMax(), 4.5f);
    EXPECT_EQ(rd->ReMap()->OutputMax(), 20.0f);
    EXPECT_EQ(rd->ReMap()->ShortName(), u"Sensor");
    EXPECT_EQ(rd->ReMap()->LongName(), u"Sensor lang");
    EXPECT_EQ(rd->Range()->Min(), -40.0f);
    EXPECT_EQ(rd->Range()->Max(), 1100.0f);
    EXPECT_EQ(rd->Formula()->FormulaText(), u"x*2");
    EXPECT_EQ(rd->Formula()->ItemCount(), 0u);

    const CFileStruct_VisHeader* vis = log.VisHeader();
    ASSERT_EQ(vis->ScreenCount(), 1u);
    EXPECT_EQ(vis->CurrentScreen(), 0);
    const CFileStruct_ScreenRecord* screen = vis->GetScreen(0);
    EXPECT_EQ(screen->ScreenName(), u"Plots");
    EXPECT_EQ(screen->ScreenType(), 1);
    ASSERT_EQ(screen->ControlCount(), 1u);
    const CFileStruct_VisCtrlRecord* control = screen->GetControl(0);
    EXPECT_EQ(control->ControlType(), kVisCtrlOverlayedPlot);
    EXPECT_EQ(control->OverlayIndex(), 1);
    EXPECT_EQ(control->OverlayCount(), 2);
    EXPECT_EQ(control->RenderDetailFlag(), 0);
    EXPECT_EQ(control->ItemSize(), 4u);
    ASSERT_EQ(control->ItemCount(), 1u);
    VisCtrlParameterItem item;
    ASSERT_EQ(control->GetItem(0, &item), 1);
    EXPECT_EQ(item.parameterId, kEgtId);

    const CFileStruct_DataHeader* data = log.DataHeader();
    EXPECT_EQ(data->Comment(), u"Fahrt");
    EXPECT_EQ(data->RecordingTime(), RecordingStart());
    EXPECT_EQ(data->SecondTime(), PackedDateTime{});
    EXPECT_EQ(data->SampleType(), 23u);
    EXPECT_EQ(data->SampleSize(), 12u);
    ASSERT_EQ(data->SampleCount(), 2u);
    SingleValueRecord s;
    ASSERT_EQ(data->GetSampleRecord(0, &s), 1);
    EXPECT_EQ(s.size, 12);
    EXPECT_EQ(s.time, 100u);
    EXPECT_EQ(s.parameterId, kEgtId);
    EXPECT_EQ(s.value, 600.5f);
    ASSERT_EQ(data->GetSampleRecord(1, &s), 1);
    EXPECT_EQ(s.time, 350u);
    EXPECT_EQ(s.value, -40.25f);
}

TEST(LogBytes, FieldsWriteTheHandMadeBytes)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    BuildSameLog(log);
    ASSERT_EQ(WriteLogFile(log, dir.File("built.vmr")), 1);
    const std::vector<std::uint8_t> written = ReadAll(dir.File("built.vmr"));
    const std::vector<std::uint8_t> image = HandMadeLog();
    ASSERT_EQ(written.size(), image.size());
    // The first byte that differs, for a readable failure.
    std::size_t first = 0;
    // The size check above keeps both indexes in range. A reported offset can be traced by the
    // layout: byte 2556 is 2236, the start of the device record, plus 320, its type code.
    while (first < image.size() && written[first] == image[first])
        ++first;
    EXPECT_EQ(first, image.size()) << "first difference at byte " << first;
    // The log object must hold the same sizes after writing as the file does.
    EXPECT_EQ(log.ConfigurationSize(), kConfigSize);
    EXPECT_EQ(log.TotalSize(), kFileSize);
}
