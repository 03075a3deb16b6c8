#pragma once
// The device protocol over a serial port: paced writes, the initial contact that stops a
// device's real-time stream, the product information, one-byte commands and queries, the
// 256-byte configuration block and the 1024-byte tables with their acknowledgement byte, and
// the receive buffer from which real-time frames are cut. Operations that take a log append
// their progress texts to it (the connection log); a null log takes no texts.
#include "device/RealtimeFrame.h"
#include "device/SerialPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class SerialPort_Velmarist : public SerialPort
{
public:
    static constexpr int kReceiveBufferSize = 4096;
    static constexpr int kConfigBlockSize = 256;
    static constexpr int kTableSize = 1024;
    static constexpr int kTableBlockSize = 128;
    static constexpr std::uint8_t kAck = 0xA4;

    // Protocol pauses and counts (ms unless told otherwise).
    static constexpr std::uint32_t kWriteSpacingMs = 75;
    static constexpr int kContactTries = 2;
    static constexpr std::uint32_t kContactRetryPauseMs = 200;
    static constexpr std::uint32_t kContactSettleMs = 120;
    static constexpr std::uint32_t kDrainPauseMs = 35;
    static constexpr int kDrainPasses = 20;
    static constexpr std::uint32_t kCommandPauseMs = 120;
    static constexpr int kReplyPolls = 16;
    static constexpr std::uint32_t kReplyPollPauseMs = 10;
    // Empty polls in a row that end a product-information reply once it began.
    static constexpr int kReplyQuietPolls = 5;
    static constexpr int kAckPolls = 35;
    static constexpr std::uint32_t kAckPollPauseMs = 20;

    // Command bytes.
    static constexpr std::uint8_t kCmdProductInfo = '2';
    static constexpr std::uint8_t kCmdReadConfig = 'p';
    static constexpr std::uint8_t kCmdWriteConfig = 'q';
    static constexpr std::uint8_t kCmdReadLinearArea = '[';
    static constexpr std::uint8_t kCmdReadInput2Table = 'a';
    static constexpr std::uint8_t kCmdWriteInput2Table = 'P';
    static constexpr std::uint8_t kCmdWriteLinearTable = 'Z';
    static constexpr std::uint8_t kBlockTagFirst = 'Q';

    // The name is taken when present and shorter than 7 characters, else "COM1".
    SerialPort_Velmarist();
    explicit SerialPort_Velmarist(std::u16string_view name);
    explicit SerialPort_Velmarist(std::string_view name);
    virtual ~SerialPort_Velmarist();

    // Writes at least 75 ms after the previous paced write; the write's result, 0 in replay
    // modes. Writes of more than 64 bytes are followed by a pause of half their count in ms.
    int WritePaced(const void* bytes, int count, int& written);
    // Up to `polls` reads of up to `size` bytes, `pauseMs` after each empty one; 0 only when a
    // read fails.
    int ReadWithRetries(void* dest, int size, int polls, std::uint32_t pauseMs, int& got);
    // Sends FF FF FF until the device's real-time stream stopped (two tries); 1 when it did.
    int MakeInitialContact(std::string* log);
    int SendCommandChar(char c);
    int SendByte(std::uint8_t b);
    // Firmware version, model code and revision (0 where the reply is shorter); the number of
    // reply bytes, 0 when the request failed or an out argument is missing.
    int GetProductInfo(std::string* log, std::uint8_t* version, std::uint8_t* modelCode,
                       std::uint8_t* revision);
    // Up to 20 reply bytes of the product-information request; 1 when a reply came.
    int RequestProductInfo(std::uint8_t* dest20, std::string* log, int& count);
    // 1 when exactly one reply byte came.
    int QueryByte(std::uint8_t command, std::uint8_t& reply);
    int SendCommandWithByte(std::uint8_t command, std::uint8_t value);
    // First command, high byte, second command, low byte.
    int SendWordValue(std::uint16_t value, std::uint8_t firstCommand, std::uint8_t secondCommand);
    // 256, or 0.
    int ReadConfigBlock(std::uint8_t* dest256);
    // Writes the first `count` (128 or 256) bytes of the block; 1 when acknowledged.
    int WriteConfigBlock(const std::uint8_t* data, int count);
    // 1024, or 0.
    int ReadTableBlock(std::uint8_t* dest1024, std::uint8_t command);
    // 1 when all eight blocks went out acknowledged.
    int WriteInput2Table(const std::uint8_t* table1024);
    // Writes the table and its information and format bytes into the device; 1 only when the
    // configuration block read back equals the one written. `config256` is updated.
    int ProgramInput2Table(const std::uint8_t* table1024, const std::uint8_t* info32, int decimals0,
                           int decimals1, int multiplier0, int multiplier1,
                           std::uint8_t* config256);
    // The format byte of user input 2 for a decimals count and a multiplier (10, 100, 1000).
    static std::uint8_t Input2FormatByte(int decimals, int multiplier);
    int ReadLinearOutputTable(std::uint8_t* dest256);
    int WriteLinearOutputTable(const std::uint8_t* table256);

    // Closes the handle and makes a new empty receive buffer; connection kind 1. 1.
    int ResetReceiveBuffer();
    // Closes, then opens the stored name live (9600 8N1, no waiting reads, fresh buffer).
    int Reopen();
    // Closes the handle and frees the receive buffer. 1.
    int Close();
    // Drops what the driver and the receive buffer hold unread (a live port only); 1 when the
    // driver's queue was emptied.
    int DiscardReceived();

    // Cuts real-time frames out of what the port delivers (at most `maxFrames` into `frames`);
    // `kind` takes the kind of the last frame. 1 (also with no frame), 0 when the read failed
    // and fewer than 34 bytes are buffered, or when the port has no receive buffer.
    int ReadFrames(int maxFrames, int& frameCount, int& kind, RealtimeFrame* frames);

    std::int32_t ConnectionKind() const { return m_connectionKind; }
    void SetConnectionKind(std::int32_t kind) { m_connectionKind = kind; }
    std::u16string PortName() const;
    bool HasReceiveBuffer() const { return m_buffer != nullptr; }
    std::int32_t Fill() const { return m_fill; }
    std::int32_t Capacity() const { return m_capacity; }
    std::int32_t BytesConsumed() const { return m_bytesConsumed; }
    std::uint32_t LastWriteTick() const { return m_lastWriteTick; }
    // When the port last delivered a byte into the receive buffer, or when it was opened (its
    // receive buffer made) if none came since.
    std::uint32_t LastReceiveTick() const { return m_lastReceiveTick; }
    std::uint32_t LastCommandTick() const { return m_lastCommandTick; }
    void SetLastCommandTick(std::uint32_t tick) { m_lastCommandTick = tick; }

private:
    void SetName(std::u16string_view name);
    int ReadBlock(std::uint8_t* dest, int size, std::uint8_t command, std::uint32_t pauseMs);
    int WriteTableBlocks(const std::uint8_t* table, int blocks, std::uint8_t command,
                         int& bytesWritten);

    std::int32_t m_connectionKind = 1;
    char16_t m_portName[7] = {u'C', u'O', u'M', u'1', 0, 0, 0};
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::int32_t m_fill = 0;
    std::int32_t m_capacity = 0;
    std::int32_t m_bytesConsumed = 0;
    std::uint32_t m_lastWriteTick = 0;
    std::uint32_t m_lastCommandTick = 0;
    std::uint32_t m_lastReceiveTick = 0;
};
