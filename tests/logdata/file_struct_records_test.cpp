/*
 * Moves the log's binary record classes through bytes and checks what comes out. A record is
 * filled in, written to a file in a temporary directory, loaded as a byte vector, patched at fixed
 * offsets where a case needs it, and parsed again from memory. Bytes does the writing half and
 * ReadBack the reading half, so a test can alter the stored form between the two. Sizes and
 * offsets appear as literal numbers, so a layout change shows up as failures here. Later tests
 * leave the byte form and cover child lists, device queries, name lookups and text conversion.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LogFixture.h"
#include "device/PortHolder.h"
#include "support/TempDir.h"

using namespace logfixture;
using filestruct::LoadU16;
using filestruct::LoadU32;
using filestruct::StoreU16;
using filestruct::StoreU32;

namespace
{
// A record written to memory through a file and read back into a fresh one.
template <class T>
std::vector<std::uint8_t> Bytes(T& record, const TempDir& dir)
{
    // The file name is fixed, so a second call with the same directory reuses the path; callers
    // that need the earlier bytes keep the returned vector.
    const std::string path = dir.File("record.bin");
    {
        // The inner scope ends the stream's life before ReadAll opens the same path. Open reports
        // success as 0, while WriteRecord reports it as nonzero; either failure yields an empty
        // vector, which the callers' size or content checks then reject.
        CFileStructStream s;
        if (s.Open(path.c_str(), platform::File::kOpenCreateReadWrite) != 0)
            return {};
        if (!record.WriteRecord(&s))
            return {};
        s.Close();
    }
    return ReadAll(path);
}

// Parses a record straight from the vector and hands back ReadRecord's own result, 1 on success.
// Bytes left over after the record are not checked here, so a test that cares compares sizes
// itself.
template <class T>
int ReadBack(T& record, const std::vector<std::uint8_t>& bytes)
{
    CFileStructStream s;
    s.OpenMemory(bytes.data(), bytes.size());
    return record.ReadRecord(&s);
}

// A record class without a fixed part, for the base transfers.
class EmptyRecord : public CFileStructHierarchy
{
public:
    // Type code 99, size 0 and no buffer: the smallest setup with which the base class can be
    // constructed.
    EmptyRecord() { InitFixedPart(99, 0, nullptr); }
};
} // namespace

// The first four bytes of a range record hold its stored size. Whatever exceeds the 20 known bytes
// is a tail that has to be kept and written back.
TEST(Records, ExtraTailRules)
{
    struct Case
    {
        std::uint32_t stored;
        int result;
        std::uint32_t tail;
    };
    // The buffer is 26 bytes long. Stored 20 gives no tail, and 26 gives 26 - 20 = 6. Sizes 0 and
    // 19 are below the fixed part and 4000 is more than the buffer holds, so those reads fail and
    // leave the record at its plain 20 bytes.
    const Case cases[] = {{20, 1, 0}, {26, 1, 6}, {0, 0, 0}, {19, 0, 0}, {4000, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        std::vector<std::uint8_t> bytes(26, 0);
        StoreU32(bytes.data(), c.stored);
        // Distinct values 20 to 25 in the tail make a lost or shifted byte visible in the
        // comparison below.
        for (int i = 20; i < 26; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        CFileStruct_RangeRecord range;
        EXPECT_EQ(ReadBack(range, bytes), c.result);
        EXPECT_EQ(range.ExtraSize(), c.tail);
        EXPECT_EQ(range.GetOwnSize(), 20 + c.tail);
        // With a stored size of 20 the record would write only 20 bytes, which could not equal the
        // 26-byte input, so the round trip is compared only when there is a tail.
        if (c.tail)
        {
            TempDir dir;
            EXPECT_EQ(Bytes(range, dir), bytes);
        }
    }
}

// Copying a fixed part between records must refuse wrong sizes and must not import a child count
// that the target cannot back with children.
TEST(Records, FixedPartCopiesCheckSizesAndKeepCountsTrue)
{
    CFileStruct_RangeRecord range;
    range.SetMin(2.5f);
    // One byte short of the 20 needed. The 0xAA fill shows that a refused copy leaves the start of
    // the destination alone.
    std::uint8_t small[19];
    std::memset(small, 0xAA, sizeof small);
    EXPECT_EQ(range.CopyFixedPartTo(small, sizeof small), 0);
    EXPECT_EQ(small[0], 0xAA);
    std::uint8_t full[20];
    ASSERT_EQ(range.CopyFixedPartTo(full, sizeof full), 1);
    CFileStruct_RangeRecord other;
    EXPECT_EQ(other.CopyFixedPartFrom(full, 19), 0);
    EXPECT_EQ(other.CopyFixedPartFrom(nullptr, 20), 0);
    ASSERT_EQ(other.CopyFixedPartFrom(full, 20), 1);
    EXPECT_FLOAT_EQ(other.Min(), 2.5f);

    // A device's fixed part copied onto one with no parameters keeps the count of its own
    // children, so that what it writes agrees with what it owns.
    CFileStruct_FileHeader log;
    BuildLog(log, 0);
    CFileStruct_DeviceRecord* d = log.DeviceTemplateHeader()->GetDevice(0);
    std::vector<std::uint8_t> fixed(d->GetFixedSize());
    ASSERT_EQ(d->CopyFixedPartTo(fixed.data(), fixed.size()), 1);
    CFileStruct_DeviceRecord copy;
    ASSERT_EQ(copy.CopyFixedPartFrom(fixed.data(), fixed.size()), 1);
    EXPECT_EQ(copy.ShortName(), u"Rq-8");
    EXPECT_EQ(copy.ParameterCount(), 0u);
    TempDir dir;
    const auto bytes = Bytes(copy, dir);
    // 356 bytes is the device's fixed part alone. Had the source's parameter count been copied
    // too, the record would announce parameters that these bytes do not contain, and reading it
    // back could not be relied on.
    ASSERT_EQ(bytes.size(), 356u);
    CFileStruct_DeviceRecord back;
    EXPECT_EQ(ReadBack(back, bytes), 1);

    // The same for the warning items of a render detail.
    CFileStruct_RenderDetailRecord* source = d->GetParameter(0)->RenderDetail();
    std::vector<std::uint8_t> rdFixed(source->GetFixedSize());
    source->CopyFixedPartTo(rdFixed.data(), rdFixed.size());
    CFileStruct_RenderDetailRecord target;
    ASSERT_EQ(target.CopyFixedPartFrom(rdFixed.data(), rdFixed.size()), 1);
    EXPECT_EQ(target.WarningItemCount(), 0u);
    // The computed tree size has to match the bytes really written, which fails if a count or item
    // size disagrees with the items owned.
    EXPECT_EQ(target.GetTreeSize(), Bytes(target, dir).size());
}

// A size of zero counts as a successful transfer that leaves the stream where it was: the single
// byte is still there afterwards. A null stream is refused even though there is nothing to
// transfer.
TEST(Records, RecordWithoutFixedPartTransfersNothing)
{
    EmptyRecord r;
    CFileStructStream s;
    const std::uint8_t one = 1;
    s.OpenMemory(&one, 1);
    EXPECT_EQ(r.ReadFixedPart(&s), 1);
    EXPECT_EQ(s.Remaining(), 1u);
    EXPECT_EQ(r.WriteFixedPart(&s), 1);
    EXPECT_EQ(r.ReadFixedPart(nullptr), 0);
    EXPECT_EQ(r.GetOwnSize(), 0u);
    EXPECT_EQ(r.GetTypeCode(), 99);
}

// Each device gets its creation index as its port, so the port tells which device sits at an index
// after removals.
TEST(Records, ChildListsGrowAndShrink)
{
    CFileStruct_DeviceTemplateHeader h;
    for (int i = 0; i < 13; ++i)
    {
        auto* d = new CFileStruct_DeviceRecord;
        d->SetComPort(i);
        ASSERT_EQ(h.AddDevice(d), 1);
    }
    EXPECT_EQ(h.DeviceCount(), 13u);
    ASSERT_EQ(h.RemoveDevice(12), 1);
    EXPECT_EQ(h.DeviceCount(), 12u);
    EXPECT_EQ(h.GetDevice(11)->ComPort(), 11);
    EXPECT_EQ(h.GetDevice(12), nullptr);
    // Removing the first entry moves the others down: index 0 now holds port 1 and index 1 holds
    // port 2. With 11 devices left, index 11 is one past the end and its removal is refused.
    ASSERT_EQ(h.RemoveDevice(0), 1);
    EXPECT_EQ(h.GetDevice(0)->ComPort(), 1);
    EXPECT_EQ(h.GetDevice(1)->ComPort(), 2);
    EXPECT_EQ(h.RemoveDevice(11), 0);
    CFileStruct_DeviceRecord* none = nullptr;
    EXPECT_EQ(h.AddDevice(none), 0);
    // A negative count is refused and leaves the 11 devices in place, whereas a count of 0 is
    // valid and empties the list.
    EXPECT_EQ(h.CreateDevices(-1), 0);
    EXPECT_EQ(h.DeviceCount(), 11u);
    EXPECT_EQ(h.CreateDevices(0), 1);
    EXPECT_EQ(h.DeviceCount(), 0u);
    EXPECT_EQ(h.GetDevice(0), nullptr);
    ASSERT_EQ(h.CreateDevices(3), 1);
    EXPECT_EQ(h.GetDevice(2)->ConfigByte(), -1);

    CFileStruct_ScreenRecord screen;
    screen.CreateControls(3);
    CFileStruct_VisCtrlRecord* a = screen.GetControl(0);
    CFileStruct_VisCtrlRecord* b = screen.GetControl(2);
    // Swaps two controls. SetControl must not delete the control it displaces, because a is put
    // back by the next call. Between the two calls b occupies slots 0 and 2 at once, so the pair
    // belongs together.
    ASSERT_EQ(screen.SetControl(0, b), 1);
    ASSERT_EQ(screen.SetControl(2, a), 1);
    EXPECT_EQ(screen.GetControl(0), b);
    EXPECT_EQ(screen.SetControl(3, a), 0);
    // Dropping the middle control moves a from index 2 to index 1.
    ASSERT_EQ(screen.RemoveControl(1), 1);
    EXPECT_EQ(screen.ControlCount(), 2u);
    EXPECT_EQ(screen.GetControl(1), a);
}

// A newly built record already carries its own size at the front. Device, parameter, render detail
// and remap records store it as 32 bits, while formula, screen and control records use 16, so the
// load width has to match the class.
TEST(Records, ResetStates)
{
    CFileStruct_DeviceRecord d;
    EXPECT_EQ(d.GetOwnSize(), 356u);
    EXPECT_EQ(d.ConfigByte(), -1);
    EXPECT_EQ(d.State(), 0);
    EXPECT_EQ(d.ParameterCount(), 0u);
    EXPECT_EQ(LoadU32(d.FixedPart()), 356u);
    CFileStruct_ParameterRecord p;
    EXPECT_EQ(LoadU32(p.FixedPart()), 320u);
    // A new parameter comes with its render detail, which in turn has its remap and formula
    // records, so these can be used without creating them first.
    ASSERT_NE(p.RenderDetail(), nullptr);
    EXPECT_EQ(LoadU32(p.RenderDetail()->FixedPart()), 398u);
    EXPECT_EQ(p.RenderDetail()->WarningItemSize(), 0u);
    EXPECT_EQ(LoadU32(p.RenderDetail()->ReMap()->FixedPart()), 304u);
    EXPECT_EQ(LoadU16(p.RenderDetail()->Formula()->FixedPart()), 552u);
    CFileStruct_ScreenRecord s;
    EXPECT_EQ(LoadU16(s.FixedPart()), 96u);
    CFileStruct_VisCtrlRecord c;
    EXPECT_EQ(LoadU16(c.FixedPart()), 38u);
    EXPECT_NE(c.RenderDetail(), nullptr);
    EXPECT_EQ(c.GetItems(), nullptr);
    CFileStruct_MarkerHeader m;
    EXPECT_EQ(m.Marker(0), -1);
    EXPECT_EQ(m.Marker(499), -1);
    CFileStruct_FileHeader f;
    EXPECT_EQ(f.HeaderText().size(), 49u);
    // The text begins at offset 14 and its 49 characters take 98 bytes, so the terminator is the
    // 16-bit unit at offset 112.
    EXPECT_EQ(LoadU16(f.FixedPart() + 14 + 98), 0);
}

// Fields that only mean something while the program runs must not come back from a file, even if
// the stored bytes contain values for them.
TEST(Records, DeviceReadClearsRunTimeFieldsAndForcesTerminators)
{
    TempDir dir;
    CFileStruct_DeviceRecord d;
    d.SetShortName(u"ABC");
    d.SetConfigByte(77);
    d.SetPortHolder(new PortHolder);
    auto bytes = Bytes(d, dir);
    ASSERT_EQ(bytes.size(), 356u);
    EXPECT_EQ(LoadU32(bytes.data() + 344), 0u); // the live connection is never stored
    // A nonzero value is planted where the connection is kept, to show that reading clears it
    // rather than trusting the file.
    StoreU32(bytes.data() + 344, 0xDEADBEEF);
    // Fills the whole name slot, 21 units from offset 4, including the terminator's place at 4 + 2
    // * 20 = 44. The reader has to put the zero back, which leaves a 20-character name.
    for (std::size_t i = 0; i < 21; ++i)
        StoreU16(bytes.data() + 4 + 2 * i, u'N');
    CFileStruct_DeviceRecord back;
    ASSERT_EQ(ReadBack(back, bytes), 1);
    EXPECT_EQ(back.ConfigByte(), -1);
    EXPECT_EQ(back.GetPortHolder(), nullptr);
    EXPECT_EQ(back.ShortName(), std::u16string(20, u'N'));
    EXPECT_EQ(LoadU16(back.FixedPart() + 44), 0);
    EXPECT_EQ(LoadU32(back.FixedPart() + 344), 0u);
}

// A control's type is stored twice: a type at offset 2 and an extended byte at offset 23 for types
// that are replaced there by another one.
TEST(Records, ControlTypesAreEncodedForOlderReaders)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t stored;
        std::uint8_t extended;
        std::int32_t readBack;
        std::uint8_t overlayAfter;
    };
    // Type 12 is stored as 11 with extended byte 12, and reads back as 12 with its two overlays.
    // Type 7 is stored as 6 with extended byte 7, but reads back as 6 and loses its overlays; type
    // 2 behaves the same way.
    const Case cases[] = {
        {1, 1, 0, 1, 2},    {6, 6, 0, 6, 2},    {11, 11, 0, 11, 2}, {12, 11, 12, 12, 2},
        {16, 16, 0, 16, 2}, {17, 17, 0, 17, 2}, {7, 6, 7, 6, 0},    {2, 6, 2, 6, 0},
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CFileStruct_VisCtrlRecord ctrl;
        ctrl.SetControlType(c.type);
        ctrl.SetOverlayCount(2);
        const auto bytes = Bytes(ctrl, dir);
        ASSERT_EQ(bytes.size(), 38u);
        EXPECT_EQ(static_cast<std::int32_t>(LoadU32(bytes.data() + 2)), c.stored);
        EXPECT_EQ(bytes[23], c.extended);
        EXPECT_EQ(ctrl.ControlType(), c.type); // memory keeps the real type
        CFileStruct_VisCtrlRecord back;
        ASSERT_EQ(ReadBack(back, bytes), 1);
        EXPECT_EQ(back.ControlType(), c.readBack);
        EXPECT_EQ(back.OverlayCount(), c.overlayAfter);
    }
    // A stored type 3 without an extended byte reads as a gauge.
    std::vector<std::uint8_t> raw(38, 0);
    StoreU16(raw.data(), 38);
    StoreU32(raw.data() + 2, 3);
    CFileStruct_VisCtrlRecord back;
    ASSERT_EQ(ReadBack(back, raw), 1);
    EXPECT_EQ(back.ControlType(), 6);
}

TEST(Records, ItemsAreCheckedAgainstTheirSize)
{
    TempDir dir;
    // Formula items: size 8, three of them, read and written back as they are.
    CFileStruct_FormulaRecord f;
    std::uint8_t items[24];
    for (int i = 0; i < 24; ++i)
        items[i] = static_cast<std::uint8_t>(100 + i);
    // Every item begins with its own 16-bit size, so the first two bytes of each 8-byte item are
    // overwritten with 8.
    for (int i = 0; i < 3; ++i)
        StoreU16(items + 8 * i, 8);
    ASSERT_EQ(f.SetItems(items, 3, 8), 1);
    const auto bytes = Bytes(f, dir);
    ASSERT_EQ(bytes.size(), 552u + 24u);
    CFileStruct_FormulaRecord back;
    ASSERT_EQ(ReadBack(back, bytes), 1);
    EXPECT_EQ(back.ItemCount(), 3u);
    EXPECT_EQ(std::memcmp(back.ItemBytes().data(), items, 24), 0);
    auto* clone = back.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Bytes(*clone, dir), bytes);
    delete clone;

    // Warning items shorter than the known layout are kept but not interpreted.
    CFileStruct_RenderDetailRecord rd;
    rd.SetWarningItemSize(8);
    std::uint8_t shortItems[16] = {};
    EXPECT_EQ(rd.SetWarningItems(shortItems, 2), 0); // with a source the size must be 24
    rd.ClearWarningItems();
    // Without a source the call still creates two items, which gives the record item bytes to
    // patch.
    ASSERT_EQ(rd.SetWarningItems(nullptr, 2), 1);
    auto rdBytes = Bytes(rd, dir);
    // Offset 398 is the first position past the fixed part. With 8 stored there, item 0 cannot be
    // fetched as a WarningRangeItem, yet the tree size still accounts for all the bytes read.
    StoreU32(rdBytes.data() + 398, 8);
    CFileStruct_RenderDetailRecord rdBack;
    ASSERT_EQ(ReadBack(rdBack, rdBytes), 1);
    WarningRangeItem w;
    EXPECT_EQ(rdBack.GetWarningItem(0, &w), 0);
    EXPECT_EQ(rdBack.GetTreeSize(), rdBytes.size());

    // Control items of 2 bytes hold no parameter id.
    CFileStruct_VisCtrlRecord c;
    auto cBytes = Bytes(c, dir);
    // Offset 30 holds the item size and offset 34 the item count. The single item inserted after
    // the 38-byte fixed part is two bytes long, just enough for its own size word.
    StoreU32(cBytes.data() + 30, 2);
    StoreU32(cBytes.data() + 34, 1);
    std::uint8_t two[2];
    StoreU16(two, 2);
    cBytes.insert(cBytes.begin() + 38, two, two + 2);
    CFileStruct_VisCtrlRecord cBack;
    ASSERT_EQ(ReadBack(cBack, cBytes), 1);
    VisCtrlParameterItem item;
    EXPECT_EQ(cBack.GetItem(0, &item), 0);
    CFileStruct_ScreenRecord screen;
    CFileStruct_VisCtrlRecord* owned = new CFileStruct_VisCtrlRecord;
    ASSERT_EQ(ReadBack(*owned, cBytes), 1);
    screen.AddControl(owned);
    WordArray ids;
    screen.CollectParameterIds(&ids);
    EXPECT_TRUE(ids.empty());
    // A control whose items are 2 bytes long does not accept a full-sized item.
    EXPECT_EQ(cBack.AddItem(&item), 0);
}

TEST(Records, CloneIsDeepAndKeepsTheTail)
{
    TempDir dir;
    auto* p = MakeParameter(2, 9, u"AFR", 0x123456);
    CFileStruct_RenderDetailRecord* rd = p->RenderDetail();
    // One 4-byte formula item, a size word and a value, gives the nested formula data that a
    // shallow clone would share or lose.
    std::uint8_t formulaItems[4];
    StoreU16(formulaItems, 4);
    StoreU16(formulaItems + 2, 0x7777);
    rd->Formula()->SetItems(formulaItems, 1, 4);
    auto bytes = Bytes(*rd, dir);
    // Make it a record with a 6-byte tail.
    bytes.insert(bytes.begin() + 398, 6, 0xEE);
    // The six bytes went in between the fixed part and the nested records, so the stored size must
    // grow to 404. Otherwise the reader would take the tail for the start of the next record.
    StoreU32(bytes.data(), 398 + 6);
    CFileStruct_RenderDetailRecord withTail;
    ASSERT_EQ(ReadBack(withTail, bytes), 1);
    CFileStruct_RenderDetailRecord* clone = withTail.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->ExtraSize(), 6u);
    EXPECT_NE(clone->ReMap(), withTail.ReMap());
    EXPECT_EQ(Bytes(*clone, dir), bytes);
    EXPECT_EQ(clone->GetTreeSize(), bytes.size());
    DeleteRenderDetailRecord(clone);

    CFileStruct_RenderDetailRecord* copy = nullptr;
    // The copy belongs to the caller, who deletes it.
    ASSERT_EQ(p->GetRenderDetailCopy(&copy, 1), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Colors(0), 0x123456u);
    delete copy;
    p->SetShown(0);
    // For a parameter that is not shown the call still returns 1 but sets the pointer to null, so
    // callers have to test the pointer and not just the result. The variable held the deleted
    // copy's address until then.
    ASSERT_EQ(p->GetRenderDetailCopy(&copy, 1), 1);
    EXPECT_EQ(copy, nullptr);
    delete p;
}

TEST(Records, SettersAndQueries)
{
    CFileStruct_DeviceRecord d;
    // An empty short name is ignored and the old one stays, while an empty unit name further down
    // does replace the old text.
    d.SetShortName(u"Alt");
    d.SetShortName(u"");
    EXPECT_EQ(d.ShortName(), u"Alt");
    d.SetLongName(std::u16string(130, u'x'));
    EXPECT_EQ(d.LongName(), std::u16string(120, u'x'));
    EXPECT_EQ(d.SetTypeCode(17), 0);
    EXPECT_EQ(d.SetTypeCode(16), 1);
    EXPECT_EQ(d.TypeCode(), 16);
    CFileStruct_RenderDetailRecord rd;
    rd.SetUnitName(u"bar");
    rd.SetUnitName(u"");
    EXPECT_EQ(rd.UnitName(), u"");

    const std::uint8_t block[300] = {1, 2, 3};
    // The call reports the 300 bytes it was given, but GetConfigBlock delivers 256, so its
    // destination must have room for that many. It copies for type 4 and returns 0 for type 2.
    EXPECT_EQ(d.SetConfigBlock(300, block), 300);
    std::uint8_t out[256];
    d.SetTypeCode(2);
    EXPECT_EQ(d.GetConfigBlock(out), 0);
    d.SetTypeCode(4);
    EXPECT_EQ(d.GetConfigBlock(out), 256);
    EXPECT_EQ(out[2], 3);

    struct LiveCase
    {
        std::int32_t type;
        int live;
        int command;
    };
    // Types 7 and 8 take commands without being live, so neither query can stand in for the other.
    const LiveCase live[] = {{0, 0, 0}, {1, 1, 1},  {4, 1, 1},  {5, 0, 0},  {7, 0, 1}, {8, 0, 1},
                             {9, 0, 0}, {10, 0, 0}, {11, 1, 1}, {15, 1, 1}, {16, 0, 0}};
    for (const auto& c : live)
    {
        d.SetTypeCode(c.type);
        EXPECT_EQ(d.IsLiveDevice(), c.live) << c.type;
        EXPECT_EQ(d.IsCommandDevice(), c.command) << c.type;
    }

    EXPECT_FLOAT_EQ(d.GetEngineCylinders(), 0.0f);
    auto* rpm = MakeParameter(3, 12, u"RPM", 0);
    d.AddParameter(rpm);
    // A scale factor of zero gives the same answer, 0, as having no matching parameter.
    rpm->RenderDetail()->SetScaleFactor(0.0f);
    EXPECT_FLOAT_EQ(d.GetEngineCylinders(), 0.0f);
    CFileStruct_ParameterRecord* got = nullptr;
    ASSERT_EQ(d.SetEngineCylinders(6.0f, &got), 1);
    EXPECT_EQ(got, rpm);
    EXPECT_FLOAT_EQ(d.GetEngineCylinders(), 6.0f);
    std::uint16_t id = 0;
    int index = -1;
    ASSERT_EQ(d.FindParameterByKind(&id, 3, &index), 1);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(d.FindParameterByKind(&id, 5, &index), 0);
}

TEST(Records, NameFunctions)
{
    struct KindCase
    {
        const char16_t* name;
        int kind;
    };
    // Case does not matter but the whole name must match: "afr" is kind 2, while "AF" and "USER3"
    // yield 0.
    const KindCase kinds[] = {{u"afr", 2},  {u"RPM", 3},   {u"Map", 4},   {u"EGT", 5}, {u"tps", 6},
                              {u"User", 7}, {u"USER2", 8}, {u"USER3", 0}, {u"", 0},    {u"AF", 0}};
    for (const auto& c : kinds)
        EXPECT_EQ(ParameterKindFromName(c.name), c.kind);
    int alt = 0;
    EXPECT_EQ(ParameterKindFromShortName(u"tp", &alt), 6);
    EXPECT_EQ(alt, 0);
    // "Iat" maps to kind 5, the kind that "EGT" has in the long-name table, and the flag set to 1
    // marks the difference. "TPS" is a long name, so the short-name lookup returns 0; the flag
    // pointer may be null there.
    EXPECT_EQ(ParameterKindFromShortName(u"Iat", &alt), 5);
    EXPECT_EQ(alt, 1);
    EXPECT_EQ(ParameterKindFromShortName(u"TPS", nullptr), 0);

    struct TagCase
    {
        const char16_t* name;
        int tagged;
    };
    // The tag is case-sensitive and needs at least one character before it, so "-rq7" alone does
    // not count. Text may follow it, as in "A-rq7 dev".
    const TagCase tags[] = {{u"X-rq7", 1}, {u"A-rq7 dev", 1}, {u"-rq7", 0},
                            {u"X-RQ7", 0}, {u"Xrq7-", 0},     {u"", 0}};
    for (const auto& c : tags)
        EXPECT_EQ(NameHasModelTag(c.name), c.tagged);
}

TEST(Records, DeviceListQueries)
{
    CFileStruct_FileHeader log;
    BuildLog(log, 0);
    CFileStruct_DeviceTemplateHeader* h = log.DeviceTemplateHeader();
    // Both devices get parameter id 5 on their first parameter: the first device's is found.
    h->GetDevice(0)->GetParameter(0)->SetParameterId(5);
    h->GetDevice(1)->GetParameter(0)->SetParameterId(5);
    CFileStruct_ParameterRecord* p = nullptr;
    ASSERT_EQ(h->FindParameterById(5, &p), 1);
    EXPECT_EQ(p, h->GetDevice(0)->GetParameter(0));
    CFileStruct_DeviceRecord* d = nullptr;
    int index = -1;
    ASSERT_EQ(h->FindDeviceByParameterId(4, &d, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(h->FindParameterById(77, &p), 0);

    WordArray connected;
    EXPECT_EQ(h->CountConnectedDevices(&connected), 1);
    EXPECT_EQ(connected, WordArray{0});

    std::vector<CFileStruct_DeviceRecord*> records;
    WordArray indexes;
    const WordArray types{16};
    const WordArray states{0, 1};
    // A device must match both lists, type and state, to be collected; only device 1 has type 16.
    ASSERT_EQ(h->CollectDevices(&records, &indexes, &types, &states), 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], h->GetDevice(1));
    EXPECT_EQ(h->CollectDevices(nullptr, &indexes, &types, &states), 0);

    // Device 0 is native; device 1 (type 16) is tagged "X-rq7a": its kind 2 parameter is known,
    // its kind 30 parameter named "RPM" is known by its name.
    h->GetDevice(1)->GetParameter(1)->SetShortName(u"Foo");
    WordArray known, others;
    EXPECT_EQ(h->ClassifyParameterIds(&known, &others), 1);
    // Id 5 sits on both devices but is listed once. The result is 1 while some id remains unknown,
    // here 4, and becomes 0 once that parameter is renamed to "rpm".
    EXPECT_EQ(known, (WordArray{5, 2}));
    EXPECT_EQ(others, WordArray{4});
    h->GetDevice(1)->GetParameter(1)->SetShortName(u"rpm");
    EXPECT_EQ(h->ClassifyParameterIds(&known, &others), 0);

    WordArray screens;
    EXPECT_EQ(log.VisHeader()->CollectScreensOfType(&screens, 2), 1);
    EXPECT_EQ(screens, WordArray{1});
}

TEST(Records, DevicePortsGoThroughTheirHolders)
{
    CFileStruct_DeviceTemplateHeader h;
    h.CreateDevices(3);
    for (int i = 0; i < 3; ++i)
        h.GetDevice(i)->SetComPort(5);
    EXPECT_EQ(h.FindOtherDeviceOnPort(0, 5), -1); // no holder: no open port
    auto* holder = new PortHolder;
    holder->deviceType = 3;
    h.GetDevice(2)->SetPortHolder(holder);
    // Only device 2 has a holder, and the calls cope with the two devices that have none. Closing
    // the ports leaves the holder attached to its device.
    EXPECT_EQ(h.ReopenDevicePorts(), 1);
    EXPECT_EQ(h.CloseDevicePorts(), 1);
    EXPECT_EQ(h.GetDevice(2)->GetPortHolder(), holder);
    // Reset deletes the holder.
    h.GetDevice(2)->ResetRecord();
    EXPECT_EQ(h.GetDevice(2)->GetPortHolder(), nullptr);
}

TEST(Records, TextSlotsAndUtf8Conversions)
{
    struct Case
    {
        const char* utf8;
        std::u16string utf16;
    };
    // Each pair is converted in both directions. The last one turns four UTF-8 bytes into a
    // surrogate pair, two UTF-16 units for one character.
    const Case cases[] = {{"Ölstand", u"Ölstand"},
                          {"", u""},
                          {"\xE2\x82\xAC 5", u"€ 5"},
                          {"\xF0\x9F\x98\x80", u"\U0001F600"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(filestruct::Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(filestruct::Utf16ToUtf8(c.utf16), c.utf8);
    }
    // Broken sequences become replacement characters instead of reading past the text.
    EXPECT_EQ(filestruct::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
    // 0xFF cannot begin a UTF-8 sequence, so it is replaced on its own.
    EXPECT_EQ(filestruct::Utf8ToUtf16("\xFF"), u"\uFFFD");

    // A slot keeps at most its characters and a terminator; the rest of it is zeroed.
    std::uint8_t slot[2 * 6];
    std::memset(slot, 0xCC, sizeof slot);
    // Five characters plus a terminator make six units, 12 bytes. "abcdefg" is cut to "abcde" and
    // the zero lands at offset 10.
    filestruct::StoreText(slot, 5, 6, u"abcdefg");
    EXPECT_EQ(filestruct::LoadText(slot, 5), u"abcde");
    EXPECT_EQ(LoadU16(slot + 10), 0);
    filestruct::StoreText(slot, 5, 6, u"xy");
    EXPECT_EQ(filestruct::LoadText(slot, 5), u"xy");
    // Offset 8 is the fifth unit, which held 'e' from the longer text; it must be zero now so that
    // no old text is left in the file.
    EXPECT_EQ(LoadU16(slot + 8), 0);
}
