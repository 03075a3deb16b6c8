// The application's own menu, toolbar and accelerator commands: files, recording, screens,
// markers, instruments, the toolbar's icon size, help pages and the update check.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/AppCore.h"
#include "app/Export.h"
#include "app/RecordingSuspendGuard.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CDialog_Comment.h"
#include "app/ui/CDialog_Export.h"
#include "app/ui/CDialog_Preferences.h"
#include "app/ui/CDialog_Quick_Help.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "device/DeviceSettingOps.h"
#include "device/RecordingThreads.h"
#include "device/ui/CDialog_Connect.h"
#include "display/ui/CScreenCtrl.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "display/ui/CVisualsBase.h"
#include "logdata/Catalogue.h"
#include "logdata/Document.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/FileStructScreen.h"
#include "logdata/LogFileHolder.h"
#include "platform/HttpGet.h"
#include "res/StringTable.h"
#include "ui/MessageBox.h"
#include "ui/PrinterSetup.h"
#include "ui/Shell.h"
#include "ui/Strings.h"

namespace
{

QString FromUtf8(std::string_view s)
{
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    // Built from pointer and size, so a zero character inside the text does not cut it short.
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// A "text|pattern|...||" filter of the string table as the file chooser takes it.
QString ChooserFilter(std::string_view table)
{
    // Fields alternate between text and patterns. "Logs|*.a;*.b||" splits into "Logs", "*.a;*.b"
    // and two empty fields; the first pair becomes "Logs (*.a *.b)", and the empty text of the
    // second pair ends the loop.
    const QStringList parts = FromUtf8(table).split(QLatin1Char('|'));
    QStringList filters;
    // The test on i + 1 keeps a text without a pattern field after it from reading past the end of
    // the list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString text = parts[i];
        // The text carries its patterns in brackets already.
        if (!text.contains(QLatin1Char('(')))
            text += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters.push_back(text);
    }
    // Qt separates the filters of a file dialog by two semicolons, which is why the single ones
    // between patterns became blanks above.
    return filters.join(QStringLiteral(";;"));
}

// The page that the update check looks for, and the tag it expects on it.
constexpr const char* kProductPage = "/vmr/";
// The printer set-up lets the recording restart this long after it closed.
constexpr int kPrintSetupGuardDelayMs = 1000;
constexpr const char* kLatestVersionTag = "<meta name=\"VMR-Latest-Version\" content=\"3.0.0\">";

// The displayed rows and screens as the export reads them.
class ViewExportSource : public IExportSource
{
public:
    // Only a reference to the view and a plain pointer to the document are kept, so both must
    // outlive the source. The document may be null; the path name is empty then.
    ViewExportSource(CVMRView& view, CVMRDoc* doc) : m_view(view), m_doc(doc) {}
    CDisplaySampleTable* SampleTable() override { return &m_view.SampleTable(); }
    int ScreenCount() const override
    {
        // An inactive visual manager counts as one without screens, so the export finds no
        // channels instead of asking it for controls.
        return m_view.VisMgr().IsActive() ? m_view.VisMgr().ScreenCount() : 0;
    }
    int ControlCount(int screen) const override
    {
        CScreenMgr* s = m_view.VisMgr().Screen(screen);
        return s ? s->HolderCount() : 0;
    }
    int ControlConfig(int screen, int control, const CFileStruct_RenderDetailRecord** record,
                      int* parameterId) const override
    {
        CScreenMgr* s = m_view.VisMgr().Screen(screen);
        // Each step passes a null on to the next, so a missing screen, holder or visual ends in
        // the one test below. The outputs stay untouched whenever 0 is returned.
        CScreenCtrl* holder = s ? s->Holder(control) : nullptr;
        CVisualsBase* visual = holder ? holder->Control() : nullptr;
        if (!visual)
            return 0;
        // GetConfig fills a pointer to a non-const record, whose address C++ does not convert to
        // the const one of the interface; hence the local variable.
        CFileStruct_RenderDetailRecord* detail = nullptr;
        int id = -1;
        if (!visual->GetConfig(&detail, &id))
            return 0;
        if (record)
            *record = detail;
        if (parameterId)
            *parameterId = id;
        return 1;
    }
    int FormatRowTime(std::uint32_t row, std::string* text, int flags) const override
    {
        return m_view.FormatRowTime(row, text, static_cast<unsigned>(flags));
    }
    std::string DocumentPathName() const override
    {
        return m_doc ? m_doc->PathName() : std::string();
    }

private:
    CVMRView& m_view;
    CVMRDoc* m_doc;
};

} // namespace

// The common frame of a command: the busy flag while it runs (the port scanner waits).
void CVMRApp::BeginBusy()
{
    // The flag is set to 1 and not counted, so nested commands do not add up. A command that
    // starts another one has to end its own busy state first, as OnFileSave does.
    m_core->modalCommandBusy.store(1);
}

void CVMRApp::EndCommandBusy()
{
    m_core->EndBusy();
}

void CVMRApp::BuildCommandTable()
{
    // Binds command ids to handlers and, further down, to the methods that enable or tick their
    // menu items. The entries capture this, so the table must not be used after the application
    // object is gone. A new command needs an entry here to reach its handler through OnCommand.
    ui::MessageMap& m = m_commands;
    m.Command(57600, [this] { OnFileNew(); });
    m.Command(57601, [this] { OnFileOpen(); });
    m.Command(2180, [this] { OnToolbarFileOpen(); });
    m.Command(57603, [this] { OnFileSave(); });
    m.Command(57604, [this] { OnFileSaveAs(); });
    m.Command(2201, [this] { OnCreateDefaultScreens(); });
    m.Command(2181, [this] { OnFileExport(); });
    m.Command(2182, [this] { OnNotYetSupported(); });
    m.Command(57607, [this] { OnFilePrint(); });
    m.Command(57609, [this] { OnFilePrintPreview(); });
    m.Command(57606, [this] { OnFilePrintSetup(); });
    m.Command(2183, [this] { OnFilePreferences(); });
    m.Command(2202, [this] { OnFileComments(); });
    m.Command(2184, [this] { OnDeviceConnectionSettings(); });
    m.Command(2091, [this] { OnOfflineDataInfo(); });
    m.Command(2092, [this] { OnOfflineDeviceInfo(); });
    m.Command(2344, [this] { OnRecordStartStop(); });
    m.Command(2345, [this] { OnRecordPause(); });
    m.Command(2346, [this] { OnRecordStart(); });
    m.Command(2347, [this] { OnRecordStop(); });
    m.Command(2371, [this] { OnViewPlots(); });
    m.Command(2372, [this] { OnViewGauges(); });
    m.Command(2488, [this] { OnViewResetDisplays(); });
    m.Command(6101, [this] { OnViewMarkerLines(); });
    m.Command(6201, [this] { OnMarkerDeleteLast(); });
    m.Command(6301, [this] { OnMarkerDeleteAll(); });
    m.Command(6401, [this] { OnMarkerAdd(); });
    m.Command(2481, [this] { OnGaugeChangeTopLeft(); });
    m.Command(2482, [this] { OnGaugeChangeTopRight(); });
    m.Command(2483, [this] { OnGaugeChangeCenter(); });
    m.Command(2484, [this] { OnGaugeChangeBottomLeft(); });
    m.Command(2485, [this] { OnGaugeChangeBottomRight(); });
    m.Command(2486, [this] { OnGaugeChangeBottomBar(); });
    m.Command(22674, [this] { OnCommandNoOp(); });
    m.Command(22675, [this] { OnCommandNoOp(); });
    m.Command(1350, [this] { OnViewToolbarIconsSmall(); });
    m.Command(1351, [this] { OnViewToolbarIconsMedium(); });
    m.Command(1352, [this] { OnViewToolbarIconsLarge(); });
    m.Command(57664, [this] { OnAppAbout(); });
    m.Command(2362, [this] { OnHelpQuickHelp(); });
    m.Command(2492, [this] { OnHelpFile(); });
    m.Command(2493, [this] { OnHelpOnline(); });
    m.Command(2494, [this] { OnHelpHomepage(); });
    m.Command(2495, [this] { OnHelpUpdatePage(); });
    m.Command(2496, [this] { OnHelpCheckForUpdates(); });
    // Registers one handler for a range of ids and hands it the id, from which it can tell the
    // plot: base 6901 gives the range 6901 to 6922. The inner lambda copies handler because it is
    // stored and runs long after this method has returned.
    const auto plotRange = [&m, this](int base, void (CVMRApp::*handler)(int))
    { m.CommandRange(base, base + 21, [this, handler](int id) { (this->*handler)(id); }); };
    plotRange(6901, &CVMRApp::OnPlotDisplayAsPlot);
    plotRange(7001, &CVMRApp::OnPlotDisplayAsText);
    plotRange(7101, &CVMRApp::OnPlotDisplayAsGauge);
    plotRange(7301, &CVMRApp::OnPlotAddSignal);
    plotRange(7401, &CVMRApp::OnPlotEditSignal);
    plotRange(7501, &CVMRApp::OnPlotDeleteSignal);
    plotRange(7601, &CVMRApp::OnPlotMoveUp);
    plotRange(7701, &CVMRApp::OnPlotMoveDown);
    plotRange(7801, &CVMRApp::OnPlotOverlayOn);
    plotRange(7901, &CVMRApp::OnPlotOverlayOff);

    // Update handlers.
    const auto update = [&m, this](int id, void (CVMRApp::*handler)(ui::CommandUI&))
    { m.UpdateCommand(id, [this, handler](ui::CommandUI& s) { (this->*handler)(s); }); };
    update(57603, &CVMRApp::OnUpdateFileSave);
    // These three ids share one rule: there must be rows in the display.
    for (int id : {57604, 2181, 2182})
        update(id, &CVMRApp::OnUpdateFileSaveAs);
    for (int id : {57607, 57609})
        update(id, &CVMRApp::OnUpdateFilePrint);
    update(2344, &CVMRApp::OnUpdateRecordStartStop);
    update(2345, &CVMRApp::OnUpdateRecordPause);
    update(2346, &CVMRApp::OnUpdateRecordStart);
    update(2347, &CVMRApp::OnUpdateRecordStop);
    for (int id : {6201, 6301})
        update(id, &CVMRApp::OnUpdateMarkerDelete);
    update(6401, &CVMRApp::OnUpdateMarkerAdd);
    update(6101, &CVMRApp::OnUpdateMarkerLines);
    for (int id : {2180, 2331, 2361})
        update(id, &CVMRApp::OnUpdateAlwaysEnabled);
}

void CVMRApp::OnUpdateFileSave(ui::CommandUI& state)
{
    CVMRDoc* doc = GetDocument();
    // Plain Save needs rows and a document of the native kind. An imported one has to go through
    // Save As, and OnFileSave sends it there should the command arrive all the same.
    state.Enable(ViewHasRows() && doc && doc->GetImportKind() == CVMRDoc::kImportNative);
}

void CVMRApp::OnUpdateFileSaveAs(ui::CommandUI& state)
{
    state.Enable(ViewHasRows());
}

void CVMRApp::OnUpdateFilePrint(ui::CommandUI& state)
{
    // Disabled throughout, matching OnFilePrint and OnFilePrintPreview, which do no work.
    state.Enable(false);
}

void CVMRApp::OnUpdateRecordStartStop(ui::CommandUI& state)
{
    const CLogFileHolder* log = m_core->currentLog;
    const CFileStruct_FileHeader* file = log ? log->Header() : nullptr;
    const CFileStruct_DeviceTemplateHeader* devices = file ? file->DeviceTemplateHeader() : nullptr;
    // Any missing link from log to device list counts as no device, and the item is greyed without
    // touching a null pointer.
    state.Enable(devices && devices->CountConnectedDevices() > 0);
}

void CVMRApp::OnUpdateRecordPause(ui::CommandUI& state)
{
    const CLogFileHolder* log = m_core->currentLog;
    const CFileStruct_FileHeader* file = log ? log->Header() : nullptr;
    // Asks the log's own screen list, not the visual manager, so the answer does not depend on
    // whether the view has its screens attached.
    state.Enable(file && file->VisHeader() && file->VisHeader()->ScreenCount() > 0);
}

void CVMRApp::OnUpdateRecordStart(ui::CommandUI& state)
{
    // The same test as in OnRecordStart, so the menu offers a start only when the handler would
    // act on it.
    state.Enable(m_core->recordingThreadCount.load() == 0);
}

void CVMRApp::OnUpdateRecordStop(ui::CommandUI& state)
{
    state.Enable(m_core->recordingThreadCount.load() != 0);
}

void CVMRApp::OnUpdateMarkerDelete(ui::CommandUI& state)
{
    state.Enable(!m_core->settings.markerList.empty());
}

void CVMRApp::OnUpdateMarkerAdd(ui::CommandUI& state)
{
    // A marker is set on the last row, so there has to be one.
    state.Enable(ViewHasRows());
}

void CVMRApp::OnUpdateMarkerLines(ui::CommandUI& state)
{
    // The preference may hold any non-zero value; the check mark takes 0 or 1.
    state.SetCheck(m_core->settings.prefs.MarkerLines != 0 ? 1 : 0);
}

void CVMRApp::OnUpdateAlwaysEnabled(ui::CommandUI& state)
{
    state.Enable(true);
}

bool CVMRApp::OnCommand(int id)
{
    ui::NotifyArgs args;
    return m_commands.Dispatch(ui::Notify::Command, id, args);
}

bool CVMRApp::UpdateCommand(ui::CommandUI& state)
{
    return m_commands.UpdateUI(state);
}

bool CVMRApp::ViewHasRows()
{
    CVMRView* view = GetView();
    // A missing view counts as no rows. Save, Save As, export and marker items all rest on this
    // test.
    return view && view->SampleTable().GetRowCount() > 0;
}

// ---- files ----

void CVMRApp::OnFileNew()
{
    Busy(
        [this]
        {
            // Declared first, so that recording stands still while the user is asked about unsaved
            // changes and while the document is replaced. It is destroyed last, when the lambda
            // ends.
            CRecordingSuspendGuard guard(m_core, 0);
            // When SaveModified returns false the current document stays as it is.
            if (!m_document || !SaveModified())
                return;
            m_document->OnNewDocument();
            m_document->SetPathName(std::string(), false);
            // Cleared last, so the new document starts unmodified whatever the two calls before
            // did to the flag.
            m_document->SetModifiedFlag(false);
        });
}

void CVMRApp::OnFileOpen()
{
    // The menu and the toolbar command share one implementation, including its busy frame; no
    // second frame is opened here.
    OnToolbarFileOpen();
}

void CVMRApp::OnToolbarFileOpen()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            std::string documentFolder;
            QString folder = FromUtf8(g_LastOpenDirectory);
            // The folder last opened from wins; the document directory is looked up only while
            // none is remembered. If that fails too, the request goes out with an empty folder.
            if (folder.isEmpty() && GetDocumentDirectory(&documentFolder))
                folder = FromUtf8(documentFolder);
            ui::FileDialogRequest request;
            request.folder = folder;
            request.filter = ChooserFilter(res::LoadString(23339));
            request.defaultExt = QStringLiteral("sdl");
            request.owner = GetMainWindow();
            const std::optional<QString> chosen = ui::ChooseFile(request);
            if (!chosen || chosen->isEmpty())
                return;
            // With forward slashes throughout, one search finds the end of the folder whichever
            // separator the chooser returned.
            const QString path = QDir::fromNativeSeparators(*chosen);
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            // "D:/logs/run.vmr" leaves "D:/logs"; a path without a slash leaves an empty string,
            // which brings back the document directory next time. The folder is noted before the
            // file is opened, so it is remembered even if opening fails.
            g_LastOpenDirectory = slash >= 0 ? ToUtf8(path.left(slash)) : std::string();
            OpenFileFromUser(ToUtf8(path));
        });
}

int CVMRApp::OpenFileFromUser(const std::string& path)
{
    // Shared by the file chooser and by dropped files. The question about unsaved changes comes
    // before the new file is touched; when it returns false, the result is 0 and the present
    // document stays open. Both callers hold a recording guard around this.
    if (!GetDocument() || !SaveModified())
        return 0;
    return OpenDocumentFile(path);
}

void CVMRApp::OnDropFile(const std::string& path)
{
    Busy(
        [this, &path]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            OpenFileFromUser(path);
        });
}

void CVMRApp::OnFileSave()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            CVMRDoc* doc = GetDocument();
            if (!doc)
                return;
            // An imported document or one without a path has no native file to write back to, so
            // the user picks a name.
            if (doc->GetImportKind() != CVMRDoc::kImportNative || doc->PathName().empty())
            {
                // Save As opens a busy frame of its own, so this one is ended first. The guard
                // above stays alive meanwhile: the one inside Save As finds no recording left to
                // stop, and this outer one does the restart after the dialog.
                m_core->EndBusy();
                OnFileSaveAs();
                return;
            }
            // Reached only by a native document that has a path, so no new name is passed. The
            // modified flag goes only when DoSave reports success; after a failure the user is
            // still asked before the data is dropped.
            if (doc->DoSave(std::string()))
                doc->SetModifiedFlag(false);
        });
}

void CVMRApp::OnFileSaveAs()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            CVMRDoc* doc = GetDocument();
            if (!doc)
                return;
            ui::FileDialogRequest request;
            request.save = true;
            request.filter = QStringLiteral("VMR Dateien (*.vmr)");
            request.defaultExt = QStringLiteral("vmr");
            // An imported document gets a proposal of its own, a native one its title.
            const std::string proposal = doc->GetImportKind() != CVMRDoc::kImportNative
                                             ? doc->SaveAsProposal()
                                             : doc->Title();
            request.fileName = FromUtf8(proposal);
            const std::string& dataPath = m_core->settings.prefs.DataSavePath;
            // Starts in the folder of the document's present file; the save path of the
            // preferences serves only a document without one.
            request.folder = !doc->PathName().empty()
                                 ? QFileInfo(FromUtf8(doc->PathName())).absolutePath()
                                 : FromUtf8(dataPath);
            request.owner = GetMainWindow();
            const std::optional<QString> chosen = ui::ChooseFile(request);
            // Leaves before DoSave, so a cancelled dialog changes neither the file nor the
            // modified flag.
            if (!chosen || chosen->isEmpty())
                return;
            if (doc->DoSave(ToUtf8(*chosen)))
                doc->SetModifiedFlag(false);
        });
}

void CVMRApp::OnCreateDefaultScreens()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            if (!GetDocument() || !m_core->currentLog)
                return;
            // The configuration is written only after the screens were created, so a failed
            // creation does not overwrite it.
            if (m_core->currentLog->CreateDefaultScreens(1))
                SaveConfigFile(*m_core, std::string(), m_core->currentLog);
        });
}

void CVMRApp::OnFileExport()
{
    Busy(
        [this]
        {
            // Holds the recording for as long as the dialog is open, so no rows are added by it
            // during the preview or the export.
            CRecordingSuspendGuard guard(m_core, 0);
            CVMRView* view = GetView();
            if (!view)
                return;
            // Declared before the dialog, which gets its address; C++ destroys locals in reverse
            // order, so the source outlives the dialog.
            ViewExportSource source(*view, GetDocument());
            CDialog_Export dialog(&source, GetMainWindow());
            dialog.DoModal();
        });
}

void CVMRApp::OnNotYetSupported()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            ui::MessageBoxId(3170, ui::MsgIcon::Exclamation);
        });
}

void CVMRApp::OnFilePreferences()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            CDialog_Preferences dialog(GetMainWindow(), m_core);
            dialog.DoModal();
            // The reset runs after the dialog has closed and needs four things in turn: the flag
            // from the dialog, a document, a Yes to the question, and SaveModified returning true.
            // Any miss keeps the current log.
            if (!dialog.ResetFlag() || !GetDocument())
                return;
            if (ui::MessageBoxId(22531, ui::MsgIcon::Question, ui::MsgButtons::YesNo) != ui::IDYES)
                return;
            if (SaveModified())
                m_document->CreateDefaultLog();
        });
}

void CVMRApp::OnFileComments()
{
    // Sets the busy flag by hand instead of through Busy, so every way out of this method has to
    // call EndBusy itself.
    m_core->modalCommandBusy.store(1);
    CLogFileHolder* log = m_core->currentLog;
    CFileStruct_FileHeader* file = log ? log->Header() : nullptr;
    CFileStruct_DataHeader* data = file ? file->DataHeader() : nullptr;
    if (!data)
    {
        m_core->EndBusy();
        return;
    }
    // Placed after the check above, so a log without a data header does not interrupt the
    // recording.
    CRecordingSuspendGuard guard(m_core, 1000);
    CDialog_Comment dialog(GetMainWindow());
    dialog.SetTitleId(2664);
    const std::u16string comment = data->Comment();
    // The size is given because fromUtf16 would otherwise look for a terminating zero.
    dialog.SetComment(QString::fromUtf16(comment.data(), static_cast<qsizetype>(comment.size())));
    dialog.SetMaxLength(200);
    // The header is written only on OK; any other answer leaves the stored comment alone.
    if (dialog.DoModal() == ui::IDOK)
    {
        const std::u16string text = dialog.Comment().toStdU16String();
        data->SetComment(text);
    }
    if (m_core->settings.changesMarkDocument)
        MarkDocumentModified();
    m_core->EndBusy();
}

// ---- devices ----

void CVMRApp::OnDeviceConnectionSettings()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            CVMRAppCore& core = *m_core;
            // Remembered so that the scanner is started again only if this command was what
            // stopped it.
            const bool scannerRan = core.scannerThreadCount.load() != 0;
            if (scannerRan)
            {
                // Set before the stop, so the suspension is already on record while the scanner
                // thread winds down.
                core.settings.autoDetectSuspended = 1;
                StopPortScanner(core);
            }
            auto restartScanner = [&]
            {
                // The thread count is read again, as something else may have started a scanner by
                // now; a second one must not run beside it.
                if (scannerRan && core.scannerThreadCount.load() == 0)
                    StartPortScanner(core);
            };
            CDialog_Connect dialog(GetMainWindow(), m_core);
            if (dialog.DoModal() != ui::IDOK)
            {
                // Cancelling has to restore the scanner as well, since it was stopped before the
                // dialog opened.
                restartScanner();
                return;
            }
            MarkMenusDirty();
            if (core.settings.changesMarkDocument)
                MarkDocumentModified();
            // Runs before the scanner is restarted, so a scanner stopped above is not at work
            // while the device list is walked.
            AfterConnectionSettings();
            restartScanner();
        });
}

void CVMRApp::AfterConnectionSettings()
{
    // Brings the displays in line with the devices just set up. It notes which signals are on
    // screen, walks the devices to collect rpm factors and devices that need plots, and only then
    // changes controls. Keeping the changes until after the walk means that shown and the control
    // count describe the screens as they were before.
    CVMRView* view = GetView();
    CFileStruct_FileHeader* file = m_core->currentLog ? m_core->currentLog->Header() : nullptr;
    CFileStruct_VisHeader* vis = file ? file->VisHeader() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = file ? file->DeviceTemplateHeader() : nullptr;
    if (!view || !vis || !devices)
        return;
    // The signals the two screens show.
    CFileStruct_ScreenRecord* plots = vis->GetScreen(0);
    if (!plots)
        return;
    WordArray shown;
    plots->CollectParameterIds(&shown);
    // The second screen is optional; without it only the signals of the first count as shown. Ids
    // from both are gathered in one list, so a signal on either keeps its device from being
    // offered again.
    if (CFileStruct_ScreenRecord* dashboard = vis->GetScreen(1))
        dashboard->CollectParameterIds(&shown);

    struct RpmScale
    {
        std::uint16_t parameterId;
        float factor;
    };
    std::vector<RpmScale> rpm;
    std::vector<int> newPlots;
    bool rebuildPlots = false;
    bool lastShown = true;
    int plotControls = 0;
    int k = 0;
    for (std::uint32_t i = 0; i < devices->DeviceCount(); ++i)
    {
        CFileStruct_DeviceRecord* d = devices->GetDevice(static_cast<int>(i));
        // Devices left out here are not counted in k, so the number in the question below can
        // differ from the index: if index 0 is skipped, the device at index 1 is asked about as
        // number 1.
        if (!d || d->State() == -1 || !IsNativeDeviceType(d->TypeCode()))
            continue;
        ++k;
        std::uint16_t rpmId = 0xFFFF;
        // The value 0xFFFF stands for no parameter and is refused even when the search reports
        // success.
        if (d->FindParameterByKind(&rpmId, 3, nullptr) && rpmId != 0xFFFF)
        {
            const float cylinders = d->GetEngineCylinders();
            // The factor is one over half the cylinder count: 4 cylinders give 1 / (4 * 0.5) =
            // 0.5, and 8 give 0.25. A count of zero or less is left out, which also avoids a
            // division by zero.
            if (cylinders > 0.0f)
                rpm.push_back({rpmId, 1.0f / (cylinders * 0.5f)});
        }
        // The rpm factor above was collected for every native device that got this far; plots are
        // considered only for those in state 1.
        if (d->State() != 1)
            continue;
        plotControls = static_cast<int>(plots->ControlCount());
        bool isShown = false;
        // GetParameter returning null ends the list. One signal found on a screen is enough for
        // the device to count as shown.
        for (int p = 0; CFileStruct_ParameterRecord* param = d->GetParameter(p); ++p)
            if (FindWord(shown, param->ParameterId()) >= 0)
                isShown = true;
        lastShown = isShown;
        // The first device is queued without a question when its type code is 11. For the others
        // the order of the tests matters: the message box appears only if none of the device's
        // signals is shown.
        if (i == 0 && d->TypeCode() == 11)
        {
            newPlots.push_back(static_cast<int>(i));
            rebuildPlots = true;
        }
        else if (!isShown && ui::MessageBoxFormat(2772, ui::MsgIcon::Question,
                                                  ui::MsgButtons::YesNo, k) == ui::IDYES)
        {
            // Only a device the user said Yes to has its type code changed from 4 to 2.
            if (d->TypeCode() == 4)
                d->SetTypeCode(2);
            newPlots.push_back(static_cast<int>(i));
        }
    }
    CVisMgr& mgr = view->VisMgr();
    if (rebuildPlots && !lastShown && mgr.IsActive() && mgr.ScreenCount() > 0)
        if (CScreenMgr* screen = mgr.Screen(0))
            for (int n = 0; n < plotControls; ++n)
                screen->DeleteControl(0);
    for (const RpmScale& r : rpm)
    {
        int changed = 0;
        // Goes by parameter id, so it reaches the controls showing that rpm signal. Mode 2 has
        // their configuration applied again only if one of them changed.
        mgr.ApplySettingToControls(1, &r.factor, static_cast<int>(sizeof r.factor), r.parameterId,
                                   &changed, 2);
    }
    if (!newPlots.empty())
    {
        // The indexes are those of the log's device list, not the numbers k from the question.
        if (CScreenMgr* screen = mgr.Screen(0))
        {
            WordArray indexes;
            for (int n : newPlots)
                indexes.push_back(static_cast<std::uint16_t>(n));
            screen->PopulateFromDevices(indexes);
        }
        // Brings the first screen to the front, where the new plots were placed.
        view->SelectScreen(0);
    }
}

void CVMRApp::OnOfflineDataInfo()
{
    Busy([] { ui::MessageBoxId(2606, ui::MsgIcon::Information); });
}

void CVMRApp::OnOfflineDeviceInfo()
{
    Busy([] { ui::MessageBoxId(2607, ui::MsgIcon::Information); });
}

// ---- recording and screens ----

void CVMRApp::OnRecordStartStop()
{
    Busy(
        [this]
        {
            // The recording commands hold no CRecordingSuspendGuard: they change the recording
            // themselves, and a guard would stop it beforehand and start it again behind them.
            if (CVMRView* view = GetView())
                view->StartStopRecording();
        });
}

void CVMRApp::OnRecordPause()
{
    Busy(
        [this]
        {
            if (CVMRView* view = GetView())
                view->TogglePause();
        });
}

void CVMRApp::OnRecordStart()
{
    Busy(
        [this]
        {
            CVMRView* view = GetView();
            // StartStopRecording is a toggle, so a running recording has to be ruled out first or
            // this command could end it.
            if (view && m_core->recordingThreadCount.load() == 0)
                view->StartStopRecording();
        });
}

void CVMRApp::OnRecordStop()
{
    Busy(
        [this]
        {
            if (CVMRView* view = GetView())
                view->StopRecording();
        });
}

void CVMRApp::OnViewPlots()
{
    Busy(
        [this]
        {
            if (CVMRView* view = GetView())
                view->SelectScreen(0);
        });
}

void CVMRApp::OnViewGauges()
{
    Busy(
        [this]
        {
            if (CVMRView* view = GetView())
                view->SelectScreen(1);
        });
}

void CVMRApp::OnViewResetDisplays()
{
    Busy(
        [this]
        {
            if (CVMRView* view = GetView())
                view->ReloadScreens();
        });
}

void CVMRApp::OnViewMarkerLines()
{
    Busy(
        [this]
        {
            // A reference, so the preference itself changes and OnUpdateMarkerLines sees the new
            // state the next time it runs.
            std::int32_t& lines = m_core->settings.prefs.MarkerLines;
            // Any non-zero value becomes 0 and 0 becomes 1, so the setting is back to a clean 0 or
            // 1 after one use.
            lines = lines ? 0 : 1;
            // Sets the tick for the same id at once, without waiting for the next menu update.
            m_settingOps->CheckDeviceMenuItem(6101, lines, 0);
        });
}

// ---- markers ----

// After markers went: the document counts as changed (when the preference says so) and the
// plot screen shows the markers that are left.
void CVMRApp::MarkersChanged()
{
    // Called after the list was changed, never before, so the redraw works from the markers that
    // remain. Without a view it returns before the document is marked.
    CVMRView* view = GetView();
    if (!view)
        return;
    if (m_core->settings.changesMarkDocument)
        MarkDocumentModified();
    // Screen 0 is touched only when the manager is active and has at least one screen.
    if (view->VisMgr().IsActive() && view->VisMgr().ScreenCount() > 0)
        view->InvalidateScreen(0);
}

void CVMRApp::OnMarkerDeleteLast()
{
    Busy(
        [this]
        {
            std::vector<std::uint32_t>& markers = m_core->settings.markerList;
            // Calling pop_back on an empty vector is undefined, and the disabled menu item alone
            // does not rule that out.
            if (!markers.empty())
                markers.pop_back();
            MarkersChanged();
        });
}

void CVMRApp::OnMarkerDeleteAll()
{
    Busy(
        [this]
        {
            m_core->settings.markerList.clear();
            MarkersChanged();
        });
}

void CVMRApp::OnMarkerAdd()
{
    Busy(
        [this]
        {
            CVMRView* view = GetView();
            if (!view)
                return;
            // Read once, so the test and the marker use the same count even if a recording adds
            // rows meanwhile; no guard stops it here.
            const std::uint32_t rows = view->SampleTable().GetRowCount();
            // With no rows, rows - 1 would wrap around to 4294967295.
            if (rows == 0)
                return;
            // Markers belong to the plot screen, so it is shown first; it is left alone when
            // already current, which saves a needless switch.
            if (view->VisMgr().CurrentScreenIndex() != 0)
                view->SelectScreen(0);
            // Rows count from 0: with 500 rows the marker goes on row 499, the newest one at that
            // moment.
            view->AddMarker(rows - 1);
        });
}

void CVMRApp::OnFilePrintSetup()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, kPrintSetupGuardDelayMs);
            ui::PrinterSetup(GetMainWindow());
        });
}

void CVMRApp::OnCommandNoOp()
{
    // Goes through the same busy frame as a real command but does nothing inside it. It gives ids
    // without a function a handler.
    Busy([] {});
}

void CVMRApp::OnFilePrint()
{
    OnCommandNoOp();
}

void CVMRApp::OnFilePrintPreview()
{
    OnCommandNoOp();
}

void CVMRApp::OnViewToolbarIconsSmall()
{
    OnViewToolbarIcons(1);
}

void CVMRApp::OnViewToolbarIconsMedium()
{
    OnViewToolbarIcons(2);
}

void CVMRApp::OnViewToolbarIconsLarge()
{
    OnViewToolbarIcons(3);
}

void CVMRApp::OnViewToolbarIcons(int size)
{
    Busy(
        [this, size]
        {
            // The preference is set even without a main window, so the choice is kept; the frame,
            // if there is one, takes the new size at once.
            m_core->settings.prefs.ToolbarIconSize = size;
            if (CMainFrame* frame = GetMainWindow())
                frame->SetToolbarIconSize(size);
        });
}

// ---- help ----

void CVMRApp::OnAppAbout()
{
    Busy(
        [this]
        {
            // Declared before the dialog, so recording resumes only after the dialog object is
            // gone. The quick help below does the same.
            CRecordingSuspendGuard guard(m_core, 0);
            CAboutDlg dialog(GetMainWindow(), m_core);
            dialog.DoModal();
        });
}

void CVMRApp::OnHelpQuickHelp()
{
    Busy(
        [this]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            CDialog_Quick_Help dialog(GetMainWindow());
            dialog.DoModal();
        });
}

void CVMRApp::OnHelpFile()
{
    Busy(
        [this]
        {
            // QDir puts the separator in where needed, so the install path may be stored with or
            // without a final slash.
            const QString path = QDir(FromUtf8(m_core->settings.prefs.VMRInstallPath))
                                     .filePath(QStringLiteral("VMR_Help.htm"));
            OpenWithDesktopOrTell(path);
        });
}

void CVMRApp::OnHelpOnline()
{
    // The help page, home page and update page commands hold no recording guard; they hand an
    // address to the desktop and open no dialog of their own beforehand.
    Busy([this] { OpenWithDesktopOrTell(WebUrl("/cgi-bin/vmr_help.pl?version=3.1.6&lang=de")); });
}

void CVMRApp::OnHelpHomepage()
{
    Busy([this] { OpenWithDesktopOrTell(WebUrl("/")); });
}

void CVMRApp::OnHelpUpdatePage()
{
    Busy([this] { OpenWithDesktopOrTell(WebUrl("/cgi-bin/vmr_update.pl?version=3.1.6&lang=de")); });
}

void CVMRApp::OnHelpCheckForUpdates()
{
    Busy(
        [this]
        {
            std::string text;
            const std::string host = WebHost();
            // Counts as up to date only if the request gave a positive result and the page holds
            // the tag exactly as written in the constant; a different spacing or quoting there is
            // no match.
            if (HttpGetText(text, host, kProductPage) > 0 &&
                text.find(kLatestVersionTag) != std::string::npos)
            {
                ui::MessageBoxId(23341, ui::MsgIcon::Information);
                return;
            }
            // An older version and a failed request alike lead to the product page.
            OpenWithDesktopOrTell(WebUrl(kProductPage));
        });
}

void CVMRApp::OpenWithDesktopOrTell(const QString& address)
{
    // The one way out for help file and web addresses alike, so they share the same string and
    // owner window for telling the user that opening failed.
    ui::OpenWithDesktopOrTell(address, res::StringId(29071), GetMainWindow());
}
