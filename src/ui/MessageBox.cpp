/*
 * Turns a message request into an id such as IDOK or IDCANCEL, through either a Qt box or a
 * handler installed in its place. The shorter entry points fill in a MessageRequest and hand it to
 * ShowMessageBox, which completes the caption, picks the handler or ShowReal, and gives the focus
 * back afterwards. ButtonIds is the shared table of button sets: it decides which buttons are
 * made, what a closed box answers and what the recorder answers by default.
 */
#include "ui/MessageBox.h"

#include "ui/Dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace ui
{

namespace
{
MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

int ShowReal(const MessageRequest& r)
{
    // Without a parent the box attaches to the active window, which may itself be null.
    QMessageBox box(r.parent ? r.parent : QApplication::activeWindow());
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    if (r.selectableText)
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    switch (r.icon)
    {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // Pairs each Qt button with its id. The answer is found by button pointer, since a platform
    // may lay the buttons out in another order.
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int id : ButtonIds(r.buttons))
    {
        QMessageBox::StandardButton sb = QMessageBox::Ok;
        switch (id)
        {
        case IDOK:
            sb = QMessageBox::Ok;
            break;
        case IDCANCEL:
            sb = QMessageBox::Cancel;
            break;
        case IDYES:
            sb = QMessageBox::Yes;
            break;
        case IDNO:
            sb = QMessageBox::No;
            break;
        case IDRETRY:
            sb = QMessageBox::Retry;
            break;
        case IDABORT:
            sb = QMessageBox::Abort;
            break;
        case IDIGNORE:
            sb = QMessageBox::Ignore;
            break;
        default:
            break;
        }
        buttons.emplace_back(box.addButton(sb), id);
    }
    // The index counts in ButtonIds order: 1 with YesNo makes No the default. An index outside the
    // set leaves the choice to Qt.
    if (r.defaultButton >= 0 && static_cast<std::size_t>(r.defaultButton) < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[r.defaultButton].first));
    box.exec();
    for (const auto& [button, id] : buttons)
        if (box.clickedButton() == button)
            return id;
    // Closed without a button: Cancel where there is one, else the only answer.
    const std::vector<int> ids = ButtonIds(r.buttons);
    for (int id : ids)
        if (id == IDCANCEL)
            return id;
    // A lone OK answers IDOK. YesNo and AbortRetryIgnore have neither Cancel nor a single answer,
    // so callers can get IDCANCEL from them too.
    return ids.size() == 1 ? ids.front() : IDCANCEL;
}
} // namespace

std::vector<int> ButtonIds(MsgButtons buttons)
{
    switch (buttons)
    {
    case MsgButtons::Ok:
        return {IDOK};
    case MsgButtons::OkCancel:
        return {IDOK, IDCANCEL};
    case MsgButtons::YesNo:
        return {IDYES, IDNO};
    case MsgButtons::YesNoCancel:
        return {IDYES, IDNO, IDCANCEL};
    case MsgButtons::RetryCancel:
        return {IDRETRY, IDCANCEL};
    case MsgButtons::AbortRetryIgnore:
        return {IDABORT, IDRETRY, IDIGNORE};
    }
    return {IDOK};
}

// Works on a copy, so a replaced handler sees the caption already filled in. The focus step runs
// for real and replaced boxes alike.
int ShowMessageBox(const MessageRequest& request)
{
    // A box without a caption of its own carries the application title.
    MessageRequest r = request;
    if (r.caption.isEmpty())
        r.caption = LoadText(kAppTitleStringId);
    const MessageBoxHandler& h = Handler();
    const int result = h ? h(r) : ShowReal(r);
    ReturnFocusAfterModal();
    return result;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

int MessageBoxText(const QString& text, MsgIcon icon, MsgButtons buttons, QWidget* parent)
{
    MessageRequest r;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.parent = parent;
    return ShowMessageBox(r);
}

int MessageBoxId(unsigned id, MsgIcon icon, MsgButtons buttons, QWidget* parent)
{
    MessageRequest r;
    r.stringId = id;
    r.text = LoadText(id);
    r.icon = icon;
    r.buttons = buttons;
    r.parent = parent;
    return ShowMessageBox(r);
}

// The handler captures this, so the recorder must stay at one address; its copy operations are
// deleted. Queued answers are returned as given, even when the box has no such button.
MessageBoxRecorder::MessageBoxRecorder()
{
    previous_ = SetMessageBoxHandler(
        [this](const MessageRequest& r)
        {
            shown_.push_back(r);
            if (!answers_.empty())
            {
                const int a = answers_.front();
                answers_.pop_front();
                return a;
            }
            return ButtonIds(r.buttons).front();
        });
}

// Puts back the handler found at construction, so nested recorders must end in reverse order of
// their creation.
MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHandler(std::move(previous_));
}

} // namespace ui
