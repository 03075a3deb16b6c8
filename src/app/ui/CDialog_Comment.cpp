#include "app/ui/CDialog_Comment.h"

#include <QDate>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTime>

#include "res/dialogs/CommentTemplate.h"
#include "ui/Strings.h"

namespace
{
constexpr int kIdEdit = 3341;

const QString kCrLf = QStringLiteral("\r\n");
const QString kLf = QStringLiteral("\n");
} // namespace

CDialog_Comment::CDialog_Comment(QWidget* parent) : ui::Dialog(res::CommentTemplate(), parent)
{
    Map().EditChange(kIdEdit, [this] { EnforceLimit(); });
}

QString CDialog_Comment::DateTimeStamp()
{
    // The program's locale (German), not the user's. The time as the platform's default time
    // format gives it, with its seconds: the locale's long form without the time zone.
    const QLocale locale;
    const QString timeFormat =
        locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
    return locale.toString(QDate::currentDate(), QLocale::LongFormat) + kCrLf +
           locale.toString(QTime::currentTime(), timeFormat) + kCrLf;
}

qsizetype CDialog_Comment::StoredLength(const QString& editText)
{
    return editText.size() + editText.count(QLatin1Char('\n'));
}

bool CDialog_Comment::OnInitDialog()
{
    if (m_TitleId != 0)
        setWindowTitle(ui::LoadText(m_TitleId));
    const QString text = m_Comment.isEmpty() ? DateTimeStamp() : m_Comment;
    // The edit keeps line breaks as LF; the comment keeps CR LF.
    SetDlgItemText(kIdEdit, QString(text).replace(kCrLf, kLf));
    EnforceLimit();
    if (auto* edit = Item<QPlainTextEdit>(kIdEdit))
    {
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
    }
    // The focus is set here.
    return false;
}

void CDialog_Comment::EnforceLimit()
{
    auto* edit = Item<QPlainTextEdit>(kIdEdit);
    if (!edit || m_MaxLength == 0 || m_limiting)
        return;
    const QString text = edit->toPlainText();
    if (StoredLength(text) <= static_cast<qsizetype>(m_MaxLength))
        return;
    // Keep the longest start that fits, never half of a surrogate pair or of a CR LF.
    qsizetype keep = 0;
    qsizetype stored = 0;
    while (keep < text.size())
    {
        const qsizetype step = text[keep].isHighSurrogate() && keep + 1 < text.size() ? 2 : 1;
        const qsizetype cost = text[keep] == QLatin1Char('\n') ? 2 : step;
        if (stored + cost > static_cast<qsizetype>(m_MaxLength))
            break;
        stored += cost;
        keep += step;
    }
    m_limiting = true;
    edit->setPlainText(text.left(keep));
    edit->moveCursor(QTextCursor::End);
    m_limiting = false;
}

void CDialog_Comment::OnOK()
{
    m_Comment = GetDlgItemText(kIdEdit).replace(kLf, kCrLf);
    EndDialog(ui::IDOK);
}
