#pragma once
// The serial port as the device protocol expects it, over termios: ports are known by their
// number 1 to 255, opened for exclusive use in raw mode, and read with the interval / constant
// time-outs of the protocol (or without waiting at all).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{

constexpr int kFirstComPort = 1;
constexpr int kLastComPort = 255;

// The folder beside the settings file that may hold links COMn to devices:
// $XDG_CONFIG_HOME (else ~/.config) + "/VELMARIST/comports".
std::string ComPortsFolder();

// The folder whose links COMn a user makes or looks at: $VMR_COMPORT_DIR when it is set (its
// links come first), else ComPortsFolder().
std::string ComPortLinkFolder();

// The device path of port number n: an entry COMn in $VMR_COMPORT_DIR, else in ComPortsFolder(),
// else COM1-32 = /dev/ttyS0-31, COM33-64 = /dev/ttyUSB0-31, COM65-96 = /dev/ttyACM0-31.
// Empty for numbers outside 1 to 255 and for numbers that map to nothing.
std::string ComPortDevicePath(int number);

// Line settings in the codes the protocol layer keeps: parity 0 none, 1 odd, 2 even;
// stop bits 0 one, 1 one and a half (taken as two), 2 two.
struct LineSettings
{
    std::uint32_t baudRate = 9600;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 0;
};

// Read and write time-outs in milliseconds. `immediate` makes every read return at once with
// what has arrived. Otherwise a read ends when the bytes wanted came, when `readConstant`
// passed since the start (0: no limit) or when `readInterval` passed after the last byte that
// came (0: no limit). A write waits at most `writeConstant` (0: a limit from the byte count).
struct PortTimeouts
{
    bool immediate = false;
    std::uint32_t readInterval = 0;
    std::uint32_t readConstant = 0;
    std::uint32_t writeConstant = 0;
};

class ComPort
{
public:
    ComPort() = default;
    ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // Opens port `number` (see ComPortDevicePath). False when it does not exist, is in use by
    // another open (also of another process), or refuses the settings.
    bool Open(int number, const LineSettings& settings);
    // The same for an explicit device path.
    bool OpenPath(const std::string& path, const LineSettings& settings);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The system's descriptor of the open port; -1 when closed.
    int Descriptor() const { return m_fd; }

    bool SetTimeouts(const PortTimeouts& timeouts);
    const PortTimeouts& Timeouts() const { return m_timeouts; }

    // Reads up to `wanted` bytes under the time-outs. False on an error or when the other side
    // hung up (and nothing is left to read); true with got = 0 when nothing came in time.
    bool Read(void* dest, std::size_t wanted, std::size_t& got);
    // Looks at several ports at once without waiting, for a reader that goes over all of
    // them: the next immediate read of a port returns nothing at once where nothing had
    // arrived (no data, no hang-up), and reads without asking first where something had.
    // False when the look failed.
    static bool LookForInput(ComPort* const* ports, std::size_t count);
    // Writes all bytes unless an error or the write time-out stops it; false then.
    bool Write(const void* src, std::size_t count, std::size_t& written);
    // Waits until every written byte has left.
    bool Drain();
    // Drops the bytes received and not yet read.
    bool PurgeReceive();
    // Drops the bytes written and not yet sent.
    bool PurgeSend();

private:
    bool WaitReadable(int timeoutMs, bool& readable);

    int m_fd = -1;
    // Tells one opening from any other, of this port or another, at the same descriptor.
    std::uint64_t m_openId = 0;
    PortTimeouts m_timeouts;
    // What LookForInput saw at the port; taken by the next read.
    enum class Input : std::uint8_t
    {
        Unknown,
        Empty,
        Ready,
    };
    Input m_input = Input::Unknown;
};

} // namespace platform
