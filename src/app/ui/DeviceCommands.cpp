// The per-device commands: every menu item of a device carries base + the device's index in
// the current log's device list. Each handler runs its device-setting operation or dialog with
// the recording suspended, then sets the menus' check marks and the display to match.
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <utility>

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "app/ui/SettingsStoreQt.h"
#include "common/ui/WindowHelpers.h"
#include "device/DeviceAlarmOps.h"
#include "device/DeviceCommandMode.h"
#include "device/DeviceSettingOps.h"
#include "device/PortHolder.h"
#include "device/ui/CDialog_CAN.h"
#include "device/ui/CDialog_HW_Units.h"
#include "device/ui/CDialog_LinearWB.h"
#include "device/ui/CDialog_RPM_Setup.h"
#include "device/ui/Dialog_Temperature_Sensor.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"
#include "ui/Strings.h"

namespace
{

// The device index is the distance from the base, so bases must lie more than 12 apart or two
// commands would claim one id. The closest pair, 8401 and 8421, leaves 8414 to 8420 free.
constexpr int kDeviceRange = 12; // base + 0..12

// One user-input-2 preset command of the device's menu: its preset, and the display that
// follows a successful programming.
struct Input2PresetCommand
{
    int base;
    // Goes to SetInput2Sensor together with the index below; the number alone doesn't name a
    // preset, since groups 1, 2 and 3 each count their own indexes.
    int group;
    int index;
    int unit;
    // Tells apart commands that share a unit: 8401, 8501 and 8601 all show psi, with variants 0, 1
    // and 2.
    int variant;
};

// Rows are found by base, which therefore has to be unique. 8421 and 8471 program the same preset
// 10 and differ in the menu item that gets the check mark; 8521 and 8571 do the same with preset
// 11.
constexpr Input2PresetCommand kInput2PresetCommands[] = {
    {8001, 1, 0, UnitCode::Volts, 0},   {8401, 1, 1, UnitCode::Psi, 0},
    {8451, 1, 2, UnitCode::Bar, 0},     {8501, 1, 3, UnitCode::Psi, 1},
    {8551, 1, 4, UnitCode::Bar, 1},     {8601, 1, 5, UnitCode::Psi, 2},
    {8651, 1, 6, UnitCode::Bar, 2},     {8421, 2, 10, UnitCode::Kpa350, 0},
    {8471, 2, 10, UnitCode::Kpa350, 0}, {8521, 2, 11, UnitCode::Kpa500, 0},
    {8571, 2, 11, UnitCode::Kpa500, 0},
};

// The run-time items of the user-input-2 menu and the group-2 index each programs.
constexpr int kInput2RuntimeBases[][2] = {{11101, 0}, {11201, 1}, {11301, 2}, {11401, 3},
                                          {11701, 6}, {11801, 7}, {11901, 8}, {12001, 9}};

// The display unit of a group-2 preset index.
int Input2PresetUnitCode(int index)
{
    // Temperatures come in pairs, the even index in Fahrenheit and the odd one after it in
    // Celsius. Index 8, the battery voltage item at 11901, has no case of its own and gets volts
    // from the default.
    switch (index)
    {
    case 0:
    case 2:
    case 4:
        return UnitCode::Fahrenheit;
    case 1:
    case 3:
    case 5:
        return UnitCode::Celsius;
    case 6:
        return UnitCode::Afr;
    case 7:
        return UnitCode::Lambda;
    case 9:
        return UnitCode::Ethanol;
    case 10:
    case 11:
        return UnitCode::Kpa350;
    default:
        return UnitCode::Volts;
    }
}

// The pressure-sensor commands: unit (0 psi, 1 bar), the 75 psi and 150 psi bits, and the
// range code of the display.
struct PressureCommand
{
    int base;
    int unit;
    // At most one of the two bits is 1 in a row; both 0 selects the base range, as 3801 and 3851
    // do.
    int bit75;
    int bit150;
    // Doesn't go to the device; it is handed to ApplyPressureDisplay once the options have been
    // set.
    int rangeCode;
};

// Each range has a psi row and a bar row that differ in the unit alone. For example 4151 is bar
// with the 75 psi bit and range code 1, and 4101 is the same range in psi.
constexpr PressureCommand kPressureCommands[] = {
    {3801, 0, 0, 0, 0}, {3851, 1, 0, 0, 0}, {4101, 0, 1, 0, 1},
    {4151, 1, 1, 0, 1}, {4201, 0, 0, 1, 2}, {4251, 1, 0, 1, 2},
};

CFileStruct_DeviceTemplateHeader* DeviceList(CVMRAppCore& core)
{
    // Null without a current log or without its header, so callers test the list before they index
    // it.
    CFileStruct_FileHeader* file = core.currentLog ? core.currentLog->Header() : nullptr;
    return file ? file->DeviceTemplateHeader() : nullptr;
}

SerialPort_Velmarist* PortOf(CFileStruct_DeviceRecord* record)
{
    // Null for a null record and for a record without a port holder.
    PortHolder* holder = record ? record->GetPortHolder() : nullptr;
    return holder ? holder->port : nullptr;
}

} // namespace

void CVMRApp::BuildDeviceCommandTable()
{
    // Handlers receive the whole command id, not the device index, and subtract their own base. A
    // base registered here must therefore match the one its handler subtracts.
    ui::MessageMap& m = m_commands;
    // The map is captured by reference, which is enough because this helper is called during this
    // function and isn't kept.
    auto range = [&m](int base, std::function<void(int id)> handler)
    { m.CommandRange(base, base + kDeviceRange, std::move(handler)); };

    range(4801, [this](int id) { OnDeviceAlarmSettings(id); });
    range(4901, [this](int id) { OnDeviceAlarmDeleteAll(id); });
    range(5701, [this](int id) { OnDeviceDisplayUnits(id); });
    range(6501, [this](int id) { OnDeviceRpmSettings(id); });
    range(4501, [this](int id) { OnDevicePressureCalibrationReset(id); });
    range(4601, [this](int id) { OnDevicePressureCalibrate(id); });
    range(5101, [this](int id) { OnDeviceSwitchPointReset(id); });
    range(5201, [this](int id) { OnDeviceSwitchPointShift(id); });
    range(5801, [this](int id) { OnDeviceFactoryReset(id); });
    range(13101, [this](int id) { OnDeviceLinearWidebandSetup(id); });
    range(14101, [this](int id) { OnDeviceCanBusSetup(id); });
    using NamedHandler = void (CVMRApp::*)(int id);
    // A table of member pointers lets one loop register these commands. A new entry needs a base
    // whose 13 ids overlap no other range.
    const std::pair<int, NamedHandler> named[] = {
        {3801, &CVMRApp::OnDevicePressureSensor50Psi},
        {3851, &CVMRApp::OnDevicePressureSensor3p5Bar},
        {4101, &CVMRApp::OnDevicePressureSensor75Psi},
        {4151, &CVMRApp::OnDevicePressureSensor5Bar},
        {4201, &CVMRApp::OnDevicePressureSensor150Psi},
        {4251, &CVMRApp::OnDevicePressureSensor10Bar},
        {5401, &CVMRApp::OnDeviceWire9Narrowband},
        {5501, &CVMRApp::OnDeviceWire9LinearWideband},
        {8001, &CVMRApp::OnInput2Preset0To5Volt},
        {8401, &CVMRApp::OnInput2Preset50Psi},
        {8451, &CVMRApp::OnInput2Preset3p5Bar},
        {8501, &CVMRApp::OnInput2Preset75Psi},
        {8551, &CVMRApp::OnInput2Preset5Bar},
        {8601, &CVMRApp::OnInput2Preset150Psi},
        {8651, &CVMRApp::OnInput2Preset10Bar},
        {8421, &CVMRApp::OnInput2Preset350KpaPsiSensor},
        {8471, &CVMRApp::OnInput2Preset350KpaBarSensor},
        {8521, &CVMRApp::OnInput2Preset500KpaPsiSensor},
        {8571, &CVMRApp::OnInput2Preset500KpaBarSensor},
        {11101, &CVMRApp::OnInput2PresetAirTempF},
        {11201, &CVMRApp::OnInput2PresetAirTempC},
        {11301, &CVMRApp::OnInput2PresetFluidTemp38NptF},
        {11401, &CVMRApp::OnInput2PresetFluidTemp38NptC},
        {11701, &CVMRApp::OnInput2PresetWidebandAfr},
        {11801, &CVMRApp::OnInput2PresetWidebandLambda},
        {11901, &CVMRApp::OnInput2PresetBatteryVoltage},
        {12001, &CVMRApp::OnInput2PresetEthanol},
        {11501, &CVMRApp::OnInput2PresetFluidTemp18NptF},
        {11601, &CVMRApp::OnInput2PresetFluidTemp18NptC},
        {8101, &CVMRApp::OnInput2RawDataOn},
        {8151, &CVMRApp::OnInput2RawDataOff},
        {8801, &CVMRApp::OnInput2VoltageSensor},
        {8701, &CVMRApp::OnInput2ResistanceSensor},
        {12301, &CVMRApp::OnInput2PresetGroup2Item12},
        {8901, &CVMRApp::OnInput2PresetGroup3Item0},
        {9001, &CVMRApp::OnInput2PresetGroup3Item1},
        {9101, &CVMRApp::OnInput2PresetGroup3Item2},
        {9201, &CVMRApp::OnInput2PresetGroup3Item3},
        {9301, &CVMRApp::OnInput2PresetGroup3Item4},
        {9401, &CVMRApp::OnInput2PresetGroup3Item5},
        {9501, &CVMRApp::OnInput2PresetGroup3Item6},
        {9601, &CVMRApp::OnInput2PresetGroup3Item7},
        {9701, &CVMRApp::OnInput2PresetGroup3Item8},
        {9801, &CVMRApp::OnInput2PresetGroup3Item9},
        {9901, &CVMRApp::OnInput2PresetGroup3Item10},
        {10001, &CVMRApp::OnInput2PresetGroup3Item11},
    };
    // The member pointer is copied into the stored function, since the loop variable is gone by
    // the time a command arrives.
    for (const auto& [base, handler] : named)
        range(base, [this, handler](int id) { (this->*handler)(id); });
    range(12101, [](int) {});
    range(12201, [](int) {});
    range(8201, [this](int id) { OnDeviceGuardOnly(id); });
    range(8301, [this](int id) { OnDeviceGuardOnly(id); });
    // These commands are single ids without a device index. The toolbar ones first work out which
    // device is meant and then issue the ranged command for it.
    m.Command(2331, [this] { OnDeviceUpgradeInfo(); });
    m.Command(2361, [this] { OnToolbarDeviceAlarms(); });
    m.Command(22903, [this] { OnToolbarDeviceSwitchPoint(); });
    m.Command(22905, [this] { OnToolbarDeviceRpm(); });
    m.Command(22907, [this] { OnToolbarDeviceCanBus(); });
}

// ---- alarms ----

void CVMRApp::OnDeviceAlarmSettings(int id)
{
    // Id 4803, for example, means device 2 of the list.
    const int index = id - 4801;
    // Held until the handler returns, so the recording stays suspended while the alarm settings
    // are being edited.
    CRecordingSuspendGuard guard(m_core, 0);
    CFileStruct_DeviceRecord* record = m_settingOps->GetCommandDevice(index);
    if (!record)
        return;
    // A device that fails the check ends the command before the alarms can be edited, and the
    // menus are marked for an update.
    if (!CheckDeviceSupport(*m_commandMode, record, 2515, {{{2, 9}, {4, 9}}}))
    {
        MarkMenusDirty();
        return;
    }
    m_lastDeviceResult = EditDeviceAlarms(*m_settingOps, record, index);
}

void CVMRApp::OnDeviceAlarmDeleteAll(int id)
{
    const int index = id - 4901;
    Busy(
        [this, index]
        {
            // Declared inside the function given to Busy, so the guard is released on each of its
            // returns, including the early ones.
            CRecordingSuspendGuard guard(m_core, 0);
            // Cleared first so that a missing or unsupported device counts as a failed command.
            m_lastDeviceResult = 0;
            CFileStruct_DeviceRecord* record = m_settingOps->GetCommandDevice(index);
            if (!record)
                return;
            if (!CheckDeviceSupport(*m_commandMode, record, 2515, {{{2, 9}, {4, 9}}}))
            {
                MarkMenusDirty();
                return;
            }
            m_lastDeviceResult = ClearDeviceAlarms(*m_settingOps, index, record);
            // The success message is left out during a batch, where nobody should have to confirm
            // single steps; the failure message appears in both cases.
            if (m_lastDeviceResult)
            {
                if (!m_core->batchFlag)
                    ui::MessageBoxId(2656, ui::MsgIcon::Information);
            }
            else
            {
                ui::MessageBoxId(2655, ui::MsgIcon::Exclamation);
            }
        });
}

// ---- the device's own display ----

void CVMRApp::OnDeviceDisplayUnits(int id)
{
    const int index = id - 5701;
    Busy(
        [this, index]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            m_lastDeviceResult = 0;
            CFileStruct_DeviceRecord* record = m_settingOps->GetCommandDevice(index);
            if (!record)
                return;
            if (!CheckDeviceSupport(*m_commandMode, record, 2512, {{{2, 2}, {4, 2}}}))
            {
                MarkMenusDirty();
                return;
            }
            // Reads the byte before the dialog is filled, so that the preselected units come from
            // the device's state and not from an earlier command.
            ReadLiveConfigByte(record, 0);
            const std::int32_t byte = record->ConfigByte();
            CDialog_HW_Units dialog(GetMainWindow());
            // The two units below are still worked out from an unknown byte, so this flag is what
            // tells the dialog that they mean nothing.
            dialog.m_UnitsUnavailable = byte == kConfigByteUnknown ? 1 : 0;
            // Bit 0 is the temperature unit (1 for Celsius) and bit 1 the pressure unit (1 for
            // bar). A byte of 2 therefore preselects temperature choice 0 and pressure choice 1.
            dialog.m_EgtUnit = (byte & 1) ? 1 : 0;
            dialog.m_PressureUnit = (byte & 2) ? 1 : 0;
            // Nothing goes to the device unless the user confirmed a choice of both units.
            if (dialog.DoModal() != ui::IDOK || dialog.m_EgtUnit < 0 || dialog.m_PressureUnit < 0)
                return;
            const bool celsius = dialog.m_EgtUnit == 1;
            const bool bar = dialog.m_PressureUnit == 1;
            // One character per unit: '3' or '4' for the temperature, '5' or '6' for the pressure.
            // Celsius with psi is sent as "45".
            const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(celsius ? '4' : '3'),
                                           static_cast<std::uint8_t>(bar ? '6' : '5')};
            SendOneShotCommand(record, bytes, 2);
            // The command's own return value isn't used. The byte is read again, and success is
            // judged by what the device now reports.
            ReadLiveConfigByte(record, 1);
            bool ok = true;
            int rangeCode = 0;
            // From version 13 on the range also comes from the option flags, and a failed read of
            // them fails the whole command. Older devices keep range code 0.
            if (record->Version() >= 13)
            {
                int replied = 0;
                std::uint8_t flags = 0;
                // Both tests are needed: the call has to succeed and a reply has to have arrived
                // before the flags are used.
                ok = ReadDeviceOptionFlags(PortOf(record), replied, flags) != 0 && replied != 0;
                if (ok)
                    rangeCode = OptionFlagsRangeCode(flags);
            }
            const std::int32_t now = record->ConfigByte();
            // Both bits must match the choice. After Celsius and bar the low two bits have to be
            // 3; a value of 1 would mean that the pressure unit didn't change, and gives 0.
            const int result = ok && now != kConfigByteUnknown && ((now & 1) != 0) == celsius &&
                                       ((now & 2) != 0) == bar
                                   ? 1
                                   : 0;
            // In a batch the outcome also goes to the field that the calling command reads.
            if (m_core->batchFlag)
                m_core->batchResult = result;
            m_lastDeviceResult = result;
            if (result)
            {
                if (!m_core->batchFlag)
                    ui::MessageBoxId(2658, ui::MsgIcon::Information);
                // The program's own display follows once the device has confirmed the change, so
                // the two don't drift apart after a failure.
                m_settingOps->ApplyPressureDisplay(index, bar ? UnitCode::Bar : UnitCode::Psi,
                                                   rangeCode);
            }
            else
            {
                ui::MessageBoxId(2657, ui::MsgIcon::Exclamation);
            }
        });
}

// ---- RPM scaling (no device exchange) ----

void CVMRApp::OnDeviceRpmSettings(int id)
{
    const int index = id - 6501;
    CRecordingSuspendGuard guard(m_core, 0);
    // This command changes how the program scales the speed and sends nothing, so it takes the
    // record straight from the list instead of through GetCommandDevice. It has to check the index
    // itself; no log, a negative index or one at or past the count leads to message 2608.
    CFileStruct_DeviceTemplateHeader* devices = DeviceList(*m_core);
    CFileStruct_DeviceRecord* record =
        devices && index >= 0 && static_cast<std::uint32_t>(index) < devices->DeviceCount()
            ? devices->GetDevice(index)
            : nullptr;
    if (!record)
    {
        ui::MessageBoxId(2608, ui::MsgIcon::Information);
        return;
    }
    CDialog_RPM_Setup dialog(GetMainWindow());
    dialog.m_Value = record->GetEngineCylinders();
    if (dialog.DoModal() != ui::IDOK)
        return;
    const float cylinders = dialog.m_Value;
    // Stored before the checks below, so the entered number is kept in the settings even when no
    // display can be updated.
    m_core->settings.prefs.EngineCylindersInput = cylinders;
    CFileStruct_ParameterRecord* rpm = nullptr;
    // Also hands back the parameter record of the speed, which stays null when there is none to
    // rescale.
    record->SetEngineCylinders(cylinders, &rpm);
    // Written as a negated comparison so that zero, negative numbers and NaN all stop here, ahead
    // of the division.
    if (!rpm || !GetView() || !(cylinders > 0.0f))
        return;
    // The factor is one over half the cylinder count: 4 cylinders give 0.5, 8 give 0.25 and 2 give
    // 1.
    const float factor = 1.0f / (cylinders * 0.5f);
    int changed = 0;
    // The factor is passed as an address with its byte size, so its type must stay a float. The
    // parameter id ties the change to the controls of this device's speed.
    ApplySettingToControls(1, &factor, static_cast<int>(sizeof factor), rpm->ParameterId(),
                           &changed, 2);
}

// ---- pressure sensor ----

void CVMRApp::OnDevicePressureSensor(int base, int id)
{
    // The base comes from the named handler that was called, and serves both for the index and as
    // the key of the table row.
    const int index = id - base;
    const PressureCommand* command = nullptr;
    // The loop doesn't stop at a match, which is harmless as long as no base is listed twice.
    for (const PressureCommand& p : kPressureCommands)
        if (p.base == base)
            command = &p;
    if (!command)
        return;
    // The captured pointer refers to a table that exists for the whole run of the program, so it
    // stays valid inside the function.
    Busy(
        [this, command, index]
        {
            // -1 fills the places this command has no value for. For 4251 the unit is 1, the 75
            // psi bit 0 and the 150 psi bit 1, while the output wire and the user-input-2 options
            // get -1.
            m_lastDeviceResult = m_settingOps->SetDeviceOptions(
                index, 0, -1, command->unit, command->bit75, -1, command->bit150, -1, -1);
            // After a failure neither the check mark nor the display is touched, so both go on
            // showing the earlier range.
            if (!m_lastDeviceResult)
                return;
            m_settingOps->CheckDeviceMenuItem(command->base, 1, index);
            m_settingOps->ApplyPressureDisplay(index, command->unit ? UnitCode::Bar : UnitCode::Psi,
                                               command->rangeCode);
        });
}

void CVMRApp::OnDevicePressureCalibrationReset(int id)
{
    const int index = id - 4501;
    Busy(
        [this, index]
        {
            // The last argument selects the work: 0 resets the calibration, 1 in the handler below
            // performs one.
            m_lastDeviceResult = m_settingOps->CalibratePressureSensor(index, 0);
            // The mark moves after success, so the menu doesn't claim a reset that failed.
            if (m_lastDeviceResult)
                m_settingOps->CheckDeviceMenuItem(4501, 1, index);
        });
}

void CVMRApp::OnDevicePressureCalibrate(int id)
{
    // The same steps as the reset above with base 4601; each of the two marks its own menu item.
    const int index = id - 4601;
    Busy(
        [this, index]
        {
            m_lastDeviceResult = m_settingOps->CalibratePressureSensor(index, 1);
            if (m_lastDeviceResult)
                m_settingOps->CheckDeviceMenuItem(4601, 1, index);
        });
}

// ---- narrowband switch point and output wire ----

void CVMRApp::OnDeviceSwitchPointReset(int id)
{
    const int index = id - 5101;
    Busy(
        [this, index]
        {
            // 0 puts the switch point back and 1 shifts it; the two handlers mirror each other.
            m_lastDeviceResult = m_settingOps->SetSwitchPoint(index, 0);
            // The device's setting stands even without a main menu; there are just no marks to set
            // then.
            if (m_lastDeviceResult && HasMainMenu())
            {
                // The two items exclude each other, so one is checked and its partner cleared. For
                // device 3 the ids are 5104 and 5204.
                SetMenuItemCheck(5101 + index, true);
                SetMenuItemCheck(5201 + index, false);
            }
        });
}

void CVMRApp::OnDeviceSwitchPointShift(int id)
{
    const int index = id - 5201;
    Busy(
        [this, index]
        {
            m_lastDeviceResult = m_settingOps->SetSwitchPoint(index, 1);
            if (m_lastDeviceResult && HasMainMenu())
            {
                // The reverse of the reset: the shift item is checked and the reset item cleared
                // for the same device.
                SetMenuItemCheck(5201 + index, true);
                SetMenuItemCheck(5101 + index, false);
            }
        });
}

void CVMRApp::OnDeviceWire9(int base, int id)
{
    const int index = id - base;
    // Base 5401 gives choice 0 (narrowband); the other base that reaches this point is 5501, which
    // gives 1 (linear wideband).
    const int choice = base == 5401 ? 0 : 1;
    Busy(
        [this, base, index, choice]
        {
            // The choice goes in the third place. The sensor and user-input-2 options get -1
            // because this command is about the wire alone.
            m_lastDeviceResult =
                m_settingOps->SetDeviceOptions(index, 0, choice, -1, -1, -1, -1, -1, -1);
            if (m_lastDeviceResult)
                m_settingOps->CheckDeviceMenuItem(base, 1, index);
        });
}

// ---- factory reset ----

void CVMRApp::OnDeviceFactoryReset(int id)
{
    const int index = id - 5801;
    // The busy flag is set by hand here instead of through Busy, so each way out of this handler
    // has to call EndBusy itself.
    m_core->modalCommandBusy.store(1);
    {
        // This guard spans the entire reset, so the recording isn't resumed between the nested
        // commands, which suspend it for themselves as well.
        CRecordingSuspendGuard guard(m_core, 0);
        CFileStruct_DeviceRecord* record = m_settingOps->GetCommandDevice(index);
        if (!record)
        {
            m_core->EndBusy();
            return;
        }
        // Checked once for the reset as a whole, before the first write, so an unsupported device
        // isn't left half reset.
        if (!CheckDeviceSupport(*m_commandMode, record, 2943, {{{4, 14}}}))
        {
            m_core->EndBusy();
            MarkMenusDirty();
            return;
        }
        // The chain of results starts here: a 0 skips the steps and the unit command below and
        // ends in the failure message.
        int result = m_settingOps->WriteFactoryDefaults(index, record);
        // Kept so that a reset run inside a larger batch gives that batch its flag back instead of
        // ending it.
        const std::int32_t oldBatch = m_core->batchFlag;
        m_core->batchFlag = 1;
        // The nested handlers are run whole; each one's result comes back as the batch result.
        const std::function<void()> steps[] = {
            [this, index] { OnInput2Preset0To5Volt(8001 + index); },
            [this, index] { OnDevicePressureCalibrationReset(4501 + index); },
            [this, index] { OnDeviceSwitchPointReset(5101 + index); },
        };
        // The steps take full command ids, as if chosen from the menu: for device 2 they are 8003,
        // 4503 and 5103. The first failure skips the rest.
        for (const auto& step : steps)
        {
            if (!result)
                break;
            // Cleared before each step, so a step that returns early without reporting a result
            // counts as failed and not as a repeat of the one before.
            m_core->batchResult = 0;
            step();
            // The step was a command with its own Busy, so the flag is set again before the reset
            // goes on.
            m_core->modalCommandBusy.store(1);
            result = result && m_core->batchResult;
        }
        if (result)
        {
            // Fetched again because several complete commands have run since the first lookup.
            record = m_settingOps->GetCommandDevice(index);
            // The same codes as in the display units command: Celsius and psi.
            const std::uint8_t bytes[2] = {'4', '5'};
            if (!record || !SendOneShotCommand(record, bytes, 2) || !ReadLiveConfigByte(record, 1))
                result = 0;
            else
            {
                const std::int32_t byte = record->ConfigByte();
                // Celsius and psi mean bit 0 set and bit 1 clear, so low bits of 1 pass, while 0,
                // 2 and 3 fail, as does an unknown byte.
                result = byte != kConfigByteUnknown && (byte & 1) != 0 && (byte & 2) == 0;
            }
            // Depends on the record and the view, not on whether the byte matched.
            if (record && GetView())
                m_settingOps->ApplyPressureDisplay(index, UnitCode::Psi, 0);
        }
        // Restored before the result is reported, so that the lines below act for the caller's
        // batch, if there is one, and not for the steps.
        m_core->batchFlag = oldBatch;
        if (oldBatch)
            m_core->batchResult = result;
        m_lastDeviceResult = result;
        if (result)
        {
            // A reset the user started directly is confirmed with a message; inside an outer batch
            // the result passed up above takes its place.
            if (!oldBatch)
                ui::MessageBoxId(2942, ui::MsgIcon::Information);
        }
        else
        {
            ui::MessageBoxId(2941, ui::MsgIcon::Exclamation);
        }
        // Called while the guard is still in scope, so the recording is suspended until after the
        // busy state has ended.
        m_core->EndBusy();
    }
}

// ---- linear wideband output and CAN bus ----

void CVMRApp::OnDeviceLinearWidebandSetup(int id)
{
    const int index = id - 13101;
    Busy(
        [this, index]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            CFileStruct_DeviceRecord* record = m_settingOps->GetCommandDevice(index);
            if (!record)
                return;
            // The output setup accepts more kinds of device than the bus setup below, whose list
            // lacks the first two pairs given here.
            if (!CheckDeviceSupport(*m_commandMode, record, 3315,
                                    {{{3, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}}}))
            {
                MarkMenusDirty();
                return;
            }
            CDialog_LinearWB dialog(GetMainWindow());
            // The dialog gets the list and the index, not the record. The pointers are borrowed
            // and have to stay valid while the dialog is open.
            dialog.m_deviceIndex = index;
            dialog.m_deviceList = DeviceList(*m_core);
            dialog.m_store = m_store.get();
            dialog.m_prefs = &m_core->settings.prefs;
            // Any way of closing the dialog other than OK counts as 0.
            m_lastDeviceResult = dialog.DoModal() == ui::IDOK ? 1 : 0;
        });
}

void CVMRApp::OnDeviceCanBusSetup(int id)
{
    const int index = id - 14101;
    Busy(
        [this, index]
        {
            CRecordingSuspendGuard guard(m_core, 0);
            CFileStruct_DeviceRecord* record = m_settingOps->GetCommandDevice(index);
            if (!record)
                return;
            if (!CheckDeviceSupport(*m_commandMode, record, 3316,
                                    {{{12, 1}, {13, 1}, {14, 1}, {15, 1}}}))
            {
                MarkMenusDirty();
                return;
            }
            // Built like the linear output dialog, but without the settings store and the
            // preferences.
            CDialog_CAN dialog(GetMainWindow());
            dialog.m_DeviceIndex = index;
            dialog.m_DeviceList = DeviceList(*m_core);
            m_lastDeviceResult = dialog.DoModal() == ui::IDOK ? 1 : 0;
        });
}

// ---- user input 2 ----

void CVMRApp::OnInput2Preset(int base, int id)
{
    const int index = id - base;
    const Input2PresetCommand* command = nullptr;
    // Finds the row by base; an unknown base ends the command quietly before the device is
    // touched.
    for (const Input2PresetCommand& c : kInput2PresetCommands)
        if (c.base == base)
            command = &c;
    if (!command)
        return;
    Busy(
        [this, command, index]
        {
            // Three plain integers in a row: the group, then the device, then the preset. Swapped
            // arguments would still compile and program something else.
            m_lastDeviceResult =
                m_settingOps->SetInput2Sensor(command->group, index, command->index);
            if (!m_lastDeviceResult)
                return;
            m_settingOps->CheckDeviceMenuItem(command->base, 1, index);
            // Unit and variant come from the row: 8501 gives psi with variant 1, and 8471 the 350
            // kPa unit with variant 0.
            m_settingOps->ApplyInput2Display(command->base, index, command->unit, command->variant);
        });
}

void CVMRApp::OnInput2RuntimePreset(int base, int id)
{
    // -1 means not found, because 0 is a real preset, the one of base 11101.
    int presetIndex = -1;
    for (const auto& r : kInput2RuntimeBases)
        if (r[0] == base)
            presetIndex = r[1];
    if (presetIndex < 0)
        return;
    const int index = id - base;
    Busy(
        [this, base, index, presetIndex]
        {
            // These items all belong to group 2, so the table holds just the index.
            m_lastDeviceResult = m_settingOps->SetInput2Sensor(2, index, presetIndex);
            if (!m_lastDeviceResult)
                return;
            m_settingOps->CheckDeviceMenuItem(base, 1, index);
            // Id 11802, for example, is base 11801 and device 1, which programs preset 7 and shows
            // lambda.
            m_settingOps->ApplyInput2Display(base, index, Input2PresetUnitCode(presetIndex), 0);
        });
}

void CVMRApp::OnInput2FluidTemp18Npt(int base, int id)
{
    const int index = id - base;
    // The menu item fixes the unit alone; which sensor is fitted is asked in the dialog.
    const bool fahrenheit = base == 11501;
    Busy(
        [this, base, index, fahrenheit]
        {
            Dialog_Temperature_Sensor dialog(GetMainWindow());
            dialog.DoModal();
            // The choice counts whatever button closed the dialog.
            int presetIndex = -1;
            int displayBase = 0;
            // Silver is tested first and wins should both be set. With neither set the preset
            // stays -1 and the command ends with a message.
            if (dialog.m_Silver)
            {
                // Silver uses presets 4 and 5 and its own display bases.
                presetIndex = fahrenheit ? 4 : 5;
                displayBase = fahrenheit ? 11501 : 11601;
            }
            else if (dialog.m_Gold)
            {
                // Gold uses presets 2 and 3 with bases 11301 and 11401, the same pairs as the
                // fluid temperature items in the run-time table, so both routes give the same
                // display.
                presetIndex = fahrenheit ? 2 : 3;
                displayBase = fahrenheit ? 11301 : 11401;
            }
            if (presetIndex < 0)
            {
                ui::MessageBoxText(QStringLiteral("Flüssigkeitstemperatursensor nicht ausgewählt!"),
                                   ui::MsgIcon::Exclamation);
                m_lastDeviceResult = 0;
                return;
            }
            m_lastDeviceResult = m_settingOps->SetInput2Sensor(2, index, presetIndex);
            if (!m_lastDeviceResult)
                return;
            // The mark goes to the item the user chose, even when the display below uses another
            // base. Gold chosen from 11501 marks 11501 and displays as 11301.
            m_settingOps->CheckDeviceMenuItem(base, 1, index);
            m_settingOps->ApplyInput2Display(displayBase, index, Input2PresetUnitCode(presetIndex),
                                             0);
        });
}

void CVMRApp::OnInput2Option(int base, int id)
{
    const int index = id - base;
    Busy(
        [this, base, index]
        {
            // Each case fills its own place in the option list and leaves the others at -1. No
            // check mark is set here.
            switch (base)
            {
            case 8101: // raw data on
                // The one case that also changes the display: raw data is shown in volts with
                // variant 1 once the device has accepted it.
                m_lastDeviceResult =
                    m_settingOps->SetDeviceOptions(index, 0, -1, -1, -1, -1, -1, 1, 0);
                if (m_lastDeviceResult)
                    m_settingOps->ApplyInput2Display(8101, index, UnitCode::Volts, 1);
                break;
            case 8151: // raw data off
                m_lastDeviceResult =
                    m_settingOps->SetDeviceOptions(index, 0, -1, -1, -1, -1, -1, 0, -1);
                break;
            case 8801: // voltage sensor
                // The sixth place selects the kind of sensor: 0 for voltage here, 1 for resistance
                // in the next case.
                m_lastDeviceResult =
                    m_settingOps->SetDeviceOptions(index, 0, -1, -1, -1, 0, -1, -1, -1);
                break;
            case 8701: // resistance sensor
                m_lastDeviceResult =
                    m_settingOps->SetDeviceOptions(index, 0, -1, -1, -1, 1, -1, -1, -1);
                break;
            default:
                break;
            }
        });
}

void CVMRApp::OnInput2GroupPreset(int group, int presetIndex, int base, int id)
{
    const int index = id - base;
    Busy(
        [this, group, presetIndex, base, index]
        {
            // For presets without an entry in the tables above; the caller supplies the numbers,
            // and no display unit is applied afterwards.
            m_lastDeviceResult = m_settingOps->SetInput2Sensor(group, index, presetIndex);
            if (m_lastDeviceResult)
            {
                m_settingOps->CheckDeviceMenuItem(base, 1, index);
                m_settingOps->GetCommandDevice(index);
            }
        });
}

// ---- the named handlers of the command ranges ----

void CVMRApp::OnDevicePressureSensor50Psi(int id)
{
    // The named handlers give each command a member function that fits the registration table and
    // add its base. The number has to equal the registered one: with 3801 here but 3851 there,
    // device 0 would come out as index 50.
    OnDevicePressureSensor(3801, id);
}

void CVMRApp::OnDevicePressureSensor3p5Bar(int id)
{
    OnDevicePressureSensor(3851, id);
}

void CVMRApp::OnDevicePressureSensor75Psi(int id)
{
    OnDevicePressureSensor(4101, id);
}

void CVMRApp::OnDevicePressureSensor5Bar(int id)
{
    OnDevicePressureSensor(4151, id);
}

void CVMRApp::OnDevicePressureSensor150Psi(int id)
{
    OnDevicePressureSensor(4201, id);
}

void CVMRApp::OnDevicePressureSensor10Bar(int id)
{
    OnDevicePressureSensor(4251, id);
}

void CVMRApp::OnDeviceWire9Narrowband(int id)
{
    // Both wire handlers share one function, which derives the choice from this base.
    OnDeviceWire9(5401, id);
}

void CVMRApp::OnDeviceWire9LinearWideband(int id)
{
    OnDeviceWire9(5501, id);
}

void CVMRApp::OnInput2Preset0To5Volt(int id)
{
    // Also run by the factory reset, which passes 8001 plus the device index.
    OnInput2Preset(8001, id);
}

void CVMRApp::OnInput2Preset50Psi(int id)
{
    OnInput2Preset(8401, id);
}

void CVMRApp::OnInput2Preset3p5Bar(int id)
{
    OnInput2Preset(8451, id);
}

void CVMRApp::OnInput2Preset75Psi(int id)
{
    OnInput2Preset(8501, id);
}

void CVMRApp::OnInput2Preset5Bar(int id)
{
    OnInput2Preset(8551, id);
}

void CVMRApp::OnInput2Preset150Psi(int id)
{
    OnInput2Preset(8601, id);
}

void CVMRApp::OnInput2Preset10Bar(int id)
{
    OnInput2Preset(8651, id);
}

void CVMRApp::OnInput2Preset350KpaPsiSensor(int id)
{
    // Programs the same preset as the bar variant with base 8471; the separate base keeps the two
    // check marks apart.
    OnInput2Preset(8421, id);
}

void CVMRApp::OnInput2Preset350KpaBarSensor(int id)
{
    OnInput2Preset(8471, id);
}

void CVMRApp::OnInput2Preset500KpaPsiSensor(int id)
{
    OnInput2Preset(8521, id);
}

void CVMRApp::OnInput2Preset500KpaBarSensor(int id)
{
    OnInput2Preset(8571, id);
}

void CVMRApp::OnInput2PresetAirTempF(int id)
{
    // From here to 12001 the preset comes from the run-time table, so a base missing there would
    // make its command do nothing.
    OnInput2RuntimePreset(11101, id);
}

void CVMRApp::OnInput2PresetAirTempC(int id)
{
    OnInput2RuntimePreset(11201, id);
}

void CVMRApp::OnInput2PresetFluidTemp38NptF(int id)
{
    OnInput2RuntimePreset(11301, id);
}

void CVMRApp::OnInput2PresetFluidTemp38NptC(int id)
{
    OnInput2RuntimePreset(11401, id);
}

void CVMRApp::OnInput2PresetWidebandAfr(int id)
{
    OnInput2RuntimePreset(11701, id);
}

void CVMRApp::OnInput2PresetWidebandLambda(int id)
{
    OnInput2RuntimePreset(11801, id);
}

void CVMRApp::OnInput2PresetBatteryVoltage(int id)
{
    OnInput2RuntimePreset(11901, id);
}

void CVMRApp::OnInput2PresetEthanol(int id)
{
    OnInput2RuntimePreset(12001, id);
}

void CVMRApp::OnInput2PresetFluidTemp18NptF(int id)
{
    // Unlike the neighbouring temperature items this one opens the sensor dialog, and the answer
    // decides the preset.
    OnInput2FluidTemp18Npt(11501, id);
}

void CVMRApp::OnInput2PresetFluidTemp18NptC(int id)
{
    OnInput2FluidTemp18Npt(11601, id);
}

void CVMRApp::OnInput2RawDataOn(int id)
{
    // Turning raw data on also switches the display to volts; turning it off leaves the display as
    // it is.
    OnInput2Option(8101, id);
}

void CVMRApp::OnInput2RawDataOff(int id)
{
    OnInput2Option(8151, id);
}

void CVMRApp::OnInput2VoltageSensor(int id)
{
    OnInput2Option(8801, id);
}

void CVMRApp::OnInput2ResistanceSensor(int id)
{
    OnInput2Option(8701, id);
}

void CVMRApp::OnInput2PresetGroup2Item12(int id)
{
    // Index 12 isn't in the run-time table, so group and index are passed explicitly, and the
    // display unit isn't changed.
    OnInput2GroupPreset(2, 12, 12301, id);
}

void CVMRApp::OnInput2PresetGroup3Item0(int id)
{
    // The bases of group 3 rise by 100 with each item from 8901: item 4 is 9301 and item 11 is
    // 10001.
    OnInput2GroupPreset(3, 0, 8901, id);
}

void CVMRApp::OnInput2PresetGroup3Item1(int id)
{
    OnInput2GroupPreset(3, 1, 9001, id);
}

void CVMRApp::OnInput2PresetGroup3Item2(int id)
{
    OnInput2GroupPreset(3, 2, 9101, id);
}

void CVMRApp::OnInput2PresetGroup3Item3(int id)
{
    OnInput2GroupPreset(3, 3, 9201, id);
}

void CVMRApp::OnInput2PresetGroup3Item4(int id)
{
    OnInput2GroupPreset(3, 4, 9301, id);
}

void CVMRApp::OnInput2PresetGroup3Item5(int id)
{
    OnInput2GroupPreset(3, 5, 9401, id);
}

void CVMRApp::OnInput2PresetGroup3Item6(int id)
{
    OnInput2GroupPreset(3, 6, 9501, id);
}

void CVMRApp::OnInput2PresetGroup3Item7(int id)
{
    OnInput2GroupPreset(3, 7, 9601, id);
}

void CVMRApp::OnInput2PresetGroup3Item8(int id)
{
    OnInput2GroupPreset(3, 8, 9701, id);
}

void CVMRApp::OnInput2PresetGroup3Item9(int id)
{
    OnInput2GroupPreset(3, 9, 9801, id);
}

void CVMRApp::OnInput2PresetGroup3Item10(int id)
{
    OnInput2GroupPreset(3, 10, 9901, id);
}

void CVMRApp::OnInput2PresetGroup3Item11(int id)
{
    // The last item of group 3; its range ends at 10013, well below the next one at 11101.
    OnInput2GroupPreset(3, 11, 10001, id);
}

void CVMRApp::OnDeviceGuardOnly(int /*id*/)
{
    Busy([this] { CRecordingSuspendGuard guard(m_core, 0); });
}

void CVMRApp::OnDeviceUpgradeInfo()
{
    Busy([this] { OpenWithDesktopOrTell(WebUrl("/upgrade.htm")); });
}

// ---- toolbar device choosers ----

namespace
{
struct Chooser
{
    int commandId;
    int group;
    int base;
    // Locates the button so that the popup can open at its centre.
    int toolbarPosition;
};
// Rows are looked up by the base of the ranged command. A new chooser needs a row here, or its
// popup won't open when several devices are connected.
constexpr Chooser kChoosers[] = {
    {2361, 1, 4801, 19},
    {22905, 1, 6501, 21},
    {22903, 2, 5201, 22},
    {22907, 2, 14101, 24},
};
} // namespace

// Returns 0 for a base without a row and 1 once the popup has been shown, even if the user chose
// nothing.
int CVMRApp::ChooseToolbarDevice(const std::vector<int>& indexes,
                                 const std::vector<CFileStruct_DeviceRecord*>& records, int base)
{
    const Chooser* chooser = nullptr;
    for (const Chooser& c : kChoosers)
        if (c.base == base)
            chooser = &c;
    if (!chooser)
        return 0;
    QMenu popup;
    QAction* title = ui::AppendMenuItem(&popup, 0, 0, QStringLiteral("Geräteauswahl"));
    if (title)
    {
        // The title carries id 0 and is disabled, so it can't be taken for a command below.
        ui::SetCommandId(title, 0);
        title->setEnabled(false);
    }
    // Stops at the shorter of the two lists, as an index without its record can't be labelled.
    for (std::size_t i = 0; i < indexes.size() && i < records.size(); ++i)
    {
        const int index = indexes[i];
        // A null record still gets an entry, with an empty name beside its index.
        const std::string name =
            records[i] ? std::string(GetDeviceShortName(records[i]->TypeCode())) : std::string();
        QString text;
        // Each chooser has its own wording. The default serves 14101, the one remaining base that
        // the lookup above lets through.
        switch (base)
        {
        case 4801:
            text = ui::FormatId(2615, index, name);
            break;
        case 6501:
            text = ui::FormatId(2736, index, name);
            break;
        case 5201:
            text = ui::FormatId(2735, index, name);
            break;
        default:
            text = ui::FormatId(29052, index, name);
            break;
        }
        // The entry's id is the finished device command, so the choice can be passed on as it is:
        // device 2 under base 5201 becomes 5203.
        ui::AppendMenuItem(&popup, 0, base + index, text);
    }
    QPoint at;
    int x = 0, y = 0;
    CMainFrame* frame = GetMainWindow();
    // Without a window or a button position the popup opens in the middle of the primary screen,
    // and with no screen either at the origin.
    if (frame && GetToolbarButtonCenter(chooser->toolbarPosition, frame->ToolBar(), x, y))
        at = QPoint(x, y);
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        at = screen->geometry().center();
    const int chosen = ui::TrackPopupMenu(&popup, at);
    // Zero or less means that no command was chosen. Otherwise the command runs as if it came from
    // the device's own menu, with the same checks.
    if (chosen > 0)
        OnCommand(chosen);
    return 1;
}

namespace
{
// The connected devices of a group in the current log with their indexes.
void CollectGroup(CVMRAppCore& core, int group, std::vector<int>& indexes,
                  std::vector<CFileStruct_DeviceRecord*>& records)
{
    // Emptied before the log is tested, so without a log the caller sees no devices and shows its
    // message.
    indexes.clear();
    records.clear();
    if (!core.currentLog)
        return;
    WordArray found;
    // Fills indexes and records in step, so entry i of one belongs to entry i of the other.
    core.currentLog->CollectDevicesOfGroup(&found, &records, group);
    for (std::uint16_t i : found)
        indexes.push_back(i);
}
} // namespace

// A toolbar chooser: message 2614 when no connected device of the group is there, the
// device's command at once when there is one, else the popup of the devices.
void CVMRApp::RunToolbarDeviceCommand(int group, int baseCommand)
{
    std::vector<int> indexes;
    std::vector<CFileStruct_DeviceRecord*> records;
    CollectGroup(*m_core, group, indexes, records);
    if (indexes.empty())
        ui::MessageBoxId(2614, ui::MsgIcon::None);
    else if (indexes.size() == 1)
        OnCommand(baseCommand + indexes.front());
    else
        ChooseToolbarDevice(indexes, records, baseCommand);
}

void CVMRApp::OnToolbarDeviceAlarms()
{
    // The base has to be one listed among the choosers, since the popup finds its button and
    // wording through it.
    RunToolbarDeviceCommand(1, 4801);
}

void CVMRApp::OnToolbarDeviceRpm()
{
    RunToolbarDeviceCommand(1, 6501);
}

void CVMRApp::OnToolbarDeviceSwitchPoint()
{
    // The toolbar button leads to the shift command at 5201; the reset at 5101 isn't offered here.
    RunToolbarDeviceCommand(2, 5201);
}

void CVMRApp::OnToolbarDeviceCanBus()
{
    // Looks among the devices of group 2, like the switch point button, while the alarm and speed
    // buttons use group 1.
    RunToolbarDeviceCommand(2, 14101);
}
