// The device link as the running application uses it: the about box reaching a streaming
// meter, the option-flag commands after the identification corrected the record's type, and
// the per-device menu commands routed by device index against two simulated meters.
#include <QPlainTextEdit>

#include "AppShellFixture.h"
#include "logdata/Catalogue.h"

using namespace shell_test;

namespace
{

class AppDeviceCommandsTest : public AppShellTest
{
protected:
    // A start-up configuration with one device per (type, COM port), with default screens.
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

    CFileStruct_DeviceRecord* Device(int index) const
    {
        CFileStruct_FileHeader* file = m_core.currentLog ? m_core.currentLog->Header() : nullptr;
        CFileStruct_DeviceTemplateHeader* list = file ? file->DeviceTemplateHeader() : nullptr;
        return list ? list->GetDevice(index) : nullptr;
    }

    bool Command(int id) { return m_app->GetMainWindow()->OnCommand(id); }
};

// ---- the about box's device report ----

TEST_F(AppDeviceCommandsTest, AboutBoxListsAStreamingMeterAsReceivingWithItsFeatureCode)
{
    sim::DeviceSimulator device(4);
    ASSERT_TRUE(device.Attach(71));
    WriteStartupDevices({{4, 71}});
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(device.IsStreaming());

    QString report;
    m_driver = [&](ui::Dialog& d)
    {
        auto* edit = d.Item<QPlainTextEdit>(3341);
        ASSERT_NE(edit, nullptr);
        WaitFor([&] { return edit->toPlainText().contains(QString::fromUtf8("Gerät  1:")); },
                20000);
        report = edit->toPlainText();
        d.SendCommand(ui::IDOK);
    };
    ASSERT_TRUE(Command(57664));

    const QString receiving = Text(3252);
    const QString silent = Text(3253);
    const qsizetype listed = report.indexOf(QString::fromUtf8("Gerät  1: ") +
                                            Q(std::string(GetDeviceLongName(4))) +
                                            QStringLiteral(" : Feature Code 6.14-2"));
    ASSERT_GE(listed, 0) << report.toStdString();
    EXPECT_GT(listed, report.indexOf(receiving));
    EXPECT_LT(listed, report.indexOf(silent));
    // The device was brought into command mode, identified and sent back to streaming.
    EXPECT_GE(device.WithState([](sim::DeviceState& s) { return s.productRequests; }), 2);
    EXPECT_TRUE(device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 5000));
}

} // namespace
