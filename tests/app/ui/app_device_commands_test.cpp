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

// ---- option flags after the identification ----

TEST_F(AppDeviceCommandsTest, PressureRangeOnAMeterKeptAsType2IsWrittenIntoItsConfigurationBlock)
{
    // The log says type 2; the device is a type-4 meter, whose option flags are byte 0 of its
    // configuration block. The check's identification corrects the record, and the write follows.
    sim::DeviceSimulator device(4);
    ASSERT_TRUE(device.Attach(72));
    WriteStartupDevices({{2, 72}});
    ASSERT_EQ(Start(), 1);

    struct Case
    {
        int command;
        std::uint8_t before;
        std::uint8_t after;
        unsigned message;
    };
    const Case cases[] = {
        {4151, 0x00, 0x02, 3109}, // 5.0 bar: the 75 psi / 5 bar bit
        {3851, 0x06, 0x00, 3107}, // 3.5 bar: both range bits cleared
        {4251, 0x12, 0x14, 3111}, // 10 bar: the 150 psi / 10 bar bit, bit 4 untouched
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(Device(0), nullptr);
        Device(0)->SetTypeCode(2);
        Device(0)->SetVersion(0);
        device.WithState(
            [&](sim::DeviceState& s)
            {
                s.config[0] = c.before;
                s.registers[0x0E] = 0;
            });
        m_boxes.Clear();
        EXPECT_TRUE(Command(c.command + 0)) << c.command;
        EXPECT_EQ(m_app->LastDeviceResult(), 1) << c.command;
        EXPECT_EQ(Device(0)->TypeCode(), 4) << c.command;
        EXPECT_EQ(device.WithState([](sim::DeviceState& s) { return s.config[0]; }), c.after)
            << c.command;
        // No register was written in its place.
        EXPECT_EQ(device.WithState([](sim::DeviceState& s) { return s.registers[0x0E]; }), 0)
            << c.command;
        ASSERT_FALSE(Shown().empty()) << c.command;
        EXPECT_EQ(Shown().back(), Text(c.message)) << c.command;
        EXPECT_TRUE(device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 5000))
            << c.command;
    }
}

} // namespace
