/*
 * Drives ContactDevice and CheckDeviceSupport against a simulated device and compares the bytes
 * the device received, the record afterwards and the texts produced. A contact sends '2' twice to
 * read the product information; a device that was identified then gets its exit byte twice and
 * streams again, unless keep-open was set. The ContactDevice tests hand a support table to Prepare
 * before contacting, while CheckDeviceSupport builds its own from type and version pairs. Both end
 * the command, so the mode object is back at its initial values before the next one.
 */
#include "device/CommandRig.h"
#include "device/DeviceCommandMode.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

using testrig::Bytes;
using testrig::Model;
using testrig::Printable;
using testrig::RecordRig;

// Raised before each use, so the first rig gets COM61 and no rig in these tests meets a port that
// an earlier one used.
int g_com = 60;

// Prepare takes these arrays by address, so the tests declare the table before the mode object and
// it is destroyed after it. The final argument 1 asks for type 2 to be included.
struct AnyTable
{
    WordArray types, minimum, maximum;
    AnyTable() { FillAnyDeviceSupportTable(&types, &minimum, &maximum, 1); }
};

// The device stops sending (as if in command mode) and what it sent before is dropped.
void Silence(RecordRig& rig)
{
    // Streaming has to stop first: the drain loop below ends only when a read brings nothing,
    // which a sending device would keep from happening.
    rig.device.WithState([](sim::DeviceState& s) { s.streaming = false; });
    // Gives bytes already on their way time to arrive, so that the drain catches them too.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::uint8_t drain[256];
    // got starts at 1 only to enter the loop; after that each read sets it, and 0 ends the
    // draining.
    for (int got = 1; got > 0;)
        rig.Port()->ReadWithRetries(drain, sizeof drain, 3, 10, got);
    // Forgets what the device has received so far, so a later Received() lists only the bytes of
    // the contact under test.
    rig.ClearReceived();
}

struct IdentifyCase
{
    const char* what;
    int deviceType, firmware;
    // What the record holds before the contact. It may disagree with the device, and the contact
    // has to correct it.
    int recordType, recordVersion;
    int typeAfter;
    // Expected twice, right after the two '2' bytes.
    char exitByte;
};

TEST(ContactDevice, IdentifiesTheDeviceAndLeavesWithItsExitByte)
{
    // For type 2 the version the device reports picks the exit byte: both rows store 8, but a
    // device reporting 9 gets '1' and one reporting 8 gets '7'. The two type 3 rows use the same
    // device and differ only in the stored version, 9 against 0, and that alone changes the
    // expected byte from '1' to '7'.
    const IdentifyCase cases[] = {
        {"type 2 below version 9", 2, 8, 2, 8, 2, '7'},
        {"type 2 stored 8 reports 9", 2, 9, 2, 8, 2, '1'},
        {"type 3 with stored version 9", 3, 6, 3, 9, 3, '1'},
        {"type 3 with stored version 0", 3, 6, 3, 0, 3, '7'},
        {"type 4 of an early version", 4, 2, 4, 0, 4, '1'},
        {"a type 4 device kept as type 2", 4, 14, 2, 0, 4, '1'},
        {"type 12", 12, 2, 12, 0, 12, '7'},
    };
    for (const IdentifyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordRig rig(Model(c.deviceType, c.firmware), ++g_com);
        ASSERT_TRUE(rig.Start(c.recordType, c.recordVersion));
        AnyTable table;
        CDeviceCommandMode mode;
        // Has to come before ContactDevice, which works on the record and table attached here. The
        // message id 0 means that no text is asked for an unsupported device.
        ASSERT_EQ(mode.Prepare(&rig.record, &table.types, &table.minimum, &table.maximum, 0), 1);
        std::string log;
        ASSERT_EQ(CDeviceCommandMode::ContactDevice(&rig.record, &log, &mode, 1), 1) << log;
        EXPECT_EQ(rig.record.TypeCode(), c.typeAfter);
        // The reported version replaces the stored one: in the second row the record goes from 8
        // to 9.
        EXPECT_EQ(rig.record.Version(), c.firmware);
        sim::DeviceModel m = Model(c.deviceType, c.firmware);
        EXPECT_EQ(rig.record.Revision(), m.revision);
        EXPECT_EQ(Printable(rig.SentAfterContactSettled()),
                  Printable(Bytes{'2', '2', std::uint8_t(c.exitByte), std::uint8_t(c.exitByte)}));
        EXPECT_TRUE(rig.WaitStreaming(true));
        EXPECT_TRUE(mode.FailureMessage().empty());
        // rfind with position 0 can match only at the start, so this tests that the log begins
        // with the contacting line.
        EXPECT_EQ(
            log.rfind("\r\nContacting Device on COM" + std::to_string(rig.com) + "...\r\n", 0), 0u)
            << log;
        EXPECT_NE(log.find("- Verify product information twice\r\n"), std::string::npos);
        EXPECT_NE(log.find("- responses did match (success)!\r\n"), std::string::npos);
        // The per-command state is reset.
        EXPECT_EQ(mode.AttachedPort(), nullptr);
        // '7' is the initial value, so rows that sent '1' also show that the byte was put back.
        EXPECT_EQ(mode.ExitByte(), '7');
    }
}

struct DisagreeCase
{
    const char* what;
    sim::DeviceModel model;
};

TEST(ContactDevice, RepliesThatDisagreeMarkAVersion10Device)
{
    sim::DeviceModel varying = Model(1, 1);
    sim::DeviceModel versionZero = Model(2, 0);
    sim::DeviceModel fourBytes = Model(2, 9);
    // Shortens the product reply to four bytes; type and version alone would pass as an ordinary
    // type 2 device.
    fourBytes.productReplyLength = 4;
    sim::DeviceModel modelOne = Model(2, 1);
    modelOne.modelCode = 1;
    const DisagreeCase cases[] = {
        {"replies differ", varying},
        {"first version byte 0", versionZero},
        {"four-byte replies", fourBytes},
        {"a device that reports model 1 version 1", modelOne},
    };
    // The failure text must contain this string twice; the second search below starts one
    // character after the first hit.
    const std::string longName(res::LoadString(2662));
    for (const DisagreeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordRig rig(c.model, ++g_com);
        // The record starts as type 2 version 9, so the type 1 and version 1 expected below can
        // only come from the contact.
        ASSERT_TRUE(rig.Start(2, 9));
        // Unlike type and version, the revision is still taken from what the device reports.
        const std::int16_t revision = c.model.revision;
        AnyTable table;
        CDeviceCommandMode mode;
        ASSERT_EQ(mode.Prepare(&rig.record, &table.types, &table.minimum, &table.maximum, 0), 1);
        std::string log;
        EXPECT_EQ(CDeviceCommandMode::ContactDevice(&rig.record, &log, &mode, 1), 0);
        EXPECT_EQ(rig.record.TypeCode(), 1);
        EXPECT_EQ(rig.record.Version(), 1);
        EXPECT_EQ(rig.record.Revision(), revision);
        const std::string& message = mode.FailureMessage();
        EXPECT_NE(message.find("an COM" + std::to_string(rig.com) + " ist"), std::string::npos)
            << message;
        const auto first = message.find(longName);
        ASSERT_NE(first, std::string::npos) << message;
        EXPECT_NE(message.find(longName, first + 1), std::string::npos) << message;
        EXPECT_NE(log.find("- responses did not match --> version 1.0 (rare)\r\n"),
                  std::string::npos);
        // Type 1 gets no exit byte; later commands refuse it at once.
        EXPECT_EQ(Printable(rig.SentAfterContactSettled()), Printable(Bytes{'2', '2'}));
        rig.ClearReceived();
        log.clear();
        // The first contact ended the command, so the table has to be attached again. The record
        // is type 1 by now, and this time not even the '2' bytes go out.
        ASSERT_EQ(mode.Prepare(&rig.record, &table.types, &table.minimum, &table.maximum, 0), 1);
        EXPECT_EQ(CDeviceCommandMode::ContactDevice(&rig.record, &log, &mode, 1), 0);
        EXPECT_EQ(mode.FailureMessage(), res::LoadString(2661));
        EXPECT_NE(log.find("- Rq-7 device is set as a version 1.0 (rare), please change device "
                           "type.\r\n"),
                  std::string::npos);
        EXPECT_TRUE(rig.SentAfterContactSettled().empty());
    }
}

TEST(ContactDevice, ASilentDeviceLosesItsVersionAndGetsTheExitBytes)
{
    RecordRig rig(Model(2, 9), ++g_com);
    ASSERT_TRUE(rig.Start(2, 9));
    // A value other than 0, so that the 0 expected after the failed contact proves a reset.
    rig.record.SetRevision(3);
    Silence(rig);
    AnyTable table;
    CDeviceCommandMode mode;
    ASSERT_EQ(mode.Prepare(&rig.record, &table.types, &table.minimum, &table.maximum, 0), 1);
    // The log is optional: null is passed here and the contact still runs to its end.
    EXPECT_EQ(CDeviceCommandMode::ContactDevice(&rig.record, nullptr, &mode, 1), 0);
    EXPECT_EQ(rig.record.Version(), 0);
    EXPECT_EQ(rig.record.Revision(), 0);
    // The general text comes first, then a line that names the port from which nothing arrived.
    EXPECT_EQ(mode.FailureMessage(), std::string(res::LoadString(2608)) +
                                         "\nEs werden keine Daten empfangen von COM" +
                                         std::to_string(rig.com));
    // Exit on failure: the default exit byte twice.
    EXPECT_EQ(Printable(rig.Received()), Printable(Bytes{'7', '7'}));
}

TEST(ContactDevice, RecordsThatCannotBeContacted)
{
    // Type 7 is refused here although Prepare accepts a type 7 record: being a command device is
    // not enough to be contacted.
    for (int type : {0, 5, 7, 16})
    {
        SCOPED_TRACE(type);
        CFileStruct_DeviceRecord record;
        record.SetTypeCode(type);
        CDeviceCommandMode mode;
        std::string log;
        EXPECT_EQ(CDeviceCommandMode::ContactDevice(&record, &log, &mode, 1), 0);
        // The text can still be read after the call, even though the command has ended by then.
        EXPECT_EQ(mode.FailureMessage(), res::LoadString(2644));
    }
    CDeviceCommandMode mode;
    EXPECT_EQ(CDeviceCommandMode::ContactDevice(nullptr, nullptr, &mode, 1), 0);
}

TEST(ContactDevice, PortsAreOpenedOrReopenedAsNeeded)
{
    // No port yet: the opener makes one for the record's COM number and type.
    {
        RecordRig rig(Model(2, 9), ++g_com);
        // The third argument false starts the rig without a port, which leaves the contact to get
        // one from the opener.
        ASSERT_TRUE(rig.Start(2, 9, false));
        AnyTable table;
        CDeviceCommandMode mode;
        int openedCom = 0, openedType = 0;
        // The lambda captures the two locals by reference, so it may run only while this block is
        // alive.
        mode.SetPortOpener(
            [&](int com, int type, int* status) -> PortHolder*
            {
                openedCom = com;
                openedType = type;
                auto* holder = new PortHolder;
                holder->port = new SerialPort_Velmarist("COM" + std::to_string(com));
                holder->deviceType = type;
                *status = holder->port->Reopen() ? 0 : -1;
                return holder;
            });
        // A failure value set beforehand; the 0 checked below shows that the opener's status was
        // stored in the record.
        rig.record.SetPortStatus(-1);
        ASSERT_EQ(mode.Prepare(&rig.record, &table.types, &table.minimum, &table.maximum, 0), 1);
        EXPECT_EQ(CDeviceCommandMode::ContactDevice(&rig.record, nullptr, &mode, 1), 1);
        EXPECT_EQ(openedCom, rig.com);
        EXPECT_EQ(openedType, 2);
        // The holder made by the opener stays with the record after the contact, so later commands
        // find a port.
        ASSERT_NE(rig.Port(), nullptr);
        EXPECT_EQ(rig.record.PortStatus(), 0);
    }
    // A closed port is reopened; one that cannot be opened gives 2634.
    {
        RecordRig rig(Model(3, 6), ++g_com);
        ASSERT_TRUE(rig.Start(3, 6));
        rig.Port()->Close();
        AnyTable table;
        CDeviceCommandMode mode;
        ASSERT_EQ(mode.Prepare(&rig.record, &table.types, &table.minimum, &table.maximum, 0), 1);
        EXPECT_EQ(CDeviceCommandMode::ContactDevice(&rig.record, nullptr, &mode, 1), 1);
        // The contact leaves the port open, though it was closed before the call.
        EXPECT_TRUE(rig.Port()->HasHandle());

        // With the handle closed and the device unplugged, the reopen must fail. The message then
        // consists of the fixed text and the port name.
        rig.Port()->Close();
        rig.device.Unplug();
        ASSERT_EQ(mode.Prepare(&rig.record, &table.types, &table.minimum, &table.maximum, 0), 1);
        EXPECT_EQ(CDeviceCommandMode::ContactDevice(&rig.record, nullptr, &mode, 1), 0);
        EXPECT_EQ(mode.FailureMessage(),
                  "COM Port kann nicht geöffnet werden: COM" + std::to_string(rig.com));
    }
    // Without a port and without an opener the device cannot be reached; nothing is shown.
    {
        // A bare record without a rig: it has a type and a COM number but no port holder, and the
        // mode got no opener.
        CFileStruct_DeviceRecord record;
        record.SetTypeCode(2);
        record.SetComPort(++g_com);
        AnyTable table;
        CDeviceCommandMode mode;
        ASSERT_EQ(mode.Prepare(&record, &table.types, &table.minimum, &table.maximum, 0), 1);
        EXPECT_EQ(CDeviceCommandMode::ContactDevice(&record, nullptr, &mode, 1), 0);
        EXPECT_TRUE(mode.FailureMessage().empty());
    }
}

struct SupportCase
{
    const char* what;
    int deviceType, firmware;
    // Pairs of a device type and the lowest version that supports the command. A type that is not
    // listed is unsupported, as the type 3 row shows.
    DeviceSupportPairs pairs;
    // The text to show when the device is not supported; 0 makes the check silent.
    int messageId;
    int expected;
    std::string shown; // empty: no message box
    char exitByte;
};

TEST(CheckDeviceSupport, SupportedUnsupportedAndSilentChecks)
{
    const std::string alarms(res::LoadString(2515));
    // The exit byte depends on the device and not on the verdict: type 4 gets '1' whether its
    // version 14 passes or its version 13 fails. In the last row the entries for types 0 and 16
    // are skipped, {2, 10} remains, and version 9 is below 10, so message 2647 appears.
    const SupportCase cases[] = {
        {"alarms on type 2 version 9", 2, 9, {{{2, 9}, {4, 9}}}, 2515, 1, "", '1'},
        {"alarms on type 2 version 8", 2, 8, {{{2, 9}, {4, 9}}}, 2515, 0, alarms, '7'},
        {"alarms on a type 3", 3, 6, {{{2, 9}, {4, 9}}}, 2515, 0, alarms, '7'},
        {"factory reset on type 4 version 14", 4, 14, {{{4, 14}}}, 2943, 1, "", '1'},
        {"silent check, unsupported", 4, 13, {{{2, 13}, {4, 14}}}, 0, 0, "", '1'},
        {"type outside 1-15 is skipped",
         2,
         9,
         {{{0, 0}, {16, 0}, {2, 10}}},
         2647,
         0,
         std::string(res::LoadString(2647)),
         '1'},
    };
    for (const SupportCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Collects message boxes in place of showing them, so the loop can count and compare them.
        testrig::ScopedRecorder ui;
        RecordRig rig(Model(c.deviceType, c.firmware), ++g_com);
        ASSERT_TRUE(rig.Start(c.deviceType, c.firmware));
        CDeviceCommandMode mode;
        // One call does it all: it builds the table, contacts the device, compares the version and
        // ends the command.
        EXPECT_EQ(CheckDeviceSupport(mode, &rig.record, c.messageId, c.pairs), c.expected);
        if (c.shown.empty())
            EXPECT_TRUE(ui.recorder.shown.empty());
        else
        {
            ASSERT_EQ(ui.recorder.shown.size(), 1u);
            EXPECT_EQ(ui.recorder.shown[0].first, c.shown);
            EXPECT_EQ(ui.recorder.shown[0].second, IUserInterface::kIconExclamation);
        }
        if (c.messageId == 0 && !c.expected)
        {
            // A silent check shows nothing, but its text can still be fetched; with message id 0
            // it is the general text 2643.
            EXPECT_EQ(mode.UnsupportedMessage(), res::LoadString(2643));
        }
        EXPECT_EQ(Printable(rig.SentAfterContactSettled()),
                  Printable(Bytes{'2', '2', std::uint8_t(c.exitByte), std::uint8_t(c.exitByte)}));
        // The check's table lived on its stack: nothing is allowed afterwards.
        EXPECT_EQ(mode.IsVersionAllowed(c.deviceType, static_cast<std::int16_t>(c.firmware)), 0);
    }
}

TEST(CheckDeviceSupport, KeepOpenLeavesTheDeviceInCommandModeOnce)
{
    testrig::ScopedRecorder ui;
    RecordRig rig(Model(4, 14), ++g_com);
    ASSERT_TRUE(rig.Start(4, 14));
    CDeviceCommandMode mode;
    const DeviceSupportPairs switchPoint{{{2, 9}, {4, 14}, {3, 1}, {11, 1}, {12, 1}}};
    // Keep-open holds for one successful check only. It suppresses the exit bytes so that the
    // caller can go on talking to the device in command mode.
    mode.SetKeepOpen(1);
    mode.SetExitOnFailure(1);
    ASSERT_EQ(CheckDeviceSupport(mode, &rig.record, 2650, switchPoint), 1);
    EXPECT_EQ(Printable(rig.SentAfterContactSettled()), Printable(Bytes{'2', '2'}));
    // No exit byte went out, so the device is still in command mode and does not stream.
    EXPECT_FALSE(rig.device.IsStreaming());
    EXPECT_EQ(mode.KeepOpen(), 0);

    // The command's own exchange ends command mode; the next check's end sends again.
    rig.Port()->SendCommandChar('1');
    // The second check has to start from a streaming device, so the change back is awaited first.
    ASSERT_TRUE(rig.WaitStreaming(true));
    ASSERT_EQ(CheckDeviceSupport(mode, &rig.record, 2650, switchPoint), 1);
    // The first check cleared keep-open, so this one ends with the exit byte '1' twice.
    EXPECT_EQ(Printable(rig.SentAfterContactSettled()), Printable(Bytes{'2', '2', '1', '1'}));
    EXPECT_TRUE(rig.WaitStreaming(true));
    EXPECT_TRUE(ui.recorder.shown.empty());
}

TEST(CheckDeviceSupport, UnreachableDevicesShowWhy)
{
    testrig::ScopedRecorder ui;
    RecordRig rig(Model(2, 9), ++g_com);
    ASSERT_TRUE(rig.Start(2, 9));
    Silence(rig);
    CDeviceCommandMode mode;
    // Keep-open does not help a failed contact: exit on failure is on by default, and the exit
    // bytes are sent all the same.
    mode.SetKeepOpen(1);
    EXPECT_EQ(CheckDeviceSupport(mode, &rig.record, 2515, {{{2, 9}, {4, 9}}}), 0);
    ASSERT_EQ(ui.recorder.shown.size(), 1u);
    // Compares only the beginning, because the text goes on with the name of the port.
    EXPECT_EQ(ui.recorder.shown[0].first.rfind(res::LoadString(2608), 0), 0u);
    // Exit on failure still sends the exit byte (the default one: the device was not reached).
    EXPECT_EQ(Printable(rig.Received()), Printable(Bytes{'7', '7'}));

    // A record that is no command device: nothing is sent, nothing is shown, and a keep-open
    // asked for it does not carry over.
    ui.recorder.shown.clear();
    CFileStruct_DeviceRecord none;
    none.SetTypeCode(9);
    // Set again because the failed check above has already used up the first request.
    mode.SetKeepOpen(1);
    EXPECT_EQ(CheckDeviceSupport(mode, &none, 2515, {{{2, 9}}}), 0);
    EXPECT_EQ(CheckDeviceSupport(mode, nullptr, 2515, {{{2, 9}}}), 0);
    EXPECT_TRUE(ui.recorder.shown.empty());
    EXPECT_EQ(mode.KeepOpen(), 0);
}

} // namespace
