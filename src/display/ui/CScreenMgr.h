#pragma once
// One page of the display: the plot screen (type 1) or the dashboard (type 2), built from one
// screen record of the current log. It holds up to 21 control holders, one per visual control
// record and at the record's index, lays them out, paints them through two off-screen images
// (the static parts cached in the background, the value parts redrawn over a copy of it) and
// routes the mouse and bounds changes to them.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/ArraySearch.h"
#include "common/ui/CDoubleBuffer.h"
#include "display/ui/CScreenCtrl.h"
#include "display/ui/ControlEditor.h"

class CFileStruct_DeviceTemplateHeader;
class CFileStruct_ScreenRecord;
class CFileStruct_VisCtrlRecord;
class CVMRAppCore;
struct AlarmEntry;

class CScreenMgr : public CVisualsBase
{
public:
    static constexpr int kMaxControls = 21;
    static constexpr int kScreenTypePlot = 1;
    static constexpr int kScreenTypeDashboard = 2;

    CScreenMgr();
    ~CScreenMgr() override;

    // The pictures the screen draws with: the gauge face its gauges share and the dashboard
    // background. Both are kept as copies.
    void SetSharedImages(const QImage& gaugeFace, const QImage& dashboard);

    // Empty holders for the record's controls (at most 21), attached like the screen. 0 without
    // a record, for a screen type other than 1 or 2 (the type becomes 0) or without controls.
    int CreateControls(CFileStruct_ScreenRecord* record);
    // Configures each holder from its visual control record and gives it its type. 0 when a
    // holder or record is missing.
    int LoadControls();

    // The widest plot in pixel columns; at least 1 with a text or gauge control; else 0.
    unsigned GetVisibleRowCount() const;
    // Asks the view window to repaint the screen / the current holder, without erasing.
    void Invalidate();
    void InvalidateCurrentControl();
    // Drops the cached static parts and every control's drawing objects; they are made again at
    // the next paint. 1.
    int ReleaseGdiObjects();
    // Lays the controls out by screen type, with the static parts dropped; the layout's result.
    int RecalcLayout();
    int RecalcLayoutAndRedraw();
    void DeleteAllControls();
    void FreeBackgroundBuffer();
    // Code and index of the control under (x, y); a button pad code wins at once, otherwise the
    // last control with a hit. 0 (code 0, index -1) when none.
    int HitTestControls(int* code, int* index, int x, int y);

    // Plots in equal bands, the overlaid ones sharing the top band. 0 without holders or height.
    int LayoutPlotScreen();
    // One centred gauge, or four corner gauges, a centre gauge and a bar. 0 unless there are 1
    // or 6 holders and the screen has an area.
    int LayoutDashboard();
    // Every configured control takes g_PlotLineWidth as its curve width. 1.
    int ApplyLineWidth();
    // Holder j takes colours[j mod 6] as its first colour. 0 without colours.
    int ApplyColorScheme(const std::uint32_t* colors);

    // ---- editing; every change reaches both the holders and the screen record ----

    // The editor that adding and editing run, and the application state whose recording they
    // suspend and whose preferences they read (null: the application's own). Not owned.
    void SetEditingContext(IControlEditor* editor, CVMRAppCore* core);
    // Adds a control for a new signal (editFlag 0) or edits control index (editFlag 1) in the
    // signal editor, with a running recording suspended. Adding to a full screen shows a
    // message. 1 when a control was added or changed.
    int AddOrEditControl(int editFlag, int index);
    // Appends a plot showing the parameter with the settings, and its visual control record.
    // The settings are taken in every case (freed when the control cannot be added). 0 for
    // null settings, without a screen record, or when the screen holds 21 controls.
    int AppendControl(CFileStruct_RenderDetailRecord* record, int parameterId);
    // Writes the holder's type, configuration and parameter into the record; the record owns
    // the configuration from now on. 0 for a missing holder or record.
    int StoreControlConfig(CScreenCtrl* holder, CFileStruct_VisCtrlRecord* record);
    // Deletes control index with its record; the screen is laid out again. 0 for an index out
    // of range.
    int DeleteControl(int index);
    // move +1 swaps the control with the nearest one of its type before it, -1 after it;
    // overlay +1 puts a plot into the overlay band, -1 takes it out. 0 for an index out of
    // range. The caller lays the screen out after a move.
    int MoveOrOverlayControl(int index, int move, int overlay);
    // Changes the type of one control (record and holder); plots take the screen's border. 0
    // for an index out of range. The caller lays the screen out.
    int ChangeControlType(int index, int typeId);
    // Every control becomes the type, then the screen is laid out again. 0 when a holder or
    // record is missing.
    int SetAllControlsType(int typeId);
    // Appends plots for the shown signals of the listed devices (indexes into the log's device
    // list) while the screen holds fewer than 21 controls. 0 without a device list.
    int PopulateFromDevices(const WordArray& deviceIndexes);

    // ---- device settings and warnings ----

    // Writes a setting (ControlSettingKind, value of valueSize bytes) into every control that
    // shows the parameter (0xFFFF: every control). *changed is set (never cleared) when a
    // control changed; mode 0 never re-applies the configuration, 1 always, 2 when *changed is
    // set. 0 for a missing value or a size that does not fit the kind.
    int ApplySettingToControls(int valueSize, int kind, const void* value,
                               std::uint16_t parameterId, int* changed, int mode);
    // The conversion option the unit asks for on the parameter; 0 for none.
    std::int32_t GetUnitConversionFlags(int unitCode, int parameterId, int unitVariant) const;
    // Swaps a wideband control between AFR and lambda. 1 when it changed.
    int ToggleControlUnits(int index);
    // The alarm thresholds of a device (count entries, at most 10 used) become the warnings of
    // the controls that show its signals. 0 without the device or table.
    int ApplyDeviceAlarms(int deviceIndex, const AlarmEntry* table, int count);
    // The suppressed flag of every control's warnings. 1.
    int SetWarningsSuppressed(int flag);

    int Reset() override;
    int Paint(QPainter* dc) override;
    // A refresh of the surface (an image that shows the screen as the last paint left it):
    // brings the composite up to date with what changed since then (the controls' update
    // plans: curve areas moved by whole columns, the rest restored from the background and
    // drawn again), moves the same areas of the surface and copies the rest there. A complete
    // paint when the buffers are missing or were invalidated. *changed receives what was
    // copied and *moved the areas moved (left by their columns). 0 as Paint.
    int PaintChanged(QImage* surface, QRegion* changed,
                     std::vector<VisualUpdatePlan::Scroll>* moved);
    int DrawStatic(QPainter* dc) override;
    int DrawDynamic(QPainter* dc) override;
    int SetBounds(int x, int y, int width, int height) override;
    int TrackCursor(int keyFlags, int x, int y) override;
    int SetFirstRow(int row) override;
    int ForEachChild(int operation, int goOnAfterFailure) override;
    int RowFromPoint(int x, int* row) override;

    int ScreenType() const { return m_screenType; }
    CFileStruct_ScreenRecord* ScreenRecord() const { return m_screenRecord; }
    int HolderCount() const { return static_cast<int>(m_holders.size()); }
    // Holder i; null for an index out of range.
    CScreenCtrl* Holder(int index) const;
    CScreenCtrl* CurrentHolder() const { return m_currentHolder; }
    // Makes holder index the current one (null for an index out of range).
    void SetCurrentHolder(int index) { m_currentHolder = Holder(index); }
    bool HasBackgroundBuffer() const { return m_background != nullptr; }
    const CDoubleBuffer* CompositeBuffer() const { return m_composite.get(); }
    const QImage& DashboardImage() const { return m_dashboardImage; }

private:
    // Value parts over a copy of the background, copied to the DC; without the buffers every
    // holder paints directly.
    int PaintFromBuffers(QPainter* dc);
    // The visual control record at the index; null when there is none.
    CFileStruct_VisCtrlRecord* RecordAt(int index) const;
    // The type the layouts go by: the record's, else the holder's.
    int LayoutTypeAt(int index) const;
    void InvalidateRect(const VisRect& rect);
    // Whether the background is the same in every pixel column of the area (view coordinates),
    // so that a picture over it may move sideways; remembered until the background changes.
    bool IsMovable(const QRect& area);
    // Makes the holder the current one and asks for its repaint.
    void InvalidateHolder(CScreenCtrl* holder);
    IControlEditor& Editor() const { return m_editor ? *m_editor : NoControlEditor(); }
    CVMRAppCore* Core() const;
    // The log's device list; null without one.
    CFileStruct_DeviceTemplateHeader* DeviceList() const;
    // The kind of the log's parameter with the id; -1 when there is none.
    int ParameterKind(int parameterId) const;

    std::vector<std::unique_ptr<CScreenCtrl>> m_holders;
    CScreenCtrl* m_currentHolder = nullptr;
    std::unique_ptr<CDoubleBuffer> m_background;
    std::unique_ptr<CDoubleBuffer> m_composite;
    // The composite shows the last paint and nothing invalidated it since.
    bool m_compositeCurrent = false;
    const QPaintDevice* m_paintedDevice = nullptr; // where the last complete paint went
    std::vector<std::pair<QRect, bool>> m_movable;
    QImage m_dashboardImage;
    QImage m_sharedDashboard;
    QImage m_gaugeFace;
    int m_screenType = 0;
    CFileStruct_ScreenRecord* m_screenRecord = nullptr;
    IControlEditor* m_editor = nullptr;
    CVMRAppCore* m_core = nullptr;
};
