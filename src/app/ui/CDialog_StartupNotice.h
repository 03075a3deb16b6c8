#pragma once
// The start-up notice: a device needs up to 15 seconds to warm up; can be told not to appear
// again.
#include "ui/Dialog.h"

class CVMRAppCore;

class CDialog_StartupNotice : public ui::Dialog
{
    Q_OBJECT
public:
    // core: the application state whose preference ShowWarmUpWarning is read and kept (the
    // application's own when absent).
    explicit CDialog_StartupNotice(QWidget* parent = nullptr, CVMRAppCore* core = nullptr);

    // The dialog's result, or 0 without showing anything while the notice is switched off.
    int DoModal();

protected:
    void OnOK() override;

private:
    CVMRAppCore* m_core;
};
