/*
 * Creates, opens and saves logs for the application. A new log is built in the document's own
 * holder, m_log, from a log file, an import, a configuration file or a default device; it then
 * gets its default screens and is handed to the application, which leaves m_log empty. Saving
 * therefore works on the application's current log and not on m_log. The free functions move
 * configurations between a holder and a file, test whether a log is complete, and write the RPM
 * scale factor into devices and screen controls. Several of them also change the stored
 * preferences.
 */
#include "logdata/Document.h"

#include <cmath>
#include <filesystem>
#include <new>

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/UserInterface.h"
#include "common/FileHelpers.h"
#include "common/TextFormat.h"
#include "device/RecordingThreads.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/FileStructStream.h"
#include "logdata/ImportDeviceLog.h"
#include "logdata/ImportText.h"
#include "logdata/LogFileHolder.h"
#include "platform/File.h"
#include "res/StringTable.h"

namespace
{

char LowerAscii(char c)
{
    // Only A to Z are changed, whatever the locale, so the bytes of non-ASCII UTF-8 characters
    // must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string NormalPath(const std::string& path)
{
    std::error_code error;
    // The overload with an error code does not throw; when it fails, the path is used as given.
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        full = path;
    // Works on the text alone: "/logs/a/../run.vmr" becomes "/logs/run.vmr", but symbolic links
    // are not followed, so two routes to one file can still differ.
    return full.lexically_normal().string();
}

// Paths compared as the same file name: absolute and lexically normalised, then without case.
bool SamePathNoCase(const std::string& a, const std::string& b)
{
    // An empty path names no file, so two empty paths do not count as the same one.
    if (a.empty() || b.empty())
        return false;
    return EqualNoCase(NormalPath(a), NormalPath(b));
}

std::string JoinPath(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    // An empty folder gets a slash too and yields a path in the root, so a caller that means "no
    // folder" has to test for that first.
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool RecordingRuns(const CVMRAppCore& app)
{
    return app.recordingThreadCount.load(std::memory_order_acquire) != 0;
}

// The first RPM signal (kind 3) of a connected device of type 2 or 4, or null.
CFileStruct_ParameterRecord* ScaledRpmParameter(const CFileStruct_DeviceRecord* device)
{
    if (!device || device->State() != 1)
        return nullptr;
    const std::int32_t type = device->TypeCode();
    if (type != 2 && type != 4)
        return nullptr;
    const int count = static_cast<int>(device->ParameterCount());
    for (int i = 0; i < count; ++i)
    {
        CFileStruct_ParameterRecord* p = device->GetParameter(i);
        if (p && p->Kind() == 3)
            return p;
    }
    return nullptr;
}

bool UsableCylinders(float cylinders)
{
    // Guards the division in the two functions that set the scale factor: 0 would give an infinite
    // factor and NaN would spread into it.
    return std::isfinite(cylinders) && cylinders > 0.0f;
}

} // namespace

// --- free helpers ----------------------------------------------------------------------------

int GetStartupConfigPath(CVMRAppCore& app, std::string& path)
{
    // Not a pure query: unless the configured folder can be used, it rewrites ConfigPath and
    // ConfigTemplFile, and it may clear VMRInstallPath. The folders are tried in the order
    // configured folder, install folder, start directory.
    CAppPreferences& prefs = app.settings.prefs;
    const std::string_view name = res::LoadString(2593);
    const std::string& folder = prefs.ConfigPath.empty() ? prefs.VMRInstallPath : prefs.ConfigPath;
    path.clear();
    if (!folder.empty())
    {
        path = JoinPath(folder, name);
        std::string extension;
        GetFileExtension(path, extension);
        // The extension is compared with its dot put in front. When both tests pass, the
        // preferences stay as they are.
        if (FileExistsOrCanBeCreated(path) && EqualNoCase("." + extension, res::LoadString(23481)))
            return static_cast<int>(path.size());
    }

    // The configured folder cannot hold the file: the install folder, else the start directory.
    prefs.ConfigPath = prefs.VMRInstallPath;
    // An empty install folder names no folder at all (not the root of the file system).
    if (!prefs.VMRInstallPath.empty())
    {
        path = JoinPath(prefs.VMRInstallPath, name);
        // Clearing the install folder also triggers the next block, so an unusable folder and a
        // missing one both end at the start directory.
        if (!FileExistsOrCanBeCreated(path))
            prefs.VMRInstallPath.clear();
    }
    if (prefs.VMRInstallPath.empty())
    {
        prefs.ConfigPath = app.startDirectory;
        path = JoinPath(app.startDirectory, name);
    }
    prefs.ConfigTemplFile = path;
    return static_cast<int>(path.size());
}

int LoadConfigFileInto(const std::string& path, CLogFileHolder* holder)
{
    if (!holder || path.empty() || !std::filesystem::is_regular_file(path))
        return 0;
    // ReadLog is called on the header, so a holder without one gets it first.
    if (!holder->Header() && !holder->CreateHeader())
        return 0;
    CFileStructStream stream;
    int result = 0;
    if (stream.Open(path.c_str(), platform::File::kOpenReadOnly) == CFileStructStream::kDone)
    {
        // The stream lives only in this function, so the holder must let go of it again before
        // returning, whether or not the read worked.
        holder->SetStream(&stream);
        result = holder->Header()->ReadLog(&stream);
        holder->SetStream(nullptr);
    }
    stream.Close();
    // The result of the stripping step becomes the result of the whole load.
    if (result)
        return holder->StripMarkersAndData();
    // Nothing half-read stays: the holder gets a new empty log.
    holder->SetHeader(nullptr);
    holder->CreateHeader();
    return 0;
}

int SaveConfigFile(CVMRAppCore& app, const std::string& path, CLogFileHolder* holder)
{
    if (!holder || !holder->Header())
        return 0;
    std::string target = path;
    // An empty path stands for the startup configuration, which GetStartupConfigPath fills into
    // the local copy.
    if (target.empty() && GetStartupConfigPath(app, target) == 0)
        return 0;
    CFileStructStream stream;
    if (stream.Open(target.c_str(),
                    platform::File::kOpenCreateReadWrite | platform::File::kModeReplaceSafely) !=
        CFileStructStream::kDone)
        return 0;
    holder->SetStream(&stream);
    int result = holder->Header()->WriteConfiguration(&stream);
    holder->SetStream(nullptr);
    // Commit is reached only after a complete write. If either step fails, the function returns
    // before the preferences below are changed, so they keep naming the earlier file.
    if (result)
        result = stream.Commit() == CFileStructStream::kDone ? 1 : 0;
    stream.Close();
    if (!result)
        return 0;
    CAppPreferences& prefs = app.settings.prefs;
    const std::size_t slash = target.rfind('/');
    // For "/cfg/start.xyz" the folder becomes "/cfg". A target without a slash leaves it empty,
    // and GetStartupConfigPath then turns to the install folder.
    prefs.ConfigPath = slash == std::string::npos ? std::string() : target.substr(0, slash);
    prefs.ConfigTemplFile = target;
    return 1;
}

int IsLogComplete(const CFileStruct_FileHeader* file)
{
    if (!file)
        return 0;
    const CFileStruct_DeviceTemplateHeader* devices = file->DeviceTemplateHeader();
    if (!devices)
        return 0;
    // One bad device or parameter fails the whole log, but a log with no devices at all passes
    // this loop and is judged by its screens alone.
    const int deviceCount = static_cast<int>(devices->DeviceCount());
    for (int d = 0; d < deviceCount; ++d)
    {
        const CFileStruct_DeviceRecord* device = devices->GetDevice(d);
        // A device without parameters counts as incomplete, not as an empty but valid one.
        if (!device || device->ParameterCount() == 0)
            return 0;
        const int parameterCount = static_cast<int>(device->ParameterCount());
        for (int p = 0; p < parameterCount; ++p)
        {
            const CFileStruct_ParameterRecord* parameter = device->GetParameter(p);
            const CFileStruct_RenderDetailRecord* detail =
                parameter ? parameter->RenderDetail() : nullptr;
            // Each parameter needs a render detail with all three parts: ReMap, range and formula.
            if (!detail || !detail->ReMap() || !detail->Range() || !detail->Formula())
                return 0;
        }
    }
    const CFileStruct_VisHeader* vis = file->VisHeader();
    if (!vis || vis->ScreenCount() < 2)
        return 0;
    const CFileStruct_ScreenRecord* first = vis->GetScreen(0);
    const CFileStruct_ScreenRecord* second = vis->GetScreen(1);
    // Only the first two screens are looked at, and their order matters: type 1, then type 2.
    // Further screens may be of any type.
    return first && second && first->ScreenType() == 1 && second->ScreenType() == 2 ? 1 : 0;
}

void SetEngineCylindersOnDevices(CLogFileHolder* holder, float cylinders)
{
    CFileStruct_FileHeader* file = holder ? holder->Header() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = file ? file->DeviceTemplateHeader() : nullptr;
    // An unusable cylinder count leaves the stored factors alone, whereas
    // RpmScaleFactorForCylinders would take it as one cylinder.
    if (!devices || !UsableCylinders(cylinders))
        return;
    // Eight cylinders give 0.25 and four give 0.5. SetEngineCylindersOnScreens uses the same
    // formula, and the two must agree or a control would scale RPM differently from its device.
    const float scale = 1.0f / (cylinders * 0.5f);
    const int count = static_cast<int>(devices->DeviceCount());
    // At most one signal per device is changed, the first RPM signal; devices that
    // ScaledRpmParameter rejects are skipped.
    for (int d = 0; d < count; ++d)
        if (CFileStruct_ParameterRecord* rpm = ScaledRpmParameter(devices->GetDevice(d)))
            if (CFileStruct_RenderDetailRecord* detail = rpm->RenderDetail())
                detail->SetScaleFactor(scale);
}

void SetEngineCylindersOnScreens(CLogFileHolder* holder, float cylinders)
{
    CFileStruct_FileHeader* file = holder ? holder->Header() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = file ? file->DeviceTemplateHeader() : nullptr;
    CFileStruct_VisHeader* vis = file ? file->VisHeader() : nullptr;
    // Devices are needed as well as screens, because the parameter ids to look for come from the
    // devices.
    if (!devices || !vis || !UsableCylinders(cylinders))
        return;
    const float scale = 1.0f / (cylinders * 0.5f);
    const int deviceCount = static_cast<int>(devices->DeviceCount());
    const int screenCount = static_cast<int>(vis->ScreenCount());
    for (int d = 0; d < deviceCount; ++d)
    {
        const CFileStruct_ParameterRecord* rpm = ScaledRpmParameter(devices->GetDevice(d));
        if (!rpm)
            continue;
        for (int s = 0; s < screenCount; ++s)
        {
            CFileStruct_ScreenRecord* screen = vis->GetScreen(s);
            // A missing screen counts as one without controls.
            const int controlCount = screen ? static_cast<int>(screen->ControlCount()) : 0;
            for (int c = 0; c < controlCount; ++c)
            {
                CFileStruct_VisCtrlRecord* control = screen->GetControl(c);
                VisCtrlParameterItem item;
                // Only the first item of a control is compared, so a control that shows the RPM
                // signal as a later item keeps its factor.
                if (!control || !control->GetItem(0, &item) ||
                    item.parameterId != rpm->ParameterId())
                    continue;
                // Controls without a render detail of their own, or with the flag at 0, have
                // nothing to change here.
                if (control->RenderDetailFlag() != 0 && control->RenderDetail())
                    control->RenderDetail()->SetScaleFactor(scale);
            }
        }
    }
}

// --- the document ----------------------------------------------------------------------------

CVMRDoc::CVMRDoc(CVMRAppCore* app) : m_app(app ? app : &AppCore()) {}

CVMRDoc::~CVMRDoc() = default;

void CVMRDoc::SetPathName(const std::string& path, bool addToRecent)
{
    m_pathName = path;
    const std::size_t slash = path.rfind('/');
    // "/logs/run1.vmr" gives the title "run1.vmr"; a path without a slash is its own title.
    m_title = slash == std::string::npos ? path : path.substr(slash + 1);
    if (addToRecent && !path.empty())
        GetUserInterface().AddRecentFile(path);
}

void CVMRDoc::DropLog()
{
    // Frees only the log the document still owns. After a handover m_log is empty, and the
    // application's current log is not touched.
    m_log.reset();
}

int CVMRDoc::MakeEmptyLog()
{
    // The old log goes first, so after a failure the document has no log at all and callers must
    // test m_log before using it.
    DropLog();
    // The nothrow form turns a failed allocation into a null pointer, which the next test catches.
    m_log.reset(new (std::nothrow) CLogFileHolder);
    if (!m_log)
        return 0;
    if (!m_log->CreateHeader())
    {
        m_log.reset();
        return 0;
    }
    return 1;
}

int CVMRDoc::EnsureLogFileHolder()
{
    // Unlike MakeEmptyLog, this keeps an existing log, and a holder made here has no header yet.
    if (m_log)
        return 1;
    m_log.reset(new (std::nothrow) CLogFileHolder);
    return m_log ? 1 : 0;
}

void CVMRDoc::DetectImportKind(const std::string& name)
{
    // Names that are too short or have an unknown ending stay native, so LoadFromFile reads them
    // as a log file.
    m_importKind = kImportNative;
    m_textKind = kTextNone;
    if (name.size() < 4)
        return;
    // The last four characters include the dot of a three-letter extension. EqualNoCase also
    // compares lengths, so an ending in the string table can only match if it is four characters
    // long.
    const std::string_view ending = std::string_view(name).substr(name.size() - 4);
    struct Ending
    {
        unsigned id;
        std::int32_t importKind;
        std::int32_t textKind;
    };
    static constexpr Ending kEndings[] = {
        {res::StringId(23482), kImportDeviceStream, kTextNone},
        {res::StringId(23483), kImportOldDeviceLog, kTextNone},
        {res::StringId(23484), kImportText, kTextPlain},
        {res::StringId(23485), kImportText, kTextCsv},
        {res::StringId(23486), kImportText, kTextDif},
    };
    for (const Ending& e : kEndings)
        if (EqualNoCase(ending, res::LoadString(e.id)))
        {
            m_importKind = e.importKind;
            m_textKind = e.textKind;
            return;
        }
}

int CVMRDoc::HandLogToApplication()
{
    // Without a log of its own the document leaves the current log in place.
    if (!m_log)
        return 0;
    IUserInterface& ui = GetUserInterface();
    // The display is cleared while currentLog still points at the old log, before that pointer is
    // replaced below.
    if (ui.HasView())
        ui.ClearDisplay();
    ui.MarkMenusDirty();
    m_app->ResetFileState();
    // Ownership passes to the application here and m_log becomes null, so a second call would
    // return 0 and change nothing. PrepareLoadedFile runs after this line, when currentLog already
    // names the new log.
    m_app->currentLog = m_log.release();
    m_modified = 0;
    m_app->PrepareLoadedFile();
    return 1;
}

void CVMRDoc::LoadFromFile(const std::string& path)
{
    platform::File file;
    // A file that can't be opened returns before the guard is taken and before MakeEmptyLog drops
    // what m_log holds.
    if (!file.Open(path, platform::File::kOpenReadOnly))
    {
        m_loadError = kLoadCannotOpen;
        return;
    }
    // The guard lasts until the function returns, so it covers the import as well as the screen
    // and completeness checks.
    CRecordingSuspendGuard guard(m_app, 0);
    if (!MakeEmptyLog())
    {
        m_loadError = kLoadReadFailed;
        return;
    }
    // Relies on DetectImportKind having run for this path; the importers all fill the same empty
    // log.
    switch (m_importKind)
    {
    case kImportText:
        if (!ImportTextLog(m_log.get(), &file))
            m_loadError = kLoadImportFailed;
        break;
    case kImportOldDeviceLog:
        if (!ImportOldDeviceLog(m_log.get(), &file))
            m_loadError = kLoadImportFailed;
        break;
    case kImportDeviceStream:
        if (!ImportDeviceStreamLog(&file, m_log.get(), kImportKindDeviceStream))
            m_loadError = kLoadImportFailed;
        break;
    default:
    {
        CFileStructStream stream;
        // The stream works on the file opened above instead of opening the path a second time.
        if (stream.AttachArchiveFile(&file) != CFileStructStream::kDone)
            m_loadError = kLoadReadFailed;
        else
        {
            m_log->SetStream(&stream);
            if (!m_log->Header()->ReadLog(&stream))
                m_loadError = kLoadReadFailed;
            // The stream ends with this block, so the holder must not keep its address.
            m_log->SetStream(nullptr);
        }
        stream.Close();
        break;
    }
    }
    // Each step runs only while no error is set, so m_loadError keeps the first failure and the
    // message names the real cause.
    if (m_loadError == kLoadOk && !m_log->CreateDefaultScreens(2))
        m_loadError = kLoadNoScreens;
    if (m_loadError == kLoadOk && !IsLogComplete(m_log->Header()))
        m_loadError = kLoadIncomplete;
    if (m_loadError != kLoadOk)
    {
        DropLog();
        return;
    }
    // A native log keeps the scale factors it was read with; only imported ones take the cylinder
    // count from the preferences.
    if (m_importKind != kImportNative)
        SetEngineCylindersOnDevices(m_log.get(), m_app->settings.prefs.EngineCylindersInput);
}

int CVMRDoc::OnOpenDocument(const std::string& path)
{
    // What the recording thread writes into must not change under it.
    IUserInterface& ui = GetUserInterface();
    // With a view the user interface stops the recording; without one the thread is stopped
    // directly, and only if it runs.
    if (ui.HasView())
        ui.StopRecording();
    else if (RecordingRuns(*m_app))
        StopRecordingThread(*m_app);
    m_app->settings.autoDetectSuspended = 1;

    // A failed open leaves the document as it was: the current log is still the one shown.
    const std::int32_t shownImportKind = m_importKind;
    const std::int32_t shownTextKind = m_textKind;
    // Has to come before LoadFromFile, which chooses its reader by m_importKind. The old kinds
    // were saved above because this call overwrites them at once.
    DetectImportKind(path);
    m_loadError = kLoadOk;
    LoadFromFile(path);
    if (!m_log || m_loadError != kLoadOk)
    {
        DropLog();
        m_importKind = shownImportKind;
        m_textKind = shownTextKind;
        // A missing log without an error code would otherwise pick the message for kLoadOk.
        if (m_loadError == kLoadOk)
            m_loadError = kLoadReadFailed;
        // The message id is 2777 plus the error code, so the kLoad values and these strings must
        // keep the same order.
        const unsigned id = res::StringIdBase(2777) + static_cast<unsigned>(m_loadError);
        ui.ShowMessage(id, text::Format(res::LoadString(id), path));
        return 0;
    }
    // A recording suspended around this open (by the command, a drop) must not start again
    // into the log read.
    CRecordingSuspendGuard::CancelRestarts(m_app);
    // The name changes only now that the load has worked; after a failure the document still
    // carries the old one.
    SetPathName(path, true);
    m_openedFromFile = 1;
    HandLogToApplication();
    m_app->settings.live = 0;
    if (ui.HasView())
        ui.ShowIdleHint();
    return 1;
}

int CVMRDoc::OnSaveDocument(const std::string& path)
{
    CRecordingSuspendGuard guard(m_app, 0);
    IUserInterface& ui = GetUserInterface();
    std::string startupConfig;
    GetStartupConfigPath(*m_app, startupConfig);
    // The startup configuration must not be replaced by a complete log, so this path is refused
    // even when it is written with other case or with "..".
    if (SamePathNoCase(path, startupConfig))
    {
        ui.ShowMessage(res::StringId(23321), std::string(res::LoadString(23321)));
        return 0;
    }
    // The log on show belongs to the application since the handover; m_log is normally empty at
    // this point.
    CLogFileHolder* log = m_app->currentLog;
    CFileStruct_FileHeader* file = log ? log->Header() : nullptr;
    if (!file || path.empty())
        return 0;

    file->StampCurrentFormat();
    if (file->EnsureMarkerHeader())
    {
        CFileStruct_MarkerHeader* markers = file->MarkerHeader();
        const std::vector<std::uint32_t>& list = m_app->settings.markerList;
        // Every slot is written, so markers of an earlier save can't survive. With three markers
        // in the list, slots 0 to 2 take them and the rest become -1, which CountMarkers reads as
        // free. Entries beyond kSlotCount are not stored.
        for (int slot = 0; slot < CFileStruct_MarkerHeader::kSlotCount; ++slot)
            markers->SetMarker(slot, static_cast<std::size_t>(slot) < list.size()
                                         ? static_cast<std::int32_t>(list[slot])
                                         : -1);
    }
    log->CreateDefaultScreens(1);
    if (!WriteLogFile(*file, path))
    {
        ui.ShowMessage(res::StringId(3183), std::string(res::LoadString(3183)));
        return 0;
    }
    // Reached only after a successful write; after a failed one the document still counts as
    // modified.
    m_modified = 0;
    return 1;
}

std::string CVMRDoc::SaveAsProposal() const
{
    const std::size_t dot = m_title.rfind('.');
    if (dot == std::string::npos)
        return m_title;
    // Only the last extension is replaced: "run.1.csv" becomes "run.1.vmr". The dot is kept by the
    // + 1.
    return m_title.substr(0, dot + 1) + "vmr";
}

int CVMRDoc::DoSave(const std::string& path)
{
    std::string target = path;
    if (target.empty() && m_importKind == kImportNative)
        target = m_pathName;
    // An imported file is never written over: it needs a name the user chose.
    if (target.empty())
        return 0;
    if (!OnSaveDocument(target))
        return 0;
    // The new name and the recent-file entry follow only after the file has been written.
    SetPathName(target, true);
    return 1;
}

int CVMRDoc::BuildDefaultLog()
{
    if (!MakeEmptyLog())
        return 0;
    CFileStruct_DeviceRecord* device = m_log->CreateDeviceRecord(4);
    if (!device)
        return 0;
    CFileStruct_DeviceTemplateHeader* devices = m_log->Header()->DeviceTemplateHeader();
    CFileStruct_DeviceRecord* added = device;
    if (!devices->AddDevice(added))
    {
        // After a successful AddDevice the template header owns the record; after a failed one it
        // still belongs to this function and has to be freed here.
        delete device;
        return 0;
    }
    SetEngineCylindersOnDevices(m_log.get(), m_app->settings.prefs.EngineCylindersInput);
    device->SetState(1);
    device->SetComPort(1);
    // Open the port at the next poll.
    device->SetPollMode(4);
    return 1;
}

int CVMRDoc::CreateDefaultLog()
{
    // The result is not needed: if only the device failed, m_log still holds an empty log that
    // gets its screens, and without any log HandLogToApplication leaves the current one in place.
    BuildDefaultLog();
    if (m_log)
        m_log->CreateDefaultScreens(2);
    m_openedFromFile = 0;
    m_importKind = kImportNative;
    m_textKind = kTextNone;
    // A new log names no file yet: the title says so and nothing enters the recent-file list.
    m_pathName.clear();
    m_title = std::string(res::LoadString(61443));
    HandLogToApplication();
    return 1;
}

int CVMRDoc::LoadConfigFile(std::string* outPath)
{
    CAppPreferences& prefs = m_app->settings.prefs;
    std::string path;
    // Works on a copy of the preference, so falling back to 0 below does not change the user's
    // setting. Mode 1 is the startup configuration, mode 2 the chosen template if that file
    // exists.
    int mode = prefs.LoadStartupTemplate;
    if (mode == 1)
    {
        MakeEmptyLog();
        GetStartupConfigPath(*m_app, path);
        if (path.empty())
            mode = 0;
    }
    else if (mode == 2 && !prefs.SpecificTemplateFile.empty() &&
             std::filesystem::is_regular_file(prefs.SpecificTemplateFile))
    {
        MakeEmptyLog();
        path = prefs.SpecificTemplateFile;
    }
    else
        mode = 0;
    if (mode == 0)
    {
        // Nothing is loaded in this case, but the caller still learns the template path if one is
        // set.
        if (outPath && !prefs.SpecificTemplateFile.empty())
            *outPath = prefs.SpecificTemplateFile;
        return 0;
    }
    if (outPath)
        *outPath = path;
    // m_log is null when MakeEmptyLog failed. After a failed read it holds a new empty log, which
    // is not handed over from here.
    if (!m_log || !LoadConfigFileInto(path, m_log.get()))
        return 0;
    // Devices and screen controls keep separate scale factors, so both are set to the current
    // cylinder count.
    SetEngineCylindersOnDevices(m_log.get(), prefs.EngineCylindersInput);
    SetEngineCylindersOnScreens(m_log.get(), prefs.EngineCylindersInput);
    return 1;
}

int CVMRDoc::OnNewDocument()
{
    // The framework's part: a fresh, unnamed, unmodified document.
    m_pathName.clear();
    m_title = std::string(res::LoadString(61443));
    m_modified = 0;

    CRecordingSuspendGuard guard(m_app, 0);
    std::string path;
    // The order of the tests matters: m_log may be used only because LoadConfigFile returned
    // nonzero, and the completeness check needs the default screens in place.
    if (LoadConfigFile(&path) && m_log->CreateDefaultScreens(2) && IsLogComplete(m_log->Header()))
    {
        m_openedFromFile = 0;
        m_importKind = kImportNative;
        m_textKind = kTextNone;
        HandLogToApplication();
        return 1;
    }
    // Whatever a failed template left in m_log is dropped there by MakeEmptyLog before the default
    // log is built.
    return CreateDefaultLog();
}
