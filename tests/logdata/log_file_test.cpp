/*
 * Checks the binary log format by building a log, saving it, and reading it back, often after
 * patching bytes at known positions. BuildLog fills a holder and WriteToBytes saves it and returns
 * the file's bytes; ReadFromBytes or ReadLogFile then loads a second holder, which is inspected or
 * written again for comparison. The records lie back to back in the file, so the positions are
 * sums of fixed record sizes and hold only for logs without record tails. A read answers 1 on
 * success and 0 on failure, and a failed one must leave an empty log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "LogFixture.h"
#include "app/UserInterface.h"
#include "support/TempDir.h"

using namespace logfixture;
using filestruct::LoadU16;
using filestruct::LoadU32;
using filestruct::StoreU16;
using filestruct::StoreU32;

namespace
{
// The file header takes 128 bytes, a 14-byte record follows, and the marker header of 2014 bytes
// starts at 142, so the device header starts at 2156.
constexpr std::size_t kDeviceHeaderOffset = 128 + 14 + 2014;
// Each step adds the fixed part of the enclosing record: 2156 + 80 = 2236 for the first device, +
// 356 = 2592 for its first parameter, + 320 = 2912 for that parameter's render detail. A change to
// one record size moves every later position.
constexpr std::size_t kFirstDeviceOffset = kDeviceHeaderOffset + 80;
constexpr std::size_t kFirstParameterOffset = kFirstDeviceOffset + 356;
constexpr std::size_t kFirstRenderDetailOffset = kFirstParameterOffset + 320;

// Byte positions that depend on the content of the log, because the device records before them
// vary in length. They can't be constants like those above.
struct Offsets
{
    std::size_t vis;
    std::size_t firstScreen;
    std::size_t firstControl;
    std::size_t data;
};

// Call it with the log whose bytes will be patched. The visualisation header follows the whole
// device block, whose length TotalSize gives, then come its 26 bytes and the 96 bytes of the first
// screen. The last two positions are meaningful only if the log has a screen with a control, and
// neither the header nor that screen carries a tail.
Offsets OffsetsOf(const CFileStruct_FileHeader& log)
{
    Offsets o{};
    o.vis = kDeviceHeaderOffset + log.DeviceTemplateHeader()->TotalSize();
    o.firstScreen = o.vis + 26;
    o.firstControl = o.firstScreen + 96;
    o.data = log.ConfigurationSize();
    return o;
}

// The holder after a failed read is an empty log, as after a reset.
void ExpectEmptyLog(const CFileStruct_FileHeader& log)
{
    EXPECT_EQ(log.HeaderText(), CFileStruct_FileHeader::kHeaderText);
    // ASSERT leaves only this helper, before the pointers are dereferenced below; the calling test
    // carries on after the call.
    ASSERT_NE(log.DeviceTemplateHeader(), nullptr);
    ASSERT_NE(log.VisHeader(), nullptr);
    ASSERT_NE(log.DataHeader(), nullptr);
    EXPECT_EQ(log.DeviceTemplateHeader()->DeviceCount(), 0u);
    EXPECT_EQ(log.DeviceTemplateHeader()->GetDevice(0), nullptr);
    EXPECT_EQ(log.VisHeader()->ScreenCount(), 0u);
    EXPECT_EQ(log.DataHeader()->SampleCount(), 0u);
    EXPECT_EQ(log.DataHeader()->GetSample(0), nullptr);
    // -1 is the value of a marker that is not set.
    EXPECT_EQ(log.MarkerHeader()->Marker(0), -1);
}

// Stands in for the user interface and notes each progress call, so a test can count the steps and
// look at the last percentage. Both vectors get one entry per call and stay in step.
class RecordingUi : public IUserInterface
{
public:
    bool HasView() override { return true; }
    void ShowProgressStatus(unsigned id, float percent) override
    {
        ids.push_back(id);
        percents.push_back(percent);
    }
    std::vector<unsigned> ids;
    std::vector<float> percents;
};
} // namespace

TEST(LogFile, BuiltLogRoundTripsByteForByteWithAllFields)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    BuildLog(log);
    // The saved file stays in the folder under this name, and ReadLogFile opens it again below.
    // The second save uses another name, so the two do not mix.
    const auto first = WriteToBytes(log, dir.File("a.vmr"));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(log.TotalSize(), first.size());
    // The configuration size is where the data header begins.
    EXPECT_EQ(LoadU32(first.data() + log.ConfigurationSize()), 6u);
    // After the configuration come the 452 bytes of the data header and 200 samples of 12 bytes
    // each, 2852 bytes in all.
    EXPECT_EQ(log.ConfigurationSize() + 452u + 200u * 12u, first.size());

    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadLogFile(back, dir.File("a.vmr")), 1);
    const auto second = WriteToBytes(back, dir.File("b.vmr"));
    EXPECT_EQ(first, second);

    EXPECT_EQ(back.FormatNumber(), 3u);
    EXPECT_EQ(back.FormatSubNumber(), 1u);
    const CFileStruct_DeviceTemplateHeader* dev = back.DeviceTemplateHeader();
    EXPECT_EQ(dev->RunState(), 1);
    ASSERT_EQ(dev->DeviceCount(), 2u);
    const CFileStruct_DeviceRecord* d0 = dev->GetDevice(0);
    EXPECT_EQ(d0->ShortName(), u"Rq-8");
    EXPECT_EQ(d0->LongName(), u"Messgerät eins");
    EXPECT_EQ(d0->TypeCode(), 3);
    EXPECT_EQ(d0->Version(), 2);
    EXPECT_EQ(d0->Revision(), 7);
    // -1 stands for an unknown configuration byte, so the sign has to survive the round trip.
    EXPECT_EQ(d0->ConfigByte(), -1);
    EXPECT_EQ(d0->State(), 1);
    EXPECT_EQ(d0->PortStatus(), 17);
    EXPECT_EQ(d0->ComPort(), 3);
    EXPECT_EQ(d0->PollMode(), 1);
    ASSERT_EQ(d0->ParameterCount(), 2u);
    const CFileStruct_ParameterRecord* p = d0->GetParameter(1);
    EXPECT_EQ(p->Kind(), 3);
    EXPECT_EQ(p->ParameterId(), 2);
    EXPECT_EQ(p->ShortName(), u"RPM");
    EXPECT_EQ(p->LongName(), u"Signal RPM");
    EXPECT_EQ(p->Shown(), 1);
    const CFileStruct_RenderDetailRecord* rd = p->RenderDetail();
    EXPECT_EQ(rd->ShortName(), u"RPM");
    EXPECT_EQ(rd->LongName(), u"Anzeige");
    EXPECT_EQ(rd->UnitName(), u"°C");
    EXPECT_EQ(rd->UnitCode(), 3);
    EXPECT_EQ(rd->Colors(0), 0x00FF00u);
    EXPECT_EQ(rd->Colors(7), 0x00102030u);
    EXPECT_EQ(rd->PenWidth(0), 2);
    EXPECT_EQ(rd->DecimalsPositive(), 2);
    EXPECT_EQ(rd->DecimalsNegative(), 1);
    EXPECT_EQ(rd->CurveNumber(), 4);
    EXPECT_EQ(rd->RangeLockBits(), 3);
    EXPECT_EQ(rd->ConversionFlags(), 0x800000);
    EXPECT_FLOAT_EQ(rd->ScaleFactor(), 0.5f);
    EXPECT_EQ(rd->SmoothingCount(), 5);
    // The count is asserted before an item is fetched, since the values of w mean nothing if item
    // 1 does not exist.
    ASSERT_EQ(rd->WarningItemCount(), 2u);
    WarningRangeItem w;
    ASSERT_EQ(rd->GetWarningItem(1, &w), 1);
    EXPECT_FLOAT_EQ(w.lower, -3.0f);
    EXPECT_EQ(w.color, 0x0000FFu);
    EXPECT_EQ(w.reserved, 1000u);
    EXPECT_EQ(w.mode, 8u);
    EXPECT_FLOAT_EQ(rd->ReMap()->OutputMax(), 20.0f);
    EXPECT_EQ(rd->ReMap()->LongName(), u"Preset long");
    EXPECT_FLOAT_EQ(rd->Range()->Max(), 99.0f);
    EXPECT_FLOAT_EQ(d0->GetEngineCylinders(), 4.0f);

    const CFileStruct_VisHeader* vis = back.VisHeader();
    EXPECT_EQ(vis->CurrentScreen(), 1);
    ASSERT_EQ(vis->ScreenCount(), 2u);
    EXPECT_EQ(vis->GetScreen(0)->ScreenName(), u"Plots");
    EXPECT_EQ(vis->GetScreen(1)->ScreenType(), 2);
    ASSERT_EQ(vis->GetScreen(1)->ControlCount(), 3u);
    const CFileStruct_VisCtrlRecord* overlay = vis->GetScreen(0)->GetControl(1);
    EXPECT_EQ(overlay->ControlType(), kVisCtrlOverlayedPlot);
    EXPECT_EQ(overlay->OverlayIndex(), 1);
    EXPECT_EQ(overlay->OverlayCount(), 2);
    EXPECT_EQ(overlay->RenderDetailFlag(), 1);
    EXPECT_EQ(overlay->RenderDetail()->ShortName(), u"Own");
    VisCtrlParameterItem item;
    ASSERT_EQ(overlay->GetItem(0, &item), 1);
    EXPECT_EQ(item.parameterId, 2);
    WordArray ids;
    vis->CollectParameterIds(&ids);
    // The ids are gathered from the controls of both screens and are expected once each, in
    // ascending order.
    EXPECT_EQ(ids, (WordArray{1, 2, 3, 4}));

    EXPECT_EQ(back.MarkerHeader()->Marker(1), 150);
    EXPECT_EQ(back.MarkerHeader()->Marker(2), -1);
    const CFileStruct_DataHeader* data = back.DataHeader();
    EXPECT_EQ(data->Comment(), u"Testfahrt mit Ümlaut");
    EXPECT_EQ(data->RecordingTime(), log.DataHeader()->RecordingTime());
    ASSERT_EQ(data->SampleCount(), 200u);
    SingleValueRecord s;
    ASSERT_EQ(data->GetSampleRecord(199, &s), 1);
    // The last sample has index 199: its time is 199 * 7 = 1393, its id 1 + 199 % 4 = 4 and its
    // value 99.5. The ids cycle through 1 to 4, which is why 4 is found below and 5 is not.
    EXPECT_EQ(s.time, 199u * 7u);
    EXPECT_EQ(s.parameterId, 1 + 199 % 4);
    EXPECT_FLOAT_EQ(s.value, 99.5f);
    EXPECT_TRUE(data->HasParameterId(4));
    EXPECT_FALSE(data->HasParameterId(5));
}

TEST(LogFile, NewLogWritesAndReadsBackTheSameBytes)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    const auto first = WriteToBytes(log, dir.File("new.vmr"));
    // A new log has no devices, screens or samples, so only the fixed parts remain: 2714 bytes, of
    // which the first 2262 are configuration.
    ASSERT_EQ(first.size(), 128u + 14u + 2014u + 80u + 26u + 452u);
    EXPECT_EQ(log.TotalSize(), first.size());
    EXPECT_EQ(log.ConfigurationSize(), first.size() - 452u);
    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadFromBytes(back, first), 1);
    EXPECT_EQ(WriteToBytes(back, dir.File("again.vmr")), first);
}

TEST(LogFile, LongerRecordsPassThroughUnchanged)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    BuildLog(log, 10);
    auto bytes = WriteToBytes(log, dir.File("a.vmr"));
    const Offsets o = OffsetsOf(log);
    // Give the first device record and the first screen a tail of 6 bytes each; the readers
    // keep them and the writer puts them back.
    const std::uint8_t tail[6] = {1, 2, 3, 4, 5, 6};
    // The copy is pieced together in file order: everything up to the end of the device's fixed
    // 356 bytes, the tail, the rest up to the end of the first screen's fixed 96 bytes, the second
    // tail, then the remainder. A tail sits directly behind the fixed part, ahead of the nested
    // parameters or controls.
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.begin() + kFirstDeviceOffset + 356);
    longer.insert(longer.end(), tail, tail + 6);
    longer.insert(longer.end(), bytes.begin() + kFirstDeviceOffset + 356,
                  bytes.begin() + o.firstScreen + 96);
    longer.insert(longer.end(), tail, tail + 6);
    longer.insert(longer.end(), bytes.begin() + o.firstScreen + 96, bytes.end());
    // The stored size at the start of a record is what announces the tail: 362 - 356 leaves 6
    // extra bytes. Without these two stores the reader would take the tails for the next record.
    // The device's size field has 32 bits, the screen's 16.
    StoreU32(longer.data() + kFirstDeviceOffset, 356 + 6);
    StoreU16(longer.data() + o.firstScreen + 6, 96 + 6); // the screen moved by the first tail

    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadFromBytes(back, longer), 1);
    EXPECT_EQ(back.DeviceTemplateHeader()->GetDevice(0)->ExtraSize(), 6u);
    EXPECT_EQ(back.VisHeader()->GetScreen(0)->ExtraSize(), 6u);
    const auto rewritten = WriteToBytes(back, dir.File("b.vmr"));
    // The totals grow by the tails; everything else is as read.
    ASSERT_EQ(rewritten.size(), longer.size());
    EXPECT_EQ(back.TotalSize(), rewritten.size());
    CFileStruct_FileHeader again;
    ASSERT_EQ(ReadFromBytes(again, rewritten), 1);
    EXPECT_EQ(WriteToBytes(again, dir.File("c.vmr")), rewritten);
    EXPECT_EQ(std::memcmp(rewritten.data() + kFirstDeviceOffset + 356, tail, 6), 0);
}

TEST(LogFile, DamagedFilesFailCleanly)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    BuildLog(log, 40);
    const auto good = WriteToBytes(log, dir.File("a.vmr"));
    const Offsets o = OffsetsOf(log);
    const std::size_t rd = kFirstRenderDetailOffset;
    // Position of the first formula block: the render detail's 398 fixed bytes, its 48 bytes of
    // warning items, then 304 and 20 bytes more. It depends on the number of warning items that
    // BuildLog creates.
    const std::size_t formula = rd + 398 + 48 + 304 + 20;
    struct Case
    {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Each case spoils one spot of a good file. Several values sit right at a limit: stored sizes
    // 127 and 355 are one below the fixed sizes 128 and 356, and a count of 41 is one sample more
    // than the file holds.
    const Case cases[] = {
        {"first record of type 2", [](auto& b) { StoreU32(b.data(), 2); }},
        {"marker header type 4", [](auto& b) { StoreU32(b.data() + 142, 4); }},
        {"file header stored size 0", [](auto& b) { StoreU16(b.data() + 4, 0); }},
        {"file header stored size short", [](auto& b) { StoreU16(b.data() + 4, 127); }},
        {"file header claims a huge tail", [](auto& b) { StoreU16(b.data() + 4, 0xFFFF); }},
        {"device count past the file",
         [](auto& b) { StoreU32(b.data() + kDeviceHeaderOffset + 76, 0xFFFFFFFFu); }},
        {"device stored size 0", [](auto& b) { StoreU32(b.data() + kFirstDeviceOffset, 0); }},
        {"device stored size short", [](auto& b) { StoreU32(b.data() + kFirstDeviceOffset, 355); }},
        {"device claims a 4 GB tail",
         [](auto& b) { StoreU32(b.data() + kFirstDeviceOffset, 0xFFFFFFFFu); }},
        {"parameter count past the file",
         [](auto& b) { StoreU32(b.data() + kFirstDeviceOffset + 352, 0x7FFFFFFFu); }},
        {"warning items whose product wraps to 0",
         [rd](auto& b)
         {
             // Item size 16 times count 0x10000000 is exactly 2^32, which is 0 in 32 bits. A
             // length check on the wrapped product would let the huge count through.
             StoreU32(b.data() + rd + 390, 0x10);
             StoreU32(b.data() + rd + 394, 0x10000000u);
         }},
        {"warning items first size 20", [rd](auto& b) { StoreU32(b.data() + rd + 398, 20); }},
        {"warning item too small for its size field",
         [rd](auto& b) { StoreU32(b.data() + rd + 390, 3); }},
        {"formula items past the file",
         [formula](auto& b)
         {
             // In 32 bits this product comes out as only 256, so it also has to be computed in a
             // wider type to be seen as too large.
             StoreU32(b.data() + formula + 544, 0xFFFFFFF0u);
             StoreU32(b.data() + formula + 548, 0xFFFFFFF0u);
         }},
        {"formula item of one byte",
         [formula](auto& b)
         {
             // One item of one byte fits easily into the file, so a check of the length alone does
             // not catch it; the item size itself has to be refused.
             StoreU32(b.data() + formula + 544, 1);
             StoreU32(b.data() + formula + 548, 1);
         }},
        {"screen count past the file",
         [o](auto& b) { StoreU32(b.data() + o.vis + 14, 0x40000000u); }},
        {"control count past the file",
         [o](auto& b) { StoreU32(b.data() + o.firstScreen + 92, 0xFFFFFFFFu); }},
        {"control item of one byte", [o](auto& b) { StoreU32(b.data() + o.firstControl + 30, 1); }},
        {"control items whose product wraps",
         [o](auto& b)
         {
             // 4 * 0x40000001 is 2^32 + 4 and wraps to 4, a length that looks entirely plausible.
             // The sample case below works alike: 12 * 0x15555556 wraps to 8.
             StoreU32(b.data() + o.firstControl + 30, 4);
             StoreU32(b.data() + o.firstControl + 34, 0x40000001u);
         }},
        {"data header type 7", [o](auto& b) { StoreU32(b.data() + o.data, 7); }},
        {"sample product wraps in 32 bits",
         [o](auto& b) { StoreU32(b.data() + o.data + 448, 0x15555556u); }},
        {"sample count past the file", [o](auto& b) { StoreU32(b.data() + o.data + 448, 41); }},
        {"sample size too small", [o](auto& b) { StoreU32(b.data() + o.data + 444, 2); }},
        {"first sample size 13", [o](auto& b) { StoreU16(b.data() + o.data + 452, 13); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy, so the damage of one never reaches the next.
        auto bad = good;
        c.damage(bad);
        CFileStruct_FileHeader back;
        BuildLog(back, 5); // a previous content that must not survive
        EXPECT_EQ(ReadFromBytes(back, bad), 0);
        ExpectEmptyLog(back);
    }
}

TEST(LogFile, EveryTruncationFailsCleanly)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    // Three samples keep the file short, because the loop copies and reads it once for every
    // possible length.
    BuildLog(log, 3);
    const auto good = WriteToBytes(log, dir.File("a.vmr"));
    // Runs from the empty file to the one lacking just its last byte. No prefix may pass as a
    // complete log, not even one cut inside the last sample. ASSERT ends the test at the first bad
    // length and prints it.
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + n);
        CFileStruct_FileHeader back;
        ASSERT_EQ(ReadFromBytes(back, cut), 0) << n;
        ASSERT_EQ(back.DeviceTemplateHeader()->DeviceCount(), 0u) << n;
        ASSERT_EQ(back.DataHeader()->SampleCount(), 0u) << n;
    }
}

TEST(LogFile, TextsWithoutTerminatorAreCut)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    BuildLog(log, 0);
    auto bytes = WriteToBytes(log, dir.File("a.vmr"));
    // Fill the device's short name and its terminator slot, and the comment, with letters.
    for (std::size_t i = 0; i < 21; ++i)
        StoreU16(bytes.data() + kFirstDeviceOffset + 4 + 2 * i, u'Q');
    // The comment begins 14 bytes into the data header. Its 200 characters and the terminator slot
    // fill 402 bytes, the slot being at 14 + 2 * 200 = 414.
    const std::size_t data = log.ConfigurationSize();
    for (std::size_t i = 0; i < 201; ++i)
        StoreU16(bytes.data() + data + 14 + 2 * i, u'Z');
    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadFromBytes(back, bytes), 1);
    EXPECT_EQ(back.DeviceTemplateHeader()->GetDevice(0)->ShortName(), std::u16string(20, u'Q'));
    EXPECT_EQ(back.DataHeader()->Comment(), std::u16string(200, u'Z'));
    const auto rewritten = WriteToBytes(back, dir.File("b.vmr"));
    // The writer puts the terminator back: the name starts at byte 4 of the device and has 20
    // characters of two bytes, so its slot is at 4 + 40 = 44.
    EXPECT_EQ(LoadU16(rewritten.data() + kFirstDeviceOffset + 44), 0);
    EXPECT_EQ(LoadU16(rewritten.data() + data + 414), 0);
}

TEST(LogFile, SampleAreaIsReadInTenthsWithProgress)
{
    struct Case
    {
        std::uint32_t samples;
        // Expected number of progress calls. 85 samples are 1020 bytes and still come in one step,
        // so a small area is not split into tenths. With 1001 samples a chunk of 1201 bytes is no
        // multiple of 12, so chunks may end inside a sample.
        std::size_t steps;
    };
    // 600 bytes: one chunk; 12000 bytes: ten chunks of 1200; 12012 bytes: ten of 1201 and 2.
    const Case cases[] = {{50, 1}, {1000, 10}, {1001, 11}, {85, 1}};
    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        CFileStruct_FileHeader log;
        BuildLog(log, c.samples);
        const auto bytes = WriteToBytes(log, dir.File("p.vmr"));
        RecordingUi ui;
        SetUserInterface(&ui);
        CFileStruct_FileHeader back;
        const int ok = ReadFromBytes(back, bytes);
        // Unregistered before the first ASSERT, which may leave the test early: ui is a local
        // object and the registered pointer would outlive it.
        SetUserInterface(nullptr);
        ASSERT_EQ(ok, 1);
        // The exact count also guarantees that front and back below have an element to return.
        ASSERT_EQ(ui.percents.size(), c.steps);
        EXPECT_EQ(ui.ids.front(), 23501u);
        EXPECT_FLOAT_EQ(ui.percents.back(), 100.0f);
        EXPECT_EQ(back.DataHeader()->SampleCount(), c.samples);
    }
}

TEST(LogFile, SamplesWithSizeZeroReadAsNone)
{
    TempDir dir;
    CFileStruct_FileHeader log;
    const auto bytes0 = WriteToBytes(log, dir.File("a.vmr"));
    auto bytes = bytes0;
    const std::size_t data = log.ConfigurationSize();
    // The header now claims three samples of zero bytes each. They need no room in the file, so
    // the read succeeds, but the count is not taken over.
    StoreU32(bytes.data() + data + 448, 3);
    StoreU32(bytes.data() + data + 444, 0);
    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadFromBytes(back, bytes), 1);
    EXPECT_EQ(back.DataHeader()->SampleCount(), 0u);
}

TEST(LogFile, SaveNeverDestroysTheFileItReplaces)
{
    TempDir dir;
    const std::string path = dir.File("keep.vmr");
    CFileStruct_FileHeader log;
    BuildLog(log, 20);
    ASSERT_EQ(WriteLogFile(log, path), 1);
    const auto before = ReadAll(path);

    // A control whose item size is not 4 can be read but not written: the save fails midway.
    auto bad = before;
    const Offsets o = OffsetsOf(log);
    // Two items of 2 bytes take 4 bytes together, and the item's own leading size is set to the
    // same 2, so the file can still be read.
    StoreU32(bad.data() + o.firstControl + 30, 2);
    StoreU32(bad.data() + o.firstControl + 34, 2);
    StoreU16(bad.data() + o.firstControl + 38, 2);
    CFileStruct_FileHeader odd;
    // The read has to succeed first; otherwise the failed save below would say nothing about the
    // writer.
    ASSERT_EQ(ReadFromBytes(odd, bad), 1);
    EXPECT_EQ(WriteLogFile(odd, path), 0);
    // The failed save was aimed at the existing file, which must keep its old content byte for
    // byte.
    EXPECT_EQ(ReadAll(path), before);
    // No temporary is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
    // A save into a folder that does not exist fails without creating anything.
    EXPECT_EQ(WriteLogFile(log, dir.File("missing/x.vmr")), 0);
    // A good save replaces the file.
    log.DataHeader()->SetComment(u"neu");
    ASSERT_EQ(WriteLogFile(log, path), 1);
    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadLogFile(back, path), 1);
    EXPECT_EQ(back.DataHeader()->Comment(), u"neu");
}
