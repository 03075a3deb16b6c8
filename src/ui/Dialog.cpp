/*
 * Turns a dialog template into live controls, runs the dialog modally or modeless, and sends
 * control notifications through the message map, with OnOK and OnCancel as fallbacks. Bound
 * controls must be registered before Build, which runs once and takes pixel positions from the
 * units set in the constructor. Whichever way the dialog ends, EndDialog records the result;
 * DoModal does the cleanup for a modal dialog and EndDialog itself for a modeless one. The modal
 * driver and the focus target are shared by the whole process.
 */
#include "ui/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <utility>

namespace ui
{

namespace
{
// The QPointer turns null when the widget is destroyed, so the stored target cannot dangle.
QPointer<QWidget>& FocusAfterModal()
{
    static QPointer<QWidget> widget;
    return widget;
}
// Pixels kept free inside a group box's frame.
constexpr int kGroupFrameRoom = 3;

ModalDriver& Driver()
{
    static ModalDriver driver;
    return driver;
}
} // namespace

ModalDriver SetModalDriver(ModalDriver driver)
{
    return std::exchange(Driver(), std::move(driver));
}

void SetFocusAfterModal(QWidget* widget)
{
    FocusAfterModal() = widget;
}

void ReturnFocusAfterModal()
{
    QWidget* widget = FocusAfterModal();
    // With nested modal dialogs the outer one is still active here, so the focus stays inside it
    // until the last one closes.
    if (!widget || !widget->isVisible() || QApplication::activeModalWidget())
        return;
    widget->window()->activateWindow();
    widget->setFocus(Qt::ActiveWindowFocusReason);
}

// The predicate is tested before the clock, so a condition that already holds returns true even
// with a timeout of 0, and it gets one last test after the time is up.
bool PumpEventsUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred())
    {
        if (clock.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    return true;
}

// The order matters: the font gives the units, and the units give the fixed pixel size. The
// template is copied, but its texts are plain pointers, so the strings must live at least until
// Build has run.
Dialog::Dialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(dialogTemplate), timers_([this](int id) { OnTimer(id); }, this)
{
    setWindowTitle(QString::fromUtf8(template_.caption ? template_.caption : ""));
    setFont(DialogFont(template_.fontName, template_.fontPoints));
    units_ = DialogUnitMetrics::FromFont(font());
    setFixedSize(MapDialogRect(0, 0, template_.cx, template_.cy).size());
}

Dialog::~Dialog() = default;

QRect Dialog::MapDialogRect(int x, int y, int cx, int cy) const
{
    return units_.MapRect(x, y, cx, cy);
}

bool Dialog::Build()
{
    if (built_)
        return true;
    // Set before the controls are made, so a later call returns true without building again,
    // whatever the first one returned. One failed control does not stop the rest.
    built_ = true;
    ControlFactory factory(this);
    bool ok = true;
    for (const ControlTemplate& c : template_.controls)
    {
        // Controls without an id share kNoId, so a creator registered under that value is not used
        // for them.
        auto it = creators_.find(c.id);
        const ControlFactory::Creator none;
        if (!factory.Create(c, MapDialogRect(c.x, c.y, c.cx, c.cy),
                            it != creators_.end() && c.id != kNoId ? it->second : none))
            ok = false;
    }
    WidenClippedLabels();
    return ok;
}

void Dialog::WidenClippedLabels()
{
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : controls)
    {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || label->text().isEmpty() || label->text().contains(QLatin1Char('\n')) ||
            !label->pixmap().isNull())
            continue;
        const QFontMetrics fm(label->font());
        const QRect box = label->geometry();
        // A box with room for more lines keeps its size: its text wraps as laid out.
        if (box.height() >= 2 * fm.height())
            continue;
        // The text width plus the label's frame on both sides and one spare pixel.
        const int need = fm.horizontalAdvance(label->text()) + 2 * label->frameWidth() + 1;
        if (need <= box.width())
            continue;
        // The room on the label's line: up to the neighbouring controls, the frame of a group
        // that holds it and the dialog's edges.
        int left = 0;
        int right = width();
        for (const QWidget* other : controls)
        {
            const QRect o = other->geometry();
            // Controls that share no pixel row with the label set no limit. QRect's bottom is the
            // last row inside, hence the strict comparisons here, while the horizontal tests use
            // left plus width.
            if (other == w || o.bottom() < box.top() || o.top() > box.bottom())
                continue;
            if (qobject_cast<const QGroupBox*>(other) && o.contains(box))
            {
                left = std::max(left, o.left() + kGroupFrameRoom);
                right = std::min(right, o.left() + o.width() - kGroupFrameRoom);
            }
            else if (o.left() >= box.left() + box.width())
                right = std::min(right, o.left());
            else if (o.left() + o.width() <= box.left())
                left = std::max(left, o.left() + o.width());
        }
        const Qt::Alignment align = label->alignment() & Qt::AlignHorizontal_Mask;
        const int grow = need - box.width();
        int newLeft = box.left();
        if (align & Qt::AlignRight)
            newLeft -= grow;
        else if (align & Qt::AlignHCenter)
            newLeft -= grow / 2;
        // The left limit wins over the right one. A left-aligned box at 10, 50 wide, that needs 70
        // and has a neighbour at 70 moves to 0; if another control ends at 10 it stays there and
        // grows only to 60.
        newLeft = std::max(left, std::min(newLeft, right - need));
        const int newRight = std::min(right, newLeft + need);
        // Never narrower than the template made it.
        if (newRight - newLeft > box.width())
            label->setGeometry(newLeft, box.top(), newRight - newLeft, box.height());
    }
}

int Dialog::DoModal()
{
    Build();
    setResult(0);
    // A dialog that ends itself in its initialisation (its device did not answer, say) gives
    // that result without ever showing.
    runningModal_ = true;
    initialising_ = true;
    endedInInit_ = false;
    OnInitDialog();
    initialising_ = false;
    // EndDialog saw runningModal_ set and left the cleanup to this function, so it is done here
    // and exec is skipped.
    if (endedInInit_)
    {
        runningModal_ = false;
        timers_.KillAll();
        OnDestroy();
        return result();
    }
    if (ModalDriver driver = Driver())
    {
        QPointer<Dialog> self(this);
        // The zero timer fires only once exec processes events, so the driver meets a running
        // dialog. It holds its own copy of the driver, and the guarded pointer covers a driver
        // that destroys the dialog.
        QTimer::singleShot(0, this,
                           [self, driver]
                           {
                               if (!self || !self->isVisible())
                                   return;
                               driver(*self);
                               if (self && self->isVisible())
                                   self->EndDialog(IDCANCEL);
                           });
    }
    const int result = exec();
    runningModal_ = false;
    timers_.KillAll();
    OnDestroy();
    ReturnFocusAfterModal();
    return result;
}

bool Dialog::Create()
{
    const bool ok = Build();
    // Runs before show, so the controls have their contents when the dialog first appears. The
    // return value of OnInitDialog is not used.
    OnInitDialog();
    show();
    return ok;
}

void Dialog::EndDialog(int result)
{
    if (initialising_)
        endedInInit_ = true;
    // In a modal run done only makes exec return, and DoModal then stops the timers and calls
    // OnDestroy; doing it here too would run OnDestroy twice.
    const bool modeless = !runningModal_;
    done(result);
    if (modeless)
    {
        timers_.KillAll();
        OnDestroy();
    }
}

void Dialog::SetDlgItemText(int id, const QString& text)
{
    SetWindowText(GetDlgItem(id), text);
}

QString Dialog::GetDlgItemText(int id) const
{
    return GetWindowText(GetDlgItem(id));
}

void Dialog::SetDlgItemInt(int id, int value)
{
    SetDlgItemText(id, QString::number(value));
}

int Dialog::GetDlgItemInt(int id, bool* ok) const
{
    const QByteArray text = GetDlgItemText(id).trimmed().toUtf8();
    const char* begin = text.constData();
    const char* end = begin + text.size();
    // from_chars accepts a minus sign but no plus, so a plus is skipped first. "+12 mm" gives 12,
    // while "abc" or a number too large for int gives 0 with ok false.
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    const bool good = ec == std::errc() && ptr != begin;
    if (ok)
        *ok = good;
    return good ? value : 0;
}

void Dialog::CheckDlgButton(int id, bool checked)
{
    auto* b = Item<QAbstractButton>(id);
    if (!b)
        return;
    // Qt ignores setChecked on a button that is not checkable.
    b->setCheckable(true);
    QButtonGroup* group = b->group();
    // An exclusive group refuses to clear its checked button; a dialog may clear it.
    const bool exclusive = group && group->exclusive() && !checked;
    if (exclusive)
        group->setExclusive(false);
    b->setChecked(checked);
    if (exclusive)
        group->setExclusive(true);
}

bool Dialog::IsDlgButtonChecked(int id) const
{
    auto* b = Item<QAbstractButton>(id);
    return b && b->isChecked();
}

// Both ends of the range are included. A checkId outside it clears every button in the range, and
// ids without a button are skipped.
void Dialog::CheckRadioButton(int firstId, int lastId, int checkId)
{
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(id, id == checkId);
}

void Dialog::EnableDlgItem(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void Dialog::ShowDlgItem(int id, bool show)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(show);
}

void Dialog::SendCommand(int id)
{
    NotifyArgs args;
    NotifyFromControl(Notify::Command, id, args);
}

void Dialog::NotifyFromControl(Notify code, int id, NotifyArgs& args)
{
    // A handler in the map replaces the default, so a routed OK or Cancel closes the dialog only
    // if that handler does.
    if (map_.Dispatch(code, id, args))
        return;
    if (code == Notify::Command && id == IDOK)
        OnOK();
    else if (code == Notify::Command && id == IDCANCEL)
        OnCancel();
}

// Qt calls this for Escape and the close button. The base version is not called, so an OnCancel
// that does not end the dialog keeps it open; EndDialog uses done, which does not come back here.
void Dialog::reject()
{
    SendCommand(IDCANCEL);
}

void Dialog::accept()
{
    SendCommand(IDOK);
}

} // namespace ui
