/*
 * Implements one file object over either a descriptor or a caller's memory block, told apart by
 * m_fd and m_memory. Open chooses between writing the target directly and writing a hidden
 * temporary beside it; in the second case m_tempPath stays set until Commit renames the temporary
 * or Close unlinks it. Read, Write and Seek move m_position along with the descriptor's own
 * offset, and Write stretches m_length. A failed write is remembered in m_writeFailed, so a later
 * Commit refuses to replace the target.
 */
#include "platform/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform
{

namespace
{
// "/a/b" gives "/a" and "b" gives "."; "/b" needs its own case, because cutting at the slash would
// leave an empty string.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links that `path` itself names (not its folders) to the file they end at,
// so that a replacement lands there and the link stays a link. A loop gives up as the system does.
std::string ResolveLinks(const std::string& path)
{
    std::string resolved = path;
    // Forty hops bound the chain; a loop ends with the last path reached, and the caller's own
    // open or rename has to deal with it.
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat st
        {
        };
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return resolved;
        // readlink adds no terminator and cuts long targets silently, so one byte more than the
        // reported size is offered and a result that fills it is refused. A 10-byte target gets 12
        // bytes, 11 of them offered.
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        const ssize_t n = ::readlink(resolved.c_str(), target.data(), target.size() - 1);
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size() - 1)
            return resolved;
        std::string next(target.data(), static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: /a/l pointing to b/c becomes
        // /a/b/c.
        if (next.front() != '/')
            next = FolderOf(resolved) + "/" + next;
        resolved = std::move(next);
    }
    return resolved;
}

std::atomic<std::int64_t> g_writeBudget{-1};

// Takes up to `count` bytes from the test budget; fewer when it runs out.
std::size_t TakeWriteBudget(std::size_t count)
{
    std::int64_t left = g_writeBudget.load();
    while (left >= 0)
    {
        const std::int64_t take = std::min<std::int64_t>(left, static_cast<std::int64_t>(count));
        // A failed exchange reloads left and tries again, so threads sharing the budget cannot
        // spend the same bytes twice. A negative budget skips the loop and grants the full count.
        if (g_writeBudget.compare_exchange_weak(left, left - take))
            return static_cast<std::size_t>(take);
    }
    return count;
}

// Flushing the folder makes the rename itself last through a power cut. Failure is ignored, since
// the new file is already in place by then.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

File::~File()
{
    Close();
}

bool File::Open(const std::string& path, unsigned flags)
{
    Close();
    m_error = Error::None;
    m_writeFailed = false;
    if (path.empty())
    {
        m_error = Error::Open;
        return false;
    }
    // The low two bits hold the access mode: 0x1002 & 0x3 gives 2, reading and writing.
    const unsigned access = flags & 0x3;
    int oflags = O_CLOEXEC;
    if (access == kModeWrite)
        oflags |= O_WRONLY;
    else if (access == kModeReadWrite)
        oflags |= O_RDWR;
    else
        oflags |= O_RDONLY;

    if ((flags & kModeReplaceSafely) && access != kModeRead)
    {
        // The target stays untouched until Commit(); the temporary inherits its permissions.
        const std::string target = ResolveLinks(path);
        // The temporary shares the target's folder because rename cannot cross file systems. For
        // /d/log it is /d/.log.XXXXXX, where mkostemp fills in the last six characters in the
        // buffer itself, hence the writable copy.
        std::string pattern = FolderOf(target) + "/." + BaseNameOf(target) + ".XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
        if (fd < 0)
        {
            m_error = Error::Open;
            return false;
        }
        struct stat st
        {
        };
        // mkostemp creates the file for its owner alone, so the permission bits of the existing
        // target are copied onto it.
        if (::stat(target.c_str(), &st) == 0)
            ::fchmod(fd, st.st_mode & 07777);
        else
        {
            // The mask can only be read by setting it, so it is put back at once. A mask of 022
            // gives a new file 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
        m_fd = fd;
        m_tempPath = buf.data();
        m_path = target;
        m_length = 0;
        m_position = 0;
        return true;
    }

    if (flags & kModeCreate)
    {
        oflags |= O_CREAT;
        if (!(flags & kModeNoTruncate))
            oflags |= O_TRUNC;
    }
    int fd;
    do
        fd = ::open(path.c_str(), oflags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        m_error = Error::Open;
        return false;
    }
    struct stat st
    {
    };
    // The system lets a directory be opened for reading, so it is turned down here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        m_error = Error::Open;
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_length = static_cast<std::uint64_t>(st.st_size);
    m_position = 0;
    return true;
}

bool File::OpenMemory(const void* data, std::size_t size)
{
    Close();
    m_error = Error::None;
    m_writeFailed = false;
    static const std::uint8_t kEmpty = 0;
    // IsOpen tests m_memory for null, so a null block is given a dummy byte and counts as an open
    // file of length 0.
    m_memory = data ? static_cast<const std::uint8_t*>(data) : &kEmpty;
    m_length = data ? size : 0;
    m_position = 0;
    m_path.clear();
    return true;
}

bool File::Seek(std::uint64_t position)
{
    if (!IsOpen())
    {
        m_error = Error::NotOpen;
        return false;
    }
    if (m_memory)
    {
        // The end itself is a valid position, where Read returns 0. Going no further keeps the
        // subtraction in Read from wrapping.
        if (position > m_length)
        {
            m_error = Error::Seek;
            return false;
        }
        m_position = position;
        return true;
    }
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
    {
        m_error = Error::Seek;
        return false;
    }
    m_position = position;
    return true;
}

std::size_t File::Read(void* destination, std::size_t count)
{
    if (!IsOpen())
    {
        m_error = Error::NotOpen;
        return 0;
    }
    if (count == 0)
        return 0;
    if (m_memory)
    {
        const std::uint64_t left = m_length - m_position;
        const std::size_t n = count < left ? count : static_cast<std::size_t>(left);
        if (n)
            std::memcpy(destination, m_memory + m_position, n);
        m_position += n;
        return n;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    // One read may bring less than was asked, so the loop runs until count, the end of the file or
    // an error. Bytes that came before an error are still counted and returned.
    while (done < count)
    {
        const ssize_t r = ::read(m_fd, out + done, count - done);
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            m_error = Error::Read;
            break;
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    m_position += done;
    return done;
}

bool File::Write(const void* source, std::size_t count)
{
    if (!IsOpen())
    {
        m_error = Error::NotOpen;
        return false;
    }
    if (m_memory)
    {
        m_error = Error::Write;
        m_writeFailed = true;
        return false;
    }
    const auto* in = static_cast<const std::uint8_t*>(source);
    std::size_t done = 0;
    while (done < count)
    {
        // With 3 bytes left in the test budget and 10 to write, 3 go out and the next round is
        // allowed 0, which is reported as a full disk.
        const std::size_t allowed = TakeWriteBudget(count - done);
        const ssize_t r = allowed ? ::write(m_fd, in + done, allowed) : -1;
        if (!allowed)
            errno = ENOSPC;
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            m_error = Error::Write;
            m_writeFailed = true;
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    m_position += done;
    if (m_position > m_length)
        m_length = m_position;
    return true;
}

bool File::Commit()
{
    if (!IsOpen())
    {
        m_error = Error::NotOpen;
        return false;
    }
    if (m_memory)
    {
        Close();
        return true;
    }
    bool ok = !m_writeFailed;
    if (!m_tempPath.empty())
    {
        // The bytes must reach the disk before the rename, or a crash could leave the target's
        // name on incomplete contents. A failed flush or close skips the rename and removes the
        // temporary.
        if (ok && ::fsync(m_fd) != 0)
            ok = false;
        if (::close(m_fd) != 0)
            ok = false;
        m_fd = -1;
        if (ok && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
            ok = false;
        if (ok)
            SyncFolder(FolderOf(m_path));
        else
            ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    else
    {
        if (::close(m_fd) != 0)
            ok = false;
        m_fd = -1;
    }
    if (!ok)
        m_error = Error::Commit;
    m_length = 0;
    m_position = 0;
    return ok;
}

void File::SetWriteBudgetForTests(std::int64_t bytes)
{
    g_writeBudget.store(bytes < 0 ? -1 : bytes);
}

void File::Close()
{
    // A temporary name still set here means that Commit did not run. m_error and m_writeFailed are
    // left alone, so they can be read after closing; the next open resets them.
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
        if (!m_tempPath.empty())
            ::unlink(m_tempPath.c_str());
    }
    m_tempPath.clear();
    m_memory = nullptr;
    m_length = 0;
    m_position = 0;
}

} // namespace platform
