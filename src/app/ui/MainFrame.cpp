#include "app/ui/MainFrame.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("VELMARIST Data Logger v3"));
    resize(1024, 700);
}
