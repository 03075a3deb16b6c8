/*
 * Draws one signal's value as a large number with a side readout and keeps the two in step.
 * SetConfig picks the record and channel, and SetBounds works out the readout panel and the live
 * column. Paint, DrawStatic and DrawDynamic all go through Prepare first. The drawing path then
 * runs from UpdateValue, which sets m_shownValue, to DrawValue and the readout, so both show the
 * same number. TrackCursor bypasses that path: it reads the row under the cursor, draws just the
 * readout on the view, and puts the readout's state back.
 */
#include "display/ui/CVisCtrl_Text.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/NumberFormat.h"
#include "common/Utf.h"
#include "display/DisplaySampleTable.h"
#include "logdata/FileStructRenderDetail.h"

CVisCtrl_Text::CVisCtrl_Text()
{
    // The readout panel follows the cursor over the screen, as the plots beside it do.
    SetCursorTracking(true);
    // -1 means no cursor column, so UpdateValue reads the live column. TrackCursor sets an offset
    // just while it draws and then puts -1 back.
    m_cursorOffset = -1;
}

CVisCtrl_Text::~CVisCtrl_Text()
{
    LeaveChannel();
    CVisCtrl_Text::DeleteGdiObjects();
}

int CVisCtrl_Text::SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId)
{
    DeleteGdiObjects();
    // The old channel index must be saved before the field is cleared, because TakeChannel
    // receives it after the base has taken over the new record.
    const int previous = m_cacheIndex;
    m_cacheIndex = -1;
    CVisualsBase::SetConfig(record, parameterId);
    TakeChannel(previous);

    int comPort = -1;
    int deviceIndex = -1;
    LookupParameterSource(parameterId, &comPort, &deviceIndex);

    m_readout.hasValue = 0;
    // Until a sample is read, the value starts at the range minimum, for example 10 for a range of
    // 10 to 20, and at 0 without a range or when the minimum is not finite.
    m_readout.value = record && record->Range() ? record->Range()->Min() : 0.0f;
    if (!std::isfinite(m_readout.value))
        m_readout.value = 0.0f;
    m_readout.name = record ? Utf16ToUtf8(record->ShortName()) : std::string();
    m_readout.units = record ? Utf16ToUtf8(record->UnitName()) : std::string();
    if (record)
    {
        m_readout.decimalsNegative = record->DecimalsNegative();
        m_readout.decimalsPositive = record->DecimalsPositive();
    }
    m_shownValue = m_readout.value;
    m_textValid = false;
    return m_cacheIndex != -1 ? 1 : 0;
}

int CVisCtrl_Text::CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate)
{
    if (recreate)
        DeleteGdiObjects();
    if (!CVisualsBase::CreateGdiObjects(record, false))
        return 0;
    // A negative pen width counts as no border. The inset is half the border rounded down, so a
    // border of 5 gives 2.
    m_border = std::max<int>(0, record->PenWidth(1));
    m_frameInset = m_border / 2;
    // The pens are made only when missing, so a changed colour reaches them only after
    // DeleteGdiObjects or a call with recreate set.
    if (!m_framePen)
    {
        m_framePen = std::make_unique<QPen>(ColorFromRecord(record->Colors(1)), m_border);
        m_framePen->setJoinStyle(Qt::MiterJoin);
    }
    if (!m_padPen)
        m_padPen = std::make_unique<QColor>(ColorFromRecord(record->Colors(0)));
    return 1;
}

int CVisCtrl_Text::DeleteGdiObjects()
{
    CVisualsBase::DeleteGdiObjects();
    m_framePen.reset();
    m_padPen.reset();
    // A height of 0 never equals that of a control with area, so the next Paint or DrawDynamic
    // makes the font again.
    m_fontHeight = 0;
    return 1;
}

int CVisCtrl_Text::SetBounds(int x, int y, int width, int height)
{
    CVisualsBase::SetBounds(x, y, width, height);
    // Without a size or with the readout off, the panel width, live column and pad position keep
    // their earlier values.
    if (width == 0 || height == 0 || m_readoutEnabled <= 0)
        return 1;
    m_readout.bigSize = CalcReadoutLayout(width - 25, height - 3, &m_panelWidth);
    // The rectangle and its buffer must agree in size: with a right edge of 400 and a panel of 120
    // the readout spans 280 to 377, and the buffer is 120 - 23 = 97 wide as well.
    m_readout.rect =
        VisRect{m_rect.right - m_panelWidth, m_rect.top + 1, m_rect.right - 23, m_rect.bottom - 2};
    m_readout.buffer.m_Rect =
        CDoubleBuffer::Rect{0, 0, std::max(0, m_panelWidth - 23), std::max(0, height - 3)};
    if (m_readout.buffer.HasBitmap() && m_readout.buffer.RecreateBitmap())
        m_readout.buffer.Image().fill(Qt::black);
    // With a right edge of 400, a border of 2 and a panel of 120 the live column is 278. With
    // first row 1000, UpdateValue then reads row 1278.
    m_liveOffset = m_rect.right - m_border - m_panelWidth;
    m_buttonPad.Place(m_rect.right, m_rect.top, height - 3);
    return 1;
}

QBrush CVisCtrl_Text::TextBrush() const
{
    const QBrush* brush = Brush(0);
    // A black first colour has no brush of its own: it draws black, as chosen.
    return brush ? *brush : QBrush(Qt::black);
}

bool CVisCtrl_Text::Prepare(QPainter* dc)
{
    if (!dc || !m_rect.HasArea())
        return false;
    // While there is no channel, each draw tries to join again, so a control configured too early
    // can still pick up its signal.
    if (m_cacheIndex == -1)
        m_cacheIndex = JoinChannel();
    if (!CreateGdiObjects(m_renderDetail, false) || !m_framePen)
        return false;
    // The border may have changed since the bounds were given: keep the live column in step.
    if (m_readoutEnabled > 0 && m_width != 0 && m_height != 0)
        m_liveOffset = m_rect.right - m_border - m_panelWidth;
    // Taken from the record on each draw, so edited decimals or units show without another
    // SetConfig.
    m_readout.decimalsNegative = m_renderDetail->DecimalsNegative();
    m_readout.decimalsPositive = m_renderDetail->DecimalsPositive();
    m_readout.units = Utf16ToUtf8(m_renderDetail->UnitName());
    return true;
}

bool CVisCtrl_Text::UpdateValue()
{
    if (m_cacheIndex == -1 || !m_sampleTable)
        return false;
    const std::int64_t rows = m_sampleTable->GetRowCount();
    // The sum is made in 64 bits, so a large first row plus an offset cannot overflow before the
    // clamps below.
    std::int64_t row =
        std::int64_t{m_firstRow} + (m_cursorOffset != -1 ? m_cursorOffset : m_liveOffset);
    // Past the end the newest row is used: row 1278 of a table with 900 rows becomes 899. An empty
    // table gives row 0, and the read below decides whether that succeeds.
    if (row > rows - 1)
        row = rows > 0 ? rows - 1 : 0;
    if (row < 0)
        row = 0;
    float v = 0.0f;
    bool ok =
        m_sampleTable->GetChannelValueAt(m_cacheIndex, &v, static_cast<std::uint32_t>(row)) != 0;
    // A value that is no number is not shown: it counts as a failed read.
    if (ok && !std::isfinite(v))
        ok = false;
    if (!ok)
        v = 0.0f;
    // Between the view's text updates the old number stays, although the result still reports this
    // read. A failed read puts 0 into the large number, and the callers clear the readout's
    // hasValue.
    if (!m_view || m_view->TextUpdate())
    {
        if (v != m_shownValue)
            m_textValid = false;
        m_shownValue = v;
    }
    return ok;
}

void CVisCtrl_Text::DrawValue(QPainter* dc)
{
    // The number is formatted again only when a new value was taken or the decimals changed.
    const int decimals = m_shownValue < 0 ? m_readout.decimalsNegative : m_readout.decimalsPositive;
    // The sign picks the decimals: -0.5 takes the negative setting, 0 and above the positive one.
    if (!m_textValid || decimals != m_textDecimals)
    {
        FormatFloat(decimals, m_valueText, m_shownValue);
        m_textDecimals = decimals;
        m_textValid = true;
    }
    if (m_valueText.empty() || !m_font)
        return;
    const int width = m_rect.Width() - m_panelWidth;
    const int height = m_rect.Height() - 1;
    if (width <= 0 || height <= 0)
        return;
    if (!m_stringFormat)
        m_stringFormat =
            std::make_unique<int>(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine);
    // Saved and restored so that the font and pen do not carry over into the readout and frame
    // drawn with the same painter.
    dc->save();
    dc->setFont(*m_font);
    dc->setPen(QPen(TextBrush(), 1));
    dc->drawText(QRect(m_rect.left, m_rect.top, width, height), *m_stringFormat,
                 QString::fromStdString(m_valueText));
    dc->restore();
}

void CVisCtrl_Text::DrawFrame(QPainter* dc)
{
    if (m_border <= 0 || !m_framePen)
        return;
    const int inset = m_frameInset;
    // A pen paints half its width on either side of the path. With a border of 4 and a width of
    // 100, the path starts 2 in and is 96 wide, so the line stays inside the control.
    const int w = m_rect.Width() - 2 * inset;
    const int h = m_rect.Height() - 2 * inset - 1;
    if (w <= 0 || h <= 0)
        return;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(*m_framePen);
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(QRectF(m_rect.left + inset, m_rect.top + inset, w, h));
    dc->restore();
}

int CVisCtrl_Text::Paint(QPainter* dc)
{
    if (!Prepare(dc))
        return 0;
    QPainter* g = CreateGraphics(dc);
    if (!g)
        return 0;
    if (!m_font || m_fontHeight != m_rect.Height())
    {
        // The font follows the control's height, cut to whole units: a height of 85 gives 50. It
        // is made again only when that height changes.
        m_font = CreateArialFont(std::trunc(m_rect.Height() / 1.7));
        m_fontHeight = m_rect.Height();
    }
    const bool read = UpdateValue();
    DrawValue(g);
    // The readout takes the shown value, not the raw sample, so it waits for the same text update
    // as the large number.
    m_readout.value = m_shownValue;
    m_readout.hasValue = read ? 1 : 0;
    m_readout.Draw(g, TextBrush(), false);
    DrawFrame(g);
    if (IsWarningFlashing())
        Highlight(dc, m_panelWidth);
    // Drawn after the warning highlight, so the buttons stay on top of it.
    m_buttonPad.Draw(m_padPen.get(), dc);
    DeleteGraphics();
    return 1;
}

// Reads no sample: the frame, the pad and the readout's fixed parts do not depend on the value,
// which DrawDynamic adds.
int CVisCtrl_Text::DrawStatic(QPainter* dc)
{
    if (!Prepare(dc))
        return 0;
    QPainter* g = CreateGraphics(dc);
    if (!g)
        return 0;
    m_readout.DrawStatic();
    DrawFrame(g);
    m_buttonPad.Draw(m_padPen.get(), dc);
    DeleteGraphics();
    return 1;
}

int CVisCtrl_Text::DrawDynamic(QPainter* dc)
{
    if (!Prepare(dc))
        return 0;
    QPainter* g = CreateGraphics(dc);
    if (!g)
        return 0;
    if (!m_font || m_fontHeight != m_rect.Height())
    {
        m_font = CreateArialFont(std::trunc(m_rect.Height() / 1.7));
        m_fontHeight = m_rect.Height();
    }
    const bool read = UpdateValue();
    DrawValue(g);
    m_readout.value = m_shownValue;
    m_readout.hasValue = read ? 1 : 0;
    m_readout.DrawDynamic(g, TextBrush());
    if (IsWarningFlashing())
        Highlight(dc, m_panelWidth);
    DeleteGraphics();
    return 1;
}

int CVisCtrl_Text::TrackCursor(int keyFlags, int x, int y)
{
    if (!CVisualsBase::TrackCursor(keyFlags, x, y))
        return 0;
    // Remembers whether the caller already held the view's painter, so that only one acquired here
    // is released at the end.
    const bool hadDC = ViewDC() != nullptr;
    if (!m_readout.buffer.HasBitmap() && m_view && m_readout.rect.HasArea())
    {
        QImage* surface = m_view->Surface();
        if (surface && m_readout.buffer.Create(surface, m_view->Window(), m_readout.rect.Width(),
                                               m_readout.rect.Height()))
            m_readout.buffer.Image().fill(Qt::black);
    }
    if (m_tracking && m_cacheIndex != -1 && m_sampleTable)
    {
        // Over the panel the cursor counts as being on the live column: with a right edge of 400,
        // a border of 2 and a panel of 120, x = 350 gives 278 instead of 348.
        m_cursorOffset = std::min(x - m_border, m_rect.right - m_panelWidth - m_border);
        const std::int64_t rows = m_sampleTable->GetRowCount();
        std::int64_t row = std::int64_t{m_firstRow} + m_cursorOffset;
        // Beyond the last row the readout shows the newest value, as the live column does.
        if (row > rows - 1)
            row = rows - 1;
        float v = 0.0f;
        // The row is negative for an empty table, or left of the border at first row 0. Nothing is
        // drawn then, and the cast to unsigned is not reached.
        if (row >= 0 &&
            m_sampleTable->GetChannelValueAt(m_cacheIndex, &v, static_cast<std::uint32_t>(row)) &&
            std::isfinite(v) && CreateGdiObjects(m_renderDetail, false))
        {
            QPainter* dc = AcquireViewDC();
            if (dc)
            {
                // Only the readout shows the value under the cursor; the large number stays.
                const int hadValue = m_readout.hasValue;
                m_readout.value = v;
                m_readout.hasValue = 1;
                m_readout.Draw(dc, TextBrush(), true);
                // The cursor's value was only lent to the readout. Putting the old state back
                // keeps it equal to the large number.
                m_readout.value = m_shownValue;
                m_readout.hasValue = hadValue;
            }
        }
        m_cursorOffset = -1;
    }
    if (!hadDC)
        ReleaseViewDC();
    return 1;
}

int CVisCtrl_Text::HitTest(int x, int y)
{
    // The pad is asked first because it lies in a corner, where the edge test could otherwise
    // claim its buttons.
    const int pad = m_buttonPad.HitTest(x, y);
    if (pad >= kHitPadAdd && pad <= kHitPadOverlayOff)
        return pad;
    if (x < m_rect.left || x >= m_rect.right || y < m_rect.top || y >= m_rect.bottom)
        return kHitNothing;
    // Edges come before the readout band, since the panel lies against the right edge and would
    // otherwise hide it.
    if (IsNearSideEdge(x, m_border) || IsNearTopBottomEdge(y, m_border))
        return kHitEdge;
    if (IsInReadoutBand(x, m_border, m_panelWidth))
        return kHitReadout;
    return kHitTextBody;
}
