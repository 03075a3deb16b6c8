#pragma once
// A small binary file over POSIX descriptors, with the open flags that the log stream uses and a
// read-only mode over a block of memory. Nothing here throws: operations report success and keep
// the kind of the last failure.
//
// Saving safely: with kModeReplaceSafely the named file is not touched while writing; the bytes
// go to a temporary file in the same folder, and Commit() moves it into place only after every
// byte was written and flushed. Closing without a commit leaves the old file as it was. A target
// that is a symbolic link is resolved first: the file it points to is replaced, the link stays.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{

class File
{
public:
    // Open flags (numeric values as the log code stores and passes them).
    static constexpr unsigned kModeRead = 0x0000;
    static constexpr unsigned kModeWrite = 0x0001;
    static constexpr unsigned kModeReadWrite = 0x0002;
    static constexpr unsigned kModeCreate = 0x1000;     // create, or truncate an existing file
    static constexpr unsigned kModeNoTruncate = 0x2000; // with kModeCreate: keep existing bytes
    // Write a temporary file beside the target and rename it into place on Commit().
    static constexpr unsigned kModeReplaceSafely = 0x00100000;

    // The two combinations the documents use: loading, and saving.
    static constexpr unsigned kOpenReadOnly = kModeRead;
    static constexpr unsigned kOpenCreateReadWrite = kModeCreate | kModeReadWrite; // 0x1002

    enum class Error
    {
        None,
        NotOpen,
        Open,
        Read,
        Write,
        Seek,
        Commit,
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `path` with the flags above; closes whatever was open first.
    bool Open(const std::string& path, unsigned flags);
    // Reads from `size` bytes at `data`, which the caller keeps alive while the file is open.
    bool OpenMemory(const void* data, std::size_t size);

    bool IsOpen() const { return m_fd >= 0 || m_memory != nullptr; }
    bool IsMemory() const { return m_memory != nullptr; }
    const std::string& Path() const { return m_path; }

    // Length of the file (for a file being written: the bytes it holds so far).
    std::uint64_t Length() const { return m_length; }
    std::uint64_t Position() const { return m_position; }
    bool SeekToBegin() { return Seek(0); }
    bool Seek(std::uint64_t position);

    // Reads up to `count` bytes; returns how many were read (fewer at the end of the file, 0 on
    // an error, which LastError() then tells).
    std::size_t Read(void* destination, std::size_t count);
    // Writes all `count` bytes; false on any failure.
    bool Write(const void* source, std::size_t count);

    // Flushes and closes; with kModeReplaceSafely also moves the temporary file into place.
    // False when anything failed (the target is then left as it was).
    bool Commit();
    // Closes; a safe replacement that was not committed is abandoned and its temporary removed.
    void Close();

    Error LastError() const { return m_error; }
    // Whether a write has failed since the file was opened.
    bool WriteFailed() const { return m_writeFailed; }

    // For tests of a full disk: the bytes that all files together may still write before every
    // further write fails with "no space left" (-1, the default: no limit).
    static void SetWriteBudgetForTests(std::int64_t bytes);

private:
    int m_fd = -1;
    const std::uint8_t* m_memory = nullptr;
    std::uint64_t m_length = 0;
    std::uint64_t m_position = 0;
    std::string m_path;
    std::string m_tempPath; // set while a safe replacement is pending
    Error m_error = Error::None;
    bool m_writeFailed = false;
};

} // namespace platform
