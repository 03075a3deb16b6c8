/*
 * Reads a device's alarm table, lets the user edit it in a dialog and writes it back if it
 * changed; a second function clears a device's alarms. Type 4 devices go through the configuration
 * block, other types through single commands. Where the block asks for it, the two thresholds of
 * user input 2 are shown as converted values and turned back into raw readings just for the write,
 * with one cache serving both directions. Without an open port both functions return 0.
 */
#include "device/DeviceAlarmOps.h"

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/UserInterface.h"
#include "device/AlarmTable.h"
#include "device/DeviceSettingOps.h"
#include "device/Input2Presets.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "platform/Clock.h"
#include "res/StringTable.h"

#include <cstring>
#include <string>

namespace
{

constexpr int kSize = SerialPort_Velmarist::kConfigBlockSize;
constexpr int kWrittenPart = 128;
constexpr int kLastRaw = kInput2TableSize - 1;
// Not 0, so a query that leaves the reply untouched counts as a failed check and not as a cleared
// mask.
constexpr std::uint8_t kNoReply = 8;

SerialPort_Velmarist* PortOf(const CFileStruct_DeviceRecord* record)
{
    PortHolder* holder = record ? record->GetPortHolder() : nullptr;
    return holder ? holder->port : nullptr;
}

// A user-input-2 threshold as the raw reading the device compares with. A value at or beyond an
// end of the characteristic becomes the raw reading of that end.
void ValueToRaw(Input2TableCache& cache, SerialPort_Velmarist* port, float& value)
{
    int ascending = 0;
    const float wanted = value;
    if (ConvertInput2Value(&cache, port, ascending, value, kInput2ValueToRaw))
        return;
    if (!cache.filled || cache.values.size() != static_cast<std::size_t>(kInput2TableSize))
        return;
    // The characteristic may fall as well as rise, and the comparisons turn with it. Rising from 0
    // to 100, a wanted 120 is beyond the last entry and gives kLastRaw; falling from 100 to 0, the
    // same 120 lies before the first entry and gives 0.
    const float first = cache.values.front();
    const float last = cache.values.back();
    const bool belowFirst = ascending ? wanted <= first : wanted >= first;
    const bool beyondLast = ascending ? wanted >= last : wanted <= last;
    if (belowFirst)
        value = 0.0f;
    else if (beyondLast)
        value = static_cast<float>(kLastRaw);
}

// 'A', the single mask 0, the check query, 'G'; from firmware 11 also the multiple mask on the
// second page. 1 when every check read 0.
int ClearRegisterAlarms(SerialPort_Velmarist& port, int version)
{
    port.SendCommandChar('A');
    port.SendCommandWithByte('a', 0);
    std::uint8_t reply = kNoReply;
    port.QueryByte(0x10, reply);
    int result = reply == 0 ? 1 : 0;
    port.SendCommandChar('G');
    if (version >= 11)
    {
        port.SendCommandChar('B');
        port.SendCommandWithByte(0x0F, 0);
        // Preset again, since a 0 left from the first check would pass for an answer to this one.
        reply = kNoReply;
        port.QueryByte(0x10, reply);
        result = reply == 0 ? 1 : 0;
        port.SendCommandChar('\n');
    }
    return result;
}

// Clears the alarm masks in a type-4 device's block and checks the block read back.
int ClearBlockAlarms(SerialPort_Velmarist& port, CFileStruct_DeviceRecord& record)
{
    platform::SleepMs(100);
    std::uint8_t block[kSize];
    if (port.ReadConfigBlock(block) != kSize)
        return 0;
    for (int at : {1, 13, 16, 21})
        block[at] = 0;
    if (!port.WriteConfigBlock(block, kWrittenPart))
        return 0;
    record.SetConfigBlock(kSize, block);
    std::uint8_t back[kSize];
    // Only the first 128 bytes were written, so only these are compared; the four cleared offsets
    // lie within them.
    return port.ReadConfigBlock(back) == kSize && std::memcmp(back, block, kWrittenPart) == 0 ? 1
                                                                                              : 0;
}

} // namespace

int EditDeviceAlarms(CDeviceSettingOps& ops, CFileStruct_DeviceRecord* record, int index)
{
    CVMRAppCore& app = ops.App();
    // Lives until the function returns, so it spans the dialog and the write as well as the read.
    CRecordingSuspendGuard guard(&app, 0);
    SerialPort_Velmarist* port = PortOf(record);
    if (!port)
        return 0;
    IUserInterface& ui = GetUserInterface();
    ui.SetStatusText(std::string(res::LoadString(3151)));

    const int version = record->Version();
    const bool type4 = record->TypeCode() == 4;
    AlarmTable table{};
    SetDefaultAlarmTable(table, version);
    CAppPreferences& prefs = app.settings.prefs;
    AlarmSettings settings;
    settings.Duration = prefs.PlotFlashAdditional;
    settings.DoNotApplyToPlots = prefs.PlotFlashDoNotApply;
    settings.Changed = 0;

    std::uint8_t block[kSize] = {};
    const float rpmFactor = record->GetEngineCylinders() * 0.5f;
    const int read = type4 ? ExchangeDeviceAlarmBlock(record, table, settings, kAlarmRead, index,
                                                      block, ops.Store())
                           : ExchangeDeviceAlarms(port, table, settings, kAlarmRead, version,
                                                  rpmFactor, index, nullptr, nullptr, ops.Store());
    if (!read)
    {
        CDeviceSettingOps::ShowMessage(res::StringId(2608), IUserInterface::kIconInformation);
        return 0;
    }
    const std::int32_t durationAsRead = settings.Duration;

    std::string unitText(res::LoadString(23320));
    bool converting = false;
    if (type4)
    {
        // Bit 0x10 of byte 0, or a byte 116 other than 0xFF, asks for conversion. The unit label
        // from byte 119 is used in the second case alone; otherwise the default text stays.
        converting = (block[0] & 0x10) != 0 || block[116] != 0xFF;
        if (block[116] != 0xFF)
            unitText = GetUnitLabel(block[119]);
    }

    Input2TableCache cache;
    int ascending = 0;
    if (converting)
    {
        // Without the characteristic the thresholds stay raw readings, both ways.
        float high = table[kAlarmUser2High].FloatThreshold;
        // Converted in a local copy, so that a failure leaves the table untouched and both
        // thresholds are shown raw.
        if (ConvertInput2Value(&cache, port, ascending, high, kInput2RawToValue))
        {
            table[kAlarmUser2High].FloatThreshold = high;
            ConvertInput2Value(&cache, port, ascending, table[kAlarmUser2Low].FloatThreshold,
                               kInput2RawToValue);
        }
        else
            converting = false;
    }
    // What the dialog starts from: an unchanged table is not written back.
    const AlarmTable shownAsRead = table;

    ui.SetStatusText(std::string(res::LoadString(3152)));
    const int inverted = converting && ascending ? 0 : 1;
    if (ui.RunAlarmsDialog(DeviceTypeToModelCode(record->TypeCode()), version, table.data(),
                           kAlarmCount, settings, inverted, unitText) != IUserInterface::kAnswerOk)
        return 0;

    // Clamped before the comparison, so that the value to be stored is what counts: -5 becomes 0
    // and is no change if 0 was read.
    if (settings.Duration < 0 || settings.Duration > kAlarmDurationMax)
        settings.Duration = settings.Duration < 0 ? 0 : kAlarmDurationMax;
    if (AlarmTablesDiffer(table, shownAsRead) || settings.Duration != durationAsRead)
    {
        if (settings.Duration != durationAsRead)
            settings.Changed = 1;
        // The write needs raw readings, the view further down the values as shown, so these are
        // kept and put back afterwards.
        const float high = table[kAlarmUser2High].FloatThreshold;
        const float low = table[kAlarmUser2Low].FloatThreshold;
        if (converting)
        {
            ValueToRaw(cache, port, table[kAlarmUser2High].FloatThreshold);
            ValueToRaw(cache, port, table[kAlarmUser2Low].FloatThreshold);
        }
        if (type4)
            ExchangeDeviceAlarmBlock(record, table, settings, kAlarmWrite, index, nullptr,
                                     ops.Store());
        else
            ExchangeDeviceAlarms(port, table, settings, kAlarmWrite, version, rpmFactor, index,
                                 nullptr, nullptr, ops.Store());
        table[kAlarmUser2High].FloatThreshold = high;
        table[kAlarmUser2Low].FloatThreshold = low;
    }
    cache.Clear();
    // Taken over after an OK even if the table was unchanged; a cancelled dialog has returned
    // earlier and leaves the preferences alone.
    prefs.PlotFlashAdditional = settings.Duration;
    prefs.PlotFlashDoNotApply = settings.DoNotApplyToPlots;
    if (settings.DoNotApplyToPlots == 0 && ui.HasView())
        ui.ApplyDeviceAlarms(index, table.data(), kAlarmCount);
    return 1;
}

int ClearDeviceAlarms(CDeviceSettingOps& ops, int index, CFileStruct_DeviceRecord* record)
{
    (void)ops;
    SerialPort_Velmarist* port = PortOf(record);
    if (!port)
        return 0;
    AlarmTable defaults{};
    SetDefaultAlarmTable(defaults, record->Version());
    GetUserInterface().ApplyDeviceAlarms(index, defaults.data(), kAlarmCount);

    if (!port->MakeInitialContact(nullptr))
        return 0;
    const int result = record->TypeCode() == 4 ? ClearBlockAlarms(*port, *record)
                                               : ClearRegisterAlarms(*port, record->Version());
    // Sent whatever the clearing returned; the tick is taken after it, as the time of the last
    // command.
    port->SendCommandChar('1');
    port->SetLastCommandTick(platform::TickCount());
    return result;
}
