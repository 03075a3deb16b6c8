/*
 * Gives view tests a real view over a log built in memory, with recorders in the places where the
 * view reports or asks for work. A test calls MakeView, may append samples, drives the view and
 * then reads from the recorders what was asked of them. The recorders carry out no command or edit
 * themselves. TearDown takes the view apart while the log and the recorders still exist.
 */
#pragma once
// A view over a log of its own application core, with recorders for the status panes, the
// commands and the screen edits it is given.
#include "app/AppCore.h"
#include "app/ui/CVMRView.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "ui/Menus.h"

#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace view_test
{

// panes holds the latest text of each pane, while writes keeps every write in order, so a test can
// also notice repeated or superseded texts.
struct StatusRecorder : IViewStatusSink
{
    std::map<int, QString> panes;
    std::vector<std::pair<int, QString>> writes;
    int menusDirty = 0;
    int SetStatusPaneText(int pane, const QString& text) override
    {
        panes[pane] = text;
        writes.emplace_back(pane, text);
        return 1;
    }
    void SetMenusDirty() override { ++menusDirty; }
    // The marker for a pane never written differs from the empty text of a pane that was cleared.
    std::string Pane(int i) const
    {
        auto it = panes.find(i);
        return it == panes.end() ? std::string("<unset>") : it->second.toStdString();
    }
};

struct CommandRecorder : IViewCommands
{
    std::vector<std::string> calls;
    std::vector<int> commands;
    int modified = 0;
    int autoDetections = 0;
    void OnMarkerDeleteLast() override { calls.push_back("deleteLastMarker"); }
    void OnPlotAddSignal(int id) override { calls.push_back("addSignal " + std::to_string(id)); }
    void OnFileComments() override { calls.push_back("comments"); }
    void OnToolbarDeviceSwitchPoint() override { calls.push_back("switchPoint"); }
    void OnToolbarDeviceRpm() override { calls.push_back("rpm"); }
    void OnDeviceConnectionSettings() override { calls.push_back("connection"); }
    void OnToolbarDeviceAlarms() override { calls.push_back("alarms"); }
    void OnHelpQuickHelp() override { calls.push_back("quickHelp"); }
    void OnCreateDefaultScreens() override { calls.push_back("defaultScreens"); }
    bool OnCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    std::unique_ptr<QMenu> LoadPlotContextMenu() override
    {
        auto menu = std::make_unique<QMenu>();
        auto* popup = new QMenu;
        ui::InsertPopupItem(menu.get(), -1, popup, QStringLiteral("Aufzeichnung"));
        const std::vector<std::pair<int, const char*>> items = {
            {6901, "Anzeige als &Messkurve"},
            {7001, "Anzeige als &Text"},
            {7101, "Anzeige als &Instrument"},
            {7301, "&Neue Messkurve einfügen..."},
            {7501, "Messkurve &löschen"}};
        for (const auto& [id, text] : items)
            ui::AppendMenuItem(popup, 0, id, QString::fromUtf8(text));
        return menu;
    }
    void MarkDocumentModified() override { ++modified; }
    // Returns the running count, so the answer is nonzero from the first call on.
    int RunAutoDetection() override { return ++autoDetections; }
};

struct EditRecorder : IViewScreenEditing
{
    struct Setting
    {
        int kind;
        std::int32_t unit;
        std::int32_t range;
        int parameterId;
        int mode;
    };
    std::vector<Setting> settings;
    std::vector<std::vector<int>> pads; // operation, screen, control
    int screenUnitToggles = 0;
    std::vector<std::pair<int, int>> controlUnitToggles;
    std::vector<std::pair<int, int>> edits;
    int RunPadOperation(CVisMgr&, int op, int screen, int control) override
    {
        pads.push_back({op, screen, control});
        return 1;
    }
    int ToggleScreenUnits(CVisMgr&) override { return ++screenUnitToggles; }
    int ToggleControlUnits(CVisMgr&, int screen, int control) override
    {
        controlUnitToggles.emplace_back(screen, control);
        return 1;
    }
    int EditControl(CVisMgr&, int screen, int control) override
    {
        edits.emplace_back(screen, control);
        return 1;
    }
    int ApplySettingToControls(CVisMgr&, int kind, std::int32_t unit, std::int32_t range,
                               int parameterId, int mode) override
    {
        settings.push_back({kind, unit, range, parameterId, mode});
        return 1;
    }
};

// A log with the given devices, its default screens and 12-byte samples of kind 23.
inline CLogFileHolder* MakeLog(const std::vector<int>& deviceTypes)
{
    // The caller takes over the plain pointer; MakeView hands it to the core as its current log.
    // The EXPECT checks report a failure but let the function go on.
    auto* log = new CLogFileHolder;
    EXPECT_EQ(log->CreateHeader(), 1);
    CFileStruct_FileHeader* file = log->Header();
    for (int type : deviceTypes)
    {
        CFileStruct_DeviceRecord* d = log->CreateDeviceRecord(type);
        EXPECT_NE(d, nullptr);
        file->DeviceTemplateHeader()->AddDevice(d);
    }
    EXPECT_EQ(log->CreateDefaultScreens(1), 1);
    file->DataHeader()->SetSampleType(23);
    file->DataHeader()->SetSampleSize(12);
    return log;
}

// Appends frames of every parameter of the first device: frame f at time t0 + 100 f, the
// parameter p with a value that swings through the middle of its range.
inline void AppendFrames(CLogFileHolder& log, int frames, std::uint32_t t0)
{
    CFileStruct_FileHeader* file = log.Header();
    const CFileStruct_DeviceRecord* d = file->DeviceTemplateHeader()->GetDevice(0);
    std::vector<std::uint8_t> bytes;
    for (int f = 0; f < frames; ++f)
        for (std::uint32_t p = 0; p < d->ParameterCount(); ++p)
        {
            const CFileStruct_ParameterRecord* parameter = d->GetParameter(static_cast<int>(p));
            SingleValueRecord s;
            // All parameters of a frame share one time: with t0 = 1000, frame 3 is at 1300.
            s.time = t0 + static_cast<std::uint32_t>(f) * 100u;
            s.parameterId = parameter->ParameterId();
            // Gives values from 10 to 49 that differ between neighbouring frames and parameters:
            // frame 3, parameter 2 has (21 + 26) % 40 = 7 and so 17.
            s.value = 10.0f + static_cast<float>((f * 7 + static_cast<int>(p) * 13) % 40);
            const std::size_t at = bytes.size();
            // Each sample takes 12 bytes, the size MakeLog sets in the data header; the two must
            // be changed together.
            bytes.resize(at + 12);
            s.ToBytes(bytes.data() + at);
        }
    file->DataHeader()->AppendSamples(bytes.data(), static_cast<std::uint32_t>(bytes.size() / 12),
                                      1024);
}

// Whether an image holds anything but black.
inline int CountNonBlack(const QImage& image)
{
    // Samples every second pixel of every second row and ignores alpha, so the result is a count
    // of about a quarter of the image, and a one-pixel line on an odd row goes unnoticed.
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += (image.pixel(x, y) & 0xFFFFFFu) != 0;
    return n;
}

class ViewFixture : public ::testing::Test
{
protected:
    // Call it once per test, before Data or PointWithCode. The log is installed before the view is
    // made, and the recorders and the size are set before AttachCurrentLog, so that they are in
    // place for whatever attaching triggers.
    void MakeView(const std::vector<int>& deviceTypes = {2})
    {
        core.settings.prefs.PlotFlashDuration = 500;
        core.settings.prefs.TextUpdateDelay = 100;
        core.currentLog = MakeLog(deviceTypes);
        view = std::make_unique<CVMRView>(nullptr, &core);
        view->SetStatusSink(&status);
        view->SetCommands(&commands);
        view->SetScreenEditing(&edits);
        view->SetRecordingStartPause(0);
        view->resize(800, 616);
        view->AttachCurrentLog();
    }
    void TearDown() override
    {
        // A test that never called MakeView has no view. Otherwise OnDestroy runs while the core,
        // its log and the recorders are still there for the view to use.
        if (view)
            view->OnDestroy();
        view.reset();
    }
    CFileStruct_DataHeader& Data() { return *core.currentLog->Header()->DataHeader(); }
    // A point over screen s's control c where the hit test gives the code; (-1, -1) if none.
    QPoint PointWithCode(int control, int wanted)
    {
        CScreenMgr* screen = view->VisMgr().CurrentScreen();
        if (!screen || !screen->Holder(control))
            return {-1, -1};
        const VisRect r = screen->Holder(control)->Rect();
        const int y = (r.top + r.bottom) / 2;
        for (int x = r.left; x <= r.right; ++x)
        {
            int code = 0, index = -1, s = -1;
            view->VisMgr().HitTestControls(&code, &index, &s, x, y);
            int row = -1;
            // The scan runs along the control's middle line from the left and takes the first
            // match, moved two pixels right of the zone's edge. Code 2 counts only if a row lies
            // under the point as well.
            if (code == wanted && index == control &&
                (wanted != 2 || view->VisMgr().RowFromPoint(x, &row)))
                return {x + 2, y};
        }
        return {-1, -1};
    }

    CVMRAppCore core;
    StatusRecorder status;
    CommandRecorder commands;
    EditRecorder edits;
    // Declared last so that it is destroyed before the core and the recorders whose addresses it
    // was given.
    std::unique_ptr<CVMRView> view;
};

} // namespace view_test
