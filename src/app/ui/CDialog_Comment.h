#pragma once
// The file comment: one multi-line edit with the comment that the log's data header keeps. A
// new comment starts with the current date and time as a stamp.
#include <QString>

#include "ui/Dialog.h"

class CDialog_Comment : public ui::Dialog
{
    Q_OBJECT
public:
    explicit CDialog_Comment(QWidget* parent = nullptr);

    // A string id for the caption; 0 keeps the template's caption.
    void SetTitleId(unsigned id) { m_TitleId = id; }
    // The text to edit, in and out; line breaks are CR LF as the data header keeps them.
    void SetComment(const QString& comment) { m_Comment = comment; }
    const QString& Comment() const { return m_Comment; }
    // The most characters the comment may hold (a line break counts as its CR and LF); 0 means
    // no limit.
    void SetMaxLength(unsigned length) { m_MaxLength = length; }

    // The stamp that a new comment starts with: the date in the long form and the time of the
    // user's locale, each followed by CR LF.
    static QString DateTimeStamp();
    // The length of an edit text as the comment stores it (each line break as CR LF).
    static qsizetype StoredLength(const QString& editText);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void EnforceLimit();

    unsigned m_TitleId = 0;
    QString m_Comment;
    unsigned m_MaxLength = 0;
    bool m_limiting = false;
};
