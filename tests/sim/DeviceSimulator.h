#pragma once
// A simulated meter on a pseudo-terminal pair. The simulator holds the master side and links
// the slave as COMn into a link folder (by default one that VMR_COMPORT_DIR names), so the
// logger opens it like any serial port. It streams real-time frames paced as 9600 baud sends
// them, stops on the contact bytes FF FF FF, and answers the command bytes of the protocol
// from the device's side. Commands are handlers by command byte, so that more can be added.
// One light thread per simulator, waiting in poll().
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace sim
{

// What a device reports and sends.
struct DeviceModel
{
    int deviceType = 2;
    std::uint8_t modelCode = 0;
    std::uint8_t firmwareVersion = 9;
    std::uint8_t revision = 0;
    int frameLength = 14;            // 13, 14 or 17
    int productReplyLength = 3;      // bytes of the product-information reply
    bool productReplyVaries = false; // the version-1.0 device: no two replies alike
};

// The model of device types 1-4 and 11-15; false (and type 2's model) for any other type.
bool ModelForType(int deviceType, DeviceModel& model);

// Measured values as the device holds them before it puts them on the wire.
struct Measurements
{
    int afrTenths = 147;         // 0-255
    int egt = 0;                 // 0-65535
    int rpmPeriod = 0;           // -32768 to 32767
    int mapTenths = 0;           // -255 to 32767; below 0 is vacuum
    bool vacuumMarkerFF = false; // mark vacuum with 0xFF instead of 0x80
    int tps = 0;                 // 0-255
    int input1 = 0;              // 0-255 for 0-5 V
    int extraByte = 0;           // frame byte 12
    int configBits = 0;          // 14- and 17-byte frames
    int input2 = 0;              // -32767 to 32767 (17-byte frames)
    std::uint8_t input2Format = 0;
};

// The bytes of one frame of the given length as the device sends it.
std::vector<std::uint8_t> EncodeFrame(const Measurements& values, int frameLength);

// Everything the device keeps and every fault it can be told to show. Tests reach it through
// DeviceSimulator::WithState; command handlers get it directly (on the simulator's thread).
struct DeviceState
{
    DeviceModel model;
    Measurements values;
    std::array<std::uint8_t, 256> config{};
    std::array<std::uint8_t, 1024> input2Table{};
    std::array<std::uint8_t, 1024> linearArea{}; // the first 256 bytes: linear output table
    std::array<std::uint8_t, 256> registers{};   // for register commands
    bool streaming = true;                       // false: command mode
    // Register pages of command mode: 0 none, 1 the alarm registers ('A' opens, 'G' closes),
    // 2 the second page ('B' opens, TAB or LF closes). Registers are kept under the number
    // that queries them; a store writes the register its query reads.
    int registerPage = 0;
    bool input1IsWarnOutput = false; // 'E' in the alarm registers

    // Faults.
    bool keepStreaming = false;         // ignores the contact bytes
    int ignoreContacts = 0;             // ignores this many contact sequences, then stops as asked
    bool mute = false;                  // answers nothing
    bool wrongAnswers = false;          // replies and acknowledgements are wrong
    bool splitReplies = false;          // replies come in two pieces with a pause between
    int replyDelayMs = 0;               // replies start this late
    int nackTableBlock = -1;            // this table block is refused
    int corruptFrames = 0;              // next frames with a broken sync
    int truncateFrames = 0;             // next frames cut short
    int splitFrames = 0;                // next frames sent in two pieces with a pause between
    std::vector<std::uint8_t> garbage;  // bytes sent once before the next frame
    bool paced = true;                  // 9600-baud timing of everything sent
    bool pressureSensorMissing = false; // calibration to ambient pressure fails
    bool displayLocked = false;         // the display-unit commands change nothing
    bool registerStoresIgnored = false; // register stores keep the old value
    int unplugAfterBytes = -1;          // pulled once this many more bytes came from the logger
    bool noiseStream = false;           // streams random bytes in place of frames
    bool noiseReplies = false;          // every reply is random bytes of its length
    // Frames are dropped while more than this many bytes wait unread at the logger's side (as
    // a UART drops what nobody reads); a port's driver may hold more.
    int backlogLimit = 1024;

    // What happened.
    std::uint64_t framesSent = 0;
    std::uint64_t framesWritten = 0; // whole frames put on the line (none dropped, none cut off)
    int contacts = 0;
    int productRequests = 0;
    int configWrites = 0;
    int lastConfigWriteLength = 0;
    int tableBlocksStored = 0;
    int registerStores = 0;
    int registerQueries = 0;
    int calibrations = 0;
    bool calibrated = false;
    int displayCommands = 0;
    std::vector<std::uint8_t> received; // every byte the logger sent (capped)
};

// A command handler sees the bytes received from the command byte on and gives the number it
// used, or 0 to wait for more. `idleMs` is how long no byte came; a handler that waits gives
// up (uses what it has) when that grows too long. Replies go into `reply`.
using CommandHandler =
    std::function<std::size_t(DeviceState& state, const std::uint8_t* bytes, std::size_t count,
                              int idleMs, std::vector<std::uint8_t>& reply)>;

// The link folder of this test process: a fresh temporary folder that VMR_COMPORT_DIR names
// from the first call on (removed at exit). Call it before starting threads.
const std::string& TestComPortDir();

class DeviceSimulator
{
public:
    explicit DeviceSimulator(int deviceType);
    explicit DeviceSimulator(const DeviceModel& model);
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    // Opens the pseudo-terminal, links it as COM<comNumber> in `linkDir` (empty: the test
    // folder) and starts the device. False when any step failed.
    bool Attach(int comNumber, const std::string& linkDir = std::string());
    // Stops the device, closes the pseudo-terminal and removes the link.
    void Detach();
    // The device pulled: the pseudo-terminal goes away, the link with it.
    void Unplug();
    // Plugged back: a new pseudo-terminal under the same link; the device streams again.
    bool Plug();
    bool IsPlugged() const;

    const std::string& LinkPath() const { return m_linkPath; }
    std::string SlavePath() const;
    int ComNumber() const { return m_comNumber; }

    void SetCommandHandler(std::uint8_t command, CommandHandler handler);

    // Runs `f` on the device state under its lock and wakes the device afterwards.
    template <typename F>
    auto WithState(F f)
    {
        struct Waker
        {
            DeviceSimulator* self;
            ~Waker() { self->Wake(); }
        } waker{this};
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_state);
    }

    void SetValues(const Measurements& values);
    void InjectGarbage(const std::vector<std::uint8_t>& bytes);
    bool IsStreaming();
    std::uint64_t FramesSent();
    std::uint64_t FramesWritten();

    // Waits until `condition` (called under the state lock) holds; false after the time-out.
    bool WaitFor(const std::function<bool(const DeviceState&)>& condition, int timeoutMs);

private:
    struct Chunk
    {
        std::vector<std::uint8_t> bytes;
        int gapMs = 0; // extra pause before it starts
        bool frame = false;
        bool frameEnd = false; // the last piece of a frame (not of garbage)
        std::int64_t readyUs = 0;
    };

    void InstallDefaultHandlers();
    bool OpenPty();
    void ClosePtyLocked();
    bool Link();
    void Run();
    void Wake();
    std::int64_t NowUs() const;
    void ProcessInputLocked(std::int64_t nowUs);
    void QueueReplyLocked(std::vector<std::uint8_t> reply, std::int64_t nowUs);
    void QueueFrameLocked(std::int64_t nowUs);
    void SendDueLocked(std::int64_t nowUs);
    int NextWakeMsLocked(std::int64_t nowUs);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    DeviceState m_state;
    std::array<CommandHandler, 256> m_handlers;

    int m_master = -1;
    int m_slave = -1; // kept open so the master never sees a hang-up between logger opens
    std::string m_slaveName;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
    bool m_stop = false;
    bool m_unplugRequested = false;
    bool m_plugged = false;

    int m_comNumber = 0;
    std::string m_linkDir;
    std::string m_linkPath;

    std::vector<std::uint8_t> m_input;
    std::int64_t m_lastInputUs = 0;
    int m_ffRun = 0;
    std::vector<Chunk> m_queue; // front at index 0
    std::int64_t m_headDueUs = -1;
    std::int64_t m_wireFreeUs = 0;
    bool m_lastSentFrame = false; // the last chunk on the line was a frame
    std::minstd_rand m_noise{20240309};
};

// A serial port with nothing attached: a pseudo-terminal linked as COMn that nobody writes to
// (what a PC's own COM1 usually is).
class SilentPort
{
public:
    SilentPort() = default;
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    // Opens the pseudo-terminal and links it as COM<comNumber> in the test folder.
    bool Attach(int comNumber);
    void Detach();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_linkPath;
};

} // namespace sim
