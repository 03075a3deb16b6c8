#pragma once
// The program's place on the Linux desktop: its desktop entry (name, command line, icon, the log
// file type it opens), the MIME type of its .vmr logs (by name and by the file header's text)
// and where its icons go. The install step writes these files under the install prefix; at
// start-up the program writes the ones that are missing into the user's own data folder, unless
// installed copies are there to be found, so that the desktop offers it for .vmr files.
#include <functional>
#include <string>
#include <vector>

namespace desktop
{

// Names on the desktop: the entry's id (its file name without ".desktop"), the files.
inline constexpr const char* kDesktopId = "velmarist-vmr";
inline constexpr const char* kDesktopEntryName = "velmarist-vmr.desktop";
inline constexpr const char* kMimePackageName = "velmarist-vmr.xml";
inline constexpr const char* kMimeType = "application/x-vmr-log";
inline constexpr const char* kIconName = "velmarist-vmr";
// The icon sizes written into the hicolor theme.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// One file below a data folder ("share"): its path relative to that folder and its bytes, or
// what makes them when the file is written (pictures are drawn only when needed).
struct DesktopFile
{
    std::string path;
    std::string contents;
    std::function<std::string()> make = {};

    std::string Contents() const { return make ? make() : contents; }
};

// The program's path as the first word of a desktop entry's Exec line: quoted when it holds a
// character that the command line syntax reserves, with its escapes, and with percent signs
// doubled.
std::string DesktopExecProgram(const std::string& program);
// The desktop entry of the program at that absolute path.
std::string DesktopEntryText(const std::string& program);
// The shared-mime-info package of the log type.
std::string MimePackageText();
// Where the desktop entry, the MIME package and an icon of n x n pixels go below a data folder.
std::string DesktopEntryPath();
std::string MimePackagePath();
std::string IconPath(int pixels);
// The desktop entry and the MIME package for the program at that path.
std::vector<DesktopFile> DesktopFiles(const std::string& program);
// Writes a file below a data folder, making the folders on its way; whether it was written
// whole (an old file at its place stays as it was otherwise).
bool WriteDesktopFile(const std::string& dataFolder, const DesktopFile& file);

// The user's data folder and the system's, as the XDG base directory rules give them:
// XDG_DATA_HOME (else ~/.local/share; empty without a home) and XDG_DATA_DIRS (else
// /usr/local/share and /usr/share). Relative paths do not count.
struct XdgDataFolders
{
    std::string home;
    std::vector<std::string> dirs;
};
XdgDataFolders XdgDataFoldersFromEnvironment();

// Whether one of the system's data folders holds both the desktop entry and the MIME package.
bool InstalledCopiesPresent(const XdgDataFolders& folders);

struct DesktopRegistration
{
    bool installed = false;     // installed copies were found: nothing was done
    int written = 0;            // files written into the user's folder
    int failed = 0;             // files that could not be written
    bool mimeRefreshed = false; // the user's MIME database was rebuilt
    bool applicationsRefreshed = false;
};

// Writes each of the files that the user's data folder lacks (none when installed copies are
// present) and then rebuilds the user's MIME database and application cache with the desktop's
// tools when they exist. Touches nothing outside the user's data folder.
DesktopRegistration RegisterWithDesktop(const XdgDataFolders& folders,
                                        const std::vector<DesktopFile>& files);

} // namespace desktop
