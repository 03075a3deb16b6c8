/*
 * Builds the texts of the desktop entry and the MIME package and puts missing files into the
 * user's data folder. DesktopFiles pairs each text with its relative path,
 * XdgDataFoldersFromEnvironment tells where to look, and RegisterWithDesktop joins the two: it
 * stops when a system folder has both files, otherwise writes what is absent and then runs the
 * database tools. Nothing is remembered between calls, so the files found on disk decide what the
 * next call does.
 */
#include "app/DesktopRegistration.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "logdata/FileStructHeaders.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "res/StringTable.h"

namespace desktop
{

namespace
{

// How long a database tool may take before it is given up.
constexpr int kToolTimeoutMs = 10000;

// Characters that make the desktop entry's command line syntax want a quoted argument.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

std::string EnvValue(const char* name)
{
    // getenv gives null for an unset variable, from which no string may be built; unset and empty
    // thus look the same to the callers.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

bool FileExists(const std::string& path)
{
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The header text's stable start, "Velmarist, Inc. Datalogger (VMR)", as the file holds it
// (UTF-16LE at offset 14), in the escapes of a magic string value.
std::string HeaderTextMagic()
{
    std::string value;
    for (const char16_t* c = CFileStruct_FileHeader::kHeaderText; *c; ++c)
    {
        // Low byte first, as UTF-16LE stores it: ')' (0x29) becomes \x29\x00. That takes 8
        // characters and the terminator, so 16 are enough.
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "\\x%02x\\x%02x", static_cast<unsigned>(*c & 0xFF),
                      static_cast<unsigned>((*c >> 8) & 0xFF));
        value += escaped;
        // The closing parenthesis is still part of the value; whatever follows it in the header
        // text is not compared.
        if (*c == u')')
            break;
    }
    return value;
}

} // namespace

bool WriteDesktopFile(const std::string& dataFolder, const DesktopFile& f)
{
    const std::string path = dataFolder + "/" + f.path;
    const std::string contents = f.Contents();
    // Refused before any folder is made: an empty file would count as present in
    // RegisterWithDesktop and keep the real one from being written later.
    if (contents.empty())
        return false;
    std::error_code ec;
    // The error code decides, not the return value, which is also false when the folders already
    // exist.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec)
        return false;
    platform::File file;
    if (!file.Open(path, platform::File::kModeCreate | platform::File::kModeWrite |
                             platform::File::kModeReplaceSafely))
        return false;
    if (!file.Write(contents.data(), contents.size()))
        return false;
    return file.Commit();
}

std::string DesktopExecProgram(const std::string& program)
{
    std::string word;
    if (program.find_first_of(kReservedInExec) == std::string::npos)
        word = program;
    else
    {
        // Inside double quotes the quote, the back quote, the dollar and the backslash take a
        // backslash before them.
        word = "\"";
        for (char c : program)
        {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                word += '\\';
            word += c;
        }
        word += '"';
    }
    // Field codes start with a percent sign; a literal one is doubled. Then the escapes of a
    // string value in the file: a backslash is doubled, control characters are spelled out.
    std::string value;
    // This pass must come second, because the backslashes added by the quoting need doubling too.
    // /opt/a$b is first quoted as "/opt/a\$b" and ends up as "/opt/a\\$b"; a single backslash in
    // the path ends up as four. A percent sign alone does not cause quoting.
    for (char c : word)
    {
        switch (c)
        {
        case '%':
            value += "%%";
            break;
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::string DesktopEntryText(const std::string& program)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=";
    text += res::LoadString(57344);
    text += "\nExec=";
    text += DesktopExecProgram(program);
    // The field code is added after the escaping, which would have doubled its percent sign.
    text += " %f\n"
            "Icon=";
    text += kIconName;
    text += "\nTerminal=false\n"
            "MimeType=";
    text += kMimeType;
    text += ";\nCategories=Science;Engineering;DataVisualization;\n";
    return text;
}

std::string MimePackageText()
{
    // The matches are nested, so a file is recognized by content only when all three hold; the
    // number tests alone would fit many other files.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"";
    text += kMimeType;
    text += "\">\n"
            "    <comment>VMR Dateien</comment>\n"
            "    <glob pattern=\"*.vmr\"/>\n"
            "    <magic priority=\"50\">\n"
            // A file header: type code 1, fixed size 128, then the header text.
            "      <match type=\"little32\" offset=\"0\" value=\"1\">\n"
            "        <match type=\"little16\" offset=\"4\" value=\"128\">\n"
            "          <match type=\"string\" offset=\"14\" value=\"";
    text += HeaderTextMagic();
    text += "\"/>\n"
            "        </match>\n"
            "      </match>\n"
            "    </magic>\n"
            "  </mime-type>\n"
            "</mime-info>\n";
    return text;
}

std::string DesktopEntryPath()
{
    return std::string("applications/") + kDesktopEntryName;
}

std::string MimePackagePath()
{
    return std::string("mime/packages/") + kMimePackageName;
}

std::string IconPath(int pixels)
{
    const std::string size = std::to_string(pixels);
    return "icons/hicolor/" + size + "x" + size + "/apps/" + kIconName + ".png";
}

std::vector<DesktopFile> DesktopFiles(const std::string& program)
{
    return {{DesktopEntryPath(), DesktopEntryText(program)},
            {MimePackagePath(), MimePackageText()}};
}

XdgDataFolders XdgDataFoldersFromEnvironment()
{
    XdgDataFolders folders;
    folders.home = EnvValue("XDG_DATA_HOME");
    // A relative value is treated like a missing one. Without an absolute HOME either, the folder
    // stays empty, which RegisterWithDesktop takes as having nowhere to write.
    if (!IsAbsolute(folders.home))
    {
        const std::string home = EnvValue("HOME");
        folders.home = IsAbsolute(home) ? home + "/.local/share" : std::string();
    }
    std::string dirs = EnvValue("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share/:/usr/share/";
    // Cuts the list at its colons: "/a/:b:/c" gives /a and /c, since the trailing slash goes and
    // the relative b is dropped. At the last piece end is the text's size, so start passes it and
    // the loop ends.
    std::size_t start = 0;
    while (start <= dirs.size())
    {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // The size test keeps the root folder "/" from being cut down to nothing.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (IsAbsolute(dir))
            folders.dirs.push_back(dir);
        start = end + 1;
    }
    return folders;
}

bool InstalledCopiesPresent(const XdgDataFolders& folders)
{
    // Both files must be in the same folder; an entry in one and a package in another do not
    // count.
    for (const std::string& dir : folders.dirs)
        if (FileExists(dir + "/" + DesktopEntryPath()) && FileExists(dir + "/" + MimePackagePath()))
            return true;
    return false;
}

DesktopRegistration RegisterWithDesktop(const XdgDataFolders& folders,
                                        const std::vector<DesktopFile>& files)
{
    DesktopRegistration result;
    if (InstalledCopiesPresent(folders))
    {
        result.installed = true;
        return result;
    }
    // With an empty home the paths below would begin at the root, as in /applications, so nothing
    // is tried and the counts stay 0.
    if (!IsAbsolute(folders.home))
        return result;
    bool mimeWritten = false;
    bool entryWritten = false;
    for (const DesktopFile& f : files)
    {
        // A file already there is kept whatever it holds, and its contents are not even made.
        if (FileExists(folders.home + "/" + f.path))
            continue;
        if (!WriteDesktopFile(folders.home, f))
        {
            // One failure does not stop the remaining files.
            ++result.failed;
            continue;
        }
        ++result.written;
        mimeWritten = mimeWritten || f.path.starts_with("mime/");
        entryWritten = entryWritten || f.path.starts_with("applications/");
    }
    // Each tool runs once, after the loop, and only when a file of its kind was written; an icon
    // alone starts neither. A result other than 0 just leaves the flag false and does not count as
    // a failed file.
    if (mimeWritten)
        result.mimeRefreshed =
            platform::RunProgram({"update-mime-database", folders.home + "/mime"},
                                 kToolTimeoutMs) == 0;
    if (entryWritten)
        result.applicationsRefreshed =
            platform::RunProgram({"update-desktop-database", folders.home + "/applications"},
                                 kToolTimeoutMs) == 0;
    return result;
}

} // namespace desktop
