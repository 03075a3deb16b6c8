// The application object started for real: start-up in its order, the command line, quick
// start against a simulated device, commands by id, a device command with the recording
// suspended, the update check against a local web server, and the shut-down.
#include "ui/TimerIds.h"
#include "ui/TimerSet.h"
#include <QDir>
#include <QEvent>
#include <functional>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "AppShellFixture.h"
#include "display/ui/CVisMgr.h"
#include "logdata/FileStructDataHeader.h"
#include "res/StringTable.h"

using namespace shell_test;

namespace
{

// A web server on 127.0.0.1 that answers every GET with one page and remembers the paths asked.
class LocalWebServer
{
public:
    // A failed bind or listen returns early, leaving m_port at 0 and no thread running, so a test
    // has to check Port() before using the server. The thread starts only after listen(), and a
    // client that connects right after construction waits in the backlog until accept() takes it.
    explicit LocalWebServer(std::string body) : m_body(std::move(body))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so the tests do not depend on a fixed one being
        // unused.
        addr.sin_port = 0;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_socket, 4) != 0)
            return;
        // The chosen port is known only after bind(), so it is read back here and converted from
        // network byte order.
        socklen_t len = sizeof addr;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // The order matters: the flag is set first, then shutdown() wakes a thread blocked in
    // accept(), and the join comes before the members that Serve() uses are destroyed.
    ~LocalWebServer()
    {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        // The thread is not joinable when the constructor returned early, and joining it then
        // would throw.
        if (m_thread.joinable())
            m_thread.join();
    }
    int Port() const { return m_port; }
    // Returns a copy made under the lock, since the serving thread may append a path at the same
    // moment.
    std::vector<std::string> Paths()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paths;
    }

private:
    // Handles one connection at a time. The path is stored before the reply is written, so a
    // client that has received its answer can rely on finding the request in Paths().
    void Serve()
    {
        while (!m_stop)
        {
            // A negative result is the normal way out: the destructor shuts the listening socket
            // down and accept() fails.
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[1024];
            // TCP may deliver the request in pieces, so reading goes on until the blank line that
            // ends the headers. A GET has no body, so nothing more needs to be read.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // The path lies between the first two spaces. For "GET /vmr/ HTTP/1.1" start is 3 and
            // end is 9, so substr(4, 5) yields "/vmr/". A request without both spaces is answered
            // but not recorded.
            const std::size_t start = request.find(' ');
            const std::size_t end = request.find(' ', start + 1);
            if (start != std::string::npos && end != std::string::npos)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_paths.push_back(request.substr(start + 1, end - start - 1));
            }
            // Content-Length must match the body in bytes so that the client knows when the page
            // is complete. "Connection: close" fits the loop, which serves a single request on
            // each connection.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                      "Content-Length: " +
                                      std::to_string(m_body.size()) +
                                      "\r\nConnection: close\r\n\r\n" + m_body;
            std::size_t sent = 0;
            // write() may accept only part of the reply, so the rest is sent from the offset
            // reached. An error gives up on this client only, and the loop goes on to the next
            // one.
            while (sent < reply.size())
            {
                const ssize_t n = ::write(client, reply.data() + sent, reply.size() - sent);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        }
    }

    std::string m_body;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Started in the constructor's body and not in its initializer list, because m_mutex and
    // m_paths are declared below and are constructed after this member.
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

} // namespace

// ---- start-up ----

TEST_F(AppShellTest, StartsWithoutFileShowingTheMainWindowWithTheViewAndTheIdleHint)
{
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(frame->centralWidget(), View());
    EXPECT_NE(m_app->GetDocument(), nullptr);
    EXPECT_TRUE(m_app->HoldsInstanceLock());
    EXPECT_TRUE(QFileInfo::exists(m_app->InstanceLockPath()));
    // The application registers itself as the user interface; the shut-down test checks that this
    // ends with ExitInstance().
    EXPECT_EQ(&GetUserInterface(), m_app.get());
    // The new document gave a current log with its device list and screens.
    ASSERT_NE(m_core.currentLog, nullptr);
    ASSERT_NE(m_core.currentLog->Header()->DeviceTemplateHeader(), nullptr);
    EXPECT_TRUE(View()->VisMgr().ScreenCount() >= 1);
    EXPECT_FALSE(Recording());
    EXPECT_EQ(frame->PaneText(0), Text(57345));
    EXPECT_EQ(m_core.startDirectory, QDir::currentPath().toStdString());
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(AppShellTest, EmptyConfigurationFolderFallsBackToTheWorkingDirectoryAndIsSavedAtExit)
{
    m_prefs["ConfigPath"] = "";
    m_prefs["VMRInstallPath"] = "";
    // The program starts in a folder of the test's own, which receives the configuration.
    const QString previous = QDir::currentPath();
    const std::string workingDir = m_dir.File("work");
    std::filesystem::create_directories(workingDir);
    ASSERT_TRUE(QDir::setCurrent(Q(workingDir)));
    // An empty string preference is written as such (the store keeps it).
    const int started = Start();
    // The path is copied while the application still runs, because the checks below come after
    // ExitInstance().
    const std::string configPath = m_core.settings.prefs.ConfigPath;
    if (m_app)
        m_app->ExitInstance();
    // The working directory belongs to the whole process. It is restored before the first
    // assertion on the start result, since a failing ASSERT leaves the function and later tests
    // would run in the wrong folder.
    QDir::setCurrent(previous);
    ASSERT_EQ(started, 1);
    // canonical() resolves symbolic links, so two spellings of the same folder compare equal.
    EXPECT_EQ(std::filesystem::canonical(configPath), std::filesystem::canonical(workingDir));
    // A new store on the same ini file reads what the exit wrote, independent of the preferences
    // in memory.
    platform::QtSettingsStore store(m_ini);
    EXPECT_EQ(store.ReadString("Preferences", "ConfigPath").value_or(""), configPath);
    EXPECT_TRUE(std::filesystem::exists(workingDir + "/StartupConfig.vmr"));
}

TEST_F(AppShellTest, FileOnTheCommandLineOpensAndNoRecordingStarts)
{
    WriteStartupConfig(2, 61);
    const std::string log = m_dir.File("named.vmr");
    std::filesystem::copy_file(m_configDir + "/StartupConfig.vmr", log);
    // Quick start is switched on deliberately: the named file must win over it, which the checks
    // for no recording and a live flag of 0 confirm.
    m_prefs["Quickstart"] = "1";
    ASSERT_EQ(Start({Q(log)}), 1);
    EXPECT_EQ(m_app->CommandLineFile(), std::filesystem::absolute(log).string());
    ASSERT_NE(m_app->GetDocument(), nullptr);
    EXPECT_EQ(m_app->GetDocument()->PathName(), m_app->CommandLineFile());
    EXPECT_EQ(m_app->GetDocument()->OpenedFromFile(), 1);
    EXPECT_FALSE(Recording());
    EXPECT_EQ(m_core.settings.live, 0);
    ASSERT_FALSE(m_app->RecentFiles().empty());
    EXPECT_EQ(m_app->RecentFiles().front(), m_app->CommandLineFile());
}

// Contrast to the test above: a file that cannot be opened is reported once and dropped from the
// command line, and start-up then goes on to quick start. The number given to Attach() is the same
// as the one in the start-up configuration.
TEST_F(AppShellTest, MissingFileOnTheCommandLineIsReportedAndQuickstartRecordsFromTheSimulator)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(62));
    WriteStartupConfig(2, 62);
    m_prefs["Quickstart"] = "1";
    const std::string missing = m_dir.File("gone.vmr");
    ASSERT_EQ(Start({Q(missing)}), 1);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].stringId, 2778u);
    EXPECT_EQ(m_boxes.Shown()[0].text,
              QStringLiteral("Kann Datei nicht öffnen: '%1'.").arg(Q(missing)));
    EXPECT_TRUE(m_app->CommandLineFile().empty());
    // Quick start: the recording runs and the view draws what the device sends.
    EXPECT_TRUE(Recording());
    EXPECT_TRUE(WaitFor([&] { return SampleCount(m_core) > 20; }));
    EXPECT_TRUE(WaitFor([&] { return View()->SampleTable().GetRowCount() > 5; }));
    // Runs only when the variable is set; its value is the path of the PNG to write.
    if (const char* shot = std::getenv("VMR_SHELL_SCREENSHOT"))
    {
        m_app->GetMainWindow()->resize(1000, 700);
        // A condition that never holds turns WaitFor into a plain wait for the given time, here to
        // let the curves fill the resized window.
        WaitFor([] { return false; }, 1500);
        EXPECT_TRUE(m_app->GetMainWindow()->grab().save(QString::fromLocal8Bit(shot), "PNG"));
    }
}

// ---- the live display ----

// Counts the paint events of a widget and the timer events of the objects a test picks.
class EventCounter : public QObject
{
public:
    // The filter sits on the application object, so it sees the events of widgets and timers
    // without being installed on each one. The predicate is asked only about timer events and
    // decides which of them count as ticks.
    EventCounter(QWidget* painted, std::function<bool(QObject*)> timers)
        : m_painted(painted), m_timers(std::move(timers))
    {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == m_painted)
            ++paints;
        else if (event->type() == QEvent::Timer && m_timers(watched))
            ++ticks;
        // Returning false passes the event on to its receiver, so counting does not change what is
        // painted or which timers run.
        return false;
    }
    int paints = 0;
    int ticks = 0;

private:
    QWidget* m_painted;
    std::function<bool(QObject*)> m_timers;
};

TEST_F(AppShellTest, LiveDisplayPaintsOncePerRefreshAndNothingWithoutNewRows)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(85));
    sim::Measurements m;
    m.afrTenths = 140;
    m.egt = 500;
    m.tps = 30;
    m.mapTenths = 300;
    m.rpmPeriod = 1000;
    m.input1 = 100;
    device.SetValues(m);
    WriteStartupConfig(2, 85);
    m_prefs["TextUpdateDelay"] = "0"; // every refresh shows the newest numbers
    ASSERT_EQ(Start(), 1);
    // Grabbing a window from the screen also picks up whatever lies over it, so the splash window
    // must be gone before the pictures are compared.
    m_app->HideSplashWindow();
    CMainFrame* frame = m_app->GetMainWindow();
    frame->resize(1000, 700);
    CVMRView* view = View();
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(Recording());
    ASSERT_TRUE(WaitFor([&] { return view->SampleTable().GetRowCount() > 10; }));
    WaitFor([] { return false; }, 300);

    // Recording: one paint of the view at most for each refresh, and the curves move on.
    {
        // Only timers whose parent is the view's timer set count as ticks; other timers in the
        // program would loosen the limit on paints below.
        EventCounter counter(view, [view](QObject* o) { return o->parent() == &view->Timers(); });
        const std::uint32_t rows = view->SampleTable().GetRowCount();
        WaitFor([] { return false; }, 1200);
        EXPECT_GT(view->SampleTable().GetRowCount(), rows + 20);
        EXPECT_GT(counter.ticks, 20);
        EXPECT_GT(counter.paints, 10);
        // The extra one allows for a paint requested by a tick just before counting began: 60
        // ticks permit at most 61 paints.
        EXPECT_LE(counter.paints, counter.ticks + 1);
    }
    // What the window shows equals a complete repaint at the same row: the screen, and the
    // whole window with its scroll bar and status panes, which paint only when they change.
    const QImage refreshed = view->SurfaceImage().copy();
    // The whole current screen is marked for repainting and drawn at once. If the step-by-step
    // refresh had left old pixels behind, the new picture would differ from the copy.
    view->InvalidateScreen(view->VisMgr().CurrentScreenIndex());
    view->PaintSceneNow();
    EXPECT_EQ(refreshed, view->SurfaceImage());
    // grabWindow() reads the pixels now on the screen, while grab() makes the widgets draw
    // themselves anew. A scroll bar or status pane that missed its own repaint shows up as a
    // difference.
    const QImage shown = frame->screen()->grabWindow(frame->winId()).toImage();
    const QImage fresh = frame->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // Images of different pixel formats never compare equal, so both are brought to RGB32 first.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
              fresh.convertToFormat(QImage::Format_RGB32));

    // The meter pulled: no new rows, nothing changes on the screen and nothing is painted.
    device.Unplug();
    WaitFor([] { return false; }, 400); // the rows on their way still arrive
    const std::uint32_t last = view->SampleTable().GetRowCount();
    {
        EventCounter counter(view, [view](QObject* o) { return o->parent() == &view->Timers(); });
        WaitFor([] { return false; }, 800);
        EXPECT_EQ(view->SampleTable().GetRowCount(), last);
        // The refresh timer must still be ticking; otherwise zero paints would only prove that the
        // refresh had stopped.
        EXPECT_GT(counter.ticks, 15);
        EXPECT_EQ(counter.paints, 0);
    }
    // The same command that started the recording ends it, and it must succeed even with the
    // device unplugged.
    EXPECT_TRUE(frame->OnCommand(2344));
}

// ---- commands by id ----

TEST_F(AppShellTest, FileCommandsRunThroughTheCommandTable)
{
    WriteStartupConfig(2, 63);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);

    // Save As through the chooser writes the log.
    const std::string saved = m_dir.File("saved.vmr");
    // The test sets one answer for each chooser it wants to succeed. The later command 2180 gets
    // no new answer, which is how the cancelled case comes about.
    m_chosenFiles = {Q(saved)};
    EXPECT_TRUE(frame->OnCommand(57604));
    EXPECT_TRUE(std::filesystem::exists(saved));
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_TRUE(m_fileRequests[0].save);

    // Open through the chooser; the next open starts in that folder.
    std::filesystem::create_directories(m_dir.File("logs"));
    const std::string other = m_dir.File("logs/other.vmr");
    std::filesystem::copy_file(saved, other);
    m_chosenFiles = {Q(other)};
    EXPECT_TRUE(frame->OnCommand(57601));
    EXPECT_EQ(m_app->GetDocument()->PathName(), other);
    EXPECT_EQ(g_LastOpenDirectory, m_dir.File("logs"));
    EXPECT_TRUE(frame->OnCommand(2180)); // cancelled: nothing opened
    // A cancelled chooser is recorded as a request too: one for the save, one for the open and one
    // for the cancel. Index 2 is therefore the last of them.
    ASSERT_EQ(m_fileRequests.size(), 3u);
    EXPECT_EQ(m_fileRequests[2].folder, Q(m_dir.File("logs")));
    EXPECT_EQ(m_app->GetDocument()->PathName(), other);

    // New: an unnamed document from the start-up configuration.
    EXPECT_TRUE(frame->OnCommand(57600));
    EXPECT_TRUE(m_app->GetDocument()->PathName().empty());
    EXPECT_EQ(m_app->GetDocument()->OpenedFromFile(), 0);

    // Every command leaves the busy flag clear.
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellTest, RecordingMarkerAndScreenCommandsRunByIdAndFollowTheirUpdateStates)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(64));
    WriteStartupConfig(2, 64);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);

    // The update states are read before anything is recorded, as the baseline for the changes
    // checked after each command below.
    EXPECT_TRUE(frame->QueryCommand(2346).enabled);
    EXPECT_FALSE(frame->QueryCommand(2347).enabled);
    EXPECT_FALSE(frame->QueryCommand(57607).enabled); // printing stays off
    EXPECT_FALSE(frame->QueryCommand(6401).enabled);  // no rows yet

    EXPECT_TRUE(frame->OnCommand(2344));
    EXPECT_TRUE(Recording());
    EXPECT_TRUE(frame->QueryCommand(2347).enabled);
    ASSERT_TRUE(WaitFor([&] { return View()->SampleTable().GetRowCount() > 3; }));
    // Command 2344 is a toggle: the first call started the recording and this one stops it. The
    // row count taken next therefore no longer grows while the markers are tested.
    EXPECT_TRUE(frame->OnCommand(2344));
    EXPECT_FALSE(Recording());

    // Markers: the newest row, once; then deleting.
    const std::uint32_t rows = View()->SampleTable().GetRowCount();
    EXPECT_TRUE(frame->QueryCommand(6401).enabled);
    EXPECT_FALSE(frame->QueryCommand(6201).enabled);
    EXPECT_TRUE(frame->OnCommand(6401));
    // The second call falls on the same row and must not add a duplicate. Rows count from zero, so
    // with 40 rows the single marker is 39.
    EXPECT_TRUE(frame->OnCommand(6401));
    ASSERT_EQ(m_core.settings.markerList.size(), 1u);
    EXPECT_EQ(m_core.settings.markerList[0], rows - 1);
    EXPECT_TRUE(m_app->GetDocument()->IsModified());
    // The list is set directly to give a known order. Command 6201 removes only the last entry,
    // leaving {1, 2}, and 6301 then clears what remains.
    m_core.settings.markerList = {1, 2, 3};
    EXPECT_TRUE(frame->OnCommand(6201));
    EXPECT_EQ(m_core.settings.markerList, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(frame->OnCommand(6301));
    EXPECT_TRUE(m_core.settings.markerList.empty());

    // Screens.
    ASSERT_GE(View()->VisMgr().ScreenCount(), 2);
    EXPECT_TRUE(frame->OnCommand(2372));
    EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 1);
    EXPECT_TRUE(frame->OnCommand(2371));
    EXPECT_EQ(View()->VisMgr().CurrentScreenIndex(), 0);

    // Pause flips the live flag; the marker-lines preference toggles.
    const int live = m_core.settings.live;
    EXPECT_TRUE(frame->OnCommand(2345));
    EXPECT_NE(m_core.settings.live, live);
    const int lines = m_core.settings.prefs.MarkerLines;
    EXPECT_TRUE(frame->OnCommand(6101));
    EXPECT_NE(m_core.settings.prefs.MarkerLines, lines);
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

// ---- a device command with the recording suspended ----

TEST_F(AppShellTest, DeviceAlarmDeleteAllStopsTheRecordingTalksToTheDeviceAndRestartsIt)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(65));
    WriteStartupConfig(2, 65);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(Recording());
    ASSERT_TRUE(WaitFor([&] { return SampleCount(m_core) > 5; }));
    // Taken while the recording runs, so the contacts made in starting it are already counted and
    // only later ones can raise the number.
    const int contactsBefore = device.WithState([](sim::DeviceState& s) { return s.contacts; });

    EXPECT_TRUE(frame->OnCommand(4901 + 0));

    EXPECT_GT(device.WithState([](sim::DeviceState& s) { return s.contacts; }), contactsBefore);
    EXPECT_EQ(m_app->LastDeviceResult(), 1);
    const std::vector<QString> texts = Shown();
    ASSERT_FALSE(texts.empty());
    // Only the last message is compared; the command may show others before it.
    EXPECT_EQ(texts.back(), Text(2656));
    // The guard started the recording again and samples flow once more.
    EXPECT_TRUE(Recording());
    // The count is taken after the command has returned, so the wait is met only by new samples:
    // from 50 it needs at least 56.
    const std::uint32_t after = SampleCount(m_core);
    EXPECT_TRUE(WaitFor([&] { return SampleCount(m_core) > after + 5; }));
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellTest, DeviceCommandForADeviceThatIsNotInTheLogShowsTheMessageAndKeepsRecording)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(66));
    WriteStartupConfig(2, 66);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(Recording());

    struct Case
    {
        int id;
        unsigned message;
    };
    // Each id is a base plus an offset. The plain 5701 reaches the attached device in the
    // display-unit test below, while 5701 + 12 = 5713 points at a device that the log does not
    // have.
    for (const Case& c : {Case{4801 + 4, 2608u}, Case{6501 + 3, 2608u}, Case{5701 + 12, 2608u}})
    {
        // Cleared on each pass because the whole list is compared: a message left from the
        // previous case, or a second one in this case, would fail the check.
        m_boxes.Clear();
        EXPECT_TRUE(frame->OnCommand(c.id)) << c.id;
        EXPECT_EQ(Shown(), std::vector<QString>{Text(c.message)}) << c.id;
        EXPECT_TRUE(Recording()) << c.id;
    }
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellTest, ToolbarAlarmChooserWithOnlyADeviceOutsideItsGroupSaysNoneIsConnected)
{
    // Alarms are for types 2 and 4; a connected type-3 device does not count.
    WriteStartupConfig(3, 68);
    ASSERT_EQ(Start(), 1);
    EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2361));
    EXPECT_EQ(Shown(), std::vector<QString>{Text(2614)});
}

// ---- help and the update check ----

TEST_F(AppShellTest, UpdateCheckTellsCurrentVersionOrOpensTheProductPage)
{
    struct Case
    {
        const char* body;
        bool current;
    };
    // The program reports itself as 3.1.6 in the help addresses tested below. A page offering
    // 3.0.0 is not newer and counts as current, while 3.5.0 leads to the product page.
    const Case cases[] = {
        {"<html><head><meta name=\"VMR-Latest-Version\" content=\"3.0.0\"></head></html>", true},
        {"<html><head><meta name=\"VMR-Latest-Version\" content=\"3.5.0\"></head></html>", false},
    };
    for (const Case& c : cases)
    {
        LocalWebServer server(c.body);
        ASSERT_GT(server.Port(), 0);
        const std::string host = "127.0.0.1:" + std::to_string(server.Port());
        // Must be set before Start(), and anew on each pass, since every server gets its own port.
        m_prefs[CVMRApp::kWebHostEntry] = host;
        ASSERT_EQ(Start(), 1);
        // Drops whatever start-up itself showed or opened, so the checks see only the results of
        // the command.
        m_boxes.Clear();
        m_opened.clear();
        EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2496));
        // Comparing the whole list also proves that the check asks the server exactly once.
        EXPECT_EQ(server.Paths(), std::vector<std::string>{"/vmr/"});
        if (c.current)
        {
            EXPECT_EQ(Shown(), std::vector<QString>{Text(23341)});
            EXPECT_TRUE(m_opened.empty());
        }
        else
        {
            EXPECT_TRUE(m_boxes.Shown().empty());
            EXPECT_EQ(m_opened, std::vector<QString>{Q("http://" + host + "/vmr/")});
        }
        // The application is shut down and destroyed within the pass, so the next case starts a
        // new one with its own host entry and does not meet a running instance.
        m_app->ExitInstance();
        m_app.reset();
    }
}

TEST_F(AppShellTest, UpdateCheckWithoutServerOpensTheProductPage)
{
    // A port on which nobody listens.
    int port = 0;
    {
        // The server lives just long enough to be given a port. Its destructor closes the socket,
        // so a later connection to that port is refused.
        LocalWebServer closed("");
        port = closed.Port();
    }
    const std::string host = "127.0.0.1:" + std::to_string(port);
    m_prefs[CVMRApp::kWebHostEntry] = host;
    ASSERT_EQ(Start(), 1);
    EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2496));
    // A failed check shows no error box; the user gets the product page just as for a newer
    // version.
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(m_opened, std::vector<QString>{Q("http://" + host + "/vmr/")});
}

TEST_F(AppShellTest, HelpPagesOpenThroughTheDesktop)
{
    m_prefs[CVMRApp::kWebHostEntry] = "help.example";
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    struct Case
    {
        int id;
        QString target;
    };
    // The first entry is a file in the test's own folder; the others are built from the configured
    // host. Two of these also carry the program version and the language as query parameters.
    const Case cases[] = {
        {2492, Q(m_dir.Path() + "/VMR_Help.htm")},
        {2493, QStringLiteral("http://help.example/cgi-bin/vmr_help.pl?version=3.1.6&lang=de")},
        {2494, QStringLiteral("http://help.example/")},
        {2495, QStringLiteral("http://help.example/cgi-bin/vmr_update.pl?version=3.1.6&lang=de")},
        {2331, QStringLiteral("http://help.example/upgrade.htm")},
    };
    for (const Case& c : cases)
    {
        m_opened.clear();
        EXPECT_TRUE(frame->OnCommand(c.id)) << c.id;
        EXPECT_EQ(m_opened, std::vector<QString>{c.target}) << c.id;
    }
}

// ---- shut-down ----

TEST_F(AppShellTest, ExitInstanceSavesThePreferencesAndTheRecentFiles)
{
    WriteStartupConfig(2, 67);
    const std::string log = m_dir.File("recent.vmr");
    std::filesystem::copy_file(m_configDir + "/StartupConfig.vmr", log);
    // Both preferences start at values other than the ones expected at the end (1 becomes 0, 2
    // becomes 3), so the final checks pass only if the changes were really written.
    m_prefs["MarkerLines"] = "1";
    m_prefs["ToolbarIconSize"] = "2";
    ASSERT_EQ(Start({Q(log)}), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    EXPECT_TRUE(frame->OnCommand(6101)); // marker lines off
    EXPECT_TRUE(frame->OnCommand(1352)); // large icons
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_EQ(m_core.currentLog, nullptr);
    EXPECT_EQ(m_core.connectionCopy, nullptr);
    // The application object still exists here, but ExitInstance() has already withdrawn it as the
    // user interface.
    EXPECT_NE(&GetUserInterface(), m_app.get());

    platform::QtSettingsStore store(m_ini);
    // The fallback of -1 is no valid result here, so a missing entry fails the check instead of
    // passing as 0.
    EXPECT_EQ(store.ReadInt("Preferences", "MarkerLines").value_or(-1), 0);
    EXPECT_EQ(store.ReadInt("Preferences", "ToolbarIconSize").value_or(-1), 3);
    EXPECT_EQ(store.ReadString("Recent File List", "File1").value_or(""),
              std::filesystem::absolute(log).string());
}

TEST_F(AppShellTest, CancelledDisplayUnitsSendNothingAndFactoryResetIsRefusedForTheWrongType)
{
    sim::DeviceSimulator device(2);
    ASSERT_TRUE(device.Attach(69));
    WriteStartupConfig(2, 69);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_TRUE(frame->OnCommand(2344));
    ASSERT_TRUE(Recording());

    // The dialog opens (the device was identified) and is cancelled: no unit command goes out.
    bool dialogShown = false;
    // The driver is called in place of a user. It only notes that the dialog appeared and accepts
    // nothing, so the dialog ends as cancelled.
    m_driver = [&](ui::Dialog&) { dialogShown = true; };
    EXPECT_TRUE(frame->OnCommand(5701));
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(device.WithState([](sim::DeviceState& s) { return s.displayCommands; }), 0);
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_TRUE(Recording());

    // Only a type-4 device from firmware 14 can be reset to its factory settings.
    m_boxes.Clear();
    // The attached device is of type 2, so the command must end with the message alone and without
    // a configuration write, while the recording goes on.
    EXPECT_TRUE(frame->OnCommand(5801));
    EXPECT_EQ(Shown(), std::vector<QString>{Text(2943)});
    EXPECT_EQ(device.WithState([](sim::DeviceState& s) { return s.configWrites; }), 0);
    EXPECT_TRUE(Recording());
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppShellTest, AutoDetectionTimerStartsAndStopsThePortScannerThroughTheApplication)
{
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(View(), nullptr);
    // Short pauses keep the scanner thread from sleeping long, so that stopping it does not hold
    // up the test.
    m_core.scannerTimings.cyclePauseMs = 10;
    m_core.scannerTimings.firstProbePauseMs = 10;
    // Both conditions are set for scanning: detection is not suspended and the preference is on.
    m_core.settings.autoDetectSuspended = 0;
    m_core.settings.prefs.AutoDetectDevices = 1;
    // The timer is fired by hand instead of waiting for its interval. The thread count is checked
    // straight afterwards, so the scanner must have been started by the time the call returns.
    View()->Timers().Fire(ui::kTimerViewAutoDetect);
    EXPECT_EQ(m_core.scannerThreadCount.load(), 1);
    // Suspended (a file was opened, the connection dialog runs): the scanner is stopped.
    m_core.settings.autoDetectSuspended = 1;
    // The same timer also does the stopping: on each tick the flag is looked at again. The count
    // must already be 0 on return, so the stop may not be left to finish later.
    View()->Timers().Fire(ui::kTimerViewAutoDetect);
    EXPECT_EQ(m_core.scannerThreadCount.load(), 0);
}
