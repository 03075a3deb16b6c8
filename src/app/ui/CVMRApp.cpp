/*
 * Carries the program from start to shut-down and ties frame, view and document to the shared
 * state in CVMRAppCore. Run calls InitInstance, the event loop and ExitInstance. InitInstance
 * builds the store, logs and preferences before frame, view and document; ExitInstance takes the
 * view down first, because its destruction still needs the others. The event filter handles splash
 * input, accelerators and dropped files ahead of the widgets. Requests from the view and the
 * dialogs mostly go through GetMainWindow, GetDocument and GetView, which give null while a part
 * they need is missing.
 */
#include "app/ui/CVMRApp.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/ui/AppDialogServices.h"
#include "app/ui/AppScreenEditing.h"
#include "app/ui/CDialog_SplashWnd.h"
#include "app/ui/CVMRView.h"
#include "app/ui/DesktopIntegration.h"
#include "app/ui/SettingsStoreQt.h"
#include "common/FileHelpers.h"
#include "common/ProfileSection.h"
#include "device/AlarmTable.h"
#include "device/AutoDetection.h"
#include "device/DeviceCommandMode.h"
#include "device/DeviceSettingOps.h"
#include "device/PortHolder.h"
#include "device/RecordingThreads.h"
#include "device/ui/CDialog_Alarms.h"
#include "device/ui/CDialog_NB_SWPT.h"
#include "display/ui/CVisMgr.h"
#include "logdata/Document.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"
#include "res/menus/Menu2149.h"
#include "ui/Dialog.h"
#include "ui/Language.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/Strings.h"

std::string g_LastOpenDirectory;

namespace
{
// Entered by the constructor; the destructor clears it only if no other object has taken the place
// since.
CVMRApp* g_theApp = nullptr;

constexpr const char* kRecentSection = "Recent File List";

QString FromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The first local file among the dropped ones; empty when there is none.
std::string DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::string();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return ToUtf8(url.toLocalFile());
    return std::string();
}

// The frame's status panes and menus as the view writes them.
class FrameStatusSink : public IViewStatusSink
{
public:
    // Holds the application rather than the frame, because the sink is made in the constructor,
    // before InitInstance creates the frame. Each call looks the frame up again.
    explicit FrameStatusSink(CVMRApp& app) : m_app(app) {}
    int SetStatusPaneText(int pane, const QString& text) override
    {
        CMainFrame* frame = m_app.GetMainWindow();
        return frame ? frame->SetPaneText(pane, text) : 0;
    }
    void PaintStatusPaneNow(int pane) override
    {
        if (CMainFrame* frame = m_app.GetMainWindow())
            frame->PaintPaneNow(pane);
    }
    void SetMenusDirty() override { m_app.MarkMenusDirty(); }

private:
    CVMRApp& m_app;
};

} // namespace

CVMRApp* TheApp()
{
    return g_theApp;
}

int GetDocumentDirectory(std::string* out)
{
    CVMRApp* app = TheApp();
    // Without a target string, application, main window or document the result is 0 and out is not
    // touched.
    CVMRDoc* doc = out && app && app->GetMainWindow() ? app->GetDocument() : nullptr;
    return doc ? GetDirectoryOfPath(doc->PathName(), out) : 0;
}

CVMRApp::CVMRApp(QStringList args, CVMRAppOptions options, CVMRAppCore* core)
    : m_args(std::move(args)), m_options(std::move(options)), m_core(core ? core : &AppCore()),
      m_commandMode(std::make_unique<CDeviceCommandMode>()),
      m_statusSink(std::make_unique<FrameStatusSink>(*this))
{
    g_theApp = this;
    // The instance lock is taken as the object is made and held until it goes.
    TakeInstanceLock();
    // The port opener captures the core and not this object, so it relies only on the core staying
    // alive.
    CVMRAppCore* appCore = m_core;
    m_commandMode->SetPortOpener(
        [appCore](int comPort, int deviceType, int* status)
        { return appCore->OpenDevicePort(comPort, deviceType, status, 1, 0); });
    BuildCommandTable();
    BuildDeviceCommandTable();
}

CVMRApp::~CVMRApp()
{
    // Covers an application destroyed after InitInstance without a matching ExitInstance.
    if (m_started && !m_exited)
        ExitInstance();
    // Both objects were built on the core, and the setting operations also on m_commandMode and
    // m_store, so they go while all of these still exist.
    m_settingOps.reset();
    m_autoDetection.reset();
    if (g_theApp == this)
        g_theApp = nullptr;
    ReleaseInstanceLock();
}

// ---- the instance lock ----

QString CVMRApp::InstanceLockPath() const
{
    // The folder from the options comes first, then the user's runtime directory, then the
    // temporary folder.
    QString folder = m_options.runtimeFolder;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QString::fromLatin1(kInstanceLockName));
}

void CVMRApp::TakeInstanceLock()
{
    const QByteArray path = QFile::encodeName(InstanceLockPath());
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // keep the lock file open after this process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Failing to open the file only means running without the lock.
    if (fd < 0)
        return;
    // Held for the life of the process and never tested: a second instance runs all the same.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    m_lockFd = fd;
}

void CVMRApp::ReleaseInstanceLock()
{
    if (m_lockFd < 0)
        return;
    (void)::flock(m_lockFd, LOCK_UN);
    ::close(m_lockFd);
    m_lockFd = -1;
}

// ---- start-up and shut-down ----

int CVMRApp::InitInstance()
{
    // Set before anything can fail, so that a half-finished start is still cleaned up by
    // ExitInstance.
    m_started = true;
    m_exited = false;
    CVMRAppCore& core = *m_core;
    ui::UseGermanLanguage();

    // The settings store and the recent-file list.
    m_store = m_options.settingsFile.isEmpty()
                  ? std::make_unique<platform::QtSettingsStore>()
                  : std::make_unique<platform::QtSettingsStore>(m_options.settingsFile);
    m_settingOps = std::make_unique<CDeviceSettingOps>(core, *m_commandMode, *m_store);
    LoadRecentFiles();

    core.startDirectory = ToUtf8(QDir::currentPath());

    // The current log and the connection working copy, each with its header.
    delete core.currentLog;
    // The logs must exist before the document is made, which loads its configuration or default
    // log into the core's state.
    core.currentLog = new CLogFileHolder;
    delete core.connectionCopy;
    core.connectionCopy = new CLogFileHolder;
    if (!core.currentLog->CreateHeader() || !core.connectionCopy->CreateHeader())
        return 0;

    m_prefsSection = std::make_unique<CPreferencesSection>(*m_store);
    core.settings.LoadPreferences(*m_prefsSection);
    // Needs startDirectory, which is why the current directory was recorded above.
    core.settings.prefs.FillConfigPath(core.startDirectory);

    // The log file type with the desktop: the user's own copies of the desktop entry and the
    // MIME type when neither they nor installed ones are there.
    RegisterRunningProgramWithDesktop();

    // The user interface seam and the application dialogs' services.
    SetUserInterface(this);
    AppDialogServices services;
    services.documentPathName = [this]
    {
        CVMRDoc* doc = GetDocument();
        return doc ? doc->PathName() : std::string();
    };
    services.contactDevice = [this](CFileStruct_DeviceRecord& record)
    { return ContactDeviceForReport(*m_core, record); };
    SetDialogServices(std::move(services));

    // Only checks and remembers the file; it is opened further down, once document and view exist.
    ParseCommandLine();

    // The new document: frame, view and document; the document loads the start-up
    // configuration or builds a default log.
    m_frame = std::make_unique<CMainFrame>(nullptr, m_core);
    m_frame->SetCommandTarget(this);
    // The frame owns the view as its central widget, so the pointer is bare; ExitInstance still
    // deletes it by hand ahead of the frame.
    m_view = new CVMRView(m_frame.get(), m_core);
    m_frame->setCentralWidget(m_view);
    ui::SetFocusAfterModal(m_view);
    m_view->SetStatusSink(m_statusSink.get());
    m_view->SetCommands(this);
    InstallScreenEditing(*m_view);
    m_document = std::make_unique<CVMRDoc>(m_core);
    if (!m_document->OnNewDocument())
        return 0;
    m_frame->OnUpdateFrameTitle();

    if (core.settings.prefs.Win_ShowAs != 0)
        m_frame->showMaximized();
    else
        m_frame->show();

    if (!GetDocument() || !GetView())
        return 0;
    GetMainWindow();

    // The splash window over the main window; it sees key and mouse presses first.
    g_ShowSplash = core.settings.showSplash;
    // Qt calls the filter installed last first, so the splash window's own filter, installed just
    // below, runs ahead of this one.
    qApp->installEventFilter(this);
    m_frame->setAcceptDrops(true);
    m_frame->installEventFilter(this);
    CDialog_SplashWnd::ShowSplashScreen(m_frame.get());

    bool opened = false;
    if (!m_commandLineFile.empty())
    {
        opened = OpenDocumentFile(m_commandLineFile) != 0;
        if (opened)
            core.settings.live = 0;
    }
    // Also reached when the named file could not be opened, so the view still gets the log that
    // the new document set up.
    if (!opened)
        m_view->AttachCurrentLog();

    // A file named on the command line rules out the quick start even when opening it failed.
    if (m_commandLineFile.empty() && core.settings.prefs.Quickstart != 0 &&
        core.recordingThreadCount.load() == 0)
        m_view->StartStopRecording();
    else
        m_view->ShowIdleHint();
    return 1;
}

int CVMRApp::ExitInstance()
{
    // Run and the destructor can both get here; the second call does nothing.
    if (m_exited)
        return 0;
    m_exited = true;
    CVMRAppCore& core = *m_core;
    qApp->removeEventFilter(this);
    ui::SetFocusAfterModal(nullptr);
    // The view's destruction stops the threads and saves the configuration through the
    // active document: frame, view and document stay reachable until it has run.
    delete m_view;
    // Cleared before the frame goes, so that GetView gives null to anything that asks from here
    // on.
    m_view = nullptr;
    m_cachedMainWindow = nullptr;
    m_cachedDocument = nullptr;
    m_cachedView = nullptr;
    m_frame.reset();
    // Catches a thread still there after the view has gone, before document and logs are freed. A
    // thread that ended by itself stays joinable until it is joined, so the count alone is not
    // enough.
    if (core.recordingThreadCount.load() != 0 || core.recordingThread.joinable())
        StopRecordingThread(core);
    if (core.scannerThreadCount.load() != 0 || core.scannerThread.joinable())
        StopPortScanner(core);
    m_document.reset();

    delete core.currentLog;
    core.currentLog = nullptr;
    delete core.connectionCopy;
    core.connectionCopy = nullptr;

    // Missing when the start failed before the preferences were loaded; the stored ones are then
    // left alone.
    if (m_prefsSection)
    {
        core.settings.SavePreferences(*m_prefsSection);
        m_prefsSection.reset();
    }
    SaveRecentFiles();
    // Comes after the preferences and the recent files have gone into the store, so that both are
    // covered.
    if (m_store)
        m_store->Sync();
    // The services hold functions that capture this object, so they must be withdrawn before it
    // goes.
    SetDialogServices({});
    // Another user interface may have been set in the meantime, and that one is left in place.
    if (&GetUserInterface() == this)
        SetUserInterface(nullptr);
    return 0;
}

int CVMRApp::Run()
{
    if (!InitInstance())
    {
        // Releases whatever the failed start had already built.
        ExitInstance();
        return 1;
    }
    QApplication::exec();
    return ExitInstance();
}

void CVMRApp::ParseCommandLine()
{
    m_commandLineFile.clear();
    // The first argument that is not an option names the file to open.
    for (qsizetype i = 1; i < m_args.size(); ++i)
    {
        const QString& arg = m_args.at(i);
        if (arg.startsWith(QLatin1Char('-')))
            continue;
        // The first argument that is not an option decides: if it is no file, the message appears
        // and later arguments are not tried.
        if (!QFileInfo(arg).isFile())
        {
            ui::MessageBoxFormat(2778, ui::MsgIcon::Exclamation, ui::MsgButtons::Ok, ToUtf8(arg));
            return;
        }
        // Made absolute so that the path still holds if the current directory changes.
        m_commandLineFile = ToUtf8(QFileInfo(arg).absoluteFilePath());
        return;
    }
}

// ---- the recent-file list ----

void CVMRApp::LoadRecentFiles()
{
    m_recentFiles.clear();
    for (int i = 1; i <= kRecentFileCount; ++i)
    {
        const std::string name = "File" + std::to_string(i);
        // Empty entries are skipped, which closes gaps: with only File1 and File3 stored, the list
        // has two entries, and they are saved again as File1 and File2.
        if (auto value = m_store->ReadString(kRecentSection, name); value && !value->empty())
            m_recentFiles.push_back(*value);
    }
}

void CVMRApp::SaveRecentFiles()
{
    if (!m_store)
        return;
    // Goes through all the slots and removes those past the end of the list; otherwise old entries
    // would return at the next load.
    for (int i = 1; i <= kRecentFileCount; ++i)
    {
        const std::string name = "File" + std::to_string(i);
        const auto index = static_cast<std::size_t>(i - 1);
        if (index < m_recentFiles.size())
            m_store->WriteString(kRecentSection, name, m_recentFiles[index]);
        else
            m_store->RemoveValue(kRecentSection, name);
    }
}

void CVMRApp::AddRecentFile(const std::string& path)
{
    if (path.empty())
        return;
    // Removing the path first moves a known file to the front instead of listing it twice: adding
    // c to a, b, c gives c, a, b. Paths are compared as exact text.
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > static_cast<std::size_t>(kRecentFileCount))
        m_recentFiles.resize(kRecentFileCount);
}

// ---- accessors ----

CMainFrame* CVMRApp::GetMainWindow()
{
    // The splash window is a window of its own here: the frame is the main window throughout.
    m_cachedMainWindow = m_frame.get();
    return m_cachedMainWindow;
}

CVMRDoc* CVMRApp::GetDocument()
{
    // Cleared first, so that an early return leaves no old pointer behind. The document counts as
    // present only while there is a frame; GetView builds on this and also needs the document.
    m_cachedDocument = nullptr;
    if (!GetMainWindow())
        return nullptr;
    m_cachedDocument = m_document.get();
    return m_cachedDocument;
}

CVMRView* CVMRApp::GetView()
{
    m_cachedView = nullptr;
    m_cachedDocument = nullptr;
    if (!GetDocument())
        return nullptr;
    m_cachedView = m_view;
    return m_cachedView;
}

std::string CVMRApp::WebHost() const
{
    // A missing store, a missing entry and an empty entry all lead to the default host.
    if (m_store)
        if (auto host = m_store->ReadString("Preferences", kWebHostEntry); host && !host->empty())
            return *host;
    return kDefaultWebHost;
}

QString CVMRApp::WebUrl(const std::string& path) const
{
    // Nothing is put between host and path, so the path has to bring its own leading slash.
    return QStringLiteral("http://") + FromUtf8(WebHost()) + FromUtf8(path);
}

// ---- documents ----

bool CVMRApp::SaveModified()
{
    // True means that the caller may go on and drop the document's current content.
    CVMRDoc* doc = m_document.get();
    if (!doc || !doc->IsModified())
        return true;
    const QString name =
        doc->Title().empty() ? QStringLiteral("Unbenannt") : FromUtf8(doc->Title());
    const int answer = ui::MessageBoxText(ui::FormatId(29051, name.toStdString()),
                                          ui::MsgIcon::Exclamation, ui::MsgButtons::YesNoCancel);
    if (answer == ui::IDCANCEL)
        return false;
    if (answer == ui::IDYES)
    {
        OnFileSave();
        // A save that was cancelled or failed leaves the document modified, and then the caller
        // must not go on.
        return !doc->IsModified();
    }
    return true;
}

int CVMRApp::OpenDocumentFile(const std::string& path)
{
    CVMRDoc* doc = m_document.get();
    if (!doc)
        return 0;
    if (!doc->OnOpenDocument(path))
        return 0;
    // Path and modified flag are set only after a successful load; a failed one returns before
    // them.
    doc->SetPathName(path, true);
    doc->SetModifiedFlag(false);
    return 1;
}

bool CVMRApp::CanCloseFrame()
{
    return SaveModified();
}

std::string CVMRApp::DocumentTitle()
{
    return m_document ? m_document->Title() : std::string();
}

// ---- input ahead of everyone: the splash window, dropped files ----

bool CVMRApp::eventFilter(QObject* watched, QEvent* event)
{
    if (g_SplashWnd && CDialog_SplashWnd::PreTranslateAppMessage(event))
        return true;
    // The frame's accelerators come before the key reaches its widgets (the view's single keys).
    if (m_frame && event->type() == QEvent::KeyPress)
    {
        // This filter sees the events of the whole application. Objects that are not widgets and
        // keys pressed in a dialog, whose window is not the frame, are left alone.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_frame.get() &&
            m_frame->PreTranslateKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    if (m_frame && watched == m_frame.get())
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
        {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Moves are
            // answered as well, by the same test as the entry.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!DroppedFile(drag->mimeData()).empty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop)
        {
            auto* drop = static_cast<QDropEvent*>(event);
            // Read out now and captured by value, because the event and its data are gone when the
            // queued call runs.
            const std::string path = DroppedFile(drop->mimeData());
            if (path.empty())
            {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // Opened once the drop is over, so that the program the file came from is not
            // kept waiting by the load or its messages.
            QMetaObject::invokeMethod(
                this, [this, path] { OnDropFile(path); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- IViewCommands ----

std::unique_ptr<QMenu> CVMRApp::LoadPlotContextMenu()
{
    return ui::LoadMenu(res::Menu2149());
}

void CVMRApp::MarkDocumentModified()
{
    if (m_document)
        m_document->SetModifiedFlag(true);
}

int CVMRApp::DocumentOpenedFromFile()
{
    return m_document ? m_document->OpenedFromFile() : 0;
}

void CVMRApp::HideSplashWindow()
{
    if (g_SplashWnd)
    {
        // A made-up key press takes the same way out as a real one. It is handed over directly,
        // not sent through the event loop, so no widget receives it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        CDialog_SplashWnd::PreTranslateAppMessage(&press);
    }
}

int CVMRApp::RunAutoDetection()
{
    // Made at the first call and then kept, so that whatever it holds lasts from one timer call to
    // the next.
    if (!m_autoDetection)
        m_autoDetection = std::make_unique<CAutoDetection>(*m_core);
    return m_autoDetection->OnAutoDetectionTimer();
}

// ---- IUserInterface ----

CVMRView* CVMRApp::View() const
{
    // GetView refreshes the cached pointers and so cannot be const itself.
    return const_cast<CVMRApp*>(this)->GetView();
}

void CVMRApp::StopRecording()
{
    // Without a view, as during shut-down, the thread is stopped directly; with one, the view does
    // it.
    if (CVMRView* view = GetView())
        view->StopRecording();
    else if (m_core->recordingThreadCount.load() != 0 || m_core->recordingThread.joinable())
        StopRecordingThread(*m_core);
}

void CVMRApp::MarkMenusDirty()
{
    if (CMainFrame* frame = GetMainWindow())
        frame->SetMenusDirty();
}

bool CVMRApp::HasMainMenu()
{
    CMainFrame* frame = GetMainWindow();
    return frame && frame->menuBar();
}

void CVMRApp::SetMenuItemCheck(int commandId, bool checked)
{
    if (CMainFrame* frame = GetMainWindow())
        ui::CheckMenuItem(frame->menuBar(), commandId, checked);
}

int CVMRApp::RunSwitchPointDialog(int currentValue, int* newValue)
{
    CDialog_NB_SWPT dialog(GetMainWindow());
    // Only the low eight bits get through: 0 to 255 stay as they are, and 300 would become 44.
    dialog.m_SwitchPoint = static_cast<std::uint8_t>(currentValue);
    const int answer = dialog.DoModal();
    // Written after a cancel too, so the caller has to look at the answer before using the value.
    if (newValue)
        *newValue = dialog.m_SwitchPoint;
    return answer == ui::IDOK ? kAnswerOk : kAnswerCancel;
}

int CVMRApp::RunAlarmsDialog(int modelCode, int firmwareVersion, AlarmEntry* table, int count,
                             AlarmSettings& settings, int inverted, const std::string& unitText)
{
    CDialog_Alarms dialog(GetMainWindow());
    dialog.m_modelCode = modelCode;
    dialog.m_firmwareVersion = firmwareVersion;
    dialog.m_input2UnitLabel = FromUtf8(unitText);
    dialog.m_descending = inverted;
    // Table and settings are handed over as pointers to the caller's own data, which must stay
    // valid until DoModal returns; count has to match the entries in table.
    dialog.m_table = table;
    dialog.m_settings = &settings;
    dialog.m_entryCount = count;
    dialog.m_store = m_store.get();
    return dialog.DoModal() == ui::IDOK ? kAnswerOk : kAnswerCancel;
}
