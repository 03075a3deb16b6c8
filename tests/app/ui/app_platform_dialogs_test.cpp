// What the running program shows of the platform: its own dialogs and buttons in German, the
// German form of the dates it formats, tool tips on every toolbar button, and the printer
// set-up inside a delayed suspend guard.
#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "AppShellFixture.h"
#include "app/ui/CDialog_Comment.h"
#include "common/ui/CToolbarFullColor.h"
#include "res/bitmaps/ToolbarButtons.h"
#include "ui/PrinterSetup.h"
#include "ui/TimerIds.h"

using namespace shell_test;

namespace
{

// Gathers the captions of the buttons below w at any depth, since findChildren searches
// recursively. Buttons without a text are left out, so the joined list in a failure message has no
// empty entries.
QStringList ButtonTexts(const QWidget& w)
{
    QStringList texts;
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            texts << b->text();
    return texts;
}

class PlatformDialogsTest : public AppShellTest
{
};

} // namespace

TEST_F(PlatformDialogsTest, ThePlatformsButtonsAndChoosersSpeakGerman)
{
    // The start comes first, because the dialogs below take their texts from the translation that
    // the running application has set up.
    ASSERT_EQ(Start(), 1);
    QMessageBox box(QMessageBox::Question, QStringLiteral("x"), QStringLiteral("y"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The ampersand marks the shortcut letter and is part of the button's text, so it belongs in
    // the comparison. The cancel button is expected without one.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));

    QColorDialog colours;
    // Qt's own dialog is built from child widgets that ButtonTexts can find. A native one would
    // offer no QAbstractButton to search.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_TRUE(ButtonTexts(colours).contains(QStringLiteral("Abbrechen")))
        << ButtonTexts(colours).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(colours.windowTitle(), QStringLiteral("Farbauswahl"));
}

TEST_F(PlatformDialogsTest, TheCommentsDefaultDateIsInGermanWhateverTheUsersLocale)
{
    const QLocale before = QLocale();
    // The US locale is set before the start, so that a German date can come only from code that
    // asks for German itself and not from a default that happens to be German.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(Start(), 1);
    QString stamp;
    m_driver = [&](ui::Dialog& dialog)
    {
        // Other dialogs pass through the driver untouched. The text is read before the cancel,
        // while the dialog still holds it.
        if (dynamic_cast<CDialog_Comment*>(&dialog))
        {
            stamp = dialog.GetDlgItemText(3341);
            dialog.SendCommand(ui::IDCANCEL);
        }
    };
    ASSERT_TRUE(m_app->GetMainWindow()->OnCommand(2202));
    // The driver refers to the local stamp, so it is removed once the command has returned.
    m_driver = nullptr;
    const QLocale german(QLocale::German, QLocale::Germany);
    // Without a line break the whole text counts as the first line and the second is empty, which
    // then fails the clock check below.
    const QString firstLine = stamp.section(QLatin1Char('\n'), 0, 0);
    // Yesterday is accepted too, because midnight may pass between the stamp and this check. A
    // stamp taken at 23:59:59 on the 19th and compared on the 20th still matches addDays(-1).
    EXPECT_TRUE(firstLine == german.toString(QDate::currentDate(), QLocale::LongFormat) ||
                firstLine == german.toString(QDate::currentDate().addDays(-1), QLocale::LongFormat))
        << stamp.toStdString();
    // "Samstag, 19. Dezember 2026": the German day and month names.
    EXPECT_TRUE(firstLine.contains(german.monthName(QDate::currentDate().month())) ||
                firstLine.contains(german.monthName(QDate::currentDate().addDays(-1).month())))
        << stamp.toStdString();
    // The time with its seconds, "07:35:12".
    const QString secondLine = stamp.section(QLatin1Char('\n'), 1, 1).trimmed();
    // The anchors demand the whole line: "07:35:12" matches, "7:35:12" and "07:35" do not. The
    // line was trimmed before, so a carriage return at its end does no harm.
    const QRegularExpression clock(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"));
    EXPECT_TRUE(clock.match(secondLine).hasMatch()) << stamp.toStdString();
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    QLocale::setDefault(before);
}

TEST_F(PlatformDialogsTest, EveryToolbarButtonHasItsCommandsTextAsToolTip)
{
    ASSERT_EQ(Start(), 1);
    CToolbarFullColor* bar = m_app->GetMainWindow()->ToolBar();
    ASSERT_NE(bar, nullptr);
    const std::map<int, QString> expected = {
        {57600, QStringLiteral("Neu")},
        {2180, QStringLiteral("Öffnen...")},
        {57603, QStringLiteral("Speichern")},
        {2202, QStringLiteral("Datei-Kommentare zufügen...")},
        {57607, QStringLiteral("Drucken...")},
        {2184, QStringLiteral("Anschlusseinstellungen...")},
        {2346, QStringLiteral("Aufzeichnung starten")},
        {2347, QStringLiteral("Aufzeichnung stoppen")},
        {2345, QStringLiteral("Pause/Fortfahren")},
        {2371, QStringLiteral("Zeige Messkurven")},
        {2372, QStringLiteral("Zeige Instrumente")},
        {6401, QStringLiteral("Markierung setzen")},
        {6201, QStringLiteral("Letzte Markierung löschen")},
        {2361, QStringLiteral("Alarm :: Einstellungen...")},
        {22905, QStringLiteral("Drehzahl :: Einstellungen")},
        {22903, QStringLiteral("Sprungpunkt Verschiebung...")},
        {22907, QStringLiteral("CAN Bus :: Setup")},
        {57664, QStringLiteral("Über den VELMARIST Data Logger...")},
        {2362, QStringLiteral("Velmarist Data Logger Schnell-Hilfe...")},
    };
    int buttons = 0;
    for (int id : res::kToolbarMainButtons)
    {
        // An entry of 0 names no command. It has no action to look up and must not enter the
        // count.
        if (id == 0)
            continue;
        ++buttons;
        QAction* action = bar->CommandAction(id);
        ASSERT_NE(action, nullptr) << id;
        // Checked before at(), which would throw for an id the table does not hold. The assertion
        // ends the test with the id in its message instead.
        ASSERT_TRUE(expected.count(id)) << id;
        EXPECT_EQ(action->toolTip(), expected.at(id)) << id;
        // The button shows the tip of its action.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->toolTip(), expected.at(id)) << id;
    }
    // The loop shows that each button has an expected text. The equal count covers the other
    // direction: an entry of the table without a button would leave the two numbers apart.
    EXPECT_EQ(buttons, static_cast<int>(expected.size()));
}

TEST_F(PlatformDialogsTest, PrinterSetupShowsThePlatformsDialog)
{
    ASSERT_EQ(Start(), 1);
    // The platform's own dialog this time, closed by the timer below.
    ui::SetPrinterSetupHandler({});
    QString shownClass, title;
    QStringList buttons;
    // Queued before the command is sent, because the command does not return while the dialog is
    // open. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0,
                       [&]
                       {
                           QWidget* modal = QApplication::activeModalWidget();
                           // With no modal window the strings stay empty, and the class name check
                           // after the command fails.
                           if (!modal)
                               return;
                           shownClass = QString::fromLatin1(modal->metaObject()->className());
                           title = modal->windowTitle();
                           buttons = ButtonTexts(*modal);
                           modal->grab().save(SnapshotPath(QStringLiteral("printer_setup.png")));
                           if (auto* d = qobject_cast<QDialog*>(modal))
                               d->reject();
                       });
    // Should the dialog come up late, it is closed all the same.
    QTimer::singleShot(3000,
                       []
                       {
                           // This timer captures nothing, since its three seconds may run out
                           // after the test's local variables are gone.
                           if (QWidget* modal = QApplication::activeModalWidget())
                               modal->close();
                       });
    ASSERT_TRUE(m_app->GetMainWindow()->OnCommand(57606));
    EXPECT_EQ(shownClass, QStringLiteral("QPageSetupDialog"));
    EXPECT_EQ(title, QStringLiteral("Seite einrichten"));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen")))
        << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(PlatformDialogsTest, PrinterSetupStopsTheRecordingAndItRestartsASecondLater)
{
    sim::DeviceSimulator device(2);
    // The simulator and the start-up configuration have to name the same port, here COM 77, for
    // the application to find the device and record from it.
    ASSERT_TRUE(device.Attach(77));
    WriteStartupConfig(2, 77);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(Recording());

    int shown = 0;
    // Both flags start with the opposite of what is expected, so a handler that does not run
    // cannot pass the checks.
    bool recordingInSetup = true, busyInSetup = false;
    QWidget* owner = nullptr;
    // This handler stands in for the platform's dialog. It runs within the command and notes the
    // state at that moment: recording stopped, busy flag set.
    const ui::PrinterSetupHandler before = ui::SetPrinterSetupHandler(
        [&](QWidget* parent)
        {
            ++shown;
            owner = parent;
            recordingInSetup = Recording();
            busyInSetup = m_core.modalCommandBusy.load() != 0;
            return true;
        });
    EXPECT_TRUE(frame->OnCommand(57606));
    ui::SetPrinterSetupHandler(before);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(owner, frame);
    EXPECT_FALSE(recordingInSetup);
    EXPECT_TRUE(busyInSetup);
    // After the command the busy flag is released, yet the recording is still stopped. The restart
    // is left to the view's timer of 1000 ms, which needs the event loop that WaitFor runs.
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
    EXPECT_FALSE(Recording());
    EXPECT_EQ(View()->Timers().Period(ui::kTimerViewRestartRecord), 1000);
    EXPECT_TRUE(WaitFor([&] { return Recording(); }));
}

TEST_F(PlatformDialogsTest, TheStatusPanesHoldTheViewsLongestTexts)
{
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    // Seven-digit numbers give the position panes long texts to hold. Pane 1 gets its long time
    // text directly below.
    View()->ShowPositionPanes(CVMRView::kPaneShow, 1234567, CVMRView::kPaneShow, 1234567,
                              CVMRView::kPaneShow, 1234567, CVMRView::kPaneKeep);
    frame->SetPaneText(1, QStringLiteral("23::59::59.99"));
    const QList<QLabel*> panes = frame->statusBar()->findChildren<QLabel*>();
    int checked = 0;
    // Pane 0 is left out. The others are found by their object name, which ends in kFirstPaneId
    // plus the index.
    for (int i = 1; i < CMainFrame::kPaneCount; ++i)
        for (const QLabel* pane : panes)
            if (pane->objectName() == QStringLiteral("pane%1").arg(CMainFrame::kFirstPaneId + i))
            {
                ++checked;
                const QString text = frame->PaneText(i);
                ASSERT_FALSE(text.isEmpty()) << i;
                // The text is measured in the pane's own font and has to fit between its margins,
                // or it would be cut off.
                EXPECT_LE(pane->fontMetrics().horizontalAdvance(text), pane->contentsRect().width())
                    << text.toStdString();
            }
    // Without this count a pane that was not found by its name would go unchecked unnoticed.
    EXPECT_EQ(checked, CMainFrame::kPaneCount - 1);
    EXPECT_EQ(frame->PaneText(4), QStringLiteral("Lesen: 1234567"));
}
