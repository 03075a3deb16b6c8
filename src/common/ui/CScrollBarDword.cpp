/*
 * Maps a 32-bit position onto the bar's own small integer range. SetRangeMax fixes the scale,
 * SetPosition keeps the exact value in m_Position and moves the thumb to the scaled one, and
 * BarToValue converts back. Both setters block signals, so valueChanged reports only changes made
 * elsewhere, such as by the user.
 */
#include "common/ui/CScrollBarDword.h"

#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

void CScrollBarDword::SetRangeMax(std::uint32_t n)
{
    m_Min = 0;
    m_Max = n;
    // n = 65534 gives scale 2: position 1001 puts the bar at 500, and BarToValue(500) returns
    // 1000, so the exact position must be read from m_Position.
    m_Scale = n > 32767u ? static_cast<double>(n) / 32767.0 : 1.0;
    const QSignalBlocker quiet(this); // setting the range reports no scrolling
    setRange(0, static_cast<int>(std::trunc(static_cast<double>(n) / m_Scale)));
    // A new scale moves the thumb to where the position now lies.
    setValue(static_cast<int>(std::trunc(static_cast<double>(std::min(m_Position, n)) / m_Scale)));
}

std::uint32_t CScrollBarDword::SetPosition(std::uint32_t p, bool redraw)
{
    const std::uint32_t previous = m_Position;
    if (p < m_Min)
        p = m_Min;
    if (p > m_Max)
        p = m_Max;
    m_Position = p;
    const QSignalBlocker quiet(this);
    m_deferRedraw = !redraw;
    setValue(static_cast<int>(std::trunc(static_cast<double>(p) / m_Scale)));
    m_deferRedraw = false;
    return previous;
}

std::uint32_t CScrollBarDword::BarToValue(int barPosition) const
{
    const double v = std::trunc(static_cast<double>(barPosition) * m_Scale);
    if (v <= 0.0)
        return 0;
    // Converting a double beyond the 32-bit range is undefined, hence the limit before the cast.
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

CScrollBarDword::Look CScrollBarDword::CurrentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.thumb =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // Leaving an end may move the thumb by less than a pixel, so the ends are compared separately.
    look.atStart = option.sliderPosition <= option.minimum;
    look.atEnd = option.sliderPosition >= option.maximum;
    return look;
}

// The comparison is with the last painted look, not the last position, so that tiny moves add up
// until one shows.
void CScrollBarDword::sliderChange(SliderChange change)
{
    // The bar asks for a paint only when a paint would show something else.
    if (m_deferRedraw ||
        (change != SliderOrientationChange && m_hasPainted && CurrentLook() == m_painted))
        return;
    QScrollBar::sliderChange(change);
}

void CScrollBarDword::paintEvent(QPaintEvent* event)
{
    m_painted = CurrentLook();
    m_hasPainted = true;
    QScrollBar::paintEvent(event);
}
