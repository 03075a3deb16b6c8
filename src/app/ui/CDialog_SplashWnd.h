#pragma once
// The splash window: a borderless picture over the main window at start-up that closes itself
// after 3750 ms or at the first key or mouse-button press, which it swallows. While it is shown
// it looks at the application's input before anything else does.
#include <QImage>
#include <QWidget>

#include "ui/TimerSet.h"

class QEvent;

class CDialog_SplashWnd : public QWidget
{
    Q_OBJECT
public:
    ~CDialog_SplashWnd() override;

    // Creates and shows the splash window over parent (may be absent), unless the show-splash
    // flag is 0 or a splash window is shown already.
    static void ShowSplashScreen(QWidget* parent);
    // Closes the splash window at a key press or a left, right or middle mouse-button press
    // (also outside its client area): true when the event is consumed. false for any other
    // event, or when no splash window is shown.
    static bool PreTranslateAppMessage(QEvent* event);

    // Loads the picture and creates the window, at the picture's size; false when the picture
    // does not load.
    bool CreateSplash(QWidget* parent);

    const QImage& Picture() const { return m_Picture; }
    ui::TimerSet& Timers() { return m_timers; }

    static constexpr int kShowMs = 3750;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDialog_SplashWnd();
    void OnCreate();
    void OnTimer(int id);
    // Takes the window away; the object deletes itself once the event it came from is done.
    void DestroySplash();

    QImage m_Picture;
    ui::TimerSet m_timers;
};

// The splash window while it is shown, else null.
extern CDialog_SplashWnd* g_SplashWnd;
// Whether the splash window is shown at start-up (taken from the settings block).
extern int g_ShowSplash;
