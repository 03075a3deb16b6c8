#pragma once
// A dialog made from a template: the controls are built at the pixel positions their dialog
// units give with the dialog font, found by id, and their notifications routed through the
// dialog's message map. A derived dialog declares its map in its constructor and overrides
// OnInitDialog, OnOK, OnCancel and OnTimer as it needs:
//
//     CDialog_Alarms::CDialog_Alarms(QWidget* parent) : ui::Dialog(kTemplate345, parent)
//     {
//         BindControl(1930, m_edit);   // a CFEdit instead of a plain edit
//         Map().Command(2001, [this] { OnMoveToSingle(); });
//         Map().SelChange(1941, [this] { OnUnitChanged(); });
//         Map().ListClick(2005, [this](int row) { OnClickSuppressed(row); });
//     }
//
// Buttons 1 (OK) and 2 (Cancel) run OnOK and OnCancel unless the map routes them; Escape and
// the window's close button count as Cancel.
#include "ui/Controls.h"
#include "ui/DialogTemplate.h"
#include "ui/DialogUnits.h"
#include "ui/MessageMap.h"
#include "ui/TimerSet.h"

#include <QDialog>
#include <functional>
#include <map>

namespace ui
{

class Dialog : public QDialog, public ControlHost
{
    Q_OBJECT
public:
    explicit Dialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~Dialog() override;

    // Builds the controls, runs OnInitDialog and the modal loop; the result of EndDialog.
    int DoModal();
    // Modeless: builds the controls, runs OnInitDialog and shows the dialog. False when the
    // controls could not all be built.
    bool Create();
    void EndDialog(int result);
    // Builds the controls once (DoModal and Create call it); false when a control failed.
    bool Build();
    bool IsBuilt() const { return built_; }
    bool IsRunningModal() const { return runningModal_; }

    const DialogTemplate& Template() const { return template_; }
    const DialogUnitMetrics& Units() const { return units_; }
    QRect MapDialogRect(int x, int y, int cx, int cy) const;

    QWidget* GetDlgItem(int id) const { return FindControl(this, id); }
    template <class T>
    T* Item(int id) const
    {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    // The leading integer of the control's text (C locale); 0 and ok false when there is none.
    int GetDlgItemInt(int id, bool* ok = nullptr) const;
    void CheckDlgButton(int id, bool checked);
    bool IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);

    int SetTimer(int id, int periodMs) { return timers_.SetTimer(id, periodMs); }
    bool KillTimer(int id) { return timers_.KillTimer(id); }
    TimerSet& Timers() { return timers_; }

    MessageMap& Map() { return map_; }
    // Runs the command of id as a click of that button would.
    void SendCommand(int id);

    // Makes the control id as a T (a class derived from the kind's widget) and stores it in
    // member when the dialog is built, as a data exchange binds a control to a member.
    template <class T>
    void BindControl(int id, T*& member)
    {
        creators_[id] = [&member](QWidget* parent)
        {
            member = new T(parent);
            return static_cast<QWidget*>(member);
        };
    }

    void NotifyFromControl(Notify code, int id, NotifyArgs& args) override;

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnTimer(int /*id*/) {}
    // When the dialog ends (after its modal loop, or when a modeless one is closed).
    virtual void OnDestroy() {}

    void reject() override;
    void accept() override;

private:
    // A one-line label whose text is wider than its box (a German text in a box sized for a
    // narrower font) grows towards the side its alignment leaves open, as far as the
    // neighbouring controls on its line allow.
    void WidenClippedLabels();

    DialogTemplate template_;
    DialogUnitMetrics units_;
    MessageMap map_;
    TimerSet timers_;
    std::map<int, ControlFactory::Creator> creators_;
    bool built_ = false;
    bool runningModal_ = false;
    bool initialising_ = false;
    bool endedInInit_ = false;
};

// A driver for modal dialogs, for tests and tools without a user: called once the modal loop of
// a dialog runs. A dialog that the driver leaves open ends with IDCANCEL, so that nothing waits
// for a user who is not there. Returns the driver that was installed before.
using ModalDriver = std::function<void(Dialog& dialog)>;
ModalDriver SetModalDriver(ModalDriver driver);

// The widget that gets the keyboard focus back, in its window made active, whenever a modal
// dialog or message box closes and no other modal window stays open (the main window's view,
// so that its keys work without a click). Null for none.
void SetFocusAfterModal(QWidget* widget);
// Gives the focus back as above; the modal loops and the message box function call it.
void ReturnFocusAfterModal();

// Processes events until pred is true or timeoutMs has passed; whether pred became true.
bool PumpEventsUntil(const std::function<bool()>& pred, int timeoutMs);

} // namespace ui
