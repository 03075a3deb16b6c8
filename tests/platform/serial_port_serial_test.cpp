/*
 * Exercises ComPort on pseudo-terminals instead of hardware: the port opens the slave by its path,
 * and the test plays the far device on the master. Pty owns both descriptors and keeps its own
 * slave open, so a test can inspect the terminal's settings and wait for bytes without consuming
 * them. Typically a test opens the port, sets its timeouts, sends or receives through the Pty and
 * compares. ReadAll bridges immediate reads, which may return nothing yet.
 */
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

// A pseudo-terminal pair; the port under test opens the slave by path.
struct Pty
{
    // -1 marks a descriptor as not open, and the cleanup skips it.
    int master = -1;
    int slave = -1;
    std::string path;

    Pty()
    {
        char name[256] = {};
        termios tio{};
        ::cfmakeraw(&tio);
        // The terminal starts out raw, so it neither echoes nor translates bytes. If openpty
        // fails, the path stays empty.
        if (::openpty(&master, &slave, name, &tio, nullptr) == 0)
            path = name;
    }
    ~Pty()
    {
        CloseMaster();
        if (slave >= 0)
            ::close(slave);
    }
    void CloseMaster()
    {
        if (master >= 0)
            ::close(master);
        // Reset so that the destructor, which calls this again, does not close the same number
        // twice.
        master = -1;
    }
    void Send(const std::vector<unsigned char>& bytes) const
    {
        // A failed ASSERT leaves only this function, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Gathers bytes in short polls until the wanted count or the deadline is reached. The result
    // may be shorter or longer than wanted, so callers compare it as a whole.
    std::vector<unsigned char> Receive(std::size_t wanted, int timeoutMs = 5000) const
    {
        std::vector<unsigned char> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < wanted && std::chrono::steady_clock::now() < end)
        {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN))
            {
                unsigned char buf[512];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    out.insert(out.end(), buf, buf + n);
            }
        }
        return out;
    }
};

std::vector<unsigned char> AllByteValues()
{
    // The full range includes carriage return, the interrupt character and XON/XOFF, which a
    // terminal that is not raw would translate, act on or swallow.
    std::vector<unsigned char> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    return bytes;
}

// Appends to out and counts what it already holds, so callers pass it empty. Gives false when a
// read fails or five seconds pass.
bool ReadAll(platform::ComPort& port, std::size_t wanted, std::vector<unsigned char>& out)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < wanted && std::chrono::steady_clock::now() < end)
    {
        unsigned char buf[512];
        std::size_t got = 0;
        // Asks for no more than is still missing, so bytes beyond the wanted count stay in the
        // port for a later read.
        if (!port.Read(buf, std::min(sizeof buf, wanted - out.size()), got))
            return false;
        out.insert(out.end(), buf, buf + got);
        // An immediate read returns at once with zero bytes, so a short sleep keeps this loop from
        // spinning.
        if (got == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out.size() == wanted;
}

platform::PortTimeouts Immediate()
{
    platform::PortTimeouts t;
    t.immediate = true;
    return t;
}

TEST(ComPortSerial, OpensRawAtNineSixHundredEightNoneOne)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    // Start from a cooked terminal: the open must make it raw.
    termios cooked{};
    ASSERT_EQ(::tcgetattr(pty.slave, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &cooked), 0);

    platform::ComPort port;
    ASSERT_TRUE(port.OpenPath(pty.path, {}));
    termios tio{};
    // Settings belong to the terminal, not to a descriptor, so the test's own slave shows what the
    // port has set.
    ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST(ComPortSerial, RefusesSettingsItCannotMake)
{
    Pty pty;
    struct Case
    {
        std::uint32_t baud;
        int dataBits, parity, stopBits;
    };
    // Each row spoils one value and leaves the others usable: the speed, the data bits, the parity
    // and the stop bits in turn.
    const Case cases[] = {{9601, 8, 0, 0}, {9600, 9, 0, 0}, {9600, 8, 5, 0}, {9600, 8, 0, 3}};
    for (const Case& c : cases)
    {
        platform::ComPort port;
        EXPECT_FALSE(port.OpenPath(pty.path, {c.baud, c.dataBits, c.parity, c.stopBits}));
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST(ComPortSerial, BinaryBytesPassUnchangedBothWays)
{
    Pty pty;
    platform::ComPort port;
    ASSERT_TRUE(port.OpenPath(pty.path, {}));
    ASSERT_TRUE(port.SetTimeouts(Immediate()));
    const std::vector<unsigned char> bytes = AllByteValues();

    pty.Send(bytes);
    std::vector<unsigned char> in;
    ASSERT_TRUE(ReadAll(port, bytes.size(), in));
    EXPECT_EQ(in, bytes);

    std::size_t written = 0;
    ASSERT_TRUE(port.Write(bytes.data(), bytes.size(), written));
    EXPECT_EQ(written, bytes.size());
    // Waits for the output to leave the port before the far side collects and compares it.
    EXPECT_TRUE(port.Drain());
    EXPECT_EQ(pty.Receive(bytes.size()), bytes);
}

TEST(ComPortSerial, ImmediateReadReturnsWhatIsThere)
{
    Pty pty;
    platform::ComPort port;
    ASSERT_TRUE(port.OpenPath(pty.path, {}));
    ASSERT_TRUE(port.SetTimeouts(Immediate()));
    unsigned char buf[64];
    // A value no read here could give, so the 0 below must have been written by Read itself.
    std::size_t got = 99;
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 0u);

    pty.Send({1, 2, 3});
    std::vector<unsigned char> in;
    ASSERT_TRUE(ReadAll(port, 3, in));
    EXPECT_EQ(in, (std::vector<unsigned char>{1, 2, 3}));
}

// Waits until the terminal holds bytes to read (seen on the test's own descriptor of it).
bool WaitUntilReadable(const Pty& pty)
{
    // Polling consumes nothing, so the bytes remain for the port, which reads from the same
    // terminal.
    pollfd p{pty.slave, POLLIN, 0};
    return ::poll(&p, 1, 5000) > 0 && (p.revents & POLLIN);
}

// One look at several ports: a port where something had arrived is read at once, one where
// nothing had gives nothing on its next read (what came since waits for the read after), and
// one whose other side hung up fails as before.
TEST(ComPortSerial, OneLookAtSeveralPortsDecidesTheirNextImmediateRead)
{
    Pty ready, empty, gone;
    platform::ComPort ports[3];
    for (auto [port, pty] : {std::pair{&ports[0], &ready}, std::pair{&ports[1], &empty},
                             std::pair{&ports[2], &gone}})
    {
        ASSERT_TRUE(port->OpenPath(pty->path, {}));
        ASSERT_TRUE(port->SetTimeouts(Immediate()));
    }
    ready.Send({1, 2, 3});
    ASSERT_TRUE(WaitUntilReadable(ready));
    gone.CloseMaster();
    platform::ComPort* all[] = {&ports[0], &ports[1], &ports[2]};
    ASSERT_TRUE(platform::ComPort::LookForInput(all, 3));

    // Sent after the look and known to have arrived, so the empty read below shows that the look
    // decides, not the terminal's present state.
    empty.Send({4, 5});
    ASSERT_TRUE(WaitUntilReadable(empty));
    unsigned char buf[64];
    std::size_t got = 99;
    ASSERT_TRUE(ports[0].Read(buf, sizeof buf, got));
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + got), (std::vector<unsigned char>{1, 2, 3}));
    got = 99;
    ASSERT_TRUE(ports[1].Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 0u);
    std::vector<unsigned char> later;
    ASSERT_TRUE(ReadAll(ports[1], 2, later));
    EXPECT_EQ(later, (std::vector<unsigned char>{4, 5}));
    // The master was closed before the look, and the hang-up comes out as a failed read rather
    // than an empty one.
    EXPECT_FALSE(ports[2].Read(buf, sizeof buf, got));
}

// Looks at the same ports again and again, as the recording does at every pass: each look
// tells what has arrived since, also after a port was closed and opened on another terminal
// (which takes the descriptor number it had).
TEST(ComPortSerial, RepeatedLooksFollowNewBytesAndAPortOpenedAgain)
{
    Pty first, second, third;
    platform::ComPort a, b;
    ASSERT_TRUE(a.OpenPath(first.path, {}));
    ASSERT_TRUE(b.OpenPath(second.path, {}));
    ASSERT_TRUE(a.SetTimeouts(Immediate()));
    ASSERT_TRUE(b.SetTimeouts(Immediate()));
    platform::ComPort* both[] = {&a, &b};
    // What the next immediate read of each port gives right after a look.
    auto look = [&]
    {
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this
        // lambda has to return one.
        EXPECT_TRUE(platform::ComPort::LookForInput(both, 2));
        std::vector<std::vector<unsigned char>> seen;
        for (platform::ComPort* port : both)
        {
            unsigned char buf[64];
            std::size_t got = 0;
            EXPECT_TRUE(port->Read(buf, sizeof buf, got));
            seen.emplace_back(buf, buf + got);
        }
        return seen;
    };
    using Bytes = std::vector<std::vector<unsigned char>>;

    first.Send({1, 2});
    ASSERT_TRUE(WaitUntilReadable(first));
    EXPECT_EQ(look(), (Bytes{{1, 2}, {}}));
    second.Send({3});
    ASSERT_TRUE(WaitUntilReadable(second));
    EXPECT_EQ(look(), (Bytes{{}, {3}}));
    // Nothing was sent since the last look, so both are empty: neither the bytes nor the earlier
    // finding may linger.
    EXPECT_EQ(look(), (Bytes{{}, {}}));

    // The system hands out the lowest free descriptor number, so closing and opening again should
    // give the same one. That is the case where state remembered by number could mix up the two
    // terminals.
    const int descriptor = b.Descriptor();
    b.Close();
    ASSERT_TRUE(b.OpenPath(third.path, {}));
    ASSERT_TRUE(b.SetTimeouts(Immediate()));
    EXPECT_EQ(b.Descriptor(), descriptor) << "the same number again, for this test";
    third.Send({7, 8, 9});
    ASSERT_TRUE(WaitUntilReadable(third));
    EXPECT_EQ(look(), (Bytes{{}, {7, 8, 9}}));
}

TEST(ComPortSerial, ConstantTimeoutEndsAnEmptyReadAndIntervalEndsAPartialOne)
{
    Pty pty;
    platform::ComPort port;
    ASSERT_TRUE(port.OpenPath(pty.path, {}));
    platform::PortTimeouts t;
    // With no byte arriving there is no gap between bytes to measure, so the constant of 100 ms
    // ends this first read.
    t.readInterval = 100;
    t.readConstant = 100;
    ASSERT_TRUE(port.SetTimeouts(t));
    unsigned char buf[64];
    std::size_t got = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 0u);
    // The bound is 95 ms instead of 100 to leave a little room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));

    // The wanted count ends a read early.
    pty.Send({9, 8, 7, 6});
    ASSERT_TRUE(port.Read(buf, 4, got));
    EXPECT_EQ(got, 4u);

    // A pause longer than the interval after some bytes ends the read with what came.
    t.readInterval = 60;
    t.readConstant = 10000;
    ASSERT_TRUE(port.SetTimeouts(t));
    pty.Send({5, 4});
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.Read(buf, sizeof buf, got));
    EXPECT_EQ(got, 2u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));

    // Bytes that keep coming within the interval are gathered until the count is reached.
    t.readInterval = 2000;
    t.readConstant = 10000;
    ASSERT_TRUE(port.SetTimeouts(t));
    // Read blocks this thread, so the bytes come from another. Their gaps of about 20 ms are far
    // below the interval of 2000 ms, so no pause ends the read early.
    std::thread sender(
        [&]
        {
            for (unsigned char b = 0; b < 5; ++b)
            {
                pty.Send({b});
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    ASSERT_TRUE(port.Read(buf, 5, got));
    sender.join();
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 5),
              (std::vector<unsigned char>{0, 1, 2, 3, 4}));
}

TEST(ComPortSerial, PurgeDropsReceivedBytes)
{
    Pty pty;
    platform::ComPort port;
    ASSERT_TRUE(port.OpenPath(pty.path, {}));
    ASSERT_TRUE(port.SetTimeouts(Immediate()));
    pty.Send({1, 2, 3, 4, 5});
    // Wait until the bytes are readable, then purge them.
    pollfd p{pty.slave, POLLIN, 0};
    // Without this wait the purge could run before the bytes arrive, and they would then turn up
    // in the read below.
    ASSERT_GT(::poll(&p, 1, 5000), 0);
    EXPECT_TRUE(port.PurgeReceive());
    EXPECT_TRUE(port.PurgeSend());
    // Reading 42 as the first byte proves that the five earlier ones are gone and that the port
    // still receives after a purge.
    pty.Send({42});
    std::vector<unsigned char> in;
    ASSERT_TRUE(ReadAll(port, 1, in));
    EXPECT_EQ(in[0], 42);
}

TEST(ComPortSerial, SecondOpenFailsAlsoFromAnotherProcessUntilClosed)
{
    Pty pty;
    platform::ComPort first;
    ASSERT_TRUE(first.OpenPath(pty.path, {}));
    platform::ComPort second;
    EXPECT_FALSE(second.OpenPath(pty.path, {}));

    // A separate process shows that the refusal does not rest on state kept inside this one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child reports through its exit code, 0 when the open was refused as expected. _exit
        // skips the exit handlers and destructors copied from the parent.
        platform::ComPort other;
        ::_exit(other.OpenPath(pty.path, {}) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process opened a port in use";

    first.Close();
    // The object whose open failed before is used again, so a refused open must leave it fit for
    // another try.
    EXPECT_TRUE(second.OpenPath(pty.path, {}));
}

TEST(ComPortSerial, HangUpIsAReadFailureAfterTheLastBytes)
{
    Pty pty;
    platform::ComPort port;
    ASSERT_TRUE(port.OpenPath(pty.path, {}));
    ASSERT_TRUE(port.SetTimeouts(Immediate()));
    pty.Send({7, 7});
    std::vector<unsigned char> in;
    ASSERT_TRUE(ReadAll(port, 2, in));
    // The far side goes away (our own extra slave descriptor must go too).
    ::close(pty.slave);
    // Marked as closed, so that the destructor does not close a number that may belong to
    // something else by then.
    pty.slave = -1;
    pty.CloseMaster();
    unsigned char buf[16];
    std::size_t got = 0;
    EXPECT_FALSE(port.Read(buf, sizeof buf, got));
    // Read twice because the failure has to last; a later read must not look like an idle line.
    EXPECT_FALSE(port.Read(buf, sizeof buf, got));
    std::size_t written = 0;
    EXPECT_FALSE(port.Write(buf, 4, written));
}

TEST(ComPortSerial, ClosedPortFailsEveryOperation)
{
    platform::ComPort port;
    unsigned char buf[4] = {};
    std::size_t n = 0;
    // No path was ever opened here, so these calls must report failure themselves instead of
    // waiting or succeeding with zero bytes.
    EXPECT_FALSE(port.Read(buf, sizeof buf, n));
    EXPECT_FALSE(port.Write(buf, sizeof buf, n));
    EXPECT_FALSE(port.Drain());
    EXPECT_FALSE(port.PurgeReceive());
}

} // namespace
