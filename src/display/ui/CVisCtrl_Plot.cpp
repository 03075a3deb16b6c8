/*
 * Draws one logged channel as a curve with one column per row, next to a readout of a single
 * value, and follows the cursor over it. Before drawing, the control joins its channel and then
 * subscribes a point series for its range and height; the sample table supplies the heights, which
 * DrawCurve turns into screen points. Those points and their count then feed the readout, the
 * markers and PlanUpdate, so the curve has to be drawn before them. The dynamic draw also records
 * what it showed, from which PlanUpdate works out the smallest area to scroll and redraw. Several
 * plots may share one rectangle as overlays, each with its own slice for readout and buttons.
 */
#include "display/ui/CVisCtrl_Plot.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <utility>
#include <vector>

#include "common/LabelPlacer.h"
#include "common/NumberFormat.h"
#include "common/Utf.h"
#include "display/DisplaySampleTable.h"
#include "logdata/LogFileHolder.h"

namespace
{

// The device type that carries two sensors and names its signals left and right.
constexpr std::int32_t kDualSensorDeviceType = 11;

} // namespace

// Picks a colour that stands out from the curve's own. The red part is the lowest byte; 0x0000FF
// gives the complement 0xFFFF00. A nearly white colour, with all three parts above 205, would turn
// nearly black, so it gets red instead.
QColor CVisCtrl_Plot::WarningColorFor(std::uint32_t colorRef)
{
    const std::uint32_t r = colorRef & 0xFF;
    const std::uint32_t g = (colorRef >> 8) & 0xFF;
    const std::uint32_t b = (colorRef >> 16) & 0xFF;
    if (r > 205 && g > 205 && b > 205)
        return QColor(255, 0, 0);
    return ColorFromRecord(0xFFFFFFu - (colorRef & 0xFFFFFFu));
}

CVisCtrl_Plot::CVisCtrl_Plot()
{
    ResetState();
}

// The series goes first, because its unsubscribe call still passes m_cacheIndex. The qualified
// call names this class's version outright, as virtual dispatch in a destructor reaches no
// further.
CVisCtrl_Plot::~CVisCtrl_Plot()
{
    LeaveSeries();
    LeaveChannel();
    CVisCtrl_Plot::DeleteGdiObjects();
}

// An index, row or position of -1 stands for "none", since 0 is a valid one for each of them.
void CVisCtrl_Plot::ResetState()
{
    m_tracking = true;
    m_cursorLineX = -1;
    m_shownCursorRow = -1;
    m_seriesIndex = -1;
    m_warningColor = Qt::white;
    m_plotWidth = m_rowsDrawn = m_border = m_halfBorder = m_lineWidth = m_halfLine = 0;
    m_readoutPanelWidth = m_overlayIndex = m_overlayCount = 0;
    m_seriesMinimum = m_seriesMaximum = m_seriesHeight = 0.0f;
    m_points.clear();
}

// Hands back the same range and height that EnsureSeries stored when subscribing, so those fields
// must not change while a series is held. Resetting the index makes a second call do nothing.
void CVisCtrl_Plot::LeaveSeries()
{
    if (m_sampleTable && m_seriesIndex >= 0)
        m_sampleTable->UnsubscribePlotSeries(m_cacheIndex, m_seriesMinimum, m_seriesMaximum,
                                             m_seriesHeight, this, m_seriesIndex);
    m_seriesIndex = -1;
}

// Returns 1 if a channel is held afterwards and 0 if not; in the latter case EnsureChannel tries
// again at the next draw. A null record clears the name and units but leaves the decimals as they
// were.
int CVisCtrl_Plot::SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId)
{
    m_drawn = false;
    // Must come before the base class takes the new record: the series still belongs to the old
    // channel index and range.
    LeaveSeries();
    DeleteGdiObjects();
    CVisualsBase::SetConfig(record, parameterId);

    TakeChannel(m_cacheIndex);

    int comPort = -1;
    int deviceIndex = -1;
    LookupParameterSource(parameterId, &comPort, &deviceIndex);

    m_readout.hasValue = 0;
    m_readout.name = record ? Utf16ToUtf8(record->ShortName()) : std::string();
    m_readout.units = record ? Utf16ToUtf8(record->UnitName()) : std::string();
    if (record)
    {
        m_readout.decimalsNegative = record->DecimalsNegative();
        m_readout.decimalsPositive = record->DecimalsPositive();
    }
    return m_cacheIndex >= 0 ? 1 : 0;
}

// Called before each draw, so it has to be cheap when nothing changed: existing pens are kept,
// while widths and the warning colour are read anew. A changed curve colour therefore reaches the
// pens only after they were deleted, through recreate or SetConfig.
int CVisCtrl_Plot::CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate)
{
    if (recreate)
        DeleteGdiObjects();
    // The base gets false because the objects were already deleted above if that was asked for.
    // The record is read only once this call has succeeded.
    if (!CVisualsBase::CreateGdiObjects(record, false))
        return 0;
    const QColor first = ColorFromRecord(record->Colors(0));
    if (!m_curvePen)
    {
        m_curvePen = std::make_unique<QPen>(first, 1);
        // A cosmetic pen stays one pixel wide under any painter scaling; DrawCurve makes a thicker
        // curve by drawing it twice.
        m_curvePen->setCosmetic(true);
    }
    m_warningColor = WarningColorFor(record->Colors(0));
    if (!m_labelPen)
        m_labelPen = std::make_unique<QPen>(first, 1);
    m_border = record->PenWidth(1);
    m_halfBorder = m_border / 2;
    m_lineWidth = record->PenWidth(0);
    m_halfLine = m_lineWidth / 2;
    // The plot width depends on the border: keep it in step when the border changed after the
    // bounds were given.
    if (m_rect.HasArea())
        m_plotWidth = m_rect.right - m_border - m_rect.left - m_readoutPanelWidth;
    return 1;
}

int CVisCtrl_Plot::DeleteGdiObjects()
{
    m_drawn = false;
    CVisualsBase::DeleteGdiObjects();
    m_labelPen.reset();
    m_curvePen.reset();
    return 1;
}

// Lays out the readout, the buttons and the plot width. With a width or height of 0 the base has
// taken the bounds, but the layout below keeps its former values.
int CVisCtrl_Plot::SetBounds(int x, int y, int width, int height)
{
    m_drawn = false;
    CVisualsBase::SetBounds(x, y, width, height);
    if (width == 0 || height == 0)
        return 1;
    const int L = m_rect.left;
    const int T = m_rect.top;
    const int R = m_rect.right;
    const int B = m_rect.bottom;
    int t = T;
    int b = B;
    // Overlays share the curve area but stack their readouts in equal slices. For top 0, bottom 90
    // and three overlays a slice is 30, so the one with index 1 gets 31 to 61.
    if (m_overlayCount > 0)
    {
        const int slice = (B - T) / m_overlayCount;
        t = T + slice * m_overlayIndex + 1;
        b = t + slice;
    }
    // The 21 columns at the right edge are kept out of the readout's width; the button pad is
    // placed against that edge.
    m_readout.bigSize = CalcReadoutLayout((R - 21) - L, b - t, &m_readoutPanelWidth);
    m_readout.rect = VisRect{R - m_readoutPanelWidth + 1, t + 1, R - 22, b - 2};
    m_readout.buffer.m_Rect = CDoubleBuffer::Rect{0, 0, std::max(0, m_readout.rect.Width()),
                                                  std::max(0, m_readout.rect.Height())};
    if (m_readout.buffer.HasBitmap() && m_readout.buffer.RecreateBitmap())
        m_readout.buffer.Image().fill(Qt::black);
    m_plotWidth = R - m_border - L - m_readoutPanelWidth;
    m_buttonPad.Place(R, t, b - t - 3);
    // A series is subscribed for one height, so a new height gives it up and the next draw
    // subscribes again through EnsureSeries.
    if (m_seriesIndex >= 0 && m_seriesHeight != static_cast<float>(height - 2))
        LeaveSeries();
    return 1;
}

// The rows from m_firstRow on that both exist and fit, one per column: with 100 rows, first row 90
// and a width of 50 it is 10. Negative values are turned away before the casts, which would make
// them huge unsigned numbers.
std::uint32_t CVisCtrl_Plot::GetShownRowCount() const
{
    if (!m_sampleTable || m_plotWidth <= 0 || m_firstRow < 0)
        return 0;
    const std::uint32_t rows = m_sampleTable->GetRowCount();
    const auto first = static_cast<std::uint32_t>(m_firstRow);
    if (first >= rows)
        return 0;
    return std::min(rows - first, static_cast<std::uint32_t>(m_plotWidth));
}

// Inverse of the column placement in DrawCurve: with left 10, border 2 and first row 100, x = 15
// is column 3 and gives row 103. On a miss it returns 0 and leaves *row untouched; row may be
// null.
int CVisCtrl_Plot::RowFromPoint(int x, int* row)
{
    const int k = x - m_rect.left - m_border;
    if (k < 0 || static_cast<std::uint32_t>(k) >= GetShownRowCount())
        return 0;
    if (row)
        *row = m_firstRow + k;
    return 1;
}

// Tried at each draw and plan as long as no channel is held, so a channel that turns up later is
// still picked up.
void CVisCtrl_Plot::EnsureChannel()
{
    if (m_cacheIndex < 0)
        m_cacheIndex = JoinChannel();
}

// Needs the channel first, so callers run EnsureChannel before it. The range and height are stored
// in the fields because LeaveSeries has to pass the same values again; a missing range counts as 0
// to 0.
void CVisCtrl_Plot::EnsureSeries()
{
    if (!m_sampleTable || m_cacheIndex < 0 || m_seriesIndex >= 0 || !m_renderDetail)
        return;
    const CFileStruct_RangeRecord* range = m_renderDetail->Range();
    m_seriesMinimum = range ? range->Min() : 0.0f;
    m_seriesMaximum = range ? range->Max() : 0.0f;
    m_seriesHeight = static_cast<float>(m_rect.Height() - 2);
    m_seriesIndex = m_sampleTable->SubscribePlotSeries(m_cacheIndex, m_seriesMinimum,
                                                       m_seriesMaximum, m_seriesHeight, this);
}

// Keeps the two ends and each point where the step to the next differs from the step before, which
// leaves fewer segments to draw. Heights 5, 5, 5, 7 in successive columns lose only the second
// point. The caller must pass first <= last, both valid indexes.
QPolygon WithoutInnerPointsOfStraightRuns(const QPolygon& points, int first, int last)
{
    QPolygon kept;
    kept.reserve(last - first + 1);
    kept.append(points[first]);
    for (int i = first + 1; i < last; ++i)
        if (points[i] - points[i - 1] != points[i + 1] - points[i])
            kept.append(points[i]);
    if (last > first)
        kept.append(points[last]);
    return kept;
}

// Rebuilds m_points and m_rowsDrawn. Both are emptied first, so that after an early return the
// readout, markers and PlanUpdate see no curve instead of the previous one.
int CVisCtrl_Plot::DrawCurve(QPainter* dc, bool dynamic)
{
    m_points.clear();
    m_rowsDrawn = 0;
    if (!dc || !m_sampleTable || m_seriesIndex < 0 || !m_curvePen)
        return 0;
    const std::uint32_t n = GetShownRowCount();
    std::int32_t count = 0;
    const std::int32_t* p = m_sampleTable->GetPlotSeriesPoints(m_seriesIndex, &count, m_firstRow,
                                                               static_cast<std::int32_t>(n));
    if (!p || count <= 0)
        return 0;
    const std::int64_t L = m_rect.left;
    const std::int64_t T = m_rect.top;
    const std::int64_t B = m_rect.bottom;
    m_points.resize(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Heights saturate for values far outside the range: computed wide, then clamped.
        std::int64_t y = B - std::int64_t{p[i]} - m_border;
        if (y <= T + m_border)
            y = T + m_border + m_halfLine;
        if (y >= B - m_border)
            y = B - m_border - m_halfLine;
        m_points[i] = QPoint(static_cast<int>(L + m_border + i), static_cast<int>(y));
    }
    QPen pen = *m_curvePen;
    // Overlays show a warning by the pen colour, because DrawDynamic highlights the area only for
    // a plot that is not an overlay.
    if (dynamic && m_overlayCount != 0 && IsWarningFlashing())
    {
        pen = QPen(m_warningColor, 1);
        pen.setCosmetic(true);
    }
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(pen);
    if (m_points.size() >= 2)
    {
        // A segment covers only the columns between its points: under a clip, each of its
        // rectangles needs only the points from the one before it to the one after it.
        const int last = static_cast<int>(m_points.size()) - 1;
        std::vector<std::pair<int, int>> parts;
        if (dc->hasClipping())
        {
            const int x0 = m_points[0].x();
            for (const QRect& clip : dc->clipRegion())
            {
                // Point i lies in column x0 + i. With x0 = 10 and a clip over columns 20 to 25 the
                // points 9 to 16 are drawn. The clamps leave at least one segment even for a clip
                // beside the curve, where the painter then cuts it off.
                const int from = std::clamp(clip.left() - x0 - 1, 0, last - 1);
                parts.emplace_back(from, std::clamp(clip.right() - x0 + 1, from + 1, last));
            }
        }
        else
            parts.emplace_back(0, last);
        for (const auto& [from, to] : parts)
        {
            QPolygon part = WithoutInnerPointsOfStraightRuns(m_points, from, to);
            dc->drawPolyline(part);
            // Any width above 1 gives two one-pixel lines, the second one pixel higher.
            if (m_lineWidth > 1)
            {
                part.translate(0, -1);
                dc->drawPolyline(part);
            }
        }
    }
    else
        dc->drawPoint(m_points[0]);
    dc->restore();
    m_rowsDrawn = static_cast<int>(m_points.size());
    return 1;
}

// True as soon as one device of the log has the dual sensor type; without a log, header or device
// list it is false.
bool CVisCtrl_Plot::LogHasDualSensorDevice() const
{
    const CFileStruct_FileHeader* header = m_logHolder ? m_logHolder->Header() : nullptr;
    const CFileStruct_DeviceTemplateHeader* devices =
        header ? header->DeviceTemplateHeader() : nullptr;
    if (!devices)
        return false;
    for (std::uint32_t i = 0; i < devices->DeviceCount(); ++i)
    {
        const CFileStruct_DeviceRecord* device = devices->GetDevice(static_cast<int>(i));
        if (device && device->TypeCode() == kDualSensorDeviceType)
            return true;
    }
    return false;
}

// Sets the decimals for the readout, which DrawMarkers uses for its labels too. The special case
// shows lambda with two decimals and other units with one; otherwise the record's own numbers
// apply.
void CVisCtrl_Plot::ApplyDecimals()
{
    if (!m_renderDetail)
        return;
    if (LogHasDualSensorDevice() && m_renderDetail->ShortName() == u"Rq-9 AFR")
    {
        const std::u16string unit = m_renderDetail->UnitName();
        const int d = unit == u"Lambda" || unit == u"Lambda Right" ? 2 : 1;
        m_readout.decimalsNegative = d;
        m_readout.decimalsPositive = d;
        return;
    }
    m_readout.decimalsNegative = m_renderDetail->DecimalsNegative();
    m_readout.decimalsPositive = m_renderDetail->DecimalsPositive();
}

// Adds the side to the unit where a dual sensor device makes it ambiguous. DrawStatic calls this
// before the readout's static part; Paint puts in the plain unit name instead.
void CVisCtrl_Plot::ApplyTitle()
{
    if (!m_renderDetail)
        return;
    const std::u16string unit = m_renderDetail->UnitName();
    if (!LogHasDualSensorDevice())
    {
        m_readout.units = Utf16ToUtf8(unit);
        return;
    }
    const std::u16string device = m_renderDetail->LongName();
    if (device == u"Velmarist AFR")
    {
        if (m_renderDetail->ShortName() == u"Rq-9 AFR")
            m_readout.units = unit == u"Lambda" ? "Lambda Left" : "AFR Left";
    }
    else if (device == u"Velmarist User2 Input")
    {
        if (unit == u"Lambda")
            m_readout.units = "Lambda Right";
        else if (unit == u"AFR")
            m_readout.units = "AFR Right";
        else
            m_readout.units = Utf16ToUtf8(unit);
    }
    else
        m_readout.units = Utf16ToUtf8(unit);
}

// Takes the value of the last row drawn, so it must follow DrawCurve: first row 100 with 50 rows
// drawn gives row 149. Without a curve the first row is used, and if that has no value the readout
// is marked empty.
void CVisCtrl_Plot::UpdateReadoutValue()
{
    if (!m_sampleTable || m_cacheIndex < 0)
    {
        m_readout.hasValue = 0;
        return;
    }
    const int row = m_rowsDrawn > 0 ? m_firstRow + m_rowsDrawn - 1 : m_firstRow;
    float v = 0.0f;
    const bool exists = row >= 0 && m_sampleTable->GetChannelValueAt(
                                        m_cacheIndex, &v, static_cast<std::uint32_t>(row)) != 0;
    if (!exists)
    {
        m_readout.hasValue = 0;
        return;
    }
    // The number changes only at the view's text-update pace, so that it does not flicker at
    // the refresh rate; a readout without a value takes the first one at once.
    if (!m_readout.hasValue || !m_view || m_view->TextUpdate())
        m_readout.value = v;
    m_readout.hasValue = 1;
}

// Falls back to white, so the readout can be drawn even without a brush of its own.
QBrush CVisCtrl_Plot::TextBrush() const
{
    const QBrush* brush = Brush(0);
    return brush ? *brush : QBrush(Qt::white);
}

// Draws a one-pixel outline along the middle of the border: for 0 to 100 and a border of 4 it runs
// from column 2 to 96. A border of 0 means no frame, and a rectangle too small for an outline is
// skipped.
void CVisCtrl_Plot::DrawFrame(QPainter* dc)
{
    if (m_border <= 0)
        return;
    const int h = m_halfBorder;
    const int left = m_rect.left + h;
    const int top = m_rect.top + h;
    const int right = m_rect.right - h - 1; // exclusive, as the outline is drawn
    const int bottom = m_rect.bottom - h;
    if (right - left < 2 || bottom - top < 2)
        return;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(QPen(Qt::white, 1));
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(left, top, right - left - 1, bottom - top - 1);
    dc->restore();
}

// Draws everything in one pass, without the record that DrawDynamic keeps for PlanUpdate.
int CVisCtrl_Plot::Paint(QPainter* dc)
{
    // The cursor line drawn earlier counts as gone; inverting at its old place again would draw a
    // line instead of removing one.
    m_cursorLineX = -1;
    if (!dc || !m_rect.HasArea())
        return 0;
    EnsureChannel();
    if (!CreateGdiObjects(m_renderDetail, false))
        return 0;
    ApplyDecimals();
    if (m_renderDetail)
        m_readout.units = Utf16ToUtf8(m_renderDetail->UnitName());
    EnsureSeries();
    DrawCurve(dc, false);
    UpdateReadoutValue();
    m_readout.Draw(dc, TextBrush(), false);
    DrawFrame(dc);
    if (IsWarningFlashing())
        Highlight(dc, m_readoutPanelWidth);
    // The pen exists here, as CreateGdiObjects has succeeded.
    const QColor padColor = m_curvePen->color();
    m_buttonPad.Draw(&padColor, dc);
    return 1;
}

// Draws the parts that do not depend on the rows shown; the curve and the value are left to
// DrawDynamic.
int CVisCtrl_Plot::DrawStatic(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    if (!CreateGdiObjects(m_renderDetail, false))
        return 0;
    DrawFrame(dc);
    ApplyTitle();
    m_readout.DrawStatic();
    const QColor padColor = m_curvePen->color();
    m_buttonPad.Draw(&padColor, dc);
    return 1;
}

int CVisCtrl_Plot::DrawDynamic(QPainter* dc)
{
    m_cursorLineX = -1;
    if (!dc || !m_rect.HasArea())
        return 0;
    EnsureChannel();
    if (!CreateGdiObjects(m_renderDetail, false))
        return 0;
    ApplyDecimals();
    EnsureSeries();
    DrawCurve(dc, true);
    UpdateReadoutValue();
    m_readout.DrawDynamic(dc, TextBrush());
    const bool flashing = IsWarningFlashing();
    if (m_overlayCount == 0 && flashing)
        Highlight(dc, m_readoutPanelWidth);
    // PlanUpdate compares the next state with these. The marker count restarts because DrawMarkers
    // adds to it when the overlay is drawn afterwards.
    m_drawn = true;
    m_drawnFirst = m_firstRow;
    m_drawnFlashing = flashing;
    m_markersDrawn = 0;
    return 1;
}

// The upper bound is inclusive, like the first test in DrawMarkers, so one row past the range
// counts too. That can cost a full redraw but misses no marker that would be drawn.
bool CVisCtrl_Plot::HasMarkerIn(std::int64_t first, std::int64_t count) const
{
    if (!m_markerList || !m_labelPlacer || !m_labelPen)
        return false;
    for (const std::uint32_t marker : *m_markerList)
        if (marker >= first && marker <= first + count)
            return true;
    return false;
}

// Adds to the plan what the next dynamic draw will change, compared with the last one. It has to
// mirror the choices of DrawCurve and UpdateReadoutValue: a change there that is not followed here
// leaves stale pixels on the screen.
int CVisCtrl_Plot::PlanUpdate(VisualUpdatePlan* plan)
{
    if (!plan || !m_rect.HasArea())
        return 1;
    // What the dynamic draw starts with: a channel that appeared since is taken now.
    EnsureChannel();
    EnsureSeries();
    const QRect whole(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
    const std::int64_t shown = m_seriesIndex >= 0 ? GetShownRowCount() : 0;
    // A warning that starts or stops flashing inverts the plot or changes its pen; markers
    // move with labels placed anew.
    if (!m_drawn || IsWarningFlashing() != m_drawnFlashing || m_markersDrawn > 0 ||
        HasMarkerIn(m_firstRow, shown))
    {
        plan->dirty += whole;
        return 1;
    }
    const int areaLeft = m_rect.left + m_border;
    const int panelLeft = areaLeft + std::max(0, m_plotWidth);
    const std::int64_t columns = static_cast<std::int64_t>(m_firstRow) - m_drawnFirst;
    // The readout shows the newest row's value; it changes only at the text-update pace.
    {
        // The row UpdateReadoutValue will pick, and below it the same condition for taking a new
        // number.
        const std::int64_t last = shown > 0 ? m_firstRow + shown - 1 : m_firstRow;
        float v = 0.0f;
        const bool exists = m_sampleTable && m_cacheIndex >= 0 && last >= 0 &&
                            m_sampleTable->GetChannelValueAt(m_cacheIndex, &v,
                                                             static_cast<std::uint32_t>(last));
        const bool takes = !m_readout.hasValue || !m_view || m_view->TextUpdate();
        if (exists != (m_readout.hasValue != 0) || (exists && takes && v != m_readout.value))
            plan->dirty += QRect(panelLeft, m_rect.top, m_rect.right - panelLeft, m_rect.Height());
    }
    // The same rows as before, or no curve before and after: at most the readout needs drawing.
    if ((columns == 0 && shown == m_rowsDrawn) || (shown == 0 && m_rowsDrawn == 0))
        return 1;
    // The column of the last point drawn, after the move: from about there the curve changes.
    const std::int64_t lastColumn = std::int64_t{m_drawnFirst} + m_rowsDrawn - 1 - m_firstRow;
    // Moving back, a very short curve, or one that has almost scrolled out leaves too little to
    // reuse, so all is redrawn.
    if (columns < 0 || m_rowsDrawn < 3 || lastColumn < 2)
    {
        plan->dirty += whole;
        return 1;
    }
    if (columns > 0)
    {
        plan->scrolls.push_back({QRect(areaLeft, m_rect.top, std::max(0, m_plotWidth),
                                       m_rect.Height()),
                                 static_cast<int>(columns)});
        // The curve now starts in the first columns, where the moved picture still shows the
        // segment that came before.
        plan->dirty += QRect(areaLeft, m_rect.top, 2, m_rect.Height());
    }
    // From the column before it (a polyline's last segment may end unlike one inside it) to
    // the newest point (columns on the right of it show no curve, before and after).
    const int from = areaLeft + static_cast<int>(lastColumn) - 1;
    const int to = static_cast<int>(std::min<std::int64_t>(panelLeft, areaLeft + shown));
    if (to > from)
        plan->dirty += QRect(from, m_rect.top, to - from, m_rect.Height());
    return 1;
}

// Relies on the points and row count of the last DrawCurve, so it has to run after it. One painter
// serves for both the labels and the lines.
int CVisCtrl_Plot::DrawOverlay(QPainter* dc)
{
    if (!dc)
        return 0;
    return DrawMarkers(m_rowsDrawn, dc, dc);
}

// Draws a vertical line and a value label for each marker within the drawn rows. Returns 0 if
// there is nothing to draw with or no curve.
int CVisCtrl_Plot::DrawMarkers(int drawnCount, QPainter* graphics, QPainter* dc)
{
    if (!m_markerList || !m_labelPlacer || !m_labelPen || m_markerList->empty() || drawnCount < 1 ||
        !m_sampleTable || !graphics || !dc)
        return 0;
    const int L = m_rect.left;
    const int T = m_rect.top;
    const int R = m_rect.right;
    const int B = m_rect.bottom;
    // A height of 242 gives 242 / 22 - 2 = 9; lower and higher results are held at 8 and 10.
    const int f = std::clamp((B - T) / 22 - 2, 8, 10);
    const std::unique_ptr<QFont> font = CreateArialFont(f);
    const QFontMetrics metrics(*font);
    const int limitRight = R - m_readoutPanelWidth;

    // The placer gets this plot's limits before the first label; the readout panel lies outside
    // them.
    m_labelPlacer->labelHeight = f + 2;
    m_labelPlacer->labelWidth = 2 * (f + 2);
    m_labelPlacer->xMin = L;
    m_labelPlacer->xMax = limitRight;
    m_labelPlacer->yMin = T;
    m_labelPlacer->yMax = B;

    graphics->save();
    graphics->setFont(*font);
    for (const std::uint32_t marker : *m_markerList)
    {
        const std::int64_t m = marker;
        if (m < m_firstRow || m > std::int64_t{m_firstRow} + drawnCount)
            continue;
        const std::int64_t offset = m - m_firstRow;
        // The test above lets one row past the end through; this one keeps the index inside
        // m_points.
        if (offset >= m_points.size())
            continue;
        float v = 0.0f;
        if (!m_sampleTable->GetChannelValueAt(m_cacheIndex, &v, marker))
            continue;
        // Counts only markers that are really drawn; any count above 0 makes PlanUpdate redraw the
        // whole control.
        ++m_markersDrawn;
        const QPoint point = m_points[static_cast<int>(offset)];
        const int x = point.x();
        // Overlays lie on the same columns, so only the first draws the line, while each adds its
        // own label.
        if (m_overlayIndex == 0)
        {
            dc->save();
            dc->setRenderHint(QPainter::Antialiasing, false);
            dc->setPen(QPen(Qt::white, 1));
            dc->drawLine(x, T, x, m_border == 0 ? B : B - 1);
            dc->restore();
        }
        std::string text;
        FormatFloat(v < 0 ? m_readout.decimalsNegative : m_readout.decimalsPositive, text, v);
        const QString label = QString::fromStdString(text);
        const int width = metrics.horizontalAdvance(label) + 6;
        const int height = metrics.height();
        std::int32_t lx = x + 4;
        // A label that would reach into the readout panel goes to the left of the line: x = 290,
        // width 40 and limit 320 give 246 instead of 294.
        if (lx + width > limitRight)
            lx = x - width - 4;
        std::int32_t ly = point.y() - height / 2;
        // Centres the label on the point, then keeps it inside the plot; if it is taller than the
        // plot, the top edge wins.
        ly = std::max(T, std::min(ly, B - height));
        m_labelPlacer->Place(lx, ly);
        const QRect box(lx, ly, width, height);
        graphics->fillRect(box, Qt::white);
        graphics->setPen(*m_labelPen);
        graphics->setBrush(Qt::NoBrush);
        graphics->drawRect(box.adjusted(0, 0, -1, -1));
        graphics->setPen(QPen(Qt::black, 1));
        graphics->drawText(QRect(lx + 3, ly, width - 3, height), Qt::AlignLeft | Qt::AlignVCenter,
                           label);
    }
    graphics->restore();
    return 1;
}

// With a black pen this operation inverts the pixels below, so drawing the line a second time at
// the same x restores the picture.
void CVisCtrl_Plot::DrawCursorLine(QPainter* dc, int x)
{
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    dc->setPen(QPen(Qt::black, 1));
    dc->drawLine(x, m_rect.top + m_border, x, m_rect.bottom - m_border);
    dc->restore();
}

// Shows the value of the row under the cursor in the readout and moves the cursor line there,
// without redrawing the curve.
int CVisCtrl_Plot::TrackCursor(int keyFlags, int x, int y)
{
    if (!CVisualsBase::TrackCursor(keyFlags, x, y))
        return 0;
    // Remembers whether the view's painter was already open, so that only one opened here is
    // released at the end.
    const bool hadDC = ViewDC() != nullptr;
    if (!m_readout.buffer.HasBitmap() && m_view && m_readout.rect.HasArea())
    {
        QImage* surface = m_view->Surface();
        if (surface && m_readout.buffer.Create(surface, m_view->Window(), m_readout.rect.Width(),
                                               m_readout.rect.Height()))
            m_readout.buffer.Image().fill(Qt::black);
    }
    if (m_tracking && m_cacheIndex >= 0 && m_sampleTable && m_rect.left + m_border <= x &&
        x <= m_rect.right - m_readoutPanelWidth)
    {
        int row = -1;
        float v = 0.0f;
        // Another position over the same row does nothing, and a row without a value leaves line
        // and readout as they are.
        if (RowFromPoint(x, &row) && row != m_shownCursorRow &&
            m_sampleTable->GetChannelValueAt(m_cacheIndex, &v, static_cast<std::uint32_t>(row)))
        {
            QPainter* dc = AcquireViewDC();
            if (dc && m_overlayIndex == 0)
            {
                // Erases the old line by inverting it again, which must happen before
                // m_cursorLineX takes the new position.
                if (m_cursorLineX >= 0)
                    DrawCursorLine(dc, m_cursorLineX);
                DrawCursorLine(dc, x);
            }
            m_cursorLineX = x;
            m_shownCursorRow = row;
            m_readout.hasValue = 1;
            m_readout.value = v;
            if (dc)
                m_readout.Draw(dc, TextBrush(), true);
        }
    }
    if (!hadDC)
        ReleaseViewDC();
    return 1;
}

// The order decides where areas overlap: buttons come first, then the edges, the readout band and
// the plot. Inside the plot, a column with no row under it, as after the end of the log, gives
// kHitPlotBeyond.
int CVisCtrl_Plot::HitTest(int x, int y)
{
    const int pad = m_buttonPad.HitTest(x, y);
    if (pad != 0)
        return pad;
    if (x < m_rect.left || x > m_rect.right || y < m_rect.top || y > m_rect.bottom)
        return kHitNothing;
    if (IsNearSideEdge(x, m_border) || IsNearTopBottomEdge(y, m_border))
        return kHitEdge;
    if (IsInReadoutBand(x, m_border, m_readoutPanelWidth))
        return y >= m_readout.rect.top && y <= m_readout.rect.bottom ? kHitReadout : kHitNothing;
    return RowFromPoint(x, nullptr) ? kHitPlotRow : kHitPlotBeyond;
}
