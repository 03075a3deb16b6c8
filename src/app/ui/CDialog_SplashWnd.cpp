/*
 * Shows a picture window at start-up and takes it away after a time or at the first key or mouse
 * press. ShowSplashScreen makes the one instance held in g_SplashWnd, CreateSplash loads the
 * picture, and OnCreate starts the timer and the application-wide event filter. Timer and input
 * both end in DestroySplash, which clears g_SplashWnd at once, so that later input passes through,
 * and leaves the deletion to the event loop.
 */
#include "app/ui/CDialog_SplashWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "res/bitmaps/ui/Bitmaps.h"
#include "ui/TimerIds.h"

CDialog_SplashWnd* g_SplashWnd = nullptr;
int g_ShowSplash = 1;

CDialog_SplashWnd::CDialog_SplashWnd() : m_timers([this](int id) { OnTimer(id); }, this) {}

CDialog_SplashWnd::~CDialog_SplashWnd()
{
    // The owner window can delete the splash without DestroySplash having run, so the filter and
    // the global pointer are cleared here too. qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
    if (g_SplashWnd == this)
        g_SplashWnd = nullptr;
}

void CDialog_SplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (g_ShowSplash == 0 || g_SplashWnd)
        return;
    auto* splash = new CDialog_SplashWnd;
    // Set before CreateSplash, because the event filter installed there ignores input while this
    // pointer is null.
    g_SplashWnd = splash;
    if (!splash->CreateSplash(parent))
    {
        delete splash;
        g_SplashWnd = nullptr;
        return;
    }
    // Paints at once, since start-up work goes on before the event loop would get to it.
    splash->repaint();
}

bool CDialog_SplashWnd::CreateSplash(QWidget* parent)
{
    m_Picture = res::LoadBitmapImage(res::kBitmapSplash);
    if (m_Picture.isNull())
        return false;
    // A top-level window owned by the parent's window, without frame or title.
    setParent(parent ? parent->window() : nullptr,
              Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Taken from the plain picture, before a sharper one with possibly more pixels replaces it.
    setFixedSize(m_Picture.size());
    // On a screen with more pixels per unit, the picture drawn at its resolution.
    const QImage sharp = res::DrawBitmapAtScale(res::kBitmapSplash,
                                                static_cast<int>(std::ceil(devicePixelRatioF())));
    if (!sharp.isNull())
        m_Picture = sharp;
    OnCreate();
    show();
    return true;
}

void CDialog_SplashWnd::OnCreate()
{
    QRect over;
    if (QWidget* owner = parentWidget())
        over = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    // move sets the top left corner: for a centre of 500, 400 and a window of 300 by 200 that is
    // 350, 300.
    if (over.isValid())
        move(over.center() - QPoint(width() / 2, height() / 2));
    m_timers.SetTimer(ui::kTimerSplash, kShowMs);
    qApp->installEventFilter(this);
}

void CDialog_SplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_Picture);
}

void CDialog_SplashWnd::OnTimer(int id)
{
    if (id == ui::kTimerSplash)
        DestroySplash();
}

void CDialog_SplashWnd::DestroySplash()
{
    m_timers.KillAll();
    qApp->removeEventFilter(this);
    if (g_SplashWnd == this)
        g_SplashWnd = nullptr;
    hide();
    deleteLater();
}

bool CDialog_SplashWnd::eventFilter(QObject* /*watched*/, QEvent* event)
{
    return PreTranslateAppMessage(event);
}

bool CDialog_SplashWnd::PreTranslateAppMessage(QEvent* event)
{
    if (!g_SplashWnd || !event)
        return false;
    switch (event->type())
    {
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut runs for the key; its press then comes here and ends
        // the splash time without reaching anyone else.
        event->accept();
        return true;
    case QEvent::KeyPress:
        g_SplashWnd->DestroySplash();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
    {
        const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
        // Other buttons, such as back and forward, pass through and leave the splash up.
        if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton)
            return false;
        g_SplashWnd->DestroySplash();
        return true;
    }
    default:
        return false;
    }
}
