#pragma once
// The application object started for real in a temporary world: its settings file, its
// configuration folder and its lock folder live in a temporary folder, the simulated devices on
// pseudo-terminals; message boxes are recorded, file choosers, the printer set-up and the
// desktop's handler are replaced, and any dialog that opens unasked is cancelled.
#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppCore.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "app/ui/SettingsStoreQt.h"
#include "device/RecordingThreads.h"
#include "logdata/Document.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "res/StringTable.h"
#include "sim/DeviceSimulator.h"
#include "support/TempDir.h"
#include "support_gui/PreferencesFile.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/PrinterSetup.h"
#include "ui/Shell.h"

#include <gtest/gtest.h>

namespace shell_test
{

inline QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The number of samples the current log holds.
inline std::uint32_t SampleCount(CVMRAppCore& core)
{
    CFileStruct_FileHeader* file = core.currentLog ? core.currentLog->Header() : nullptr;
    CFileStruct_DataHeader* data = file ? file->DataHeader() : nullptr;
    return data ? data->SampleCount() : 0;
}

// The samples the current log holds of a device's parameters: all of them, or only of its first
// one (one sample per frame).
inline std::uint32_t DeviceSampleCount(CVMRAppCore& core, int device, bool firstParameterOnly)
{
    CFileStruct_FileHeader* file = core.currentLog ? core.currentLog->Header() : nullptr;
    if (!file || device < 0 ||
        file->DeviceTemplateHeader()->DeviceCount() <= static_cast<std::uint32_t>(device))
        return 0;
    WordArray ids;
    file->DeviceTemplateHeader()->GetDevice(device)->CollectParameterIds(&ids);
    if (ids.empty())
        return 0;
    if (firstParameterOnly)
        ids.resize(1);
    CFileStruct_DataHeader* data = file->DataHeader();
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < data->SampleCount(); ++i)
    {
        SingleValueRecord r;
        if (data->GetSampleRecord(i, &r) &&
            std::find(ids.begin(), ids.end(), r.parameterId) != ids.end())
            ++n;
    }
    return n;
}

// Where a test leaves a picture to look at: the folder ui_snapshots beside the test's run.
inline QString SnapshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    return QDir(QStringLiteral("ui_snapshots")).absoluteFilePath(name);
}

// Waits (processing events) until the condition holds; whether it did.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return ui::PumpEventsUntil(condition, timeoutMs);
}

class AppShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::TestComPortDir();
        m_ini = Q(m_dir.File("settings.ini"));
        m_configDir = m_dir.File("config");
        std::filesystem::create_directories(m_configDir);
        // Quiet defaults unless a test asks otherwise.
        m_prefs = test_support::QuietPreferences(m_configDir, m_dir.Path());
        ui::ShellServices shell;
        shell.chooseFile = [this](const ui::FileDialogRequest& r) -> std::optional<QString>
        {
            m_fileRequests.push_back(r);
            if (m_chosenFiles.empty())
                return std::nullopt;
            QString next = m_chosenFiles.front();
            m_chosenFiles.erase(m_chosenFiles.begin());
            return next;
        };
        shell.openWithDesktop = [this](const QString& target)
        {
            m_opened.push_back(target);
            return true;
        };
        m_oldShell = ui::SetShellServices(shell);
        m_oldPrinterSetup = ui::SetPrinterSetupHandler(
            [this](QWidget*)
            {
                ++m_printerSetups;
                return false;
            });
        m_oldDriver = ui::SetModalDriver(
            [this](ui::Dialog& dialog)
            {
                if (m_driver)
                    m_driver(dialog);
            });
    }

    void TearDown() override
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        StopRecordingThread(m_core);
        StopPortScanner(m_core);
        ui::SetModalDriver(m_oldDriver);
        ui::SetShellServices(m_oldShell);
        ui::SetPrinterSetupHandler(m_oldPrinterSetup);
    }

    // Writes the preferences into the settings file before the start.
    void WritePreferences()
    {
        test_support::WritePreferencesFile(m_ini, m_prefs);
    }

    // A start-up configuration with one device of a type on a COM port, with default screens.
    void WriteStartupConfig(int type, int com) { WriteStartupDevices({{type, com}}); }

    // The same with one switched-on device per (type, COM port), in this order.
    void WriteStartupDevices(const std::vector<std::pair<int, int>>& devices)
    {
        CVMRAppCore scratch;
        scratch.settings.prefs.ConfigPath = m_configDir;
        CLogFileHolder holder;
        ASSERT_EQ(holder.CreateHeader(), 1);
        for (const auto& [type, com] : devices)
        {
            CFileStruct_DeviceRecord* d = holder.CreateDeviceRecord(type);
            ASSERT_NE(d, nullptr);
            d->SetComPort(com);
            d->SetState(1);
            ASSERT_EQ(holder.Header()->DeviceTemplateHeader()->AddDevice(d), 1);
        }
        ASSERT_EQ(holder.CreateDefaultScreens(1), 1);
        ASSERT_EQ(SaveConfigFile(scratch, m_configDir + "/StartupConfig.vmr", &holder), 1);
    }

    // Makes and starts the application; the start's result.
    int Start(const QStringList& extra = {})
    {
        WritePreferences();
        QStringList args{QStringLiteral("vmr")};
        args += extra;
        CVMRAppOptions options;
        options.settingsFile = m_ini;
        options.runtimeFolder = Q(m_dir.Path());
        m_app = std::make_unique<CVMRApp>(args, options, &m_core);
        return m_app->InitInstance();
    }

    CVMRView* View() const { return m_app ? m_app->GetView() : nullptr; }

    bool Recording() const { return m_core.recordingThreadCount.load() != 0; }

    // The texts of the message boxes shown.
    std::vector<QString> Shown() const
    {
        std::vector<QString> texts;
        for (const ui::MessageRequest& r : m_boxes.Shown())
            texts.push_back(r.text);
        return texts;
    }
    static QString Text(unsigned id)
    {
        const std::string_view s = res::LoadString(id);
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }

    TempDir m_dir;
    QString m_ini;
    std::string m_configDir;
    std::map<std::string, std::string> m_prefs;
    CVMRAppCore m_core;
    std::unique_ptr<CVMRApp> m_app;
    ui::MessageBoxRecorder m_boxes;
    std::vector<ui::FileDialogRequest> m_fileRequests;
    std::vector<QString> m_chosenFiles;
    std::vector<QString> m_opened;
    std::function<void(ui::Dialog&)> m_driver;
    ui::ShellServices m_oldShell;
    int m_printerSetups = 0; // printer set-ups shown (the platform's dialog is replaced)
    ui::PrinterSetupHandler m_oldPrinterSetup;
    ui::ModalDriver m_oldDriver;
};

} // namespace shell_test
