// The signal editor's display range in the running program: a gauge's range, which cannot be
// edited, looks read-only while a plot's looks editable; a limit that is no number is refused
// and the limit it had is kept.
#include <QDir>
#include <QImage>
#include <QLineEdit>

#include "AppShellFixture.h"
#include "display/ui/CDialog_Visuals_Editor.h"

using namespace shell_test;

namespace
{

class SignalEditorFieldsTest : public AppShellTest
{
protected:
    // Runs the command and hands the signal editor it opens to drive; whether one opened.
    bool RunEditor(int command, const std::function<void(CDialog_Visuals_Editor&)>& drive)
    {
        bool opened = false;
        m_driver = [&](ui::Dialog& dialog)
        {
            if (auto* editor = dynamic_cast<CDialog_Visuals_Editor*>(&dialog))
            {
                opened = true;
                drive(*editor);
                if (editor->isVisible())
                    editor->SendCommand(ui::IDCANCEL);
            }
        };
        const bool ran = m_app->GetMainWindow()->OnCommand(command);
        m_driver = nullptr;
        return ran && opened;
    }
};

// The colour of the field's empty right part, where no text is.
QColor FieldBackground(QLineEdit& edit)
{
    const QImage image = edit.grab().toImage();
    return image.pixelColor(image.width() - 6, image.height() / 2);
}

} // namespace

TEST_F(SignalEditorFieldsTest, AGaugesRangeLooksReadOnlyAPlotsEditable)
{
    WriteStartupConfig(2, 83);
    ASSERT_EQ(Start(), 1);
    struct Case
    {
        const char* name;
        int command;
        bool editable;
    };
    const Case cases[] = {
        {"centre gauge of the dashboard", 2483, false},
        {"first plot", 7401 + 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunEditor(
            c.command,
            [&](CDialog_Visuals_Editor& editor)
            {
                editor.grab().save(SnapshotPath(QString::fromLatin1("signal_editor_%1.png")
                                                    .arg(c.editable ? "plot" : "gauge")));
                const QColor window = editor.palette().color(QPalette::Window);
                for (int id : {1602, 1601})
                {
                    auto* edit = editor.Item<QLineEdit>(id);
                    ASSERT_NE(edit, nullptr);
                    EXPECT_EQ(edit->isEnabled(), c.editable) << id;
                    const QColor background = FieldBackground(*edit);
                    if (c.editable)
                        EXPECT_EQ(background, QColor(Qt::white)) << id;
                    else
                        EXPECT_EQ(background, window) << id;
                    // The values stay readable either way.
                    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Text),
                              QColor(Qt::black));
                    EXPECT_FALSE(edit->text().isEmpty()) << id;
                }
            }));
    }
}

TEST_F(SignalEditorFieldsTest, APlotLimitThatIsNoNumberIsRefusedAndTheOldOneKept)
{
    WriteStartupConfig(2, 84);
    ASSERT_EQ(Start(), 1);
    struct Case
    {
        int id;
        const char* typed;
    };
    const Case cases[] = {{1602, "abc"}, {1601, "9x9z9"}, {1602, "1,5"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        m_boxes.Clear();
        QString before, after;
        bool stayedOpen = false;
        ASSERT_TRUE(RunEditor(7401 + 1,
                              [&](CDialog_Visuals_Editor& editor)
                              {
                                  before = editor.GetDlgItemText(c.id);
                                  editor.SetDlgItemText(c.id, QString::fromUtf8(c.typed));
                                  editor.SendCommand(ui::IDOK);
                                  stayedOpen = editor.isVisible();
                                  after = editor.GetDlgItemText(c.id);
                              }));
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0].stringId, 23390u);
        EXPECT_TRUE(m_boxes.Shown()[0].text.contains(QString::fromUtf8(c.typed)));
        EXPECT_EQ(after, before);

        // The limit it kept is the one the editor shows the next time.
        QString reopened;
        ASSERT_TRUE(RunEditor(7401 + 1, [&](CDialog_Visuals_Editor& editor)
                              { reopened = editor.GetDlgItemText(c.id); }));
        EXPECT_EQ(reopened, before);
    }
}
