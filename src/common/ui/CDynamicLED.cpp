#include "common/ui/CDynamicLED.h"

#include <QPainter>

CDynamicLED::CDynamicLED(QWidget* parent)
    : QWidget(parent), timers_([this](int id) { OnTimer(id); }, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int CDynamicLED::AttachToWindow(QWidget* control, int blinkPeriodMs, int colourId)
{
    if (!control)
        return 0;
    setParent(control);
    setGeometry(control->rect());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    show();
    m_ColourId = colourId;
    m_ShapeId = ID_SHAPE_ROUND;
    m_BlinkPeriod = blinkPeriodMs;
    m_State = STATE_BLINKING;
    return StartTimer();
}

int CDynamicLED::StartTimer()
{
    if (m_BlinkPeriod <= 0)
    {
        timers_.KillTimer(kTimerId);
        return 0;
    }
    return timers_.SetTimer(kTimerId, m_BlinkPeriod) != 0 ? 1 : 0;
}

void CDynamicLED::StopTimer()
{
    timers_.KillTimer(kTimerId);
}

int CDynamicLED::ShowBlinking(int blinkPeriodMs)
{
    m_State = STATE_BLINKING;
    m_BlinkPeriod = blinkPeriodMs;
    return StartTimer();
}

void CDynamicLED::ShowBright()
{
    m_State = STATE_BRIGHT;
    StopTimer();
    update();
}

void CDynamicLED::ShowDim()
{
    m_State = STATE_DIM;
    StopTimer();
    update();
}

QColor CDynamicLED::BrightColour(int colourId)
{
    switch (colourId)
    {
    case ID_LED_RED:
        return QColor(250, 0, 0);
    case ID_LED_GREEN:
        return QColor(0, 250, 0);
    case ID_LED_BLUE:
        return QColor(0, 0, 250);
    case ID_LED_YELLOW:
        return QColor(200, 200, 0);
    default:
        return QColor();
    }
}

QColor CDynamicLED::DimColour(int colourId)
{
    switch (colourId)
    {
    case ID_LED_RED:
        return QColor(150, 0, 0);
    case ID_LED_GREEN:
        return QColor(0, 150, 0);
    case ID_LED_BLUE:
        return QColor(0, 0, 150);
    case ID_LED_YELLOW:
        return QColor(150, 150, 0);
    default:
        return QColor();
    }
}

void CDynamicLED::OnTimer(int)
{
    if (!m_Painting && m_BlinkPeriod == 0)
        return;
    Draw();
    if (!m_Painting)
        update();
}

void CDynamicLED::Draw()
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    // The lamp has the screen's pixels, so that it is round rather than scaled up.
    const qreal ratio = devicePixelRatioF();
    if (image_.deviceIndependentSize().toSize() != size() || image_.devicePixelRatio() != ratio)
    {
        image_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
        image_.fill(Qt::transparent);
    }
    // The pens and brushes of this drawing; a colour id outside the table has none of its own,
    // and the painter's defaults (black pen, white brush) draw.
    QPen pen(Qt::black);
    QBrush brush(Qt::white);
    const QColor bright = BrightColour(m_ColourId);
    const QColor dim = DimColour(m_ColourId);
    if (m_Phase == 1)
    {
        if (bright.isValid())
        {
            pen = QPen(bright, 1);
            brush = QBrush(bright);
        }
        m_Phase = 0;
    }
    else
    {
        if (dim.isValid())
        {
            pen = QPen(dim, 1);
            brush = QBrush(dim);
        }
        m_Phase = 1;
    }

    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect box(0, 0, w - 1, h - 1); // the client rectangle, last pixel included
    if (m_ShapeId == ID_SHAPE_SQUARE)
    {
        p.fillRect(QRect(0, 0, w, h), brush);
        p.setPen(QPen(QColor(128, 128, 128), 1));
        p.drawLine(0, h - 1, 0, 0);
        p.drawLine(0, 0, w - 1, 0);
        // The light edges lie on the last column and row, inside the control.
        p.setPen(QPen(QColor(192, 192, 192), 1));
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(w - 1, h - 1, 0, h - 1);
        return;
    }
    if (m_ShapeId != ID_SHAPE_ROUND)
        return;
    p.setPen(pen);
    p.setBrush(brush);
    p.drawEllipse(box);
    p.setPen(QPen(QColor(128, 128, 128), 2));
    p.drawEllipse(box);
    p.setPen(QPen(QColor(192, 192, 192), 1));
    p.drawEllipse(box);
    // Highlight from the bottom round the right side to the upper right corner's radial.
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, -90 * 16, 135 * 16);
    // A small highlight dot near the upper left.
    p.fillRect(QRect(4, 4, 2, 2), QColor(255, 255, 255));
}

void CDynamicLED::paintEvent(QPaintEvent*)
{
    if (m_State != STATE_BLINKING)
    {
        m_Painting = 1;
        m_Phase = m_State != STATE_DIM ? 1 : 0;
        OnTimer(kTimerId);
        m_Painting = 0;
    }
    // With state 0 the paint draws nothing new: the lamp shows the last tick's drawing.
    QPainter p(this);
    if (!image_.isNull())
        p.drawImage(0, 0, image_);
}
