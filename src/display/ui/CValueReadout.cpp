/*
 * Paints a value in a big font with its name and units below, either straight into the target or
 * through a private image that is then copied. DrawDirect, DrawDynamic and Draw call PrepareFonts
 * first, because DrawTexts refuses to work without both fonts; a panel that is too small is
 * therefore left untouched by them. A new bigSize takes effect at the next of these calls.
 */
#include "display/ui/CValueReadout.h"

#include <QPainter>
#include <algorithm>

#include "common/NumberFormat.h"
#include "display/ui/CVisualsBase.h"

int CValueReadout::PrepareFonts()
{
    if (rect.Width() < 7 || rect.Height() < 7)
        return 0;
    bigSize = std::max(bigSize, 6);
    if (!m_bigFont || m_madeBig != bigSize)
    {
        m_bigFont = CVisualsBase::CreateArialFont(bigSize);
        m_madeBig = bigSize;
    }
    // Derived from bigSize, so a smallSize set from outside is overwritten here: bigSize 24 gives
    // 10, bigSize 8 gives 8.
    smallSize = std::min(bigSize, 10);
    if (!m_smallFont || m_madeSmall != smallSize)
    {
        m_smallFont = CVisualsBase::CreateArialFont(smallSize);
        m_madeSmall = smallSize;
    }
    if (m_textFlags == 0)
        m_textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    return 1;
}

std::string CValueReadout::ValueText() const
{
    std::string text;
    // Zero takes the decimals for positive values.
    if (hasValue)
        FormatFloat(value < 0 ? decimalsNegative : decimalsPositive, text, value);
    return text;
}

std::string CValueReadout::NameText() const
{
    std::string text = name;
    if (!units.empty())
        text += "\n" + units;
    return text;
}

int CValueReadout::DrawTexts(QPainter* g, const QBrush& brush, int x, int y, int width, int height)
{
    if (!g || !m_bigFont || !m_smallFont)
        return 0;
    g->save();
    g->setPen(QPen(brush, 1));
    // A text stays inside its layout rectangle, so a crowded screen's names and units do not
    // run into the neighbouring plot or the button pad; a rectangle without height or width
    // bounds nothing in that direction.
    const auto drawIn = [&](const QRect& r, const std::string& text)
    {
        const int flags = r.width() > 0 && r.height() > 0 ? m_textFlags & ~Qt::TextDontClip
                                                           : m_textFlags | Qt::TextDontClip;
        g->drawText(r, flags, QString::fromStdString(text));
    };
    g->setFont(*m_bigFont);
    drawIn(QRect(x, y, width, height / 2), ValueText());
    // With bigSize 10 or more the name starts at half the height. Below that it follows the value
    // line: bigSize 8 gives smallSize 8 and a top of y + 4 + 8 = y + 12.
    const int nameTop =
        smallSize == 10 ? y + height / 2 : y + static_cast<int>(smallSize * 0.5 + bigSize);
    g->setFont(*m_smallFont);
    drawIn(QRect(x, nameTop, width, std::max(0, y + height - nameTop)), NameText());
    g->restore();
    return 1;
}

int CValueReadout::FillBackground(QPainter* g)
{
    if (!g)
        return 0;
    if (!m_blackBrush)
        m_blackBrush = std::make_unique<QBrush>(Qt::black);
    g->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), *m_blackBrush);
    return 1;
}

int CValueReadout::DrawDirect(QPainter* g, const QBrush& brush)
{
    if (!g || !PrepareFonts())
        return 0;
    FillBackground(g);
    return DrawTexts(g, brush, rect.left, rect.top, rect.Width(), rect.Height());
}

int CValueReadout::DrawDynamic(QPainter* g, const QBrush& brush)
{
    if (!g || !PrepareFonts())
        return 0;
    // Laying the texts out costs more than drawing them: under a clip that leaves nothing of
    // the panel (nor of texts running past its right or lower edge), there is nothing to do.
    if (g->hasClipping())
    {
        // Texts without clipping can leave the panel: with bigSize 11 the tested area reaches 100
        // pixels further right and 44 further down.
        const QRect reach(rect.left, rect.top, rect.Width() + 100, rect.Height() + 4 * bigSize);
        if (!g->clipBoundingRect().toAlignedRect().intersects(reach))
            return 1;
    }
    return DrawTexts(g, brush, rect.left, rect.top, rect.Width(), rect.Height());
}

int CValueReadout::Draw(QPainter* g, const QBrush& brush, bool useBuffer)
{
    if (!useBuffer || !buffer.HasBitmap())
        return DrawDirect(g, brush);
    if (!g || !PrepareFonts())
        return 0;
    QImage& image = buffer.Image();
    {
        // The block ends this painter before the image is copied and filled below.
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        DrawTexts(&p, brush, 0, 0, image.width(), image.height());
    }
    int width = rect.right - rect.left - 1;
    if (width <= 0)
        width = image.width();
    g->drawImage(QPoint(rect.left, rect.top), image, QRect(0, 0, width, image.height()));
    // DrawTexts paints no background, so without this the old digits would show through the next
    // value.
    image.fill(Qt::black);
    return 1;
}
