/*
 * Exercises the result codes, ownership and replacement rules of CFileStructStream on small files
 * in a temporary directory and on memory. Stream methods return 0 for success, so a nonzero
 * expectation names a particular failure. A stream either opens a file itself or borrows one
 * through AttachArchiveFile, and this decides whether Close and the destructor may close it. With
 * the replace flag, written data reaches the path only through Commit, while Close drops it.
 */
#include <gtest/gtest.h>

#include "LogFixture.h"
#include "support/TempDir.h"

using namespace logfixture;

TEST(Stream, ResultCodes)
{
    TempDir dir;
    const std::string path = dir.File("ten.bin");
    WriteAll(path, std::vector<std::uint8_t>(10, 7));
    std::uint8_t buf[32];
    struct Case
    {
        const char* what;
        std::uint64_t skip;
        std::uint64_t count;
        int code;
    };
    // The file holds 10 bytes. Asking for 11 exceeds its whole length and gives 2. After skipping
    // 6, asking for 8 fits the length but only 4 bytes are left, which gives 8; with nothing left
    // it gives 3.
    const Case cases[] = {
        {"nothing asked", 0, 0, 0},           {"all of it", 0, 10, 0},
        {"more than the file", 0, 11, 2},     {"past the end, some bytes", 6, 8, 8},
        {"past the end, no bytes", 10, 4, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFileStructStream s;
        ASSERT_EQ(s.Open(path.c_str(), platform::File::kOpenReadOnly), 0);
        EXPECT_EQ(s.Length(), 10u);
        if (c.skip)
        {
            ASSERT_EQ(s.Read(buf, c.skip), 0);
        }
        EXPECT_EQ(s.Read(buf, c.count), c.code);
    }
    CFileStructStream s;
    EXPECT_EQ(s.Read(buf, 1), 1);
    EXPECT_EQ(s.Write(buf, 1), 1);
    // A request for zero bytes succeeds even on a stream that was never opened.
    EXPECT_EQ(s.Read(buf, 0), 0);
    EXPECT_EQ(s.Rewind(), 1);
    EXPECT_EQ(s.Open(nullptr, 0), 6);
    EXPECT_TRUE(s.HasWorkBuffer());
    EXPECT_EQ(s.Open(dir.File("missing.bin").c_str(), platform::File::kOpenReadOnly), 6);
    EXPECT_EQ(s.Open(dir.Path().c_str(), platform::File::kOpenReadOnly), 6);
    ASSERT_EQ(s.OpenMemory(buf, 4), 0);
    EXPECT_EQ(s.Write(buf, 1), 4); // memory is read-only
    // The target starts behind the four source bytes, so source and target cannot overlap in buf.
    EXPECT_EQ(s.Read(buf + 4, 4), 0);
    EXPECT_EQ(s.Rewind(), 0);
    EXPECT_EQ(s.Remaining(), 4u);
}

TEST(Stream, CloseLeavesTheStreamClosed)
{
    TempDir dir;
    const std::string path = dir.File("w.bin");
    CFileStructStream s;
    ASSERT_EQ(s.Open(path.c_str(), platform::File::kOpenCreateReadWrite), 0);
    const std::uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(s.Write(data, 3), 0);
    EXPECT_EQ(s.Close(), 0);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.HasWorkBuffer());
    std::uint8_t buf[3];
    EXPECT_EQ(s.Read(buf, 3), 1);
    EXPECT_EQ(s.Write(data, 3), 1);
    EXPECT_EQ(s.Close(), 0); // twice is harmless
    EXPECT_EQ(ReadAll(path), std::vector<std::uint8_t>(data, data + 3));
    // Reading a log from a closed stream is refused.
    CFileStruct_FileHeader log;
    // Here 0 means refusal, the opposite of the stream's own codes.
    EXPECT_EQ(log.ReadLog(&s), 0);
}

TEST(Stream, BorrowedFilesAreNeverClosedOrDeleted)
{
    TempDir dir;
    const std::string path = dir.File("b.bin");
    WriteAll(path, std::vector<std::uint8_t>{9, 8, 7, 6});
    platform::File borrowed;
    ASSERT_TRUE(borrowed.Open(path, platform::File::kOpenReadOnly));
    std::uint8_t one;
    // Moves the borrowed file to position 1, so that reading 9 first through the stream proves the
    // rewind.
    ASSERT_EQ(borrowed.Read(&one, 1), 1u);
    {
        CFileStructStream s;
        ASSERT_EQ(s.AttachArchiveFile(&borrowed), 0);
        EXPECT_TRUE(s.NotOursToClose());
        EXPECT_TRUE(s.NotOursToDelete());
        std::uint8_t b[2];
        ASSERT_EQ(s.Read(b, 2), 0); // attaching rewinds
        EXPECT_EQ(b[0], 9);
        // Opening another file over a borrowed one leaves the borrowed one alone.
        ASSERT_EQ(s.Open(path.c_str(), platform::File::kOpenReadOnly), 0);
        EXPECT_FALSE(s.NotOursToClose());
        EXPECT_TRUE(borrowed.IsOpen());
        // Attaching also has to work while the stream holds a file it opened itself.
        ASSERT_EQ(s.AttachArchiveFile(&borrowed), 0);
        s.Close();
        EXPECT_TRUE(borrowed.IsOpen());
    } // and so does the stream's destructor
    EXPECT_TRUE(borrowed.IsOpen());
    ASSERT_TRUE(borrowed.SeekToBegin());
    ASSERT_EQ(borrowed.Read(&one, 1), 1u);
    EXPECT_EQ(one, 9);
    CFileStructStream s;
    EXPECT_EQ(s.AttachArchiveFile(nullptr), 6);
}

TEST(Stream, SafeReplacementCommitsOnlyOnRequest)
{
    TempDir dir;
    const std::string path = dir.File("log.vmr");
    WriteAll(path, std::vector<std::uint8_t>{1, 1, 1});
    const unsigned flags =
        platform::File::kOpenCreateReadWrite | platform::File::kModeReplaceSafely;
    const std::uint8_t data[2] = {5, 5};
    {
        CFileStructStream s;
        ASSERT_EQ(s.Open(path.c_str(), flags), 0);
        ASSERT_EQ(s.Write(data, 2), 0);
        // The old content stays visible at the path while the new data is being written.
        EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{1, 1, 1}));
        s.Close(); // abandoned
    }
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{1, 1, 1}));
    CFileStructStream s;
    ASSERT_EQ(s.Open(path.c_str(), flags), 0);
    ASSERT_EQ(s.Write(data, 2), 0);
    EXPECT_EQ(s.Commit(), 0);
    // Commit also closes the stream, so no Close follows it.
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{5, 5}));
}
