/*
 * Keeps the visuals of one screen in step with its screen record: holder i in m_holders stands for
 * control i of the record. CreateControls makes the holders, LoadControls then gives them their
 * types and display settings, and RecalcLayout places them inside m_rect. Painting uses two
 * buffers, a static background kept between paints and a composite in which the changing parts are
 * drawn over it; PaintChanged instead shifts and redraws parts of an image that already shows the
 * last complete paint. Whatever alters the static picture has to drop it through
 * FreeBackgroundBuffer. Edits of a control go through StoreControlConfig or ChangeControlType,
 * which bring holder and record to the same state.
 */
#include "display/ui/CScreenMgr.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/UserInterface.h"
#include "common/Utf.h"
#include "device/AlarmTable.h"
#include "device/Input2Presets.h"
#include "display/ControlSettings.h"
#include "display/DisplaySampleTable.h"
#include "display/ScreenLayout.h"
#include "display/ui/CVisCtrl_Plot.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructScreen.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"

namespace
{
// Control types above this are not written into a record.
constexpr int kHighestStoredType = 24;

// The two plot types share one border width and count the same way for the visible rows, so the
// methods below ask this instead of testing for one type.
bool IsPlotType(int type)
{
    return type == kControlTypePlot || type == kControlTypeOverlaidPlot;
}

void MarkMenusDirty()
{
    GetUserInterface().MarkMenusDirty();
}

// Lets a unique_ptr free a detail record through DeleteRenderDetailRecord, so that the early
// returns in the methods below need no cleanup. Where a holder takes the record over, release() is
// called instead.
struct RenderDetailDeleter
{
    void operator()(CFileStruct_RenderDetailRecord* record) const
    {
        DeleteRenderDetailRecord(record);
    }
};
using OwnedRenderDetail = std::unique_ptr<CFileStruct_RenderDetailRecord, RenderDetailDeleter>;

// The warning mode and limits of one visual given to another (suppression stays).
void CopyWarningRange(const CVisualWarnings& from, CVisualWarnings& to)
{
    to.modeBits = from.modeBits;
    to.lowLimit = from.lowLimit;
    to.highLimit = from.highLimit;
}

// The model digit a device type puts into its signals' display names.
char16_t ModelDigit(int deviceType)
{
    switch (deviceType)
    {
    case 3:
        return u'8';
    case 11:
        return u'9';
    default:
        return u'7';
    }
}

// Longest short name, in UTF-16 units, that PopulateFromDevices gives a control once the model
// digit is in place.
constexpr std::size_t kDisplayNameLength = 20;
} // namespace

IControlEditor& NoControlEditor()
{
    // Built at the first call and shared by all callers, so the returned reference stays valid
    // while the program runs.
    static IControlEditor none;
    return none;
}

CScreenMgr::CScreenMgr() = default;

CScreenMgr::~CScreenMgr()
{
    // The qualified call binds to this class's Reset; during destruction an override in a derived
    // class could not be reached anyway.
    CScreenMgr::Reset();
}

void CScreenMgr::SetSharedImages(const QImage& gaugeFace, const QImage& dashboard)
{
    // Holders are built with the address of m_gaugeFace, so the picture is replaced inside the
    // member and that address stays the same. The dashboard picture is put to use at once just on
    // a dashboard screen; CreateControls fetches it for a screen that becomes one later.
    m_gaugeFace = gaugeFace;
    m_sharedDashboard = dashboard;
    if (m_screenType == kScreenTypeDashboard)
        m_dashboardImage = m_sharedDashboard;
    FreeBackgroundBuffer();
}

// Gives null for an index out of range, so callers may pass one unchecked, such as the -1 that
// HitTestControls reports when nothing was hit.
CScreenCtrl* CScreenMgr::Holder(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_holders.size()))
        return nullptr;
    return m_holders[static_cast<std::size_t>(index)].get();
}

CFileStruct_VisCtrlRecord* CScreenMgr::RecordAt(int index) const
{
    if (!m_screenRecord || index < 0)
        return nullptr;
    return m_screenRecord->GetControl(index);
}

// The record's type goes before the holder's: after CreateControls the record already knows its
// types, while the holders receive theirs in LoadControls. Without either the answer is 0.
int CScreenMgr::LayoutTypeAt(int index) const
{
    if (const CFileStruct_VisCtrlRecord* record = RecordAt(index))
        return record->ControlType();
    const CScreenCtrl* holder = Holder(index);
    return holder ? holder->Type() : 0;
}

void CScreenMgr::DeleteAllControls()
{
    // Cleared before the holders are destroyed, because it points at one of them.
    m_currentHolder = nullptr;
    m_holders.clear();
}

// Drops the static picture together with what depends on it: the answers in m_movable were read
// from its pixels, and m_compositeCurrent would let PaintChanged go on from an outdated surface.
// The next Paint draws the background again. The composite may stay, since it is refilled from the
// background at each paint that uses it.
void CScreenMgr::FreeBackgroundBuffer()
{
    m_background.reset();
    m_compositeCurrent = false;
    m_movable.clear();
}

// Goes further than FreeBackgroundBuffer: holders, composite and dashboard picture go too. The
// screen record is let go without being deleted here.
int CScreenMgr::Reset()
{
    DeleteAllControls();
    m_screenType = 0;
    m_screenRecord = nullptr;
    FreeBackgroundBuffer();
    m_composite.reset();
    m_dashboardImage = QImage();
    return CVisualsBase::Reset();
}

// Returns 0 for a null record, for a screen type other than plot or dashboard, and for a record
// without controls. In the last case the record is still kept, so that AppendControl can add the
// first control to it.
int CScreenMgr::CreateControls(CFileStruct_ScreenRecord* record)
{
    if (!record)
        return 0;
    m_screenType = record->ScreenType();
    if (m_screenType != kScreenTypePlot && m_screenType != kScreenTypeDashboard)
    {
        m_screenType = 0;
        return 0;
    }
    m_screenRecord = record;
    // Holders made before are dropped first, so that the new ones stand in step with the
    // record's controls whatever the screen held.
    DeleteAllControls();
    FreeBackgroundBuffer();
    if (record->ControlCount() == 0)
        return 0;
    if (m_screenType == kScreenTypeDashboard)
        m_dashboardImage = m_sharedDashboard;
    // A record with more than kMaxControls controls gets holders for the first ones alone.
    // HolderCount is then below ControlCount, the state in which AppendControl refuses to add.
    const std::uint32_t count =
        std::min<std::uint32_t>(record->ControlCount(), static_cast<std::uint32_t>(kMaxControls));
    for (std::uint32_t i = 0; i < count; ++i)
        m_holders.push_back(std::make_unique<CScreenCtrl>(&m_gaugeFace));
    ForEachChild(kChildAttach, 1);
    return 1;
}

// Needs the holders from CreateControls. Ends with 0 at the first index that lacks a holder or a
// record; the controls before it stay loaded.
int CScreenMgr::LoadControls()
{
    // Border width of the first plot that has settings, given to the plots after it so that they
    // match; -1 means none met yet. Widths of 2, 1 and 3 all become 2, and a negative first width
    // counts as 0.
    int plotBorder = -1;
    for (int i = 0; i < HolderCount(); ++i)
    {
        CScreenCtrl* holder = Holder(i);
        CFileStruct_VisCtrlRecord* record = RecordAt(i);
        if (!holder || !record)
            return 0;
        const int type = record->ControlType();

        // Stays -1 when the record has no first item; such a control gets settings just when its
        // record brings them along.
        int parameterId = -1;
        VisCtrlParameterItem item;
        if (record->GetItem(0, &item))
            parameterId = item.parameterId;
        // Settings kept in the control's own record win. Without them, a copy of the parameter's
        // settings is fetched from the log's device template header, and detail stays null if the
        // parameter is not found there.
        CFileStruct_RenderDetailRecord* detail = nullptr;
        if (record->RenderDetailFlag() != 0 && record->RenderDetail())
            detail = record->RenderDetail();
        else if (parameterId >= 0 && m_logHolder && m_logHolder->Header() &&
                 m_logHolder->Header()->DeviceTemplateHeader())
        {
            CFileStruct_ParameterRecord* parameter = nullptr;
            if (m_logHolder->Header()->DeviceTemplateHeader()->FindParameterById(
                    static_cast<std::uint16_t>(parameterId), &parameter) &&
                parameter)
                parameter->GetRenderDetailCopy(&detail, 0);
        }

        if (detail && IsPlotType(type))
        {
            if (plotBorder < 0)
                plotBorder = std::max<int>(0, detail->PenWidth(1));
            detail->SetPenWidth(1, static_cast<std::int8_t>(plotBorder));
        }
        // A gauge needs a unit code from 1 to 14. With another code, the unit is picked from the
        // upper end of the gauge's range; without a range the code stays as it is.
        if (detail && type == kControlTypeGauge &&
            (detail->UnitCode() < 1 || detail->UnitCode() > 14) && detail->Range())
            detail->SetUnitCode(PickUnitForMaximum(detail->Range()->Max()));

        holder->SetType(type);
        holder->SetConfig(detail, parameterId);
        // The record takes the configuration (a copy made here included) into its keeping.
        StoreControlConfig(holder, record);
    }
    return 1;
}

// The widest plot decides: plots 600 and 400 wide next to a gauge give 600. Text and gauge
// controls count as one row, so a screen of gauges alone gives 1, and a screen with none of these
// types gives 0.
unsigned CScreenMgr::GetVisibleRowCount() const
{
    unsigned rows = 0;
    for (const auto& holder : m_holders)
    {
        if (!holder)
            continue;
        const int type = holder->Type();
        if (IsPlotType(type))
        {
            if (const auto* plot = dynamic_cast<const CVisCtrl_Plot*>(holder->Control()))
                rows = std::max(rows, static_cast<unsigned>(std::max(0, plot->PlotWidth())));
        }
        else if (type == kVisCtrlText || type == kControlTypeGauge)
            rows = std::max(rows, 1u);
    }
    return rows;
}

void CScreenMgr::InvalidateRect(const VisRect& rect)
{
    // Cleared even when there is no window to update, so that the next PaintChanged makes a
    // complete paint. The static background is kept.
    m_compositeCurrent = false;
    QWidget* window = m_view ? m_view->Window() : nullptr;
    if (window && rect.HasArea())
        window->update(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void CScreenMgr::Invalidate()
{
    InvalidateRect(m_rect);
}

void CScreenMgr::InvalidateCurrentControl()
{
    if (m_currentHolder)
        InvalidateRect(m_currentHolder->Rect());
}

int CScreenMgr::ReleaseGdiObjects()
{
    FreeBackgroundBuffer();
    for (auto& holder : m_holders)
        if (holder)
            holder->DeleteGdiObjects();
    Invalidate();
    return 1;
}

int CScreenMgr::RecalcLayout()
{
    // Positions are drawn into the background, so it goes before they change, and it goes even
    // when the layout then returns 0.
    FreeBackgroundBuffer();
    if (m_screenType == kScreenTypePlot)
        return LayoutPlotScreen();
    if (m_screenType == kScreenTypeDashboard)
        return LayoutDashboard();
    return 0;
}

int CScreenMgr::RecalcLayoutAndRedraw()
{
    // The result is not passed on: a screen that could not be laid out is repainted all the same.
    RecalcLayout();
    Invalidate();
    return 1;
}

// Works out all bands in one call from the list of types, then hands each holder its slot. Slots
// are relative to the screen, so the corner of m_rect is added: a slot at (0, 120) on a screen
// that starts at (10, 40) lands at (10, 160). When it returns 0, nothing has been moved.
int CScreenMgr::LayoutPlotScreen()
{
    const int n = HolderCount();
    if (n == 0 || m_rect.Height() == 0)
        return 0;
    std::vector<int> types;
    types.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        types.push_back(LayoutTypeAt(i));
    std::vector<PlotBandSlot> places;
    if (!LayoutPlotBands(m_rect.Width(), m_rect.Height(), types, &places))
        return 0;
    for (int i = 0; i < n; ++i)
    {
        CScreenCtrl* holder = Holder(i);
        const PlotBandSlot& slot = places[static_cast<std::size_t>(i)];
        if (!holder)
            continue;
        holder->ButtonPad().visible = 1;
        if (CVisualsBase* control = holder->Control())
            control->ButtonPad().visible = 1;
        if (CFileStruct_VisCtrlRecord* record = RecordAt(i))
        {
            // Each record receives the overlay place of its slot, whatever its type, while just
            // the overlaid plots are told theirs below.
            record->SetOverlayIndex(static_cast<std::uint8_t>(slot.overlayIndex));
            record->SetOverlayCount(static_cast<std::uint8_t>(slot.overlayCount));
        }
        if (holder->Type() == kControlTypeOverlaidPlot)
            if (auto* plot = dynamic_cast<CVisCtrl_Plot*>(holder->Control()))
                plot->SetOverlay(slot.overlayIndex, slot.overlayCount);
        holder->SetBounds(m_rect.left + slot.bounds.x, m_rect.top + slot.bounds.y,
                          slot.bounds.width, slot.bounds.height);
    }
    return 1;
}

// Takes 1 or 6 controls and a screen with area; otherwise it returns 0 and leaves the holders
// where they are.
int CScreenMgr::LayoutDashboard()
{
    const int n = HolderCount();
    if ((n != 1 && n != 6) || !m_rect.HasArea())
        return 0;
    std::vector<DashboardSlot> places;
    if (!LayoutDashboardBounds(m_rect.Width(), m_rect.Height(), n, &places))
        return 0;
    for (int i = 0; i < n; ++i)
    {
        CScreenCtrl* holder = Holder(i);
        const DashboardSlot& slot = places[static_cast<std::size_t>(i)];
        if (!holder)
            continue;
        // The slot decides the type here, so the type that LoadControls took from the record is
        // replaced in the holder; the record keeps its own.
        holder->SetType(slot.controlType);
        holder->ButtonPad().visible = 0;
        if (CVisualsBase* control = holder->Control())
            control->ButtonPad().visible = 0;
        holder->SetBounds(m_rect.left + slot.bounds.x, m_rect.top + slot.bounds.y,
                          slot.bounds.width, slot.bounds.height);
    }
    return 1;
}

int CScreenMgr::ApplyLineWidth()
{
    FreeBackgroundBuffer();
    for (auto& holder : m_holders)
    {
        if (!holder || !holder->RenderDetail())
            continue;
        // Pen 0 takes the global line width, while pen 1, the border, is left alone. The width is
        // stored as a signed byte, so g_PlotLineWidth has to stay within 127.
        holder->RenderDetail()->SetPenWidth(0, static_cast<std::int8_t>(g_PlotLineWidth));
        holder->DeleteGdiObjects();
    }
    Invalidate();
    return 1;
}

int CScreenMgr::ApplyColorScheme(const std::uint32_t* colors)
{
    if (!colors)
        return 0;
    FreeBackgroundBuffer();
    // Counts the holders, those without settings included, so a colour belongs to a position on
    // the screen. If just the controls at 0 and 2 have settings, they get colours 0 and 2, not 0
    // and 1.
    int j = 0;
    for (auto& holder : m_holders)
    {
        if (!holder)
            continue;
        if (holder->RenderDetail())
        {
            holder->RenderDetail()->SetColors(0, ColorSchemeColorFor(colors, j));
            // Pens and brushes are made from the colours once: make them again.
            holder->DeleteGdiObjects();
        }
        ++j;
    }
    Invalidate();
    return 1;
}

void CScreenMgr::SetEditingContext(IControlEditor* editor, CVMRAppCore* core)
{
    m_editor = editor;
    m_core = core;
}

CVMRAppCore* CScreenMgr::Core() const
{
    // Without a core from SetEditingContext the application's own is used, so callers need no null
    // check.
    return m_core ? m_core : &AppCore();
}

// Null without a log holder or its header. Adding a control, PopulateFromDevices and
// ApplyDeviceAlarms then return 0.
CFileStruct_DeviceTemplateHeader* CScreenMgr::DeviceList() const
{
    return m_logHolder && m_logHolder->Header() ? m_logHolder->Header()->DeviceTemplateHeader()
                                                : nullptr;
}

// Returns -1 when there is no log, the id does not fit 16 bits or the parameter is not found. The
// range check has to come before the cast, which would turn 65536 into the valid id 0.
int CScreenMgr::ParameterKind(int parameterId) const
{
    if (!m_logHolder || parameterId < 0 || parameterId > 0xFFFF)
        return -1;
    CFileStruct_ParameterRecord* parameter = nullptr;
    if (!m_logHolder->FindParameterById(&parameter, static_cast<std::uint16_t>(parameterId)) ||
        !parameter)
        return -1;
    return parameter->Kind();
}

// Besides asking for a repaint, this makes the holder the current one, so with several calls in a
// row the last one decides which stays current.
void CScreenMgr::InvalidateHolder(CScreenCtrl* holder)
{
    m_currentHolder = holder;
    InvalidateCurrentControl();
}

// With editFlag set, changes the control at index; with 0, adds a new one and ignores index. The
// work is done on a private copy of the settings, and the screen's controls stay untouched until
// the editor and, where it is asked, the device have accepted. A return before that simply frees
// the copy.
int CScreenMgr::AddOrEditControl(int editFlag, int index)
{
    const bool editing = editFlag != 0;
    // Both counts are looked at, because a record can hold more controls than the screen has
    // holders for.
    const bool full = HolderCount() >= kMaxControls ||
                      (m_screenRecord && m_screenRecord->ControlCount() >= kMaxControls);
    if (!editing && full)
    {
        GetUserInterface().ShowMessageBox(std::string(res::LoadString(2776)),
                                          IUserInterface::kIconInformation);
        return 0;
    }
    CVMRAppCore* core = Core();
    // Has to exist before the editor opens and live to the end of the method, since its
    // StoppedRecording answer is needed after the editor closes.
    CRecordingSuspendGuard guard(core, 0);

    CScreenCtrl* holder = nullptr;
    CFileStruct_VisCtrlRecord* visRecord = nullptr;
    OwnedRenderDetail record;
    int parameterId = -1;
    if (editing)
    {
        holder = Holder(index);
        visRecord = RecordAt(index);
        if (!holder || !holder->RenderDetail() || !visRecord)
            return 0;
        // The editor works on a clone, so a cancelled dialog leaves the control's settings as they
        // were.
        record.reset(holder->RenderDetail()->Clone());
        parameterId = holder->ParameterId();
    }
    else
    {
        // A new control starts with the first parameter of the first device. This is just a
        // proposal: the id is read back from the request after the editor has run.
        CFileStruct_DeviceTemplateHeader* devices = DeviceList();
        CFileStruct_DeviceRecord* device = devices ? devices->GetDevice(0) : nullptr;
        CFileStruct_ParameterRecord* parameter = device ? device->GetParameter(0) : nullptr;
        if (!parameter)
            return 0;
        parameterId = parameter->ParameterId();
        record.reset(new (std::nothrow) CFileStruct_RenderDetailRecord);
        if (record)
        {
            const int kind = parameter->Kind();
            FillRenderDetailDefaults(kind, 0, record.get());
            record->SetUnitName(u"");
            if (CFileStruct_RangeRecord* range = record->Range())
            {
                float minimum = 0.0f;
                float maximum = 0.0f;
                // The maximum is the first argument and the minimum the last. Kind 8 takes the
                // range of unit 10, whatever unit code the defaults put into the record.
                GetDefaultRange(maximum, 0, kind == 8 ? 10 : record->UnitCode(), minimum);
                range->SetMin(minimum);
                range->SetMax(maximum);
            }
        }
    }
    if (!record)
        return 0;

    ControlEditRequest request;
    request.sampleTable = m_sampleTable;
    request.logHolder = m_logHolder;
    request.captionStringId = editing ? res::StringId(2666) : res::StringId(2665);
    // A new control starts as a plot, so adding sets the flag as well. The test of editing has to
    // come first, because holder is null when a control is added.
    request.plotFlag = !editing || IsPlotType(holder->Type()) ? 1 : 0;
    request.parameterId = parameterId;
    // The request just borrows the copy; the local owner must stay alive until the editor returns.
    request.record = record.get();
    // Read before the editor runs, because the branch for kind 3 puts this value back afterwards.
    const float rememberedScale = record->ScaleFactor();
    if (!Editor().RunSignalEditor(request))
        return 0;
    parameterId = request.parameterId;
    if (parameterId < 0 || parameterId > 0xFFFF)
        return 0;

    // The device is told when recording was stopped for this edit or when the document shows the
    // live log, and its refusal discards the edit. Presets 4 to 22 are split into group and index,
    // -1 leaves both at 0, and another value sets both to -1.
    if (guard.StoppedRecording() || Editor().DocumentShowsLiveLog())
    {
        int group = 0;
        int presetIndex = 0;
        if (request.input2Preset >= 4 && request.input2Preset <= 22)
            SplitInput2Preset(request.input2Preset, group, presetIndex);
        else if (request.input2Preset != -1)
            group = presetIndex = -1;
        if (!Editor().ApplySignalSettingsToDevice(group, presetIndex, record.get(),
                                                  static_cast<std::uint16_t>(parameterId)))
            return 0;
    }

    if (ParameterKind(parameterId) == 3)
    {
        // The editor cannot change an RPM signal's scaling: it follows the engine.
        if (editing)
            record->SetScaleFactor(rememberedScale);
        else
            record->SetScaleFactor(
                RpmScaleFactorForCylinders(core->settings.prefs.EngineCylindersInput));
    }

    if (editing)
    {
        CFileStruct_RenderDetailRecord* edited = record.release();
        // SetConfig comes first because StoreControlConfig reads the settings and the id back from
        // the holder.
        holder->SetConfig(edited, parameterId);
        StoreControlConfig(holder, visRecord);
        InvalidateHolder(holder);
    }
    else
    {
        if (!AppendControl(record.release(), parameterId))
            return 0;
        RecalcLayout();
        Invalidate();
    }
    MarkMenusDirty();
    return 1;
}

// Takes over the record whatever the outcome: on failure it is freed here, so the caller must not
// touch it again. Layout and repaint are left to the caller, which lets PopulateFromDevices add
// many controls and lay them out once.
int CScreenMgr::AppendControl(CFileStruct_RenderDetailRecord* record, int parameterId)
{
    OwnedRenderDetail owned(record);
    if (!owned || !m_screenRecord)
        return 0;
    // Holder i stands for control record i: a screen whose record holds more controls than it
    // shows cannot take another without losing that order.
    const int count = HolderCount();
    if (count >= kMaxControls || static_cast<int>(m_screenRecord->ControlCount()) != count)
        return 0;
    auto holder = std::make_unique<CScreenCtrl>(&m_gaugeFace);
    holder->Attach(m_view, m_logHolder, m_sampleTable, m_markerList, m_labelPlacer);
    // Belongs to this method until AddControl accepts it, hence the deletes by hand on the failure
    // paths.
    auto* visRecord = new (std::nothrow) CFileStruct_VisCtrlRecord;
    if (!visRecord)
        return 0;
    CScreenCtrl* raw = holder.get();
    m_holders.push_back(std::move(holder));
    // The holder is already in the list, but its new record is not yet in the screen record, so
    // the type reaches that record later, through StoreControlConfig.
    if (!ChangeControlType(count, kControlTypePlot))
    {
        delete visRecord;
        m_holders.pop_back();
        m_currentHolder = nullptr;
        return 0;
    }
    // The new holder has missed earlier SetFirstRow calls and is brought to the screen's current
    // row here.
    raw->SetFirstRow(m_firstRow);
    if (!m_screenRecord->AddControl(visRecord))
    {
        delete visRecord;
        m_holders.pop_back();
        // ChangeControlType made the new holder the current one, and the pointer must not outlive
        // it.
        m_currentHolder = nullptr;
        return 0;
    }
    raw->SetConfig(owned.release(), parameterId);
    StoreControlConfig(raw, visRecord);
    return 1;
}

int CScreenMgr::DeleteControl(int index)
{
    CScreenCtrl* holder = Holder(index);
    if (!holder)
        return 0;
    // No one may keep the holder that goes.
    if (m_currentHolder == holder)
        m_currentHolder = nullptr;
    // Holder and record go at the same index, so the later ones close up together: after control 1
    // of four is deleted, the former holder 2 and record 2 both stand at 1. The result tells
    // whether the record lost its control; the holder is gone in either case.
    m_holders.erase(m_holders.begin() + index);
    const int removed = m_screenRecord ? m_screenRecord->RemoveControl(index) : 0;
    MarkMenusDirty();
    RecalcLayout();
    Invalidate();
    return removed ? 1 : 0;
}

// A positive move goes towards index 0, a negative one towards the end. The control changes places
// with the nearest one of its own type and passes over others: with types A, B, A, moving index 2
// up swaps 2 and 0 and leaves B at 1. A positive overlay turns the control into an overlaid plot,
// a negative one turns an overlaid plot back into a plain one.
int CScreenMgr::MoveOrOverlayControl(int index, int move, int overlay)
{
    CScreenCtrl* holder = Holder(index);
    if (!holder)
        return 0;
    if (move != 0)
    {
        const int step = move > 0 ? -1 : 1;
        for (int j = index + step; j >= 0 && j < HolderCount(); j += step)
        {
            CScreenCtrl* other = Holder(j);
            if (!other || other->Type() != holder->Type())
                continue;
            CFileStruct_VisCtrlRecord* a = RecordAt(index);
            CFileStruct_VisCtrlRecord* b = RecordAt(j);
            // Without both records nothing is swapped, since moving the holders alone would break
            // the match between the two lists.
            if (a && b)
            {
                // The swap exchanges the owning pointers and not the objects, so holder and other
                // stay valid. The records a and b were read before it and now follow their
                // holders.
                std::swap(m_holders[static_cast<std::size_t>(index)],
                          m_holders[static_cast<std::size_t>(j)]);
                m_screenRecord->SetControl(index, b);
                m_screenRecord->SetControl(j, a);
                FreeBackgroundBuffer();
                // The moved control is invalidated last, so it is the one that stays current.
                InvalidateHolder(other);
                InvalidateHolder(holder);
                // The overlay step below has to find the control at its new place.
                index = j;
            }
            break;
        }
    }
    CFileStruct_VisCtrlRecord* record = RecordAt(index);
    if (overlay > 0 && record && record->ControlType() != kControlTypeOverlaidPlot)
        ChangeControlType(index, kControlTypeOverlaidPlot);
    else if (overlay < 0 && record && record->ControlType() == kControlTypeOverlaidPlot)
        ChangeControlType(index, kControlTypePlot);
    MarkMenusDirty();
    return 1;
}

// Adds a control for the shown signals of the chosen devices, in the given order, until the screen
// record is full. Device indexes past the list are passed over. Layout and repaint follow once at
// the end.
int CScreenMgr::PopulateFromDevices(const WordArray& deviceIndexes)
{
    CFileStruct_DeviceTemplateHeader* devices = DeviceList();
    if (!devices)
        return 0;
    const int deviceCount = static_cast<int>(devices->DeviceCount());
    // Counts devices with state 1 in the whole log, not just among the chosen ones; the rule for
    // type 11 below depends on it.
    int connected = 0;
    for (int i = 0; i < deviceCount; ++i)
        if (const CFileStruct_DeviceRecord* d = devices->GetDevice(i); d && d->State() == 1)
            ++connected;
    // Asked again before each parameter, because AppendControl raises the count. Without a screen
    // record it is true, so no signal is handled at all.
    const auto screenFull = [this]
    { return !m_screenRecord || m_screenRecord->ControlCount() >= kMaxControls; };

    for (const std::uint16_t deviceIndex : deviceIndexes)
    {
        if (deviceIndex >= deviceCount)
            continue;
        CFileStruct_DeviceRecord* device = devices->GetDevice(deviceIndex);
        if (!device)
            continue;
        const int type = device->TypeCode();
        for (int p = 0; p < static_cast<int>(device->ParameterCount()) && !screenFull(); ++p)
        {
            CFileStruct_ParameterRecord* parameter = device->GetParameter(p);
            if (!parameter || !parameter->Shown())
                continue;
            const int kind = parameter->Kind();
            // Devices of type 3 contribute just signals of kind 2. Those of type 11 are cut down
            // to kinds 2 and 8, but not before two devices are connected; a single one shows its
            // other kinds too.
            if (type == 3 && kind != 2)
                continue;
            if (type == 11 && connected >= 2 && kind != 2 && kind != 8)
                continue;
            // A signal without display settings gets its own first: the log keeps them and the
            // signal editor finds them when the signal is chosen as a source.
            if (!parameter->RenderDetail())
            {
                auto* own = new (std::nothrow) CFileStruct_RenderDetailRecord;
                if (!own)
                    continue;
                FillRenderDetailDefaults(kind, 0, own);
                parameter->SetRenderDetail(own);
            }
            // The control's copy comes completed for imported signals.
            CFileStruct_RenderDetailRecord* made = nullptr;
            parameter->GetRenderDetailCopy(&made, 0);
            OwnedRenderDetail copy(made);
            if (!copy)
                continue;

            std::u16string name = copy->ShortName();
            if (name.size() >= 4)
            {
                // The fourth character gives way to the model digit: for type 11, a name "Abc5
                // Speed" becomes "Abc9 Speed". Names shorter than four characters have no such
                // place and stay as they are.
                name[3] = ModelDigit(type);
                if (name.size() > kDisplayNameLength)
                    name.resize(kDisplayNameLength);
                copy->SetShortName(name);
            }
            // The comparison sees the name after the digit was put in, so of all devices just
            // those of type 11 can match.
            if (name == u"Rq-9 User2")
            {
                // The second wideband sensor of that meter arrives on user input 2.
                copy->SetShortName(u"Rq-9 AFR");
                copy->SetUnitName(u"AFR Right");
                if (CFileStruct_RangeRecord* range = copy->Range())
                {
                    range->SetMin(9.0f);
                    range->SetMax(21.0f);
                }
                copy->SetSmoothingCount(4);
            }
            // The result needs no check: on failure AppendControl has freed the copy, and the loop
            // goes on with the next signal.
            AppendControl(copy.release(), parameter->ParameterId());
        }
    }
    MarkMenusDirty();
    FreeBackgroundBuffer();
    RecalcLayout();
    Invalidate();
    return 1;
}

// Brings the record up to the holder's state and makes that holder the current one. A type above
// kHighestStoredType leaves the record's type as it was.
int CScreenMgr::StoreControlConfig(CScreenCtrl* holder, CFileStruct_VisCtrlRecord* record)
{
    if (!holder || !record)
        return 0;
    FreeBackgroundBuffer();
    m_currentHolder = holder;
    if (holder->Type() <= kHighestStoredType)
        record->SetControlType(holder->Type());
    record->SetRenderDetail(holder->RenderDetail());
    // The old items go first, so the record ends with one item at most, the holder's parameter. An
    // id that is negative or above 16 bits leaves it without one, which LoadControls reads as -1.
    record->ClearItems();
    record->SetItemSize(VisCtrlParameterItem::kSize);
    if (holder->ParameterId() >= 0 && holder->ParameterId() <= 0xFFFF)
    {
        VisCtrlParameterItem item;
        item.parameterId = static_cast<std::uint16_t>(holder->ParameterId());
        record->AddItem(&item);
    }
    return 1;
}

// Changes the type in record and holder and asks for a repaint, but does not lay out the screen
// again; that is left to the caller.
int CScreenMgr::ChangeControlType(int index, int typeId)
{
    CScreenCtrl* holder = Holder(index);
    if (!holder)
        return 0;
    FreeBackgroundBuffer();
    m_currentHolder = holder;
    if (CFileStruct_VisCtrlRecord* record = RecordAt(index))
    {
        if (typeId <= kHighestStoredType)
            record->SetControlType(typeId);
        // An overlay place has a meaning for overlaid plots alone, so what an earlier layout
        // stored is cleared for other types.
        if (typeId != kControlTypeOverlaidPlot)
        {
            record->SetOverlayIndex(0);
            record->SetOverlayCount(0);
        }
    }
    holder->SetType(typeId);
    if (IsPlotType(typeId))
    {
        // Takes the border width from the plots on the screen, the last one with settings
        // deciding. The holder has its new type by now and is looked at too, so a lone plot keeps
        // its own width.
        int border = -1;
        for (const auto& other : m_holders)
            if (other && IsPlotType(other->Type()) && other->RenderDetail())
                border = other->RenderDetail()->PenWidth(1);
        if (border >= 0 && holder->RenderDetail())
            holder->RenderDetail()->SetPenWidth(1, static_cast<std::int8_t>(border));
    }
    MarkMenusDirty();
    Invalidate();
    return 1;
}

int CScreenMgr::SetAllControlsType(int typeId)
{
    // The first control's border width, read before types change, goes to all controls if the new
    // type is a plot. If it stays -1, the borders are left alone.
    int border = -1;
    if (CScreenCtrl* first = Holder(0))
        first->GetBorderWidth(&border);
    for (int i = 0; i < HolderCount(); ++i)
    {
        CScreenCtrl* holder = Holder(i);
        CFileStruct_VisCtrlRecord* record = RecordAt(i);
        if (!holder || !record)
            return 0;
        holder->SetType(typeId);
        if (typeId <= kHighestStoredType)
            record->SetControlType(typeId);
        if (IsPlotType(typeId) && border >= 0 && holder->RenderDetail())
            holder->RenderDetail()->SetPenWidth(1, static_cast<std::int8_t>(border));
    }
    MarkMenusDirty();
    FreeBackgroundBuffer();
    RecalcLayout();
    Invalidate();
    return 1;
}

// Applies one setting, passed as raw bytes, to the controls of one parameter, or to all of them
// with kNoParameterId. The changed flag is set to 1 on a change but not cleared here, so the
// caller has to start it at 0.
int CScreenMgr::ApplySettingToControls(int valueSize, int kind, const void* value,
                                       std::uint16_t parameterId, int* changed, int mode)
{
    // The size has to match exactly, because the bytes are read without a further check. A kind of
    // size 0 is refused even if valueSize is 0 too.
    if (!value || ControlSettingValueSize(kind) == 0 || valueSize != ControlSettingValueSize(kind))
        return 0;
    int localChanged = 0;
    int* anyChanged = changed ? changed : &localChanged;
    bool gaugeChanged = false;
    for (int i = 0; i < HolderCount(); ++i)
    {
        CScreenCtrl* holder = Holder(i);
        if (!holder || !holder->Control())
            continue;
        CFileStruct_RenderDetailRecord* detail = nullptr;
        int id = -1;
        holder->GetConfig(&detail, &id);
        if (!detail || (parameterId != kNoParameterId && id != parameterId))
            continue;
        std::int32_t option = 0;
        // Kinds from kSettingUnit on carry two 32-bit numbers, the unit and, at byte 4, its
        // variant; memcpy reads them whatever the alignment of value. The option depends on the
        // control's parameter and is therefore worked out inside the loop.
        if (kind >= kSettingUnit)
        {
            std::int32_t unit = 0;
            std::int32_t variant = 0;
            std::memcpy(&unit, value, sizeof unit);
            std::memcpy(&variant, static_cast<const std::uint8_t*>(value) + 4, sizeof variant);
            option = GetUnitConversionFlags(unit, id, variant);
        }
        if (ApplySettingToRenderDetail(detail, kind, value, option))
        {
            *anyChanged = 1;
            if (holder->Type() == kControlTypeGauge)
            {
                gaugeChanged = true;
                holder->DeleteGdiObjects();
            }
        }
        // Mode 1 hands the settings back to each matching control. Mode 2 does so once a change
        // has been noted, which includes changes to earlier controls and a flag the caller passed
        // in already set. With other modes the controls are not configured again.
        if (mode == 1 || (mode == 2 && *anyChanged))
            holder->SetConfig(detail, id);
    }
    if (gaugeChanged)
        FreeBackgroundBuffer();
    return 1;
}

std::int32_t CScreenMgr::GetUnitConversionFlags(int unitCode, int parameterId,
                                                int unitVariant) const
{
    const int kind = ParameterKind(parameterId);
    // A parameter whose kind cannot be found gives 0, so that -1 does not reach UnitOptionForKind.
    return kind < 0 ? 0 : UnitOptionForKind(kind, unitCode, unitVariant);
}

// Works for units 1 and 2 and for parameters of kind 2 or of unknown kind; others return 0 before
// the settings are touched.
int CScreenMgr::ToggleControlUnits(int index)
{
    CScreenCtrl* holder = Holder(index);
    CFileStruct_VisCtrlRecord* visRecord = RecordAt(index);
    if (!holder || !visRecord)
        return 0;
    CFileStruct_RenderDetailRecord* detail = nullptr;
    int id = -1;
    holder->GetConfig(&detail, &id);
    if (!detail || id < 0)
        return 0;
    int unit = detail->UnitCode();
    if (unit != 1 && unit != 2)
        return 0;
    const int kind = ParameterKind(id);
    if (kind >= 0 && kind != 2)
        return 0;
    ToggleUnitSystem(unit);
    if (!SetRenderDetailUnit(detail, unit, GetUnitConversionFlags(unit, id, 0)))
        return 0;
    if (holder->Type() == kControlTypeGauge)
        FreeBackgroundBuffer();
    // The old limits were meant for the old unit, so the default range of the new unit is fetched
    // and passed on through SetUnlockedRange.
    float minimum = 0.0f;
    float maximum = 0.0f;
    GetDefaultRange(maximum, 0, unit, minimum);
    SetUnlockedRange(detail, minimum, maximum);
    holder->DeleteGdiObjects();
    holder->SetConfig(detail, id);
    StoreControlConfig(holder, visRecord);
    InvalidateHolder(holder);
    return 1;
}

// For each available alarm entry, looks up the device's parameter of the matching kind and then
// the controls that show it. Entries whose kind the device lacks are passed over.
int CScreenMgr::ApplyDeviceAlarms(int deviceIndex, const AlarmEntry* table, int count)
{
    CFileStruct_DeviceTemplateHeader* devices = DeviceList();
    const CFileStruct_DeviceRecord* device =
        devices && deviceIndex >= 0 ? devices->GetDevice(deviceIndex) : nullptr;
    if (!device || !table || count <= 0)
        return 0;
    FreeBackgroundBuffer();
    const int entries = std::min(count, kAlarmCount);
    // Remembers which controls an entry has already reached. If two entries lead to the same
    // control, ApplyAlarmEntryToWarnings is told true for the first and false for the second. The
    // array has kMaxControls places, hence the cap on holders.
    bool met[kMaxControls] = {};
    const int holders = std::min(HolderCount(), kMaxControls);
    for (int e = 0; e < entries; ++e)
    {
        if (!table[e].Available)
            continue;
        std::uint16_t parameterId = 0;
        int parameterIndex = -1;
        if (!device->FindParameterByKind(&parameterId, AlarmParameterKind(e), &parameterIndex))
            continue;
        for (int i = 0; i < holders; ++i)
        {
            CScreenCtrl* holder = Holder(i);
            CVisualsBase* control = holder ? holder->Control() : nullptr;
            if (!control || holder->ParameterId() != parameterId)
                continue;
            ApplyAlarmEntryToWarnings(table, entries, e, !met[i], control->Warnings(),
                                      holder->RenderDetail());
            // The limits were worked out in the inner control; the holder has warnings of its own
            // and needs the same ones.
            CopyWarningRange(control->Warnings(), holder->Warnings());
            met[i] = true;
        }
    }
    return 1;
}

int CScreenMgr::SetWarningsSuppressed(int flag)
{
    for (auto& holder : m_holders)
    {
        if (!holder)
            continue;
        // Holder and inner control each have a flag, and CopyWarningRange does not carry it
        // across, so both are set here.
        holder->Warnings().suppressed = flag;
        if (CVisualsBase* control = holder->Control())
            control->Warnings().suppressed = flag;
    }
    return 1;
}

namespace
{

// Moves the pixels of an area (in pixels of the image) left by the columns; the rightmost
// columns keep what they showed.
void MoveLeft(QImage& image, const QRect& pixels, int columns)
{
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    {
        uchar* line = image.scanLine(y) + static_cast<std::ptrdiff_t>(pixels.left()) * 4;
        // Source and target overlap within the line, hence memmove. At a width of 100 and 3
        // columns, pixels 3 to 99 land on 0 to 96. Pixels must have 4 bytes and columns must be
        // below the width, or the byte count would wrap; PaintChanged checks both beforehand.
        std::memmove(line, line + static_cast<std::ptrdiff_t>(columns) * 4,
                     static_cast<std::size_t>(pixels.width() - columns) * 4);
    }
}

// Copies the rectangles of a region (in pixels of both images, which share their format and
// ratio) from one image to another, placing them moved by the offset.
void CopyPixels(const QImage& from, QImage& to, const QRegion& pixels, const QPoint& offset)
{
    const int bytes = from.depth() / 8;
    for (const QRect& r : pixels)
    {
        const QRect source = r & from.rect();
        const QRect target = source.translated(offset) & to.rect();
        if (target.isEmpty())
            continue;
        // Going back by the offset skips in the source what was cut off in the target. Source
        // columns 0 to 9 moved by -4 fill target columns 0 to 5, and reading then starts at source
        // column 4.
        const QPoint start = target.topLeft() - offset;
        for (int y = 0; y < target.height(); ++y)
            std::memcpy(to.scanLine(target.top() + y) +
                            static_cast<std::ptrdiff_t>(target.left()) * bytes,
                        from.constScanLine(start.y() + y) +
                            static_cast<std::ptrdiff_t>(start.x()) * bytes,
                        static_cast<std::size_t>(target.width()) * bytes);
    }
}

// The pixels of an image that an area in the coordinates of a picture at the origin covers.
QRect PixelsOf(const QImage& image, const QRect& area, const QPoint& origin)
{
    // At ratio 2 with origin (8, 5), an area at (10, 5) of 20 by 4 becomes pixels at (4, 0) of 40
    // by 8. The ratio is cut to a whole number, so the result is exact just for images that pass
    // MovesByWholePixels.
    const int scale = static_cast<int>(image.devicePixelRatio());
    return QRect((area.left() - origin.x()) * scale, (area.top() - origin.y()) * scale,
                 area.width() * scale, area.height() * scale);
}

// 32-bit images with a whole device pixel ratio move by whole pixels.
bool MovesByWholePixels(const QImage& image)
{
    const qreal ratio = image.devicePixelRatio();
    // A ratio of 2.0 passes, while 1.5 fails because its whole part is 1. The depth test matters
    // to code that counts 4 bytes per pixel.
    return image.depth() == 32 && ratio >= 1.0 && static_cast<int>(ratio) == ratio;
}

// The image a painter draws into, when the screen's composite can stand on that image's own
// pixels instead of being copied there: an image of the background's kind and ratio, drawn
// into without clip, opacity or another composition, moved by whole units only, with the
// screen's area inside it. pixels receives that area in the image's pixels.
QImage* CompositeTarget(QPainter* dc, const QImage& background, const QRect& area, QRect* pixels)
{
    QPaintDevice* device = dc->device();
    if (!device || device->devType() != QInternal::Image || dc->hasClipping() ||
        dc->opacity() != 1.0 || dc->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != background.format() || !MovesByWholePixels(*image) ||
        image->devicePixelRatio() != background.devicePixelRatio())
        return nullptr;
    const QTransform& t = dc->worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return nullptr;
    // A painter moved by (-200, -50) shows the point (200, 50) at the image's top left, so the
    // origin is the negated shift.
    const QPoint origin(-static_cast<int>(t.dx()), -static_cast<int>(t.dy()));
    *pixels = PixelsOf(*image, area, origin);
    if (pixels->size() != background.size() || !image->rect().contains(*pixels))
        return nullptr;
    return image;
}

} // namespace

// Gets both buffers ready and leaves the drawing to PaintFromBuffers. The background is made when
// missing and kept until something drops it. If it cannot be made, the holders are painted
// straight onto the DC.
int CScreenMgr::Paint(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    const int w = m_rect.Width();
    const int h = m_rect.Height();
    if (!m_background)
    {
        m_background = std::make_unique<CDoubleBuffer>();
        bool drawn = false;
        if (m_background->Create(dc->device(), nullptr, w, h))
        {
            m_background->Image().fill(Qt::black);
            QPainter painter(&m_background->Image());
            // Controls draw in the coordinates of the screen's parent, so the shift brings the
            // corner of m_rect to the buffer's first pixel.
            painter.translate(-m_rect.left, -m_rect.top);
            drawn = DrawStatic(&painter) != 0;
        }
        if (!drawn)
            m_background.reset();
    }
    // Into an off-screen image like the background, the composite is that image's own part
    // of the screen: the copy to the DC is then already made.
    QRect pixels;
    QImage* target = m_background ? CompositeTarget(dc, m_background->Image(),
                                                    QRect(m_rect.left, m_rect.top, w, h), &pixels)
                                  : nullptr;
    if (target)
    {
        if (!m_composite)
            m_composite = std::make_unique<CDoubleBuffer>();
        m_composite->UsePixelsOf(*target, pixels);
    }
    else if (!m_composite || !m_composite->HasBitmap() || m_composite->UsesOtherPixels() ||
             (m_background && m_composite->Image().size() != m_background->Image().size()))
    {
        // A buffer that last stood on another image's pixels is not reused as a buffer of its own,
        // and one whose size differs from the background's cannot take the copy in place.
        m_composite = std::make_unique<CDoubleBuffer>();
        if (!m_composite->Create(dc->device(), nullptr, w, h))
        {
            m_composite.reset();
            // With both gone, PaintFromBuffers takes its direct path, and the next Paint tries to
            // make them again.
            m_background.reset();
        }
    }
    return PaintFromBuffers(dc);
}

int CScreenMgr::PaintFromBuffers(QPainter* dc)
{
    if (m_background && m_composite)
    {
        // Into the composite's own pixels: a fresh copy of a window-sized picture at every
        // paint costs more than the copy itself.
        QImage& composite = m_composite->Image();
        const QImage& background = m_background->Image();
        // Pixels can be copied in place just when size, format and ratio agree. Otherwise the
        // assignment takes over the whole image with these properties.
        if (composite.size() == background.size() && composite.format() == background.format() &&
            composite.devicePixelRatio() == background.devicePixelRatio())
            CopyPixels(background, composite, QRegion(background.rect()), QPoint());
        else
            composite = background;
        {
            // The inner block ends this painter before the pixels are copied out or released.
            QPainter painter(&m_composite->Image());
            painter.translate(-m_rect.left, -m_rect.top);
            DrawDynamic(&painter);
        }
        if (m_composite->UsesOtherPixels())
            m_composite->Release(); // the pixels are the DC's: nothing to copy, nothing kept
        else
            m_composite->CopyTo(*dc, m_rect.left, m_rect.top);
        // PaintChanged goes on from this picture if it is given the same device and nothing was
        // invalidated in between; these two members let it tell.
        m_compositeCurrent = true;
        m_paintedDevice = dc->device();
        return 1;
    }
    // Direct path without buffers: a holder that fails does not keep the others from being
    // painted, but the result becomes 0.
    int result = 1;
    for (auto& holder : m_holders)
        if (holder && !holder->Paint(dc))
            result = 0;
    return result;
}


// Updates a surface by shifting curve areas left and redrawing the dirty parts. On return, moved
// lists the shifts and changed the region drawn after them; together they describe the whole
// update. After a complete paint, changed is the whole screen and moved is empty. Both are cleared
// even when 0 is returned.
int CScreenMgr::PaintChanged(QImage* surface, QRegion* changed,
                             std::vector<VisualUpdatePlan::Scroll>* moved)
{
    if (changed)
        *changed = QRegion();
    if (moved)
        moved->clear();
    if (!surface || surface->isNull() || !m_rect.HasArea())
        return 0;
    const QRect whole(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
    // Only a surface that the last complete paint went to shows what the controls drew last.
    if (!m_background || !m_composite || !m_compositeCurrent || m_paintedDevice != surface)
    {
        QPainter dc(surface);
        const int result = Paint(&dc);
        if (changed && result)
            *changed = whole;
        return result;
    }

    VisualUpdatePlan plan;
    for (auto& holder : m_holders)
        if (holder)
            holder->PlanUpdate(&plan);

    // The surface shows the last complete paint with the refreshes since: it is brought up to
    // date itself (the composite is made again by the next complete paint). Each curve area
    // moves once; areas that would move differently are drawn again instead, and so are areas
    // over a background that differs from column to column.
    const QImage& background = m_background->Image();
    // The surface uses the screen's coordinates directly, hence the empty origin. The screen has
    // to lie inside it completely, because MoveLeft does not clip.
    const bool canMove = MovesByWholePixels(*surface) &&
                         surface->devicePixelRatio() == background.devicePixelRatio() &&
                         surface->rect().contains(PixelsOf(*surface, whole, QPoint()));
    std::vector<VisualUpdatePlan::Scroll> moves;
    for (const VisualUpdatePlan::Scroll& s : plan.scrolls)
    {
        const QRect area = s.area & whole;
        if (area.isEmpty() || s.columns <= 0)
            continue;
        // Two controls asking for the same area and shift are served by one move: twice 3 columns
        // still moves 3, not 6. If areas overlap otherwise, both become dirty; an earlier move
        // stays in the list, but its area is drawn afresh afterwards.
        bool same = false;
        bool conflict = false;
        for (const VisualUpdatePlan::Scroll& m : moves)
        {
            if (m.area == area && m.columns == s.columns)
                same = true;
            else if (m.area.intersects(area))
            {
                conflict = true;
                plan.dirty += m.area;
            }
        }
        if (same)
            continue;
        // A shift as wide as the area or wider leaves no pixels to keep and would break the byte
        // count in MoveLeft.
        if (conflict || !canMove || s.columns >= area.width() || !IsMovable(area))
            plan.dirty += area;
        else
            moves.push_back({area, s.columns});
    }
    // Columns are counted in the screen's units: at ratio 2, a shift of 3 columns moves 6 pixels.
    // The shifts run before the dirty parts are drawn, as they would otherwise displace fresh
    // pixels.
    const int scale = static_cast<int>(surface->devicePixelRatio());
    for (const VisualUpdatePlan::Scroll& m : moves)
        MoveLeft(*surface, PixelsOf(*surface, m.area, QPoint()), m.columns * scale);

    const QRegion dirty = plan.dirty & whole;
    if (!dirty.isEmpty())
    {
        // The static picture back under the dirty parts.
        const QPoint origin(m_rect.left, m_rect.top);
        // Raw copying needs equal formats besides the equal ratios and the position inside the
        // surface that canMove stands for. In other cases the painter restores the background.
        const bool alike = background.format() == surface->format() && canMove;
        if (alike)
        {
            QRegion pixels;
            for (const QRect& r : dirty)
                pixels += PixelsOf(background, r, origin);
            // The background's first pixel is the screen's corner. With the corner at (10, 20) and
            // ratio 2, its pixels land 40 rows lower and 20 columns further right.
            CopyPixels(background, *surface, pixels, origin * scale);
        }
        QPainter painter(surface);
        if (!alike)
        {
            painter.setClipRegion(dirty);
            // Source mode replaces the old pixels instead of blending with them; the normal mode
            // has to be back before the controls draw.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(origin, background);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // Every control that reaches into the dirty parts draws again there, in the order of a
        // complete paint; each is clipped to its own share of them.
        std::vector<std::pair<CScreenCtrl*, QRegion>> reached;
        for (auto& holder : m_holders)
        {
            if (!holder)
                continue;
            const VisRect r = holder->Rect();
            QRegion share = dirty & QRect(r.left, r.top, r.Width(), r.Height());
            if (!share.isEmpty())
                reached.emplace_back(holder.get(), std::move(share));
        }
        for (auto& [holder, share] : reached)
        {
            painter.setClipRegion(share);
            holder->DrawDynamic(&painter);
        }
        // Overlays wait until all reached controls have drawn their changing parts, as in
        // DrawDynamic, so that no curve covers a neighbour's overlay.
        for (auto& [holder, share] : reached)
        {
            painter.setClipRegion(share);
            holder->DrawOverlay(&painter);
        }
    }
    if (changed)
        *changed = dirty;
    if (moved)
        *moved = std::move(moves);
    return 1;
}

// Shifting an area moves the background along with the curve, which goes unnoticed just where each
// pixel row has one colour throughout. Horizontal lines pass, a vertical line or a picture does
// not. The answer is kept per area until FreeBackgroundBuffer, so the pixels are compared once.
// Needs m_background.
bool CScreenMgr::IsMovable(const QRect& area)
{
    for (const auto& [known, movable] : m_movable)
        if (known == area)
            return movable;
    const QImage& image = m_background->Image();
    const QRect pixels = PixelsOf(image, area, QPoint(m_rect.left, m_rect.top));
    bool movable = MovesByWholePixels(image) && image.rect().contains(pixels);
    // Testing movable first keeps an area outside the image, or an image of another depth, from
    // being read as QRgb.
    for (int y = pixels.top(); movable && y <= pixels.bottom(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = pixels.left() + 1; x <= pixels.right(); ++x)
            if (line[x] != line[pixels.left()])
            {
                movable = false;
                break;
            }
    }
    m_movable.emplace_back(area, movable);
    return movable;
}

int CScreenMgr::DrawStatic(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    // The dashboard picture is stretched over the whole screen and comes first, so that the
    // holders' static parts lie on top of it.
    if (m_screenType == kScreenTypeDashboard && !m_dashboardImage.isNull())
        dc->drawImage(QRect(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height()),
                      m_dashboardImage);
    for (auto& holder : m_holders)
        if (holder)
            holder->DrawStatic(dc);
    return 1;
}

// Draws in two passes, the changing parts of all holders and then their overlays, so that overlays
// end up on top. A failing holder does not stop the rest; the result reports it as 0.
int CScreenMgr::DrawDynamic(QPainter* dc)
{
    if (!dc)
        return 0;
    bool ok = true;
    for (auto& holder : m_holders)
        if (holder && !holder->DrawDynamic(dc))
            ok = false;
    for (auto& holder : m_holders)
        if (holder && !holder->DrawOverlay(dc))
            ok = false;
    return ok ? 1 : 0;
}

int CScreenMgr::SetBounds(int x, int y, int width, int height)
{
    // Has to come before the layout, which works from m_rect. The result is the layout's, so a
    // screen without controls returns 0.
    CVisualsBase::SetBounds(x, y, width, height);
    return RecalcLayout();
}

int CScreenMgr::TrackCursor(int keyFlags, int x, int y)
{
    // The children are given the cursor members and not the arguments, so the base call has to
    // come first.
    const int base = CVisualsBase::TrackCursor(keyFlags, x, y);
    const int children = ForEachChild(kChildTrackCursor, 1);
    return base && children ? 1 : 0;
}

int CScreenMgr::SetFirstRow(int row)
{
    // Rows from 0 to GetRowCount() - 1 are accepted. A refused row leaves the screen and its
    // holders where they were.
    if (!m_sampleTable || row < 0 ||
        static_cast<std::uint32_t>(row) >= m_sampleTable->GetRowCount())
        return 0;
    CVisualsBase::SetFirstRow(row);
    return ForEachChild(kChildSetFirstRow, 1);
}

// Runs one operation on the holders in order, taking its arguments from the members, which have to
// be set beforehand. Returns 0 just when a holder fails and goOnAfterFailure is 0; an unknown
// operation ends with 1 and does nothing.
int CScreenMgr::ForEachChild(int operation, int goOnAfterFailure)
{
    for (int i = 0; i < HolderCount(); ++i)
    {
        CScreenCtrl* holder = Holder(i);
        if (!holder)
            continue;
        int r = 1;
        switch (operation)
        {
        case kChildAttach:
            r = holder->Attach(m_view, m_logHolder, m_sampleTable, m_markerList, m_labelPlacer);
            break;
        case kChildPaint:
            r = holder->Paint(ViewDC());
            break;
        case kChildDrawStatic:
            r = holder->DrawStatic(ViewDC());
            break;
        case kChildDrawDynamic:
            r = holder->DrawDynamic(ViewDC());
            break;
        case kChildDrawOverlay:
            r = holder->DrawOverlay(ViewDC());
            break;
        case kChildSetBounds:
            r = holder->SetBounds(m_x, m_y, m_width, m_height);
            break;
        case kChildTrackCursor:
            r = holder->TrackCursor(m_cursorFlags, m_cursorX, m_cursorY);
            break;
        case kChildSetFirstRow:
            r = holder->SetFirstRow(m_firstRow);
            break;
        case kChildToggleUnits:
            // Goes by index and not by holder, because the toggle also changes the control's
            // record.
            r = ToggleControlUnits(i);
            break;
        default:
            return 1;
        }
        if (!r && !goOnAfterFailure)
            return 0;
    }
    return 1;
}

int CScreenMgr::RowFromPoint(int x, int* row)
{
    // The first holder that can turn x into a row answers, and those after it are not asked.
    for (auto& holder : m_holders)
        if (holder && holder->RowFromPoint(x, row))
            return 1;
    return 0;
}

// A hit on a button pad ends the search at once, ahead of other hits found before. Without one the
// last holder hit wins, which is also the one drawn last: if holders 0 and 2 both report a hit,
// the index is 2. Either output pointer may be null.
int CScreenMgr::HitTestControls(int* code, int* index, int x, int y)
{
    if (code)
        *code = kHitNothing;
    if (index)
        *index = -1;
    bool found = false;
    for (int i = 0; i < HolderCount(); ++i)
    {
        CScreenCtrl* holder = Holder(i);
        if (!holder)
            continue;
        const int hit = holder->HitTest(x, y);
        int isPad = 0;
        IsButtonPadCode(hit, &isPad);
        if (isPad)
        {
            if (code)
                *code = hit;
            if (index)
                *index = i;
            return 1;
        }
        if (hit != kHitNothing)
        {
            if (code)
                *code = hit;
            if (index)
                *index = i;
            found = true;
        }
    }
    return found ? 1 : 0;
}
