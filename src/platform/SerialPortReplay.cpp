/*
 * Feeds recorded bytes to a reader through one call, from a file or a memory buffer, each source
 * keeping its own position between reads.
 */
#include "platform/SerialPortReplay.h"

#include <algorithm>
#include <cstring>

namespace platform
{

FileReplaySource::~FileReplaySource()
{
    Close();
}

bool FileReplaySource::Open(const std::string& path)
{
    Close();
    m_file = std::fopen(path.c_str(), "rb");
    return m_file != nullptr;
}

void FileReplaySource::Close()
{
    if (m_file)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

std::size_t FileReplaySource::ReadBytes(void* dest, std::size_t count)
{
    if (!m_file || count == 0)
        return 0;
    return std::fread(dest, 1, count, m_file);
}

MemoryReplaySource::MemoryReplaySource(std::vector<std::uint8_t> bytes, std::size_t pieceSize)
    : m_bytes(std::move(bytes)), m_pieceSize(pieceSize)
{
}

std::size_t MemoryReplaySource::ReadBytes(void* dest, std::size_t count)
{
    // The position never passes the end, so the subtraction cannot wrap. Ten bytes with piece size
    // 4, asked for 8 each time, come as 4, 4, 2, then 0.
    std::size_t n = std::min(count, m_bytes.size() - m_pos);
    if (m_pieceSize != 0)
        n = std::min(n, m_pieceSize);
    if (n != 0)
        std::memcpy(dest, m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

} // namespace platform
