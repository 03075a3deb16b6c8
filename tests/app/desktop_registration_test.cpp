/*
 * Checks the desktop integration from generated text to files on disk: the desktop entry, the MIME
 * package, the lookup of the data folders and the registration that writes into them. The text
 * tests compare with literals, and a launch through gio shows that the quoting survives a real
 * parser. The magic in the MIME package is compared with the bytes of a log saved by the
 * application code, so a change to either side shows up here. The registration tests hand in
 * folders below a temporary directory, while the folder lookup test changes environment variables
 * and restores them through a guard object.
 */
#include "app/AppCore.h"
#include "app/DesktopRegistration.h"
#include "app/DesktopTestHelpers.h"
#include "logdata/Document.h"
#include "logdata/LogFileHolder.h"
#include "platform/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace desktop_test;
using namespace desktop;

// Any outcome except kProgramNotStarted counts as present, so a tool that rejects --version with
// an error code is still found. Tests use the result to skip themselves or as the expected value
// of a refresh flag.
bool HaveProgram(const char* name)
{
    return platform::RunProgram({name, "--version"}, 5000) != platform::kProgramNotStarted;
}

// The bytes of a magic string value's escapes.
std::string Unescape(const std::string& value)
{
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        // The bound makes sure both hex digits exist before they are read, so an escape cut off at
        // the end is copied as plain characters. For \x56 at i = 0 in a string of four characters,
        // 3 < 4 holds and one byte, 0x56, is added.
        if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x')
        {
            bytes += static_cast<char>(std::stoi(value.substr(i + 2, 2), nullptr, 16));
            // Three here and one from the loop step over the four characters of an escape.
            i += 3;
        }
        else
            bytes += value[i];
    }
    return bytes;
}

// ---- the desktop entry ----

TEST(DesktopEntry, ExecProgramIsQuotedAndEscapedAsTheEntrySyntaxWants)
{
    struct Case
    {
        const char* program;
        const char* exec;
    };
    // Two layers of escaping meet here. Inside quotes a double quote, backtick, dollar sign or
    // backslash gets a backslash, then the entry's string syntax doubles each backslash. One
    // backslash in the path thus becomes four in the file, and a dollar sign is preceded by two. A
    // tab needs only the string layer's \t. A percent sign is doubled, with or without quotes,
    // because a single one would start a field code.
    const Case cases[] = {
        {"/usr/local/bin/vmr", "/usr/local/bin/vmr"},
        {"/home/anna/Prüfstand/vmr", "/home/anna/Prüfstand/vmr"},
        {"/opt/Mein Programm/vmr", "\"/opt/Mein Programm/vmr\""},
        {"/opt/a\"b/vmr", "\"/opt/a\\\\\"b/vmr\""},
        {"/opt/$HOME/vmr", "\"/opt/\\\\$HOME/vmr\""},
        {"/opt/a`b/vmr", "\"/opt/a\\\\`b/vmr\""},
        {"/opt/back\\slash/vmr", "\"/opt/back\\\\\\\\slash/vmr\""},
        {"/opt/it's/vmr", "\"/opt/it's/vmr\""},
        {"/opt/100%/vmr", "/opt/100%%/vmr"},
        {"/opt/a b%/vmr", "\"/opt/a b%%/vmr\""},
        {"/opt/tab\there/vmr", "\"/opt/tab\\there/vmr\""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DesktopExecProgram(c.program), c.exec) << c.program;
        // The field code stands after the closing quote as an argument of its own; inside the
        // quotes it would become part of the program path.
        EXPECT_EQ(EntryValue(DesktopEntryText(c.program), "Exec"), std::string(c.exec) + " %f")
            << c.program;
    }
}

TEST(DesktopEntry, NamesTheProgramItsIconTheLogTypeAndAMeasuringCategory)
{
    const std::string entry = DesktopEntryText("/usr/bin/vmr");
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n"));
    EXPECT_EQ(EntryValue(entry, "Type"), "Application");
    EXPECT_EQ(EntryValue(entry, "Name"), "VELMARIST Data Logger v3");
    EXPECT_EQ(EntryValue(entry, "Exec"), "/usr/bin/vmr %f");
    EXPECT_EQ(EntryValue(entry, "Icon"), kIconName);
    EXPECT_EQ(EntryValue(entry, "Terminal"), "false");
    EXPECT_EQ(EntryValue(entry, "MimeType"), std::string(kMimeType) + ";");
    EXPECT_EQ(EntryValue(entry, "Categories"), "Science;Engineering;DataVisualization;");

    // The order is part of the check: entry first, MIME package second. Icons are not in this
    // list, which is why the registration fixture below adds one itself.
    const std::vector<DesktopFile> files = DesktopFiles("/usr/bin/vmr");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "applications/velmarist-vmr.desktop");
    EXPECT_EQ(files[0].contents, entry);
    EXPECT_EQ(files[1].path, "mime/packages/velmarist-vmr.xml");
    EXPECT_EQ(files[1].contents, MimePackageText());
    EXPECT_EQ(IconPath(48), "icons/hicolor/48x48/apps/velmarist-vmr.png");
}

// The desktop's own parser (GLib's, where installed) starts the program of the entry at a path
// with the characters that need quoting, and hands it the file.
TEST(DesktopEntry, TheDesktopsLauncherStartsTheProgramAtAPathThatNeedsQuoting)
{
    if (!HaveProgram("gio"))
        GTEST_SKIP() << "gio is not installed";
    // Between them the names hold a space, a non-ASCII letter, double quotes, a dollar sign,
    // backticks, a backslash and an apostrophe.
    const char* folders[] = {"Mein Programm", "Prüf \"stand\"", "a$b `c` d\\e", "it's"};
    for (const char* folder : folders)
    {
        // A new directory for each name, so output left by the previous launch cannot satisfy the
        // wait below.
        TempDir dir;
        const std::string program = dir.Path() + "/" + folder + "/vmr";
        const std::string out = dir.File("args");
        // The script writes its own path and its first argument on separate lines, which shows
        // both what was started and what it was given. The output file lies outside the oddly
        // named folder, so that name does not have to be quoted for the shell as well.
        WriteText(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$1\" > '" + out + "'\n");
        // Without the execute permission the launcher could not start the script.
        fs::permissions(program, fs::perms::owner_all);
        const std::string entry = dir.File("vmr.desktop");
        WriteText(entry, DesktopEntryText(program));
        if (HaveProgram("desktop-file-validate"))
        {
            EXPECT_EQ(platform::RunProgram({"desktop-file-validate", entry}, 10000), 0) << folder;
        }
        // The space in the file name shows whether the path arrives as one argument; if it were
        // split, $1 would end at "Lauf".
        const std::string log = dir.File("Lauf 1.vmr");
        ASSERT_EQ(platform::RunProgram({"gio", "launch", entry, log}, 10000), 0) << folder;
        // The launcher does not wait for the program: its two lines are awaited.
        const auto lines = [&]
        {
            const std::string text = ReadText(out);
            return std::count(text.begin(), text.end(), '\n');
        };
        // Waits at most 500 times 10 ms, about five seconds. Counting line ends instead of testing
        // for the file avoids comparing half-written output, and after a timeout the comparison
        // below fails.
        for (int i = 0; i < 500 && lines() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ReadText(out), program + "\n" + log + "\n") << folder;
    }
}

// ---- the MIME type ----

TEST(DesktopMimeType, GlobCommentAndMagicMatchTheHeaderOfAWrittenLog)
{
    const std::string xml = MimePackageText();
    EXPECT_NE(xml.find("<mime-type type=\"application/x-vmr-log\">"), std::string::npos);
    EXPECT_NE(xml.find("<comment>VMR Dateien</comment>"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.vmr\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<match type=\"little32\" offset=\"0\" value=\"1\">"), std::string::npos);
    EXPECT_NE(xml.find("<match type=\"little16\" offset=\"4\" value=\"128\">"), std::string::npos);
    const std::string marker = "<match type=\"string\" offset=\"14\" value=\"";
    const std::size_t at = xml.find(marker);
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = at + marker.size();
    // The value runs up to the next double quote. It is decoded to raw bytes because the log holds
    // the text itself, not its escapes.
    const std::string magic = Unescape(xml.substr(start, xml.find('"', start) - start));
    // 32 characters of two bytes each.
    EXPECT_EQ(magic.size(), 64u); // "Velmarist, Inc. Datalogger (VMR)" in UTF-16

    // A log as the program writes it.
    TempDir dir;
    CVMRAppCore core;
    core.settings.prefs.ConfigPath = dir.Path();
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    const std::string path = dir.File("written.vmr");
    ASSERT_EQ(SaveConfigFile(core, path, &holder), 1);
    const std::string bytes = ReadText(path);
    // Keeps the substr calls below inside the file; a start beyond the end would throw instead of
    // giving a readable failure.
    ASSERT_GT(bytes.size(), 14 + magic.size());
    // The length is given because the literal contains zero bytes; without it the string would end
    // after the first byte. These are the little32 value 1 and, in the next check, the little16
    // value 128 (0x80) from the MIME package.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(4, 2), std::string("\x80\x00", 2));
    EXPECT_EQ(bytes.substr(14, magic.size()), magic);
}

// ---- the data folders ----

class EnvironmentGuard
{
public:
    // Remembers the variables as they are at construction, so it has to be created before the
    // first Set. Only the name pointers are kept, so the names must outlive the guard, as string
    // literals do.
    explicit EnvironmentGuard(std::vector<const char*> names)
    {
        for (const char* n : names)
        {
            const char* v = std::getenv(n);
            // The value is copied because a later setenv or unsetenv may invalidate the pointer
            // from getenv. An unset variable is stored as nullopt, which keeps it apart from one
            // set to an empty string.
            m_saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // A null value removes the variable, while "" sets it to empty; the cases below need both.
    static void Set(const char* name, const char* value)
    {
        value ? setenv(name, value, 1) : unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST(DesktopDataFolders, FollowTheBaseDirectoryRules)
{
    EnvironmentGuard guard({"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"});
    struct Case
    {
        const char* home;
        const char* dataHome;
        const char* dataDirs;
        std::string expectHome;
        std::vector<std::string> expectDirs;
    };
    const std::vector<std::string> defaults = {"/usr/local/share", "/usr/share"};
    // A null pointer means unset. Unset, empty and relative values of the data home all fall back
    // to .local/share under HOME, and without HOME the result is empty. In the list of folders,
    // relative and empty parts are dropped and trailing slashes removed: "/a b/share//::/c" leaves
    // "/a b/share" and "/c".
    const Case cases[] = {
        {"/home/anna", nullptr, nullptr, "/home/anna/.local/share", defaults},
        {"/home/anna", "", "", "/home/anna/.local/share", defaults},
        {"/home/anna", "/data/own", nullptr, "/data/own", defaults},
        {"/home/anna", "relative/share", nullptr, "/home/anna/.local/share", defaults},
        {nullptr, nullptr, "/opt/x/share/:relative:/usr/share", "", {"/opt/x/share", "/usr/share"}},
        {"/home/anna",
         nullptr,
         "/a b/share//::/c",
         "/home/anna/.local/share",
         {"/a b/share", "/c"}},
    };
    for (const Case& c : cases)
    {
        EnvironmentGuard::Set("HOME", c.home);
        EnvironmentGuard::Set("XDG_DATA_HOME", c.dataHome);
        EnvironmentGuard::Set("XDG_DATA_DIRS", c.dataDirs);
        const XdgDataFolders f = XdgDataFoldersFromEnvironment();
        EXPECT_EQ(f.home, c.expectHome) << (c.dataHome ? c.dataHome : "-");
        EXPECT_EQ(f.dirs, c.expectDirs) << (c.dataDirs ? c.dataDirs : "-");
    }
}

// ---- registration ----

class DesktopRegistrationTest : public ::testing::Test
{
protected:
    std::string Home() const { return m_dir.File("home"); }
    std::string System() const { return m_dir.File("system"); }
    // No test writes to "empty", so files in System() are found only if the search goes on past
    // the first folder.
    XdgDataFolders Folders() const { return {Home(), {m_dir.File("empty"), System()}}; }
    // The icon's contents come from a function that counts its calls in m_made. The function holds
    // the fixture's this pointer, so the list must not outlive the test.
    std::vector<DesktopFile> Files() const
    {
        std::vector<DesktopFile> files = DesktopFiles("/opt/Mein Programm/vmr");
        // A picture is made only when it is written.
        files.push_back({IconPath(16), std::string(),
                         [this]
                         {
                             ++m_made;
                             return std::string("icon");
                         }});
        return files;
    }
    std::string HomeFile(const std::string& rel) const { return Home() + "/" + rel; }

    TempDir m_dir;
    // Mutable because the counting function is created in the const Files().
    mutable int m_made = 0;
};

TEST_F(DesktopRegistrationTest, WritesWhatTheUsersFolderLacksAndRebuildsItsDatabases)
{
    const DesktopRegistration r = RegisterWithDesktop(Folders(), Files());
    EXPECT_FALSE(r.installed);
    // The entry, the MIME package and the 16 pixel icon.
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.failed, 0);
    for (const DesktopFile& f : Files())
        EXPECT_EQ(ReadText(HomeFile(f.path)), f.Contents()) << f.path;
    // The databases are rebuilt by external tools, so the flag can be true only where the tool is
    // installed.
    EXPECT_EQ(r.mimeRefreshed, HaveProgram("update-mime-database"));
    EXPECT_EQ(r.applicationsRefreshed, HaveProgram("update-desktop-database"));
    if (r.mimeRefreshed)
    {
        EXPECT_TRUE(fs::exists(HomeFile("mime/mime.cache")));
        EXPECT_NE(ReadText(HomeFile("mime/globs2")).find("application/x-vmr-log:*.vmr"),
                  std::string::npos);
    }
    if (r.applicationsRefreshed)
    {
        EXPECT_NE(ReadText(HomeFile("applications/mimeinfo.cache"))
                      .find("application/x-vmr-log=velmarist-vmr.desktop;"),
                  std::string::npos);
    }
    // Nothing outside the user's folder.
    EXPECT_FALSE(fs::exists(System()));

    // A second start finds everything in place: nothing is written or rebuilt.
    m_made = 0;
    const DesktopRegistration again = RegisterWithDesktop(Folders(), Files());
    EXPECT_EQ(again.written, 0);
    EXPECT_EQ(m_made, 0);
    EXPECT_FALSE(again.mimeRefreshed);
    EXPECT_FALSE(again.applicationsRefreshed);
}

TEST_F(DesktopRegistrationTest, InstalledCopiesOrTheUsersOwnFilesAreLeftAlone)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> systemFiles; // present in a system data folder
        std::vector<std::string> homeFiles;   // present in the user's folder (own contents)
        bool installed;
        std::vector<std::string> written; // expected to be written into the user's folder
    };
    const std::string entry = DesktopEntryPath();
    const std::string mime = MimePackagePath();
    const std::string icon = IconPath(16);
    // An installation counts only when both the entry and the MIME package are in system folders;
    // then not even the icon is written. With the entry alone, all three files go to the user's
    // folder. Files the user already has are neither replaced nor counted as written.
    const Case cases[] = {
        {"both installed", {entry, mime}, {}, true, {}},
        {"only the entry installed", {entry}, {}, false, {entry, mime, icon}},
        {"user has the entry", {}, {entry}, false, {mime, icon}},
        {"user has everything", {}, {entry, mime, icon}, false, {}},
    };
    for (const Case& c : cases)
    {
        // All cases share one fixture, so the files of the previous case have to go first.
        fs::remove_all(Home());
        fs::remove_all(System());
        for (const std::string& f : c.systemFiles)
            WriteText(System() + "/" + f, "installed");
        for (const std::string& f : c.homeFiles)
            WriteText(HomeFile(f), "own");
        m_made = 0;
        const DesktopRegistration r = RegisterWithDesktop(Folders(), Files());
        // The icon occurs at most once in the expected list, so this demands exactly one call when
        // it is written and none otherwise.
        EXPECT_EQ(m_made, std::count(c.written.begin(), c.written.end(), icon)) << c.name;
        EXPECT_EQ(r.installed, c.installed) << c.name;
        EXPECT_EQ(r.written, static_cast<int>(c.written.size())) << c.name;
        for (const DesktopFile& f : Files())
        {
            const bool own =
                std::find(c.homeFiles.begin(), c.homeFiles.end(), f.path) != c.homeFiles.end();
            const bool expectWritten =
                std::find(c.written.begin(), c.written.end(), f.path) != c.written.end();
            if (own)
            {
                EXPECT_EQ(ReadText(HomeFile(f.path)), "own") << c.name << " " << f.path;
            }
            else
            {
                EXPECT_EQ(fs::exists(HomeFile(f.path)), expectWritten) << c.name << " " << f.path;
            }
        }
        for (const std::string& f : c.systemFiles)
            EXPECT_EQ(ReadText(System() + "/" + f), "installed") << c.name;
        if (c.installed)
        {
            // The folder was removed at the start of the case, so its existence would mean that
            // the registration had created it.
            EXPECT_FALSE(fs::exists(Home())) << c.name;
        }
    }
}

TEST_F(DesktopRegistrationTest, WithoutAUsableUserFolderNothingIsWrittenAnywhere)
{
    // No home at all.
    DesktopRegistration r = RegisterWithDesktop({"", {System()}}, Files());
    EXPECT_EQ(r.written, 0);
    EXPECT_FALSE(fs::exists(System()));
    // A plain file where the user's applications folder should be.
    WriteText(HomeFile("applications"), "not a folder");
    // One failure does not stop the rest: the entry cannot be placed below a plain file, but the
    // MIME package and the icon still are, giving one failed and two written.
    r = RegisterWithDesktop(Folders(), Files());
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.written, 2);
    EXPECT_FALSE(r.applicationsRefreshed);
    EXPECT_EQ(ReadText(HomeFile("applications")), "not a folder");
}

} // namespace
