#pragma once
// The program's one document: it builds a new log (from the start-up configuration file, or a
// default log with one device), reads a log file or imports a foreign one (chosen by the file
// name's extension), saves the current log, and loads and saves configuration files (logs
// without markers and samples). A log it builds or reads is handed to the application, which
// makes it the current log; the document then keeps none.
//
// The user interface's document plumbing calls these operations; messages go through the
// application's user interface seam, and every load or save runs with the recording stopped.
#include <cstdint>
#include <memory>
#include <string>

class CVMRAppCore;
class CLogFileHolder;
class CFileStruct_FileHeader;

class CVMRDoc
{
public:
    // Result of the last open.
    enum LoadError : std::int32_t
    {
        kLoadOk = 0,
        kLoadCannotOpen = 1,   // the file could not be opened
        kLoadReadFailed = 2,   // the log reader failed
        kLoadNoScreens = 3,    // the default screens could not be made
        kLoadIncomplete = 4,   // the log lacks records it needs
        kLoadImportFailed = 5, // an importer failed
    };
    // How a file is read.
    enum ImportKind : std::int32_t
    {
        kImportNative = 0,
        kImportText = 1,
        kImportOldDeviceLog = 2,
        kImportDeviceStream = 3,
    };
    // For kImportText: the flavour of text file.
    enum TextKind : std::int32_t
    {
        kTextNone = 0,
        kTextPlain = 1,
        kTextCsv = 2,
        kTextDif = 3,
    };

    // The document works on the given application core (the program's own one by default).
    explicit CVMRDoc(CVMRAppCore* app = nullptr);
    ~CVMRDoc();
    CVMRDoc(const CVMRDoc&) = delete;
    CVMRDoc& operator=(const CVMRDoc&) = delete;

    // A new document: the start-up configuration when it loads into a complete log, else the
    // default log. 1.
    int OnNewDocument();
    // Reads or imports the file and makes it the current log. 1 loaded; 0 failed (a message
    // was shown and the current log is as it was).
    int OnOpenDocument(const std::string& path);
    // Writes the application's current log to path (through a temporary file that replaces
    // the old one only when complete). 1 saved; 0 not (refused for the start-up configuration
    // file's name, or a write error; a message was shown and any old file is untouched).
    int OnSaveDocument(const std::string& path);
    // Save: a native document with a path name is written there when path is empty; otherwise
    // path is the name the user chose (for an imported document the user interface proposes
    // SaveAsProposal()). On success the document's path name becomes the file written. 1 or 0.
    int DoSave(const std::string& path);
    // The name proposed when saving an imported document: its title with the text after the
    // last '.' replaced by "vmr" (a title without '.' stays as it is).
    std::string SaveAsProposal() const;

    int CreateDefaultLog();
    // Replaces the document's log by an empty one with one device of type 4; 1, 0 without the
    // device.
    int BuildDefaultLog();
    // Loads the configuration the preferences ask for into a new log of the document; 1 loaded.
    // outPath receives the file used (or the named template file when none was loaded).
    int LoadConfigFile(std::string* outPath);
    void DetectImportKind(const std::string& name);
    int EnsureLogFileHolder();
    // Makes the document's log the current log of the application. 1, 0 when the document has
    // no log (nothing is changed then).
    int HandLogToApplication();

    std::int32_t OpenedFromFile() const { return m_openedFromFile; }
    std::int32_t LoadErrorCode() const { return m_loadError; }
    std::int32_t GetImportKind() const { return m_importKind; }
    std::int32_t GetTextKind() const { return m_textKind; }
    CLogFileHolder* LogHolder() const { return m_log.get(); }
    const std::string& PathName() const { return m_pathName; }
    const std::string& Title() const { return m_title; }
    bool IsModified() const { return m_modified != 0; }
    void SetModifiedFlag(bool modified) { m_modified = modified ? 1 : 0; }
    // Names the document's file: the title becomes its last path element; with addToRecent the
    // user interface adds it to the recent-file list.
    void SetPathName(const std::string& path, bool addToRecent);

private:
    // Reading a file into the document's log (the loading half of the framework's serialising).
    void LoadFromFile(const std::string& path);
    void DropLog();
    int MakeEmptyLog();

    CVMRAppCore* m_app;
    std::int32_t m_openedFromFile = 0;
    std::int32_t m_loadError = kLoadOk;
    std::unique_ptr<CLogFileHolder> m_log;
    std::int32_t m_importKind = kImportNative;
    std::int32_t m_textKind = kTextNone;
    std::int32_t m_modified = 0;
    std::string m_pathName;
    std::string m_title;
};

// The path of the start-up configuration file in the configuration folder, falling back to
// the install folder and then the start directory (the preferences are updated to the folder
// used). Returns the path's length.
int GetStartupConfigPath(CVMRAppCore& app, std::string& path);
// Reads the configuration file at path into the holder's log, stripped of markers and samples.
// 1 loaded; 0 (the holder then has an empty log).
int LoadConfigFileInto(const std::string& path, CLogFileHolder* holder);
// Writes the holder's log without markers and samples to path (empty: the start-up
// configuration file); the log in memory keeps them. On success the configuration folder and
// file preferences name it. 1 saved, 0 not (an old file stays as it was).
int SaveConfigFile(CVMRAppCore& app, const std::string& path, CLogFileHolder* holder);
// 1 when the log has its device list with at least one parameter per device and complete
// display settings for each, and a plot screen first and a dashboard screen second; else 0.
int IsLogComplete(const CFileStruct_FileHeader* file);
// The RPM scaling of the connected devices of types 2 and 4 (a cylinder count that is not a
// positive number leaves the scaling alone).
void SetEngineCylindersOnDevices(CLogFileHolder* holder, float cylinders);
// The same on the controls of every screen that show such a device's RPM signal with their
// own display settings.
void SetEngineCylindersOnScreens(CLogFileHolder* holder, float cylinders);
