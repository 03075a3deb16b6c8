#pragma once
// A round or square status lamp that blinks between a bright and a dim colour on its timer, or
// shows one of them steadily. It takes the place of a static control of a dialog.
#include "ui/TimerSet.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class CDynamicLED : public QWidget
{
    Q_OBJECT
public:
    enum Colour
    {
        ID_LED_RED = 2001,
        ID_LED_GREEN = 2002,
        ID_LED_BLUE = 2003,
        ID_LED_YELLOW = 2004,
    };
    enum Shape
    {
        ID_SHAPE_ROUND = 3001,
        ID_SHAPE_SQUARE = 3002,
    };
    enum State
    {
        STATE_BLINKING = 0,
        STATE_DIM = 1,
        STATE_BRIGHT = 2,
    };
    static constexpr int kTimerId = 1001;

    explicit CDynamicLED(QWidget* parent = nullptr);

    // Takes the place of control (it lies over it and goes where it goes): colour, round shape,
    // the blink period and state 0, and starts the blink timer. 1 when the timer runs.
    int AttachToWindow(QWidget* control, int blinkPeriodMs, int colourId);

    // The three modes as the owner switches them.
    int ShowBlinking(int blinkPeriodMs); // state 0, timer running; 1 when it runs
    void ShowBright();                   // state 2, timer stopped, repainted
    void ShowDim();                      // state 1, timer stopped, repainted

    // The fields, for owners that set them one by one before restarting the timer.
    int m_ColourId = 0;
    int m_ShapeId = ID_SHAPE_ROUND;
    int m_Phase = 0;       // 1: the next drawing is bright
    int m_BlinkPeriod = 0; // 0 stops the blinking drawing
    int m_Painting = 0;
    int m_State = STATE_BLINKING;

    int StartTimer(); // timer 1001 with the blink period; 1 when it runs
    void StopTimer();
    bool IsTimerRunning() const { return timers_.IsRunning(kTimerId); }

    // A tick of the blink timer (any id).
    void OnTimer(int id);
    // What the lamp shows: the last drawing.
    const QImage& Image() const { return image_; }

    static QColor BrightColour(int colourId);
    static QColor DimColour(int colourId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Draw();

    ui::TimerSet timers_;
    QImage image_;
};
