/*
 * Runs the core's port opening and config block reading against simulated devices on COM ports.
 * The tests attach a simulator and open its port through the core, in one case in the opposite
 * order, then check both sides: what the record, holder or port lists hold, and what the simulator
 * counted or received. Simulator state is read through WithState, or through WaitFor where the
 * device reacts later. The tests use separate port numbers, 161 to 166.
 */
#include "app/AppCore.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

int ProductRequests(sim::DeviceSimulator& device)
{
    return device.WithState([](sim::DeviceState& s) { return s.productRequests; });
}

// A connected device record of a type on COM<com>, with its port opened through the core.
std::unique_ptr<CFileStruct_DeviceRecord> ConnectedDevice(CVMRAppCore& app, CLogFileHolder& log,
                                                          int type, int com)
{
    std::unique_ptr<CFileStruct_DeviceRecord> d(log.CreateDeviceRecord(type));
    if (!d)
        return d;
    d->SetComPort(com);
    // 9 is neither status the tests expect, 0 for an open port and -1 for a failed one, so a call
    // that left it alone would show.
    int status = 9;
    // The record gets the holder even when the open failed; the status beside it then says -1.
    d->SetPortHolder(app.OpenDevicePort(com, type, &status, 1, 0));
    d->SetPortStatus(status);
    return d;
}

class AppCoreSerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Called for its effect, before the test body attaches a device or opens a port.
        sim::TestComPortDir();
        ASSERT_EQ(m_log.CreateHeader(), 1);
    }
    CVMRAppCore m_app;
    CLogFileHolder m_log;
};

TEST_F(AppCoreSerialTest, OpenDevicePortOpensTheDeviceAndMarksItInUse)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(161));
    // Lists 161 as a sending port and no longer as not found, so that opening it has to move it to
    // the in-use list.
    m_app.portTable.sendingList.push_back(161);
    RemoveFirstWord(m_app.portTable.notFoundList, 161);

    int status = 9;
    PortHolder* h = m_app.OpenDevicePort(161, 2, &status, 0, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h->deviceType, 2);
    ASSERT_NE(h->port, nullptr);
    EXPECT_TRUE(h->port->IsOpen());
    EXPECT_EQ(h->port->PortName(), u"COM161");
    EXPECT_EQ(m_app.portTable.inUseList, (WordArray{161}));
    EXPECT_TRUE(m_app.portTable.sendingList.empty());

    // The port streams frames through the holder.
    RealtimeFrame frames[16];
    // A read can succeed with no frame yet, so up to 300 reads with 10 ms between them give the
    // device about 3 s.
    int count = 0, kind = -1;
    for (int i = 0; i < 300 && count == 0; ++i)
    {
        ASSERT_EQ(h->port->ReadFrames(16, count, kind, frames), 1);
        if (count == 0)
            platform::SleepMs(10);
    }
    EXPECT_GT(count, 0);
    // No record took this holder, so the test deletes it.
    DeletePortHolder(h);
}

TEST_F(AppCoreSerialTest, ReadDeviceConfigBlockOfType4ReadsOnceAndLetsTheDeviceStreamAgain)
{
    sim::DeviceSimulator device(4);
    ASSERT_TRUE(device.Attach(162));
    device.WithState(
        [](sim::DeviceState& s)
        {
            // Byte i holds 255 - i: position 0 reads 255 and position 255 reads 0. No two of the
            // 256 bytes are equal, so a shifted block fails.
            for (std::size_t i = 0; i < s.config.size(); ++i)
                s.config[i] = static_cast<std::uint8_t>(255 - i);
        });
    auto d = ConnectedDevice(m_app, m_log, 4, 162);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->PortStatus(), 0);
    // Cleared so that the 14 checked below must come from the identification.
    d->SetVersion(0);

    EXPECT_EQ(m_app.ReadDeviceConfigBlock(d.get()), 1);
    // The device was identified first: asked twice, the record holds what it reported.
    EXPECT_EQ(ProductRequests(device), 2);
    EXPECT_EQ(d->TypeCode(), 4);
    EXPECT_EQ(d->Version(), 14);
    EXPECT_EQ(d->Revision(), 2);
    ASSERT_EQ(d->ConfigBlock().size(), 256u);
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_EQ(d->ConfigBlock()[i], static_cast<std::uint8_t>(255 - i)) << i;
    EXPECT_TRUE(device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 5000));
    EXPECT_NE(d->GetPortHolder()->port->LastCommandTick(), 0u);

    // A record that holds the block already asks nothing of the device.
    const int contacts = device.WithState([](sim::DeviceState& s) { return s.contacts; });
    EXPECT_EQ(m_app.ReadDeviceConfigBlock(d.get()), 1);
    EXPECT_EQ(device.WithState([](sim::DeviceState& s) { return s.contacts; }), contacts);
    EXPECT_EQ(ProductRequests(device), 2);
}

TEST_F(AppCoreSerialTest, ReadDeviceConfigBlockReopensAPortThatDidNotOpen)
{
    // The port did not open (nothing was attached yet); the device streams by the time the
    // block is wanted.
    auto d = ConnectedDevice(m_app, m_log, 4, 166);
    ASSERT_TRUE(d);
    // The failed open still left a holder beside its -1, and the record goes into the block read
    // in that state.
    ASSERT_EQ(d->PortStatus(), -1);
    ASSERT_NE(d->GetPortHolder(), nullptr);
    sim::DeviceSimulator device(4);
    ASSERT_TRUE(device.Attach(166));
    device.WithState([](sim::DeviceState& s) { s.config[124] = 9; });

    EXPECT_EQ(m_app.ReadDeviceConfigBlock(d.get()), 1);
    ASSERT_EQ(d->ConfigBlock().size(), 256u);
    EXPECT_EQ(d->ConfigBlock()[124], 9);
    EXPECT_TRUE(device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 5000));
}

TEST_F(AppCoreSerialTest, ReadDeviceConfigBlockRefusesWhatItCannotRead)
{
    // Three devices serve four records: 163 answers nothing, 164 is of type 2, and 165 is shared
    // by a record without a port and one whose state is set to 0.
    sim::DeviceSimulator muteDevice(4);
    ASSERT_TRUE(muteDevice.Attach(163));
    muteDevice.WithState([](sim::DeviceState& s) { s.mute = true; });
    sim::DeviceSimulator type2(2);
    ASSERT_TRUE(type2.Attach(164));
    sim::DeviceSimulator switchedOff(4);
    ASSERT_TRUE(switchedOff.Attach(165));

    auto mute = ConnectedDevice(m_app, m_log, 4, 163);
    auto other = ConnectedDevice(m_app, m_log, 2, 164);
    std::unique_ptr<CFileStruct_DeviceRecord> noPort(m_log.CreateDeviceRecord(4));
    auto disconnected = ConnectedDevice(m_app, m_log, 4, 165);
    ASSERT_TRUE(mute && other && noPort && disconnected);
    noPort->SetComPort(165);
    // Set after the port was opened, so the refusal rests on the state and not on a missing
    // holder.
    disconnected->SetState(0);

    EXPECT_EQ(m_app.ReadDeviceConfigBlock(nullptr), 0);
    EXPECT_EQ(m_app.ReadDeviceConfigBlock(noPort.get()), 0);
    // Port 165 was opened for this record, yet the contact count below must be 0: opening alone is
    // no contact.
    EXPECT_EQ(m_app.ReadDeviceConfigBlock(disconnected.get()), 0);
    // Neither record's device was contacted.
    EXPECT_EQ(switchedOff.WithState([](sim::DeviceState& s) { return s.contacts; }), 0);
    EXPECT_EQ(noPort->GetPortHolder(), nullptr);
    // Another type is contacted and identified but not read here.
    EXPECT_EQ(m_app.ReadDeviceConfigBlock(other.get()), 0);
    EXPECT_EQ(ProductRequests(type2), 2);
    EXPECT_TRUE(other->ConfigBlock().empty());
    // A device that answers nothing leaves the record without a block and is told to stream.
    EXPECT_EQ(m_app.ReadDeviceConfigBlock(mute.get()), 0);
    EXPECT_TRUE(mute->ConfigBlock().empty());
    // Only the last byte counts: whatever the device received before, the exchange must end with
    // '1'. The empty check comes first because back() needs an element.
    EXPECT_TRUE(muteDevice.WaitFor([](const sim::DeviceState& s)
                                   { return !s.received.empty() && s.received.back() == '1'; },
                                   5000));
}

} // namespace
