/*
 * Checks the File class in direct writing, in safe replacement and on read-only memory. In safe
 * replacement the bytes go to a temporary file beside the target, and only Commit puts it in the
 * target's place; Close without Commit, or a failed write or commit, drops it. The tests therefore
 * compare the target's contents and count the folder's entries, where an extra one would be a
 * leftover temporary. Full disks are imitated by a write budget and by a file size limit in a
 * child process.
 */
#include "platform/File.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

using platform::File;

namespace
{
std::size_t CountEntries(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}
// Follows links, as opening a stream does; a missing file gives an empty string.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Replaces `path` safely with `bytes`; whether every step succeeded.
bool ReplaceSafely(const std::string& path, const std::string& bytes)
{
    File f;
    if (!f.Open(path, File::kOpenCreateReadWrite | File::kModeReplaceSafely))
        return false;
    const bool written = f.Write(bytes.data(), bytes.size());
    // Commit stands first so that it runs even after a failed write.
    return f.Commit() && written;
}
} // namespace

TEST(File, FlagValuesAreThoseTheLogCodeStores)
{
    // The other tests use the names and would still pass if a value changed; this one would not.
    EXPECT_EQ(File::kOpenReadOnly, 0u);
    EXPECT_EQ(File::kOpenCreateReadWrite, 0x1002u);
}

TEST(File, CreateWriteReadAndSeek)
{
    TempDir dir;
    const std::string path = dir.File("a.bin");
    File f;
    EXPECT_FALSE(f.Open(path, File::kOpenReadOnly));
    EXPECT_EQ(f.LastError(), File::Error::Open);
    ASSERT_TRUE(f.Open(path, File::kOpenCreateReadWrite));
    ASSERT_TRUE(f.Write("hello", 5));
    EXPECT_EQ(f.Length(), 5u);
    ASSERT_TRUE(f.SeekToBegin());
    // Zeroed and longer than the 5 bytes read, so the text stays terminated.
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(f.Read(buf, 1), 0u);
    ASSERT_TRUE(f.Commit());
    EXPECT_FALSE(f.IsOpen());

    // Create truncates; create with no-truncate keeps the bytes.
    ASSERT_TRUE(f.Open(path, File::kModeCreate | File::kModeNoTruncate | File::kModeReadWrite));
    EXPECT_EQ(f.Length(), 5u);
    // The file is still open here; opening again replaces the earlier opening.
    ASSERT_TRUE(f.Open(path, File::kOpenCreateReadWrite));
    EXPECT_EQ(f.Length(), 0u);
    f.Close();
    ASSERT_TRUE(f.Open(path, File::kOpenReadOnly));
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_TRUE(f.WriteFailed());
}

TEST(File, SafeReplacementKeepsTheOldFileUntilCommit)
{
    TempDir dir;
    const std::string path = dir.File("keep.vmr");
    {
        File f;
        ASSERT_TRUE(f.Open(path, File::kOpenCreateReadWrite));
        ASSERT_TRUE(f.Write("old", 3));
        ASSERT_TRUE(f.Commit());
    }
    ::chmod(path.c_str(), 0640);
    const unsigned flags = File::kOpenCreateReadWrite | File::kModeReplaceSafely;
    {
        File f;
        ASSERT_TRUE(f.Open(path, flags));
        ASSERT_TRUE(f.Write("new!", 4));
        EXPECT_EQ(CountEntries(dir.Path()), 2u); // the temporary sits beside the target
        // Without Commit the temporary goes away and the 3 old bytes stay.
        f.Close();
    }
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
    {
        File f;
        ASSERT_TRUE(f.Open(path, flags));
        ASSERT_TRUE(f.Write("new!", 4));
        ASSERT_TRUE(f.Commit());
    }
    EXPECT_EQ(std::filesystem::file_size(path), 4u);
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The replacement is a new file, so the 0640 set above survives only if the mode is carried
    // over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A new file in a missing folder cannot be begun.
    File g;
    EXPECT_FALSE(g.Open(dir.File("no/such.vmr"), flags));
}

TEST(File, MemoryModeReadsButNeverWrites)
{
    const char data[] = "abcdef";
    File f;
    ASSERT_TRUE(f.OpenMemory(data, 6));
    EXPECT_TRUE(f.IsMemory());
    EXPECT_EQ(f.Length(), 6u);
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(f.Read(buf, 4), 3u);
    EXPECT_EQ(f.Read(buf, 4), 0u);
    // The end is a valid position, anything beyond is not: with 6 bytes Seek(6) works and Seek(7)
    // fails.
    EXPECT_FALSE(f.Seek(7));
    EXPECT_TRUE(f.Seek(6));
    EXPECT_FALSE(f.Write("x", 1));
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Read(buf, 1), 0u);
    // Read returns 0 at the end of the data too; the error tells a closed file apart.
    EXPECT_EQ(f.LastError(), File::Error::NotOpen);
}

// Moving the temporary onto the saved path would overwrite the link, so links have to be followed
// first, through a whole chain and even to a target that does not exist yet.
TEST(File, SafeReplacementThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    struct Case
    {
        const char* name;
        // A leading @ stands for the temporary folder, whose absolute path is known only at run
        // time. Other targets are relative to the folder of the link.
        std::vector<std::pair<std::string, std::string>> links; // link -> what it points to
        std::string saved;                                      // the path saved to
        std::string target;                                     // where the bytes must land
    };
    // In the dangling case real.vmr stays beside the new target, so 1 link + 2 files = 3 entries
    // are expected; the chain gives 2 links + 1 file.
    const std::vector<Case> cases = {
        {"absolute", {{"a/link.vmr", "@b/real.vmr"}}, "a/link.vmr", "b/real.vmr"},
        {"relative", {{"a/link.vmr", "../b/real.vmr"}}, "a/link.vmr", "b/real.vmr"},
        {"same folder", {{"b/link.vmr", "real.vmr"}}, "b/link.vmr", "b/real.vmr"},
        {"chain", {{"a/one.vmr", "two.vmr"}, {"a/two.vmr", "../b/real.vmr"}}, "a/one.vmr",
         "b/real.vmr"},
        {"dangling", {{"a/link.vmr", "../b/new.vmr"}}, "a/link.vmr", "b/new.vmr"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.File("a"));
        std::filesystem::create_directories(dir.File("b"));
        WriteFile(dir.File("b/real.vmr"), "old");
        for (const auto& [link, to] : c.links)
            ASSERT_EQ(::symlink((to[0] == '@' ? dir.File(to.substr(1)) : to).c_str(),
                                dir.File(link).c_str()),
                      0);
        ASSERT_TRUE(ReplaceSafely(dir.File(c.saved), "new bytes"));
        for (const auto& [link, to] : c.links)
            EXPECT_TRUE(std::filesystem::is_symlink(dir.File(link))) << link;
        EXPECT_EQ(Contents(dir.File(c.target)), "new bytes");
        EXPECT_EQ(Contents(dir.File(c.saved)), "new bytes");
        // The links, the old file and a new target: no temporary left anywhere.
        EXPECT_EQ(CountEntries(dir.File("a")) + CountEntries(dir.File("b")),
                  c.links.size() + (c.target == "b/new.vmr" ? 2u : 1u));
    }
}

TEST(File, FullDiskFailsTheWriteAndKeepsTheOldFile)
{
    // Failing at once, half-way and at the last byte.
    for (const std::int64_t budget : {0, 1000, 4095})
    {
        SCOPED_TRACE(budget);
        TempDir dir;
        const std::string path = dir.File("keep.vmr");
        WriteFile(path, "old contents");
        // The budget is static and outlives f, so it is set back to -1 after the commit. With 4095
        // the write of 4096 bytes is one byte short.
        File::SetWriteBudgetForTests(budget);
        File f;
        ASSERT_TRUE(f.Open(path, File::kOpenCreateReadWrite | File::kModeReplaceSafely));
        const std::string bytes(4096, 'x');
        EXPECT_FALSE(f.Write(bytes.data(), bytes.size()));
        EXPECT_EQ(f.LastError(), File::Error::Write);
        EXPECT_TRUE(f.WriteFailed());
        // Commit refuses after a failed write, so a partial file does not replace the old one.
        EXPECT_FALSE(f.Commit());
        File::SetWriteBudgetForTests(-1);
        EXPECT_EQ(Contents(path), "old contents");
        EXPECT_EQ(CountEntries(dir.Path()), 1u);
    }
}

TEST(File, FileSizeLimitOfTheSystemFailsTheWriteAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.File("keep.vmr");
    WriteFile(path, "old contents");
    // The limit holds for a whole process, and lifting a hard limit again takes privileges, so a
    // child process takes it on.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The system refuses every byte past 100 with EFBIG once the signal is ignored.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        File f;
        if (!f.Open(path, File::kOpenCreateReadWrite | File::kModeReplaceSafely))
            ::_exit(2);
        const std::string bytes(4096, 'x');
        const bool written = f.Write(bytes.data(), bytes.size());
        // LastError is read after this call and so shows Commit; the budget test reads it before
        // and sees Write.
        const bool committed = f.Commit();
        ::_exit(!written && f.LastError() == File::Error::Commit && !committed ? 0 : 3);
    }
    // The child exits with 2 if the file did not open and 3 if the outcome was wrong. Since _exit
    // runs no destructors, the temporary must already be gone through Write or Commit.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, as SIGXFSZ would by default.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(path), "old contents");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}
