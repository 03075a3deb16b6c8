/*
 * Puts a replaceable control behind a fixed holder. SetType builds the control through the factory
 * and replays onto it what the base class keeps in the holder. The setters therefore update the
 * base first and the control second, so values given before a control exists reach it later.
 * Drawing and hit tests go straight to the control and fall back to a fixed result without one.
 */
#include "display/ui/CScreenCtrl.h"

#include "display/DisplaySampleTable.h"
#include "display/ScreenLayout.h"
#include "display/ui/CVisCtrl_BarHorizontal.h"
#include "display/ui/CVisCtrl_BarVertical.h"
#include "display/ui/CVisCtrl_Plot.h"
#include "display/ui/CVisCtrl_Text.h"
#include "display/ui/VisCtrl_Gauge.h"
#include "logdata/FileStructRenderDetail.h"
#include "logdata/FileStructScreen.h"

CScreenCtrl::CScreenCtrl(const QImage* gaugeFace) : m_gaugeFace(gaugeFace) {}

CScreenCtrl::~CScreenCtrl()
{
    // Releasing the pointer alone would leave the subscriptions behind, so a sample table that is
    // set must still exist here.
    DeleteControl();
}

void CScreenCtrl::DeleteControl()
{
    if (!m_control)
        return;
    // A control that goes must not stay behind as a subscriber of a cache or a series.
    if (m_sampleTable)
        m_sampleTable->UnsubscribeAll(m_control.get());
    m_control.reset();
}

std::unique_ptr<CVisualsBase> CScreenCtrl::CreateVisualControl(int typeId, const QImage* gaugeFace)
{
    switch (typeId)
    {
    case kVisCtrlText:
        return std::make_unique<CVisCtrl_Text>();
    case kControlTypeBarHorizontal:
        return std::make_unique<CVisCtrl_BarHorizontal>();
    case kVisCtrlVerticalBar:
        return std::make_unique<CVisCtrl_BarVertical>();
    case kControlTypeGauge:
        return std::make_unique<CVisCtrl_Gauge>(gaugeFace);
    // Both ids give the same class, yet SetType compares ids, so going from 11 to 12 still builds
    // a new control.
    case kControlTypePlot:
    case kControlTypeOverlaidPlot:
        return std::make_unique<CVisCtrl_Plot>();
    default:
        // The result is never null, which lets SetType use it without a check.
        return std::make_unique<CVisualsBase>();
    }
}

int CScreenCtrl::SetType(int typeId)
{
    // The type starts at 0 with no control, so the id alone is not enough: a first SetType(0) must
    // still create the plain visual.
    if (m_control && typeId == m_typeId)
        return 1;
    // The warning state travels to the new control: mode, suppression, limits, last band.
    const CVisualWarnings saved = m_control ? m_control->Warnings() : m_warnings;
    // The warnings were copied by value above, because this call destroys the control they came
    // from.
    DeleteControl();
    m_control = CreateVisualControl(typeId, m_gaugeFace);
    m_typeId = typeId;
    // Attach is not forwarded by the holder, so the holder has to be attached before this point
    // for the control to get the pointers.
    m_control->Attach(m_view, m_logHolder, m_sampleTable, m_markerList, m_labelPlacer);
    m_control->SetBounds(m_x, m_y, m_width, m_height);
    m_control->SetFirstRow(m_firstRow);
    m_control->Warnings() = saved;
    if (m_renderDetail)
        m_control->SetConfig(m_renderDetail, m_parameterId);
    return 1;
}

int CScreenCtrl::GetBorderWidth(int* width) const
{
    if (!m_renderDetail)
    {
        if (width)
            *width = 0;
        return 0;
    }
    if (width)
        *width = m_renderDetail->PenWidth(1);
    return 1;
}

int CScreenCtrl::Paint(QPainter* dc)
{
    if (!m_control)
        return 0;
    m_control->Paint(dc);
    return 1;
}

int CScreenCtrl::DrawStatic(QPainter* dc)
{
    if (!m_control)
        return 0;
    m_control->DrawStatic(dc);
    return 1;
}

int CScreenCtrl::DrawDynamic(QPainter* dc)
{
    if (!m_control)
        return 0;
    m_control->DrawDynamic(dc);
    return 1;
}

int CScreenCtrl::DrawOverlay(QPainter* dc)
{
    if (!m_control)
        return 0;
    m_control->DrawOverlay(dc);
    return 1;
}

int CScreenCtrl::PlanUpdate(VisualUpdatePlan* plan)
{
    // Without a control this gives 1, unlike the drawing methods, and leaves the plan untouched.
    return m_control ? m_control->PlanUpdate(plan) : 1;
}

int CScreenCtrl::SetBounds(int x, int y, int width, int height)
{
    CVisualsBase::SetBounds(x, y, width, height);
    // A 0 here means only that no control took the bounds or that it returned 0; the holder has
    // stored them anyway.
    return m_control ? m_control->SetBounds(x, y, width, height) : 0;
}

int CScreenCtrl::TrackCursor(int keyFlags, int x, int y)
{
    // When the base returns 0 the control does not see the cursor at all.
    if (!CVisualsBase::TrackCursor(keyFlags, x, y))
        return 0;
    return m_control ? m_control->TrackCursor(keyFlags, x, y) : 0;
}

int CScreenCtrl::SetFirstRow(int row)
{
    CVisualsBase::SetFirstRow(row);
    return m_control ? m_control->SetFirstRow(row) : 0;
}

int CScreenCtrl::HitTest(int x, int y)
{
    return m_control ? m_control->HitTest(x, y) : kHitNothing;
}

int CScreenCtrl::RowFromPoint(int x, int* row)
{
    return m_control ? m_control->RowFromPoint(x, row) : 0;
}

int CScreenCtrl::DeleteGdiObjects()
{
    CVisualsBase::DeleteGdiObjects();
    return m_control ? m_control->DeleteGdiObjects() : 0;
}

int CScreenCtrl::SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId)
{
    CVisualsBase::SetConfig(record, parameterId);
    return m_control ? m_control->SetConfig(record, parameterId) : 0;
}
