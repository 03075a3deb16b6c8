// The device status report: its blocks, headings and the three device lists.
#include "app/AppCore.h"
#include "app/DeviceStatusReport.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

const std::string kSep = "==================================\r\n";
// Built from kSep, which must stay defined above: objects in one source file are initialized in
// order of definition. The index is the list number used in the cases below, 0 receiving, 1
// silent, 2 offline.
const std::string kHeadings[3] = {
    "\r\nVerbundene VELMARIST Geräte (Empfange Daten)\r\n" + kSep,
    "\r\nVerbunden (Keine Daten)\r\n" + kSep,
    "\r\nOffline VELMARIST Geräte\r\n" + kSep,
};

// There is no line end after the file name because the file block that follows begins with its
// own.
std::string ProgramBlock(const std::string& configFile)
{
    return "VELMARIST Data Logger V3.4.0 (German)\r\n\r\nVMR Einstellungsdatei: \r\n" + configFile;
}

// All three headings appear even when their lists are empty.
std::string Report(const std::string& program, const std::string& file, const std::string& l1,
                   const std::string& l2, const std::string& l3)
{
    return program + file + kHeadings[0] + l1 + kHeadings[1] + l2 + kHeadings[2] + l3;
}

// The tests fill this by position, so the field order matters: {2, 1, 5, 3} is type 2, state 1,
// port status 5 on COM3. A negative port status means the port is lost or not opened, 0 that no
// frame bytes arrived, and a positive one that frames are arriving.
struct DeviceSetup
{
    int type;
    int state;
    int portStatus;
    int com;
};

class DeviceStatusReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two tries one millisecond apart keep the test with a locked port table short.
        m_app.portTableTries = 2;
        m_app.portTableRetryMs = 1;
        // The old log is deleted before its pointer is overwritten. One test calls SetUp again for
        // each case and relies on getting a log without devices.
        delete m_app.currentLog;
        m_app.currentLog = new CLogFileHolder;
        ASSERT_EQ(m_app.currentLog->CreateHeader(), 1);
        m_app.settings.prefs.ConfigTemplFile = "/home/u/vmr/StartupConfig.vmr";
    }

    // Needs the header made in SetUp, since devices are added through it. The returned pointer is
    // the record in the log itself, so a test can recognise it by address when the report hands it
    // to the contact function.
    CFileStruct_DeviceRecord* Add(const DeviceSetup& d)
    {
        CFileStruct_DeviceRecord* r = m_app.currentLog->CreateDeviceRecord(d.type);
        if (!r)
            return nullptr;
        r->SetState(d.state);
        r->SetPortStatus(d.portStatus);
        r->SetComPort(d.com);
        CFileStruct_DeviceRecord* kept = r;
        if (!m_app.currentLog->Header()->DeviceTemplateHeader()->AddDevice(r))
            return nullptr;
        return kept;
    }

    // Runs the report; every text shown is collected.
    int Run(const std::string& path, const DeviceStatusContact& contact)
    {
        // m_shown holds the texts of the latest run only. Each text is a whole report so far, not
        // an addition, so the last one is the finished report.
        m_shown.clear();
        return BuildDeviceStatusReport(m_app, path, contact,
                                       [this](const std::string& t) { m_shown.push_back(t); });
    }

    CVMRAppCore m_app;
    std::vector<std::string> m_shown;
};

TEST_F(DeviceStatusReportTest, TwoDevicesOneAnsweringOneSilent)
{
    CFileStruct_DeviceRecord* first = Add({2, 1, 5, 3});
    CFileStruct_DeviceRecord* second = Add({4, 1, 0, 7});
    ASSERT_TRUE(first && second);
    std::vector<int> contacted;
    // The first answers and reports version 3, revision 1; the second stays silent.
    auto contact = [&](CFileStruct_DeviceRecord& r)
    {
        contacted.push_back(r.ComPort());
        // The return value says whether the device answered: 0 for silent, 1 for an answer.
        if (&r != first)
            return 0;
        // The record has these values only once it has been contacted, so the line with 2.3-1
        // shows that the report reads them afterwards.
        r.SetVersion(3);
        r.SetRevision(1);
        return 1;
    };
    ASSERT_EQ(Run("/data/run 1.vmr", contact), 1);
    // Each device is contacted once, in the order of the log.
    EXPECT_EQ(contacted, (std::vector<int>{3, 7}));

    const std::string program = ProgramBlock("/home/u/vmr/StartupConfig.vmr");
    const std::string file = "\r\n\r\nVMR Datei: \r\n/data/run 1.vmr\r\n"
                             "Velmarist, Inc. Datalogger (VMR) 3.0 File (3.3.0)\r\n\r\n\r\n";
    const std::string l1 =
        "Gerät  1: " + std::string(GetDeviceLongName(2)) + " : Feature Code 2.3-1\r\n";
    const std::string l2 = "Gerät  2: Keine Daten können gelesen werden vom Gerät an COM7\r\n";
    ASSERT_EQ(m_shown.size(), 3u); // without devices, then after each
    EXPECT_EQ(m_shown[0], Report(program, file, "", "", ""));
    EXPECT_EQ(m_shown[1], Report(program, file, l1, "", ""));
    EXPECT_EQ(m_shown[2], Report(program, file, l1, l2, ""));
}

TEST_F(DeviceStatusReportTest, NoPathNoDevices)
{
    ASSERT_EQ(Run("", {}), 1);
    ASSERT_EQ(m_shown.size(), 1u);
    // Without a path the line with the log's header text is left out, although the log does have a
    // header.
    const std::string file = "\r\n\r\nVMR Datei: \r\n<Unbenannte Datei>\r\n\r\n\r\n";
    EXPECT_EQ(m_shown[0], Report(ProgramBlock("/home/u/vmr/StartupConfig.vmr"), file, "", "", ""));
}

TEST_F(DeviceStatusReportTest, ListsByPortStatusAndAnswer)
{
    struct Case
    {
        DeviceSetup device;
        int answers;
        int list; // 0 receiving, 1 silent, 2 offline
    };
    // The port status is looked at before the answer: a negative one means offline whatever the
    // device replies, and a positive one means receiving even without an answer. Only at 0 does
    // the answer decide, as the two cases for COM4 show.
    const Case cases[] = {
        {{3, 1, -1, 9}, 1, 2},   // lost port: offline even though it would answer
        {{11, 1, -2, 12}, 0, 2}, // port not opened
        {{4, 1, 0, 4}, 0, 1},    // no frame bytes and no answer
        {{4, 1, 0, 4}, 1, 0},    // answered
        {{13, 1, 17, 6}, 0, 0},  // frames arriving although it did not answer
        {{1, 0, 2, 255}, 1, 0},  // a disconnected record (state 0) is still listed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.device.type << " status "
                                        << c.device.portStatus << " answers " << c.answers);
        // Starts each case with an empty log, so its device is always number 1.
        SetUp();
        CFileStruct_DeviceRecord* r = Add(c.device);
        ASSERT_NE(r, nullptr);
        // A negative version has to be printed as -2 and not as 65534.
        r->SetVersion(static_cast<std::int16_t>(-2)); // widened with its sign
        r->SetRevision(7);
        ASSERT_EQ(Run("/x.vmr", [&](CFileStruct_DeviceRecord&) { return c.answers; }), 1);
        // Type 2 stands for itself in the feature code, as in the 2.3-1 of the first test; other
        // types go through the model code table.
        const int model = c.device.type == 2 ? 2 : DeviceTypeToModelCode(c.device.type);
        std::string lists[3];
        if (c.list == 0)
            lists[0] = "Gerät  1: " + std::string(GetDeviceLongName(c.device.type)) +
                       " : Feature Code " + std::to_string(model) + ".-2-7\r\n";
        else if (c.list == 1)
            lists[1] = "Gerät  1: Keine Daten können gelesen werden vom Gerät an COM" +
                       std::to_string(c.device.com) + "\r\n";
        else
            lists[2] = "Gerät  1: Kann nicht öffnen COM" + std::to_string(c.device.com) + "\r\n";
        const std::string& text = m_shown.back();
        // Only the end of the report is compared, because the blocks before it are covered by
        // other tests.
        const std::string tail =
            kHeadings[0] + lists[0] + kHeadings[1] + lists[1] + kHeadings[2] + lists[2];
        // Without this check the unsigned subtraction below could wrap around on a short text.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

TEST_F(DeviceStatusReportTest, SkippedSlotsAreNeitherListedNorCountedNorContacted)
{
    // The first four records are to be skipped and the last two listed. Numbering follows the
    // listed devices, so COM20 is number 1 although its record is the fifth.
    const DeviceSetup devices[] = {
        {4, -1, 3, 1},   // state -1
        {0, 1, 3, 2},    // not a live type
        {16, 1, 3, 3},   // unknown type
        {5, 1, 3, 4},    // another type that is not connected
        {12, 1, -1, 20}, // the first listed device
        {15, 1, -1, 21},
    };
    for (const DeviceSetup& d : devices)
    {
        CFileStruct_DeviceRecord* r = Add(d);
        ASSERT_NE(r, nullptr);
        // Makes sure the record kept its unusual type, so that a skipped device is the report's
        // decision and not a result of the setup.
        ASSERT_EQ(r->TypeCode(), d.type);
    }
    int calls = 0;
    // The comma expression counts the call and then returns 0. Both listed devices are contacted
    // although their port status is negative.
    ASSERT_EQ(Run("", [&](CFileStruct_DeviceRecord&) { return ++calls, 0; }), 1);
    EXPECT_EQ(calls, 2);
    const std::string& text = m_shown.back();
    const std::string tail = kHeadings[2] + "Gerät  1: Kann nicht öffnen COM20\r\n" +
                             "Gerät  2: Kann nicht öffnen COM21\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(DeviceStatusReportTest, BusyPortTableBuildsNothingAndContactsNoOne)
{
    // With a device in the log, a report that went on despite the lock would raise the call count.
    Add({2, 1, 5, 3});
    // The test holds the table itself, so the report runs out of tries and returns 0.
    ASSERT_EQ(m_app.portTable.TryLock(), 1);
    int calls = 0;
    EXPECT_EQ(Run("", [&](CFileStruct_DeviceRecord&) { return ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(m_shown.empty());
    m_app.portTable.Unlock();
    // The report gives the table back: it can be had again at once.
    ASSERT_EQ(Run("", {}), 1);
    // The run just before had a device in the log but an empty contact function, and still
    // succeeded.
    ASSERT_EQ(m_app.portTable.TryLock(), 1);
    m_app.portTable.Unlock();
}

TEST_F(DeviceStatusReportTest, LogWithoutHeaderListsNoDeviceAndNoHeaderText)
{
    m_app.currentLog->SetHeader(nullptr);
    ASSERT_EQ(Run("/a.vmr", {}), 1);
    ASSERT_EQ(m_shown.size(), 1u);
    // One line end more than in the report without a path: the line for the header text stays, but
    // is empty.
    const std::string file = "\r\n\r\nVMR Datei: \r\n/a.vmr\r\n\r\n\r\n\r\n";
    EXPECT_EQ(m_shown[0], Report(ProgramBlock("/home/u/vmr/StartupConfig.vmr"), file, "", "", ""));
}

} // namespace
