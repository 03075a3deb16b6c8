// The device link as the running application uses it: the about box reaching a streaming
// meter, the option-flag commands after the identification corrected the record's type, and
// the per-device menu commands routed by device index against two simulated meters.
#include <QComboBox>
#include <QPlainTextEdit>

#include <array>
#include <memory>

#include "AppShellFixture.h"
#include "display/RangeLists.h"
#include "display/ui/CDialog_Visuals_Editor.h"
#include "logdata/Catalogue.h"

using namespace shell_test;

namespace
{

class AppDeviceCommandsTest : public AppShellTest
{
protected:
    CFileStruct_DeviceRecord* Device(int index) const
    {
        CFileStruct_FileHeader* file = m_core.currentLog ? m_core.currentLog->Header() : nullptr;
        CFileStruct_DeviceTemplateHeader* list = file ? file->DeviceTemplateHeader() : nullptr;
        return list ? list->GetDevice(index) : nullptr;
    }

    bool Command(int id) { return m_app->GetMainWindow()->OnCommand(id); }

    // What the signal editor showed for a data source that the user picked in it.
    struct EditorView
    {
        int editors = 0;
        int input2Preset = -2;
        int rangeSelection = -2;
        std::string rangeText;
    };

    // Adds a signal to the first plot through the editor, picks the parameter as its source,
    // notes what the editor shows and cancels.
    EditorView PickSourceInSignalEditor(std::uint16_t parameterId)
    {
        EditorView seen;
        m_driver = [&](ui::Dialog& dialog)
        {
            auto* editor = dynamic_cast<CDialog_Visuals_Editor*>(&dialog);
            if (!editor)
                return;
            ++seen.editors;
            auto* source = editor->Item<QComboBox>(1450);
            const int line = source ? source->findData(parameterId) : -1;
            if (line >= 0)
            {
                source->setCurrentIndex(line);
                emit source->activated(line);
                seen.input2Preset = editor->m_Input2Preset;
                seen.rangeSelection = editor->RangeSelection();
                if (auto* range = editor->Item<QComboBox>(1460))
                    seen.rangeText = range->currentText().toStdString();
            }
            editor->SendCommand(ui::IDCANCEL);
        };
        EXPECT_TRUE(Command(7301 + 0));
        m_driver = nullptr;
        return seen;
    }

    // The user-list entry of a user-input-2 preset number and its text.
    static int PresetEntry(int preset) { return RangeEntryForInput2Preset(preset) + 1; }
    static std::string PresetEntryText(int preset)
    {
        return std::string(
            res::LoadString(RangeCodeStringId(UserListRangeCode(PresetEntry(preset)))));
    }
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

// ---- the signal editor reading the device's configuration block ----

TEST_F(AppDeviceCommandsTest, SignalEditorShowsTheUserInput2SensorOfAStreamingMeter)
{
    // The meter keeps preset code 9 (preset number 5) for user input 2 in its configuration
    // block; the log holds no copy of the block yet.
    sim::DeviceSimulator device(4);
    ASSERT_TRUE(device.Attach(75));
    device.WithState([](sim::DeviceState& s) { s.config[124] = 9; });
    WriteStartupDevices({{4, 75}});
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(Device(0), nullptr);
    ASSERT_TRUE(Device(0)->ConfigBlock().empty());
    std::uint16_t input2 = 0;
    int index = -1;
    ASSERT_TRUE(Device(0)->FindParameterByKind(&input2, 8, &index));
    // A recording runs when the user adds the signal.
    if (!Recording())
        View()->StartStopRecording();
    ASSERT_TRUE(Recording());
    ASSERT_TRUE(WaitFor([&] { return SampleCount(m_core) > 0; }));

    const EditorView seen = PickSourceInSignalEditor(input2);
    ASSERT_EQ(seen.editors, 1);

    // The block was read from the meter, and the editor shows its sensor.
    ASSERT_EQ(Device(0)->ConfigBlock().size(), 256u);
    EXPECT_EQ(Device(0)->ConfigBlock()[124], 9);
    EXPECT_EQ(seen.input2Preset, 5);
    EXPECT_EQ(seen.rangeSelection, PresetEntry(5));
    EXPECT_EQ(seen.rangeText, PresetEntryText(5));
    // It was contacted and identified first, and streams again afterwards.
    EXPECT_GE(device.WithState([](sim::DeviceState& s) { return s.productRequests; }), 2);
    EXPECT_TRUE(device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 5000));
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(AppDeviceCommandsTest, SignalEditorReadsAMeterPluggedInWhileTheRecordingWaitsForIt)
{
    // The recording starts with nothing on the meter's port: the port did not open, and the
    // recording tries it again only after its reconnect window. The meter is plugged in and
    // streams when the user adds a signal.
    WriteStartupDevices({{4, 76}});
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(Device(0), nullptr);
    std::uint16_t input2 = 0;
    int index = -1;
    ASSERT_TRUE(Device(0)->FindParameterByKind(&input2, 8, &index));
    if (!Recording())
        View()->StartStopRecording();
    ASSERT_TRUE(Recording());
    ASSERT_TRUE(
        WaitFor([&] { return Device(0)->GetPortHolder() && Device(0)->PortStatus() == -1; }));
    sim::DeviceSimulator device(4);
    device.WithState([](sim::DeviceState& s) { s.config[124] = 12; });
    ASSERT_TRUE(device.Attach(76));

    const EditorView seen = PickSourceInSignalEditor(input2);
    ASSERT_EQ(seen.editors, 1);
    EXPECT_EQ(seen.input2Preset, 8);
    EXPECT_EQ(seen.rangeSelection, PresetEntry(8));
    EXPECT_EQ(seen.rangeText, PresetEntryText(8));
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

// ---- per-device commands with two meters ----

// Two type-4 meters from firmware 14 on two ports, the application started on them.
class TwoMetersTest : public AppDeviceCommandsTest
{
protected:
    void SetUp() override
    {
        AppDeviceCommandsTest::SetUp();
        for (int com : {73, 74})
        {
            m_meters.push_back(std::make_unique<sim::DeviceSimulator>(4));
            ASSERT_TRUE(m_meters.back()->Attach(com));
        }
        WriteStartupDevices({{4, 73}, {4, 74}});
        ASSERT_EQ(Start(), 1);
    }
    void TearDown() override
    {
        AppDeviceCommandsTest::TearDown();
        m_meters.clear();
    }

    sim::DeviceSimulator& Meter(int index) { return *m_meters[static_cast<std::size_t>(index)]; }
    int Contacts(int index)
    {
        return Meter(index).WithState([](sim::DeviceState& s) { return s.contacts; });
    }
    std::array<std::uint8_t, 1024> Input2Table(int index)
    {
        return Meter(index).WithState([](sim::DeviceState& s) { return s.input2Table; });
    }
    int TableBlocks(int index)
    {
        return Meter(index).WithState([](sim::DeviceState& s) { return s.tableBlocksStored; });
    }

    std::vector<std::unique_ptr<sim::DeviceSimulator>> m_meters;
};

TEST_F(TwoMetersTest, EachCommandReachesTheMeterOfItsDeviceIndexOnly)
{
    struct Case
    {
        int base;
        int index;
    };
    const Case cases[] = {
        {5101, 1}, // switch point reset
        {5101, 0},
        {4501, 1}, // pressure calibration reset
        {3801, 0}, // 50 psi sensor
        {5501, 1}, // linear wideband signal on wire 9
        {8001, 0}, // user input 2: 0 to 5 volts
    };
    for (const Case& c : cases)
    {
        const int other = 1 - c.index;
        const int contactsBefore = Contacts(c.index);
        const int otherBefore = Contacts(other);
        m_boxes.Clear();
        EXPECT_TRUE(Command(c.base + c.index)) << c.base << "+" << c.index;
        EXPECT_EQ(m_app->LastDeviceResult(), 1) << c.base << "+" << c.index;
        EXPECT_GT(Contacts(c.index), contactsBefore) << c.base << "+" << c.index;
        EXPECT_EQ(Contacts(other), otherBefore) << c.base << "+" << c.index;
        EXPECT_TRUE(Meter(c.index).WaitFor([](const sim::DeviceState& s) { return s.streaming; },
                                           5000))
            << c.base << "+" << c.index;
    }
    EXPECT_EQ(Meter(1).WithState([](sim::DeviceState& s) { return s.config[0] & 0x01; }), 1);
    EXPECT_EQ(Meter(0).WithState([](sim::DeviceState& s) { return s.config[0] & 0x01; }), 0);
    EXPECT_EQ(TableBlocks(0), 8);
    EXPECT_EQ(TableBlocks(1), 0);
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(TwoMetersTest, FactoryResetRunsItsChainOnItsMeterAndReportsOnce)
{
    for (int k : {0, 1})
        Meter(k).WithState(
            [](sim::DeviceState& s)
            {
                s.registers[0x0C] = 0x80; // a shifted switch point
                s.config[0] = 0x06;
            });
    const int otherBefore = Contacts(0);
    EXPECT_TRUE(Command(5801 + 1));
    EXPECT_EQ(m_app->LastDeviceResult(), 1);
    // The nested steps tell nothing of their own: one message for the whole reset.
    EXPECT_EQ(Shown(), std::vector<QString>{Text(2942)});
    Meter(1).WithState(
        [](sim::DeviceState& s)
        {
            EXPECT_EQ(s.config[0], 0x10);     // the factory image's option flags
            EXPECT_EQ(s.tableBlocksStored, 8); // user input 2 back on 0 to 5 volts
            EXPECT_EQ(s.calibrations, 1);      // the calibration reset
            EXPECT_EQ(s.registers[0x0C], 0x93); // the standard switch point
            EXPECT_EQ(s.values.configBits & 0x03, 0x01); // Celsius and psi on its display
        });
    EXPECT_EQ(Contacts(0), otherBefore);
    EXPECT_EQ(Meter(0).WithState([](sim::DeviceState& s) { return s.registers[0x0C]; }), 0x80);
    EXPECT_EQ(m_core.batchFlag, 0);
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);

    // A step that fails ends the chain there: the switch point is left alone.
    Meter(0).SetCommandHandler(0x40,
                               [](sim::DeviceState& s, const std::uint8_t*, std::size_t, int,
                                  std::vector<std::uint8_t>& reply) -> std::size_t
                               {
                                   ++s.calibrations;
                                   reply.push_back(0);
                                   return 1;
                               });
    m_boxes.Clear();
    EXPECT_TRUE(Command(5801 + 0));
    EXPECT_EQ(m_app->LastDeviceResult(), 0);
    EXPECT_EQ(Shown(), (std::vector<QString>{Text(2612), Text(2941)}));
    Meter(0).WithState(
        [](sim::DeviceState& s)
        {
            EXPECT_EQ(s.tableBlocksStored, 8);
            EXPECT_EQ(s.calibrations, 1);
            EXPECT_EQ(s.registers[0x0C], 0x80);
        });
    EXPECT_EQ(m_core.batchFlag, 0);
    EXPECT_EQ(m_core.modalCommandBusy.load(), 0);
}

TEST_F(TwoMetersTest, FluidTemperatureCommandProgramsTheSensorTheUserChose)
{
    // The 3/8 NPT Celsius curve, programmed by its own command on meter 2: the gold sensor's.
    ASSERT_TRUE(Command(11401 + 1));
    ASSERT_EQ(m_app->LastDeviceResult(), 1);
    const std::array<std::uint8_t, 1024> gold = Input2Table(1);
    ASSERT_EQ(TableBlocks(1), 8);

    struct Case
    {
        int button; // 1952 silver, 1953 gold, 0 none
        int closeWith;
        bool programmed;
        bool isGoldCurve;
    };
    const Case cases[] = {
        {1952, ui::IDOK, true, false},
        {1953, ui::IDOK, true, true},
        {1953, ui::IDCANCEL, false, false}, // cancelling forgets the choice
        {0, ui::IDOK, false, false},
    };
    for (const Case& c : cases)
    {
        Meter(1).WithState([](sim::DeviceState& s) { s.input2Table.fill(0); });
        const int blocksBefore = TableBlocks(1);
        m_driver = [&](ui::Dialog& d)
        {
            if (c.button)
            {
                d.CheckDlgButton(c.button, true);
                d.SendCommand(c.button);
            }
            d.SendCommand(c.closeWith);
        };
        m_boxes.Clear();
        EXPECT_TRUE(Command(11601 + 1)) << c.button;
        m_driver = nullptr;
        EXPECT_EQ(m_app->LastDeviceResult(), c.programmed ? 1 : 0) << c.button;
        EXPECT_EQ(TableBlocks(1) - blocksBefore, c.programmed ? 8 : 0) << c.button;
        if (c.programmed)
            EXPECT_EQ(Input2Table(1) == gold, c.isGoldCurve) << c.button;
        else
            EXPECT_EQ(Shown(), std::vector<QString>{QString::fromUtf8(
                                   "Flüssigkeitstemperatursensor nicht ausgewählt!")})
                << c.button;
    }
    EXPECT_EQ(TableBlocks(0), 0);
    EXPECT_EQ(Contacts(0), 0);
}

} // namespace
