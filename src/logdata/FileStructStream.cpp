/*
 * Gives the record code one interface over a file opened by path, a memory block or a borrowed
 * file, with failures reported as result codes. Each of the three opening calls makes the work
 * buffer first, then drops the file held so far, and only then installs the new one with its
 * length and ownership flags. Read and Write work at the file's own position. Commit and the
 * destructor both end in Close, which may be called repeatedly.
 */
#include "logdata/FileStructStream.h"

#include <cstring>
#include <limits>
#include <new>

CFileStructStream::~CFileStructStream()
{
    Close();
}

int CFileStructStream::MakeWorkBuffer()
{
    if (m_workBuffer)
        return kDone;
    m_workBuffer.reset(new (std::nothrow) std::uint8_t[kWorkBufferSize]);
    if (!m_workBuffer)
        return kNoMemory;
    std::memset(m_workBuffer.get(), 0, kWorkBufferSize);
    return kDone;
}

// The two flags are read before they are cleared: a borrowed file is neither closed nor deleted,
// only forgotten.
void CFileStructStream::DropFile()
{
    if (m_file)
    {
        if (!m_notOursToClose)
            m_file->Close();
        if (!m_notOursToDelete)
            delete m_file;
    }
    m_file = nullptr;
    m_kind = kKindNone;
    m_length = 0;
    m_notOursToClose = false;
    m_notOursToDelete = false;
}

int CFileStructStream::Open(const char* path, unsigned openFlags)
{
    if (MakeWorkBuffer() != kDone)
        return kNoMemory;
    if (!path)
        return kCannotOpen;
    // The old file goes before the new one is tried, so a failed open leaves the stream closed; a
    // null path returns earlier and leaves the old file in place.
    DropFile();
    auto* file = new (std::nothrow) platform::File;
    if (!file)
        return kCannotOpen;
    if (!file->Open(path, openFlags))
    {
        delete file;
        return kCannotOpen;
    }
    m_file = file;
    m_kind = kKindFile;
    m_length = file->Length();
    Rewind();
    m_notOursToClose = false;
    m_notOursToDelete = false;
    return kDone;
}

int CFileStructStream::OpenMemory(const void* data, std::size_t size)
{
    if (MakeWorkBuffer() != kDone)
        return kNoMemory;
    DropFile();
    auto* file = new (std::nothrow) platform::File;
    if (!file)
        return kCannotOpen;
    file->OpenMemory(data, size);
    m_file = file;
    m_kind = kKindFile;
    m_length = file->Length();
    m_notOursToClose = false;
    m_notOursToDelete = false;
    return kDone;
}

int CFileStructStream::AttachArchiveFile(platform::File* borrowed)
{
    if (MakeWorkBuffer() != kDone)
        return kNoMemory;
    if (!borrowed || !borrowed->IsOpen())
        return kCannotOpen;
    DropFile();
    m_file = borrowed;
    m_kind = kKindFile;
    m_length = borrowed->Length();
    Rewind();
    m_notOursToClose = true;
    m_notOursToDelete = true;
    return kDone;
}

int CFileStructStream::Rewind()
{
    if (!IsOpen())
        return kNotOpen;
    return m_file->SeekToBegin() ? kDone : kSeekFailed;
}

std::uint64_t CFileStructStream::Remaining() const
{
    if (!IsOpen())
        return 0;
    const std::uint64_t pos = m_file->Position();
    return pos < m_length ? m_length - pos : 0;
}

int CFileStructStream::Read(void* destination, std::uint64_t count)
{
    if (count == 0)
        return kDone;
    if (!IsOpen())
        return kNotOpen;
    // Compares with the whole length, not with the bytes left. In a 100-byte file at position 90,
    // a read of 20 passes, gets 10 and ends as kShortRead; a read of 101 is kPastEnd at once.
    if (count > m_length)
        return kPastEnd;
    if (!m_workBuffer)
        return kNoMemory;
    if (count > std::numeric_limits<std::size_t>::max())
        return kPastEnd;
    const std::size_t got = m_file->Read(destination, static_cast<std::size_t>(count));
    if (got == 0)
        return kNothingRead;
    return got < count ? kShortRead : kDone;
}

int CFileStructStream::Write(const void* source, std::uint64_t count)
{
    if (count == 0)
        return kDone;
    if (!IsOpen())
        return kNotOpen;
    if (count > std::numeric_limits<std::size_t>::max())
        return kWriteFailed;
    return m_file->Write(source, static_cast<std::size_t>(count)) ? kDone : kWriteFailed;
}

int CFileStructStream::Commit()
{
    if (!IsOpen())
        return kNotOpen;
    int result = kDone;
    // A borrowed file is not committed here; Close just lets go of it and the result is kDone.
    if (!m_notOursToClose && !m_file->Commit())
        result = kWriteFailed;
    Close();
    return result;
}

int CFileStructStream::Close()
{
    m_workBuffer.reset();
    DropFile();
    return kDone;
}
