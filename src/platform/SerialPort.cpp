/*
 * Opens a serial device in raw mode and moves bytes under time limits made from poll and a steady
 * clock. Open turns a port number into a path; OpenPath locks and configures the device and
 * numbers the opening in m_openId. LookForInput may go before the reads: it asks about many ports
 * in one system call and leaves the answer in each port's m_input, which the next Read uses up,
 * sparing its own poll in immediate mode. The epoll set behind this is kept per thread.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <utility>
#include <vector>

namespace platform
{
namespace
{

// lstat looks at the entry itself, so a link whose device is unplugged still counts as present and
// its number does not fall through to another device.
bool EntryExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Folder /x and number 3 give /x/COM3, with or without a final slash on the folder; the result is
// empty when there is no such entry.
std::string LinkIn(const std::string& folder, int number)
{
    if (folder.empty())
        return {};
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += "COM" + std::to_string(number);
    return EntryExists(path) ? path : std::string();
}

// termios takes named codes and not plain numbers, so a rate outside the table, such as 14400,
// returns false and OpenPath gives up.
bool SpeedCode(std::uint32_t baud, speed_t& code)
{
    struct Entry
    {
        std::uint32_t baud;
        speed_t code;
    };
    static const Entry table[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Entry& e : table)
    {
        if (e.baud == baud)
        {
            code = e.code;
            return true;
        }
    }
    return false;
}

bool SizeFlag(int dataBits, tcflag_t& flag)
{
    switch (dataBits)
    {
    case 5:
        flag = CS5;
        return true;
    case 6:
        flag = CS6;
        return true;
    case 7:
        flag = CS7;
        return true;
    case 8:
        flag = CS8;
        return true;
    default:
        return false;
    }
}

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

} // namespace

std::string ComPortsFolder()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; a relative one would depend on the current folder.
    if (xdg && *xdg == '/')
        base = xdg;
    else
    {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        base = std::string(home) + "/.config";
    }
    return base + "/VELMARIST/comports";
}

std::string ComPortLinkFolder()
{
    const char* dir = std::getenv("VMR_COMPORT_DIR");
    return dir && *dir ? std::string(dir) : ComPortsFolder();
}

std::string ComPortDevicePath(int number)
{
    if (number < kFirstComPort || number > kLastComPort)
        return {};
    // The folder from the environment goes before the user's own; the first that holds an entry
    // for the number decides.
    if (const char* dir = std::getenv("VMR_COMPORT_DIR"))
    {
        std::string path = LinkIn(dir, number);
        if (!path.empty())
            return path;
    }
    std::string path = LinkIn(ComPortsFolder(), number);
    if (!path.empty())
        return path;
    // Without a link the numbers map in blocks of 32: 1 is /dev/ttyS0, 33 is /dev/ttyUSB0, 65 is
    // /dev/ttyACM0 and 96 is /dev/ttyACM31. Higher numbers exist only through links.
    if (number <= 32)
        return "/dev/ttyS" + std::to_string(number - 1);
    if (number <= 64)
        return "/dev/ttyUSB" + std::to_string(number - 33);
    if (number <= 96)
        return "/dev/ttyACM" + std::to_string(number - 65);
    return {};
}

ComPort::~ComPort()
{
    Close();
}

bool ComPort::Open(int number, const LineSettings& settings)
{
    Close();
    const std::string path = ComPortDevicePath(number);
    if (path.empty())
        return false;
    return OpenPath(path, settings);
}

bool ComPort::OpenPath(const std::string& path, const LineSettings& settings)
{
    Close();
    speed_t speed;
    tcflag_t size;
    // Settings are checked before the device is opened, so a wrong one leaves its lines and modes
    // untouched.
    if (!SpeedCode(settings.baudRate, speed) || !SizeFlag(settings.dataBits, size))
        return false;
    if (settings.parity < 0 || settings.parity > 2 || settings.stopBits < 0 ||
        settings.stopBits > 2)
        return false;

    // O_NONBLOCK keeps the open from waiting for a carrier and makes a full send buffer answer
    // EAGAIN, which Write relies on. O_NOCTTY keeps the device from becoming the controlling
    // terminal of the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // An advisory lock on the device keeps a second open out, also one by root.
    if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
    {
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a cable without it still works; CREAD turns the receiver
    // on.
    tio.c_cflag |= size | CLOCAL | CREAD;
    if (settings.parity == 1)
        tio.c_cflag |= PARENB | PARODD;
    else if (settings.parity == 2)
        tio.c_cflag |= PARENB;
    // termios has one flag for anything longer than one stop bit, so 1 and 2 both set it.
    if (settings.stopBits != 0)
        tio.c_cflag |= CSTOPB;
    // With both at 0 the driver does not wait for bytes; the waiting is left to poll, where the
    // time-outs are worked out.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    termios check{};
    // tcsetattr reports success when any one of the changes took effect, so the settings are read
    // back and the size and speed compared.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0 || ::tcgetattr(fd, &check) != 0 ||
        (check.c_cflag & CSIZE) != size || ::cfgetospeed(&check) != speed)
    {
        ::close(fd);
        return false;
    }
    // Raise DTR and RTS; a pseudo-terminal refuses modem lines, which is no failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);

    m_fd = fd;
    // The system reuses descriptor numbers after a close. A count shared by all ports gives each
    // opening its own number, so that a watch set can tell a reopened port from the one that had
    // the same descriptor before.
    static std::atomic<std::uint64_t> openings{0};
    m_openId = ++openings;
    return true;
}

void ComPort::Close()
{
    m_input = Input::Unknown;
    if (m_fd >= 0)
    {
        ::close(m_fd); // the lock goes with the descriptor
        m_fd = -1;
    }
}

bool ComPort::SetTimeouts(const PortTimeouts& timeouts)
{
    m_timeouts = timeouts;
    // An earlier look is forgotten, so the next Read asks the port itself.
    m_input = Input::Unknown;
    return true;
}

namespace
{

// The ports a thread last looked at together, watched by one epoll set: a look at the same
// open ports again costs one call whatever their number, where a poll of each costs the
// system a look at every one.
struct PortWatch
{
    struct Member
    {
        int fd;
        std::uint64_t openId;
        bool operator==(const Member&) const = default;
    };
    int set = -1;
    std::vector<Member> members;
    std::vector<Member> refused; // the last ports the system would not watch together
    std::vector<epoll_event> events;

    ~PortWatch() { Drop(); }
    void Drop()
    {
        if (set >= 0)
            ::close(set);
        set = -1;
        members.clear();
    }
    // Watches exactly these; false when the system refuses (asked once for the same ports).
    bool Watch(const std::vector<Member>& wanted)
    {
        // Order counts in this comparison, because an event carries the port's index in the list
        // and not the port.
        if (set >= 0 && wanted == members)
            return true;
        // The old set goes first, even if the new list then turns out to be refused: its indexes
        // would point at the wrong ports.
        Drop();
        if (wanted == refused)
            return false;
        set = ::epoll_create1(EPOLL_CLOEXEC);
        for (std::size_t i = 0; set >= 0 && i < wanted.size(); ++i)
        {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = i;
            // Drop sets the descriptor to -1, which ends the loop and leads to the refusal below;
            // a set that watches only some of the ports is not kept.
            if (::epoll_ctl(set, EPOLL_CTL_ADD, wanted[i].fd, &e) != 0)
                Drop();
        }
        if (set < 0)
        {
            refused = wanted;
            return false;
        }
        refused.clear();
        members = wanted;
        // One slot per port lets a single wait report them all; epoll_wait does not accept a size
        // of 0.
        events.resize(std::max<std::size_t>(1, wanted.size()));
        return true;
    }
};

// One per thread, so no lock is needed; the destructor closes the set when the thread ends.
thread_local PortWatch t_watch;

} // namespace

bool ComPort::LookForInput(ComPort* const* ports, std::size_t count)
{
    // Kept between calls to reuse their memory, as this may run very often.
    thread_local std::vector<PortWatch::Member> wanted;
    thread_local std::vector<ComPort*> open;
    wanted.clear();
    open.clear();
    // Null and closed ports are skipped. Both lists grow together, so index i means the same port
    // in each.
    for (std::size_t i = 0; i < count; ++i)
        if (ports[i] && ports[i]->m_fd >= 0)
        {
            wanted.push_back({ports[i]->m_fd, ports[i]->m_openId});
            open.push_back(ports[i]);
        }
    if (open.empty())
        return true;
    if (t_watch.Watch(wanted))
    {
        int r;
        do
            r = ::epoll_wait(t_watch.set, t_watch.events.data(),
                             static_cast<int>(t_watch.events.size()), 0);
        while (r < 0 && errno == EINTR);
        if (r >= 0)
        {
            // epoll names only the ports with something to report, so all start as Empty. With
            // three ports and one event for index 1, they end as Empty, Ready, Empty.
            for (ComPort* port : open)
                port->m_input = Input::Empty;
            // Data, a hang-up or an error: the read finds out which.
            for (int i = 0; i < r; ++i)
                open[static_cast<std::size_t>(t_watch.events[static_cast<std::size_t>(i)].data.u64)]
                    ->m_input = Input::Ready;
            return true;
        }
        // The failed set is given up, so the next look builds a new one; the poll below answers
        // for this look.
        t_watch.Drop();
    }
    // Without a watch set: one poll of all of them.
    std::vector<pollfd> fds;
    fds.reserve(open.size());
    for (ComPort* port : open)
        fds.push_back({port->m_fd, POLLIN, 0});
    int r;
    do
        r = ::poll(fds.data(), fds.size(), 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return false;
    for (std::size_t i = 0; i < fds.size(); ++i)
        open[i]->m_input = fds[i].revents == 0 ? Input::Empty : Input::Ready;
    return true;
}

// True with readable false means that the time ran out; false means that the line failed. A
// time-out of -1 waits without limit.
bool ComPort::WaitReadable(int timeoutMs, bool& readable)
{
    readable = false;
    pollfd p{m_fd, POLLIN, 0};
    for (;;)
    {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
            return true;
        // Tested before the error bits, so bytes that came in ahead of a hang-up are still
        // delivered.
        if (p.revents & POLLIN)
        {
            readable = true;
            return true;
        }
        // Hang-up or error without data to read.
        return false;
    }
}

bool ComPort::Read(void* dest, std::size_t wanted, std::size_t& got)
{
    got = 0;
    if (m_fd < 0)
        return false;
    // A look serves one read only: it is taken out and reset here, since the bytes it saw may be
    // gone afterwards.
    const Input looked = std::exchange(m_input, Input::Unknown);
    if (wanted == 0 || (looked == Input::Empty && m_timeouts.immediate))
        return true;
    bool lookedReady = looked == Input::Ready && m_timeouts.immediate;
    auto* out = static_cast<unsigned char*>(dest);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastByte = start;
    for (;;)
    {
        int waitMs = 0;
        if (!m_timeouts.immediate)
        {
            // -1 stands for no limit. The constant runs from the start of the call, the interval
            // from the last byte and only once there is one; the nearer end counts. With a
            // constant of 500 and an interval of 20, 100 ms after the start and 5 ms after a byte,
            // 400 and 15 remain, so the wait is 15 ms.
            long long limit = -1;
            if (m_timeouts.readConstant != 0)
                limit = std::max(0LL, m_timeouts.readConstant - MsSince(start));
            if (got > 0 && m_timeouts.readInterval != 0)
            {
                const long long rest = std::max(0LL, m_timeouts.readInterval - MsSince(lastByte));
                limit = limit < 0 ? rest : std::min(limit, rest);
            }
            waitMs = limit < 0 ? -1 : static_cast<int>(std::min<long long>(limit, INT_MAX));
        }
        bool readable = std::exchange(lookedReady, false);
        if (!readable && !WaitReadable(waitMs, readable))
            return got > 0; // the failure shows on the next read
        if (!readable)
            return true; // time over, or nothing there in immediate mode
        const ssize_t n = ::read(m_fd, out + got, wanted - got);
        if (n > 0)
        {
            got += static_cast<std::size_t>(n);
            // In immediate mode one read takes what has arrived: asking again at once would
            // cost another look at the port for the bytes of the last microseconds.
            if (got == wanted || m_timeouts.immediate)
                return true;
            lastByte = Clock::now();
            continue;
        }
        // Readiness without bytes is no failure: immediate mode returns empty-handed, otherwise
        // the loop waits for what is left of the time.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
        {
            if (m_timeouts.immediate)
                return true;
            continue;
        }
        // EOF on a readable descriptor or EIO: the other side is gone.
        return got > 0;
    }
}

bool ComPort::Write(const void* src, std::size_t count, std::size_t& written)
{
    written = 0;
    if (m_fd < 0)
        return false;
    const auto* in = static_cast<const unsigned char*>(src);
    // Without a write time-out, allow the bytes' time on the line and a generous margin.
    const long long limit = m_timeouts.writeConstant != 0
                                ? m_timeouts.writeConstant
                                : 2000 + static_cast<long long>(count) * 2;
    // The limit covers the whole call and not each piece: 100 bytes without a write time-out get
    // 2200 ms. On failure, written still tells how many bytes the system took.
    const Clock::time_point start = Clock::now();
    while (written < count)
    {
        const ssize_t n = ::write(m_fd, in + written, count - written);
        if (n > 0)
        {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means that the send buffer is full, so the code below waits for room within the
        // remaining time.
        if (n < 0 && errno != EAGAIN)
            return false;
        const long long rest = limit - MsSince(start);
        if (rest <= 0)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(rest));
        if (r < 0 && errno != EINTR)
            return false;
        // When room is reported along with an error, the next write is left to find out which
        // holds.
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT))
            return false;
    }
    return true;
}

bool ComPort::Drain()
{
    if (m_fd < 0)
        return false;
    // Blocks until the bytes already handed over have gone out on the line.
    return ::tcdrain(m_fd) == 0;
}

bool ComPort::PurgeReceive()
{
    if (m_fd < 0)
        return false;
    // Discards bytes that have arrived but were not read; those waiting to be sent stay.
    return ::tcflush(m_fd, TCIFLUSH) == 0;
}

bool ComPort::PurgeSend()
{
    if (m_fd < 0)
        return false;
    // Discards bytes that Write handed over but that have not gone out yet.
    return ::tcflush(m_fd, TCOFLUSH) == 0;
}

} // namespace platform
