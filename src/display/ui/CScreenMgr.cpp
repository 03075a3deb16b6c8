#include "display/ui/CScreenMgr.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "display/DisplaySampleTable.h"
#include "display/ScreenLayout.h"
#include "display/ui/CVisCtrl_Plot.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructScreen.h"
#include "logdata/LogFileHolder.h"

namespace
{
// Control types above this are not written into a record.
constexpr int kHighestStoredType = 24;

bool IsPlotType(int type)
{
    return type == kControlTypePlot || type == kControlTypeOverlaidPlot;
}
} // namespace

CScreenMgr::CScreenMgr() = default;

CScreenMgr::~CScreenMgr()
{
    CScreenMgr::Reset();
}

void CScreenMgr::SetSharedImages(const QImage& gaugeFace, const QImage& dashboard)
{
    m_gaugeFace = gaugeFace;
    m_sharedDashboard = dashboard;
    if (m_screenType == kScreenTypeDashboard)
        m_dashboardImage = m_sharedDashboard;
    FreeBackgroundBuffer();
}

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

int CScreenMgr::LayoutTypeAt(int index) const
{
    if (const CFileStruct_VisCtrlRecord* record = RecordAt(index))
        return record->ControlType();
    const CScreenCtrl* holder = Holder(index);
    return holder ? holder->Type() : 0;
}

void CScreenMgr::DeleteAllControls()
{
    m_currentHolder = nullptr;
    m_holders.clear();
}

void CScreenMgr::FreeBackgroundBuffer()
{
    m_background.reset();
}

int CScreenMgr::Reset()
{
    DeleteAllControls();
    m_screenType = 0;
    m_screenRecord = nullptr;
    m_background.reset();
    m_composite.reset();
    m_dashboardImage = QImage();
    return CVisualsBase::Reset();
}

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
    const std::uint32_t count =
        std::min<std::uint32_t>(record->ControlCount(), static_cast<std::uint32_t>(kMaxControls));
    for (std::uint32_t i = 0; i < count; ++i)
        m_holders.push_back(std::make_unique<CScreenCtrl>(&m_gaugeFace));
    ForEachChild(kChildAttach, 1);
    return 1;
}

int CScreenMgr::LoadControls()
{
    int plotBorder = -1;
    for (int i = 0; i < HolderCount(); ++i)
    {
        CScreenCtrl* holder = Holder(i);
        CFileStruct_VisCtrlRecord* record = RecordAt(i);
        if (!holder || !record)
            return 0;
        const int type = record->ControlType();

        int parameterId = -1;
        VisCtrlParameterItem item;
        if (record->GetItem(0, &item))
            parameterId = item.parameterId;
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
    FreeBackgroundBuffer();
    if (m_screenType == kScreenTypePlot)
        return LayoutPlotScreen();
    if (m_screenType == kScreenTypeDashboard)
        return LayoutDashboard();
    return 0;
}

int CScreenMgr::RecalcLayoutAndRedraw()
{
    RecalcLayout();
    Invalidate();
    return 1;
}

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

int CScreenMgr::StoreControlConfig(CScreenCtrl* holder, CFileStruct_VisCtrlRecord* record)
{
    if (!holder || !record)
        return 0;
    FreeBackgroundBuffer();
    m_currentHolder = holder;
    if (holder->Type() <= kHighestStoredType)
        record->SetControlType(holder->Type());
    record->SetRenderDetail(holder->RenderDetail());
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
        if (typeId != kControlTypeOverlaidPlot)
        {
            record->SetOverlayIndex(0);
            record->SetOverlayCount(0);
        }
    }
    holder->SetType(typeId);
    if (IsPlotType(typeId))
    {
        int border = -1;
        for (const auto& other : m_holders)
            if (other && IsPlotType(other->Type()) && other->RenderDetail())
                border = other->RenderDetail()->PenWidth(1);
        if (border >= 0 && holder->RenderDetail())
            holder->RenderDetail()->SetPenWidth(1, static_cast<std::int8_t>(border));
    }
    Invalidate();
    return 1;
}

int CScreenMgr::SetAllControlsType(int typeId)
{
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
    FreeBackgroundBuffer();
    RecalcLayout();
    Invalidate();
    return 1;
}

int CScreenMgr::SetWarningsSuppressed(int flag)
{
    for (auto& holder : m_holders)
    {
        if (!holder)
            continue;
        holder->Warnings().suppressed = flag;
        if (CVisualsBase* control = holder->Control())
            control->Warnings().suppressed = flag;
    }
    return 1;
}

int CScreenMgr::Paint(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    const int w = m_rect.Width();
    const int h = m_rect.Height();
    if (!m_background || !m_composite)
    {
        if (!m_background)
        {
            m_background = std::make_unique<CDoubleBuffer>();
            bool drawn = false;
            if (m_background->Create(dc->device(), nullptr, w, h))
            {
                m_background->Image().fill(Qt::black);
                QPainter painter(&m_background->Image());
                painter.translate(-m_rect.left, -m_rect.top);
                drawn = DrawStatic(&painter) != 0;
            }
            if (!drawn)
                m_background.reset();
        }
        m_composite = std::make_unique<CDoubleBuffer>();
        if (!m_composite->Create(dc->device(), nullptr, w, h))
        {
            m_composite.reset();
            m_background.reset();
        }
    }
    return PaintFromBuffers(dc);
}

int CScreenMgr::PaintFromBuffers(QPainter* dc)
{
    if (m_background && m_composite)
    {
        m_composite->Image() = m_background->Image();
        {
            QPainter painter(&m_composite->Image());
            painter.translate(-m_rect.left, -m_rect.top);
            DrawDynamic(&painter);
        }
        m_composite->CopyTo(*dc, m_rect.left, m_rect.top);
        return 1;
    }
    int result = 1;
    for (auto& holder : m_holders)
        if (holder && !holder->Paint(dc))
            result = 0;
    return result;
}

int CScreenMgr::DrawStatic(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    if (m_screenType == kScreenTypeDashboard && !m_dashboardImage.isNull())
        dc->drawImage(QRect(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height()),
                      m_dashboardImage);
    for (auto& holder : m_holders)
        if (holder)
            holder->DrawStatic(dc);
    return 1;
}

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
    CVisualsBase::SetBounds(x, y, width, height);
    return RecalcLayout();
}

int CScreenMgr::TrackCursor(int keyFlags, int x, int y)
{
    const int base = CVisualsBase::TrackCursor(keyFlags, x, y);
    const int children = ForEachChild(kChildTrackCursor, 1);
    return base && children ? 1 : 0;
}

int CScreenMgr::SetFirstRow(int row)
{
    if (!m_sampleTable || row < 0 ||
        static_cast<std::uint32_t>(row) >= m_sampleTable->GetRowCount())
        return 0;
    CVisualsBase::SetFirstRow(row);
    return ForEachChild(kChildSetFirstRow, 1);
}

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
    for (auto& holder : m_holders)
        if (holder && holder->RowFromPoint(x, row))
            return 1;
    return 0;
}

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
