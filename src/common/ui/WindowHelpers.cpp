/*
 * Works out positions for windows: one function recentres a rectangle on the primary screen, the
 * other finds the middle of a toolbar button and maps it to screen coordinates.
 */
#include "common/ui/WindowHelpers.h"

#include "common/ui/CToolbarFullColor.h"

#include <QGuiApplication>
#include <QScreen>

int CenterRectOnScreen(QRect& rect)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the size counts as 0 by 0, so a 200 by 100 rect lands at (-100, -50).
    const QSize s = screen ? screen->geometry().size() : QSize(0, 0);
    const int w = rect.width();
    const int h = rect.height();
    rect.moveTo(s.width() / 2 - w / 2, s.height() / 2 - h / 2);
    return 1;
}

int GetToolbarButtonCenter(int index, const CToolbarFullColor* toolbar, int& x, int& y)
{
    if (!toolbar)
        return 0;
    QAction* a = toolbar->ItemAction(index);
    QWidget* button = a ? toolbar->widgetForAction(a) : nullptr;
    const QRect r = button ? button->geometry() : QRect();
    if (r.isEmpty())
        return 0;
    const QPoint c(r.left() + r.width() / 2, r.top() + r.height() / 2);
    const QPoint global = toolbar->mapToGlobal(c);
    x = global.x();
    y = global.y();
    return 1;
}
