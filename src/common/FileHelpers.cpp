/*
 * Answers path questions, the first by probing the file system, the other two purely on the text.
 */
#include "common/FileHelpers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int FileExistsOrCanBeCreated(const std::string& path)
{
    if (path.empty())
        return 0;
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) == 0)
        return 1;
    // O_EXCL: never truncate or remove a file that appeared in the meantime.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? 1 : 0;
    // Both steps must succeed: a probe file left behind would make the answer 0.
    const bool closed = ::close(fd) == 0;
    const bool removed = ::unlink(path.c_str()) == 0;
    return closed && removed ? 1 : 0;
}

void GetFileExtension(std::string_view path, std::string& out)
{
    out.clear();
    if (path.size() < 2)
        return;
    // "a.tar.gz" gives "gz", and "name." gives an empty text.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return;
    out.assign(path.substr(dot + 1));
}

int GetDirectoryOfPath(std::string_view path, std::string* out)
{
    if (out == nullptr)
        return 0;
    // "/a/b" gives "/a", while "/a" gives 0.
    const std::size_t slash = path.rfind('/');
    if (slash == 0)
        return 0;
    if (slash == std::string_view::npos)
        out->clear();
    else
        out->assign(path.substr(0, slash));
    return 1;
}
