#include "device/PortTable.h"
#include "sim/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

int CountOf(const WordArray& list, int port)
{
    return static_cast<int>(std::count(list.begin(), list.end(), static_cast<std::uint16_t>(port)));
}

// Which of the four lists holds a port, and that no other does.
std::string ListOf(const CPortTable& table, int port)
{
    std::string where;
    const std::pair<const WordArray*, const char*> lists[] = {{&table.notFoundList, "not-found"},
                                                              {&table.silentList, "silent"},
                                                              {&table.sendingList, "sending"},
                                                              {&table.inUseList, "in-use"}};
    for (const auto& [list, name] : lists)
    {
        const int n = CountOf(*list, port);
        for (int i = 0; i < n; ++i)
            where += where.empty() ? name : std::string("+") + name;
    }
    return where;
}

// A pseudo-terminal linked as COMn that opens but never sends.
class SilentPort
{
public:
    explicit SilentPort(int com)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char* name = ::ptsname(m_master);
        m_link = sim::TestComPortDir() + "/COM" + std::to_string(com);
        ::unlink(m_link.c_str());
        m_ok = name && ::symlink(name, m_link.c_str()) == 0;
        // Keep a slave open so the master never sees a hang-up between opens.
        if (m_ok)
            m_slave = ::open(name, O_RDWR | O_NOCTTY);
    }
    ~SilentPort()
    {
        if (!m_link.empty())
            ::unlink(m_link.c_str());
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool Ok() const { return m_ok; }

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_ok = false;
    std::string m_link;
};

class PortTableSerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::TestComPortDir();
        m_table.probeSettleMs = 150;
    }
    void Scan(WordArray& list, int first, int last)
    {
        m_table.scanMin = static_cast<std::uint16_t>(first);
        m_table.scanMax = static_cast<std::uint16_t>(last);
        ASSERT_EQ(m_table.TryLock(), 1);
        EXPECT_EQ(m_table.ScanPortList(&list), 1);
        m_table.Unlock();
    }
    CPortTable m_table;
};

// Ports above 96 map to no system device, so only the test's own links exist there.
TEST_F(PortTableSerialTest, ScanSortsPortsByWhatTheyDo)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(131));
    SilentPort silent(132);
    ASSERT_TRUE(silent.Ok());

    Scan(m_table.notFoundList, 130, 133);
    EXPECT_EQ(ListOf(m_table, 130), "not-found");
    EXPECT_EQ(ListOf(m_table, 131), "sending");
    EXPECT_EQ(ListOf(m_table, 132), "silent");
    EXPECT_EQ(ListOf(m_table, 133), "not-found");
    EXPECT_EQ(m_table.states[130], CPortTable::kStateNotOpened);
    EXPECT_EQ(m_table.states[131], CPortTable::kStateSending);
    EXPECT_EQ(m_table.states[132], CPortTable::kStateOpened);
    // Ports outside the range were not touched.
    EXPECT_EQ(m_table.states[134], 0);
    EXPECT_EQ(m_table.notFoundList.size(), 253u);
    // The probe closed its ports: the device's port opens again at once.
    EXPECT_EQ(m_table.ProbePort(131), 1);
}

TEST_F(PortTableSerialTest, SilentPortThatNowSendsMovesToSendingList)
{
    {
        SilentPort silent(140);
        ASSERT_TRUE(silent.Ok());
        Scan(m_table.notFoundList, 140, 140);
        ASSERT_EQ(ListOf(m_table, 140), "silent");
        // Scanning the silent list again while the port is still silent keeps it there once.
        Scan(m_table.silentList, 140, 140);
        EXPECT_EQ(ListOf(m_table, 140), "silent");
    }
    sim::DeviceSimulator device(4);
    ASSERT_TRUE(device.Attach(140));
    Scan(m_table.silentList, 140, 140);
    EXPECT_EQ(ListOf(m_table, 140), "sending");
    EXPECT_TRUE(m_table.silentList.empty());
}

TEST_F(PortTableSerialTest, PortThatVanishesGoesBackToNotFound)
{
    {
        SilentPort silent(141);
        ASSERT_TRUE(silent.Ok());
        Scan(m_table.notFoundList, 141, 141);
        ASSERT_EQ(ListOf(m_table, 141), "silent");
    }
    Scan(m_table.silentList, 141, 141);
    EXPECT_EQ(ListOf(m_table, 141), "not-found");
    // Scanning the not-found list while it still does not open leaves it there once.
    Scan(m_table.notFoundList, 141, 141);
    EXPECT_EQ(ListOf(m_table, 141), "not-found");
    EXPECT_EQ(m_table.states[141], CPortTable::kStateNotOpened);
}

TEST_F(PortTableSerialTest, ProbeOfAPortInUseElsewhereFails)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(142));
    CPortTable other;
    ASSERT_EQ(other.ProbePort(142), 1);
    // The port is held open by the other table's probe: exclusive use refuses a second open.
    EXPECT_EQ(m_table.ProbePort(142), 0);
}

} // namespace
