#pragma once
// Byte sources that a serial port can read from instead of a device, so that a recorded stream
// replays through the same code as a live one: a file on disk, or bytes held in memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform
{

class ReplaySource
{
public:
    virtual ~ReplaySource() = default;
    // Reads up to `count` bytes; the number read, 0 at the end or on an error.
    virtual std::size_t ReadBytes(void* dest, std::size_t count) = 0;
};

// A file opened for reading by path.
class FileReplaySource : public ReplaySource
{
public:
    FileReplaySource() = default;
    ~FileReplaySource() override;
    FileReplaySource(const FileReplaySource&) = delete;
    FileReplaySource& operator=(const FileReplaySource&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    std::size_t ReadBytes(void* dest, std::size_t count) override;

private:
    std::FILE* m_file = nullptr;
};

// Bytes in memory, handed out in pieces of at most `pieceSize` bytes per read (0: no limit).
class MemoryReplaySource : public ReplaySource
{
public:
    explicit MemoryReplaySource(std::vector<std::uint8_t> bytes, std::size_t pieceSize = 0);
    std::size_t ReadBytes(void* dest, std::size_t count) override;
    void Rewind() { m_pos = 0; }
    std::size_t Position() const { return m_pos; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pieceSize;
    std::size_t m_pos = 0;
};

} // namespace platform
