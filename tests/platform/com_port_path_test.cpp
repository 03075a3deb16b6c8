/*
 * Checks how a COM number becomes a device path: a link in the user's link folder wins, then one
 * in the settings folder, then a fixed naming rule. The fixture points both folders at temporary
 * directories through environment variables, so links on the machine running the tests play no
 * part. Opening is tested for ports that must be refused.
 */
#include "platform/SerialPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{

class ComPortPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_config.Path() + "/VELMARIST/comports");
        std::filesystem::create_directories(m_links.Path());
        ::setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
        ::setenv("VMR_COMPORT_DIR", m_links.Path().c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("VMR_COMPORT_DIR");
    }
    // ASSERT_EQ returns from the function it stands in, so this has to be void. The symlink call
    // does not check its target, which allows dangling links.
    static void MakeLink(const std::string& folder, int n, const std::string& target)
    {
        ASSERT_EQ(::symlink(target.c_str(), (folder + "/COM" + std::to_string(n)).c_str()), 0);
    }

    TempDir m_config;
    TempDir m_links;
};

TEST_F(ComPortPath, ConventionForUnlinkedNumbers)
{
    struct Case
    {
        int number;
        const char* path;
    };
    // The rule works in blocks of 32, each counted from 0: number 64 is the last of the second
    // block, 64 - 33 = 31. From 97 to 255 a number has a path only through a link, as COM200 does
    // in the next test.
    const Case cases[] = {
        {1, "/dev/ttyS0"},
        {32, "/dev/ttyS31"},
        {33, "/dev/ttyUSB0"},
        {64, "/dev/ttyUSB31"},
        {65, "/dev/ttyACM0"},
        {96, "/dev/ttyACM31"},
        {97, ""},
        {255, ""},
        {0, ""},
        {-1, ""},
        {256, ""},
        {100000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ComPortDevicePath(c.number), c.path) << c.number;
}

TEST_F(ComPortPath, LinkFolderComesFirstThenSettingsFolder)
{
    const std::string settingsLinks = m_config.Path() + "/VELMARIST/comports";
    EXPECT_EQ(platform::ComPortsFolder(), settingsLinks);
    MakeLink(m_links.Path(), 5, "/dev/null");
    MakeLink(settingsLinks, 5, "/dev/zero");
    MakeLink(settingsLinks, 200, "/dev/zero");
    // A dangling link still names the port; opening it then fails.
    MakeLink(m_links.Path(), 7, "/nonexistent/tty");

    // The path of the link itself is returned, not that of its target.
    EXPECT_EQ(platform::ComPortDevicePath(5), m_links.Path() + "/COM5");
    EXPECT_EQ(platform::ComPortDevicePath(200), settingsLinks + "/COM200");
    EXPECT_EQ(platform::ComPortDevicePath(7), m_links.Path() + "/COM7");
    EXPECT_EQ(platform::ComPortDevicePath(6), "/dev/ttyS5");

    ::unsetenv("VMR_COMPORT_DIR");
    // The variable is read on each call, so removing it takes effect at once.
    EXPECT_EQ(platform::ComPortDevicePath(5), settingsLinks + "/COM5");
}

TEST_F(ComPortPath, LinkFolderOfTheUserIsTheOneLookedAtFirst)
{
    EXPECT_EQ(platform::ComPortLinkFolder(), m_links.Path());
    ::setenv("VMR_COMPORT_DIR", "", 1);
    // An empty variable counts as unset.
    EXPECT_EQ(platform::ComPortLinkFolder(), m_config.Path() + "/VELMARIST/comports");
    ::unsetenv("VMR_COMPORT_DIR");
    EXPECT_EQ(platform::ComPortLinkFolder(), m_config.Path() + "/VELMARIST/comports");
}

TEST_F(ComPortPath, SettingsFolderFallsBackToHome)
{
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (!home)
        GTEST_SKIP() << "no HOME";
    EXPECT_EQ(platform::ComPortsFolder(), std::string(home) + "/.config/VELMARIST/comports");
}

TEST_F(ComPortPath, NonTerminalsAndMissingDevicesDoNotOpen)
{
    MakeLink(m_links.Path(), 9, "/dev/null");
    MakeLink(m_links.Path(), 10, "/nonexistent/tty");
    platform::ComPort port;
    // The null device exists and opens as a file, but it is no terminal.
    EXPECT_FALSE(port.Open(9, {}));
    EXPECT_FALSE(port.Open(10, {}));
    EXPECT_FALSE(port.Open(0, {}));
    EXPECT_FALSE(port.Open(256, {}));
    EXPECT_FALSE(port.IsOpen());
}

} // namespace
