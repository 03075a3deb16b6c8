#pragma once
// The about box: the program name and, shortly after it opens, the device status report of the
// current log, which can be copied to the clipboard.
#include <QFont>

#include "ui/Dialog.h"

class CVMRAppCore;

class CAboutDlg : public ui::Dialog
{
    Q_OBJECT
public:
    // core: the application state the report reads (the application's own when absent).
    explicit CAboutDlg(QWidget* parent = nullptr, CVMRAppCore* core = nullptr);

    // Fills edit 3341 with the report, device by device; 1 built, 0 not (no edit, or the port
    // table could not be had: the edit keeps the program name).
    int BuildStatusReport();
    // Copies the text of edit 3341 to the clipboard.
    void OnCopyToClipboard();

    // How long the copy button says that it copied, in ms.
    static constexpr int kCopiedNoticeMs = 2000;

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;

private:
    void ShowReport(const QString& text);

    QFont m_Font;
    CVMRAppCore* m_core;
};
