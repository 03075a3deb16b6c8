/*
 * Carries the unit, range or sensor preset of a displayed signal over to the device that supplies
 * it. ApplySignalSettingsToDevice finds the device by parameter id, reduces the signal's kind to
 * boost (4), temperature (5) or user input 2 (8), and picks the version a type-2 device must have.
 * The silent support check runs before a setting is sent and leaves command mode again, so the
 * steps after it make their own contact. Where a one-shot command switches a unit, the live
 * configuration byte kept in the record is read again to see whether the device took it.
 */
#include "device/DeviceSync.h"

#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "device/DeviceCommandMode.h"
#include "device/DeviceSettingOps.h"
#include "device/PortHolder.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/FileStructRenderDetail.h"
#include "logdata/LogFileHolder.h"

namespace
{

// The support check without any message: the device is identified and tested, and command mode
// is left again.
int CheckSupportSilently(CDeviceCommandMode& mode, CFileStruct_DeviceRecord* record,
                         int type2Version)
{
    // The three arrays are matched by position: a type-2 device needs at least type2Version, while
    // a type-4 device needs version 14 whatever the caller asks for.
    WordArray types{2, 4};
    WordArray minimum{static_cast<std::uint16_t>(type2Version), 14};
    WordArray maximum{CDeviceCommandMode::kAnyVersionMax, CDeviceCommandMode::kAnyVersionMax};
    mode.SetKeepOpen(0);
    mode.SetExitOnFailure(1);
    int result = 0;
    if (mode.Prepare(record, &types, &minimum, &maximum, 0) && mode.AttachPort())
    {
        result = mode.CheckSupport();
        mode.End(result);
    }
    else
        mode.ResetCommandState();
    // The tables are locals handed over by address, so the mode object has to drop them on both
    // paths before this function returns.
    mode.ForgetSupportTable();
    return result;
}

int PressureMenuBase(int rangeCode, bool psi)
{
    switch (rangeCode)
    {
    case 2:
        return psi ? DeviceMenuBase::kPressure150Psi : DeviceMenuBase::kPressure10Bar;
    case 1:
        return psi ? DeviceMenuBase::kPressure75Psi : DeviceMenuBase::kPressure5Bar;
    default:
        return psi ? DeviceMenuBase::kPressure50Psi : DeviceMenuBase::kPressure3p5Bar;
    }
}

// Bit 1 of the configuration byte tells bar from psi, and bit 0 below tells Celsius from
// Fahrenheit. The unknown value 255 has both bits set, so it reads as bar and Celsius.
bool ShowsBar(std::int32_t configByte)
{
    return (configByte & 0x02) != 0;
}

bool ShowsCelsius(std::int32_t configByte)
{
    return (configByte & 0x01) != 0;
}

// The menu base and unit variant of a programmed user-input-2 preset; false for none.
bool Input2PresetMenu(int group, int index, int& base, int& variant)
{
    // The two arrays share one index: preset 3 of group 1 gives base 8501 with variant 1. When
    // neither group matches, base and variant are left as the caller set them.
    static constexpr int kGroup1[] = {8001, 8401, 8451, 8501, 8551, 8601, 8651};
    static constexpr int kGroup1Variant[] = {0, 0, 0, 1, 1, 2, 2};
    if (group == 1 && index >= 0 && index < 7)
    {
        base = kGroup1[index];
        variant = kGroup1Variant[index];
        return true;
    }
    if (group == 2 && index >= 0 && index <= 12)
    {
        base = 11101 + 100 * index;
        variant = 0;
        return true;
    }
    return false;
}

// Works in two stages: for range code 0 a one-shot command switches the unit, then devices above
// version 13 also get their option flags compared and, if needed, rewritten. The result is 0 only
// when that one-shot switch was not confirmed; failing to read or write the flags still gives 1.
int SyncBoost(CDeviceSettingOps& ops, CFileStruct_DeviceRecord* record, int deviceIndex, int unit,
              int rangeCode)
{
    const bool psi = unit == UnitCode::Psi;
    const int menuBase = PressureMenuBase(rangeCode, psi);
    const int version = record->Version();
    if (rangeCode == 0)
    {
        const std::uint8_t command = psi ? '5' : '6';
        SendOneShotCommand(record, &command, 1);
        // Frames already waiting were sent before the command, so they are discarded; otherwise
        // the old unit could be taken for the answer.
        ReadLiveConfigByte(record, 1);
        // Both sides being equal means the device shows the opposite unit: psi wanted and bar
        // shown, or bar wanted and psi shown.
        if (psi == ShowsBar(record->ConfigByte()))
            return 0;
        if (version < 13)
        {
            ops.CheckDeviceMenuItem(menuBase, 1, deviceIndex);
            ops.ApplyPressureDisplay(deviceIndex, psi ? UnitCode::Psi : UnitCode::Bar, 0);
            return 1;
        }
        if (version == 13)
            return 1;
    }
    else if (version <= 13)
        return 1;

    PortHolder* holder = record->GetPortHolder();
    int replied = 0;
    std::uint8_t flags = 0;
    if (!ReadDeviceOptionFlags(holder ? holder->port : nullptr, replied, flags))
        return 1;
    // A unit that is neither psi nor bar counts as matching, so it cannot trigger a rewrite by
    // itself.
    bool unitMatches = true;
    if (unit == UnitCode::Psi)
        unitMatches = !ShowsBar(record->ConfigByte());
    else if (unit == UnitCode::Bar)
        unitMatches = ShowsBar(record->ConfigByte());
    // Without a flags byte the present range is unknown, so the options are written even if they
    // might already be right.
    if (replied && OptionFlagsRangeCode(flags) == rangeCode && unitMatches)
        return 1;
    // The second argument skips the support check, which the caller has already done. The range
    // code becomes two bits: code 1 sets bit75 and clears bit150, code 2 the reverse, and code 0
    // clears both. The -1 arguments keep the wire 9, sensor type and remaining flags as they are.
    if (ops.SetDeviceOptions(deviceIndex, 1, -1, unit == UnitCode::Bar ? 1 : 0,
                             rangeCode == 1 ? 1 : 0, -1, rangeCode == 2 ? 1 : 0, -1, -1))
    {
        ops.CheckDeviceMenuItem(menuBase, 1, deviceIndex);
        ops.ApplyPressureDisplay(deviceIndex, unit, rangeCode);
    }
    return 1;
}

} // namespace

int ApplySignalSettingsToDevice(CDeviceSettingOps& ops, CLogFileHolder* log, int presetGroup,
                                int presetIndex, const CFileStruct_RenderDetailRecord* detail,
                                std::uint16_t parameterId)
{
    CFileStruct_FileHeader* header = log ? log->Header() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = header ? header->DeviceTemplateHeader() : nullptr;
    if (!devices)
        return 0;
    CFileStruct_DeviceRecord* record = nullptr;
    int deviceIndex = -1;
    if (!devices->FindDeviceByParameterId(parameterId, &record, &deviceIndex) || !record)
        return 0;

    // A parameter that cannot be found keeps kind -1 and ends in the default case below, which
    // reports 1 without contacting the device.
    int kind = -1;
    CFileStruct_ParameterRecord* parameter = nullptr;
    if (devices->FindParameterById(parameterId, &parameter) && parameter)
        kind = parameter->Kind();
    // With the signal editor flag set, user input 2 becomes kind 2, which has no case below, so
    // the device is not reprogrammed.
    if (kind == 8 && ops.App().signalEditorFlag)
        kind = 2;
    if (kind == 5 || (kind >= 10 && kind <= 17))
        kind = 5;

    int unit = detail ? detail->UnitCode() : 0;
    // The vacuum units are folded into their pressure partners because the device setting knows
    // just the pairs psi/inHg and bar/mmHg.
    if (unit == UnitCode::InHg)
        unit = UnitCode::Psi;
    else if (unit == UnitCode::MmHg)
        unit = UnitCode::Bar;

    int versionNeeded = 0;
    int rangeCode = 0;
    switch (kind)
    {
    case 4:
    {
        record = ops.GetCommandDevice(deviceIndex);
        if (!record)
            return 0;
        ReadLiveConfigByte(record, 0);
        const CFileStruct_RangeRecord* range = detail ? detail->Range() : nullptr;
        const bool psi = unit == UnitCode::Psi;
        const float maximum = range ? range->Max() : 0.0f;
        // The smallest sensor that covers the displayed maximum is chosen. In psi, 70 exceeds 65.5
        // and gives code 2, 60 exceeds 40.1 and gives code 1, and 30 gives code 0. Every unit
        // other than psi is measured against the bar limits, and a missing range means code 0.
        if (range && maximum > (psi ? 65.5f : 5.0f))
        {
            rangeCode = 2;
            versionNeeded = 14;
        }
        else if (range && maximum > (psi ? 40.1f : 2.5f))
        {
            rangeCode = 1;
            versionNeeded = 13;
        }
        else
        {
            rangeCode = 0;
            versionNeeded = 2;
        }
        break;
    }
    case 5:
    {
        record = ops.GetCommandDevice(deviceIndex);
        if (!record)
            return 0;
        ReadLiveConfigByte(record, 0);
        const bool celsius = ShowsCelsius(record->ConfigByte());
        // Goes on only when the wanted temperature unit contradicts the device's; a unit that is
        // neither Fahrenheit nor Celsius leaves here with 1.
        if (!((unit == UnitCode::Fahrenheit && celsius) || (unit == UnitCode::Celsius && !celsius)))
            return 1;
        versionNeeded = 2;
        break;
    }
    case 8:
        versionNeeded = 14;
        break;
    default:
        return 1;
    }

    if (!CheckSupportSilently(ops.CommandMode(), record, versionNeeded))
    {
        GetUserInterface().MarkMenusDirty();
        return 0;
    }

    if (kind == 4)
        return SyncBoost(ops, record, deviceIndex, unit, rangeCode);

    if (kind == 5)
    {
        const bool wantCelsius = unit == UnitCode::Celsius;
        const std::uint8_t command = wantCelsius ? '4' : '3';
        SendOneShotCommand(record, &command, 1);
        // The answer must come from a frame sent after the command, so waiting frames are dropped
        // before the new unit is compared with the wanted one.
        ReadLiveConfigByte(record, 1);
        return ShowsCelsius(record->ConfigByte()) == wantCelsius ? 1 : 0;
    }

    // User input 2.
    if (!ops.App().ReadDeviceConfigBlock(record))
        return 0;
    // The menu and display follow only after successful programming. Once the configuration block
    // has been read, the result is 1 even if programming fails.
    if (ops.SetInput2Sensor(presetGroup, deviceIndex, presetIndex))
    {
        int base = 0, variant = 0;
        if (Input2PresetMenu(presetGroup, presetIndex, base, variant))
        {
            ops.CheckDeviceMenuItem(base, 1, deviceIndex);
            ops.ApplyInput2Display(base, deviceIndex, unit, variant);
        }
    }
    return 1;
}
