#pragma once
// A device's ten alarm thresholds (EGT, boost, TPS, RPM, lean and rich mixture, high and low of
// both user inputs), their defaults by firmware version, the two exchanges that read or write
// them in a device (register access for most models, the 256-byte configuration block for
// type 4), the mirror of each exchange in the settings section "AlarmsDataset<n>", and the unit
// conversions the alarms dialog shows. Thresholds are held in device units (degrees C, psi,
// AFR, volts, raw input-2 values); the unit choice only changes what the dialog shows.
#include <array>
#include <cstdint>
#include <string>

#include "platform/SettingsStore.h"

class CFileStruct_DeviceRecord;
class SerialPort_Velmarist;

struct AlarmEntry
{
    std::uint16_t Available = 0; // the firmware offers this alarm
    std::uint16_t Index = 0;     // 0-9
    std::uint16_t Active = 0;    // single alarm or part of the multiple alarm
    std::uint16_t Single = 0;    // nonzero: single alarm
    std::int32_t NameId = 0;     // string id of the display name
    std::uint16_t Above = 0;     // 1: value >= threshold raises it; 0: value < threshold
    std::uint16_t Multiple = 0;  // nonzero: part of the multiple alarm
    std::uint16_t ValueKind = 0; // 0: the integer triple is used; 1: the float triple
    std::uint16_t Unit = 0;      // 0: device unit; 1: the alternative unit
    std::int32_t IntMin = 0;
    std::int32_t IntThreshold = 0;
    std::int32_t IntMax = 0;
    float FloatMin = 0.0f;
    float FloatThreshold = 0.0f;
    float FloatMax = 0.0f;
    std::uint16_t Changed = 0; // edited: must be written to the device
};

// The device-wide settings that travel with a table.
struct AlarmSettings
{
    std::int32_t Duration = 0; // seconds, 0-240
    std::int32_t DoNotApplyToPlots = 0;
    std::int32_t Changed = 0; // the duration differs from what the device holds
};

constexpr int kAlarmCount = 10;
constexpr std::int32_t kAlarmDurationMax = 240;
using AlarmTable = std::array<AlarmEntry, kAlarmCount>;

enum AlarmIndex
{
    kAlarmEgt = 0,
    kAlarmBoost = 1,
    kAlarmTps = 2,
    kAlarmRpm = 3,
    kAlarmAfrLean = 4,
    kAlarmAfrRich = 5,
    kAlarmUser1High = 6,
    kAlarmUser1Low = 7,
    kAlarmUser2High = 8,
    kAlarmUser2Low = 9,
};

// Exchange modes.
constexpr int kAlarmWrite = 0;
constexpr int kAlarmRead = 1;

// The settings value name of an alarm ("EGT", "Boost", ... "User2 Low"); empty for others.
const char* AlarmRegistryName(int index);

// Fills all ten entries with the defaults of the firmware version.
void SetDefaultAlarmTable(AlarmTable& table, int firmwareVersion);
// Nonzero when any entry differs in Single, Multiple, IntThreshold or FloatThreshold.
int AlarmTablesDiffer(const AlarmTable& a, const AlarmTable& b);
// Swaps NameId and Above of entries 8 and 9 (a descending user-input-2 curve); 1 when the
// count is at least 10, else 0.
int SwapUser2Alarms(AlarmEntry* table, int count);
// The settings text of a threshold: "%d" for 0, 2, 3; "%0.1f" for 1, 4, 5; "%0.2f" for 6-9;
// empty for other indexes.
void FormatAlarmRegistryValue(int index, const AlarmEntry& entry, std::string& text);
// Celsius to Fahrenheit (or back), rounded half up and truncated.
int ConvertTemperatureUnit(int value, int toFahrenheit);
// Boost psi to bar (index 1) and AFR to lambda (4, 5), or back; other indexes unchanged.
float ConvertAlarmUnit(float value, int toAlternative, int index);

// The register exchange of every device type but 4: mode kAlarmRead reads the device into the
// table, kAlarmWrite writes it. rpmFactor = engine cylinders x 0.5. The masks of single and
// multiple alarms (bit i = alarm i) come out when asked for. Each exchange is mirrored in the
// section "AlarmsDataset<dataset>" of the store. 1 done; 0 when the device did not answer (its
// port handle is then closed), did not go into command mode, or a write failed.
int ExchangeDeviceAlarms(SerialPort_Velmarist* port, AlarmTable& table, AlarmSettings& settings,
                         int mode, int firmwareVersion, float rpmFactor, int dataset,
                         int* singleMask, int* multipleMask, platform::SettingsStore& store);

// The configuration-block exchange of a type-4 device (record with its port). A copy of the
// block read (reading) or written (writing) goes to copy256 when given. Only "RPM_Value" is
// mirrored in the store. 1 done; 0 without a port, for a block shorter than 256 bytes, or when
// the store was not acknowledged (the record's block copy is then left as it was).
int ExchangeDeviceAlarmBlock(CFileStruct_DeviceRecord* record, AlarmTable& table,
                             AlarmSettings& settings, int mode, int dataset, std::uint8_t* copy256,
                             platform::SettingsStore& store);
