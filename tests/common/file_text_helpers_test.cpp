/*
 * Checks the file helpers against real files in a temporary folder and the padding helper against
 * a table of widths. Output strings are preset with a marker, so a cleared output can be told from
 * one left alone. Exists asks the file system directly, independently of the helper being checked.
 */
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "support/TempDir.h"

namespace
{
bool Exists(const std::string& path)
{
    // The keyword struct is needed because the function stat hides the type of the same name.
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}
} // namespace

TEST(FileHelpers, ExistingFileIsLeftAlone)
{
    TempDir dir;
    const std::string path = dir.File("log.vmr");
    {
        // The inner block closes the stream, so the text is in the file before the probe runs.
        std::ofstream out(path);
        out << "inhalt";
    }
    EXPECT_EQ(FileExistsOrCanBeCreated(path), 1);
    std::ifstream in(path);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "inhalt");
}

TEST(FileHelpers, CreatableFileIsProbedAndRemoved)
{
    TempDir dir;
    const std::string path = dir.File("neu.vmr");
    EXPECT_EQ(FileExistsOrCanBeCreated(path), 1);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(FileExistsOrCanBeCreated(dir.File("fehlt/neu.vmr")), 0);
    EXPECT_EQ(FileExistsOrCanBeCreated(""), 0);
    // A folder that cannot be written to.
    const std::string locked = dir.File("gesperrt");
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    // Root may write despite mode 0500, so the refusal is expected only for other users.
    if (::geteuid() != 0)
    {
        EXPECT_EQ(FileExistsOrCanBeCreated(locked + "/neu.vmr"), 0);
    }
    ::chmod(locked.c_str(), 0700);
}

TEST(FileHelpers, Extension)
{
    // The cut is at the last dot of the whole path, not of the file name: /home/a.b/log yields
    // b/log.
    const std::pair<const char*, const char*> cases[] = {
        {"log.old.csv", "csv"},
        {"C:\\data.old\\log", "old\\log"},
        {"/home/a.b/log", "b/log"},
        {"x", ""},
        {".", ""},
        {"", ""},
        {"noextension", ""},
        {"name.", ""},
        {".vmr", "vmr"},
    };
    for (const auto& [path, want] : cases)
    {
        std::string out = "old";
        GetFileExtension(path, out);
        EXPECT_EQ(out, want) << path;
    }
}

TEST(FileHelpers, DirectoryOfPath)
{
    std::string out = "old";
    EXPECT_EQ(GetDirectoryOfPath("/home/user/logs/a.vmr", &out), 1);
    EXPECT_EQ(out, "/home/user/logs");
    EXPECT_EQ(GetDirectoryOfPath("a.vmr", &out), 1);
    EXPECT_EQ(out, "");
    out = "keep";
    // A slash at index 0 counts as failure, while a name without a slash succeeds with an empty
    // folder.
    EXPECT_EQ(GetDirectoryOfPath("/a.vmr", &out), 0);
    EXPECT_EQ(out, "keep");
    EXPECT_EQ(GetDirectoryOfPath("a/b", nullptr), 0);
}

TEST(TextHelpers, CenterPadText)
{
    struct Case
    {
        std::string text;
        int width;
        int result;
        std::string out;
    };
    // Widths count characters, and an odd spare blank goes to the right: "ab" in 7 has 5 spare, 2
    // before and 3 after. Longer text is cut, and width 101 is refused.
    const Case cases[] = {
        {"ab", 7, 1, "  ab   "},
        {"ab", 6, 1, "  ab  "},
        {"abcdef", 4, 1, "abcd"},
        {"abc", 3, 1, "abc"},
        {"", 3, 1, "   "},
        {"Höhe", 6, 1, " Höhe "},
        {"Öl", 1, 1, "Ö"},
        {"ab", 0, 1, ""},
        {"ab", -3, 1, ""},
        {"ab", 100, 1, std::string(49, ' ') + "ab" + std::string(49, ' ')},
        {"ab", 101, 0, "untouched"},
    };
    for (const Case& c : cases)
    {
        std::string out = "untouched";
        EXPECT_EQ(CenterPadText(&c.text, out, c.width), c.result) << c.text << "/" << c.width;
        EXPECT_EQ(out, c.out) << c.text << "/" << c.width;
    }
    std::string out = "untouched";
    EXPECT_EQ(CenterPadText(nullptr, out, 5), 0);
    EXPECT_EQ(out, "untouched");
}
