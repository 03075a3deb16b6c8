/*
 * Opens one serial port from the number at the end of its name and gives one read call for live
 * and replayed bytes. Line settings and time-outs stored in the object take effect only at the
 * next open. Reads branch on the source mode, while raw writes are refused outside port mode. A
 * failed open leaves the handle closed.
 */
#include "device/SerialPort.h"

#include <algorithm>
#include <cstring>

namespace
{

// Walks back over the trailing digits, then builds the number forwards. For "COM12" the start
// moves from 5 to 3 and the value goes 1, 12.
template <typename Char>
int ParseNumber(std::basic_string_view<Char> name)
{
    if (name.size() < 4)
        return -1;
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= Char('0') && name[start - 1] <= Char('9'))
        --start;
    if (start == name.size())
        return -1;
    int value = 0;
    for (std::size_t i = start; i < name.size(); ++i)
    {
        value = value * 10 + static_cast<int>(name[i] - Char('0'));
        if (value > platform::kLastComPort)
            return -1; // bounded: a long run of digits never overflows
    }
    return value >= platform::kFirstComPort ? value : -1;
}

} // namespace

int ParsePortNumber(std::u16string_view name)
{
    return ParseNumber(name);
}

int ParsePortNumber(std::string_view name)
{
    return ParseNumber(name);
}

SerialPort::~SerialPort()
{
    Close();
}

int SerialPort::Open(std::u16string_view name)
{
    // Closing comes before the name is parsed, so even a bad name ends the previous connection.
    Close();
    const int number = ParsePortNumber(name);
    if (number < 0)
        return 0;
    platform::LineSettings settings;
    settings.baudRate = m_baudRate;
    settings.dataBits = m_dataBits & 0xFF;
    settings.parity = m_parity;
    settings.stopBits = m_stopBits & 0xFF;
    if (!m_handle.Open(number, settings))
        return 0;
    platform::PortTimeouts timeouts;
    // The no-wait value is -1, so it must be caught before the cast below would turn it into a
    // huge time-out.
    if (m_timeout == kNoWait)
        timeouts.immediate = true;
    else
    {
        const auto t = static_cast<std::uint32_t>(m_timeout);
        timeouts.readInterval = t;
        timeouts.readConstant = t;
        timeouts.writeConstant = t;
    }
    if (!m_handle.SetTimeouts(timeouts))
    {
        m_handle.Close();
        return 0;
    }
    return 1;
}

int SerialPort::Open(std::string_view name)
{
    std::u16string wide(name.begin(), name.end());
    return Open(std::u16string_view(wide));
}

int SerialPort::Close()
{
    m_handle.Close();
    return 1;
}

bool SerialPort::IsOpen() const
{
    if (m_sourceMode == kSourcePort)
        return m_handle.IsOpen();
    return m_replayFile != nullptr;
}

int SerialPort::Read(void* dest, int wanted, int& got)
{
    got = 0;
    if (!dest || wanted < 0)
        return 0;
    switch (m_sourceMode)
    {
    case kSourcePort:
    {
        std::size_t n = 0;
        const bool ok = m_handle.Read(dest, static_cast<std::size_t>(wanted), n);
        got = static_cast<int>(n);
        return ok ? 1 : 0;
    }
    case kSourceRawFile:
    {
        if (!m_replayFile)
            return 0;
        got = static_cast<int>(m_replayFile->ReadBytes(dest, static_cast<std::size_t>(wanted)));
        // The end of the replay source counts as a failed read, whereas port mode passes on the
        // handle's own result, whatever the byte count.
        return got > 0 ? 1 : 0;
    }
    case kSourceRecordFile:
    {
        constexpr int kRecord = 32;
        constexpr int kFrame = 14;
        // Sizes are counted in whole frames: 100 wanted bytes give 7 records, so 224 bytes are
        // read and 98 returned. Fewer than 14 wanted bytes fail. The 2048-byte buffer limits one
        // call to 64 records, or 896 frame bytes.
        const int records = wanted / kFrame;
        if (!m_replayFile || records == 0)
            return 0;
        std::uint8_t raw[2048];
        const std::size_t want = static_cast<std::size_t>(std::min(records * kRecord, 2048));
        const std::size_t n = m_replayFile->ReadBytes(raw, want);
        auto* out = static_cast<std::uint8_t*>(dest);
        const int whole = static_cast<int>(n) / kRecord;
        for (int r = 0; r < whole; ++r)
        {
            std::memcpy(out + r * kFrame, raw + r * kRecord, 13);
            out[r * kFrame + 13] = raw[r * kRecord + 30];
        }
        got = whole * kFrame;
        return n > 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

// A short write can still return 1, so callers that need all bytes sent must also compare the
// written count.
int SerialPort::WriteRaw(const void* src, int count, int& written)
{
    written = 0;
    if (count < 0 || m_sourceMode != kSourcePort)
        return 0;
    std::size_t n = 0;
    const bool ok = m_handle.Write(src, static_cast<std::size_t>(count), n);
    written = static_cast<int>(n);
    return ok ? 1 : 0;
}

int SerialPort::FlushPort()
{
    return m_handle.IsOpen() && m_handle.Drain() ? 1 : 0;
}

int SerialPort::PurgeReceive()
{
    return m_handle.IsOpen() && m_handle.PurgeReceive() ? 1 : 0;
}
