// The program on the Linux desktop, through its real start: the install step, the registration
// of the log type in the user's data folder, files named on the command line while another
// instance runs, files dropped on the main window, and pages that the desktop cannot open.
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppShellFixture.h"
#include "app/DesktopRegistration.h"
#include "app/DesktopTestHelpers.h"

using namespace shell_test;

namespace
{

namespace fs = std::filesystem;
using namespace desktop_test;

// Searches the folders in PATH. The tests use it to leave out checks whose tool the machine lacks,
// so that a missing tool does not count as a failure.
bool HaveProgram(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QString> RunCapture(const QString& program, const QStringList& args,
                                  const QProcessEnvironment& env, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started, so a missing
    // program takes this branch like a timeout. The exit code means something only after a normal
    // exit, which is why the exit status is tested before it.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
    {
        // ADD_FAILURE marks the test as failed but does not leave it. The caller gets nullopt and
        // decides whether to go on.
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the desktop's own tools (GIO over shared-mime-info) make of a file and of the log type,
// with these data folders.
struct DesktopView
{
    // Both fields stay empty when the tool fails or its output lacks the expected text, so a
    // comparison with a real type or entry name then fails.
    QString contentType;
    QString defaultApplication;
};
DesktopView AskTheDesktop(const std::string& file, const std::string& dataHome,
                          const std::string& dataDirs)
{
    // The two variables go only into the child's copy of the environment. The test process keeps
    // its own values.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), Q(dataHome));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), Q(dataDirs));
    DesktopView view;
    if (auto info = RunCapture(QStringLiteral("gio"),
                               {QStringLiteral("info"), QStringLiteral("-a"),
                                QStringLiteral("standard::content-type"), Q(file)},
                               env))
    {
        // The search text is 24 characters long with its trailing blank, hence the 24 below. From
        // "standard::content-type: application/x-vmr-log" the rest of that line remains,
        // "application/x-vmr-log".
        const qsizetype at = info->indexOf(QStringLiteral("standard::content-type: "));
        if (at >= 0)
            view.contentType = info->mid(at + 24).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    if (auto mime =
            RunCapture(QStringLiteral("gio"),
                       {QStringLiteral("mime"), QString::fromLatin1(desktop::kMimeType)}, env))
    {
        // Only the first line is used, and of it all that follows the first ": ". A line without
        // that separator gives an empty name.
        const QString first = mime->section(QLatin1Char('\n'), 0, 0);
        view.defaultApplication = first.section(QStringLiteral(": "), 1).trimmed();
    }
    return view;
}

// A port on 127.0.0.1 on which nobody listens.
int ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes bind choose a free one; getsockname
    // then reads back which. The socket never listens, and after the close a connection to the
    // port is refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    // The kernel hands the port back in network byte order. Without the conversion, port 8080
    // (0x1F90) would read as 36895 (0x901F) on a little-endian machine.
    return ntohs(addr.sin_port);
}

// Sets environment variables for the length of a test and puts the old values back.
class ScopedEnvironment
{
public:
    ~ScopedEnvironment()
    {
        // Goes backwards so that a name set twice ends on its first saved value. With A in place,
        // then B set, then C, the list holds A, B; putting back B and then A leaves A.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            Put(it->first.c_str(), it->second);
    }
    // A nullopt value removes the variable, which is not the same as setting it to an empty text.
    void Set(const char* name, const std::optional<std::string>& value)
    {
        // qgetenv alone gives an empty array both for an unset and for an empty variable. The
        // separate question keeps the two apart, so an unset variable is unset again at the end.
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                       ? std::optional<QByteArray>(qgetenv(name))
                                       : std::nullopt);
        Put(name,
            value ? std::optional<QByteArray>(QByteArray::fromStdString(*value)) : std::nullopt);
    }

private:
    static void Put(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // One entry for each call of Set, in call order. Duplicates are kept on purpose of the
    // backward walk in the destructor.
    std::vector<std::pair<std::string, std::optional<QByteArray>>> m_saved;
};

// Gives each test its own user data folder and its own system data folder below the temporary
// folder, both named through XDG variables before Start() is called. Tests that care about
// registration then look at which of the two was written to.
class AppDesktopTest : public AppShellTest
{
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        // The blank in both folder names makes path handling without proper quoting show up in the
        // tests.
        m_dataHome = m_dir.File("Eigene Daten");
        m_system = m_dir.File("system share");
        m_env.Set("XDG_DATA_HOME", m_dataHome);
        m_env.Set("XDG_DATA_DIRS", m_system + ":/usr/share");
    }

    // The same list that SetUp puts into XDG_DATA_DIRS, so that gio searches the folders the
    // application was given. Change both together.
    std::string DataDirs() const { return m_system + ":/usr/share"; }

    // A log as the program writes it, at a path below the temporary folder.
    std::string WriteLog(const std::string& relative)
    {
        // The log is a copy of the start-up configuration, which is written first if there is
        // none. A side effect is that StartupConfig.vmr then exists for a later Start().
        const std::string config = m_configDir + "/StartupConfig.vmr";
        if (!fs::exists(config))
            WriteStartupConfig(2, 67);
        const std::string path = m_dir.File(relative);
        fs::create_directories(fs::path(path).parent_path());
        // Overwriting lets a test write the same name twice; without it copy_file would fail on an
        // existing target.
        fs::copy_file(config, path, fs::copy_options::overwrite_existing);
        return path;
    }

    // Puts the old values back in its destructor, and GoogleTest destroys the fixture object after
    // TearDown. TearDown therefore still runs with the test's folders.
    ScopedEnvironment m_env;
    std::string m_dataHome;
    std::string m_system;
};

// ---- install ----

TEST(DesktopInstall, InstallsTheProgramItsEntryItsLogTypeAndItsIconsUnderAnyPrefix)
{
    TempDir dir;
    const std::string prefix = dir.File("Mein Präfix");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR in front of the prefix. A value inherited from a packaging shell would
    // send the files somewhere else than the paths checked below.
    env.remove(QStringLiteral("DESTDIR"));
    // Only success matters here: an optional holding an empty output still counts as true.
    ASSERT_TRUE(RunCapture(QStringLiteral(VMR_CMAKE_COMMAND),
                           {QStringLiteral("--install"), QStringLiteral(VMR_BINARY_DIR),
                            QStringLiteral("--prefix"), Q(prefix)},
                           env));
    const std::string program = prefix + "/bin/vmr";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);

    const std::string share = prefix + "/share";
    const std::string entry = ReadText(share + "/" + desktop::DesktopEntryPath());
    EXPECT_EQ(EntryValue(entry, "Name"), "VELMARIST Data Logger v3");
    // The prefix contains a blank, so the path must stand in quotes in the Exec line. %f stays
    // outside them, because the desktop replaces it with the one file to open.
    EXPECT_EQ(EntryValue(entry, "Exec"), "\"" + program + "\" %f");
    EXPECT_EQ(EntryValue(entry, "MimeType"), "application/x-vmr-log;");
    EXPECT_EQ(ReadText(share + "/" + desktop::MimePackagePath()), desktop::MimePackageText());
    for (int pixels : desktop::kIconSizes)
    {
        // A missing or unreadable file gives a null image of size 0 by 0, so the size check also
        // proves that the icon was installed.
        const QImage icon(Q(share + "/" + desktop::IconPath(pixels)));
        EXPECT_EQ(icon.size(), QSize(pixels, pixels)) << pixels;
        EXPECT_TRUE(icon.hasAlphaChannel()) << pixels;
    }
    if (HaveProgram("desktop-file-validate"))
    {
        EXPECT_TRUE(RunCapture(QStringLiteral("desktop-file-validate"),
                               {Q(share + "/" + desktop::DesktopEntryPath())}, env));
    }
    // The rest needs both tools. Without them the test ends here on the checks already made.
    if (!HaveProgram("gio") || !HaveProgram("update-mime-database"))
        return;
    // The desktop that looks into the prefix knows the type by name and by content and opens
    // it with the program.
    CVMRAppCore scratch;
    scratch.settings.prefs.ConfigPath = dir.Path();
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    ASSERT_EQ(SaveConfigFile(scratch, dir.File("Lauf.vmr"), &holder), 1);
    // The copy has no extension, so only the rule on the file's content can recognise it.
    fs::copy_file(dir.File("Lauf.vmr"), dir.File("Lauf ohne Endung"));
    for (const char* name : {"Lauf.vmr", "Lauf ohne Endung"})
    {
        // The prefix's share folder is the only entry in the data folder list, so a type
        // definition already installed on the machine cannot make this pass.
        const DesktopView view = AskTheDesktop(dir.File(name), dir.File("home"), share);
        EXPECT_EQ(view.contentType, QStringLiteral("application/x-vmr-log")) << name;
        EXPECT_EQ(view.defaultApplication, QStringLiteral("velmarist-vmr.desktop")) << name;
    }
}

// ---- registration at start-up ----

TEST_F(AppDesktopTest, StartRegistersTheLogTypeAndTheProgramInTheUsersDataFolder)
{
    ASSERT_EQ(Start(), 1);
    // The application runs inside the test process, so the program it registers is the test
    // executable and not the installed vmr.
    const QByteArray self = QCoreApplication::applicationFilePath().toUtf8();
    const std::string entry = ReadText(m_dataHome + "/" + desktop::DesktopEntryPath());
    EXPECT_EQ(EntryValue(entry, "Exec"), desktop::DesktopExecProgram(self.toStdString()) + " %f");
    EXPECT_EQ(EntryValue(entry, "MimeType"), "application/x-vmr-log;");
    EXPECT_EQ(ReadText(m_dataHome + "/" + desktop::MimePackagePath()), desktop::MimePackageText());
    for (int pixels : desktop::kIconSizes)
        EXPECT_EQ(QImage(Q(m_dataHome + "/" + desktop::IconPath(pixels))).width(), pixels);
    // Registration for one user must write to the user's folder alone; the system folder is not
    // even created.
    EXPECT_FALSE(fs::exists(m_system));

    const std::string log = WriteLog("Messfahrt Prüfstand.vmr");
    if (HaveProgram("gio") && HaveProgram("update-mime-database"))
    {
        const DesktopView view = AskTheDesktop(log, m_dataHome, DataDirs());
        EXPECT_EQ(view.contentType, QStringLiteral("application/x-vmr-log"));
        EXPECT_EQ(view.defaultApplication, QStringLiteral("velmarist-vmr.desktop"));
    }
    else if (HaveProgram("update-mime-database"))
    {
        // A line in globs2 begins with a weight, as in "50:application/x-vmr-log:*.vmr". The
        // search leaves the weight out so that it does not depend on it.
        EXPECT_NE(ReadText(m_dataHome + "/mime/globs2").find("application/x-vmr-log:*.vmr"),
                  std::string::npos);
    }
    if (HaveProgram("update-desktop-database"))
    {
        // update-desktop-database builds this cache from the entries in the folder, so finding the
        // pair shows that the tool ran after the entry was written.
        EXPECT_NE(ReadText(m_dataHome + "/applications/mimeinfo.cache")
                      .find("application/x-vmr-log=velmarist-vmr.desktop;"),
                  std::string::npos);
    }
}

TEST_F(AppDesktopTest, InstalledCopiesLeaveTheUsersDataFolderUntouched)
{
    // The files describe /usr/bin/vmr while another executable is running. The start must accept
    // them as they are and not add a second registration for its own path.
    for (const desktop::DesktopFile& f : desktop::DesktopFiles("/usr/bin/vmr"))
        ASSERT_TRUE(desktop::WriteDesktopFile(m_system, f));
    ASSERT_EQ(Start(), 1);
    EXPECT_FALSE(fs::exists(m_dataHome));
}

// ---- the command line, with another instance running ----

TEST_F(AppDesktopTest, NamedFileWithSpacesAndUmlautsOpensWhileAnotherInstanceRuns)
{
    const std::string config = m_configDir + "/StartupConfig.vmr";
    WriteStartupConfig(2, 67);
    // Taken before the first start, because each round of the loop below puts this text back.
    const std::string saved = ReadText(config);

    // The other instance: the program itself, started in its own world with the same runtime
    // folder, holding the instance lock.
    const std::string other = m_dir.File("other");
    fs::create_directories(other + "/config/VELMARIST");
    {
        // The inner block ends the store's life before the process starts, and Sync writes the
        // values out, so the other instance finds a finished settings file.
        platform::QtSettingsStore store(
            Q(other + "/config/VELMARIST/VELMARIST Data Logger v3.ini"));
        for (const char* name : {"ShowWarmUpWarning", "AutoDetectDevices", "Quickstart"})
            store.WriteInt("Preferences", name, 0);
        store.WriteString("Preferences", "ConfigPath", other);
        store.Sync();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Q(other));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(other + "/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Q(other + "/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q(m_dir.Path()));
    env.insert(QStringLiteral("VMR_COMPORT_DIR"), Q(other));
    // The offscreen platform lets the second program run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess running;
    running.setProcessEnvironment(env);
    running.setWorkingDirectory(Q(other));
    running.start(QStringLiteral(VMR_BINARY_DIR "/vmr"), {});
    ASSERT_TRUE(running.waitForStarted(10000));
    const QByteArray lockPath = QFile::encodeName(Q(m_dir.File(CVMRApp::kInstanceLockName)));
    // waitForStarted only tells that the process exists. The lock comes later in its start, so it
    // is polled for before the files are opened.
    const bool locked = WaitFor(
        [&]
        {
            // Opened without O_CREAT: the probe must not create the lock file itself. Until the
            // other instance has done so, the open fails and the poll goes on.
            const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                return false;
            // The non-blocking attempt fails with EWOULDBLOCK exactly when another open of the
            // file holds the lock. If the attempt succeeds, the close below releases the lock at
            // once. The result is stored first because close may change errno.
            const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(fd);
            return busy;
        });
    // An EXPECT and not an ASSERT, so that the test goes on to the end, where the other process is
    // stopped.
    EXPECT_TRUE(locked) << "the other instance did not take the lock";

    const char* names[] = {"Mess fahrten/Prüfstand Lauf 1.vmr", "Ä Ö Ü/log äöü ß.vmr",
                           "  führende Leerzeichen.vmr"};
    for (const char* name : names)
    {
        const std::string log = WriteLog(name);
        m_boxes.Clear();
        ASSERT_EQ(Start({Q(log)}), 1) << name;
        EXPECT_TRUE(Shown().empty()) << name;
        EXPECT_EQ(m_app->CommandLineFile(), log) << name;
        ASSERT_NE(m_app->GetDocument(), nullptr);
        EXPECT_EQ(m_app->GetDocument()->PathName(), log) << name;
        EXPECT_EQ(m_app->GetDocument()->OpenedFromFile(), 1) << name;
        // A log opened by name is shown as a file, so neither the live setting nor a recording may
        // be on.
        EXPECT_EQ(m_core.settings.live, 0) << name;
        EXPECT_FALSE(Recording());
        // The application is shut down and destroyed in each round, so every name goes through a
        // complete start of its own.
        m_app->ExitInstance();
        m_app.reset();
        // The view saved the configuration on closing; the next start sees the original.
        WriteText(config, saved);
    }
    // A name that is not there is told with its umlauts as they stand.
    const std::string missing = m_dir.File("Mess fahrten/Lauf fehlt Ü.vmr");
    m_boxes.Clear();
    ASSERT_EQ(Start({Q(missing)}), 1);
    // One message and no more, with the path unchanged. The start itself still succeeds, and the
    // name is not kept as the command line file.
    EXPECT_EQ(Shown(), std::vector<QString>{ui::FormatId(2778, missing)});
    EXPECT_TRUE(m_app->CommandLineFile().empty());
    EXPECT_EQ(running.state(), QProcess::Running) << "the other instance ended";
    // Asks the process to end and gives it ten seconds; kill follows only if it does not comply.
    running.terminate();
    if (!running.waitForFinished(10000))
    {
        running.kill();
        running.waitForFinished(10000);
    }
}

// ---- drops ----

// Drops on the main window as the desktop delivers them: enter, then the drop.
struct DropResult
{
    // Both hold the accepted flag of their event after the window has handled it.
    bool entered = false;
    bool dropped = false;
};
DropResult DropOn(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the window has handled the event, so the flags can be read right
    // after it, and data on the stack outlives both events. The drop is sent even if the enter was
    // refused, which tests the drop handler's own decision.
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

// A message shown, with whether a command was running then (the port scanner waits while one is).
struct Box
{
    QString text;
    int busy;
    // Compares text and busy count together, so the vector comparison in the test checks both.
    bool operator==(const Box&) const = default;
    // GoogleTest finds this function through the argument's type and uses it to print a Box when a
    // comparison fails.
    friend void PrintTo(const Box& b, std::ostream* os)
    {
        *os << "{" << b.text.toStdString() << ", busy " << b.busy << "}";
    }
};

TEST_F(AppDesktopTest, DroppedFilesOpenAsTheOpenCommandOpensThem)
{
    const std::string log = WriteLog("Abgelegt Prüfung.vmr");
    const std::string bad = m_dir.File("kein Log.vmr");
    WriteText(bad, "Das ist kein Log, nur ein Text.\n");
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);

    std::vector<Box> boxes;
    // Records each message with the busy count at that moment and answers with the first button,
    // so nothing waits for a user. The previous handler is kept for the end of the test.
    const ui::MessageBoxHandler before = ui::SetMessageBoxHandler(
        [&](const ui::MessageRequest& r)
        {
            boxes.push_back({r.text, m_core.modalCommandBusy.load()});
            return ui::ButtonIds(r.buttons).front();
        });

    // Not a log: the open command's message, then the drop's.
    m_chosenFiles = {Q(bad)};
    EXPECT_TRUE(frame->OnCommand(57601));
    ASSERT_EQ(boxes.size(), 1u);
    // The open command's message becomes the expected value for the drop. The test thus demands
    // equal behaviour without spelling out the text.
    const Box fromOpen = boxes.front();
    EXPECT_TRUE(fromOpen.text.contains(Q(bad)));
    EXPECT_EQ(fromOpen.busy, 1);
    boxes.clear();
    const DropResult badDrop = DropOn(frame, {QUrl::fromLocalFile(Q(bad))});
    EXPECT_TRUE(badDrop.entered);
    EXPECT_TRUE(badDrop.dropped);
    // The drop may be accepted before its file is opened, so the message is waited for, up to five
    // seconds.
    EXPECT_TRUE(WaitFor([&] { return !boxes.empty(); }, 5000));
    EXPECT_EQ(boxes, std::vector<Box>{fromOpen});
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
    boxes.clear();

    // Nothing that is a local file: not taken, nothing happens.
    const DropResult web = DropOn(frame, {QUrl(QStringLiteral("http://www.example.org/a.vmr"))});
    EXPECT_FALSE(web.entered);
    EXPECT_FALSE(web.dropped);

    // A log, among other dropped things: it opens.
    const DropResult good = DropOn(
        frame, {QUrl(QStringLiteral("http://www.example.org/")), QUrl::fromLocalFile(Q(log))});
    EXPECT_TRUE(good.entered);
    EXPECT_TRUE(good.dropped);
    // The web address comes first in the list, so the handler has to look past it to find the
    // local file.
    EXPECT_TRUE(WaitFor([&] { return m_app->GetDocument()->PathName() == log; }, 5000));
    EXPECT_EQ(m_app->GetDocument()->OpenedFromFile(), 1);
    EXPECT_EQ(m_app->RecentFiles().front(), log);
    EXPECT_TRUE(boxes.empty());
    // Takes the handler out while the local list it refers to still exists.
    ui::SetMessageBoxHandler(before);
}

// ---- pages through the desktop ----

TEST_F(AppDesktopTest, PagesTheDesktopCannotOpenAreToldWithTheirAddress)
{
    const std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
    m_prefs[CVMRApp::kWebHostEntry] = host;
    bool desktopTakes = true;
    ui::ShellServices shell;
    // Holds desktopTakes by reference, so the loop below switches between success and failure
    // without installing the services again.
    shell.openWithDesktop = [&](const QString& target)
    {
        m_opened.push_back(target);
        return desktopTakes;
    };
    ui::SetShellServices(shell);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    const QString web = Q("http://" + host);
    struct Case
    {
        int id;
        QString address;
    };
    const Case cases[] = {
        {2492, Q(m_dir.Path() + "/VMR_Help.htm")},
        {2493, web + QStringLiteral("/cgi-bin/vmr_help.pl?version=3.1.6&lang=de")},
        {2494, web + QStringLiteral("/")},
        {2495, web + QStringLiteral("/cgi-bin/vmr_update.pl?version=3.1.6&lang=de")},
        {2496, web + QStringLiteral("/vmr/")}, // the update check's page, no server there
        {2331, web + QStringLiteral("/upgrade.htm")},
    };
    for (bool takes : {true, false})
    {
        desktopTakes = takes;
        for (const Case& c : cases)
        {
            m_opened.clear();
            m_boxes.Clear();
            EXPECT_TRUE(frame->OnCommand(c.id)) << c.id;
            // Holds in both rounds: the desktop is asked exactly once, and a refusal leads to no
            // second attempt.
            EXPECT_EQ(m_opened, std::vector<QString>{c.address}) << c.id;
            if (takes)
            {
                EXPECT_TRUE(m_boxes.Shown().empty()) << c.id;
                continue;
            }
            // An ASSERT, because front() below must not be called on an empty list.
            ASSERT_EQ(m_boxes.Shown().size(), 1u) << c.id;
            const ui::MessageRequest& box = m_boxes.Shown().front();
            EXPECT_EQ(box.stringId, 29071u) << c.id;
            EXPECT_EQ(box.text, ui::FormatId(29071, c.address.toStdString())) << c.id;
            EXPECT_TRUE(box.text.contains(c.address)) << c.id;
            EXPECT_TRUE(box.selectableText) << c.id;
            EXPECT_EQ(m_core.modalCommandBusy.load(), 0) << c.id;
        }
    }
}

// The desktop's own handler on a machine where there is none: the real message box shows the
// address as text that can be selected.
TEST_F(AppDesktopTest, WithoutAnyHandlerTheRealBoxShowsTheAddressToCopy)
{
    const std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
    m_prefs[CVMRApp::kWebHostEntry] = host;
    const std::string noPrograms = m_dir.File("no programs");
    fs::create_directories(noPrograms);
    // With an empty folder as the whole PATH, neither xdg-open nor a browser can be found by name.
    m_env.Set("PATH", noPrograms);
    // Qt also looks at variables like these to pick a browser or to recognise the desktop. They
    // are removed so that the outcome does not depend on the machine running the test.
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        m_env.Set(name, std::nullopt);
    ui::ShellServices desktopOwn = ui::DesktopShellServices();
    ui::SetShellServices(desktopOwn);
    ASSERT_EQ(Start(), 1);

    struct Seen
    {
        QString text;
        bool selectable = false;
    };
    for (const auto& [id, address] : {std::pair{2494, Q("http://" + host + "/")},
                                      std::pair{2492, Q(m_dir.Path() + "/VMR_Help.htm")}})
    {
        // Stays empty if no box with the address came up, which the ASSERT after the command
        // reports.
        std::optional<Seen> seen;
        // The real box: read and closed as soon as it is up.
        const ui::MessageBoxHandler recorder = ui::SetMessageBoxHandler(nullptr);
        QTimer closer;
        // The command does not return while the modal box is open, so the box can only be read and
        // closed from inside its event loop. The timer does this every 20 ms, and a tick that
        // finds no message box just waits for the next.
        QObject::connect(&closer, &QTimer::timeout,
                         [&]
                         {
                             auto* box =
                                 qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (!box)
                                 return;
                             // A message box has several labels, such as the icon's, so the right
                             // one is found by the address in its text.
                             for (QLabel* label : box->findChildren<QLabel*>())
                                 if (label->text().contains(address))
                                     seen = Seen{label->text(), (label->textInteractionFlags() &
                                                                 Qt::TextSelectableByMouse) != 0};
                             // Ends the box's event loop even if no label matched, so the command
                             // returns and the test cannot hang on it.
                             box->accept();
                         });
        closer.start(20);
        EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(id)) << id;
        closer.stop();
        // Puts the recording handler back before the ASSERT, which may leave the test.
        ui::SetMessageBoxHandler(recorder);
        ASSERT_TRUE(seen.has_value()) << id;
        EXPECT_EQ(seen->text, ui::FormatId(29071, address.toStdString())) << id;
        EXPECT_TRUE(seen->selectable) << id;
    }
}

} // namespace
