#pragma once
// The application's main window: menu bar, toolbar, status bar and the view.
#include <QMainWindow>

class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
};
