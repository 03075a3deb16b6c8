/*
 * Checks the serial port classes without a device attached: how a port number is read from a name,
 * how replay sources stand in for the line, how paced writes keep their spacing, and how a port
 * holder closes, reopens and deletes its port. The replay tests attach a source with SetReplayFile
 * and then choose the format with SetSourceMode; from then on reads are served from the source's
 * bytes. The pacing test replaces the tick source shared by the whole process, so it has to remove
 * its fake before it ends.
 */
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "platform/Clock.h"
#include "platform/SerialPortReplay.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

TEST(PortName, NumberAtTheEndIsBounded)
{
    struct Case
    {
        const char* name;
        int number;
    };
    // The accepted numbers run from 1 to 255 and leading zeros do not matter, so "COM0007" gives
    // 7. The twenty-digit name must give -1 and not a number left over from an overflow.
    const Case cases[] = {
        {"COM1", 1},
        {"COM12", 12},
        {"PORT7", 7},
        {"COM255", 255},
        {"COM", -1},
        {"COMX", -1},
        {"COM0", -1},
        {"COM256", -1},
        {"C7", -1},
        {"COM0007", 7},
        {"COM99999999999999999999", -1},
        {"", -1},
        {"1234", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParsePortNumber(std::string_view(c.name)), c.number) << c.name;
        const std::string s = c.name;
        // Copying char by char to UTF-16 works because the names are plain ASCII. Both overloads
        // must agree on the same table.
        EXPECT_EQ(ParsePortNumber(std::u16string(s.begin(), s.end())), c.number) << c.name;
    }
}

// Six characters are the longest name kept: "COM123" stays, while "COM1234" and the empty name
// fall back to COM1.
TEST(PortName, ConstructorKeepsShortNamesOnly)
{
    EXPECT_EQ(SerialPort_Velmarist().PortName(), u"COM1");
    EXPECT_EQ(SerialPort_Velmarist("COM12").PortName(), u"COM12");
    EXPECT_EQ(SerialPort_Velmarist(u"COM123").PortName(), u"COM123");
    EXPECT_EQ(SerialPort_Velmarist("COM1234").PortName(), u"COM1");
    EXPECT_EQ(SerialPort_Velmarist("").PortName(), u"COM1");
}

TEST(PortName, NamesWithoutNumberOpenNothing)
{
    SerialPort port;
    EXPECT_EQ(port.Open("COM"), 0);
    EXPECT_EQ(port.Open("COMX"), 0);
    EXPECT_EQ(port.Open("COM0"), 0);
    EXPECT_EQ(port.Open("COM300"), 0);
    EXPECT_FALSE(port.IsOpen());
}

// The file lives in the caller's TempDir, which must outlast the reading. The name is fixed, so a
// second call with the same directory replaces the first file.
std::string WriteFile(const TempDir& dir, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = dir.File("replay.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST(Replay, RawModeReadsTheFile)
{
    TempDir dir;
    std::vector<std::uint8_t> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 3);
    platform::FileReplaySource file;
    ASSERT_TRUE(file.Open(WriteFile(dir, bytes)));
    SerialPort port;
    // Neither Open nor a device name is used here: the port counts as open once a source is
    // attached and the raw mode is set.
    EXPECT_FALSE(port.IsOpen());
    port.SetReplayFile(&file);
    port.SetSourceMode(SerialPort::kSourceRawFile);
    EXPECT_TRUE(port.IsOpen());
    std::uint8_t buf[64];
    int got = 0;
    ASSERT_EQ(port.Read(buf, 64, got), 1);
    EXPECT_EQ(got, 64);
    // Byte 10 was written as 10 * 3.
    EXPECT_EQ(buf[10], 30);
    ASSERT_EQ(port.Read(buf, 64, got), 1);
    // A short read still succeeds: 100 - 64 leaves 36 bytes. The next read finds nothing and
    // reports 0 with a count of 0.
    EXPECT_EQ(got, 36);
    EXPECT_EQ(port.Read(buf, 64, got), 0);
    EXPECT_EQ(got, 0);
}

TEST(Replay, RecordModeMakesFourteenByteFramesOfWholeRecords)
{
    TempDir dir;
    // 70 records of 32 bytes and 5 bytes of an unfinished one.
    std::vector<std::uint8_t> bytes(70 * 32 + 5);
    // Bytes 0 to 12 carry the record number and byte 30 a value from 200 up; the rest is 0xEE
    // filler. A frame is the first 13 bytes followed by byte 30, so a wrong offset would bring
    // filler into the checks below.
    for (std::size_t r = 0; r < 70; ++r)
    {
        for (std::size_t i = 0; i < 32; ++i)
            bytes[r * 32 + i] =
                static_cast<std::uint8_t>(i < 13 ? r : (i == 30 ? 200 + r % 50 : 0xEE));
    }
    platform::FileReplaySource file;
    ASSERT_TRUE(file.Open(WriteFile(dir, bytes)));
    SerialPort port;
    port.SetReplayFile(&file);
    port.SetSourceMode(SerialPort::kSourceRecordFile);

    std::vector<std::uint8_t> out(1000);
    int got = 0;
    EXPECT_EQ(port.Read(out.data(), 13, got), 0) << "fewer than 14 bytes wanted";
    EXPECT_EQ(got, 0);
    // 1000 bytes wanted: at most 2048 file bytes, 64 records, 896 bytes.
    ASSERT_EQ(port.Read(out.data(), 1000, got), 1);
    // The buffer has room for 71 frames (71 * 14 = 994), but the limit on file bytes comes first:
    // 2048 / 32 = 64 records, and 64 * 14 = 896.
    ASSERT_EQ(got, 896);
    for (int r = 0; r < 64; ++r)
    {
        EXPECT_EQ(out[static_cast<std::size_t>(r * 14)], r);
        EXPECT_EQ(out[static_cast<std::size_t>(r * 14 + 12)], r);
        EXPECT_EQ(out[static_cast<std::size_t>(r * 14 + 13)], 200 + r % 50);
    }
    // 28 bytes wanted: two records.
    ASSERT_EQ(port.Read(out.data(), 28, got), 1);
    EXPECT_EQ(got, 28);
    // Records 64 and 65 come next, so the second frame begins with 65.
    EXPECT_EQ(out[14], 65);
    // The last four records and the partial one: the partial one is dropped.
    ASSERT_EQ(port.Read(out.data(), 1000, got), 1);
    EXPECT_EQ(got, 4 * 14);
    EXPECT_EQ(port.Read(out.data(), 1000, got), 0);
}

TEST(Replay, CommandsFailWithoutTouchingTheFile)
{
    // A replay file full of acknowledgement bytes must not make a write look acknowledged.
    platform::MemoryReplaySource source(std::vector<std::uint8_t>(4096, 0xA4));
    SerialPort_Velmarist port;
    port.ResetReceiveBuffer();
    port.SetReplayFile(&source);
    port.SetSourceMode(SerialPort::kSourceRawFile);
    std::uint8_t block[256] = {};
    std::vector<std::uint8_t> table(1024);
    // Starts at 7 so that the 0 checked below must have been set by the call.
    int written = 7;
    EXPECT_EQ(port.WritePaced(block, 1, written), 0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(port.WriteConfigBlock(block, 128), 0);
    EXPECT_EQ(port.WriteInput2Table(table.data()), 0);
    EXPECT_EQ(port.WriteLinearOutputTable(block), 0);
    // A null table returns 1 even in replay mode, where a real table fails.
    EXPECT_EQ(port.WriteLinearOutputTable(nullptr), 1);
    std::uint8_t reply = 0;
    EXPECT_EQ(port.QueryByte('B', reply), 0);
    EXPECT_EQ(port.ReadConfigBlock(block), 0);
    EXPECT_EQ(source.Position(), 0u);
}

// FakeTicks is passed as a plain function pointer and cannot capture, so its time is kept here and
// moved by hand.
std::uint32_t g_ticks = 0;
std::uint32_t FakeTicks()
{
    return g_ticks;
}

TEST(PacedWrite, WaitsOutTheSpacingFromTheLastStamp)
{
    platform::MemoryReplaySource source({});
    SerialPort_Velmarist port;
    port.SetReplayFile(&source);
    port.SetSourceMode(SerialPort::kSourceRawFile);
    platform::SetTickSourceForTests(&FakeTicks);
    g_ticks = 1000;
    int written = 0;
    std::uint8_t b = 1;
    port.WritePaced(&b, 1, written);
    // The stamp is set by the attempt: a replay source refuses the write itself.
    EXPECT_EQ(port.LastWriteTick(), 1000u);
    // 10 ms later by the tick count: the rest of the 75 ms is slept.
    g_ticks = 1010;
    const auto start = std::chrono::steady_clock::now();
    port.WritePaced(&b, 1, written);
    // 75 - 10 leaves 65 ms to wait; 60 allows some slack. The real clock measures it because the
    // fake tick stands still during the sleep.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    platform::SetTickSourceForTests(nullptr);
}

TEST(PortHolderSeam, ClosesReopensAndDeletes)
{
    PortHolder* holder = new PortHolder;
    EXPECT_FALSE(HolderPortIsOpen(*holder));
    EXPECT_EQ(ReopenHolderPort(*holder), 0);
    holder->port = new SerialPort_Velmarist("COM254"); // nothing links COM254 here
    holder->deviceType = 4;
    EXPECT_EQ(ReopenHolderPort(*holder), 0);
    EXPECT_FALSE(HolderPortIsOpen(*holder));
    // A failed reopen must not leave a receive buffer behind.
    EXPECT_FALSE(holder->port->HasReceiveBuffer());
    CloseHolderPort(*holder);
    DeletePortHolder(holder);
    // The holder is passed by reference and set to null, which makes the second delete harmless.
    EXPECT_EQ(holder, nullptr);
    DeletePortHolder(holder);
}

} // namespace
