#pragma once
// The byte stream under every record reader and writer: a file opened by path, a block of
// memory, or a file borrowed from its owner. Every operation returns a result code.
#include <cstdint>
#include <memory>

#include "platform/File.h"

class CFileStructStream
{
public:
    enum Result : int
    {
        kDone = 0,
        kNotOpen = 1,
        kPastEnd = 2,
        kNothingRead = 3,
        kWriteFailed = 4,
        kNoMemory = 5,
        kCannotOpen = 6,
        kSeekFailed = 7,
        kShortRead = 8,
    };
    enum StreamKind : int
    {
        kKindNone = 0,
        kKindFile = 2,
    };
    static constexpr std::size_t kWorkBufferSize = 2014;

    CFileStructStream() = default;
    ~CFileStructStream();
    CFileStructStream(const CFileStructStream&) = delete;
    CFileStructStream& operator=(const CFileStructStream&) = delete;

    // Opens a file with platform::File flags (kOpenReadOnly to load, kOpenCreateReadWrite to
    // save; add platform::File::kModeReplaceSafely to write through a temporary and Commit()).
    int Open(const char* path, unsigned openFlags);
    // Reads from a block of memory that the caller keeps alive while the stream is open.
    int OpenMemory(const void* data, std::size_t size);
    // Uses a file that someone else opened and owns: never closed or deleted here.
    int AttachArchiveFile(platform::File* borrowed);
    int Rewind();
    int Read(void* destination, std::uint64_t count);
    int Write(const void* source, std::uint64_t count);
    // For a file opened with kModeReplaceSafely: flushes and moves it into place, then closes
    // the stream. For other files it flushes and closes. 0 or kWriteFailed.
    int Commit();
    // Frees the work buffer, closes and deletes the file unless it is borrowed, and leaves the
    // stream closed; an uncommitted safe replacement is abandoned.
    int Close();

    bool IsOpen() const { return m_kind == kKindFile && m_file != nullptr; }
    bool HasWorkBuffer() const { return m_workBuffer != nullptr; }
    int Kind() const { return m_kind; }
    // Length of the stream taken when it was opened or attached.
    std::uint64_t Length() const { return m_length; }
    // Bytes between the current position and the end of the file (0 when not open).
    std::uint64_t Remaining() const;
    bool NotOursToClose() const { return m_notOursToClose; }
    bool NotOursToDelete() const { return m_notOursToDelete; }

private:
    int MakeWorkBuffer();
    void DropFile();

    int m_kind = kKindNone;
    std::uint64_t m_length = 0;
    std::unique_ptr<std::uint8_t[]> m_workBuffer;
    platform::File* m_file = nullptr;
    bool m_notOursToClose = false;
    bool m_notOursToDelete = false;
};
