/*
 * Draws a horizontal percentage bar: a black field with a 0 to 100 scale and a caption as the
 * static part, and a magenta bar for the sample at the current first row as the dynamic part. Both
 * parts take their geometry from ComputeLayout. DrawDynamic records the fill, rectangle and flash
 * state it painted, and PlanUpdate compares the present state with that record, so that a changed
 * value costs only the area of the old and new bar. Deleting the drawing objects voids the record.
 */
#include "display/ui/CVisCtrl_BarHorizontal.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/DisplaySampleTable.h"
#include "res/StringTable.h"

CVisCtrl_BarHorizontal::CVisCtrl_BarHorizontal() = default;

CVisCtrl_BarHorizontal::~CVisCtrl_BarHorizontal()
{
    LeaveChannel();
    CVisCtrl_BarHorizontal::DeleteGdiObjects();
}

// Grows with the control's width within 6 to 20: a width of 440 gives 440 / 22 - 2 = 18, while 176
// or less gives 6.
int CVisCtrl_BarHorizontal::LabelFontSize(int width)
{
    return std::clamp(width / 22 - 2, 6, 20);
}

// The margin is a fifth of the height on all four sides. A 400 x 100 control has an inner
// rectangle of 360 x 60 at offset (20, 20); its bar is 324 wide and 4.8 high at offset (38, 51.2).
// Either output may be null.
void CVisCtrl_BarHorizontal::ComputeLayout(const VisRect& rect, QRectF* inner, QRectF* bar)
{
    const double h = rect.Height();
    const double m = 0.2 * h;
    // A control too small for the margins keeps an empty inner rectangle, never a negative one.
    const QRectF c(rect.left + m, rect.top + m, std::max(0.0, rect.Width() - 2 * m),
                   std::max(0.0, h - 2 * m));
    const double dx = 0.05 * c.width();
    const QRectF b(c.x() + dx, c.y() + 0.52 * c.height(), c.width() - 2 * dx,
                   std::max(0.08 * c.height(), 2.0));
    if (inner)
        *inner = c;
    if (bar)
        *bar = b;
}

bool CVisCtrl_BarHorizontal::HasObjects() const
{
    return m_barBrush && m_backgroundBrush && m_textBrush && m_majorPen && m_minorPen &&
           m_middlePen && m_labelFont;
}

int CVisCtrl_BarHorizontal::CreateGdiObjects(const CFileStruct_RenderDetailRecord* record,
                                             bool recreate)
{
    if (recreate)
        DeleteGdiObjects();
    // The base gets false because a requested recreation has already deleted everything above.
    if (!CVisualsBase::CreateGdiObjects(record, false))
        return 0;
    if (!m_barBrush)
        m_barBrush = std::make_unique<QBrush>(QColor(0xFF, 0x00, 0xFF));
    if (!m_backgroundBrush)
        m_backgroundBrush = std::make_unique<QBrush>(QColor(0, 0, 0));
    if (!m_textBrush)
        m_textBrush = std::make_unique<QBrush>(QColor(0xD3, 0xD3, 0xD3));
    if (!m_majorPen)
        m_majorPen = std::make_unique<QPen>(QColor(0xFF, 0xFF, 0xFF), 1);
    if (!m_minorPen)
        m_minorPen = std::make_unique<QPen>(QColor(0xFF, 0xFF, 0xFF), 1);
    if (!m_middlePen)
        m_middlePen = std::make_unique<QPen>(QColor(0x80, 0x80, 0x80), 1);
    // Unlike the brushes and pens, the font is remade at every call, since its size follows the
    // control's width.
    m_labelFont = CreateArialFont(LabelFontSize(m_rect.Width()));
    return 1;
}

int CVisCtrl_BarHorizontal::DeleteGdiObjects()
{
    // Makes the next PlanUpdate fall back to the base class's plan instead of comparing with an
    // outdated picture.
    m_drawn = false;
    CVisualsBase::DeleteGdiObjects();
    m_barBrush.reset();
    m_backgroundBrush.reset();
    m_textBrush.reset();
    m_majorPen.reset();
    m_minorPen.reset();
    m_middlePen.reset();
    m_labelFont.reset();
    return 1;
}

int CVisCtrl_BarHorizontal::SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId)
{
    DeleteGdiObjects();
    // The old channel index is kept before it is cleared, because TakeChannel needs it after the
    // base has taken the new configuration.
    const int previous = m_cacheIndex;
    m_cacheIndex = -1;
    CVisualsBase::SetConfig(record, parameterId);
    TakeChannel(previous);
    return m_cacheIndex != -1 ? 1 : 0;
}

// The static part has to come first: it fills the inner rectangle black and would wipe out the
// bar.
int CVisCtrl_BarHorizontal::Paint(QPainter* dc)
{
    DrawStatic(dc);
    DrawDynamic(dc);
    return 1;
}

int CVisCtrl_BarHorizontal::DrawStatic(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return 0;
    if (!CreateGdiObjects(m_renderDetail, false) || !HasObjects())
        return 0;
    QPainter* g = CreateGraphics(dc);
    if (!g)
        return 0;
    ComputeLayout(m_rect, &m_inner, &m_bar);
    const QRectF& c = m_inner;
    const QRectF& b = m_bar;
    g->fillRect(c, *m_backgroundBrush);

    const QFontMetricsF metrics(*m_labelFont, g->device());
    g->setFont(*m_labelFont);
    // For an inner height of 60 the major ticks are 60 / 7 = 8.6 pixels long, the middle ones 6.4
    // and the minor ones 4.3. They all stand on a line one pixel above the bar.
    const double major = std::max(c.height() / 7.0, 2.0);
    const double step = b.width() / 10.0;
    const double base = b.y() - 1.0;
    // The one-pixel ticks are drawn unsmoothed, each in a column of its own.
    auto tick = [g](double x, double y1, double y2)
    {
        g->setRenderHint(QPainter::Antialiasing, false);
        g->drawLine(QPointF(x, y1), QPointF(x, y2));
        g->setRenderHint(QPainter::Antialiasing, true);
    };
    double x = b.x();
    for (int v = 0; v <= 100; v += 10, x += step)
    {
        g->setPen(*m_majorPen);
        tick(x, base, base - major);
        const QString label = QString::number(v);
        const QRectF extent = metrics.boundingRect(label);
        const double w = metrics.horizontalAdvance(label);
        const double top = base - major - metrics.height();
        g->setPen(QPen(*m_textBrush, 1));
        g->drawText(QRectF(x - w / 2.0, top, std::max(w, extent.width()) + 1.0, metrics.height()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, label);
        // The scale ends with the major tick at 100; minor ticks after it would lie beyond the
        // bar's full length.
        if (v == 100)
            break;
        for (int i = 1; i <= 9; ++i)
        {
            // One minor step is one percent of the bar: 3.24 pixels for a bar 324 wide, with the
            // middle tick at 5 steps.
            const double xi = x + b.width() * i / 100.0;
            const double len = i == 5 ? major * 0.75 : major / 2.0;
            g->setPen(i == 5 ? *m_middlePen : *m_minorPen);
            tick(xi, base, base - len);
        }
    }

    const QString caption = QString::fromUtf8(res::LoadString(3304));
    const double cw = metrics.horizontalAdvance(caption);
    const double ch = metrics.height();
    g->setPen(QPen(*m_textBrush, 1));
    // Centred across the field at three quarters of its height, below the bar, which starts at 52
    // %.
    g->drawText(
        QRectF(c.x() + (c.width() - cw) / 2.0, c.y() + 0.75 * c.height() - ch / 2.0, cw + 1.0, ch),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, caption);
    DeleteGraphics();
    return 1;
}

int CVisCtrl_BarHorizontal::DrawDynamic(QPainter* dc)
{
    // Cleared first, so that a draw that stops early or shows an empty bar leaves no old fill on
    // record.
    m_filled = QRectF();
    if (!dc || !m_rect.HasArea())
        return 0;
    // A control without a channel tries to join one again at each draw and each update plan.
    if (m_cacheIndex == -1)
        m_cacheIndex = JoinChannel();
    if (!CreateGdiObjects(m_renderDetail, false) || !HasObjects())
        return 0;
    QPainter* g = CreateGraphics(dc);
    if (!g)
        return 0;
    // The bar follows the control even when no static draw has laid it out yet.
    ComputeLayout(m_rect, &m_inner, &m_bar);
    const float value = CurrentValue();
    m_shownValue = value;
    const QRectF fill = FillFor(value);
    if (!fill.isEmpty())
    {
        g->fillRect(fill, *m_barBrush);
        m_filled = fill;
    }
    // Highlight inverts what is already there, so it has to follow the fill.
    const bool flashing = IsWarningFlashing();
    if (flashing)
        Highlight(dc, 0);
    DeleteGraphics();
    // From here on PlanUpdate may compare against this draw; the recorded state must match what
    // was really painted.
    m_drawn = true;
    m_drawnFlashing = flashing;
    m_drawnRect = m_rect;
    return 1;
}

float CVisCtrl_BarHorizontal::CurrentValue() const
{
    float value = 0.0f;
    // The row is checked for being negative before the cast, which would turn -1 into a huge row
    // number. A failed lookup leaves the value at 0.
    if (m_sampleTable && m_cacheIndex != -1 && m_firstRow >= 0)
    {
        float v = 0.0f;
        if (m_sampleTable->GetChannelValueAt(m_cacheIndex, &v,
                                             static_cast<std::uint32_t>(m_firstRow)))
            value = v;
    }
    // A value that is no number shows an empty bar; a negative one would give a bar of
    // negative width.
    if (!std::isfinite(value) || value < 0.0f)
        value = 0.0f;
    return value;
}

QRectF CVisCtrl_BarHorizontal::FillFor(float value) const
{
    if (value <= 0.0f)
        return QRectF();
    // The value counts as percent: on a bar 324 wide, 50 fills 162 pixels. In a 400 wide control
    // 150 would need 486, but the cut at the control's right edge leaves 362.
    const QRectF fill(m_bar.x(), m_bar.y(), m_bar.width() * value / 100.0, m_bar.height());
    // Beyond 100 % the bar runs past the scale, but never out of its own control.
    return fill.intersected(RectToRectF(m_rect));
}

// Adds nothing to the plan when the picture would stay the same. Otherwise the old fill has to be
// included with the new one, or a shrinking bar would leave its former end on the screen.
int CVisCtrl_BarHorizontal::PlanUpdate(VisualUpdatePlan* plan)
{
    if (!plan || !m_rect.HasArea())
        return 1;
    if (m_cacheIndex == -1)
        m_cacheIndex = JoinChannel();
    const bool flashing = IsWarningFlashing();
    const bool sameRect = m_drawnRect.left == m_rect.left && m_drawnRect.top == m_rect.top &&
                          m_drawnRect.right == m_rect.right && m_drawnRect.bottom == m_rect.bottom;
    // A warning that starts or stops flashing inverts the bar.
    if (!m_drawn || !sameRect || flashing != m_drawnFlashing)
        return CVisualsBase::PlanUpdate(plan);
    const QRectF fill = FillFor(CurrentValue());
    if (fill == m_filled)
        return 1;
    // Smoothed edges of either fill reach into the next pixel.
    plan->dirty += fill.united(m_filled).toAlignedRect().adjusted(-1, -1, 1, 1);
    return 1;
}

// Inverts the inner rectangle, scale and bar alike. This raster operation ignores the source
// colour, so the black passed to fillRect has no effect, and a second call over the same pixels
// restores them.
int CVisCtrl_BarHorizontal::Highlight(QPainter* dc, int)
{
    if (!dc)
        return 1;
    const QRect r(static_cast<int>(m_inner.x()), static_cast<int>(m_inner.y()),
                  static_cast<int>(m_inner.width()), static_cast<int>(m_inner.height()));
    if (r.width() <= 0 || r.height() <= 0)
        return 1;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    dc->fillRect(r, Qt::black);
    dc->restore();
    return 1;
}

// The whole rectangle answers with one code; the right and bottom edges are exclusive, so
// neighbouring controls do not both claim a shared edge.
int CVisCtrl_BarHorizontal::HitTest(int x, int y)
{
    if (x < m_rect.left || x >= m_rect.right || y < m_rect.top || y >= m_rect.bottom)
        return kHitNothing;
    return kHitGaugeDial;
}
