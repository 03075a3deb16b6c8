#include "platform/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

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
} // namespace

TEST(File, FlagValuesAreThoseTheLogCodeStores)
{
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
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(f.Read(buf, 1), 0u);
    ASSERT_TRUE(f.Commit());
    EXPECT_FALSE(f.IsOpen());

    // Create truncates; create with no-truncate keeps the bytes.
    ASSERT_TRUE(f.Open(path, File::kModeCreate | File::kModeNoTruncate | File::kModeReadWrite));
    EXPECT_EQ(f.Length(), 5u);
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
    EXPECT_FALSE(f.Seek(7));
    EXPECT_TRUE(f.Seek(6));
    EXPECT_FALSE(f.Write("x", 1));
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Read(buf, 1), 0u);
    EXPECT_EQ(f.LastError(), File::Error::NotOpen);
}
