// The window-free side of the connection dialog: the connection log, the type-change rules and
// the signals an upgrade adds, building the working copy with its ports, handing a port over,
// giving ports back on Cancel, the slot descriptions and the search summary.
#include "app/AppCore.h"
#include "common/Utf.h"
#include "device/ConnectionSlots.h"
#include "device/PortHolder.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

TEST(ConnectionLog, AppendsAsTheLogShowsIt)
{
    struct Case
    {
        std::string before;
        std::string text;
        std::string after;
    };
    // A leading line break is dropped when the log is empty. When the log already ends in a break
    // and the text starts with one, the older break turns into two spaces, so "x\r\n" and
    // "\r\nnext" give "x  \r\nnext" with no blank line between them.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"", "\r\nabc", "abc"},
        {"", "abc", "abc"},
        {"x\r\n", "\r\nnext", "x  \r\nnext"},
        {"x", "\r\nnext", "x\r\nnext"},
        {"x\r\n", "next", "x\r\nnext"},
        {"a", "b", "ab"},
    };
    for (const Case& c : cases)
    {
        std::string log = c.before;
        AppendConnectionLog(log, c.text);
        EXPECT_EQ(log, c.after) << "before '" << c.before << "' text '" << c.text << "'";
    }
}

TEST(ConnectionLog, KeepsTheLastFiveThousandBeyondSixThousand)
{
    // 5999 characters and one more make exactly 6000, which is still kept whole. Two more make
    // 6002, and the log becomes "..." followed by the last 5000 characters, 5003 in total.
    std::string log(5999, 'a');
    AppendConnectionLog(log, "b");
    EXPECT_EQ(log.size(), 6000u); // at the limit nothing is cut
    AppendConnectionLog(log, "cd");
    ASSERT_EQ(log.size(), 5003u);
    EXPECT_EQ(log.substr(0, 3), "...");
    EXPECT_EQ(log.substr(log.size() - 3), "bcd");
}

TEST(ConnectionLog, CountsCharactersNotBytesAndNeverCutsOneInHalf)
{
    // Two-byte and three-byte characters: the limits are characters, whatever their encoding.
    struct Case
    {
        std::string unit;
        std::size_t bytes;
    };
    const std::vector<Case> cases = {{"\xC3\x96", 2}, {"\xE2\x82\xAC", 3}};
    for (const Case& c : cases)
    {
        // Built from whole characters, so the log has 5999 characters but two or three times as
        // many bytes. A limit counted in bytes would cut it at the first append.
        std::string log;
        for (int i = 0; i < 5999; ++i)
            log += c.unit;
        AppendConnectionLog(log, "b");
        EXPECT_EQ(CodePointCount(log), 6000u) << c.bytes; // at the limit nothing is cut
        AppendConnectionLog(log, c.unit);
        ASSERT_TRUE(IsValidUtf8(log)) << c.bytes;
        EXPECT_EQ(CodePointCount(log), 5003u) << c.bytes;
        EXPECT_EQ(log.substr(0, 3), "...") << c.bytes;
        // The last two characters are the one-byte "b" and the unit appended after it, hence 1 +
        // bytes from the end.
        EXPECT_EQ(log.substr(log.size() - 1 - c.bytes), "b" + c.unit) << c.bytes;
        // The 5000 characters kept are 4999 units and the "b", with three dots in front: 3 + 9998
        // + 1 = 10002 bytes for two-byte units and 15001 for three-byte ones.
        EXPECT_EQ(log.size(), 3 + 4999 * c.bytes + 1) << c.bytes;
    }
}

TEST(TypeChangeRules, ClassifiesEveryPairAsTheRulesSay)
{
    struct Case
    {
        int oldType, newType;
        TypeChange expected;
    };
    // The ranking does not follow the numbers: 3 to 2 is an upgrade and 2 to 3 a downgrade, while
    // 1, 2 and 4 rise in that order. A pair with 0, 10 or 16 on either side is refused, so it must
    // not be treated as a downgrade.
    const std::vector<Case> cases = {
        {2, 2, TypeChange::Same},       {3, 2, TypeChange::Upgrade},
        {11, 4, TypeChange::Upgrade},   {15, 1, TypeChange::Upgrade},
        {3, 12, TypeChange::Upgrade},   {1, 2, TypeChange::Upgrade},
        {1, 4, TypeChange::Upgrade},    {2, 4, TypeChange::Upgrade},
        {2, 1, TypeChange::Downgrade},  {4, 1, TypeChange::Downgrade},
        {4, 2, TypeChange::Downgrade},  {2, 3, TypeChange::Downgrade},
        {4, 13, TypeChange::Downgrade}, {1, 11, TypeChange::Downgrade},
        {2, 0, TypeChange::Refused},    {10, 2, TypeChange::Refused},
        {0, 4, TypeChange::Refused},    {4, 16, TypeChange::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTypeChange(c.oldType, c.newType), c.expected)
            << c.oldType << " -> " << c.newType;
}

// Gives each test a core with two logs that have only their headers: the current log, which Add
// fills with devices, and the one that CConnectionSlots fills as its working copy.
class SlotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core.currentLog = new CLogFileHolder;
        m_core.connectionCopy = new CLogFileHolder;
        ASSERT_EQ(m_core.currentLog->CreateHeader(), 1);
        ASSERT_EQ(m_core.connectionCopy->CreateHeader(), 1);
    }

    CFileStruct_DeviceTemplateHeader* Current() const
    {
        return m_core.currentLog->Header()->DeviceTemplateHeader();
    }

    // A current device; with a port holder (no port object) when `holder`.
    CFileStruct_DeviceRecord* Add(int type, int state, int com, bool holder)
    {
        // The log may return no record for a type; a bare record with that type code then takes
        // its place, so Add works for the types the tests need.
        CFileStruct_DeviceRecord* d = m_core.currentLog->CreateDeviceRecord(type);
        if (!d)
        {
            d = new CFileStruct_DeviceRecord;
            d->SetTypeCode(type);
        }
        d->SetState(state);
        d->SetComPort(com);
        // Any value other than -1 will do: -1 is what a record shows once its port has been taken
        // away.
        d->SetConfigByte(5);
        if (holder)
        {
            auto* h = new PortHolder;
            h->deviceType = type;
            d->SetPortHolder(h);
            d->SetPollMode(1);
        }
        // The log keeps this very record, so a test can hold on to the pointer and see what later
        // steps do to the device.
        CFileStruct_DeviceRecord* kept = d;
        EXPECT_EQ(Current()->AddDevice(d), 1);
        return kept;
    }

    CVMRAppCore m_core;
};

TEST_F(SlotsTest, BuildsTheCopyFromLiveDevicesAndTakesTheirPorts)
{
    CFileStruct_DeviceRecord* a = Add(2, 0, 3, true);
    Add(10, 1, 4, false);                              // imported data: not a slot
    CFileStruct_DeviceRecord* b = Add(4, -1, 5, true); // not used
    CFileStruct_DeviceRecord* c = Add(11, 0, 6, true);
    // The holders are noted before the copy is built, because afterwards the current records have
    // none left to compare with.
    PortHolder* aHolder = a->GetPortHolder();
    PortHolder* cHolder = c->GetPortHolder();
    a->SetEngineCylinders(6.0f);

    CConnectionSlots slots(m_core);
    ASSERT_EQ(slots.BuildWorkingCopy(), 1);
    // Two of the four devices become slots: type 10 and the record with state -1 are passed over.
    // Slot 1 is therefore the fourth device, and slot numbers do not match device positions.
    ASSERT_EQ(slots.WorkingCount(), 2);
    CFileStruct_DeviceRecord* w0 = slots.Working(0);
    CFileStruct_DeviceRecord* w1 = slots.Working(1);
    EXPECT_EQ(w0->TypeCode(), 2);
    EXPECT_EQ(w0->ComPort(), 3);
    // The copy takes over the connection settings but not the signals.
    EXPECT_EQ(w0->ParameterCount(), 0u);
    EXPECT_EQ(w1->TypeCode(), 11);
    // The ports moved: the giving record keeps none and its configuration byte is -1.
    EXPECT_EQ(w0->GetPortHolder(), aHolder);
    EXPECT_EQ(w1->GetPortHolder(), cHolder);
    EXPECT_EQ(a->GetPortHolder(), nullptr);
    EXPECT_EQ(a->ConfigByte(), -1);
    EXPECT_EQ(c->GetPortHolder(), nullptr);
    // A device that was passed over keeps its port.
    EXPECT_NE(b->GetPortHolder(), nullptr);
    // The slots also note which holder they took, which is what lets Cancel recognise an unchanged
    // one.
    EXPECT_EQ(slots.takenOver[0], aHolder);
    EXPECT_FLOAT_EQ(slots.cylinders[0], 6.0f);
    // None was on: the first one is switched on.
    EXPECT_EQ(w0->State(), 1);
    EXPECT_EQ(w1->State(), 0);
    // An index outside the working copy gives null, on either side.
    EXPECT_EQ(slots.Working(2), nullptr);
    EXPECT_EQ(slots.Working(-1), nullptr);
}

TEST_F(SlotsTest, AnEmptyLogGivesOneTypeFourSlotOnComOne)
{
    // Nothing was added to the current log, so the slot comes from defaults. It is switched on at
    // once, as the first slot is whenever no other is on.
    CConnectionSlots slots(m_core);
    ASSERT_EQ(slots.BuildWorkingCopy(), 1);
    ASSERT_EQ(slots.WorkingCount(), 1);
    EXPECT_EQ(slots.Working(0)->TypeCode(), 4);
    EXPECT_EQ(slots.Working(0)->ComPort(), 1);
    EXPECT_EQ(slots.Working(0)->State(), 1);
}

TEST_F(SlotsTest, OnlyTwelveDevicesBecomeSlots)
{
    std::vector<CFileStruct_DeviceRecord*> devices;
    for (int i = 0; i < 14; ++i)
        devices.push_back(Add(2, 1, 20 + i, true));
    CConnectionSlots slots(m_core);
    ASSERT_EQ(slots.BuildWorkingCopy(), 1);
    EXPECT_EQ(slots.WorkingCount(), 12);
    // Index 11 is the twelfth and last device to become a slot; the two after it must keep their
    // ports, since no slot would use or return them.
    EXPECT_EQ(devices[11]->GetPortHolder(), nullptr);
    EXPECT_NE(devices[12]->GetPortHolder(), nullptr);
    EXPECT_NE(devices[13]->GetPortHolder(), nullptr);
}

TEST_F(SlotsTest, CancelGivesUnchangedHoldersBackAndMarksOthersForReopen)
{
    CFileStruct_DeviceRecord* a = Add(2, 1, 3, true);
    CFileStruct_DeviceRecord* b = Add(4, 1, 4, true);
    CFileStruct_DeviceRecord* c = Add(3, 1, 5, false);
    // Poll mode 0 is set so that the check after Cancel can show that this device was left alone.
    c->SetPollMode(0);
    PortHolder* aHolder = a->GetPortHolder();
    CConnectionSlots slots(m_core);
    ASSERT_EQ(slots.BuildWorkingCopy(), 1);
    // Slot 1 changed its port: the poll frees the taken-over holder (and opens anew).
    slots.portChanged[1] = 1;
    m_core.portTableTries = 1;
    slots.Working(1)->SetState(0); // no reopen in this poll
    CSampleCollector collector;
    collector.SetDeviceCount(3);
    // The collector gets its device count and begins a pass before a slot is polled with it.
    collector.BeginPass();
    slots.PollSlot(1, collector);
    EXPECT_EQ(slots.Working(1)->GetPortHolder(), nullptr);
    // Without this the slots would still hold a pointer to a deleted object, and GiveBackPorts
    // could hand it to the record.
    EXPECT_EQ(slots.takenOver[1], nullptr); // the freed holder is forgotten

    ASSERT_EQ(slots.GiveBackPorts(), 1);
    // Device a gets the same holder back and polls on in mode 1. Device b is on but its holder is
    // gone, so mode 4 marks it for reopening. Device c had no port to begin with and keeps mode 0.
    EXPECT_EQ(a->GetPortHolder(), aHolder);
    EXPECT_EQ(a->PollMode(), 1);
    EXPECT_EQ(b->GetPortHolder(), nullptr);
    EXPECT_EQ(b->PollMode(), 4);
    EXPECT_EQ(c->PollMode(), 0);
    // Giving the ports back also empties the working copy, so slot pointers fetched earlier must
    // not be used after it.
    EXPECT_EQ(slots.WorkingCount(), 0);
}

TEST_F(SlotsTest, HandOverMovesThePortOnceAndSettlesIt)
{
    CFileStruct_DeviceRecord* a = Add(2, 1, 3, true);
    CConnectionSlots slots(m_core);
    ASSERT_EQ(slots.BuildWorkingCopy(), 1);
    CFileStruct_DeviceRecord* w = slots.Working(0);
    PortHolder* h = w->GetPortHolder();
    // Values the current record does not have, so the checks show what moves along with the port:
    // the status does, and the giver's configuration byte becomes -1.
    w->SetPortStatus(42);
    w->SetConfigByte(7);
    CConnectionSlots::HandOverPort(*a, *w);
    EXPECT_EQ(a->GetPortHolder(), h);
    EXPECT_EQ(a->PortStatus(), 42);
    EXPECT_EQ(a->PollMode(), 1);
    EXPECT_EQ(w->GetPortHolder(), nullptr);
    EXPECT_EQ(w->ConfigByte(), -1);
    // Handing over again gives nothing more; an off device drops its port.
    CConnectionSlots::HandOverPort(*a, *w);
    // The source has no holder any more, and the target takes over just that. It ends up without a
    // port and, being on, in poll mode 4, so a port must be handed over only once.
    EXPECT_EQ(a->GetPortHolder(), nullptr);
    EXPECT_EQ(a->PollMode(), 4);
    a->SetState(0);
    // With the state at 0 and no port, settling gives mode 0 rather than 4: a device that is off
    // is not to be reopened.
    SettleDevicePort(a);
    EXPECT_EQ(a->PollMode(), 0);
}

TEST_F(SlotsTest, CuttingTheCopyForgetsTheCutHolders)
{
    Add(2, 1, 3, true);
    Add(2, 1, 4, true);
    CConnectionSlots slots(m_core);
    ASSERT_EQ(slots.BuildWorkingCopy(), 1);
    ASSERT_NE(slots.takenOver[1], nullptr);
    ASSERT_EQ(slots.ResizeWorkingCopy(1), 1);
    // The cut slot's record is gone together with its holder, so a pointer left here would be
    // stale on Cancel.
    EXPECT_EQ(slots.takenOver[1], nullptr);
    ASSERT_EQ(slots.ResizeWorkingCopy(3), 1);
    ASSERT_EQ(slots.WorkingCount(), 3);
    // Slots added by growing are type 4 like the default slot, but they start switched off.
    EXPECT_EQ(slots.Working(2)->TypeCode(), 4);
    EXPECT_EQ(slots.Working(2)->State(), 0);
}

TEST_F(SlotsTest, UpgradesAddTheMissingSignals)
{
    struct Case
    {
        int fromType, toType;
        std::vector<int> has;
        std::vector<int> added;
    };
    // Here the target type decides what is needed: kinds 2 to 7 for type 2, 2 to 8 for type 4 and
    // only 2 for type 12. Kinds already present are not added again, so 2 to 4 gains just 8. The
    // step from 4 to 2 adds nothing.
    const std::vector<Case> cases = {
        {3, 2, {2}, {3, 4, 5, 6, 7}},      {2, 4, {2, 3, 4, 5, 6, 7}, {8}},
        {3, 4, {}, {2, 3, 4, 5, 6, 7, 8}}, {3, 12, {}, {2}},
        {4, 2, {2, 3, 4, 5, 6, 7, 8}, {}},
    };
    for (const Case& c : cases)
    {
        CFileStruct_DeviceRecord* d = Add(c.fromType, 1, 3, false);
        // Creating the record may already have given it signals; they are removed so that the
        // row's list is exactly what the device starts with.
        d->DeleteAllParameters();
        for (int kind : c.has)
        {
            CFileStruct_ParameterRecord* p =
                CreateParameterRecord(m_core.currentLog->GetFreeParameterId(), kind, 0);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(d->AddParameter(p), 1);
        }
        // The kinds found before and after the call are compared, so the test sees what was really
        // added and does not rely on the returned count alone.
        std::vector<int> before;
        for (int k = 2; k <= 8; ++k)
            if (d->FindParameterByKind(nullptr, k, nullptr))
                before.push_back(k);
        const int n = AddParametersForType(*m_core.currentLog, *d, c.toType);
        std::vector<int> gained;
        for (int k = 2; k <= 8; ++k)
            if (d->FindParameterByKind(nullptr, k, nullptr) &&
                std::find(before.begin(), before.end(), k) == before.end())
                gained.push_back(k);
        EXPECT_EQ(gained, c.added) << c.fromType << " -> " << c.toType;
        EXPECT_EQ(n, static_cast<int>(c.added.size()));
    }
    // Every id is used once.
    WordArray ids;
    // The devices of all rows stay in the same log, so this also catches an id given to two
    // different devices.
    for (std::uint32_t i = 0; i < Current()->DeviceCount(); ++i)
        Current()->GetDevice(static_cast<int>(i))->CollectParameterIds(&ids);
    // Sorting puts equal ids side by side, which is what adjacent_find needs to see a duplicate.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(SlotsTest, DescribesEachSlotStateWithItsLamp)
{
    // Both devices use COM7, and the second has a holder without a port object, which must not
    // count as occupying the port.
    Add(2, 1, 7, false);
    Add(2, 1, 7, true);
    CConnectionSlots slots(m_core);
    ASSERT_EQ(slots.BuildWorkingCopy(), 1);
    struct Case
    {
        int state, portStatus, bytes, frames;
        unsigned text;
        SlotLamp lamp;
    };
    // The order of the rows matters, because the slot remembers earlier calls. 30 bytes without a
    // frame give an empty status at first and text 2636 only on the second call in a row. In the
    // first row state 0 wins, although 5 bytes and 5 frames are passed in.
    const std::vector<Case> cases = {
        {0, 0, 5, 5, 2631, SlotLamp::RedSteady},
        {1, 120, 120, 8, 2632, SlotLamp::GreenBlinking},
        {1, 0, 0, 0, 2635, SlotLamp::GreenSteady},
        {1, 30, 30, 0, 0, SlotLamp::RedFastBlink},    // first time: empty status
        {1, 30, 30, 0, 2636, SlotLamp::RedFastBlink}, // second time: unknown data
    };
    for (const Case& c : cases)
    {
        SlotDescription d = slots.DescribeSlot(0, c.state, c.portStatus, c.bytes, c.frames);
        EXPECT_EQ(d.lamp, c.lamp) << c.text;
        if (c.text == 0)
            EXPECT_TRUE(d.status.empty());
        else
        {
            const std::string_view format = res::LoadString(c.text);
            // Only the part before the first placeholder is compared, since the rest is filled in
            // with values.
            const std::string_view lead = format.substr(0, format.find('%'));
            EXPECT_EQ(d.status.substr(0, lead.size()), lead) << c.text;
            EXPECT_GT(d.status.size(), lead.size() - 1) << c.text;
        }
    }
    // A port that another slot holds (with a holder object but no open port it is free).
    SlotDescription closed = slots.DescribeSlot(0, 1, -1, -1, 0);
    EXPECT_EQ(closed.status, "COM Port kann nicht geöffnet werden: COM7");
    // The failure is counted for the slot, which the description does besides producing its text.
    EXPECT_EQ(slots.openFailures[0], 1);
    // Out-of-range slots are left alone.
    EXPECT_TRUE(slots.DescribeSlot(12, 1, -1, -1, 0).status.empty());
    EXPECT_TRUE(slots.DescribeSlot(-1, 1, -1, -1, 0).status.empty());
}

TEST(PortSearchSummary, ListsEachClassWithItsPorts)
{
    PortSearchResult r;
    // The four ports tested are one closed, two open without data and one detected. The unknown
    // class is left empty, and its line must end after the 0 with no arrow or port list.
    r.tested = 4;
    r.closed = {1};
    r.openWithoutData = {2, 9};
    r.detected = {12};
    const std::string s = FormatPortSearchSummary(r);
    EXPECT_NE(s.find("Com Ports getestet: 4\r\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Com Ports geschlossen: 1\r\n"), std::string::npos);
    EXPECT_NE(s.find("(keine Daten gelesen): 2   --->   COM2,  COM9"), std::string::npos) << s;
    EXPECT_NE(s.find("(unbekanntes Gerät)  : 0\r\n"), std::string::npos) << s;
    EXPECT_NE(s.find("entdeckt       : 1   --->   COM12"), std::string::npos) << s;
}

} // namespace
