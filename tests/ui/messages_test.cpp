/*
 * Checks message boxes without putting one on the screen: while a MessageBoxRecorder lives, it
 * takes each box, notes its id, text, icon and buttons, and answers from a queue. With the queue
 * empty, the first button of the set is the answer. Its destructor restores the handler before it,
 * so recorders must end in reverse order.
 */
#include "res/StringTable.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>
#include <string>

using namespace ui;

namespace
{

TEST(MessageBoxes, ARecorderSeesIdTextIconAndButtonsAndAnswers)
{
    MessageBoxRecorder rec;
    rec.Answer(IDNO);
    const unsigned id = 23501;
    EXPECT_EQ(MessageBoxId(id, MsgIcon::Question, MsgButtons::YesNo), IDNO);
    // The queue is empty now: the first button answers.
    EXPECT_EQ(MessageBoxId(id, MsgIcon::Information, MsgButtons::OkCancel), IDOK);
    EXPECT_EQ(MessageBoxFormat(id, MsgIcon::Exclamation, MsgButtons::RetryCancel, 3, "x"), IDRETRY);
    EXPECT_EQ(MessageBoxText(QStringLiteral("Schreibfehler!"), MsgIcon::Error), IDOK);

    // Must stop the test on a wrong count, as the entries are indexed below.
    ASSERT_EQ(rec.Shown().size(), 4u);
    const QString expected = QString::fromUtf8(res::LoadString(id).data(),
                                               static_cast<qsizetype>(res::LoadString(id).size()));
    EXPECT_EQ(rec.Shown()[0].stringId, id);
    EXPECT_EQ(rec.Shown()[0].text, expected);
    EXPECT_EQ(rec.Shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(rec.Shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(rec.Shown()[1].icon, MsgIcon::Information);
    EXPECT_EQ(rec.Shown()[2].text, FormatId(id, 3, "x"));
    // A box given plain text has no string id and records 0.
    EXPECT_EQ(rec.Shown()[3].stringId, 0u);
    EXPECT_EQ(rec.Shown()[3].text, QStringLiteral("Schreibfehler!"));
    EXPECT_EQ(rec.Shown()[3].icon, MsgIcon::Error);
}

TEST(MessageBoxes, RecordersNestAndRestoreTheHandlerBefore)
{
    MessageBoxRecorder outer;
    {
        // While it lives, the inner recorder alone receives boxes, so the outer one sees only "b".
        MessageBoxRecorder inner;
        MessageBoxText(QStringLiteral("a"));
        EXPECT_EQ(inner.Shown().size(), 1u);
    }
    MessageBoxText(QStringLiteral("b"));
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Shown()[0].text, QStringLiteral("b"));
    EXPECT_EQ(ButtonIds(MsgButtons::YesNoCancel), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

} // namespace
