#pragma once
// One COM port: its line settings, its handle and a uniform read that can also take its bytes
// from a replay source, so that a recorded device stream replays through the same code as a
// live one. Source mode 0 reads the port, 1 raw bytes from the replay source, 2 32-byte
// records from the replay source, each giving a 14-byte frame (record bytes 0-12 and 30).
#include "platform/SerialPort.h"
#include "platform/SerialPortReplay.h"

#include <cstdint>
#include <string>
#include <string_view>

// The port number at the end of a port name ("COM12" gives 12, "PORT7" gives 7); -1 when the
// name is shorter than 4 characters, does not end in a digit, or the number lies outside 1-255.
int ParsePortNumber(std::u16string_view name);
int ParsePortNumber(std::string_view name);

class SerialPort
{
public:
    static constexpr int kSourcePort = 0;
    static constexpr int kSourceRawFile = 1;
    static constexpr int kSourceRecordFile = 2;
    static constexpr std::int32_t kNoWait = -1;

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens and configures the port the name's number gives; 1, or 0 (nothing stays open).
    int Open(std::u16string_view name);
    int Open(std::string_view name);
    // Closes the handle if any; 1.
    int Close();
    // Reads up to `wanted` bytes by source mode; nonzero on success.
    int Read(void* dest, int wanted, int& got);

    // Open in source mode 0 means a handle; in the replay modes a replay source.
    bool IsOpen() const;
    bool HasHandle() const { return m_handle.IsOpen(); }
    // The open port under a port-mode object, for looking at several ports at once; null for
    // the replay modes and a closed port.
    platform::ComPort* PortHandle()
    {
        return m_sourceMode == kSourcePort && m_handle.IsOpen() ? &m_handle : nullptr;
    }

    std::uint32_t BaudRate() const { return m_baudRate; }
    void SetBaudRate(std::uint32_t baud) { m_baudRate = baud; }
    std::int32_t DataBits() const { return m_dataBits; }
    void SetDataBits(std::int32_t bits) { m_dataBits = bits; }
    std::uint8_t Parity() const { return m_parity; }
    void SetParity(std::uint8_t parity) { m_parity = parity; }
    std::int32_t StopBits() const { return m_stopBits; }
    void SetStopBits(std::int32_t code) { m_stopBits = code; }
    // Time-out in ms used by the next open; kNoWait makes reads return at once.
    std::int32_t Timeout() const { return m_timeout; }
    void SetTimeout(std::int32_t ms) { m_timeout = ms; }
    // The replay source (not owned) and the source mode.
    platform::ReplaySource* ReplayFile() const { return m_replayFile; }
    void SetReplayFile(platform::ReplaySource* source) { m_replayFile = source; }
    std::int32_t SourceMode() const { return m_sourceMode; }
    void SetSourceMode(std::int32_t mode) { m_sourceMode = mode; }

protected:
    // Raw port access for the protocol layer: write, wait until sent, drop received bytes.
    int WriteRaw(const void* src, int count, int& written);
    int FlushPort();
    int PurgeReceive();

private:
    std::uint32_t m_baudRate = 9600;
    std::int32_t m_dataBits = 8;
    std::uint8_t m_parity = 0;
    std::int32_t m_stopBits = 0;
    platform::ComPort m_handle;
    std::int32_t m_timeout = 5000;
    platform::ReplaySource* m_replayFile = nullptr;
    std::int32_t m_sourceMode = kSourcePort;
};
