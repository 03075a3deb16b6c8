/*
 * Carries out request and reply exchanges with a device over the serial port. Commands go through
 * a paced write that keeps a minimum gap since the last one, and replies are gathered by repeated
 * short reads until enough bytes came or the line stayed quiet. Blocks and tables follow their
 * command byte directly and must be acknowledged by the device. Reopening sets the line up and
 * makes the receive buffer before the handle opens, and closing releases both.
 */
#include "device/SerialPort_Velmarist.h"

#include "platform/Clock.h"

#include <cstdio>
#include <cstring>

namespace
{

void Append(std::string* log, const char* text)
{
    if (log)
        *log += text;
}

// The format must take exactly one int; text beyond 95 characters is cut off.
void AppendNumber(std::string* log, const char* format, int value)
{
    if (!log)
        return;
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    *log += text;
}

} // namespace

SerialPort_Velmarist::SerialPort_Velmarist() = default;

SerialPort_Velmarist::SerialPort_Velmarist(std::u16string_view name)
{
    SetName(name);
}

SerialPort_Velmarist::SerialPort_Velmarist(std::string_view name)
{
    std::u16string wide(name.begin(), name.end());
    SetName(wide);
}

SerialPort_Velmarist::~SerialPort_Velmarist()
{
    Close();
}

void SerialPort_Velmarist::SetName(std::u16string_view name)
{
    if (name.empty() || name.size() >= 7)
        return; // keeps "COM1"
    // Clearing all seven units removes the tail of a longer earlier name and leaves a terminator
    // after at most six characters, enough for "COM255".
    std::memset(m_portName, 0, sizeof m_portName);
    for (std::size_t i = 0; i < name.size(); ++i)
        m_portName[i] = name[i];
}

std::u16string SerialPort_Velmarist::PortName() const
{
    return std::u16string(m_portName);
}

int SerialPort_Velmarist::WritePaced(const void* bytes, int count, int& written)
{
    written = 0;
    const std::uint32_t now = platform::TickCount();
    // The tick counter wraps around. A last tick above the current one then skips the wait instead
    // of computing a wrong gap. Normally, 30 ms after the previous write, this sleeps the
    // remaining 45 ms.
    if (m_lastWriteTick <= now)
    {
        const std::uint32_t since = now - m_lastWriteTick;
        if (since < kWriteSpacingMs)
            platform::SleepMs(kWriteSpacingMs - since);
    }
    int result = 0;
    if (SourceMode() == kSourcePort && bytes && count >= 0)
        result = WriteRaw(bytes, count, written);
    if (written > 64)
        platform::SleepMs(static_cast<std::uint32_t>(written / 2));
    if (HasHandle())
        FlushPort();
    // The time is taken after the pause and the flush, so the next gap counts from the end of this
    // write. It is taken for failed writes too.
    m_lastWriteTick = platform::TickCount();
    return result;
}

// A result of 1 with got at 0 means that the device stayed silent through all polls, so callers
// must check got as well. The pause also follows the last empty read.
int SerialPort_Velmarist::ReadWithRetries(void* dest, int size, int polls, std::uint32_t pauseMs,
                                          int& got)
{
    got = 0;
    for (int i = 0; i < polls; ++i)
    {
        if (!Read(dest, size, got))
        {
            got = 0;
            return 0;
        }
        if (got > 0)
            break;
        platform::SleepMs(pauseMs);
    }
    return 1;
}

int SerialPort_Velmarist::MakeInitialContact(std::string* log)
{
    static const std::uint8_t kContact[3] = {0xFF, 0xFF, 0xFF};
    // The drained bytes go to a scratch buffer, so leftovers of the stream never reach the receive
    // buffer that frames are cut from.
    auto scratch = std::make_unique<std::uint8_t[]>(kReceiveBufferSize);
    for (int attempt = 1; attempt <= kContactTries; ++attempt)
    {
        if (attempt > 1)
            platform::SleepMs(kContactRetryPauseMs);
        int written = 0;
        const bool sent = WritePaced(kContact, 3, written) != 0 && written == 3;
        AppendNumber(log, "- making initial contact (try %d)...", attempt);
        FlushPort();
        platform::SleepMs(kContactSettleMs);
        PurgeReceive();
        // Bytes of a frame already on the line arrive after the purge: give the stream one
        // drain pause to show itself before the first check.
        platform::SleepMs(kDrainPauseMs);
        bool stopped = false;
        int passes = 0;
        // The first empty read counts as quiet. A stream that keeps sending uses up 20 passes,
        // about 700 ms of pauses, and fails this try. If the three bytes were not fully sent, the
        // loop is skipped and the try fails, since silence would then prove nothing.
        while (sent && passes < kDrainPasses)
        {
            int got = 0;
            if (!Read(scratch.get(), kReceiveBufferSize, got))
                break; // a port that fails to read has not gone quiet
            if (got == 0)
            {
                stopped = true;
                break;
            }
            FlushPort();
            platform::SleepMs(kDrainPauseMs);
            ++passes;
            Append(log, "\r\n- waiting for real-time data to stop...");
        }
        Append(log, stopped ? " Success\r\n" : " Failed\r\n");
        if (stopped)
            return 1;
    }
    return 0;
}

int SerialPort_Velmarist::SendCommandChar(char c)
{
    int written = 0;
    const int result = WritePaced(&c, 1, written);
    // These characters get an extra 120 ms before the caller can go on. The command tick is set
    // after that pause, whether or not the write succeeded.
    if (c == '\n' || c == '0' || c == '7')
        platform::SleepMs(kCommandPauseMs);
    m_lastCommandTick = platform::TickCount();
    return result;
}

int SerialPort_Velmarist::SendByte(std::uint8_t b)
{
    int written = 0;
    WritePaced(&b, 1, written);
    return written == 1 ? 1 : 0;
}

// A failed send ends the request at once, while silence or a failed first read leads to another
// try, three in all. Each try polls up to 16 times, 10 ms apart, for the first bytes.
int SerialPort_Velmarist::RequestProductInfo(std::uint8_t* dest20, std::string* log, int& count)
{
    constexpr int kReplyMax = 20;
    count = 0;
    if (!dest20)
        return 0;
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        const std::uint8_t request = kCmdProductInfo;
        int written = 0;
        if (!WritePaced(&request, 1, written) || written != 1)
        {
            Append(log, "- sending to device failed\r\n");
            return 0;
        }
        AppendNumber(log, "- sending (try %d)...", attempt);
        count = 0;
        bool failed = false;
        for (int poll = 0; poll < kReplyPolls; ++poll)
        {
            int got = 0;
            if (!Read(dest20, kReplyMax, got))
            {
                failed = true;
                break;
            }
            if (got > 0)
            {
                count = got;
                break;
            }
            platform::SleepMs(kReplyPollPauseMs);
        }
        // A reply may come in pieces: read on until the line stays quiet.
        for (int quiet = 0; !failed && count > 0 && count < kReplyMax && quiet < kReplyQuietPolls;)
        {
            platform::SleepMs(kReplyPollPauseMs);
            int got = 0;
            // The bytes still free limit each read, so pieces cannot run past the 20-byte
            // destination. A failure here only ends the gathering; what already arrived still
            // counts as a reply.
            if (!Read(dest20 + count, kReplyMax - count, got))
                break;
            if (got > 0)
            {
                count += got;
                // Any new piece restarts the quiet count, so a reply ends after five empty polls
                // in a row, about 50 ms, or when 20 bytes are reached.
                quiet = 0;
            }
            else
                ++quiet;
        }
        if (count > 0)
        {
            AppendNumber(log, " answered with %d values!\r\n", count);
            return 1;
        }
        Append(log, " no response\r\n");
    }
    return 0;
}

int SerialPort_Velmarist::GetProductInfo(std::string* log, std::uint8_t* version,
                                         std::uint8_t* modelCode, std::uint8_t* revision)
{
    if (!version || !modelCode || !revision)
        return 0;
    // Zero filling makes the fields that a short reply does not reach come out as 0.
    std::uint8_t reply[20] = {};
    Append(log, "- Asking for product information...\r\n");
    int count = 0;
    if (!RequestProductInfo(reply, log, count))
        return 0;
    *version = reply[0];
    *modelCode = reply[1];
    *revision = reply[2];
    return count;
}

int SerialPort_Velmarist::QueryByte(std::uint8_t command, std::uint8_t& reply)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        int written = 0;
        if (!WritePaced(&command, 1, written) || written != 1)
            return 0;
        // Read more than one byte so that a reply with extra bytes is seen and refused.
        std::uint8_t answer[16];
        int got = 0;
        ReadWithRetries(answer, sizeof answer, kReplyPolls, kReplyPollPauseMs, got);
        // The result of the read is not needed, because a failed read leaves got at 0. Silence,
        // failure and surplus bytes all lead to the same repeat of the command, up to three times.
        if (got == 1)
        {
            reply = answer[0];
            return 1;
        }
    }
    return 0;
}

int SerialPort_Velmarist::SendCommandWithByte(std::uint8_t command, std::uint8_t value)
{
    // The value goes out only if the command did, so it cannot arrive alone and be taken for a
    // command.
    return SendByte(command) && SendByte(value) ? 1 : 0;
}

int SerialPort_Velmarist::SendWordValue(std::uint16_t value, std::uint8_t firstCommand,
                                        std::uint8_t secondCommand)
{
    // The && chain fixes the order and stops at the first byte that fails. For 0x1234 the device
    // gets the first command, 0x12, the second command, 0x34.
    return SendByte(firstCommand) && SendByte(static_cast<std::uint8_t>(value >> 8)) &&
                   SendByte(secondCommand) && SendByte(static_cast<std::uint8_t>(value & 0xFF))
               ? 1
               : 0;
}

// Sends the command, then fills the destination piece by piece until size bytes are there. On
// failure the destination may already hold part of the block.
int SerialPort_Velmarist::ReadBlock(std::uint8_t* dest, int size, std::uint8_t command,
                                    std::uint32_t pauseMs)
{
    if (!dest)
        return 0;
    int written = 0;
    if (!WritePaced(&command, 1, written) || written != 1)
        return 0;
    int remaining = size;
    int emptySeries = 0;
    int polls = kReplyPolls;
    while (remaining > 0)
    {
        int got = 0;
        if (!ReadWithRetries(dest + (size - remaining), remaining, polls, pauseMs, got))
            return 0;
        if (got > 0)
        {
            remaining -= got;
            emptySeries = 0;
            continue;
        }
        // After the first silent series the patience drops from 16 polls to 3 and stays there.
        // Data resets only the series count, and three silent series in a row give up. With a 20
        // ms pause a dead line costs about 320 + 60 + 60 ms.
        polls = 3;
        if (++emptySeries == 3)
            return 0;
    }
    return size;
}

int SerialPort_Velmarist::ReadConfigBlock(std::uint8_t* dest256)
{
    return ReadBlock(dest256, kConfigBlockSize, kCmdReadConfig, 20);
}

int SerialPort_Velmarist::ReadTableBlock(std::uint8_t* dest1024, std::uint8_t command)
{
    return ReadBlock(dest1024, kTableSize, command, 40);
}

int SerialPort_Velmarist::WriteConfigBlock(const std::uint8_t* data, int count)
{
    if (!data || count <= 0 || count > kConfigBlockSize)
        return 0;
    // Without the command byte in the device, the data bytes would be taken as commands.
    const std::uint8_t command = kCmdWriteConfig;
    int written = 0;
    if (!WritePaced(&command, 1, written) || written != 1)
        return 0;
    // The data bypasses the paced write, so it follows the command without the 75 ms gap. The
    // pause after it is half a millisecond per byte, 128 ms for a full block, before the
    // acknowledgement is polled.
    if (!WriteRaw(data, count, written) || written != count)
        return 0;
    if (written > 64)
        platform::SleepMs(static_cast<std::uint32_t>(written / 2));
    std::uint8_t ack = 0;
    int got = 0;
    if (!ReadWithRetries(&ack, 1, kReplyPolls, kReplyPollPauseMs, got))
        return 0;
    return got == 1 && ack == kAck ? 1 : 0;
}

// Each 128-byte block is preceded by the command and a tag that counts up from 'Q', so eight
// blocks use 'Q' to 'X'. The next block waits for the acknowledgement of the last. The table must
// hold blocks * 128 bytes.
int SerialPort_Velmarist::WriteTableBlocks(const std::uint8_t* table, int blocks,
                                           std::uint8_t command, int& bytesWritten)
{
    bytesWritten = 0;
    for (int i = 0; i < blocks; ++i)
    {
        const std::uint8_t header[2] = {command, static_cast<std::uint8_t>(kBlockTagFirst + i)};
        int written = 0;
        if (!WriteRaw(header, 2, written) || written != 2)
            return 0;
        if (!WriteRaw(table + bytesWritten, kTableBlockSize, written) || written != kTableBlockSize)
            return 0;
        // The running count is also the offset of the next block. It is raised before the
        // acknowledgement, so after a failure it can include a block that the device did not
        // confirm.
        bytesWritten += written;
        std::uint8_t ack = 0;
        int got = 0;
        if (!ReadWithRetries(&ack, 1, kAckPolls, kAckPollPauseMs, got) || got != 1 || ack != kAck)
            return 0;
    }
    return 1;
}

int SerialPort_Velmarist::WriteInput2Table(const std::uint8_t* table1024)
{
    if (!table1024)
        return 0;
    int written = 0;
    return WriteTableBlocks(table1024, kTableSize / kTableBlockSize, kCmdWriteInput2Table,
                            written) &&
                   written == kTableSize
               ? 1
               : 0;
}

// Bit 7 is set in every result, the low bits hold the decimals code and bits 5 and 6 the
// multiplier. Two decimals with multiplier 100 give 0x80 | 3 | 0x40 = 0xC3. Zero or negative
// decimals give code 0, four or more give 5, and other multipliers add nothing.
std::uint8_t SerialPort_Velmarist::Input2FormatByte(int decimals, int multiplier)
{
    std::uint8_t code = 0;
    if (decimals >= 4)
        code = 5;
    else if (decimals >= 1)
        code = static_cast<std::uint8_t>(decimals + 1);
    std::uint8_t factor = 0;
    if (multiplier == 10)
        factor = 0x20;
    else if (multiplier == 100)
        factor = 0x40;
    else if (multiplier == 1000)
        factor = 0x60;
    return static_cast<std::uint8_t>(0x80 | code | factor);
}

// The table is written first and the configuration that describes it second. The caller's block is
// changed before it is sent and stays changed if a later step fails.
int SerialPort_Velmarist::ProgramInput2Table(const std::uint8_t* table1024,
                                             const std::uint8_t* info32, int decimals0,
                                             int decimals1, int multiplier0, int multiplier1,
                                             std::uint8_t* config256)
{
    if (!info32 || !table1024 || !config256)
        return 0;
    if (!WriteInput2Table(table1024))
        return 0;
    std::memcpy(config256 + 32, info32, 32);
    config256[80] = Input2FormatByte(decimals0, multiplier0);
    config256[81] = Input2FormatByte(decimals1, multiplier1);
    // The information bytes at 32-63 and the format bytes at 80 and 81 lie in the first 128 bytes,
    // so only that half is sent. The check below compares all 256, so the caller's upper half must
    // already match the device.
    if (!WriteConfigBlock(config256, 128))
        return 0;
    std::uint8_t readBack[kConfigBlockSize] = {};
    if (ReadConfigBlock(readBack) != kConfigBlockSize)
        return 0;
    return std::memcmp(readBack, config256, kConfigBlockSize) == 0 ? 1 : 0;
}

int SerialPort_Velmarist::ReadLinearOutputTable(std::uint8_t* dest256)
{
    if (!dest256)
        return 1;
    // The device hands over this area only as 1024 bytes, of which the first 256 are kept. The
    // destination is untouched if the read fails. A null destination counts as success with no
    // traffic.
    auto area = std::make_unique<std::uint8_t[]>(kTableSize);
    if (ReadTableBlock(area.get(), kCmdReadLinearArea) != kTableSize)
        return 0;
    std::memcpy(dest256, area.get(), 256);
    return 1;
}

int SerialPort_Velmarist::WriteLinearOutputTable(const std::uint8_t* table256)
{
    if (!table256)
        return 1;
    int written = 0;
    // Two blocks of 128 bytes make up the 256-byte table.
    return WriteTableBlocks(table256, 2, kCmdWriteLinearTable, written);
}

int SerialPort_Velmarist::ResetReceiveBuffer()
{
    // The base close is called because only the handle must go here; the buffer is replaced just
    // below. Since this closes the port, it must run before an open, not after.
    SerialPort::Close();
    m_buffer = std::make_unique<std::uint8_t[]>(kReceiveBufferSize);
    m_capacity = kReceiveBufferSize;
    m_fill = 0;
    m_bytesConsumed = 0;
    m_connectionKind = 1;
    m_lastReceiveTick = platform::TickCount();
    return 1;
}

int SerialPort_Velmarist::Reopen()
{
    if (m_connectionKind != 1)
        return 0;
    // The settings are stored before the open because the open reads them from the object. Any
    // replay source is dropped, so the port is read live.
    Close();
    SetBaudRate(9600);
    SetDataBits(8);
    SetParity(0);
    SetStopBits(0);
    SetSourceMode(kSourcePort);
    SetReplayFile(nullptr);
    SetTimeout(kNoWait);
    ResetReceiveBuffer();
    // The base open closes through the base class's own non-virtual close, so the buffer just made
    // survives it.
    if (!SerialPort::Open(std::u16string_view(m_portName)))
    {
        Close(); // a closed port keeps no receive buffer
        return 0;
    }
    return 1;
}

int SerialPort_Velmarist::DiscardReceived()
{
    if (SourceMode() != kSourcePort)
        return 0;
    // The buffered bytes are dropped even if emptying the driver's queue then fails.
    m_fill = 0;
    return PurgeReceive();
}

// Hides the base close, which is not virtual, so a call through a base reference would leave the
// buffer in place. Fill and capacity go to 0 together with the buffer; the consumed count is kept.
int SerialPort_Velmarist::Close()
{
    SerialPort::Close();
    m_buffer.reset();
    m_fill = 0;
    m_capacity = 0;
    return 1;
}
