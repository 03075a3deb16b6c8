/*
 * Plays the device end of a serial line on a pseudo-terminal, so that a logger under test can talk
 * to it. A single thread per simulator loops in Run: it takes bytes from the master side, turns
 * them into commands, queues replies and frames as chunks, and writes each chunk once its time on
 * the line has come. m_mutex guards what tests and that thread share, and methods ending in Locked
 * expect it to be held. Tests reach the sleeping thread through a wake pipe, and it reports back
 * through m_changed. Attach has to succeed before Unplug and Plug are of use.
 */
#include "sim/DeviceSimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

namespace sim
{
namespace
{

// One byte at 9600 baud with a start and a stop bit.
constexpr std::int64_t kByteUs = 10 * 1000000 / 9600;
// Replies go out in pieces of at most this size, each written when its last byte would have
// arrived. At 1041 us a byte a reader gets 16 bytes about every 16.7 ms, not the whole reply at
// once.
constexpr std::size_t kReplyPiece = 16;
constexpr int kSplitGapMs = 15;
// An incomplete command is thrown away once no byte has come for this long, so a lost byte can't
// leave the parser waiting for good.
constexpr int kGiveUpMs = 500;
// The first 128 data bytes of a long configuration write look just like a short write. This much
// silence decides that it is a short one.
constexpr int kShortBlockIdleMs = 15;
// Checked before an insert, so the record can end up longer by nearly one read.
constexpr std::size_t kReceivedCap = 65536;
constexpr std::uint8_t kAck = 0xA4;
// A device streams without pause. When the simulator's thread wakes late (a loaded machine),
// it sends the frames it owes at once, as the device's UART would have gone on sending them,
// for a delay up to this long; beyond it the stream starts afresh.
constexpr std::int64_t kCatchUpUs = 250000;
// Bounds the frames sent in one pass of Run, which holds the mutex meanwhile. A 14-byte frame
// takes 14574 us, so the 250 ms of kCatchUpUs owe about 17 frames, well below this.
constexpr int kMaxCatchUpFrames = 32;

// The master must not block, because SendDueLocked writes to it with m_mutex held and relies on
// EAGAIN to learn that the line is full.
void SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The command carries no length, so the count and the silence decide: 257 bytes are taken at once
// as a 256-byte block, 129 or more after a short pause as a 128-byte block, and fewer are dropped
// after kGiveUpMs. Returns the bytes used, or 0 to be called again with more bytes or a longer
// silence.
std::size_t ConfigWrite(DeviceState& s, const std::uint8_t* b, std::size_t n, int idleMs,
                        std::vector<std::uint8_t>& reply)
{
    std::size_t length = 0;
    if (n >= 257)
        length = 256;
    else if (n >= 129 && idleMs >= kShortBlockIdleMs)
        length = 128;
    else if (n < 129 && idleMs >= kGiveUpMs)
        return n; // a partial block: no acknowledgement
    if (length == 0)
        return 0;
    // b[0] is the command byte, so the data starts one further on. A 128-byte write leaves the
    // upper half of the configuration as it was.
    std::copy(b + 1, b + 1 + length, s.config.begin());
    ++s.configWrites;
    s.lastConfigWriteLength = static_cast<int>(length);
    // With wrongAnswers the block is stored all the same; only the acknowledgement differs.
    reply.push_back(s.wrongAnswers ? 0x5A : kAck);
    return length + 1;
}

// A block is 130 bytes: the command, a letter that numbers the block, and 128 data bytes. `table`
// must have room for blocks * 128 bytes. Returns the bytes used, or 0 while the block is
// incomplete and not yet given up.
std::size_t StoreTableBlock(DeviceState& s, std::uint8_t* table, int blocks, const std::uint8_t* b,
                            std::size_t n, int idleMs, std::vector<std::uint8_t>& reply)
{
    if (n < 2)
        return idleMs >= kGiveUpMs ? n : 0;
    // 'Q' is block 0, so 'S' gives 2 and its data goes to offset 256.
    const int block = b[1] - 'Q';
    // Only the command byte is used up here, so the byte after it is read next as a command of its
    // own.
    if (block < 0 || block >= blocks)
        return 1; // not a block header
    if (n < 130)
        return idleMs >= kGiveUpMs ? n : 0;
    // The refusal comes after the whole block has arrived and uses all of it, or the data bytes
    // would be read as commands. The table keeps its old content. The default of -1 matches no
    // block, since negative ones have been turned away above.
    if (block == s.nackTableBlock)
    {
        reply.push_back(0x00);
        return 130;
    }
    std::copy(b + 2, b + 130, table + block * 128);
    ++s.tableBlocksStored;
    reply.push_back(s.wrongAnswers ? 0x5A : kAck);
    return 130;
}

// The register pages as the device knows them: for each store command the register that its
// query reads back.
struct RegisterPair
{
    std::uint8_t store, query;
};
// With {0x42, 0x48}, the bytes 0x42 0x07 put 7 into registers[0x48], and a later 0x48 is answered
// with 7.
constexpr RegisterPair kAlarmPage[] = {
    {0x42, 0x48}, {0x43, 0x49}, {0x51, 0x53}, {0x52, 0x54}, {0x55, 0x56},
    {0x57, 0x59}, {0x58, 0x60}, {0x65, 0x66}, {0x63, 0x64}, {0x61, 0x62},
};
// Here 0x10 is an ordinary query paired with 0x0F; the alarm page answers the same byte from
// another register.
constexpr RegisterPair kSecondPage[] = {
    {0x0B, 0x0C}, // narrowband switch point
    {0x0D, 0x0E}, // option flags
    {0x0F, 0x10}, {0x11, 0x12}, {0x13, 0x14}, {0x15, 0x16},
};

// Stands in for the handler table while a page is open, so a byte can mean something else: 0x42 is
// 'B', which opens the second page from plain command mode, but is a store on the alarm page.
// Returns the bytes used, or 0 while a store lacks its value.
std::size_t RegisterPageCommand(DeviceState& s, const std::uint8_t* b, std::size_t n, int idleMs,
                                std::vector<std::uint8_t>& reply)
{
    const std::uint8_t c = b[0];
    const bool alarmPage = s.registerPage == 1;
    if (alarmPage && c == 'G')
    {
        s.registerPage = 0;
        return 1;
    }
    if (alarmPage && c == 'E')
    {
        s.input1IsWarnOutput = true;
        return 1;
    }
    if (!alarmPage && (c == '\t' || c == '\n'))
    {
        s.registerPage = 0;
        return 1;
    }
    // On the alarm page 0x10 tells whether a single alarm is left (the single mask).
    if (alarmPage && c == 0x10)
    {
        // This is the register that the store 0x61 writes, so the answer follows that store as the
        // query 0x62 does.
        ++s.registerQueries;
        reply.push_back(s.registers[0x62]);
        return 1;
    }
    const RegisterPair* pairs = alarmPage ? kAlarmPage : kSecondPage;
    const std::size_t count = alarmPage ? std::size(kAlarmPage) : std::size(kSecondPage);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (c == pairs[i].query)
        {
            ++s.registerQueries;
            reply.push_back(s.registers[c]);
            return 1;
        }
        if (c == pairs[i].store)
        {
            // A store is two bytes. Without its value it waits, and is dropped after kGiveUpMs
            // with nothing changed.
            if (n < 2)
                return idleMs >= kGiveUpMs ? n : 0;
            // The index is the query byte, not the store byte, because the query looks there. An
            // ignored store still counts in registerStores, so a test can see that it arrived.
            if (!s.registerStoresIgnored)
                s.registers[pairs[i].query] = b[1];
            ++s.registerStores;
            return 2;
        }
    }
    return 1; // anything else is ignored on a register page
}

} // namespace

// An unknown type resets `model` to the defaults of DeviceModel, so the caller's old content is
// lost in either case.
bool ModelForType(int deviceType, DeviceModel& model)
{
    struct Entry
    {
        int type;
        std::uint8_t code, version, revision;
        int frame;
    };
    static const Entry table[] = {
        {1, 1, 1, 0, 13},   {2, 0, 9, 1, 14},   {3, 3, 6, 0, 14},
        {4, 6, 14, 2, 17},  {11, 8, 3, 0, 14},  {12, 9, 2, 0, 14},
        {13, 10, 1, 1, 14}, {14, 11, 1, 0, 14}, {15, 12, 1, 0, 14},
    };
    for (const Entry& e : table)
    {
        if (e.type == deviceType)
        {
            // Starting from the defaults gives a value to the fields the table doesn't hold, such
            // as productReplyLength.
            model = DeviceModel{};
            model.deviceType = e.type;
            model.modelCode = e.code;
            model.firmwareVersion = e.version;
            model.revision = e.revision;
            model.frameLength = e.frame;
            model.productReplyVaries = e.type == 1;
            return true;
        }
    }
    model = DeviceModel{};
    return false;
}

// Bytes 0 to 12 are written whatever the length, so frameLength must be at least 13. Two-byte
// values go low byte first: an egt of 700 (0x02BC) is sent as BC 02. Single-byte values are cut to
// eight bits, not clamped, so an afrTenths of 300 goes out as 44.
std::vector<std::uint8_t> EncodeFrame(const Measurements& v, int frameLength)
{
    std::vector<std::uint8_t> f(static_cast<std::size_t>(frameLength), 0);
    f[0] = 0x00;
    f[1] = 0x01;
    f[2] = 0x02;
    f[3] = static_cast<std::uint8_t>(v.afrTenths);
    f[4] = static_cast<std::uint8_t>(v.egt & 0xFF);
    f[5] = static_cast<std::uint8_t>((v.egt >> 8) & 0xFF);
    // Signed values go out in two's complement: -2 becomes FE FF.
    const auto period = static_cast<std::uint16_t>(static_cast<std::int16_t>(v.rpmPeriod));
    f[6] = static_cast<std::uint8_t>(period & 0xFF);
    f[7] = static_cast<std::uint8_t>(period >> 8);
    // Vacuum is sent as a magnitude with a marker in the high byte: -50 gives 32 80, or 32 FF with
    // the other marker. The magnitude has one byte, so anything below -255 is sent as 255.
    if (v.mapTenths < 0)
    {
        f[8] = static_cast<std::uint8_t>(std::min(-v.mapTenths, 255));
        f[9] = v.vacuumMarkerFF ? 0xFF : 0x80;
    }
    else
    {
        // The mask keeps the top bit of the high byte clear, so pressure can't be taken for
        // vacuum. 1000 (0x03E8) gives E8 03.
        f[8] = static_cast<std::uint8_t>(v.mapTenths & 0xFF);
        f[9] = static_cast<std::uint8_t>((v.mapTenths >> 8) & 0x7F);
    }
    f[10] = static_cast<std::uint8_t>(v.tps);
    f[11] = static_cast<std::uint8_t>(v.input1);
    f[12] = static_cast<std::uint8_t>(v.extraByte);
    if (frameLength >= 14)
        f[13] = static_cast<std::uint8_t>(v.configBits);
    if (frameLength >= 17)
    {
        // Unlike rpmPeriod this is sign and magnitude: -300 (0x012C) gives 2C 81. The limit of
        // 0x7FFF leaves bit 15 free for the sign.
        const int magnitude = std::min(std::abs(v.input2), 0x7FFF);
        f[14] = static_cast<std::uint8_t>(magnitude & 0xFF);
        f[15] = static_cast<std::uint8_t>(((magnitude >> 8) & 0x7F) | (v.input2 < 0 ? 0x80 : 0));
        f[16] = v.input2Format;
    }
    return f;
}

// The folder is made once, by the initialiser of the static. If that fails the string stays empty
// for the rest of the process, and callers have to check for it. setenv must not run while another
// thread reads the environment, hence the call before any threads start.
const std::string& TestComPortDir()
{
    static const std::string dir = []
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vmr-comports-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer with
        // a terminating zero.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        std::string path = ::mkdtemp(buf.data()) ? buf.data() : "";
        if (!path.empty())
        {
            ::setenv("VMR_COMPORT_DIR", path.c_str(), 1);
            // atexit takes a plain function pointer, so the lambda can't capture the path and
            // reads it from a static. That static is constructed before the handler is registered,
            // so it is destroyed only after the handler has run.
            static std::string toRemove;
            toRemove = path;
            std::atexit(
                []
                {
                    // The error_code form is used so that a failed removal doesn't throw while the
                    // process exits.
                    std::error_code ec;
                    std::filesystem::remove_all(toRemove, ec);
                });
        }
        return path;
    }();
    return dir;
}

// The result of ModelForType isn't looked at: an unknown type gives a simulator with the default
// model. No descriptor or thread exists until Attach.
DeviceSimulator::DeviceSimulator(int deviceType)
{
    ModelForType(deviceType, m_state.model);
    InstallDefaultHandlers();
}

DeviceSimulator::DeviceSimulator(const DeviceModel& model)
{
    m_state.model = model;
    InstallDefaultHandlers();
}

// The thread uses the members, and destroying a std::thread that is still joinable ends the
// program, so it has to be joined here.
DeviceSimulator::~DeviceSimulator()
{
    Detach();
}

// Fills the table that the command byte indexes; a byte whose entry stays empty is ignored. Runs
// from the constructors, before there is a thread, and so takes no lock.
void DeviceSimulator::InstallDefaultHandlers()
{
    // Plausible defaults of the kept blocks.
    m_state.config[0] = 0x00;
    m_state.config[80] = 0x82;
    m_state.config[81] = 0x80;
    // A step of 7 gives 256 neighbouring bytes 256 different values (3, 10, 17 and so on), so data
    // that is shifted shows up. The input 2 table below is a ramp from 0 to 255 with each value
    // held for four entries.
    for (std::size_t i = 0; i < m_state.linearArea.size(); ++i)
        m_state.linearArea[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (std::size_t i = 0; i < m_state.input2Table.size(); ++i)
        m_state.input2Table[i] = static_cast<std::uint8_t>(i >> 2);

    // Contact bytes that arrive again in command mode change nothing.
    m_handlers[0xFF] = [](DeviceState&, const std::uint8_t*, std::size_t, int,
                          std::vector<std::uint8_t>&) -> std::size_t { return 1; };
    // Replies with version, model code and revision, in that order. The request is counted before
    // the count is added, so type 1 with version 1 answers 2 first and 3 next.
    m_handlers['2'] = [](DeviceState& s, const std::uint8_t*, std::size_t, int,
                         std::vector<std::uint8_t>& reply) -> std::size_t
    {
        ++s.productRequests;
        std::uint8_t bytes[3] = {s.model.firmwareVersion, s.model.modelCode, s.model.revision};
        if (s.model.productReplyVaries || s.wrongAnswers)
            bytes[0] = static_cast<std::uint8_t>(bytes[0] + s.productRequests);
        // A reply set longer than three bytes is filled up by position: a length of 5 adds 0x33
        // and 0x34.
        for (int i = 0; i < s.model.productReplyLength; ++i)
            reply.push_back(i < 3 ? bytes[i] : static_cast<std::uint8_t>(0x30 + i));
        return 1;
    };
    // Any of these bytes goes back to streaming without a reply. Run queues a frame only when the
    // queue is empty, so replies still waiting go out first.
    for (std::uint8_t exit : {std::uint8_t('1'), std::uint8_t('7'), std::uint8_t('0')})
    {
        m_handlers[exit] = [](DeviceState& s, const std::uint8_t*, std::size_t, int,
                              std::vector<std::uint8_t>&) -> std::size_t
        {
            s.streaming = true;
            return 1;
        };
    }
    // The wrong answer flips the first byte of the reply only; the stored configuration stays
    // intact.
    m_handlers['p'] = [](DeviceState& s, const std::uint8_t*, std::size_t, int,
                         std::vector<std::uint8_t>& reply) -> std::size_t
    {
        reply.assign(s.config.begin(), s.config.end());
        if (s.wrongAnswers)
            reply[0] ^= 0xFF;
        return 1;
    };
    m_handlers['q'] = ConfigWrite;
    // Stored in tenths (0x93 is 147), under the query byte of the pair {0x0B, 0x0C}.
    m_state.registers[0x0C] = 0x93; // switch point 14.7 AFR
    // Pressure calibration: '9' to ambient pressure (reply 1), '@' reset (reply 3).
    for (std::uint8_t c : {std::uint8_t('9'), std::uint8_t(0x40)})
    {
        // Both commands share this handler and b[0] tells them apart. A missing sensor leaves
        // `calibrated` as it was and answers 0. With wrongAnswers the reply is 0 as well, but the
        // state changes as usual.
        m_handlers[c] = [](DeviceState& s, const std::uint8_t* b, std::size_t, int,
                           std::vector<std::uint8_t>& reply) -> std::size_t
        {
            const bool calibrate = b[0] == '9';
            ++s.calibrations;
            if (calibrate && !s.pressureSensorMissing)
                s.calibrated = true;
            if (!calibrate)
                s.calibrated = false;
            const std::uint8_t ok = calibrate ? 1 : 3;
            reply.push_back(s.wrongAnswers || (calibrate && s.pressureSensorMissing) ? 0 : ok);
            return 1;
        };
    }
    // The device's own display: '3' Fahrenheit, '4' Celsius (bit 0), '5' psi, '6' bar (bit 1),
    // reported in the configuration bits of the frames.
    for (std::uint8_t c :
         {std::uint8_t('3'), std::uint8_t('4'), std::uint8_t('5'), std::uint8_t('6')})
    {
        // Nothing is sent back, so the logger sees the effect only in frames of 14 bytes or more,
        // which carry configBits. From 0, '4' gives 1, then '6' gives 3, then '3' gives 2.
        m_handlers[c] = [](DeviceState& s, const std::uint8_t* b, std::size_t, int,
                           std::vector<std::uint8_t>&) -> std::size_t
        {
            ++s.displayCommands;
            if (s.displayLocked)
                return 1;
            const int bit = b[0] <= '4' ? 0x01 : 0x02;
            if (b[0] == '4' || b[0] == '6')
                s.values.configBits |= bit;
            else
                s.values.configBits &= ~bit;
            return 1;
        };
    }
    // From the next byte on RegisterPageCommand gets the input, until the page is closed or a new
    // contact resets it.
    m_handlers['A'] = [](DeviceState& s, const std::uint8_t*, std::size_t, int,
                         std::vector<std::uint8_t>&) -> std::size_t
    {
        s.registerPage = 1;
        return 1;
    };
    m_handlers['B'] = [](DeviceState& s, const std::uint8_t*, std::size_t, int,
                         std::vector<std::uint8_t>&) -> std::size_t
    {
        s.registerPage = 2;
        return 1;
    };
    // All 1024 bytes are sent, which takes about 1.07 s at the paced rate.
    m_handlers['['] = [](DeviceState& s, const std::uint8_t*, std::size_t, int,
                         std::vector<std::uint8_t>& reply) -> std::size_t
    {
        reply.assign(s.linearArea.begin(), s.linearArea.end());
        return 1;
    };
    m_handlers['a'] = [](DeviceState& s, const std::uint8_t*, std::size_t, int,
                         std::vector<std::uint8_t>& reply) -> std::size_t
    {
        reply.assign(s.input2Table.begin(), s.input2Table.end());
        return 1;
    };
    m_handlers['P'] = [](DeviceState& s, const std::uint8_t* b, std::size_t n, int idleMs,
                         std::vector<std::uint8_t>& reply) -> std::size_t
    { return StoreTableBlock(s, s.input2Table.data(), 8, b, n, idleMs, reply); };
    // Two blocks cover just the first 256 bytes of the area; the rest can be read with '[' but not
    // written by this command.
    m_handlers['Z'] = [](DeviceState& s, const std::uint8_t* b, std::size_t n, int idleMs,
                         std::vector<std::uint8_t>& reply) -> std::size_t
    { return StoreTableBlock(s, s.linearArea.data(), 2, b, n, idleMs, reply); };
}

// Handlers run on the simulator's thread with m_mutex held. They must work on the state they are
// given: a call to WithState or another locking method from inside one would deadlock.
void DeviceSimulator::SetCommandHandler(std::uint8_t command, CommandHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[command] = std::move(handler);
}

// A steady clock, so that setting the system time doesn't disturb due times and idle times.
std::int64_t DeviceSimulator::NowUs() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Opens everything first and publishes it under the lock in one go, so the running thread sees
// either no terminal or a complete one.
bool DeviceSimulator::OpenPty()
{
    // Raw mode is needed for binary data: otherwise the terminal would echo bytes, translate some
    // and hold input back until a line ends.
    termios tio{};
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, &tio, nullptr) != 0)
        return false;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    SetNonBlocking(master);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_master = master;
    m_slave = slave;
    m_slaveName = name;
    m_plugged = true;
    return true;
}

// Resets all that belongs to the line: descriptors, queued chunks, unread input and the count of
// contact bytes. m_state is left alone, so faults, tables and counters outlive an unplug. Calling
// it again does no harm, as closed descriptors are -1.
void DeviceSimulator::ClosePtyLocked()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_plugged = false;
    m_queue.clear();
    m_headDueUs = -1;
    m_lastSentFrame = false;
    m_input.clear();
    m_ffRun = 0;
}

// The link is made under a temporary name and renamed over the real one. rename replaces the
// target in one step, so a logger that opens the port meanwhile finds the old link or the new one,
// not a gap. symlink fails on an existing name, so a leftover is removed first.
bool DeviceSimulator::Link()
{
    std::string slave;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        slave = m_slaveName;
    }
    const std::string tmp = m_linkPath + ".new";
    ::unlink(tmp.c_str());
    if (::symlink(slave.c_str(), tmp.c_str()) != 0)
        return false;
    return ::rename(tmp.c_str(), m_linkPath.c_str()) == 0;
}

bool DeviceSimulator::Attach(int comNumber, const std::string& linkDir)
{
    // Attaching again starts from a clean line: the old thread, terminal and link go first.
    Detach();
    m_linkDir = linkDir.empty() ? TestComPortDir() : linkDir;
    if (m_linkDir.empty() || comNumber < 1 || comNumber > 255)
        return false;
    m_comNumber = comNumber;
    m_linkPath = m_linkDir + "/COM" + std::to_string(comNumber);
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // m_linkPath and the pipe are already set here, so Detach can undo whichever step was reached.
    if (!OpenPty() || !Link())
    {
        Detach();
        return false;
    }
    {
        // Detach leaves m_stop set, so it has to be cleared before the new thread looks at it. The
        // line counts as free from now on; an older time would make the first chunk due too early.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_state.streaming = true;
        m_wireFreeUs = NowUs();
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The order matters: set the flag, wake the thread, join it, and only then close the descriptors
// that it polls. The lock is released before the join because Run needs it to get out of its loop.
// Can be called repeatedly, and on a simulator that was not attached.
void DeviceSimulator::Detach()
{
    if (m_thread.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        Wake();
        m_thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ClosePtyLocked();
    }
    if (!m_linkPath.empty())
        ::unlink(m_linkPath.c_str());
    for (int& fd : m_wakePipe)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// The thread may be sleeping in poll on the master, so it is asked to close the terminal itself
// instead of having the descriptor closed under it. On return the terminal is closed and the link
// removed.
void DeviceSimulator::Unplug()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_plugged)
        return;
    if (!m_thread.joinable())
    {
        ClosePtyLocked();
    }
    else
    {
        m_unplugRequested = true;
        lock.unlock();
        Wake();
        lock.lock();
        // Waiting releases the mutex, which Run needs to carry out the request and clear the flag.
        m_changed.wait(lock, [this] { return !m_unplugRequested; });
    }
    lock.unlock();
    ::unlink(m_linkPath.c_str());
}

// The thread outlives Unplug and sleeps on the wake pipe alone, so Wake is what makes it poll the
// new master. The new slave may have another name, hence the fresh link.
bool DeviceSimulator::Plug()
{
    if (IsPlugged() || m_linkPath.empty())
        return false;
    if (!OpenPty())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.streaming = true;
        m_wireFreeUs = NowUs();
    }
    const bool linked = Link();
    Wake();
    return linked;
}

bool DeviceSimulator::IsPlugged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

std::string DeviceSimulator::SlavePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slaveName;
}

void DeviceSimulator::Wake()
{
    if (m_wakePipe[1] >= 0)
    {
        // One byte is enough, whatever its value. If the pipe is full the write just fails, which
        // doesn't matter: the bytes already in it will wake the thread.
        const char c = 1;
        (void)!::write(m_wakePipe[1], &c, 1);
    }
}

// Takes effect with the next frame that is encoded; a frame already queued keeps its old values.
void DeviceSimulator::SetValues(const Measurements& values)
{
    WithState([&](DeviceState& s) { s.values = values; });
}

void DeviceSimulator::InjectGarbage(const std::vector<std::uint8_t>& bytes)
{
    WithState([&](DeviceState& s)
              { s.garbage.insert(s.garbage.end(), bytes.begin(), bytes.end()); });
}

bool DeviceSimulator::IsStreaming()
{
    return WithState([](DeviceState& s) { return s.streaming; });
}

// Counts frames when they are queued, so it includes those dropped later for the backlog limit or
// at a contact.
std::uint64_t DeviceSimulator::FramesSent()
{
    return WithState([](DeviceState& s) { return s.framesSent; });
}

std::uint64_t DeviceSimulator::FramesWritten()
{
    return WithState([](DeviceState& s) { return s.framesWritten; });
}

// The condition is tested at once and again after each notification. A change made through
// WithState gets here by way of Wake, as Run notifies after a poll that returned an event. The
// condition runs with the lock held and must not call locking methods.
bool DeviceSimulator::WaitFor(const std::function<bool(const DeviceState&)>& condition,
                              int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return condition(m_state); });
}

// Cuts a reply into chunks of kReplyPiece bytes, with an extra cut in the middle for splitReplies.
// A split reply of 40 bytes goes out as 16, 4, 16 and 4, with the pause before the third piece.
void DeviceSimulator::QueueReplyLocked(std::vector<std::uint8_t> reply, std::int64_t nowUs)
{
    // The command has been carried out by now; a mute device only withholds its answer.
    if (reply.empty() || m_state.mute)
        return;
    if (m_state.noiseReplies)
        for (std::uint8_t& b : reply)
            b = static_cast<std::uint8_t>(m_noise());
    std::size_t splitAt = m_state.splitReplies && reply.size() >= 2 ? reply.size() / 2 : 0;
    bool first = true;
    for (std::size_t pos = 0; pos < reply.size();)
    {
        std::size_t end = std::min(reply.size(), pos + kReplyPiece);
        if (splitAt > pos && splitAt < end)
            end = splitAt;
        Chunk c;
        c.bytes.assign(reply.begin() + static_cast<std::ptrdiff_t>(pos),
                       reply.begin() + static_cast<std::ptrdiff_t>(end));
        // The reply delay goes before the first piece only, as the later ones follow on the line.
        c.gapMs = first ? m_state.replyDelayMs : (pos == splitAt ? kSplitGapMs : 0);
        c.readyUs = nowUs;
        m_queue.push_back(std::move(c));
        first = false;
        pos = end;
    }
}

void DeviceSimulator::QueueFrameLocked(std::int64_t nowUs)
{
    // Dating a frame back is what lets a late thread catch up. If the last frame ended 100 ms ago,
    // the next 14-byte one is due 14.6 ms after that end, so Run can send six at once before one
    // lies in the future.
    DeviceState& s = m_state;
    // A frame that follows a frame starts where the last one ended, even when that is past.
    if (m_lastSentFrame && s.paced && nowUs - m_wireFreeUs <= kCatchUpUs)
        nowUs = std::min(nowUs, m_wireFreeUs);
    if (!s.garbage.empty())
    {
        // Garbage is marked as frame data, so a contact or a full backlog discards it like a
        // frame, but not as a frame end, so framesWritten doesn't count it.
        Chunk g;
        g.bytes = std::move(s.garbage);
        // A moved-from vector may hold anything, so it is emptied explicitly; otherwise bytes
        // could be sent again.
        s.garbage.clear();
        g.frame = true;
        g.readyUs = nowUs;
        m_queue.push_back(std::move(g));
    }
    std::vector<std::uint8_t> frame = EncodeFrame(s.values, s.model.frameLength);
    if (s.noiseStream)
        for (std::uint8_t& b : frame)
            b = static_cast<std::uint8_t>(m_noise());
    // The faults add up in this order, and each counter is used up by one frame. A 14-byte frame
    // both truncated and split keeps 7 bytes and goes out as 3 and 4.
    if (s.corruptFrames > 0)
    {
        --s.corruptFrames;
        frame[1] = 0x7E; // the sync is broken; the payload looks like any other
    }
    if (s.truncateFrames > 0)
    {
        --s.truncateFrames;
        frame.resize(frame.size() / 2);
    }
    Chunk c;
    c.frame = true;
    c.readyUs = nowUs;
    if (s.splitFrames > 0)
    {
        --s.splitFrames;
        const std::size_t half = frame.size() / 2;
        Chunk second;
        second.frame = true;
        second.readyUs = nowUs;
        second.gapMs = kSplitGapMs;
        second.bytes.assign(frame.begin() + static_cast<std::ptrdiff_t>(half), frame.end());
        // Only the second half ends the frame, so it is counted as written once and not before
        // both halves are out.
        second.frameEnd = true;
        frame.resize(half);
        c.bytes = std::move(frame);
        m_queue.push_back(std::move(c));
        m_queue.push_back(std::move(second));
    }
    else
    {
        c.bytes = std::move(frame);
        c.frameEnd = true;
        m_queue.push_back(std::move(c));
    }
    ++s.framesSent;
}

// Works through the input in a loop, since one read can hold a contact and commands: FF FF FF
// followed by '2' stops the stream and queues the product reply in the same call.
void DeviceSimulator::ProcessInputLocked(std::int64_t nowUs)
{
    const int idleMs = static_cast<int>((nowUs - m_lastInputUs) / 1000);
    while (!m_input.empty())
    {
        if (m_state.streaming)
        {
            // A streaming device only listens for the contact bytes.
            std::size_t i = 0;
            bool contact = false;
            // m_ffRun is kept between calls, so three contact bytes may arrive in separate reads.
            // Any other byte starts the count again.
            for (; i < m_input.size(); ++i)
            {
                if (m_input[i] == 0xFF)
                {
                    if (++m_ffRun >= 3 && !m_state.keepStreaming)
                    {
                        m_ffRun = 0;
                        // An ignored contact uses up its three bytes. With ignoreContacts at 1 the
                        // device stops at the sixth FF in a row, not at the fourth.
                        if (m_state.ignoreContacts > 0)
                        {
                            --m_state.ignoreContacts;
                            continue;
                        }
                        contact = true;
                        ++i;
                        break;
                    }
                }
                else
                    m_ffRun = 0;
            }
            // Whatever was looked at while streaming is gone, contact or not; bytes after the
            // contact stay and are read as commands.
            m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(i));
            if (!contact)
                return;
            m_ffRun = 0;
            m_state.streaming = false;
            m_state.registerPage = 0;
            ++m_state.contacts;
            // Frames not yet on the line are not sent any more.
            if (!m_queue.empty() && m_queue.front().frame)
                m_headDueUs = -1;
            // The due time was worked out for the chunk at the front, so it is cleared before that
            // chunk goes, or a reply behind it would inherit it. Replies stay in the queue.
            std::erase_if(m_queue, [](const Chunk& c) { return c.frame; });
            // Keeps the first frame after command mode from being dated back to the end of the
            // last stream.
            m_lastSentFrame = false;
            continue;
        }
        const CommandHandler& handler = m_handlers[m_input[0]];
        std::vector<std::uint8_t> reply;
        std::size_t used = 1; // an unknown command byte is ignored
        if (m_state.registerPage != 0)
            used = RegisterPageCommand(m_state, m_input.data(), m_input.size(), idleMs, reply);
        else if (handler)
            used = handler(m_state, m_input.data(), m_input.size(), idleMs, reply);
        // The bytes stay in m_input and the command is tried again from its first byte, with a
        // larger count or idle time.
        if (used == 0)
            return; // wait for the rest
        // A handler may claim more bytes than there are; erasing past the end would be undefined.
        used = std::min(used, m_input.size());
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(used));
        QueueReplyLocked(std::move(reply), nowUs);
    }
}

// Writes chunks from the front until one is not due yet. A chunk is due when its last byte would
// have arrived, so a reader doesn't get bytes ahead of the line's speed.
void DeviceSimulator::SendDueLocked(std::int64_t nowUs)
{
    while (!m_queue.empty())
    {
        Chunk& head = m_queue.front();
        const std::int64_t byteUs = m_state.paced ? kByteUs : 0;
        // A 14-byte frame on a free line is due 14 * 1041 = 14574 us after it was ready. Without
        // pacing only the gaps count. The result is kept until the chunk leaves, so later calls
        // don't move it.
        if (m_headDueUs < 0)
            m_headDueUs = std::max(m_wireFreeUs, head.readyUs) + head.gapMs * 1000LL +
                          static_cast<std::int64_t>(head.bytes.size()) * byteUs;
        if (m_headDueUs > nowUs)
            return;
        bool drop = false;
        if (head.frame)
        {
            int queued = 0;
            // The slave held open here tells how many bytes the logger has not read yet. Only
            // frames are dropped for this; replies are still written.
            if (m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &queued) == 0 &&
                queued > m_state.backlogLimit)
                drop = true;
        }
        bool written = false;
        if (!drop && m_master >= 0)
        {
            const ssize_t n = ::write(m_master, head.bytes.data(), head.bytes.size());
            written = n >= 0 && static_cast<std::size_t>(n) == head.bytes.size();
            if (n < 0 && errno == EAGAIN)
            {
                // A full line loses a frame, as nobody waits for a particular one, but a reply
                // stays at the front because the logger expects it.
                if (head.frame)
                    drop = true;
                else
                    return; // try again at the next wake
            }
            else if (n > 0 && static_cast<std::size_t>(n) < head.bytes.size())
            {
                // The unsent rest stays at the front with its due time already past, so it goes
                // out before anything else.
                head.bytes.erase(head.bytes.begin(), head.bytes.begin() + n);
                return;
            }
        }
        if (written && head.frameEnd)
            ++m_state.framesWritten;
        // The line is free from the due time, not from now, so late wakes don't add up. A dropped
        // chunk takes its time on the line too.
        m_wireFreeUs = m_headDueUs;
        m_headDueUs = -1;
        m_lastSentFrame = head.frame;
        m_queue.erase(m_queue.begin());
    }
}

// Gives the time-out for poll: until the front chunk is due, at most 5 ms while a command is
// incomplete so that its idle time is checked, or -1 to sleep until a descriptor is ready.
int DeviceSimulator::NextWakeMsLocked(std::int64_t nowUs)
{
    std::int64_t waitUs = -1;
    if (!m_queue.empty())
    {
        const Chunk& head = m_queue.front();
        const std::int64_t byteUs = m_state.paced ? kByteUs : 0;
        if (m_headDueUs < 0)
            m_headDueUs = std::max(m_wireFreeUs, head.readyUs) + head.gapMs * 1000LL +
                          static_cast<std::int64_t>(head.bytes.size()) * byteUs;
        waitUs = std::max<std::int64_t>(0, m_headDueUs - nowUs);
    }
    if (!m_input.empty())
    {
        // A command waits for more bytes: look again shortly.
        waitUs = waitUs < 0 ? 5000 : std::min<std::int64_t>(waitUs, 5000);
    }
    if (waitUs < 0)
        return -1;
    // Rounded up, so 14574 us gives 15 ms. Rounding down would wake the thread too early and make
    // it poll with 0 until the chunk is due.
    return static_cast<int>((waitUs + 999) / 1000);
}

// Each pass handles an unplug request, then input, then what is due, and sleeps in poll. Bytes
// read after the sleep are handled at the top of the next pass. The mutex is free only during
// poll, which is when tests get at the state.
void DeviceSimulator::Run()
{
    // Best effort: a device does not stall because the test machine is busy. Raising the
    // priority needs a privilege that may be missing; the catch-up below covers that case.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), -10);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop)
    {
        std::int64_t now = NowUs();
        if (m_unplugRequested)
        {
            ClosePtyLocked();
            m_unplugRequested = false;
            m_changed.notify_all();
        }
        if (m_plugged)
        {
            ProcessInputLocked(now);
            SendDueLocked(now);
            // Frames owed after a late wake are due at once: send them all now.
            for (int i = 0; i < kMaxCatchUpFrames && m_state.streaming && m_queue.empty(); ++i)
            {
                QueueFrameLocked(now);
                m_changed.notify_all();
                // Without pacing each frame is due at once, so the loop would go on to its limit.
                // One frame per pass lets the thread look at its input in between.
                if (!m_state.paced)
                    break;
                SendDueLocked(now);
            }
        }
        const int timeoutMs = m_plugged ? NextWakeMsLocked(now) : -1;
        // The descriptors are copied under the lock. Plug may set a new master during the sleep,
        // and Wake then brings it into the next poll.
        pollfd fds[2] = {{m_wakePipe[0], POLLIN, 0}, {m_master, POLLIN, 0}};
        const nfds_t count = m_master >= 0 ? 2 : 1;
        lock.unlock();
        const int r = ::poll(fds, count, timeoutMs);
        lock.lock();
        // A time-out or an interrupting signal brings nothing to read; the top of the loop does
        // what has come due.
        if (r <= 0)
            continue;
        if (fds[0].revents & POLLIN)
        {
            // All pending wake bytes are taken, or poll would return at once every time. The pipe
            // doesn't block, so an empty one ends the loop.
            char drain[64];
            while (::read(m_wakePipe[0], drain, sizeof drain) > 0)
            {
            }
        }
        if (count == 2 && (fds[1].revents & POLLIN) && m_master >= 0)
        {
            std::uint8_t buf[1024];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            // The limit counts down over several reads: with 10 set, a read of 6 leaves 4, and a
            // next read of 8 records 4 bytes and pulls the device. None of that last read is
            // handled as a command.
            if (n > 0 && m_state.unplugAfterBytes >= 0 && n >= m_state.unplugAfterBytes)
            {
                // Pulled in the middle of what the logger sends: the rest never arrives.
                const auto kept = static_cast<std::size_t>(m_state.unplugAfterBytes);
                if (m_state.received.size() < kReceivedCap)
                    m_state.received.insert(m_state.received.end(), buf, buf + kept);
                // Disarmed, so that the device stays connected after the next Plug.
                m_state.unplugAfterBytes = -1;
                m_input.clear();
                ClosePtyLocked();
                ::unlink(m_linkPath.c_str());
                m_changed.notify_all();
                continue;
            }
            if (n > 0 && m_state.unplugAfterBytes > 0)
                m_state.unplugAfterBytes -= static_cast<int>(n);
            if (n > 0)
            {
                m_input.insert(m_input.end(), buf, buf + n);
                if (m_state.received.size() < kReceivedCap)
                    m_state.received.insert(m_state.received.end(), buf, buf + n);
                // Read from the clock again, because `now` dates from before the sleep and would
                // make the silence look longer than it is.
                m_lastInputUs = NowUs();
                m_changed.notify_all();
            }
        }
        m_changed.notify_all();
    }
}

SilentPort::~SilentPort()
{
    Detach();
}

// No thread is needed: holding both ends open is enough for a logger to open the port and receive
// nothing. Fails when the test folder could not be made.
bool SilentPort::Attach(int comNumber)
{
    Detach();
    const std::string& dir = TestComPortDir();
    if (dir.empty() || comNumber < 1 || comNumber > 255)
        return false;
    termios tio{};
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &tio, nullptr) != 0)
        return false;
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_linkPath = dir + "/COM" + std::to_string(comNumber);
    const std::string tmp = m_linkPath + ".new";
    ::unlink(tmp.c_str());
    // Detach closes the terminal again if the link can't be put in place, so a failed call leaves
    // nothing open.
    if (::symlink(name, tmp.c_str()) != 0 || ::rename(tmp.c_str(), m_linkPath.c_str()) != 0)
    {
        Detach();
        return false;
    }
    return true;
}

void SilentPort::Detach()
{
    if (!m_linkPath.empty())
        ::unlink(m_linkPath.c_str());
    // Forgetting the path keeps a second Detach from removing a link that another port has since
    // put under the same name.
    m_linkPath.clear();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

} // namespace sim
