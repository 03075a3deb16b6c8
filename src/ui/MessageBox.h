#pragma once
// Message boxes. Every box of the system goes through ShowMessageBox, which tests replace (see
// MessageBoxRecorder) to record what was shown and to give the answer. Results are the dialog
// result ids (IDOK, IDCANCEL, IDYES, IDNO, ...).
#include "ui/DialogTemplate.h"
#include "ui/Strings.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace ui
{

enum class MsgIcon
{
    None,
    Information,
    Exclamation,
    Error,
    Question,
};

enum class MsgButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel,
    AbortRetryIgnore,
};

struct MessageRequest
{
    unsigned stringId = 0; // 0 for a text that does not come from the string table
    QString text;          // as shown, formatted
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0; // 0 the first button, 1 the second, 2 the third
    QWidget* parent = nullptr;
    bool selectableText = false; // the text can be selected and copied (an address in it)
};

// The result ids of the buttons of a set, in order.
std::vector<int> ButtonIds(MsgButtons buttons);

// The one function that shows a message box and returns the id of the button pressed.
int ShowMessageBox(const MessageRequest& request);

using MessageBoxHandler = std::function<int(const MessageRequest& request)>;
// Replaces how boxes are shown (nullptr: a real box again); returns the handler before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// A text of its own.
int MessageBoxText(const QString& text, MsgIcon icon = MsgIcon::Exclamation,
                   MsgButtons buttons = MsgButtons::Ok, QWidget* parent = nullptr);
// The text of a string id.
int MessageBoxId(unsigned id, MsgIcon icon = MsgIcon::Exclamation,
                 MsgButtons buttons = MsgButtons::Ok, QWidget* parent = nullptr);
// The text of a string id formatted with arguments.
template <class... A>
int MessageBoxFormat(unsigned id, MsgIcon icon, MsgButtons buttons, const A&... args)
{
    MessageRequest r;
    r.stringId = id;
    r.text = FormatId(id, args...);
    r.icon = icon;
    r.buttons = buttons;
    return ShowMessageBox(r);
}

// Records every box while it lives and answers from a queue of results; when the queue is empty
// it answers with the first button of the box.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void Answer(int result) { answers_.push_back(result); }
    const std::vector<MessageRequest>& Shown() const { return shown_; }
    void Clear() { shown_.clear(); }

private:
    MessageBoxHandler previous_;
    std::vector<MessageRequest> shown_;
    std::deque<int> answers_;
};

} // namespace ui
