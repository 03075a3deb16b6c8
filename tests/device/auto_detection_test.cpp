/*
 * Checks the parts of a detection step one at a time, without devices on the ports: bringing the
 * in-use list in line with the slots, deciding the type from samples, assigning probe records to
 * slots and asking for plots. Slots and probe records are built by hand in a log from
 * MakeCurrentLog, which most of these calls need in order to do anything. The last tests cover the
 * cases in which the timer and the scanner stop have nothing to do.
 */
#include "device/AutoDetection.h"

#include "AutoDetectRig.h"
#include "common/Utf.h"
#include "device/PortHolder.h"
#include "logdata/FileStructScreen.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace autodetect_test;

namespace
{

// What AddSlot gets for one slot. State 1 is connected and 0 disconnected. A slot of type 10 with
// state -1 is not live, nor is one of type 7 even with state 1. A port status of -1 marks a lost
// port.
struct SlotSpec
{
    int type;
    int state;
    int port;
    int portStatus = 0;
};

// ---- Bringing the in-use list in line with the slots -------------------------------------------

struct SyncCase
{
    const char* name;
    std::vector<SlotSpec> slots;
    std::vector<int> inUseBefore;
    std::vector<int> inUseAfter;
    std::vector<int> releasedToNotFound;
};

TEST(AutoDetectionTest, SyncBringsInUseListInLineWithLiveSlots)
{
    // Slots are gone through in order, and the first live one that names a port decides about it.
    // For port 33 the connected slot comes first, so the port is marked and the disconnected slot
    // after it changes nothing; for port 35 the order is reversed and the port is released.
    const std::vector<SyncCase> cases = {
        {"connected slot gets its port marked", {{4, 1, 30}}, {}, {30}, {}},
        {"disconnected slot gives its port back", {{4, 0, 31}}, {31}, {}, {31}},
        {"port without slot is released", {{4, 1, 30}}, {30, 32}, {30}, {32}},
        {"first slot with a port settles it", {{4, 1, 33}, {2, 0, 33}}, {}, {33}, {}},
        {"first slot settles also a release", {{4, 0, 35}, {2, 1, 35}}, {35}, {}, {35}},
        {"slot that is not live does not count",
         {{10, -1, 34}, {7, 1, 36}},
         {34, 36},
         {},
         {34, 36}},
        {"matching lists stay", {{4, 1, 37}, {11, 0, 38}}, {37}, {37}, {}},
    };
    for (const SyncCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVMRAppCore app;
        MakeCurrentLog(app);
        for (const SlotSpec& s : c.slots)
            ASSERT_NE(AddSlot(app, s.type, s.state, s.port), nullptr);
        for (int p : c.inUseBefore)
            ASSERT_EQ(app.MarkPortInUse(p, 0), 1);
        CAutoDetection detection(app);

        // The table is taken outside the call and the sync still succeeds, so it relies on its
        // caller for the lock.
        ASSERT_EQ(app.portTable.TryLock(), 1);
        EXPECT_EQ(detection.SyncPortListsWithDevices(), 1);
        app.portTable.Unlock();

        WordArray expected;
        for (int p : c.inUseAfter)
            expected.push_back(static_cast<std::uint16_t>(p));
        // The whole list is compared, so a port marked twice or in another order fails too.
        EXPECT_EQ(app.portTable.inUseList, expected);
        for (int p : c.releasedToNotFound)
        {
            EXPECT_TRUE(InList(app.portTable.notFoundList, p)) << p;
            // A released port may be listed only once, or it would be handled twice later.
            EXPECT_EQ(
                std::count(app.portTable.notFoundList.begin(), app.portTable.notFoundList.end(), p),
                1);
        }
        for (int p : c.inUseAfter)
            EXPECT_FALSE(InList(app.portTable.notFoundList, p)) << p;
    }
}

TEST(AutoDetectionTest, StepsNeedACurrentLogWithDeviceList)
{
    CVMRAppCore app;
    CAutoDetection detection(app);
    EXPECT_EQ(detection.SyncPortListsWithDevices(), 0);
    EXPECT_EQ(detection.RunAutoDetection(), 0);
    // A log without a header is a separate stage from no log at all; both have to end the calls
    // before they reach for the device list.
    app.currentLog = new CLogFileHolder; // no header
    EXPECT_EQ(detection.SyncPortListsWithDevices(), 0);
    EXPECT_EQ(detection.RunAutoDetection(), 0);
    CAutoDetection::ProbeRecords records;
    WordArray indexes;
    EXPECT_EQ(detection.AssignDetectedDevices(&records, &indexes), 0);
    // A missing list of ports and an empty one are both refused.
    EXPECT_EQ(detection.IdentifyDevicesOnPorts(nullptr, &records), 0);
    const WordArray none;
    EXPECT_EQ(detection.IdentifyDevicesOnPorts(&none, &records), 0);
}

// ---- Deciding the type -------------------------------------------------------------------------

TEST(AutoDetectionTest, TypeFollowsExhaustChannelAndSecondInput)
{
    struct Case
    {
        const char* name;
        std::vector<float> egt;
        std::vector<float> input2;
        std::size_t ports;
        bool withInput2Parameter;
        std::int32_t type;
    };
    // One exhaust sample of exactly 0 is enough, whatever the others say; 0.1 is not. Then one
    // second input sample above 0 gives 11 and none gives 3. In the first case 650, 0 has a zero
    // and 0, 2.5 a positive value, so the type is 11. Without a zero, with two ports or without
    // the input 2 signal it stays 4.
    const std::vector<Case> cases = {
        {"egt zero, input 2 positive", {650.0f, 0.0f}, {0.0f, 2.5f}, 1, true, 11},
        {"egt zero, input 2 never positive", {0.0f}, {0.0f, -1.0f}, 1, true, 3},
        {"egt zero, no input 2 sample", {0.0f}, {}, 1, true, 3},
        {"egt never zero", {650.0f, 0.1f}, {2.5f}, 1, true, 4},
        {"no egt sample", {}, {2.5f}, 1, true, 4},
        {"two ports probed", {0.0f}, {2.5f}, 2, true, 4},
        {"record without input 2 signal", {0.0f}, {2.5f}, 1, false, 4},
    };
    CVMRAppCore app;
    MakeCurrentLog(app);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh record, because one of them changes it. The record belongs to the
        // test and is not in the device list of the log.
        std::unique_ptr<CFileStruct_DeviceRecord> record(app.currentLog->CreateDeviceRecord(4));
        ASSERT_NE(record, nullptr);
        if (!c.withInput2Parameter)
        {
            int index = -1;
            ASSERT_EQ(record->FindParameterByKind(nullptr, 8, &index), 1);
            // Giving the signal another kind makes the search for kind 8 fail, which is how a
            // record without it looks to DecideDeviceType.
            record->GetParameter(index)->SetKind(7);
        }
        EXPECT_EQ(CAutoDetection::DecideDeviceType(*record, c.egt, c.input2, c.ports), c.type);
    }
}

// ---- Assigning detected devices to slots -------------------------------------------------------

// A detected probe record on the port without a port object (the assignment does not read it).
std::unique_ptr<CFileStruct_DeviceRecord> Probe(CVMRAppCore& app, int port, int type = 4)
{
    std::unique_ptr<CFileStruct_DeviceRecord> r(app.currentLog->CreateDeviceRecord(4));
    r->SetComPort(port);
    // 42 is used only to be recognised: finding it in a slot later proves that the status was
    // taken over from the probe.
    r->SetPortStatus(42);
    r->SetPollMode(1);
    if (type == 11)
    {
        // The type and the names are changed after the record was made, so its signals remain
        // those of a type 4 record.
        r->SetTypeCode(11);
        r->SetShortName(Utf8ToUtf16(res::LoadString(22931)));
        r->SetLongName(Utf8ToUtf16(res::LoadString(22954)));
    }
    return r;
}

TEST(AutoDetectionTest, DetectedDevicesGoToTheirSlotAFreeSlotOrANewOne)
{
    struct Case
    {
        const char* name;
        std::vector<SlotSpec> slots;
        std::vector<int> probePorts;
        std::vector<std::uint16_t> indexes;
        std::uint32_t deviceCountAfter;
    };
    // A slot on the same port comes before the first free one: port 41 goes to slot 1 although
    // slot 0 is free as well. A connected slot counts as free if its port is lost or it has no
    // port object. A slot that was just filled is not free for the next device, so 41 becomes a
    // new device after 40 took slot 0.
    const std::vector<Case> cases = {
        {"back on the port of its disconnected slot", {{2, 0, 40}, {4, 0, 41}}, {41}, {1}, 2},
        {"first free slot when no port matches", {{10, -1, 50}, {4, 0, 51}}, {40}, {1}, 2},
        {"connected slot that lost its port", {{4, 1, 50, -1}}, {40}, {0}, 1},
        {"connected slot without port object", {{4, 1, 50, 0}}, {40}, {0}, 1},
        {"no free slot: a new device", {{10, -1, 50}, {7, 1, 52}}, {40}, {2}, 3},
        {"slot that is not live is left", {{10, -1, 40}}, {40}, {1}, 2},
        {"one slot for one device", {{4, 0, 60}}, {40, 41}, {0, 1}, 2},
        {"empty log", {}, {40, 41}, {0, 1}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVMRAppCore app;
        MakeCurrentLog(app);
        for (const SlotSpec& s : c.slots)
            ASSERT_NE(AddSlot(app, s.type, s.state, s.port, s.portStatus), nullptr);
        CAutoDetection::ProbeRecords records;
        for (int p : c.probePorts)
            records.push_back(Probe(app, p));
        WordArray indexes;
        CAutoDetection detection(app);
        ASSERT_EQ(detection.AssignDetectedDevices(&records, &indexes), 1);
        EXPECT_EQ(indexes, c.indexes);
        EXPECT_EQ(Devices(app).DeviceCount(), c.deviceCountAfter);
        for (std::size_t i = 0; i < indexes.size(); ++i)
        {
            const CFileStruct_DeviceRecord* slot = Devices(app).GetDevice(indexes[i]);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->State(), 1);
            // The indexes come in the order of the probe records, so entry i belongs to probe port
            // i.
            EXPECT_EQ(slot->ComPort(), c.probePorts[i]);
            EXPECT_EQ(slot->PortStatus(), 42);
            EXPECT_EQ(slot->PollMode(), 4); // no port holder came with it
            EXPECT_EQ(slot->TypeCode(), 4);
            EXPECT_EQ(slot->ParameterCount(), 7u);
        }
    }
}

TEST(AutoDetectionTest, PlacedSlotTakesTypeNamesAndPortHolderAndKeepsItsSignals)
{
    CVMRAppCore app;
    MakeCurrentLog(app);
    CFileStruct_DeviceRecord* slot = AddSlot(app, 2, 0, 45);
    ASSERT_NE(slot, nullptr);
    // The ids are noted before the assignment, to compare them with those the slot has afterwards.
    WordArray slotIds;
    slot->CollectParameterIds(&slotIds);
    // The slot's old (closed) port object goes; the probe's comes.
    auto* oldHolder = new PortHolder;
    slot->SetPortHolder(oldHolder);

    CAutoDetection::ProbeRecords records;
    records.push_back(Probe(app, 45, 11));
    auto* holder = new PortHolder;
    holder->deviceType = 4;
    records[0]->SetPortHolder(holder);
    WordArray indexes;
    CAutoDetection detection(app);
    ASSERT_EQ(detection.AssignDetectedDevices(&records, &indexes), 1);
    ASSERT_EQ(indexes, WordArray{0});
    EXPECT_EQ(slot->GetPortHolder(), holder);
    // The port object has moved to the slot and the probe record has let go of it, or destroying
    // the record would take the port away from the slot.
    EXPECT_EQ(records[0]->GetPortHolder(), nullptr);
    EXPECT_EQ(slot->PollMode(), 1);
    EXPECT_EQ(slot->TypeCode(), 11);
    EXPECT_EQ(Utf16ToUtf8(slot->ShortName()), res::LoadString(22931));
    EXPECT_EQ(Utf16ToUtf8(slot->LongName()), res::LoadString(22954));
    WordArray idsAfter;
    slot->CollectParameterIds(&idsAfter);
    // Recorded samples name their signal by id, so new ids would cut the slot off from what it has
    // recorded so far.
    EXPECT_EQ(idsAfter, slotIds);
    records.clear(); // the probe record goes without the holder it gave away
    EXPECT_EQ(slot->GetPortHolder(), holder);
}

// ---- Plots for placed devices ------------------------------------------------------------------

TEST(AutoDetectionTest, PlotsOnlyForDevicesWithNothingShownAndNotOfTheOwnScreenTypes)
{
    CVMRAppCore app;
    MakeCurrentLog(app);
    RecordingUi ui(app);
    InstalledUi installed(ui);
    // A device already on the screens, then candidates of several types.
    CFileStruct_DeviceRecord* shown = AddSlot(app, 2, 1, 70);
    // The screens are made while this is the only slot, so nothing of the devices added below is
    // shown on them.
    ASSERT_EQ(app.currentLog->CreateDefaultScreens(1), 1);
    CFileStruct_VisHeader& vis = *app.currentLog->Header()->VisHeader();
    // Starting on screen 1 makes the change to screen 0 visible.
    vis.SetCurrentScreen(1);
    CFileStruct_DeviceRecord* fresh4 = AddSlot(app, 4, 1, 71);
    CFileStruct_DeviceRecord* fresh3 = AddSlot(app, 3, 1, 72);
    CFileStruct_DeviceRecord* fresh12 = AddSlot(app, 12, 1, 73);
    CFileStruct_DeviceRecord* fresh2 = AddSlot(app, 2, 1, 74);
    CAutoDetection detection(app);

    // No devices at all gives 0, while devices of which none needs a plot give 1 further down.
    EXPECT_EQ(detection.AddPlotsForDetectedDevices({}), 0);
    ASSERT_EQ(detection.AddPlotsForDetectedDevices(
                  {{shown, 0}, {fresh4, 1}, {fresh3, 2}, {fresh12, 3}, {fresh2, 4}}),
              1);
    ASSERT_EQ(ui.plotRequests.size(), 1u);
    // Device 0 is already shown, and devices 2 and 3 have the types 3 and 12, which get no plots
    // here. That leaves 1 and 4, in one request for both.
    EXPECT_EQ(ui.plotRequests[0], (std::vector<std::uint16_t>{1, 4}));
    EXPECT_EQ(vis.CurrentScreen(), 0);
    EXPECT_EQ(ui.menusDirty, 1);

    // Nothing to plot: no request, no menu rebuild.
    EXPECT_EQ(detection.AddPlotsForDetectedDevices({{shown, 0}, {fresh3, 2}}), 1);
    EXPECT_EQ(ui.plotRequests.size(), 1u);
    EXPECT_EQ(ui.menusDirty, 1);

    // A view whose visual manager is not active leaves the current screen alone.
    ui.plotsMadeScreenCurrent = false;
    vis.SetCurrentScreen(1);
    // The first request put nothing on the screens here, so the same device can be asked for
    // again. The menus are rebuilt even when the screen does not change.
    EXPECT_EQ(detection.AddPlotsForDetectedDevices({{fresh4, 1}}), 1);
    EXPECT_EQ(vis.CurrentScreen(), 1);
    EXPECT_EQ(ui.menusDirty, 2);
}

// ---- The scanner and the timer -----------------------------------------------------------------

TEST(AutoDetectionTest, StoppingWithoutScannerLeavesTheStopFlag)
{
    // With no scanner running there is nothing to signal, so either value has to survive and the
    // call still reports success.
    for (int flag : {0, 1})
    {
        CVMRAppCore app;
        app.scannerStopFlag = flag;
        CAutoDetection detection(app);
        EXPECT_EQ(detection.StopPortScanner(), 1);
        EXPECT_EQ(app.scannerStopFlag.load(), flag);
    }
}

TEST(AutoDetectionTest, TimerDoesNothingWhileSwitchedOffOrSuspended)
{
    CVMRAppCore app;
    MakeCurrentLog(app);
    CAutoDetection detection(app);
    // The port serves as a witness: a detection step would probe it and move it out of the sending
    // list.
    MarkSending(app, 200);
    // The fourth combination, switched on and not suspended, is left out because it would start
    // the scanner.
    for (auto [on, suspended] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 1}})
    {
        app.settings.prefs.AutoDetectDevices = on;
        app.settings.autoDetectSuspended = suspended;
        EXPECT_EQ(detection.OnAutoDetectionTimer(), 0);
        EXPECT_EQ(app.scannerThreadCount.load(), 0);
        EXPECT_TRUE(InList(app.portTable.sendingList, 200)); // no step ran
    }
}

} // namespace
