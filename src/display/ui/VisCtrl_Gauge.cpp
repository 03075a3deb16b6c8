/*
 * Draws a round gauge for one recorded channel: a dial face, a needle, button pads and an inverted
 * disc while a warning flashes. SetConfig picks the scale from the record's unit and range,
 * SetBounds gives both renderers their pixel size, and painting then runs DrawStatic before
 * DrawDynamic so that the needle lands on the face. For boost units a second renderer is linked to
 * the first and adds a vacuum scale to the same face; negative values are then shown on it.
 * DrawDynamic remembers what it drew, and PlanUpdate compares the current value with that to
 * repaint only the needle's pixels.
 */
#include "display/ui/VisCtrl_Gauge.h"

#include "common/Utf.h"
#include "display/DisplaySampleTable.h"
#include "display/GaugePresets.h"
#include "logdata/FileStructRenderDetail.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace
{

// Gives 0 when there is no record or range; SetConfig passes the result on to choose the preset
// and its variant.
float RangeMaximum(const CFileStruct_RenderDetailRecord* record)
{
    return record && record->Range() ? record->Range()->Max() : 0.0f;
}

// A unit without a preset scale shows the signal's own range in ten steps.
void ApplyRecordRange(CGaugeRenderer& r, const CFileStruct_RenderDetailRecord* record)
{
    if (!record || !record->Range())
        return;
    const float lo = record->Range()->Min();
    const float hi = record->Range()->Max();
    // Written as !(lo < hi) so that equal and inverted limits are both turned away. The difference
    // is tested as well because two finite floats of opposite sign can overflow when subtracted.
    // On a refusal the renderer keeps the scale it already had.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi) || !std::isfinite(hi - lo))
        return;
    r.minimum = lo;
    r.maximum = hi;
    r.majorStep = (hi - lo) / 10.0f;
    // The decimals follow the step: 0 to 50 gives step 5 and the empty format, which means "%.0f";
    // 0 to 5 gives 0.5 and "%.1f"; 0 to 0.5 gives 0.05 and "%.2f".
    r.labelFormat = r.majorStep >= 1.0f ? "" : (r.majorStep >= 0.1f ? "%.1f" : "%.2f");
}

} // namespace

CVisCtrl_Gauge::CVisCtrl_Gauge(const QImage* faceImage)
{
    SetCursorTracking(true);
    // -1 means that no cursor position is set, so CurrentValue reads at m_liveOffset.
    m_cursorOffset = -1;
    const bool hasFace = faceImage && !faceImage->isNull();
    const QImage* face = hasFace ? faceImage : nullptr;
    m_primary = std::make_unique<CGaugeRenderer>(face);
    m_secondary = std::make_unique<CGaugeRenderer>(face);
    for (CGaugeRenderer* r : {m_primary.get(), m_secondary.get()})
    {
        r->renderOnDraw = 1;
        // With a face picture the scale is drawn at 72 percent of its design size; a null image
        // counts as no picture.
        r->SetScale(hasFace ? 0.72f : 1.0f);
    }
}

CVisCtrl_Gauge::~CVisCtrl_Gauge()
{
    // The secondary only borrows from the primary; let go before either goes.
    m_secondary->SetLinked(nullptr);
    m_primary.reset();
    m_secondary.reset();
    LeaveChannel();
    CVisCtrl_Gauge::DeleteGdiObjects();
}

int CVisCtrl_Gauge::GaugePresetForUnit(int unitCode)
{
    return GetGaugePresetForUnit(unitCode);
}

int CVisCtrl_Gauge::GaugeUnitSubcode(int unitCode)
{
    return GetGaugeSubcodeForUnit(unitCode);
}

// The link is tested as well as the subcode because SetConfig links the secondary only for
// variants 0 and 1.
bool CVisCtrl_Gauge::HasVacuumScale() const
{
    return IsGaugeBoostSubcode(m_primary->subcode) && m_secondary->Linked() == m_primary.get();
}

int CVisCtrl_Gauge::SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId)
{
    m_drawn = false;
    DeleteGdiObjects();
    // Kept aside because the member is cleared before the base class takes the new record, while
    // TakeChannel still needs the old index.
    const int previous = m_cacheIndex;
    m_cacheIndex = -1;
    CVisualsBase::SetConfig(record, parameterId);

    TakeChannel(previous);

    const int unit = record ? record->UnitCode() : 0;
    const float rangeMax = RangeMaximum(record);
    const std::string name = record ? Utf16ToUtf8(record->ShortName()) : std::string();
    CGaugeRenderer& p = *m_primary;
    // Subcode and preset must be set before the calls below: the variant is chosen from both.
    p.subcode = GaugeUnitSubcode(unit);
    p.preset = GetGaugeUserPreset(GaugePresetForUnit(unit), rangeMax, name);
    p.ApplyColorPreset();
    const int variant = GetGaugeVariant(p.preset, p.subcode, rangeMax);
    if (!p.ApplyScalePreset(variant))
        ApplyRecordRange(p, record);

    CGaugeRenderer& s = *m_secondary;
    if (IsGaugeBoostSubcode(p.subcode) && (variant == 0 || variant == 1))
    {
        // A psi boost scale is paired with inHg for vacuum, the other boost units with mmHg.
        s.subcode = p.subcode == kGaugeSubcodePsi ? kGaugeSubcodeInHg : kGaugeSubcodeMmHg;
        s.preset = kGaugePresetVacuum;
        s.ApplyColorPreset();
        s.ApplyScalePreset(variant);
        s.SetLinked(&p);
    }
    else
    {
        s.SetLinked(nullptr);
    }
    if (!IsGaugeBoostSubcode(p.subcode) && p.preset != kGaugePresetEgt)
        p.captions[1] = name;
    // 0 means no channel index yet; DrawDynamic and PlanUpdate try JoinChannel again while it is
    // -1.
    return m_cacheIndex != -1 ? 1 : 0;
}

int CVisCtrl_Gauge::SetBounds(int x, int y, int width, int height)
{
    m_drawn = false;
    CVisualsBase::SetBounds(x, y, width, height);
    // An empty size leaves the renderers with their previous layout.
    if (width == 0 || height == 0)
        return 1;
    for (CGaugeRenderer* r : {m_primary.get(), m_secondary.get()})
    {
        r->width = width;
        r->height = height;
        r->RecalcLayout();
        r->UpdateFont();
        r->renderState = 2;
    }
    CalcReadoutLayout(width - 25, height - 3, &m_panelWidth);
    m_buttonPad.Place(m_rect.right, m_rect.top, height - 3);
    // Uses the panel width that CalcReadoutLayout has just written, so it must come after that
    // call.
    m_liveOffset = m_rect.right - m_panelWidth - m_border;
    return 1;
}

int CVisCtrl_Gauge::CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate)
{
    if (recreate)
        DeleteGdiObjects();
    if (!CVisualsBase::CreateGdiObjects(record, false))
        return 0;
    // An existing pen is kept, so a changed record colour shows only after DeleteGdiObjects, which
    // SetConfig calls.
    if (!m_padPen)
        m_padPen = std::make_unique<QColor>(ColorFromRecord(record->Colors(0)));
    m_border = record->PenWidth(1);
    return 1;
}

int CVisCtrl_Gauge::DeleteGdiObjects()
{
    m_drawn = false;
    CVisualsBase::DeleteGdiObjects();
    m_padPen.reset();
    return 1;
}

int CVisCtrl_Gauge::Paint(QPainter* dc)
{
    DrawStatic(dc);
    DrawDynamic(dc);
    return 1;
}

int CVisCtrl_Gauge::DrawStatic(QPainter* dc)
{
    if (!dc || !m_rect.HasArea() || !CreateGdiObjects(m_renderDetail, false))
        return 0;
    const float cx = static_cast<float>(m_rect.left + m_rect.Width() / 2);
    const float cy = static_cast<float>(m_rect.top + m_rect.Height() / 2);
    // A fresh primary face loses the vacuum scale painted into it: paint that again too.
    const int primaryState = m_primary->renderState;
    m_primary->DrawFace(*dc, cx, cy);
    if (HasVacuumScale())
    {
        if (primaryState != 0 && m_secondary->renderState == 0)
            m_secondary->renderState = primaryState;
        m_secondary->DrawFace(*dc, cx, cy);
    }
    m_buttonPad.Draw(m_padPen.get(), dc);
    return 1;
}

// Falls back to the primary scale's minimum when there is no channel or table, or when the read
// fails. The row is clamped to the table: with 100 rows, row 120 becomes 99 and row -5 becomes 0.
float CVisCtrl_Gauge::CurrentValue() const
{
    float value = m_primary->minimum;
    if (m_cacheIndex != -1 && m_sampleTable)
    {
        const std::int64_t rows = m_sampleTable->GetRowCount();
        std::int64_t row = static_cast<std::int64_t>(m_firstRow) +
                           (m_cursorOffset != -1 ? m_cursorOffset : m_liveOffset);
        if (row >= rows)
            row = rows > 0 ? rows - 1 : 0;
        if (row < 0)
            row = 0;
        float v = 0.0f;
        if (m_sampleTable->GetChannelValueAt(m_cacheIndex, &v, static_cast<std::uint32_t>(row)))
            value = v;
    }
    return value;
}

// Zero, and NaN too, stays on the primary, since only a value below zero passes the comparison.
CGaugeRenderer& CVisCtrl_Gauge::NeedleRenderer(float value) const
{
    return HasVacuumScale() && value < 0.0f ? *m_secondary : *m_primary;
}

int CVisCtrl_Gauge::DrawDynamic(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    if (m_cacheIndex == -1)
        m_cacheIndex = JoinChannel();
    const float value = CurrentValue();
    if (!CreateGdiObjects(m_renderDetail, false))
        return 0;
    m_shownValue = value;
    const float cx = static_cast<float>(m_rect.left + m_rect.Width() / 2);
    const float cy = static_cast<float>(m_rect.top + m_rect.Height() / 2);
    CGaugeRenderer& needle = NeedleRenderer(value);
    needle.DrawNeedle(*dc, cx, cy, value);
    const bool flashing = IsWarningFlashing();
    if (flashing)
        Highlight(dc, m_panelWidth);
    // This snapshot is what PlanUpdate compares against, so it must describe exactly the needle
    // just painted.
    m_drawn = true;
    m_drawnFlashing = flashing;
    m_drawnRenderer = &needle;
    m_drawnAngle = needle.NeedleAngle(value);
    m_drawnNeedle = needle.NeedleBounds(cx, cy, value);
    return 1;
}

int CVisCtrl_Gauge::PlanUpdate(VisualUpdatePlan* plan)
{
    if (!plan || !m_rect.HasArea())
        return 1;
    if (m_cacheIndex == -1)
        m_cacheIndex = JoinChannel();
    // A warning that starts or stops flashing inverts the dial.
    if (!m_drawn || IsWarningFlashing() != m_drawnFlashing)
        return CVisualsBase::PlanUpdate(plan);
    // The needle moves in whole degrees: the same angle on the same scale is the same picture.
    const float value = CurrentValue();
    const CGaugeRenderer& needle = NeedleRenderer(value);
    if (&needle == m_drawnRenderer && needle.NeedleAngle(value) == m_drawnAngle)
        return 1;
    const float cx = static_cast<float>(m_rect.left + m_rect.Width() / 2);
    const float cy = static_cast<float>(m_rect.top + m_rect.Height() / 2);
    // Both areas are needed: the old one to wipe the previous needle, the new one to show the
    // next.
    plan->dirty += m_drawnNeedle;
    plan->dirty += needle.NeedleBounds(cx, cy, value);
    return 1;
}

int CVisCtrl_Gauge::TrackCursor(int keyFlags, int x, int y)
{
    if (!CVisualsBase::TrackCursor(keyFlags, x, y))
        return 0;
    if (m_tracking && m_cacheIndex != -1)
    {
        // A painter that was already open belongs to the caller; only one acquired here is
        // released below.
        const bool own = ViewDC() == nullptr;
        QPainter* dc = own ? AcquireViewDC() : ViewDC();
        m_cursorOffset = x - m_border;
        // Right of the live position the gauge shows the live value. With right edge 400, panel
        // 100 and border 2 the limit is 298, so x = 301 gives 299 and falls back to -1.
        if (m_cursorOffset > m_rect.right - m_panelWidth - m_border)
            m_cursorOffset = -1;
        if (dc)
            Paint(dc);
        // The cursor position holds for this one paint only; later paints show the live value
        // again.
        m_cursorOffset = -1;
        if (own && dc)
            ReleaseViewDC();
    }
    return 1;
}

// Pads are tested first, so they win where they overlap the dial.
int CVisCtrl_Gauge::HitTest(int x, int y)
{
    const int pad = m_buttonPad.HitTest(x, y);
    if (pad >= kHitPadAdd && pad <= kHitPadOverlayOff)
        return pad;
    if (x < m_rect.left || x >= m_rect.right || y < m_rect.top || y >= m_rect.bottom)
        return kHitNothing;
    const int d = std::min(m_primary->renderedWidth, m_primary->renderedHeight);
    const double dx = x - (m_rect.left + m_rect.Width() / 2);
    const double dy = y - (m_rect.top + m_rect.Height() / 2);
    const int distance = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    // The radius is slightly less than half the smaller side: 300 pixels give (300 - 10) / 2 =
    // 145. Before the first render the sizes are -1 and the dial cannot be hit.
    if (d > 0 && distance <= (d - d / 30) / 2)
        return kHitGaugeDial;
    return IsInReadoutBand(x, m_border, m_panelWidth) ? kHitReadout : kHitGaugeOutside;
}

int CVisCtrl_Gauge::Highlight(QPainter* dc, int)
{
    if (!dc)
        return 1;
    // The inset comes from the width alone and is used on all four sides: 180 wide gives 20, so a
    // height of 40 or less leaves nothing to invert.
    const int inset = m_rect.Width() / 9;
    const QRect r(m_rect.left + inset, m_rect.top + inset, m_rect.Width() - 2 * inset,
                  m_rect.Height() - 2 * inset);
    if (r.width() <= 0 || r.height() <= 0)
        return 1;
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(r));
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    // Inverts the pixels already there, whatever the fill colour, so it has to run after face and
    // needle are drawn; a second pass would undo it.
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    dc->fillPath(ellipse, Qt::black);
    dc->restore();
    return 1;
}
