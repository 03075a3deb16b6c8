// The application dialogs built and driven offscreen: the about box with its report and copy
// button, the program settings, the quick help, the splash window and the start-up notice.
// Pictures of each go to ui_snapshots/ of the build folder.
#include "app/AppCore.h"
#include "app/ui/AppDialogServices.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CDialog_Preferences.h"
#include "app/ui/CDialog_Quick_Help.h"
#include "app/ui/CDialog_SplashWnd.h"
#include "app/ui/CDialog_StartupNotice.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "res/bitmaps/ui/Bitmaps.h"
#include "support/TempDir.h"
#include "support_gui/PictureChecks.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"
#include "ui/TimerIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace
{

// The folder is made relative to the current working directory. mkpath also succeeds when it
// already exists, so every caller may go through here without a check, and the absolute path
// returned stays valid if the working directory changes later.
QString SnapshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    return QDir(QStringLiteral("ui_snapshots")).absoluteFilePath(name);
}

// The expected texts hold umlauts as UTF-8 bytes in narrow literals, so they are decoded
// explicitly before they are compared with a QString.
QString Utf8(const char* s)
{
    return QString::fromUtf8(s);
}

// Runs a dialog modally with a driver; the dialog's result.
template <class D>
int RunModal(D& dlg, const std::function<void(ui::Dialog&)>& driver)
{
    // The driver is global to the ui layer, so the previous one is kept and put back once DoModal
    // returns. A driver may return without pressing a button; several tests do so and rely on
    // DoModal coming back all the same. An ASSERT_ that fails inside a driver leaves just the
    // driver, so the checks after RunModal still run, on the variables' starting values.
    ui::ModalDriver previous = ui::SetModalDriver(driver);
    const int result = dlg.DoModal();
    ui::SetModalDriver(previous);
    return result;
}

// Puts the dialog services in place for one test.
class ServicesScope
{
public:
    // SetDialogServices hands back the services it replaces. They are held here until the
    // destructor reinstates them, so a test that returns early through an ASSERT_ leaves nothing
    // behind for the next one.
    explicit ServicesScope(AppDialogServices s) : m_before(SetDialogServices(std::move(s))) {}
    ~ServicesScope() { SetDialogServices(std::move(m_before)); }

private:
    AppDialogServices m_before;
};

// The same exchange as ServicesScope, for the shell services. They are passed by value, so the
// callbacks have to be filled in before the scope is constructed; what is assigned to the caller's
// object afterwards has no effect.
class ShellScope
{
public:
    explicit ShellScope(ui::ShellServices s) : m_before(ui::SetShellServices(std::move(s))) {}
    ~ShellScope() { ui::SetShellServices(m_before); }

private:
    ui::ShellServices m_before;
};

// ---- About box ------------------------------------------------------------------------------

class AboutBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two tries with a pause of 1 keep the test that holds the port table locked from waiting
        // long before the report gives up.
        m_core.portTableTries = 2;
        m_core.portTableRetryMs = 1;
        m_core.currentLog = new CLogFileHolder;
        // AddDevice reaches the device list through Header(), so the header has to exist before a
        // test adds its first device.
        ASSERT_EQ(m_core.currentLog->CreateHeader(), 1);
        m_core.settings.prefs.ConfigTemplFile = "/home/u/vmr/StartupConfig.vmr";
    }

    // Creates the record through the log and then enters it in the header's device list. The
    // status decides the group in the report: in the first test 4 lands under the devices that
    // deliver data, and -1 under the offline ones with the text that its COM port cannot be
    // opened.
    void AddDevice(int type, int portStatus, int com)
    {
        CFileStruct_DeviceRecord* r = m_core.currentLog->CreateDeviceRecord(type);
        ASSERT_NE(r, nullptr);
        r->SetPortStatus(portStatus);
        r->SetComPort(com);
        ASSERT_EQ(m_core.currentLog->Header()->DeviceTemplateHeader()->AddDevice(r), 1);
    }

    CVMRAppCore m_core;
};

TEST_F(AboutBoxTest, OpensWithTheNameAndBuildsTheReportOnItsTimer)
{
    AddDevice(2, 4, 3);
    AddDevice(11, -1, 8);
    int contacts = 0;
    // The first service supplies the path shown as the log file, the second stands for contacting
    // a device. It fills in version 3 and revision 1, which together with device type 2 give the
    // "Feature Code 2.3-1" expected below. Both devices pass through it, the offline one included,
    // hence the wait for two contacts.
    ServicesScope services({[] { return std::string("/logs/track day.vmr"); },
                            [&](CFileStruct_DeviceRecord& r)
                            {
                                ++contacts;
                                r.SetVersion(3);
                                r.SetRevision(1);
                                return 1;
                            }});
    CAboutDlg dlg(nullptr, &m_core);
    QString before, after, buttonText;
    bool timerArmed = false, timerStopped = false, picture = false, fixedPitch = false;
    const int result =
        RunModal(dlg,
                 [&](ui::Dialog& d)
                 {
                     auto* edit = d.Item<QPlainTextEdit>(3341);
                     ASSERT_NE(edit, nullptr);
                     // The period and the text are read before any events are pumped. The 150 ms
                     // timer cannot have fired yet, so the edit still holds just the program name.
                     timerArmed = d.Timers().Period(ui::kTimerAboutReport) == 150;
                     before = edit->toPlainText();
                     buttonText = d.GetDlgItemText(1980);
                     auto* label = d.Item<QLabel>(3401);
                     picture = label && !label->pixmap().isNull();
                     fixedPitch = edit->font().fixedPitch() && edit->font().pixelSize() == 11;
                     // Lets the real timer run, for at most 10 seconds. The contacts happen while
                     // the report is being built, so the text is read after the second one; the
                     // timer must have stopped itself by then.
                     ASSERT_TRUE(ui::PumpEventsUntil([&] { return contacts == 2; }, 10000));
                     after = edit->toPlainText();
                     timerStopped = !d.Timers().IsRunning(ui::kTimerAboutReport);
                     d.grab().save(SnapshotPath(QStringLiteral("about_box.png")));
                     d.SendCommand(ui::IDOK);
                 });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(timerArmed);
    EXPECT_TRUE(timerStopped);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(fixedPitch);
    EXPECT_EQ(before, Utf8("VELMARIST Data Logger V3.4.0 (German)"));
    EXPECT_EQ(buttonText, Utf8("Kopiere in die Zwischenablage"));
    const QString sep = QStringLiteral("==================================\n");
    // Device numbers run on across the groups: the receiving device is 1 and the offline one is 2,
    // although each is the first in its group. A group without devices, here the connected ones
    // without data, keeps its heading and separator line.
    const QString expected =
        Utf8("VELMARIST Data Logger V3.4.0 (German)\n\nVMR Einstellungsdatei: \n"
             "/home/u/vmr/StartupConfig.vmr\n\nVMR Datei: \n/logs/track day.vmr\n"
             "Velmarist, Inc. Datalogger (VMR) 3.0 File (3.3.0)\n\n\n"
             "\nVerbundene VELMARIST Geräte (Empfange Daten)\n") +
        sep + Utf8("Gerät  1: ") + QString::fromUtf8(GetDeviceLongName(2)) +
        Utf8(" : Feature Code 2.3-1\n\nVerbunden (Keine Daten)\n") + sep +
        Utf8("\nOffline VELMARIST Geräte\n") + sep + Utf8("Gerät  2: Kann nicht öffnen COM8\n");
    EXPECT_EQ(after, expected);
    // Once only: nothing contacts the devices again.
    ui::PumpEventsUntil([] { return false; }, 300);
    // The 300 ms just pumped cover two periods of the 150 ms timer, so a timer that was still
    // running would have pushed the count past 2.
    EXPECT_EQ(contacts, 2);
}

// While the port table is locked by someone else, the report is given up as a whole:
// BuildStatusReport returns 0, no device is contacted and the edit keeps the text it opened with.
TEST_F(AboutBoxTest, BusyPortTableKeepsTheProgramName)
{
    AddDevice(4, 0, 5);
    int contacts = 0;
    ServicesScope services({{}, [&](CFileStruct_DeviceRecord&) { return ++contacts; }});
    CAboutDlg dlg(nullptr, &m_core);
    // The controls are built before the lock is taken, so the lock can affect nothing but the
    // report itself.
    ASSERT_TRUE(dlg.Build());
    ASSERT_EQ(m_core.portTable.TryLock(), 1);
    int built = -1;
    RunModal(dlg,
             [&](ui::Dialog&)
             {
                 built = dlg.BuildStatusReport();
                 // Stops the report timer, so the one attempt made is the direct call above, whose
                 // result is kept in built.
                 dlg.Timers().KillAll();
             });
    // Released before the checks, so that the table is free again whatever they find.
    m_core.portTable.Unlock();
    EXPECT_EQ(built, 0);
    EXPECT_EQ(contacts, 0);
    EXPECT_EQ(dlg.Item<QPlainTextEdit>(3341)->toPlainText(),
              Utf8("VELMARIST Data Logger V3.4.0 (German)"));
}

// Covers the three outcomes of the copy button. A successful copy changes the button text for a
// limited time, a refused one shows a message box and leaves the button as it was, and an empty
// edit does neither and does not even call the clipboard.
TEST_F(AboutBoxTest, CopyPutsTheReportOnTheClipboardAndSaysSoForAWhile)
{
    struct Case
    {
        const char* name;
        const char* editText; // nullptr: the report as built
        bool clipboardWorks;
        int calls;
        unsigned message; // 0 none
    };
    const Case cases[] = {
        {"report", nullptr, true, 1, 0},
        {"refused", nullptr, false, 1, 3178},
        {"empty", "", true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QStringList copied;
        ui::ShellServices shell;
        // The callback records the text before it answers, so a refused copy still counts as one
        // call and its text can be compared as well.
        shell.setClipboardText = [&](const QString& t)
        {
            copied << t;
            return c.clipboardWorks;
        };
        ShellScope shellScope(shell);
        // An empty path makes the report name the file "<Unbenannte Datei>", which is looked for
        // below. The contact service can stay empty because this log has no devices.
        ServicesScope services({[] { return std::string(); }, {}});
        ui::MessageBoxRecorder boxes;
        CAboutDlg dlg(nullptr, &m_core);
        QString during, later, shown;
        RunModal(dlg,
                 [&](ui::Dialog& d)
                 {
                     auto* edit = d.Item<QPlainTextEdit>(3341);
                     // Fires the report timer by hand, so the report is in the edit at once
                     // without waiting for the 150 ms. The "empty" case overwrites it afterwards;
                     // in the opposite order the report would replace the empty text.
                     d.Timers().Fire(ui::kTimerAboutReport);
                     if (c.editText)
                         edit->setPlainText(Utf8(c.editText));
                     shown = edit->toPlainText();
                     d.SendCommand(1980);
                     during = d.GetDlgItemText(1980);
                     // Ends as soon as the button no longer reads "Kopiert!", which is immediately
                     // in the cases where it never did. The extra 5000 ms are slack for a slow
                     // machine.
                     ui::PumpEventsUntil([&] { return d.GetDlgItemText(1980) != Utf8("Kopiert!"); },
                                         CAboutDlg::kCopiedNoticeMs + 5000);
                     later = d.GetDlgItemText(1980);
                 });
        ASSERT_EQ(copied.size(), c.calls);
        if (c.calls)
        {
            EXPECT_EQ(copied[0], shown);
            EXPECT_TRUE(copied[0].contains(Utf8("<Unbenannte Datei>")));
        }
        if (c.message)
        {
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].stringId, c.message);
            EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::None);
        }
        else
        {
            EXPECT_TRUE(boxes.Shown().empty());
        }
        // True for the "report" case alone: "refused" has a call but no working clipboard, and
        // "empty" has a working clipboard but no call.
        const bool copiedOk = c.calls && c.clipboardWorks;
        EXPECT_EQ(during, copiedOk ? Utf8("Kopiert!") : Utf8("Kopiere in die Zwischenablage"));
        EXPECT_EQ(later, Utf8("Kopiere in die Zwischenablage"));
    }
}

TEST_F(AboutBoxTest, MissingPictureLeavesThePictureEmpty)
{
    // Registering a null image under the same id makes the lookup find an empty picture. It has to
    // happen before the dialog opens, and is undone below before the check so that later tests get
    // the real picture again.
    res::RegisterBitmap(res::kBitmapAbout, QImage());
    CAboutDlg dlg(nullptr, &m_core);
    bool empty = false;
    RunModal(dlg,
             [&](ui::Dialog& d)
             {
                 d.Timers().KillAll();
                 empty = d.Item<QLabel>(3401)->pixmap().isNull();
             });
    res::UnregisterBitmap(res::kBitmapAbout);
    EXPECT_TRUE(empty);
}

// ---- Program settings -----------------------------------------------------------------------

class PreferencesTest : public ::testing::Test
{
protected:
    // Assigns plain values and nothing else, so it can be called again within a test to return the
    // preferences to this state.
    void SetUp() override
    {
        CAppPreferences& p = m_core.settings.prefs;
        p.ConfigPath = "/home/u/vmr";
        p.ConfigTemplFile = "/home/u/vmr/StartupConfig.vmr";
        p.Quickstart = 1;
        p.AutoDetectDevices = 0;
        p.AutoSetUnits = 1;
        p.TextUpdateDelay = 250;
        p.VMRInstallPath = "/opt/vmr";
    }
    CVMRAppCore m_core;
};

// The wording changes just above 500 ms. Up to there the label shows 1000 divided by the position,
// so 28 gives 35.7 and 500 gives 2.0 per second. From 501 on it shows the delay itself in seconds,
// rounded to two places, so 501 reads 0.50.
TEST(PreferencesSpeedLabel, DelaysAboveHalfASecondInSecondsOtherwiseReadoutsPerSecond)
{
    struct Case
    {
        int position;
        const char* label;
    };
    const Case cases[] = {
        {28, "Text Anzeigegeschwindigkeit: 35.7 Bilder/sek"},
        {250, "Text Anzeigegeschwindigkeit: 4.0 Bilder/sek"},
        {500, "Text Anzeigegeschwindigkeit: 2.0 Bilder/sek"},
        {501, "Text Anzeigegeschwindigkeit: 0.50 Sekunden Verzögerung"},
        {1000, "Text Anzeigegeschwindigkeit: 1.00 Sekunden Verzögerung"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDialog_Preferences::SpeedLabel(c.position), Utf8(c.label)) << c.position;
}

// Both kinds of slash count as separators and a whole run of them is removed. A lone "/" is kept,
// since stripping it would turn the root folder into an empty path, and empty text stays empty.
TEST(PreferencesFolder, TrailingSeparatorsAreRemoved)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/home/u/vmr", "/home/u/vmr"},
        {"/home/u/vmr//", "/home/u/vmr"},
        {"C:\\VMR\\\\", "C:\\VMR"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDialog_Preferences::FolderWithoutTrailingSeparators(Utf8(c.in)), Utf8(c.out))
            << c.in;
}

// The slider runs from the refresh period to 1000, and the stored delay is forced into that range
// on opening: 5000 becomes 1000, 10 becomes 28, and 40 becomes 50 when the refresh period is 50.
// OK then stores the slider's value, so the preference changes even though the user moved nothing.
TEST_F(PreferencesTest, OpensWithThePreferencesAndTheSliderClamped)
{
    struct Case
    {
        int delay;
        int refresh;
        int position;
        int stored;
    };
    const Case cases[] = {
        {250, 28, 250, 250}, {5000, 28, 1000, 1000}, {10, 28, 28, 28}, {40, 50, 50, 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        m_core.settings.prefs.TextUpdateDelay = c.delay;
        m_core.settings.refreshPeriod = c.refresh;
        CDialog_Preferences dlg(nullptr, &m_core);
        int position = -1, minimum = -1, maximum = -1, page = -1;
        QString label, folder;
        // Each flag starts as the opposite of what is expected, so the checks fail if the driver
        // never reads the controls.
        bool quick = false, detect = true, units = false, unitsHidden = false;
        const int result =
            RunModal(dlg,
                     [&](ui::Dialog& d)
                     {
                         auto* slider = d.Item<QSlider>(1407);
                         position = slider->value();
                         minimum = slider->minimum();
                         maximum = slider->maximum();
                         page = slider->pageStep();
                         label = d.GetDlgItemText(1408);
                         folder = d.GetDlgItemText(1401);
                         quick = d.IsDlgButtonChecked(1313);
                         detect = d.IsDlgButtonChecked(1405);
                         units = d.IsDlgButtonChecked(1406);
                         // This check box is hidden but still carries its preference, so its state
                         // is loaded, and stored on OK, like that of the visible ones. isHidden
                         // tells whether the box itself was hidden, whatever the visibility of its
                         // parent.
                         unitsHidden = d.GetDlgItem(1406)->isHidden();
                         if (c.delay == 250)
                             d.grab().save(SnapshotPath(QStringLiteral("preferences.png")));
                         d.SendCommand(ui::IDOK);
                     });
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(minimum, c.refresh);
        EXPECT_EQ(maximum, 1000);
        EXPECT_EQ(page, 10);
        EXPECT_EQ(label, CDialog_Preferences::SpeedLabel(c.position));
        EXPECT_EQ(folder, QStringLiteral("/home/u/vmr"));
        EXPECT_TRUE(quick);
        EXPECT_FALSE(detect);
        EXPECT_TRUE(units);
        EXPECT_TRUE(unitsHidden);
        EXPECT_EQ(m_core.settings.prefs.TextUpdateDelay, c.stored);
    }
}

TEST_F(PreferencesTest, OkStoresTheControlsCancelStoresNothing)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // The OK round changes the preferences, so they are set afresh for the Cancel round, which
        // has to find the original values.
        SetUp();
        CDialog_Preferences dlg(nullptr, &m_core);
        QString labelAfterStep;
        RunModal(dlg,
                 [&](ui::Dialog& d)
                 {
                     d.SetDlgItemText(1401, QStringLiteral("/data/cfg//"));
                     d.CheckDlgButton(1313, false);
                     d.CheckDlgButton(1405, true);
                     d.CheckDlgButton(1406, false);
                     auto* slider = d.Item<QSlider>(1407);
                     // 600 plus one page step of 10 gives 610, which is the 0.61 seconds in the
                     // label and the delay stored by OK. The label follows at once and does not
                     // depend on how the dialog is closed.
                     slider->setValue(600);
                     // A page step from the keyboard moves the slider and its label.
                     slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
                     labelAfterStep = d.GetDlgItemText(1408);
                     d.SendCommand(ok ? ui::IDOK : ui::IDCANCEL);
                 });
        EXPECT_EQ(labelAfterStep, Utf8("Text Anzeigegeschwindigkeit: 0.61 Sekunden Verzögerung"));
        const CAppPreferences& p = m_core.settings.prefs;
        if (ok)
        {
            // The typed "/data/cfg//" loses its trailing separators first, and the path of the
            // start-up file is then built from the result. Storing the folder therefore changes
            // two preferences that have to agree.
            EXPECT_EQ(p.ConfigPath, "/data/cfg");
            EXPECT_EQ(p.ConfigTemplFile, "/data/cfg/StartupConfig.vmr");
            EXPECT_EQ(p.Quickstart, 0);
            EXPECT_EQ(p.AutoDetectDevices, 1);
            EXPECT_EQ(p.AutoSetUnits, 0);
            EXPECT_EQ(p.TextUpdateDelay, 610);
        }
        else
        {
            EXPECT_EQ(p.ConfigPath, "/home/u/vmr");
            EXPECT_EQ(p.ConfigTemplFile, "/home/u/vmr/StartupConfig.vmr");
            EXPECT_EQ(p.Quickstart, 1);
            EXPECT_EQ(p.AutoDetectDevices, 0);
            EXPECT_EQ(p.AutoSetUnits, 1);
            EXPECT_EQ(p.TextUpdateDelay, 250);
        }
        EXPECT_EQ(p.VMRInstallPath, "/opt/vmr");
        // The flag belongs to the reset button, which was not pressed here, so closing with OK
        // must not set it.
        EXPECT_EQ(dlg.ResetFlag(), 0);
    }
}

TEST_F(PreferencesTest, ReleasingTheSliderWritesTheLabel)
{
    CDialog_Preferences dlg(nullptr, &m_core);
    QString label;
    RunModal(dlg,
             [&](ui::Dialog& d)
             {
                 auto* slider = d.Item<QSlider>(1407);
                 // Plays a mouse drag in Qt's terms: with the slider marked as down, a new
                 // position counts as a move, and lifting it emits sliderReleased. 1000 is the top
                 // of the range, so the position is taken without clamping.
                 slider->setSliderDown(true);
                 slider->setSliderPosition(1000);
                 slider->setSliderDown(false); // lets go: released
                 label = d.GetDlgItemText(1408);
             });
    EXPECT_EQ(label, Utf8("Text Anzeigegeschwindigkeit: 1.00 Sekunden Verzögerung"));
}

// Reset acts when its button is pressed, not on OK. It works on the folder typed in the edit,
// leaves the file in place with no content, and sets a flag that the caller can still read after
// Cancel. If the file cannot be written, the flag stays 0 and another message appears.
TEST_F(PreferencesTest, ResetEmptiesTheStartupFileAtOnceAndSurvivesCancel)
{
    TempDir dir;
    const std::string file = dir.File("StartupConfig.vmr");
    {
        // The inner block closes the stream, so the text is on disk before the dialog opens the
        // same file. Without content here, the size check at the end would prove nothing.
        std::ofstream f(file);
        f << "a configuration that is thrown away";
    }
    struct Case
    {
        std::string folder;
        int flag;
        unsigned message;
    };
    const Case cases[] = {
        {dir.Path() + "/", 1, 22532},       // the unchanged text and one more separator
        {dir.Path() + "/missing", 0, 3183}, // cannot be written there
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        ui::MessageBoxRecorder boxes;
        CDialog_Preferences dlg(nullptr, &m_core);
        const int result = RunModal(dlg,
                                    [&](ui::Dialog& d)
                                    {
                                        d.SetDlgItemText(1401, QString::fromStdString(c.folder));
                                        d.SendCommand(1404);
                                        EXPECT_TRUE(d.isVisible()); // stays open
                                        d.SendCommand(ui::IDCANCEL);
                                    });
        EXPECT_EQ(result, ui::IDCANCEL);
        EXPECT_EQ(dlg.ResetFlag(), c.flag);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, c.message);
        EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(m_core.settings.prefs.ConfigPath, "/home/u/vmr"); // Cancel stored nothing
    }
    ASSERT_TRUE(QFile::exists(QString::fromStdString(file)));
    // Checked after both rounds: the first empties the file, and the second, aimed at a folder
    // that does not exist, leaves that result alone.
    EXPECT_EQ(QFile(QString::fromStdString(file)).size(), 0);
}

// The default button puts the install folder into the edit. If no install folder is known, a
// built-in one is used and also written to the preferences at once, without OK. The configuration
// folder itself stays unchanged, because the dialog closes without storing it.
TEST_F(PreferencesTest, DefaultFolderAndFolderChooser)
{
    struct Case
    {
        std::string install;
        std::string expected;
    };
    const Case cases[] = {
        {"/opt/vmr", "/opt/vmr"},
        {"", "C:\\Programme\\VELMARIST\\VELMARIST Data Logger"},
    };
    for (const Case& c : cases)
    {
        m_core.settings.prefs.VMRInstallPath = c.install;
        CDialog_Preferences dlg(nullptr, &m_core);
        QString shown;
        RunModal(dlg,
                 [&](ui::Dialog& d)
                 {
                     d.SendCommand(1403);
                     shown = d.GetDlgItemText(1401);
                 });
        EXPECT_EQ(shown.toStdString(), c.expected);
        EXPECT_EQ(m_core.settings.prefs.VMRInstallPath, c.expected);
        EXPECT_EQ(m_core.settings.prefs.ConfigPath, "/home/u/vmr");
    }

    QStringList starts;
    // The chooser captures this by reference, so the driver can change the reply between two
    // presses. An empty optional stands for a cancelled chooser, after which the edit must keep
    // the folder picked before.
    std::optional<QString> answer = QStringLiteral("/chosen/folder");
    ui::ShellServices shell;
    shell.chooseFolder = [&](QWidget*, const QString& start)
    {
        starts << start;
        return answer;
    };
    ShellScope scope(shell);
    CDialog_Preferences dlg(nullptr, &m_core);
    QString chosen, kept;
    RunModal(dlg,
             [&](ui::Dialog& d)
             {
                 d.SendCommand(1402);
                 chosen = d.GetDlgItemText(1401);
                 answer.reset(); // the user cancels the chooser
                 d.SendCommand(1402);
                 kept = d.GetDlgItemText(1401);
             });
    EXPECT_EQ(chosen, QStringLiteral("/chosen/folder"));
    EXPECT_EQ(kept, QStringLiteral("/chosen/folder"));
    ASSERT_EQ(starts.size(), 2);
    // The chooser starts in the current directory, not in the configuration folder that the edit
    // shows at that moment.
    EXPECT_EQ(starts[0], QDir::currentPath());
}

// ---- Quick help -----------------------------------------------------------------------------

TEST(QuickHelp, ThePictureFillsTheDialogAndOkCloses)
{
    CDialog_Quick_Help dlg;
    bool filled = false;
    // 255 is the largest difference an 8-bit channel can have. If the picture does not fill the
    // dialog, no comparison is made and this value fails the limit below.
    double difference = 255.0;
    const int result =
        RunModal(dlg,
                 [&](ui::Dialog& d)
                 {
                     auto* label = d.Item<QLabel>(3401);
                     // The label has to cover the dialog's whole client area. The comparison then
                     // stretches the label's picture to the same size, ignoring its proportions,
                     // and the limit of 4.0 leaves room for small differences between the two ways
                     // of scaling.
                     filled = label && !label->pixmap().isNull() && label->geometry() == d.rect();
                     const QImage shot = d.grab().toImage();
                     shot.save(SnapshotPath(QStringLiteral("quick_help.png")));
                     // The picture is the help picture over the whole dialog.
                     if (filled)
                         difference = picture_checks::MeanDifference(
                             shot, label->pixmap().toImage().scaled(d.size()));
                     d.SendCommand(ui::IDOK);
                 });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(filled);
    EXPECT_LT(difference, 4.0);
    EXPECT_EQ(dlg.windowTitle(), Utf8("Velmarist Data Logger - Schnell-Hilfe"));
}

// ---- Start-up notice ------------------------------------------------------------------------

TEST(StartupNotice, OkKeepsTheCheckBoxOtherwiseNothingIsStored)
{
    struct Case
    {
        int before;
        bool tick;
        int button;
        int result;
        int after;
        bool shown;
    };
    const Case cases[] = {
        {1, true, ui::IDOK, ui::IDOK, 0, true},
        {1, false, ui::IDOK, ui::IDOK, 1, true},
        {1, true, ui::IDCANCEL, ui::IDCANCEL, 1, true},
        {0, false, ui::IDOK, 0, 0, false}, // switched off: not shown at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << c.tick << c.button);
        CVMRAppCore core;
        core.settings.prefs.ShowWarmUpWarning = c.before;
        CDialog_StartupNotice dlg(nullptr, &core);
        bool shown = false;
        const int result =
            RunModal(dlg,
                     [&](ui::Dialog& d)
                     {
                         shown = true;
                         if (c.tick && c.button == ui::IDOK)
                             d.grab().save(SnapshotPath(QStringLiteral("startup_notice.png")));
                         d.CheckDlgButton(1951, c.tick);
                         d.SendCommand(c.button);
                     });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(core.settings.prefs.ShowWarmUpWarning, c.after);
    }
}

// ---- Splash window --------------------------------------------------------------------------

class KeyCountingWindow : public QWidget
{
public:
    int keys = 0;
    int presses = 0;
    int other = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++other; }
    void mouseMoveEvent(QMouseEvent*) override { ++other; }
};

class SplashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ShowSplash = 1;
        m_main.setGeometry(100, 80, 1000, 700);
        // Qt drops move events without a pressed button for widgets that do not track the mouse,
        // so without this the move case would count nothing.
        m_main.setMouseTracking(true);
        m_main.show();
    }
    // Closes a splash that a test left open, and does so while the main window still exists. The
    // deferred deletion has to be delivered by hand because no event loop runs here. The global
    // switch is put back for tests that turned it off.
    void TearDown() override
    {
        if (g_SplashWnd)
            g_SplashWnd->Timers().Fire(ui::kTimerSplash);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_ShowSplash = 1;
    }
    // Shows the splash and watches for its deletion.
    CDialog_SplashWnd* Show()
    {
        CDialog_SplashWnd::ShowSplashScreen(&m_main);
        CDialog_SplashWnd* s = g_SplashWnd;
        // The handler writes to this fixture, so the splash has to be deleted before the fixture
        // is; TearDown sees to that. The pointer is null when no splash was shown, and then there
        // is nothing to watch.
        if (s)
            QObject::connect(s, &QObject::destroyed, [this] { m_deleted = true; });
        return s;
    }
    // Being closed takes two things: the global pointer is cleared and the object is really
    // destroyed. The second happens through a deferred delete, so that is delivered first.
    bool Gone()
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return g_SplashWnd == nullptr && m_deleted;
    }

    KeyCountingWindow m_main;
    bool m_deleted = false;
};

TEST_F(SplashTest, ShownOnceCentredAndClosedByItsTimer)
{
    CDialog_SplashWnd* s = Show();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->size(), s->Picture().size());
    EXPECT_FALSE(s->Picture().isNull());
    EXPECT_EQ(s->Timers().Period(ui::kTimerSplash), 3750);
    const QPoint centre = s->geometry().center();
    // Allows two pixels in total, since the centres of windows with even and odd sizes round
    // differently in whole pixels.
    EXPECT_LE((centre - m_main.frameGeometry().center()).manhattanLength(), 2);
    // Both images are brought to one format for the comparison below, because QImage treats images
    // of different pixel formats as unequal.
    const QImage shot = s->grab().toImage();
    shot.save(SnapshotPath(QStringLiteral("splash.png")));
    // The window shows its picture, whole and unscaled.
    EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32),
              s->Picture().convertToFormat(QImage::Format_RGB32));
    // At most one at a time.
    CDialog_SplashWnd::ShowSplashScreen(&m_main);
    // The second call must leave the first window in place, neither replacing it nor opening
    // another beside it.
    EXPECT_EQ(g_SplashWnd, s);
    s->Timers().Fire(ui::kTimerSplash + 1); // another timer: ignored
    EXPECT_EQ(g_SplashWnd, s);
    s->Timers().Fire(ui::kTimerSplash);
    EXPECT_TRUE(Gone());
}

TEST_F(SplashTest, TheFirstKeyPressClosesItAndIsSwallowed)
{
    ASSERT_NE(Show(), nullptr);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&m_main, &release);
    EXPECT_NE(g_SplashWnd, nullptr); // a key release passes through
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&m_main, &press);
    // The press went to the main window, yet its counter is still 0: it closed the splash and was
    // not passed on. The same key pressed again, with the splash gone, arrives normally.
    EXPECT_EQ(m_main.keys, 0);
    EXPECT_TRUE(Gone());
    QKeyEvent next(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&m_main, &next);
    EXPECT_EQ(m_main.keys, 1);
}

// Presses of the left, right and middle buttons close the splash, on the window frame as well. The
// back button, releases and moves do not.
TEST_F(SplashTest, MouseButtonPressesCloseItOtherMouseEventsPass)
{
    struct Case
    {
        QEvent::Type type;
        Qt::MouseButton button;
        bool closes;
    };
    const Case cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, true},
        {QEvent::MouseButtonPress, Qt::RightButton, true},
        {QEvent::MouseButtonPress, Qt::MiddleButton, true},
        {QEvent::NonClientAreaMouseButtonPress, Qt::LeftButton, true},
        {QEvent::MouseButtonPress, Qt::BackButton, false},
        {QEvent::MouseButtonRelease, Qt::LeftButton, false},
        {QEvent::MouseMove, Qt::NoButton, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.button);
        // Show does not clear this, so the deletion seen in the previous round would otherwise
        // satisfy Gone() for the new splash.
        m_deleted = false;
        m_main.presses = m_main.other = 0;
        ASSERT_NE(Show(), nullptr);
        const QPointF at(20, 20);
        QMouseEvent e(c.type, at, m_main.mapToGlobal(at), c.button,
                      c.type == QEvent::MouseMove ? Qt::NoButton : c.button, Qt::NoModifier);
        // Called directly, so the return value can be checked: true means the event was used up by
        // closing the splash and must not be delivered.
        const bool consumed = CDialog_SplashWnd::PreTranslateAppMessage(&e);
        EXPECT_EQ(consumed, c.closes);
        EXPECT_EQ(g_SplashWnd == nullptr, c.closes);
        if (!c.closes)
        {
            // Delivered as usual while the splash stays.
            QMouseEvent d(c.type, at, m_main.mapToGlobal(at), c.button,
                          c.type == QEvent::MouseMove ? Qt::NoButton : c.button, Qt::NoModifier);
            QApplication::sendEvent(&m_main, &d);
            EXPECT_EQ(m_main.presses + m_main.other, 1);
            // Closes the splash that survived the event, so the check below holds for both kinds
            // of case and the next round can open a new one.
            g_SplashWnd->Timers().Fire(ui::kTimerSplash);
        }
        EXPECT_TRUE(Gone());
    }
    // Without a splash nothing is consumed.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(CDialog_SplashWnd::PreTranslateAppMessage(&e));
}

TEST_F(SplashTest, SwitchedOffOrWithoutPictureThereIsNoSplash)
{
    g_ShowSplash = 0;
    EXPECT_EQ(Show(), nullptr);
    // Switched on again first, so that the missing picture is the one remaining reason for getting
    // no splash in the next check.
    g_ShowSplash = 1;
    res::RegisterBitmap(res::kBitmapSplash, QImage());
    EXPECT_EQ(Show(), nullptr);
    res::UnregisterBitmap(res::kBitmapSplash);
    // Without an owner it is centred on the screen.
    CDialog_SplashWnd::ShowSplashScreen(nullptr);
    // Opened without Show(), so its deletion is not watched here; TearDown closes it through its
    // timer.
    ASSERT_NE(g_SplashWnd, nullptr);
    EXPECT_EQ(g_SplashWnd->parentWidget(), nullptr);
}

} // namespace
