/*
 * Runs detection against simulated devices on test COM ports, from the sending list through
 * probing to slots in the log and samples in its data. A port gets into the sending list either
 * from the running scanner or directly through MarkSending; RunAutoDetection then probes it and
 * moves it to the in-use or the not-found list. The fixture shares one app, one detection object
 * and the simulators between its helpers, while tests with several independent cases build their
 * own app. An app whose step detected a device has a recording thread, which has to be stopped
 * before that app goes.
 */
#include "device/AutoDetection.h"

#include "AutoDetectRig.h"
#include "common/Utf.h"
#include "device/PortHolder.h"
#include "device/SerialPort.h"
#include "platform/Clock.h"
#include "res/StringTable.h"
#include "sim/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

using namespace autodetect_test;

namespace
{

// Looks at the condition first and sleeps 20 ms between tries. The last look after the time is up
// catches a condition that came true during the final sleep. The timeout does not interrupt a
// condition, so a slow detection step can run past it.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const std::uint32_t start = platform::TickCount();
    while (platform::TicksSince(start, platform::TickCount()) <
           static_cast<std::uint32_t>(timeoutMs))
    {
        if (condition())
            return true;
        platform::SleepMs(20);
    }
    return condition();
}

// Whether the condition holds, looked at with the port table held.
bool TableShows(CVMRAppCore& app, const std::function<bool(const CPortTable&)>& condition)
{
    // A table held by another thread counts as not showing the condition. Callers inside WaitUntil
    // simply look again on the next round.
    if (!app.portTable.TryLock())
        return false;
    const bool ok = condition(app.portTable);
    app.portTable.Unlock();
    return ok;
}

std::uint16_t IdOfKind(const CFileStruct_DeviceRecord& d, int kind)
{
    // The caller gets 0xFFFF if the search writes no id.
    std::uint16_t id = 0xFFFF;
    d.FindParameterByKind(&id, kind, nullptr);
    return id;
}

std::size_t RecordedSamples(CVMRAppCore& app, std::uint16_t id)
{
    // Needs a current log with a header, as none of these pointers is checked. The lock keeps the
    // recording thread from changing the data between reading the count and reading the samples.
    // The whole log is walked on each call, so the result is a total and not what came since the
    // last call.
    CFileStruct_DataHeader& data = *app.currentLog->Header()->DataHeader();
    std::size_t n = 0;
    data.Lock();
    const std::uint32_t count = data.SampleCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SingleValueRecord s{};
        if (data.GetSampleRecord(i, &s) && s.parameterId == id)
            ++n;
    }
    data.Unlock();
    return n;
}

// A device with a 17-byte frame whose exhaust channel reads 0 and whose second input is above 0.
sim::DeviceModel SecondInputModel()
{
    sim::DeviceModel m;
    sim::ModelForType(11, m);
    // The length is set after ModelForType has filled the model, so that call cannot overwrite it.
    m.frameLength = 17;
    return m;
}

sim::Measurements Values(int egt, int input2)
{
    // Only the two values that decide the device type vary between tests; the others are fixed.
    sim::Measurements v;
    v.afrTenths = 140;
    v.egt = egt;
    v.rpmPeriod = 1000;
    v.input2 = input2;
    return v;
}

// Reads away what a device sent before it was told to misbehave.
void DrainPort(int com)
{
    // Call this after the fault is set, or good frames keep coming in behind it. The pause lets
    // bytes still under way arrive, and the no-wait reads then empty the port until one returns
    // nothing. A failed open leaves only this helper, not the calling test.
    platform::SleepMs(100);
    SerialPort port;
    port.SetTimeout(SerialPort::kNoWait);
    ASSERT_EQ(port.Open("COM" + std::to_string(com)), 1);
    std::uint8_t bytes[256];
    int got = 0;
    do
    {
        got = 0;
        port.Read(bytes, sizeof bytes, got);
    } while (got > 0);
    // The port is closed again so that the detection step can open it.
    port.Close();
}

class AutoDetectionSerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::TestComPortDir();
        MakeCurrentLog(m_app);
        ShortenScannerTimings(m_app);
    }
    void TearDown() override
    {
        // Both threads end here, while the simulators, the detection object and the app they work
        // with still exist. Stopping is harmless in tests that never started a scanner.
        StopRecordingThread(m_app);
        m_detection.StopPortScanner();
    }

    sim::DeviceSimulator& Attach(const sim::DeviceModel& model, int com,
                                 const sim::Measurements& values)
    {
        // The simulators are held by pointer, so the returned reference stays valid when a later
        // Attach makes the vector grow. They live until the fixture goes.
        m_sims.push_back(std::make_unique<sim::DeviceSimulator>(model));
        sim::DeviceSimulator& s = *m_sims.back();
        // Values first: every frame the device ever sends carries them.
        s.SetValues(values);
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(s.Attach(com));
        return s;
    }
    sim::DeviceSimulator& Attach(int type, int com, const sim::Measurements& values)
    {
        sim::DeviceModel m;
        sim::ModelForType(type, m);
        return Attach(m, com, values);
    }
    // Runs detection steps as the timer would until one detects a device.
    int StepUntilDetected(int timeoutMs = 20000)
    {
        int result = 0;
        // The result keeps the value of the last step, so a 0 for the caller means that the time
        // ran out. Repeating is needed because a step gives up when the scanner happens to hold
        // the port table.
        WaitUntil([&] { return (result = m_detection.RunAutoDetection()) == 1; }, timeoutMs);
        return result;
    }
    CFileStruct_DeviceRecord* Slot(int i) { return Devices(m_app).GetDevice(i); }

    // The order of these members matters: the detection object refers to the app and is built
    // after it, and destruction runs backwards, simulators first and the app last.
    CVMRAppCore m_app;
    CAutoDetection m_detection{m_app};
    std::vector<std::unique_ptr<sim::DeviceSimulator>> m_sims;
};

TEST_F(AutoDetectionSerialTest, DevicesAppearingWhileTheScannerRunsAreAddedAndRecorded)
{
    m_app.settings.prefs.AutoDetectDevices = 1;
    // The first tick starts the scanner; later ticks run detection steps.
    EXPECT_EQ(m_detection.OnAutoDetectionTimer(), 0);
    EXPECT_EQ(m_app.scannerThreadCount.load(), 1);

    Attach(4, 5, Values(650, 0));
    // Waiting for the sending list first separates the two halves: the scanner has to find the
    // device by itself before a detection step may take it up.
    ASSERT_TRUE(WaitUntil(
        [&]
        { return TableShows(m_app, [](const CPortTable& t) { return InList(t.sendingList, 5); }); },
        20000));
    // A single tick would not do, as the scanner may hold the table at that moment and the step
    // then puts the port off.
    ASSERT_TRUE(WaitUntil([&] { return m_detection.OnAutoDetectionTimer() == 1; }, 20000));
    ASSERT_EQ(Devices(m_app).DeviceCount(), 1u);
    EXPECT_EQ(m_app.recordingThreadCount.load(), 1); // the step started a recording

    // This device joins while the first one is being recorded. Port 5 is in use by then, so port 6
    // is probed alone, and a single probed port with exhaust 0 and a positive second input gives
    // type 11.
    Attach(SecondInputModel(), 6, Values(0, 800));
    ASSERT_TRUE(WaitUntil(
        [&]
        { return TableShows(m_app, [](const CPortTable& t) { return InList(t.sendingList, 6); }); },
        20000));
    ASSERT_EQ(StepUntilDetected(), 1);
    ASSERT_EQ(Devices(m_app).DeviceCount(), 2u);

    struct Expected
    {
        int com;
        std::int32_t type;
        unsigned shortName;
    };
    // Port, type code and the string id of the short name, in slot order: the device found first
    // has slot 0.
    const Expected expected[] = {{5, 4, 22924}, {6, 11, 22931}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const CFileStruct_DeviceRecord* d = Slot(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ComPort(), expected[i].com);
        EXPECT_EQ(d->TypeCode(), expected[i].type);
        EXPECT_EQ(Utf16ToUtf8(d->ShortName()), res::LoadString(expected[i].shortName));
        EXPECT_EQ(d->State(), 1);
        ASSERT_NE(d->GetPortHolder(), nullptr);
        EXPECT_TRUE(HolderPortIsOpen(*d->GetPortHolder()));
        EXPECT_TRUE(TableShows(m_app, [&](const CPortTable& t)
                               { return InList(t.inUseList, expected[i].com); }));
    }
    // Both are recorded into the current log.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return RecordedSamples(m_app, IdOfKind(*Slot(0), 2)) >= 5 &&
                   RecordedSamples(m_app, IdOfKind(*Slot(1), 2)) >= 5;
        },
        20000));
    // Later steps leave the connected devices alone: nobody is added twice.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_detection.RunAutoDetection(), 0);
    EXPECT_EQ(Devices(m_app).DeviceCount(), 2u);

    // Switched off, the timer stops the scanner.
    m_app.settings.prefs.AutoDetectDevices = 0;
    EXPECT_EQ(m_detection.OnAutoDetectionTimer(), 0);
    // The count is read right after the call, so the timer has to wait for the scanner thread to
    // end and not merely ask it to.
    EXPECT_EQ(m_app.scannerThreadCount.load(), 0);
    EXPECT_EQ(m_app.scannerStopFlag.load(), 1);
}

TEST_F(AutoDetectionSerialTest, TypeOfADeviceProbedAloneOrWithOthers)
{
    struct Device
    {
        sim::DeviceModel model;
        sim::Measurements values;
        std::int32_t type;
        unsigned longName;
    };
    sim::DeviceModel wide, meter;
    sim::ModelForType(4, wide);
    sim::ModelForType(3, meter);
    // The last case puts together two devices that give 11 and 3 when probed alone. Probed in one
    // step, both get type 4, because the exhaust and second input values decide only when a single
    // port is probed.
    const std::vector<std::vector<Device>> cases = {
        {{wide, Values(650, 800), 4, 22947}},
        {{meter, Values(0, 0), 3, 22946}},
        {{SecondInputModel(), Values(0, 800), 11, 22954}},
        {{SecondInputModel(), Values(0, 800), 4, 22947}, {meter, Values(0, 0), 4, 22947}},
    };
    // The number runs on across the cases, so no case meets a port that an earlier simulator used.
    int com = 200;
    for (const auto& devices : cases)
    {
        SCOPED_TRACE(devices.size());
        CVMRAppCore app;
        MakeCurrentLog(app);
        std::vector<std::unique_ptr<sim::DeviceSimulator>> sims;
        for (const Device& d : devices)
        {
            sims.push_back(std::make_unique<sim::DeviceSimulator>(d.model));
            sims.back()->SetValues(d.values);
            ASSERT_TRUE(sims.back()->Attach(com));
            // Takes the place of a scanner run: the port goes straight into the sending list. All
            // ports of a case are marked before the step, so they are probed together.
            MarkSending(app, com++);
        }
        CAutoDetection detection(app);
        ASSERT_EQ(detection.RunAutoDetection(), 1);
        ASSERT_EQ(Devices(app).DeviceCount(), devices.size());
        for (std::size_t i = 0; i < devices.size(); ++i)
        {
            const CFileStruct_DeviceRecord* d = Devices(app).GetDevice(static_cast<int>(i));
            EXPECT_EQ(d->TypeCode(), devices[i].type) << i;
            EXPECT_EQ(Utf16ToUtf8(d->LongName()), res::LoadString(devices[i].longName)) << i;
        }
        // Detection started a recording in this local app, which TearDown does not know about. It
        // has to end before the app and its simulators go at the end of the round.
        StopRecordingThread(app);
    }
}

TEST_F(AutoDetectionSerialTest, PortsWithoutAnAnsweringDeviceAreReleased)
{
    struct Case
    {
        const char* name;
        std::function<void(sim::DeviceState&)> fault;
    };
    // 1 << 30 bad frames are more than the device can send during the test, so no good one
    // follows. An empty function means that no simulator is attached at all.
    const std::vector<Case> cases = {
        {"frames without sync", [](sim::DeviceState& s) { s.corruptFrames = 1 << 30; }},
        {"stopped streaming", [](sim::DeviceState& s) { s.streaming = false; }},
        {"no device at all", nullptr},
    };
    int com = 210;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<sim::DeviceSimulator> device;
        if (c.fault)
        {
            device = std::make_unique<sim::DeviceSimulator>(4);
            ASSERT_TRUE(device->Attach(com));
            device->WithState(c.fault);
            // The device worked for a moment before the fault was set. Good frames left in the
            // port would let the probe succeed.
            DrainPort(com);
        }
        MarkSending(m_app, com);
        EXPECT_EQ(m_detection.RunAutoDetection(), 0);
        EXPECT_EQ(Devices(m_app).DeviceCount(), 0u);
        EXPECT_EQ(m_app.recordingThreadCount.load(), 0);
        // The port has to leave the sending list as well as turn up as not found, or each later
        // step would probe it again.
        EXPECT_TRUE(TableShows(m_app,
                               [com](const CPortTable& t)
                               {
                                   return InList(t.notFoundList, com) &&
                                          !InList(t.sendingList, com) && !InList(t.inUseList, com);
                               }));
        ++com;
    }
}

TEST_F(AutoDetectionSerialTest, PortsOfTheLogsDevicesAreLeftAlone)
{
    // A device of the log, connected and read, whose last pass happened to read nothing.
    Attach(2, 220, Values(650, 0));
    // Three slots stand ready before the step: 0 is connected with an open port, 1 is connected
    // but its port status is -1, and 2 is disconnected and remembers port 223.
    CFileStruct_DeviceRecord* own = AddSlot(m_app, 2, 1, 220);
    int status = -1;
    PortHolder* holder = m_app.OpenDevicePort(220, 2, &status, 0, 0);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(status, 0);
    own->SetPortHolder(holder);
    own->SetPollMode(1);
    // A slot whose port is gone (its device moved elsewhere).
    CFileStruct_DeviceRecord* lost = AddSlot(m_app, 4, 1, 221, -1);
    // A slot whose device comes back on its port.
    CFileStruct_DeviceRecord* away = AddSlot(m_app, 4, 0, 223);

    // The own port shows up as sending (as after a stale probe), beside two new devices.
    Attach(4, 222, Values(650, 0));
    Attach(4, 223, Values(650, 0));
    Attach(4, 224, Values(650, 0));
    // Opening the port marked it as in use. It is released and then marked as sending to get a
    // list that contradicts the slot, which the step has to put right before it probes.
    ASSERT_EQ(m_app.ReleasePort(220, 0), 1);
    for (int p : {220, 222, 223, 224})
        MarkSending(m_app, p);

    // Port 220 is left out, which leaves three devices. 223 goes to the slot that remembers that
    // port, 222 to the lost slot as the first free one, and 224 finds no slot left and becomes
    // device 3.
    ASSERT_EQ(m_detection.RunAutoDetection(), 1);
    // The own device keeps its port object; no second device was made for its port.
    EXPECT_EQ(own->GetPortHolder(), holder);
    EXPECT_EQ(own->ComPort(), 220);
    EXPECT_EQ(away->ComPort(), 223);
    EXPECT_EQ(away->State(), 1);
    EXPECT_EQ(lost->ComPort(), 222); // the lost slot took the first new device
    ASSERT_EQ(Devices(m_app).DeviceCount(), 4u);
    EXPECT_EQ(Slot(3)->ComPort(), 224);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(Slot(i)->ComPort(), Slot(j)->ComPort());
    EXPECT_TRUE(TableShows(m_app,
                           [](const CPortTable& t)
                           {
                               return InList(t.inUseList, 220) && InList(t.inUseList, 222) &&
                                      InList(t.inUseList, 223) && InList(t.inUseList, 224) &&
                                      t.sendingList.empty();
                           }));
    // The next step gives the lost slot's old port back to the scanner.
    EXPECT_EQ(m_detection.RunAutoDetection(), 0);
    EXPECT_TRUE(TableShows(m_app, [](const CPortTable& t)
                           { return InList(t.notFoundList, 221) && !InList(t.inUseList, 221); }));
    EXPECT_EQ(Devices(m_app).DeviceCount(), 4u);
}

TEST_F(AutoDetectionSerialTest, TableIsHeldFromSnapshotToAssignmentAndABusyTableDefers)
{
    RecordingUi ui(m_app);
    InstalledUi installed(ui);
    Attach(4, 230, Values(650, 0));
    MarkSending(m_app, 230);

    // Held by someone else: the step does nothing and the port waits in the sending list.
    ASSERT_EQ(m_app.portTable.TryLock(), 1);
    EXPECT_EQ(m_detection.RunAutoDetection(), 0);
    EXPECT_TRUE(InList(m_app.portTable.sendingList, 230));
    EXPECT_EQ(Devices(m_app).DeviceCount(), 0u);
    m_app.portTable.Unlock();

    // While the devices are assigned the table stays held: another thread cannot take it.
    int busyDuringAssignment = -1;
    int otherThreadGotIt = -1;
    ui.onIdleHint = [&]
    {
        busyDuringAssignment = m_app.portTable.BusyCount();
        // A real second thread is asked for, and its answer is awaited inside the hook while the
        // step is still running. The thread unlocks what it gets, so a failing test does not leave
        // the table held.
        otherThreadGotIt = std::async(std::launch::async,
                                      [&]
                                      {
                                          const int got = m_app.portTable.TryLock();
                                          if (got)
                                              m_app.portTable.Unlock();
                                          return got;
                                      })
                               .get();
    };
    ASSERT_EQ(m_detection.RunAutoDetection(), 1);
    EXPECT_EQ(busyDuringAssignment, 1);
    EXPECT_EQ(otherThreadGotIt, 0);
    EXPECT_EQ(m_app.portTable.BusyCount(), 0);
    ASSERT_EQ(ui.plotRequests.size(), 1u);
    EXPECT_EQ(ui.plotRequests[0], std::vector<std::uint16_t>{0});
    EXPECT_EQ(ui.menusDirty, 1);
    // The recording starts only after the hook has run, when the new device has its slot.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"idle", "start"}));

    // With a recording running, placing a device stops it and starts it again at once.
    ui.onIdleHint = nullptr;
    ui.calls.clear();
    Attach(4, 231, Values(650, 0));
    MarkSending(m_app, 231);
    ASSERT_EQ(m_app.recordingThreadCount.load(), 1);
    ASSERT_EQ(m_detection.RunAutoDetection(), 1);
    // The running recording has to stop before the slots change under it. It starts again within
    // the same step, so the count below is 1 as soon as the step returns.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"stop", "arm 1000", "idle", "start"}));
    EXPECT_EQ(Devices(m_app).DeviceCount(), 2u);
    EXPECT_EQ(m_app.recordingThreadCount.load(), 1);
}

} // namespace

namespace
{

TEST_F(AutoDetectionSerialTest, DeviceThatFindsNoSlotGivesItsPortBack)
{
    // A log whose signals leave ids for one more device only.
    CFileStruct_DeviceRecord* big = AddSlot(m_app, 10, -1, 0);
    ASSERT_NE(big, nullptr);
    // Ten ids stay free. A type 4 device has seven signals, so each probe record can be made, but
    // once the first device is placed three ids are left and the second finds no room.
    const int used = kMaxParameterId + 1 - 10;
    ASSERT_EQ(big->CreateParameters(used), 1);
    for (int i = 0; i < used; ++i)
        big->GetParameter(i)->SetParameterId(static_cast<std::uint16_t>(i));

    Attach(4, 240, Values(650, 0));
    Attach(4, 241, Values(650, 0));
    MarkSending(m_app, 240);
    MarkSending(m_app, 241);
    ASSERT_EQ(m_detection.RunAutoDetection(), 1);
    ASSERT_EQ(Devices(m_app).DeviceCount(), 2u);
    EXPECT_EQ(Slot(1)->ComPort(), 240);
    EXPECT_TRUE(TableShows(m_app,
                           [](const CPortTable& t) {
                               return InList(t.inUseList, 240) && InList(t.notFoundList, 241) &&
                                      !InList(t.inUseList, 241);
                           }));
    // Without ids for a probe record the port is not probed and waits in the sending list.
    MarkSending(m_app, 241);
    EXPECT_EQ(m_detection.RunAutoDetection(), 0);
    EXPECT_EQ(Devices(m_app).DeviceCount(), 2u);
    EXPECT_TRUE(TableShows(m_app, [](const CPortTable& t) { return InList(t.sendingList, 241); }));
}

TEST_F(AutoDetectionSerialTest, ConnectedSlotGoesToANewDeviceOnlyWhenItsPortIsSilentForASecond)
{
    struct Case
    {
        const char* name;
        bool deviceOnSlotPort; // a streaming meter on the slot's port, else nothing attached
        std::uint32_t openedAgoMs;
        bool taken;
    };
    // Both conditions have to hold before the slot is given away: nothing arrives on its port, and
    // the port has been open for more than a second. The third case has waited long enough, but
    // the waiting bytes show a living device; in the second, silence right after opening proves
    // nothing.
    const Case cases[] = {
        {"nothing attached, opened long ago", false, 1300, true},
        {"nothing attached, opened just now", false, 0, false},
        {"streaming meter not read since it was opened long ago", true, 1300, false},
        {"streaming meter opened just now", true, 0, false},
    };
    int com = 180;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVMRAppCore app;
        MakeCurrentLog(app);
        CAutoDetection detection(app);
        const int slotPort = com++;
        const int newPort = com++;
        // This port can be opened but sends nothing, so the slot has a valid port object and only
        // the silence tells that its device is gone.
        sim::SilentPort silent;
        if (c.deviceOnSlotPort)
            Attach(4, slotPort, Values(650, 0));
        else
            ASSERT_TRUE(silent.Attach(slotPort));
        CFileStruct_DeviceRecord* slot = AddSlot(app, 4, 1, slotPort);
        ASSERT_NE(slot, nullptr);
        int status = -1;
        PortHolder* holder = app.OpenDevicePort(slotPort, 4, &status, 0, 0);
        ASSERT_NE(holder, nullptr);
        ASSERT_EQ(status, 0);
        slot->SetPortHolder(holder);
        slot->SetPollMode(1);
        slot->SetPortStatus(0); // the last read took nothing
        // 1300 ms is clearly past the limit of one second. The pause comes after the status was
        // set and before the new device is marked, so the step sees a port of that age.
        platform::SleepMs(c.openedAgoMs);

        Attach(4, newPort, Values(650, 0));
        MarkSending(app, newPort);
        ASSERT_EQ(detection.RunAutoDetection(), 1);
        CFileStruct_DeviceTemplateHeader& devices = Devices(app);
        if (c.taken)
        {
            EXPECT_EQ(devices.DeviceCount(), 1u);
            EXPECT_EQ(slot->ComPort(), newPort);
        }
        else
        {
            // The slot keeps its port and its port object, and the new device gets a slot of its
            // own.
            ASSERT_EQ(devices.DeviceCount(), 2u);
            EXPECT_EQ(slot->ComPort(), slotPort);
            EXPECT_EQ(slot->GetPortHolder(), holder);
            EXPECT_EQ(devices.GetDevice(1)->ComPort(), newPort);
        }
        // Each round has its own app with a recording that the step started, so it is stopped here
        // and not in TearDown.
        StopRecordingThread(app);
    }
}

} // namespace

