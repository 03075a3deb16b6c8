// Saving onto a disk that fills up, in the running application: the log, the export and the
// start-up configuration each leave the old file as it was, the log and the export show their
// message, and the recording stays in memory, so that it can be saved elsewhere afterwards.
#include <QLineEdit>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "AppShellFixture.h"
#include "app/ui/MainFrame.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/LogFixture.h"
#include "platform/File.h"

using namespace shell_test;
using Bytes = std::vector<std::uint8_t>;

namespace
{

CFileStruct_DataHeader* Samples(CVMRAppCore& core)
{
    CFileStruct_FileHeader* file = core.currentLog ? core.currentLog->Header() : nullptr;
    return file ? file->DataHeader() : nullptr;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

// The disk fills after `bytes` more bytes for as long as the object lives.
class FullDisk
{
public:
    explicit FullDisk(std::int64_t bytes) { platform::File::SetWriteBudgetForTests(bytes); }
    ~FullDisk() { platform::File::SetWriteBudgetForTests(-1); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

class FullDiskTest : public AppShellTest
{
protected:
    // Quick start records from a simulated meter until the log holds some samples.
    void StartRecording()
    {
        ASSERT_TRUE(m_device.Attach(64));
        WriteStartupConfig(2, 64);
        m_prefs["Quickstart"] = "1";
        ASSERT_EQ(Start(), 1);
        ASSERT_TRUE(Recording());
        ASSERT_TRUE(WaitFor([&] { return Samples(m_core)->SampleCount() > 60; }));
        ASSERT_TRUE(WaitFor([&] { return View()->SampleTable().GetRowCount() > 5; }));
    }

    std::string OldFile(const std::string& name, const Bytes& bytes)
    {
        std::filesystem::create_directories(m_dir.File("disk"));
        const std::string path = m_dir.File("disk/" + name);
        logfixture::WriteAll(path, bytes);
        return path;
    }

    sim::DeviceSimulator m_device{2};
};

// The file's inode number: a safe replacement gives the name a new one.
ino_t InodeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether the first samples of the log in memory are those of the file.
void ExpectFileHoldsTheFirstSamples(const std::string& path, CFileStruct_DataHeader* memory)
{
    CFileStruct_FileHeader saved;
    ASSERT_EQ(ReadLogFile(saved, path), 1);
    const std::uint32_t n = saved.DataHeader()->SampleCount();
    ASSERT_GT(n, 60u);
    ASSERT_GE(memory->SampleCount(), n);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        SingleValueRecord a, b;
        ASSERT_TRUE(saved.DataHeader()->GetSampleRecord(i, &a));
        ASSERT_TRUE(memory->GetSampleRecord(i, &b));
        ASSERT_TRUE(a.time == b.time && a.parameterId == b.parameterId && a.value == b.value)
            << "sample " << i;
    }
}

} // namespace

TEST_F(FullDiskTest, LogSaveKeepsTheOldFileShowsTheMessageAndTheRecordingCanBeSavedElsewhere)
{
    StartRecording();
    const Bytes old{'o', 'l', 'd', ' ', 'l', 'o', 'g'};
    const std::string target = OldFile("drive.vmr", old);
    CMainFrame* frame = m_app->GetMainWindow();
    // Full from the first byte, and full half-way through the samples.
    for (const std::int64_t room : {0, 4000})
    {
        SCOPED_TRACE(room);
        m_boxes.Clear();
        const std::uint32_t before = Samples(m_core)->SampleCount();
        m_chosenFiles = {Q(target)};
        {
            FullDisk disk(room);
            EXPECT_TRUE(frame->OnCommand(57604));
        }
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0].text, Text(3183)); // "Schreibfehler!"
        EXPECT_EQ(logfixture::ReadAll(target), old);
        EXPECT_EQ(FolderEntries(m_dir.File("disk")), std::vector<std::string>{"drive.vmr"});
        // Nothing recorded is lost, and the recording goes on.
        EXPECT_GE(Samples(m_core)->SampleCount(), before);
        EXPECT_TRUE(WaitFor([&] { return Samples(m_core)->SampleCount() > before + 20; }));
        EXPECT_TRUE(Recording());
        EXPECT_NE(m_app->GetDocument()->PathName(), target);
    }
    // With room again, the same recording goes elsewhere whole.
    m_boxes.Clear();
    std::filesystem::create_directories(m_dir.File("elsewhere"));
    const std::string elsewhere = m_dir.File("elsewhere/drive.vmr");
    m_chosenFiles = {Q(elsewhere)};
    EXPECT_TRUE(frame->OnCommand(57604));
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(m_app->GetDocument()->PathName(), elsewhere);
    ExpectFileHoldsTheFirstSamples(elsewhere, Samples(m_core));
}

TEST_F(FullDiskTest, ExportKeepsTheOldFileAndShowsAMessage)
{
    StartRecording();
    const Bytes old{'o', 'l', 'd', '\r', '\n'};
    const std::string target = OldFile("data.csv", old);
    std::vector<std::vector<ui::MessageRequest>> shown;
    std::vector<bool> open;
    m_driver = [&](ui::Dialog& d)
    {
        // Full at once and full after a few rows; then with room again.
        for (const std::int64_t room : {0, 40, -1})
        {
            m_boxes.Clear();
            d.SetDlgItemText(22801, Q(target));
            {
                FullDisk disk(room);
                d.SendCommand(ui::IDOK);
            }
            shown.push_back(m_boxes.Shown());
            open.push_back(d.isVisible());
            if (room >= 0)
            {
                EXPECT_EQ(logfixture::ReadAll(target), old);
                EXPECT_EQ(FolderEntries(m_dir.File("disk")), std::vector<std::string>{"data.csv"});
            }
        }
        if (d.isVisible())
            d.SendCommand(ui::IDCANCEL);
    };
    const std::uint32_t before = Samples(m_core)->SampleCount();
    EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2181));
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(shown[i].size(), 1u);
        // The system's reason in a plain box, naming the file.
        EXPECT_EQ(shown[i][0].icon, ui::MsgIcon::None);
        EXPECT_TRUE(shown[i][0].text.contains(Q(target)));
        EXPECT_TRUE(shown[i][0].text.contains(qt_error_string(ENOSPC)));
        EXPECT_TRUE(open[i]); // the user can choose another place
    }
    ASSERT_EQ(shown[2].size(), 1u);
    EXPECT_EQ(shown[2][0].stringId, 23338u);
    EXPECT_FALSE(open[2]);
    EXPECT_NE(logfixture::ReadAll(target), old);
    EXPECT_GE(Samples(m_core)->SampleCount(), before);
    EXPECT_TRUE(WaitFor([&] { return Recording(); }));
}

TEST_F(FullDiskTest, StartupConfigurationSaveKeepsTheOldFile)
{
    WriteStartupConfig(2, 65);
    const std::string config = m_configDir + "/StartupConfig.vmr";
    const auto inode = [&] { return InodeOf(config); };
    ASSERT_EQ(Start(), 1);
    // With room, the command replaces the file (a new one is moved into place).
    const auto first = inode();
    EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2201));
    const auto saved = inode();
    EXPECT_NE(saved, first);
    const Bytes old = logfixture::ReadAll(config);
    ASSERT_FALSE(old.empty());
    // On a full disk by command, and when the view closes at the end.
    {
        FullDisk disk(100);
        EXPECT_TRUE(m_app->GetMainWindow()->OnCommand(2201));
        EXPECT_EQ(inode(), saved);
        m_app->ExitInstance();
        m_app.reset();
    }
    EXPECT_EQ(inode(), saved);
    EXPECT_EQ(logfixture::ReadAll(config), old);
    EXPECT_EQ(FolderEntries(m_configDir), std::vector<std::string>{"StartupConfig.vmr"});
    // The configuration save gives no message of its own.
    EXPECT_TRUE(m_boxes.Shown().empty());
}
