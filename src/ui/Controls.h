#pragma once
// The controls of the widget layer: ids on widgets, the host that receives their notifications,
// the factory that makes a widget for each control kind of a template and wires its signals to
// the host, and the two controls that Qt lacks (an up-down button and a report list view).
#include "ui/DialogTemplate.h"
#include "ui/MessageMap.h"

#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

class QButtonGroup;

namespace ui
{

// Receives the notifications of the controls it hosts (a dialog or any window with a map).
class ControlHost
{
public:
    virtual ~ControlHost() = default;
    virtual void NotifyFromControl(Notify code, int id, NotifyArgs& args) = 0;
};

// The nearest host among w's ancestors (w itself not included), or nullptr.
ControlHost* FindHost(const QWidget* w);
// Sends a notification of the control w (by its id) to its host; false without host or id.
bool NotifyHost(QWidget* w, Notify code, NotifyArgs& args);
bool NotifyHost(QWidget* w, Notify code, int value = 0);

// Control ids live on the widgets, so that whatever makes a control can give it its id.
void SetControlId(QWidget* w, int id);
int ControlId(const QWidget* w); // kNoId when none
// The direct child of parent with the id, or nullptr.
QWidget* FindControl(const QWidget* parent, int id);
template <class T>
T* FindControlAs(const QWidget* parent, int id)
{
    return qobject_cast<T*>(FindControl(parent, id));
}

// The window text of a control of any kind (label, edit, button, group box, combo box).
void SetWindowText(QWidget* w, const QString& text);
QString GetWindowText(const QWidget* w);

// An up-down control: two arrow halves that step a position within a range and can write it into
// a buddy edit. Before moving it asks OnDeltaPos, then its host (SpinDelta); either may refuse.
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    void SetRange(int lower, int upper); // lower may be above upper: up then counts down
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    void SetPos(int pos); // clamped into the range
    int GetPos() const { return pos_; }
    void SetBuddy(QWidget* buddy);
    QWidget* GetBuddy() const { return buddy_; }
    void SetStyles(StyleBits styles) { styles_ = styles; }
    StyleBits Styles() const { return styles_; }

    // One press of the upper (delta > 0) or lower (delta < 0) arrow.
    void Step(int delta);

    QSize sizeHint() const override;

protected:
    // The notification before a move, handled by the control itself. Returns true when handled
    // here (the host is then not asked); set reject to keep the position.
    virtual bool OnDeltaPos(int delta, bool& reject);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int lower_ = 100; // the platform's default range counts down from 100 to 0
    int upper_ = 0;
    int pos_ = 0;
    StyleBits styles_ = 0;
    QWidget* buddy_ = nullptr;
};

// A report-style list view: rows of texts in columns.
class ListView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    int InsertColumn(int column, const QString& title, int width);
    int InsertItem(int row, const QString& text); // the row inserted at
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const;
    void DeleteAllItems();
    std::vector<int> GetSelectedRows() const; // ascending
    void SetItemSelected(int row, bool selected);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    // The row at a point of the viewport, or -1.
    int HitTest(const QPoint& viewportPoint) const;
    void SetGridLines(bool on);
    bool GridLines() const { return gridLines_; }

protected:
    bool viewportEvent(QEvent* event) override;

private:
    bool gridLines_ = false;
};

// Makes the widget of a control template in a parent, places it and wires its signals so that
// they reach the parent's host as notifications by id. Radio buttons form groups: a radio with
// the Group style starts one, the radios after it join it until a control with Group comes.
class ControlFactory
{
public:
    using Creator = std::function<QWidget*(QWidget* parent)>;
    explicit ControlFactory(QWidget* parent);

    // The control at its pixel rectangle. A creator makes a widget of the project's own class for
    // the control (it must be of the kind's widget class or derived from it). nullptr on failure.
    QWidget* Create(const ControlTemplate& control, const QRect& pixels,
                    const Creator& creator = {});

private:
    QWidget* parent_;
    QButtonGroup* radioGroup_ = nullptr;
    QWidget* previous_ = nullptr;
};

} // namespace ui
