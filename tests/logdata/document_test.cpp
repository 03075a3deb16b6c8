// The document against files on disk: a new document from the start-up configuration or the
// default log, opening native logs and each import format, damaged and missing files, saving
// (also over the start-up configuration's name and into a place that cannot be written) and
// the configuration files.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "logdata/Document.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/LogFixture.h"
#include "support/TempDir.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;
using logfixture::ReadAll;
using logfixture::WriteAll;

// Records what the document asks of the user interface.
class RecordingUi : public IUserInterface
{
public:
    // What HasView reports. It starts false, and only the native open test sets it to true.
    bool view = false;
    // One ShowMessage call. The text arrives finished, with the path already put in place of any
    // %s, so tests compare it with a completed string.
    struct Message
    {
        unsigned id;
        std::string text;
    };
    std::vector<Message> messages;
    std::vector<std::string> recent;
    // The counters below only ever grow. A test that expects no call after an earlier successful
    // open must take the value beforehand and compare against that.
    int clearDisplay = 0;
    int attach = 0;
    int menusDirty = 0;
    int stopRecording = 0;
    int idleHint = 0;

    bool HasView() override { return view; }
    void ShowMessage(unsigned id, const std::string& text) override
    {
        messages.push_back({id, text});
    }
    void AddRecentFile(const std::string& path) override { recent.push_back(path); }
    void ClearDisplay() override { ++clearDisplay; }
    void AttachCurrentLogAndRefresh() override { ++attach; }
    void MarkMenusDirty() override { ++menusDirty; }
    void StopRecording() override { ++stopRecording; }
    void ShowIdleHint() override { ++idleHint; }
};

// Each test gets a fresh directory, user interface and application object, so preference changes
// and files do not leak between tests. The user interface is reached through a global pointer,
// which is why it is registered in SetUp and removed in TearDown.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUserInterface(&ui);
        app.startDirectory = dir.Path();
        // The configuration folder is created but left without a StartupConfig.vmr. A test that
        // wants the start-up configuration has to save it first.
        app.settings.prefs.ConfigPath = dir.Path() + "/config";
        std::filesystem::create_directory(app.settings.prefs.ConfigPath);
        // Mode 1 asks for the start-up file, mode 2 for SpecificTemplateFile and mode 0 for no
        // template, as the table in the template preference test shows.
        app.settings.prefs.LoadStartupTemplate = 1;
        app.settings.prefs.EngineCylindersInput = 6.0f;
    }
    // TearDown runs before the fixture's members are destroyed, so the global pointer is cleared
    // while ui still exists and never points at a dead object.
    void TearDown() override { SetUserInterface(nullptr); }

    // Built from ConfigPath on every call, so the result moves when ConfigPath does.
    // SaveConfigFile changes that preference to the folder it saved into, and a test that saves
    // elsewhere must set it back before relying on this path.
    std::string StartupConfig() const
    {
        return app.settings.prefs.ConfigPath + "/StartupConfig.vmr";
    }
    // The fixture log written by the log writer.
    std::string WriteFixtureLog(const std::string& name, std::uint32_t samples = 200)
    {
        CFileStruct_FileHeader log;
        logfixture::BuildLog(log, samples);
        const std::string path = dir.File(name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string. A failed write is still reported, and the caller gets
        // the path anyway.
        EXPECT_EQ(WriteLogFile(log, path), 1);
        return path;
    }
    // Looks at the application's log, not the document's: after a successful new or open the
    // document's own LogHolder is null. Fetch it again after each open instead of keeping the
    // pointer, since an open can replace the current log.
    CFileStruct_FileHeader* Current() const
    {
        return app.currentLog ? app.currentLog->Header() : nullptr;
    }

    // Members are destroyed in reverse order: app first, then ui, then the directory, so the files
    // outlive the objects that work with them.
    TempDir dir;
    RecordingUi ui;
    CVMRAppCore app;
};

// Real-time frames as a device sends them: sync 00 01 02, AFR x 10, EGT, RPM period, MAP, TPS.
Bytes Frame(int length, std::uint8_t afr)
{
    // Zero filling also supplies the first sync byte, which is not set below. The length must be
    // at least 12 because byte 11 is written without a check.
    Bytes f(static_cast<std::size_t>(length), 0);
    f[1] = 0x01;
    f[2] = 0x02;
    f[3] = afr;
    f[4] = 0x5E;
    f[5] = 0x01;
    f[8] = 0x0A;
    f[10] = 20;
    f[11] = 51;
    // Byte 13, the configuration byte, exists only from length 14 on; the check keeps a shorter
    // frame from being written past its end.
    if (length >= 14)
        f[13] = 0x01;
    return f;
}

// Frames follow each other without a gap, 14 bytes apiece, so 300 frames make 4200 bytes. The AFR
// byte runs from 100 to 149 and starts over: frame 49 carries 149, frame 50 carries 100 again.
Bytes SdCardStream(int frames)
{
    Bytes out;
    for (int i = 0; i < frames; ++i)
    {
        const Bytes f = Frame(14, static_cast<std::uint8_t>(100 + i % 50));
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// An older device log: 32-byte records holding the frame bytes 0-12 and the configuration
// byte at 30.
Bytes OldDeviceRecords(int records)
{
    Bytes out;
    for (int i = 0; i < records; ++i)
    {
        const Bytes f = Frame(14, static_cast<std::uint8_t>(120 + i % 50));
        // Bytes 13 to 29 and byte 31 keep the 0xEE filler. A reader that takes a value from the
        // wrong offset then meets 0xEE instead of a harmless zero.
        Bytes r(32, 0xEE);
        // Copies 13 bytes, indices 0 to 12; the end iterator is exclusive. Frame byte 13 goes to
        // offset 30 on the next line instead of following directly.
        std::copy(f.begin(), f.begin() + 13, r.begin());
        r[30] = f[13];
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// These files come with the test data and are not created in the temporary directory, so tests
// must only read them.
std::string Fixture(const char* name)
{
    return std::string(VMR_TEST_DATA_DIR) + "/import/" + name;
}

// A slot holding -1 is empty. All slots are visited instead of stopping at the first empty one, so
// a marker left behind a gap is counted too.
int CountMarkers(const CFileStruct_FileHeader& log)
{
    int n = 0;
    for (int s = 0; s < CFileStruct_MarkerHeader::kSlotCount; ++s)
        n += log.MarkerHeader()->Marker(s) != -1 ? 1 : 0;
    return n;
}

TEST(DocumentImportKindTest, ExtensionChoosesTheReader)
{
    struct Case
    {
        const char* name;
        std::int32_t importKind;
        std::int32_t textKind;
    };
    // Besides the plain mapping, the cases fix the rules for matching: case is ignored, a name
    // without a dot has no extension, "csvx" is not taken for "csv", and a dot in a folder name
    // does not count. Import kind 1 covers the text formats and is the only one with a nonzero
    // text kind: 1 for txt, 2 for csv, 3 for dif.
    const Case cases[] = {
        {"LOG.CSV", 1, 2}, {"/d/run1.sdl", 3, 0}, {"old.RqO", 2, 0},
        {"a.txt", 1, 1},   {"b.Dif", 1, 3},       {"c.vmr", 0, 0},
        {"sdl", 0, 0},     {"x.csvx", 0, 0},      {"folder.csv/log", 0, 0},
    };
    CVMRAppCore app;
    CVMRDoc doc(&app);
    for (const Case& c : cases)
    {
        // None of these files exist, so the decision rests on the name alone. The same document
        // serves all cases, so each call must overwrite both kinds: "c.vmr" has to bring the 1 and
        // 3 left by "b.Dif" back to 0 and 0.
        doc.DetectImportKind(c.name);
        EXPECT_EQ(doc.GetImportKind(), c.importKind) << c.name;
        EXPECT_EQ(doc.GetTextKind(), c.textKind) << c.name;
    }
}

// SetUp asks for the start-up file but does not create it, so this takes the fallback path. The
// missing file is no error to the user: no message is shown and nothing enters the recent files.
TEST_F(DocumentTest, NewDocumentWithoutConfigurationBuildsTheDefaultLog)
{
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnNewDocument(), 1);
    ASSERT_NE(Current(), nullptr);
    // The log now belongs to the application's current log; the document keeps no holder of its
    // own.
    EXPECT_EQ(doc.LogHolder(), nullptr);
    EXPECT_EQ(doc.OpenedFromFile(), 0);
    EXPECT_EQ(doc.Title(), "Untitled");
    EXPECT_TRUE(doc.PathName().empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.recent.empty());

    const CFileStruct_DeviceTemplateHeader* devices = Current()->DeviceTemplateHeader();
    ASSERT_EQ(devices->DeviceCount(), 1u);
    const CFileStruct_DeviceRecord* device = devices->GetDevice(0);
    EXPECT_EQ(device->TypeCode(), 4);
    EXPECT_EQ(device->State(), 1);
    EXPECT_EQ(device->ComPort(), 1);
    EXPECT_EQ(device->PollMode(), 4);
    // The default device takes its cylinder count from EngineCylindersInput, which SetUp set to 6.
    EXPECT_FLOAT_EQ(device->GetEngineCylinders(), 6.0f);
    EXPECT_EQ(IsLogComplete(Current()), 1);
    EXPECT_EQ(Current()->DataHeader()->SampleCount(), 0u);
}

TEST_F(DocumentTest, NewDocumentLoadsTheStartupConfigurationWithoutMarkersAndSamples)
{
    // A configuration made from the fixture log (two devices, plot and dashboard screens).
    CLogFileHolder source;
    source.SetHeader(new CFileStruct_FileHeader);
    logfixture::BuildLog(*source.Header(), 50);
    // Saved under the name that mode 1 looks for, so the new document below picks it up without
    // any further setting.
    ASSERT_EQ(SaveConfigFile(app, StartupConfig(), &source), 1);

    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnNewDocument(), 1);
    ASSERT_NE(Current(), nullptr);
    const CFileStruct_DeviceTemplateHeader* devices = Current()->DeviceTemplateHeader();
    // Two devices tell the configuration apart from the default log, which has one device of type
    // 4.
    ASSERT_EQ(devices->DeviceCount(), 2u);
    EXPECT_EQ(devices->GetDevice(0)->TypeCode(), 3);
    EXPECT_EQ(devices->GetDevice(1)->ShortName(), u"X-rq7a");
    EXPECT_EQ(Current()->VisHeader()->GetScreen(0)->ScreenName(), u"Plots");
    EXPECT_EQ(Current()->DataHeader()->SampleCount(), 0u);
    EXPECT_EQ(CountMarkers(*Current()), 0);
    EXPECT_TRUE(app.settings.markerList.empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentTest, NewDocumentChoosesItsTemplateByPreference)
{
    CLogFileHolder source;
    source.SetHeader(new CFileStruct_FileHeader);
    logfixture::BuildLog(*source.Header(), 0);
    const std::string specific = dir.File("specific.vmr");
    // Saving also moves ConfigPath to the folder of this file. The start-up file of mode 1 is then
    // looked for there, and it does not exist there either.
    ASSERT_EQ(SaveConfigFile(app, specific, &source), 1);
    WriteAll(dir.File("damaged.vmr"), {1, 2, 3, 4, 5, 6, 7, 8});

    struct Case
    {
        const char* name;
        std::int32_t mode;
        std::string specificFile;
        std::uint32_t devices; // 2: the template was used, 1: the default log
    };
    // The device count reveals which path was taken. Modes 1 and 0 are given a valid specific file
    // on purpose: getting one device shows that the file is used in mode 2 only.
    const Case cases[] = {
        {"named file", 2, specific, 2},
        {"named file missing", 2, dir.File("none.vmr"), 1},
        {"named file damaged", 2, dir.File("damaged.vmr"), 1},
        {"start-up file missing", 1, specific, 1},
        {"no template", 0, specific, 1},
    };
    for (const Case& c : cases)
    {
        // The preferences must be in place before OnNewDocument, which chooses the template from
        // them.
        app.settings.prefs.LoadStartupTemplate = c.mode;
        app.settings.prefs.SpecificTemplateFile = c.specificFile;
        CVMRDoc doc(&app);
        ASSERT_EQ(doc.OnNewDocument(), 1) << c.name;
        ASSERT_NE(Current(), nullptr) << c.name;
        EXPECT_EQ(Current()->DeviceTemplateHeader()->DeviceCount(), c.devices) << c.name;
        // Whichever source was used, the new document must end up with a complete log, meaning
        // signals on the devices and both screens.
        EXPECT_EQ(IsLogComplete(Current()), 1) << c.name;
    }
    // A configuration that cannot be read falls back without a message.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentTest, OpenNativeLogMakesItTheCurrentLog)
{
    const std::string path = WriteFixtureLog("drive.vmr");
    ui.view = true;
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    EXPECT_EQ(doc.LoadErrorCode(), 0);
    EXPECT_EQ(doc.OpenedFromFile(), 1);
    EXPECT_EQ(doc.GetImportKind(), 0);
    EXPECT_EQ(doc.PathName(), path);
    EXPECT_EQ(doc.Title(), "drive.vmr");
    // As with a new document, the loaded log has been handed to the application.
    EXPECT_EQ(doc.LogHolder(), nullptr);
    EXPECT_FALSE(doc.IsModified());
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->DataHeader()->SampleCount(), 200u);
    EXPECT_EQ(Current()->DeviceTemplateHeader()->DeviceCount(), 2u);
    // The markers stored in the file become the application's list, in slot order. Empty slots are
    // not carried over, so two markers give a list of two.
    EXPECT_EQ(app.settings.markerList, (std::vector<std::uint32_t>{10, 150}));
    EXPECT_EQ(app.settings.live, 0);
    EXPECT_EQ(app.settings.autoDetectSuspended, 1);
    ASSERT_EQ(ui.recent.size(), 1u);
    EXPECT_EQ(ui.recent[0], path);
    // Only a lower bound: recording has to be stopped, but stopping it more than once is allowed.
    // The display calls next to it are expected exactly once.
    EXPECT_GE(ui.stopRecording, 1);
    EXPECT_EQ(ui.clearDisplay, 1);
    EXPECT_EQ(ui.attach, 1);
    EXPECT_EQ(ui.menusDirty, 1);
    EXPECT_GE(ui.idleHint, 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentTest, OpenNativeLogWithoutDashboardGetsDefaultScreens)
{
    CFileStruct_FileHeader log;
    logfixture::BuildLog(log, 20);
    // Only the plot screen stays.
    CFileStruct_VisHeader* vis = log.VisHeader();
    CFileStruct_ScreenRecord* plot = vis->GetScreen(0);
    CFileStruct_ScreenRecord* keep = new CFileStruct_ScreenRecord;
    // The type is taken over before DeleteAllScreens; the old record is not touched after that.
    keep->SetScreenType(plot->ScreenType());
    vis->DeleteAllScreens();
    vis->AddScreen(keep);
    const std::string path = dir.File("plots_only.vmr");
    ASSERT_EQ(WriteLogFile(log, path), 1);

    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    ASSERT_NE(Current(), nullptr);
    // The file was written with a single screen, so the second one must have been added while
    // opening. Type 1 has to stay at index 0 and type 2 at index 1, since IsLogComplete rejects
    // the swapped order.
    ASSERT_GE(Current()->VisHeader()->ScreenCount(), 2u);
    EXPECT_EQ(Current()->VisHeader()->GetScreen(0)->ScreenType(), 1);
    EXPECT_EQ(Current()->VisHeader()->GetScreen(1)->ScreenType(), 2);
}

TEST_F(DocumentTest, OpenImportsEachForeignFormat)
{
    const std::string sdl = dir.File("run1.sdl");
    WriteAll(sdl, SdCardStream(300));
    const std::string rqo = dir.File("old.rqo");
    WriteAll(rqo, OldDeviceRecords(120));

    struct Case
    {
        std::string path;
        std::int32_t importKind;
        std::int32_t textKind;
    };
    // The expected kinds follow the extension table of the import kind test. Here the files are
    // also read, so a right choice of reader with a failing import would show.
    const Case cases[] = {
        {Fixture("simple.csv"), 1, 2},
        {Fixture("maxxy.csv"), 1, 2},
        {Fixture("plain_cp1252.txt"), 1, 1},
        {Fixture("utf8_bom.dif"), 1, 3},
        {sdl, 3, 0},
        {rqo, 2, 0},
    };
    for (const Case& c : cases)
    {
        // A new document per file, but the same application: each import has to replace the
        // current log left by the one before.
        CVMRDoc doc(&app);
        ASSERT_EQ(doc.OnOpenDocument(c.path), 1) << c.path;
        EXPECT_EQ(doc.GetImportKind(), c.importKind) << c.path;
        EXPECT_EQ(doc.GetTextKind(), c.textKind) << c.path;
        ASSERT_NE(Current(), nullptr) << c.path;
        // Only a lower bound, because the number of samples differs with the format and the file.
        EXPECT_GT(Current()->DataHeader()->SampleCount(), 0u) << c.path;
        EXPECT_GE(Current()->DeviceTemplateHeader()->DeviceCount(), 1u) << c.path;
        EXPECT_EQ(IsLogComplete(Current()), 1) << c.path;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentTest, BadFilesShowTheirMessageAndKeepTheCurrentLog)
{
    const std::string good = WriteFixtureLog("good.vmr");
    const Bytes goodBytes = ReadAll(good);

    const std::string truncated = dir.File("truncated.vmr");
    // Half of a valid file: it starts like a proper log and then ends too early, which is a
    // failure in reading and not in opening.
    WriteAll(truncated, Bytes(goodBytes.begin(), goodBytes.begin() + goodBytes.size() / 2));

    // A device without any signal reads, but the log is not complete.
    CFileStruct_FileHeader bare;
    logfixture::BuildLog(bare, 10);
    // The device gets a type and a state but no parameter. The writer does not insist on a
    // complete log, so the file can be made and the check is left to opening.
    auto* empty = new CFileStruct_DeviceRecord;
    empty->SetTypeCode(4);
    empty->SetState(1);
    bare.DeviceTemplateHeader()->AddDevice(empty);
    const std::string incomplete = dir.File("incomplete.vmr");
    ASSERT_EQ(WriteLogFile(bare, incomplete), 1);

    // No device at all: no screens can be made for it.
    CFileStruct_FileHeader none;
    const std::string noDevice = dir.File("nodevice.vmr");
    ASSERT_EQ(WriteLogFile(none, noDevice), 1);

    const std::string noDefinitions = dir.File("notes.csv");
    WriteAll(noDefinitions, Bytes{'j', 'u', 's', 't', ' ', 'n', 'o', 't', 'e', 's', '\n'});
    const std::string shortRqo = dir.File("short.rqo");
    // 20 bytes are less than one 32-byte record, so there is nothing to import.
    WriteAll(shortRqo, Bytes(20, 0));

    struct Case
    {
        std::string path;
        std::int32_t loadError;
        unsigned message;
        const char* text;
    };
    // Each stage of opening has its own error code, and the message id is that code plus 2777:
    // code 1 gives 2778, code 5 gives 2782. Codes 1 and 3 share the same text, so only the id
    // tells them apart.
    const Case cases[] = {
        {dir.File("missing.vmr"), 1, 2778, "Kann Datei nicht öffnen: '%s'."},
        {truncated, 2, 2779, "Kann Datei nicht vorbereiten: '%s'."},
        {noDevice, 3, 2780, "Kann Datei nicht öffnen: '%s'."},
        {incomplete, 4, 2781, "Kann Datei nicht verifizieren: '%s'."},
        {noDefinitions, 5, 2782, "Kann Datei nicht importieren: '%s'."},
        {shortRqo, 5, 2782, "Kann Datei nicht importieren: '%s'."},
    };

    // One document goes through all failures. Each failed open must therefore leave the document
    // and the application as the good open made them, or the following case fails as well.
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(good), 1);
    // Comparing the holder's address shows that the log was not replaced; the 200 samples checked
    // below show that it was not emptied in place.
    CLogFileHolder* before = app.currentLog;
    for (const Case& c : cases)
    {
        ui.messages.clear();
        // Taken for each case because opening the good file already raised the counter. A failed
        // open must not clear the display, since the old log is still shown.
        const int clears = ui.clearDisplay;
        EXPECT_EQ(doc.OnOpenDocument(c.path), 0) << c.path;
        EXPECT_EQ(doc.LoadErrorCode(), c.loadError) << c.path;
        ASSERT_EQ(ui.messages.size(), 1u) << c.path;
        EXPECT_EQ(ui.messages[0].id, c.message) << c.path;
        std::string expected = c.text;
        // Replaces the two characters of "%s" with the path. Every text in the table has to
        // contain "%s": without it find returns npos and replace throws.
        expected.replace(expected.find("%s"), 2, c.path);
        EXPECT_EQ(ui.messages[0].text, expected);
        EXPECT_EQ(app.currentLog, before) << c.path;
        EXPECT_EQ(Current()->DataHeader()->SampleCount(), 200u) << c.path;
        EXPECT_EQ(ui.clearDisplay, clears) << c.path;
        EXPECT_EQ(doc.LogHolder(), nullptr) << c.path;
        EXPECT_EQ(doc.PathName(), good) << c.path;
    }
}

TEST_F(DocumentTest, SaveAndReopenGiveTheSameBytes)
{
    const std::string original = WriteFixtureLog("original.vmr");
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(original), 1);
    // Set by hand so that the check after saving can see the flag being cleared.
    doc.SetModifiedFlag(true);
    const std::string first = dir.File("first.vmr");
    ASSERT_EQ(doc.DoSave(first), 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.PathName(), first);

    ASSERT_EQ(doc.OnOpenDocument(first), 1);
    const std::string second = dir.File("second.vmr");
    // The second save starts from the reread first file. Comparing these two outputs shows that
    // nothing is lost or added by one pass of reading and writing.
    ASSERT_EQ(doc.OnSaveDocument(second), 1);
    const Bytes a = ReadAll(first);
    const Bytes b = ReadAll(second);
    // Two files that could not be read might both come back empty and compare equal, so an empty
    // result has to stop the test here.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);

    // What was saved is the log that was opened: samples, markers, devices, comment.
    CFileStruct_FileHeader reread;
    ASSERT_EQ(ReadLogFile(reread, second), 1);
    EXPECT_EQ(reread.DataHeader()->SampleCount(), 200u);
    EXPECT_EQ(reread.MarkerHeader()->Marker(0), 10);
    EXPECT_EQ(reread.MarkerHeader()->Marker(1), 150);
    // An empty third slot shows that the two markers were written without an extra one behind
    // them.
    EXPECT_EQ(reread.MarkerHeader()->Marker(2), -1);
    EXPECT_EQ(reread.DeviceTemplateHeader()->DeviceCount(), 2u);
    EXPECT_EQ(reread.DataHeader()->Comment(), u"Testfahrt mit Ümlaut");
    EXPECT_EQ(reread.FormatNumber(), 3u);
    EXPECT_EQ(reread.FormatSubNumber(), 1u);

    // A native document saves to its own path without a name.
    ASSERT_EQ(doc.DoSave(""), 1);
    EXPECT_EQ(ReadAll(first), a);
}

TEST_F(DocumentTest, SaveWritesTheMarkerListOfTheApplication)
{
    const std::string path = WriteFixtureLog("markers.vmr");
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    // Replaces the 10 and 150 loaded from the file. Saving must write this list and not the
    // markers the log was opened with.
    app.settings.markerList = {5, 7, 199};
    const std::string out = dir.File("out.vmr");
    ASSERT_EQ(doc.OnSaveDocument(out), 1);
    CFileStruct_FileHeader reread;
    ASSERT_EQ(ReadLogFile(reread, out), 1);
    EXPECT_EQ(reread.MarkerHeader()->Marker(0), 5);
    EXPECT_EQ(reread.MarkerHeader()->Marker(1), 7);
    EXPECT_EQ(reread.MarkerHeader()->Marker(2), 199);
    // Three in all, so no old marker survives in a later slot.
    EXPECT_EQ(CountMarkers(reread), 3);
}

TEST_F(DocumentTest, SaveOverTheStartupConfigurationIsRefused)
{
    const std::string path = WriteFixtureLog("drive.vmr");
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    const Bytes keep{'k', 'e', 'e', 'p'};
    WriteAll(StartupConfig(), keep);

    std::string upper = StartupConfig();
    // "StartupConfig.vmr" has 17 characters, so only the file name changes case and the folder
    // stays valid.
    upper.replace(upper.size() - 17, 17, "STARTUPCONFIG.VMR");
    // Three spellings of one target: the exact path, the name in capitals and a path with a "/./"
    // step. A plain string comparison of the paths would catch just the first.
    for (const std::string& target :
         {StartupConfig(), upper, app.settings.prefs.ConfigPath + "/./StartupConfig.vmr"})
    {
        ui.messages.clear();
        EXPECT_EQ(doc.DoSave(target), 0) << target;
        ASSERT_EQ(ui.messages.size(), 1u) << target;
        EXPECT_EQ(ui.messages[0].id, 23321u);
        EXPECT_EQ(ui.messages[0].text, "Es kann keine Datei mit den selben Namen wie die VMR "
                                       "config Datei gespeichert werden.");
        EXPECT_EQ(ReadAll(StartupConfig()), keep);
        // Where the file system tells upper and lower case apart, the name in capitals would be a
        // new file. Its absence shows that the save was refused before anything was written.
        EXPECT_FALSE(std::filesystem::exists(upper)) << target;
    }
    // A refused save does not rename the document.
    EXPECT_EQ(doc.PathName(), path);
}

TEST_F(DocumentTest, ImportedLogIsSavedUnderTheNativeExtension)
{
    const std::string sdl = dir.File("run1.sdl");
    WriteAll(sdl, SdCardStream(100));
    const Bytes sdlBytes = ReadAll(sdl);
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(sdl), 1);
    EXPECT_EQ(doc.Title(), "run1.sdl");
    // Only the extension is exchanged, and the proposal is a bare name without a folder. That is
    // why the target below is put into the test directory first.
    EXPECT_EQ(doc.SaveAsProposal(), "run1.vmr");
    // Without a chosen name nothing is written, least of all over the imported file.
    EXPECT_EQ(doc.DoSave(""), 0);
    EXPECT_EQ(ReadAll(sdl), sdlBytes);

    // A failed open of a native file leaves the document an imported one.
    EXPECT_EQ(doc.OnOpenDocument(dir.File("missing.vmr")), 0);
    // "missing.vmr" would itself be import kind 0. If the failed open left that kind behind, the
    // next save without a name would take the document for a native one and write over the .sdl
    // file.
    EXPECT_EQ(doc.GetImportKind(), 3);
    EXPECT_EQ(doc.DoSave(""), 0);
    EXPECT_EQ(ReadAll(sdl), sdlBytes);

    const std::string target = dir.File(doc.SaveAsProposal());
    ASSERT_EQ(doc.DoSave(target), 1);
    EXPECT_EQ(doc.PathName(), target);
    EXPECT_EQ(doc.Title(), "run1.vmr");
    CFileStruct_FileHeader reread;
    ASSERT_EQ(ReadLogFile(reread, target), 1);
    EXPECT_EQ(reread.DataHeader()->SampleCount(), Current()->DataHeader()->SampleCount());

    // A title without a dot is proposed unchanged.
    const std::string plain = dir.File("runlog");
    ASSERT_EQ(doc.DoSave(plain), 1);
    EXPECT_EQ(doc.SaveAsProposal(), "runlog");
}

TEST_F(DocumentTest, ConfigurationIsSavedWithoutMarkersAndSamples)
{
    const std::string path = WriteFixtureLog("drive.vmr");
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(path), 1);
    const std::string config = dir.File("mine.vmr");
    ASSERT_EQ(SaveConfigFile(app, config, app.currentLog), 1);
    // Saving has side effects on the preferences: the folder of the saved file becomes the
    // configuration folder, and the full path becomes the current template file.
    EXPECT_EQ(app.settings.prefs.ConfigPath, dir.Path());
    EXPECT_EQ(app.settings.prefs.ConfigTemplFile, config);

    CFileStruct_FileHeader reread;
    ASSERT_EQ(ReadLogFile(reread, config), 1);
    EXPECT_EQ(reread.DataHeader()->SampleCount(), 0u);
    EXPECT_EQ(CountMarkers(reread), 0);
    // The comment belongs to the recording and is dropped with the samples, although the opened
    // log has one.
    EXPECT_TRUE(reread.DataHeader()->Comment().empty());
    EXPECT_EQ(reread.DeviceTemplateHeader()->DeviceCount(), 2u);
    EXPECT_EQ(reread.VisHeader()->ScreenCount(), Current()->VisHeader()->ScreenCount());
    // The sizes in the file must agree after the samples are left out: the configuration part and
    // the data header tree together make up the whole.
    EXPECT_EQ(reread.TotalSize(), reread.ConfigurationSize() + reread.DataHeader()->GetTreeSize());

    // The log in memory keeps what it recorded.
    EXPECT_EQ(Current()->DataHeader()->SampleCount(), 200u);
    EXPECT_EQ(Current()->MarkerHeader()->Marker(1), 150);

    // Loading it back gives the same configuration.
    CLogFileHolder loaded;
    ASSERT_EQ(LoadConfigFileInto(config, &loaded), 1);
    EXPECT_EQ(loaded.Header()->DeviceTemplateHeader()->DeviceCount(), 2u);
    EXPECT_EQ(loaded.Header()->DataHeader()->SampleCount(), 0u);

    // Without a path it goes to the start-up configuration file.
    app.settings.prefs.ConfigPath = dir.Path() + "/config";
    ASSERT_EQ(SaveConfigFile(app, "", app.currentLog), 1);
    EXPECT_EQ(app.settings.prefs.ConfigTemplFile, StartupConfig());
    EXPECT_TRUE(std::filesystem::exists(StartupConfig()));
}

TEST_F(DocumentTest, LoadingAConfigurationFromABadFileLeavesAnEmptyLog)
{
    const std::string truncated = dir.File("cut.vmr");
    const Bytes bytes = ReadAll(WriteFixtureLog("whole.vmr"));
    // Cuts inside the file at 700 bytes. The whole log has to be at least that long, or the end
    // iterator would lie past the data.
    WriteAll(truncated, Bytes(bytes.begin(), bytes.begin() + 700));
    // A damaged file, a missing one, and a folder where a file is expected.
    for (const std::string& path : {truncated, dir.File("absent.vmr"), dir.Path()})
    {
        CLogFileHolder holder;
        holder.SetHeader(new CFileStruct_FileHeader);
        // The holder starts with a filled log, so the empty one found after the failed load cannot
        // simply be what was there before.
        logfixture::BuildLog(*holder.Header(), 5);
        EXPECT_EQ(LoadConfigFileInto(path, &holder), 0) << path;
        // Only a load that fails while reading is checked for what it leaves behind. For the other
        // two paths the test relies on the return value alone.
        if (path == truncated)
        {
            ASSERT_NE(holder.Header(), nullptr);
            EXPECT_EQ(holder.Header()->DeviceTemplateHeader()->DeviceCount(), 0u);
        }
    }
}

TEST_F(DocumentTest, FailedSaveKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        bool readOnlyFolder; // else a file size limit stops the write part way
    };
    const Case cases[] = {{"read-only folder", true}, {"write cut short", false}};
    for (const Case& c : cases)
    {
        if (c.readOnlyFolder && geteuid() == 0)
            continue; // permissions do not hold the superuser back
        // 5000 samples exceed the 4096-byte limit set below even at one byte each, so the write is
        // certain to be stopped part way.
        const std::string source = WriteFixtureLog("big.vmr", 5000);
        CVMRDoc doc(&app);
        ASSERT_EQ(doc.OnOpenDocument(source), 1) << c.name;

        const std::string folder =
            dir.File(std::string("out_") + (c.readOnlyFolder ? "ro" : "lim"));
        std::filesystem::create_directory(folder);
        const std::string target = folder + "/old.vmr";
        const Bytes old{'o', 'l', 'd', ' ', 'l', 'o', 'g'};
        WriteAll(target, old);
        ui.messages.clear();

        // Neither 0 nor 1, so a branch that never saved would not pass for a refused save.
        int result = -1;
        if (c.readOnlyFolder)
        {
            // Without write permission on the folder no file can be created or renamed in it,
            // though old.vmr itself could still be opened for writing. The save must fail here and
            // not fall back to writing over the old file directly.
            chmod(folder.c_str(), 0555);
            result = doc.DoSave(target);
            // Given back at once, before any check can leave the test, so that the folder's
            // contents can be removed again.
            chmod(folder.c_str(), 0755);
        }
        else
        {
            struct rlimit saved;
            getrlimit(RLIMIT_FSIZE, &saved);
            // By default SIGXFSZ ends the process. When it is ignored, the write beyond the limit
            // fails with an error that the save can handle.
            void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = saved;
            // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user
            // may raise the soft one again afterwards.
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            result = doc.DoSave(target);
            // The limit holds for the whole process, so it is lifted before the checks and before
            // other files are written. The signal handler follows only when the limit no longer
            // applies.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(ReadAll(target), old) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.messages[0].id, 3183u) << c.name;
        // The document still names the file it was opened from, not the target that failed.
        EXPECT_EQ(doc.PathName(), source) << c.name;
        // Nothing is left behind beside the old file.
        int files = 0;
        // Counts the entries of the folder. Exactly one, old.vmr, means that an unfinished
        // temporary file has been removed.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, 1) << c.name;
    }
}

TEST_F(DocumentTest, SavingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    const std::string source = WriteFixtureLog("drive.vmr");
    CVMRDoc doc(&app);
    ASSERT_EQ(doc.OnOpenDocument(source), 1);
    // The log and the configuration, each saved through a link into another folder.
    const std::vector<std::pair<const char*, std::function<int(const std::string&)>>> saves = {
        {"log", [&](const std::string& path) { return doc.DoSave(path); }},
        {"configuration",
         [&](const std::string& path) { return SaveConfigFile(app, path, app.currentLog); }},
    };
    // Each way of saving works in its own pair of folders, so what the first leaves behind cannot
    // affect the count for the second.
    for (const auto& [name, save] : saves)
    {
        SCOPED_TRACE(name);
        const std::string real = dir.File(std::string("real_") + name);
        const std::string links = dir.File(std::string("links_") + name);
        std::filesystem::create_directories(real);
        std::filesystem::create_directories(links);
        WriteAll(real + "/target.vmr", Bytes{'o', 'l', 'd'});
        const std::string link = links + "/link.vmr";
        // A relative link is resolved from the folder that holds the link, not from the working
        // directory: links_log/link.vmr leads to real_log/target.vmr. A save that follows the link
        // has to join the two in the same way.
        const std::string relative = "../real_" + std::string(name) + "/target.vmr";
        ASSERT_EQ(::symlink(relative.c_str(), link.c_str()), 0);
        ASSERT_EQ(save(link), 1);
        // is_symlink looks at the link itself. Renaming a new file onto the link's path would have
        // turned it into a regular file and left the target old.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        CFileStruct_FileHeader reread;
        ASSERT_EQ(ReadLogFile(reread, real + "/target.vmr"), 1);
        EXPECT_EQ(reread.DeviceTemplateHeader()->DeviceCount(), 2u);
        // Only target.vmr may be there; a temporary file made beside the target must be gone.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(real),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(DocumentTest, StartupConfigPathFallsBackToUsableFolders)
{
    CAppPreferences& prefs = app.settings.prefs;
    std::string path;

    // The configuration folder when it can hold the file.
    const int length = GetStartupConfigPath(app, path);
    EXPECT_EQ(length, static_cast<int>(path.size()));
    EXPECT_EQ(path, StartupConfig());
    EXPECT_FALSE(std::filesystem::exists(path)); // probing leaves nothing behind

    // An empty configuration folder uses the install folder.
    const std::string install = dir.File("install");
    std::filesystem::create_directory(install);
    prefs.ConfigPath.clear();
    prefs.VMRInstallPath = install;
    GetStartupConfigPath(app, path);
    EXPECT_EQ(path, install + "/StartupConfig.vmr");

    // An unusable configuration folder falls back to the install folder and is replaced.
    prefs.ConfigPath = dir.File("no/such/folder");
    GetStartupConfigPath(app, path);
    EXPECT_EQ(path, install + "/StartupConfig.vmr");
    EXPECT_EQ(prefs.ConfigPath, install);
    EXPECT_EQ(prefs.ConfigTemplFile, path);

    // Neither usable: the start directory, and the install folder is forgotten.
    struct Case
    {
        const char* name;
        std::string configPath;
        std::string installPath;
    };
    const Case cases[] = {
        {"both empty", "", ""},
        {"empty config, unusable install", "", dir.File("gone/install")},
        {"both unusable", dir.File("gone/config"), dir.File("gone/install")},
    };
    for (const Case& c : cases)
    {
        // Both folders are set again for each case, since the previous call has put the start
        // directory into ConfigPath and emptied VMRInstallPath. SetUp made the test directory the
        // start directory.
        prefs.ConfigPath = c.configPath;
        prefs.VMRInstallPath = c.installPath;
        GetStartupConfigPath(app, path);
        EXPECT_EQ(path, dir.Path() + "/StartupConfig.vmr") << c.name;
        EXPECT_EQ(prefs.ConfigPath, dir.Path()) << c.name;
        EXPECT_TRUE(prefs.VMRInstallPath.empty()) << c.name;
        EXPECT_EQ(prefs.ConfigTemplFile, path) << c.name;
    }
}

TEST_F(DocumentTest, IsLogCompleteNeedsSignalsAndBothScreens)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // a single thing in an otherwise whole log, so the result can be traced to that change.
        void (*change)(CFileStruct_FileHeader&);
        int complete;
    };
    const Case cases[] = {
        {"whole", [](CFileStruct_FileHeader&) {}, 1},
        {"device without signal",
         [](CFileStruct_FileHeader& l)
         {
             auto* d = new CFileStruct_DeviceRecord;
             l.DeviceTemplateHeader()->AddDevice(d);
         },
         0},
        {"screens swapped", [](CFileStruct_FileHeader& l) { l.VisHeader()->SwapScreens(0, 1); }, 0},
        {"one screen",
         [](CFileStruct_FileHeader& l)
         {
             l.VisHeader()->DeleteAllScreens();
             auto* s = new CFileStruct_ScreenRecord;
             s->SetScreenType(1);
             l.VisHeader()->AddScreen(s);
         },
         0},
    };
    for (const Case& c : cases)
    {
        CFileStruct_FileHeader log;
        // Built anew for each case because the change stays in the log. It holds no samples, and
        // the "whole" case still counts as complete: samples are not part of the condition.
        logfixture::BuildLog(log, 0);
        c.change(log);
        EXPECT_EQ(IsLogComplete(&log), c.complete) << c.name;
    }
    // No log at all counts as incomplete, so a caller may pass the result of a lookup that found
    // nothing.
    EXPECT_EQ(IsLogComplete(nullptr), 0);
}

TEST_F(DocumentTest, EngineCylindersScaleTheRpmSignalOfConnectedDevices)
{
    CLogFileHolder holder;
    holder.SetHeader(new CFileStruct_FileHeader);
    logfixture::BuildLog(*holder.Header(), 0);
    CFileStruct_DeviceTemplateHeader* devices = holder.Header()->DeviceTemplateHeader();
    // Device 0 (type 3) is not scaled; make it a type 2 device.
    devices->GetDevice(0)->SetTypeCode(2);
    // The pointer is kept through all the calls below, so the checks read the very record that was
    // scaled. The assertion on its kind guards against testing another signal if the fixture's
    // order changes.
    CFileStruct_ParameterRecord* rpm = devices->GetDevice(0)->GetParameter(1);
    ASSERT_EQ(rpm->Kind(), 3);
    // Taken before the calls, so the unconnected device is compared with its own earlier value and
    // not with a fixed number.
    const float before = devices->GetDevice(1)->GetParameter(1)->RenderDetail()->ScaleFactor();

    // Devices and screens are scaled by separate calls. A plot with its own display settings does
    // not follow the device's signal, so both calls are needed to keep the two in step.
    SetEngineCylindersOnDevices(&holder, 8.0f);
    SetEngineCylindersOnScreens(&holder, 8.0f);
    EXPECT_FLOAT_EQ(rpm->RenderDetail()->ScaleFactor(), 0.25f);
    // The other device is not connected.
    EXPECT_FLOAT_EQ(devices->GetDevice(1)->GetParameter(1)->RenderDetail()->ScaleFactor(), before);
    // The overlay plot of signal 2 has its own display settings; the others have none.
    const CFileStruct_VisCtrlRecord* own =
        holder.Header()->VisHeader()->GetScreen(0)->GetControl(1);
    EXPECT_FLOAT_EQ(own->RenderDetail()->ScaleFactor(), 0.25f);

    // A cylinder count that is no positive number changes nothing.
    for (float bad : {0.0f, -4.0f})
    {
        SetEngineCylindersOnDevices(&holder, bad);
        SetEngineCylindersOnScreens(&holder, bad);
        EXPECT_FLOAT_EQ(rpm->RenderDetail()->ScaleFactor(), 0.25f);
        EXPECT_FLOAT_EQ(own->RenderDetail()->ScaleFactor(), 0.25f);
    }
}

} // namespace
