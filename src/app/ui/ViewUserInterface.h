#pragma once
// The user-interface seam of the Qt-free code, answered by the view: status texts and progress
// in its panes, its recording start and stop, the restart timer, the idle hint, attaching the
// current log, clearing the display and plots for newly found devices. Messages go to message
// boxes; menus-dirty to the view's frame. Without a view (none given yet, or gone) it acts as
// the do-nothing default.
#include <QPointer>

#include "app/UserInterface.h"
#include "ui/MessageBox.h"

class CVMRView;

class CViewUserInterface : public IUserInterface
{
public:
    explicit CViewUserInterface(CVMRView* view = nullptr);
    ~CViewUserInterface() override = default;
    void SetView(CVMRView* view);
    // The view the calls go to; the application answers with the view of its main window.
    virtual CVMRView* View() const;

    bool HasView() override;
    void ShowProgressStatus(unsigned stringId, float percent) override;
    void SetStatusText(const std::string& text) override;
    void StartRecording() override;
    void StopRecording() override;
    void ArmRecordingRestart(std::uint32_t delayMs) override;
    void ShowIdleHint() override;
    void AttachCurrentLogAndRefresh() override;
    int ShowMessageBox(const std::string& text, unsigned icon) override;
    void ClearDisplay() override;
    void MarkMenusDirty() override;
    bool AddPlotsForDevices(const std::vector<std::uint16_t>& deviceIndexes) override;

    // The message box icon of a seam icon value.
    static ui::MsgIcon IconOf(unsigned icon);

private:
    QPointer<CVMRView> m_view;
};
