// The comment and export dialogs built and driven offscreen. Pictures of both go to
// ui_snapshots/ of the build folder.
#include "app/ExportFixture.h"
#include "app/ui/CDialog_Comment.h"
#include "app/ui/CDialog_Export.h"
#include "support/TempDir.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"

#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace exporttest;

namespace
{

// The folder is made under the current directory on demand; mkpath also succeeds when it is
// already there. The callers don't check whether save() worked, so the pictures are a by-product
// and no expectation depends on them.
QString SnapshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    return QDir(QStringLiteral("ui_snapshots")).absoluteFilePath(name);
}

// Sets the driver for one DoModal call, then puts back the one that was set before, so a driver
// never outlives the locals its lambda captures by reference. A dialog that closes itself while
// opening returns without the driver having run; NoRowsClosesAtOnceWithAMessage relies on that.
int RunModal(ui::Dialog& dlg, const std::function<void(ui::Dialog&)>& driver)
{
    ui::ModalDriver previous = ui::SetModalDriver(driver);
    const int result = dlg.DoModal();
    ui::SetModalDriver(previous);
    return result;
}

// Swaps in shell services for the length of a scope. The destructor restores the earlier set even
// when a failed ASSERT leaves the test early. Declare it after the variables its callbacks
// capture: locals are destroyed in reverse order, so the callbacks are gone before what they refer
// to.
class ShellScope
{
public:
    explicit ShellScope(ui::ShellServices s) : m_before(ui::SetShellServices(std::move(s))) {}
    ~ShellScope() { ui::SetShellServices(m_before); }

private:
    ui::ShellServices m_before;
};

// Reads in binary mode so that CR LF pairs arrive unchanged on each platform and the comparisons
// cover the line ends too. A file that cannot be opened gives an empty string, which then fails
// the comparison with the expected text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

QString EditText(ui::Dialog& d, int id)
{
    return d.GetDlgItemText(id);
}

// Clicks like a user, so a check box toggles from whatever state it is in. ASSERT_NE returns from
// this helper only: with a missing control the test is marked as failed, but the driver that
// called it carries on.
void Click(ui::Dialog& d, int id)
{
    auto* b = d.Item<QAbstractButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

// ---- Comment ---------------------------------------------------------------------------------

TEST(CommentDialog, EditsTheDataHeaderCommentOnOkOnly)
{
    // Both cases type the same third line, so the way the dialog is closed is the one thing that
    // can make the header differ.
    const struct
    {
        const char* name;
        bool ok;
    } cases[] = {{"OK", true}, {"Cancel", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFileStruct_DataHeader header;
        header.SetComment(u"Erste Zeile\r\nZweite Zeile");
        CDialog_Comment dlg;
        dlg.SetTitleId(res::StringId(2664));
        dlg.SetMaxLength(200);
        dlg.SetComment(QString::fromStdU16String(header.Comment()));
        QString caption, shown;
        // -1 is no possible caret position, so a driver that never ran cannot pass the caret check
        // by chance.
        qsizetype caret = -1;
        bool focused = false;
        const int result =
            RunModal(dlg,
                     [&](ui::Dialog& d)
                     {
                         caption = d.windowTitle();
                         auto* edit = d.Item<QPlainTextEdit>(3341);
                         shown = edit->toPlainText();
                         caret = edit->textCursor().position();
                         focused = d.focusWidget() == edit;
                         // The caret is moved explicitly, so the new line lands at the end even if
                         // the caret check further down fails.
                         edit->moveCursor(QTextCursor::End);
                         edit->insertPlainText(QStringLiteral("\nDritte Zeile"));
                         if (c.ok)
                             d.grab().save(SnapshotPath(QStringLiteral("comment.png")));
                         d.SendCommand(c.ok ? ui::IDOK : ui::IDCANCEL);
                     });
        EXPECT_EQ(caption, QStringLiteral("Kommentare"));
        EXPECT_EQ(shown, QStringLiteral("Erste Zeile\nZweite Zeile"));
        // The editor holds a line break as one character: 11 + 1 + 12 gives a caret at 24, behind
        // the last letter. The stored form of the same text has 25 characters.
        EXPECT_EQ(caret, shown.size());
        EXPECT_TRUE(focused);
        EXPECT_EQ(result, c.ok ? ui::IDOK : ui::IDCANCEL);
        // The dialog works on its own copy of the text. Writing it back is up to the caller and
        // depends on the result, which is why Cancel leaves the header as it was. The "\n" typed
        // above comes back from Comment() as "\r\n".
        if (result == ui::IDOK)
            header.SetComment(dlg.Comment().toStdU16String());
        EXPECT_EQ(header.Comment(), c.ok ? u"Erste Zeile\r\nZweite Zeile\r\nDritte Zeile"
                                         : u"Erste Zeile\r\nZweite Zeile");
    }
}

TEST(CommentDialog, NewCommentStartsWithADateAndTimeStamp)
{
    // SetComment is not called here; that is what makes the dialog open with a stamp instead of a
    // given text.
    CDialog_Comment dlg;
    QString shown, caption;
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    const int result = RunModal(dlg,
                                [&](ui::Dialog& d)
                                {
                                    caption = d.windowTitle();
                                    shown = EditText(d, 3341);
                                    d.SendCommand(ui::IDOK);
                                });
    ASSERT_EQ(result, ui::IDOK);
    // Without a title id the template's caption stays.
    EXPECT_EQ(caption, QStringLiteral("Kommentar"));
    // split() keeps empty parts by default, so the break behind the time yields a third, empty
    // entry. The caret line for the user's own text is thus part of the count below.
    const QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << shown.toStdString();
    // The date of the day (unless the test ran over midnight), the time, an empty last line.
    EXPECT_TRUE(lines[0] == today ||
                lines[0] ==
                    QLocale().toString(QDate::currentDate().addDays(-1), QLocale::LongFormat))
        << lines[0].toStdString();
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].isEmpty());
    // The trailing break survives OK: the comment is not trimmed, and both breaks are stored as CR
    // LF.
    EXPECT_EQ(dlg.Comment(), lines[0] + QStringLiteral("\r\n") + lines[1] + QStringLiteral("\r\n"));
}

// The limit applies to the stored form, where a break takes two characters. With 200 allowed, 199
// + 2 is too long, so the break goes and so does the "y" behind it, although that alone would fit:
// the text is cut at the first piece that does not fit. 197 + 2 + "y" is exactly 200, so just the
// "z" is lost. The emoji is a surrogate pair of two UTF-16 units and is dropped whole for the same
// reason. A limit of 0 means none.
TEST(CommentDialog, TextIsHeldToTheLimitWithLineBreaksAsTwoCharacters)
{
    const struct
    {
        const char* name;
        QString typed;
        unsigned limit;
        QString kept; // as the comment stores it
    } cases[] = {
        {"250 characters into 200", QString(250, QLatin1Char('a')), 200,
         QString(200, QLatin1Char('a'))},
        {"a line break that would pass the limit is dropped whole",
         QString(199, QLatin1Char('x')) + QStringLiteral("\ny"), 200,
         QString(199, QLatin1Char('x'))},
        {"a line break inside the limit", QString(197, QLatin1Char('x')) + QStringLiteral("\nyz"),
         200, QString(197, QLatin1Char('x')) + QStringLiteral("\r\ny")},
        {"no limit", QString(250, QLatin1Char('b')), 0, QString(250, QLatin1Char('b'))},
        {"a character beyond the basic plane is not cut in half",
         QString(199, QLatin1Char('c')) + QString::fromUtf8("\xF0\x9F\x98\x80"), 200,
         QString(199, QLatin1Char('c'))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDialog_Comment dlg;
        dlg.SetComment(QStringLiteral("start"));
        dlg.SetMaxLength(c.limit);
        RunModal(dlg,
                 [&](ui::Dialog& d)
                 {
                     auto* edit = d.Item<QPlainTextEdit>(3341);
                     edit->clear();
                     // The text goes in as one insertion, like a paste, so the limit has to cope
                     // with a long piece at once and not just with single key strokes.
                     edit->insertPlainText(c.typed);
                     d.SendCommand(ui::IDOK);
                 });
        EXPECT_EQ(dlg.Comment(), c.kept);
        // The CRs are taken out first because StoredLength expects the editor's form, with a bare
        // "\n" for each break. Without a limit, the bound is the 250 characters typed.
        EXPECT_LE(CDialog_Comment::StoredLength(QString(dlg.Comment()).remove(QLatin1Char('\r'))),
                  c.limit ? static_cast<qsizetype>(c.limit) : 250);
    }
    // A stored comment at the limit is kept whole by the data header.
    CFileStruct_DataHeader header;
    // 198 letters plus CR LF make 200, so the dialog's way of counting and the header's capacity
    // agree; a break at the very end is not cut in two.
    header.SetComment((QString(198, QLatin1Char('z')) + QStringLiteral("\r\n")).toStdU16String());
    EXPECT_EQ(header.Comment().size(), 200u);
}

// ---- Export ----------------------------------------------------------------------------------

class ExportDialogTest : public ::testing::Test
{
protected:
    // The last export folder is a global that outlives a dialog. It is cleared before and after
    // each test, or a folder chosen in one would become the starting folder in another. If Fill()
    // fails, the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(data.Fill());
        g_LastExportDirectory.clear();
    }
    void TearDown() override { g_LastExportDirectory.clear(); }

    // Dialogs get a pointer to data.source, so the fixture holds it for the whole test and a test
    // may change it between two dialogs.
    ExportData data;
    TempDir dir;
    ui::MessageBoxRecorder boxes;
};

TEST_F(ExportDialogTest, NoRowsClosesAtOnceWithAMessage)
{
    CDisplaySampleTable empty;
    for (const bool withView : {true, false})
    {
        SCOPED_TRACE(withView ? "empty table" : "no view");
        boxes.Clear();
        data.source.table = withView ? &empty : nullptr;
        CDialog_Export dlg(withView ? &data.source : nullptr);
        bool driven = false;
        // The check for rows comes before the dialog is handed to the driver, so the lambda must
        // not run and the result is that of a cancelled dialog.
        EXPECT_EQ(RunModal(dlg, [&](ui::Dialog&) { driven = true; }), ui::IDCANCEL);
        EXPECT_FALSE(driven);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, 3179u);
        EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Information);
    }
}

TEST_F(ExportDialogTest, OpensWithDefaultsAndPreviewFollowsTheControls)
{
    CDialog_Export dlg(&data.source);
    struct Step
    {
        const char* name;
        std::function<void(ui::Dialog&)> act;
        ExportSettings expected;
    };
    auto settings = [](int summary, int names, int mode, int s0, int s1)
    {
        ExportSettings s;
        s.summary = summary;
        s.columnNames = names;
        s.timeMode = mode;
        s.screenFlags[0] = s0;
        s.screenFlags[1] = s1;
        return s;
    };
    // The steps run in one dialog and build on each other, so each expected value includes the
    // clicks before it. "instruments off" still expects no time, no summary and no names from the
    // three kinds of click above it. Reordering or removing a step changes what the later ones
    // must expect.
    const std::vector<Step> steps = {
        {"defaults", [](ui::Dialog&) {}, settings(1, 1, kExportTimeOfDay, 1, 1)},
        {"date and time", [](ui::Dialog& d) { Click(d, 22821); },
         settings(1, 1, kExportDateAndTime, 1, 1)},
        {"no time", [](ui::Dialog& d) { Click(d, 22823); }, settings(1, 1, kExportTimeNone, 1, 1)},
        {"summary off", [](ui::Dialog& d) { Click(d, 22803); },
         settings(0, 1, kExportTimeNone, 1, 1)},
        {"names off", [](ui::Dialog& d) { Click(d, 22804); },
         settings(0, 0, kExportTimeNone, 1, 1)},
        {"instruments off", [](ui::Dialog& d) { Click(d, 22810); },
         settings(0, 0, kExportTimeNone, 0, 1)},
        {"graphs off", [](ui::Dialog& d) { Click(d, 22811); },
         settings(0, 0, kExportTimeNone, 0, 0)},
        {"time again", [](ui::Dialog& d) { Click(d, 22822); },
         settings(0, 0, kExportTimeOfDay, 0, 0)},
    };
    QString start, end;
    std::vector<QString> previews;
    std::vector<ExportSettings> seen;
    std::vector<std::array<bool, 3>> radios;
    RunModal(dlg,
             [&](ui::Dialog& d)
             {
                 start = d.GetDlgItemText(22830);
                 end = d.GetDlgItemText(22831);
                 for (const Step& s : steps)
                 {
                     s.act(d);
                     previews.push_back(d.GetDlgItemText(22805));
                     // The cast holds because the driver is run for dlg, a CDialog_Export. Reading
                     // the settings after each click, with no OK in between, shows that the
                     // controls take effect at once.
                     seen.push_back(static_cast<CDialog_Export&>(d).Settings());
                     radios.push_back({d.IsDlgButtonChecked(22821), d.IsDlgButtonChecked(22822),
                                       d.IsDlgButtonChecked(22823)});
                     if (previews.size() == 1)
                         d.grab().save(SnapshotPath(QStringLiteral("export.png")));
                 }
                 d.SendCommand(ui::IDCANCEL);
             });
    EXPECT_EQ(start, QStringLiteral("1"));
    EXPECT_EQ(end, QStringLiteral("4"));
    ASSERT_EQ(previews.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(steps[i].name);
        const ExportSettings& e = steps[i].expected;
        EXPECT_EQ(seen[i].summary, e.summary);
        EXPECT_EQ(seen[i].columnNames, e.columnNames);
        EXPECT_EQ(seen[i].timeMode, e.timeMode);
        EXPECT_EQ(seen[i].screenFlags[0], e.screenFlags[0]);
        EXPECT_EQ(seen[i].screenFlags[1], e.screenFlags[1]);
        const int checked = radios[i][0] + radios[i][1] + radios[i][2];
        EXPECT_EQ(checked, 1);
        // The preview is built from the expected settings, not from those the dialog reports, so a
        // wrong setting shows up in the text as well. The builder writes CR LF while the edit
        // field returns "\n", hence the replacement.
        const QString expected = QString::fromStdString(BuildExportPreview(data.source, e))
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(previews[i], expected);
    }
    // The loop compares the dialog with BuildExportPreview, which would not notice a mistake in
    // the builder itself. These literal texts pin its output: file name first with the summary on,
    // the column names, and at the end rows that hold nothing but their time.
    EXPECT_TRUE(previews[0].startsWith(QStringLiteral("Dateiname:/logs/run.vmr\n")));
    EXPECT_TRUE(previews[1].contains(QStringLiteral("\"Datum_und_Zeit\",\"AFR\",\"Lam'bda'\"\n")));
    EXPECT_EQ(previews.back(),
              QStringLiteral("\n07:05:09.100\n07:05:09.150\n07:05:09.850\n07:05:10.750\n..."));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ExportDialogTest, FileChooserFillsTheNameAndRemembersTheFolder)
{
    std::vector<ui::FileDialogRequest> requests;
    // Stands for the user's reply: a path is a choice, an empty optional a cancelled chooser. The
    // callback captures it by reference, so the driver can change the reply while the dialog is
    // open.
    std::optional<QString> answer = QString::fromStdString(dir.File("first.csv"));
    ui::ShellServices shell;
    shell.chooseFile = [&](const ui::FileDialogRequest& r)
    {
        requests.push_back(r);
        return answer;
    };
    ShellScope scope(shell);
    QString afterFirst, afterCancel, preview, previewAfter;
    CDialog_Export dlg(&data.source);
    RunModal(dlg,
             [&](ui::Dialog& d)
             {
                 preview = d.GetDlgItemText(22805);
                 d.SendCommand(22802);
                 afterFirst = d.GetDlgItemText(22801);
                 answer.reset();
                 d.SendCommand(22802);
                 afterCancel = d.GetDlgItemText(22801);
                 previewAfter = d.GetDlgItemText(22805);
                 d.SendCommand(ui::IDCANCEL);
             });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].save);
    // With no folder remembered yet, the chooser starts in that of the document, /logs/run.vmr.
    // After the first choice the remembered folder takes precedence, as the second request shows;
    // cancelling that one changes neither the name nor the folder.
    EXPECT_EQ(requests[0].folder, QStringLiteral("/logs"));
    EXPECT_EQ(requests[0].filter, QString::fromUtf8("CSV Datei (*.csv);;Textdatei (*.txt);;"
                                                    "Alle Dateien (*.*)"));
    EXPECT_EQ(requests[0].defaultExt, QStringLiteral("csv"));
    EXPECT_TRUE(requests[0].fileName.isEmpty());
    EXPECT_EQ(requests[1].folder, QString::fromStdString(dir.Path()));
    EXPECT_EQ(afterFirst, QString::fromStdString(dir.File("first.csv")));
    EXPECT_EQ(afterCancel, afterFirst);
    EXPECT_EQ(previewAfter, preview);
    EXPECT_EQ(g_LastExportDirectory, dir.Path());
    // A document without a path: the chooser starts without a folder.
    g_LastExportDirectory.clear();
    data.source.documentPath.clear();
    answer.reset();
    CDialog_Export again(&data.source);
    RunModal(again,
             [&](ui::Dialog& d)
             {
                 d.SendCommand(22802);
                 d.SendCommand(ui::IDCANCEL);
             });
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[2].folder.isEmpty());
}

TEST_F(ExportDialogTest, OkChecksTheInputAndWritesTheFile)
{
    const std::string path = dir.File("export.csv");
    struct Attempt
    {
        const char* name;
        const char* start;
        const char* end;
        std::string file;
        unsigned message; // 0: the export is written
    };
    // The attempts run in one open dialog, and the successful one has to be last because it closes
    // it. The data has 4 rows, so a start of 5 is refused, as are 3 to 2 and -2. A start of 0 is
    // let through as the first row, and an end of 99999 is cut to 4.
    const std::vector<Attempt> attempts = {
        {"start beyond the rows", "5", "4", path, 3180},
        {"start after the end", "3", "2", path, 3180},
        {"a negative start", "-2", "4", path, 3180},
        {"no file name", "1", "4", "", 3182},
        {"a folder that does not exist", "1", "4", dir.File("missing/x.csv"), 2778},
        {"start 0 and an end beyond the rows", "0", "99999", path, 0},
    };
    std::vector<std::vector<ui::MessageRequest>> shown;
    bool stillOpen = true;
    CDialog_Export dlg(&data.source);
    const int result = RunModal(dlg,
                                [&](ui::Dialog& d)
                                {
                                    Click(d, 22803);
                                    for (const Attempt& a : attempts)
                                    {
                                        boxes.Clear();
                                        // Each attempt sets the three fields anew, so a refused
                                        // value cannot carry over into the next one.
                                        d.SetDlgItemText(22830, QString::fromUtf8(a.start));
                                        d.SetDlgItemText(22831, QString::fromUtf8(a.end));
                                        d.SetDlgItemText(22801, QString::fromStdString(a.file));
                                        d.SendCommand(ui::IDOK);
                                        // The list is copied because the recorder is cleared at
                                        // the next attempt. The checks wait until the dialog has
                                        // closed.
                                        shown.push_back(boxes.Shown());
                                        if (a.message)
                                            stillOpen = stillOpen && d.isVisible();
                                    }
                                });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, ui::IDOK);
    ASSERT_EQ(shown.size(), attempts.size());
    for (std::size_t i = 0; i < attempts.size(); ++i)
    {
        SCOPED_TRACE(attempts[i].name);
        ASSERT_EQ(shown[i].size(), 1u);
        const ui::MessageRequest& m = shown[i][0];
        if (attempts[i].message == 2778)
        {
            EXPECT_EQ(m.stringId, 2778u);
            EXPECT_EQ(m.icon, ui::MsgIcon::Exclamation);
            EXPECT_EQ(m.text, QString::fromUtf8("Kann Datei nicht öffnen: '") +
                                  QString::fromStdString(attempts[i].file) + QStringLiteral("'."));
        }
        else if (attempts[i].message)
        {
            EXPECT_EQ(m.stringId, attempts[i].message);
            EXPECT_EQ(m.icon, ui::MsgIcon::Information);
        }
        else
        {
            EXPECT_EQ(m.stringId, 23338u);
            EXPECT_EQ(m.icon, ui::MsgIcon::Information);
            EXPECT_EQ(m.text, QStringLiteral("4 messdaten erfolgreich geschrieben."));
        }
    }
    // The summary was switched off, so the file begins with the column names. The time column
    // comes from the default setting, and the four rows match the count in the success message.
    EXPECT_EQ(ReadFile(path), "\"Zeit\",\"AFR\",\"Lam'bda'\"\r\n"
                              "07:05:09.100,14.7,1.063\r\n"
                              "07:05:09.150,123.46,-1.062\r\n"
                              "07:05:09.850,0,-1.234\r\n"
                              "07:05:10.750,2,5\r\n");
    // The failed attempt must not create the folder that was missing.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

TEST_F(ExportDialogTest, RangeOfRowsFromTheStartAndEndPoints)
{
    // Both points count from 1 and are inclusive: 2 to 3 gives two rows. 0 is taken as 1 at either
    // end, and an end past the last row stops at row 4. " 3abc" is read as 3, as the leading blank
    // and the trailing letters are ignored, so rows 3 and 4 are written.
    const struct
    {
        const char* start;
        const char* end;
        const char* rows;
    } cases[] = {
        {"1", "1", "14.7,1.063\r\n"},
        {"0", "0", "14.7,1.063\r\n"},
        {"2", "3", "123.46,-1.062\r\n0,-1.234\r\n"},
        {"4", "99999", "2,5\r\n"},
        {" 3abc", "4", "0,-1.234\r\n2,5\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        // The cases share one file name. The single row of the fourth case comes after the two of
        // the third, so a file that was appended to or not cut to length would fail.
        const std::string path = dir.File("range.csv");
        CDialog_Export dlg(&data.source);
        const int result = RunModal(dlg,
                                    [&](ui::Dialog& d)
                                    {
                                        // These two clicks turn the summary and names off because
                                        // a new dialog starts with both on. If a dialog took over
                                        // the settings of the one before, the second case would
                                        // switch them on again.
                                        Click(d, 22803);
                                        Click(d, 22804);
                                        Click(d, 22823);
                                        d.SetDlgItemText(22830, QString::fromUtf8(c.start));
                                        d.SetDlgItemText(22831, QString::fromUtf8(c.end));
                                        d.SetDlgItemText(22801, QString::fromStdString(path));
                                        d.SendCommand(ui::IDOK);
                                    });
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(ReadFile(path), c.rows);
    }
}

TEST(ExportDialogFilter, PipeListBecomesChooserFilter)
{
    // The list is made of label and pattern pairs. "A (*.a)" already shows its pattern and stays
    // as it is; "B" gets its own added in brackets, with the semicolon turned into the blank that
    // Qt expects between patterns. The closing "||" adds no empty entry.
    EXPECT_EQ(CDialog_Export::FileFilter(QStringLiteral("A (*.a)|*.a|B|*.b;*.c||")),
              QStringLiteral("A (*.a);;B (*.b *.c)"));
    EXPECT_EQ(CDialog_Export::FileFilter(QString()), QString());
}

} // namespace
