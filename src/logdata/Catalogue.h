#pragma once
// The meaning of the system's codes: the packed date/time stamp, the marker count, device types
// and the model codes that devices report, names of devices, parameter kinds and units (from the
// string table), unit decimals and ranges, the ReMap presets and the conversion flags, and the
// names of record, screen and control types.
//
// Name lookups return views of static texts that stay valid for the life of the program.
// Codes outside a table fall back to the table's last ("unknown") code.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logdata/PackedDateTime.h"
#include "platform/SystemTime.h"

// ---- Date and time ----

// Copies the calendar record into the stamp with month 0 made 1 and every field clamped to its
// range (month 12, day of week 6, day 31, hour 23, minute and second 59, milliseconds 999). A
// day of 0 stays 0. Nothing happens when either pointer is null.
void PackDateTime(const platform::SystemTime* time, PackedDateTime* packed);
// The reverse, with the same clamps. Nothing happens when either pointer is null.
void UnpackDateTime(const PackedDateTime* packed, platform::SystemTime* time);
// 1 when year, month, day, hour, minute, second and milliseconds are all 0 (the day of week is
// not looked at); else 0.
int IsDateTimeEmpty(const PackedDateTime& packed);

// ---- Markers ----

// The number of marker slots before the first free one (-1), at most 500. The span is the
// marker header's fixed part (14 bytes of framing, then the slots, signed 32-bit little-endian);
// slots that the span does not hold count as free.
int CountMarkers(std::span<const std::uint8_t> markerHeaderFixedPart);

// ---- Device types (0-16; 16 also stands for "unknown") ----

constexpr int kDeviceTypeUnknown = 16;
// The model code of a device type: -1 for types without one; types outside 0-16 are taken as 16.
int DeviceTypeToModelCode(int type);
// The device type of a model code (0, 1, 3-6, 8-12 and -3); 16 for any other.
int ModelCodeToDeviceType(int modelCode);
// The 5-character codes of the model codes 0-12, by model code (empty: none).
std::span<const std::string_view> DeviceModelCodeTable();
// The 5-character code of a model code; empty for codes without one.
std::string_view GetModelCodeName(int modelCode);
std::string_view GetDeviceShortName(int type);
std::string_view GetDeviceLongName(int type);
// The number of live channels of a device type.
int GetDeviceChannelCount(int type);
// Whether a device of the type can be connected (1-4 and 11-15).
bool IsLiveDeviceType(int type);

// ---- Parameter kinds (0-46; 46 also stands for out-of-range kinds) ----

constexpr int kParameterKindUnknown = 46;

// The parameter kinds that the catalogue knows.
namespace ParameterKind
{
// The seven live channels of a device, in channel order.
constexpr int Afr = 2;
constexpr int Rpm = 3;
constexpr int Boost = 4; // boost and vacuum
constexpr int Egt = 5;
constexpr int Tps = 6;
constexpr int UserInput1 = 7;
constexpr int UserInput2 = 8;
// Further temperature channels; they take the EGT defaults.
constexpr int FirstTemperature = 10;
constexpr int LastTemperature = 17;
// Imported signals.
constexpr int CsvSimple = 18;
constexpr int CsvMaxXy = 19;
constexpr int CsvUnknown = 20;
constexpr int Text = 21;
constexpr int Dif = 22;
constexpr int TrakboxData = 38;
constexpr int TrakboxObdSensor = 39;
constexpr int TrakboxAnalog1 = 40;
constexpr int TrakboxAnalog2 = 41;
constexpr int TrakboxComputed = 42;
constexpr int GpsLongitude = 43;
constexpr int GpsLatitude = 44;
constexpr int GpsAltitude = 45;
constexpr int Unknown = kParameterKindUnknown;
} // namespace ParameterKind

std::string_view GetParameterShortName(int kind);
std::string_view GetParameterLongName(int kind);
// The unit text of the kind; metric nonzero gives the metric text.
std::string_view GetParameterUnitName(int kind, int metric);
// The unit code that a new signal of the kind shows (0 when the kind has none).
int GetDefaultUnitCode(int metric, int kind);
// The decimals for values >= 0 and < 0 of a new signal of the kind; 1 when the kind has them,
// 0 (outputs untouched) for kind 9 and kinds outside 2-17.
int GetDefaultDecimals(int kind, int& decimalsPositive, int& decimalsNegative, int metric);

// ---- Units (0-15; 15 also stands for out-of-range codes) ----

// The unit codes of a render detail.
namespace UnitCode
{
constexpr int None = 0;
constexpr int Afr = 1;
constexpr int Lambda = 2;
constexpr int Celsius = 3;
constexpr int Fahrenheit = 4;
constexpr int Rpm = 5;
constexpr int Psi = 6;
constexpr int Bar = 7;
constexpr int InHg = 8;
constexpr int MmHg = 9;
constexpr int Volts = 10;
constexpr int Percent = 11;
constexpr int Ethanol = 12; // "E%"
constexpr int Kpa350 = 13;  // kPa, 0 .. 350, no decimals
constexpr int Kpa500 = 14;  // kPa, 0 .. 500, two decimals
constexpr int Unknown = 15;
} // namespace UnitCode

std::string_view GetUnitLabel(int code);
// out = the label; psi and bar get "/" and their vacuum unit appended ("psi/inHg", "bar/mmHg").
void FormatUnitLabel(std::string& out, int code);
// The decimals of the unit in both outputs; 1.
int GetUnitDecimals(int code, int& decimalsPositive, int& decimalsNegative);
// The default range of the unit for the range variant (0-3; other variants take the default
// columns). Codes from 15 up give 0 .. 5 and 0; code 0 and negative codes leave both outputs
// untouched and give 1; others give 1.
int GetUnitRange(float& maximum, int variant, float& minimum, int code);
// As GetUnitRange, with the boost units starting at the vacuum end of the same variant (psi at
// the inHg minimum, bar at the mmHg minimum). Codes 0 and below give 0 .. 5 and 0. 1 only when
// every lookup gave 1.
int GetDefaultRange(float& maximum, int variant, int code, float& minimum);
// Swaps AFR/lambda, Celsius/Fahrenheit, psi/bar, inHg/mmHg and gives 1; 0 (code unchanged) for
// any other code.
int ToggleUnitSystem(int& code);
// The unit that suits a display maximum.
int PickUnitForMaximum(float maximum);

// ---- RPM scaling ----

// The scale factor of an RPM signal for an engine's cylinders (pulses): 1 / (cylinders x 0.5).
// Cylinders that are 0, negative or not finite count as 1, so the factor is always finite.
float RpmScaleFactorForCylinders(float cylinders);
// The cylinders that an RPM scale factor stands for: 2 / factor; 0 (unknown) for a factor that
// is 0, negative or not finite, or whose quotient is not finite.
float CylindersForRpmScaleFactor(float scaleFactor);

// ---- ReMap presets and conversion flags ----

// The ReMap record's fixed part: size field, four floats, two UTF-16 names.
constexpr std::size_t kReMapFixedSize = 304;
constexpr std::size_t kReMapInputMinOffset = 4;
constexpr std::size_t kReMapOutputMinOffset = 8;
constexpr std::size_t kReMapInputMaxOffset = 12;
constexpr std::size_t kReMapOutputMaxOffset = 16;
constexpr std::size_t kReMapShortNameOffset = 20; // 21 UTF-16 units, terminator included
constexpr std::size_t kReMapLongNameOffset = 62;  // 121 UTF-16 units, terminator included

// Writes preset 0-5 or 12-14 (names and the four values) into a ReMap fixed part; 1. 0 for any
// other preset and for a buffer that is shorter than 304 bytes or whose size field is below 304.
int GetReMapPreset(int preset, std::span<std::uint8_t> remap);
// The first of the presets 0-5, 12-14 whose input minimum, input maximum, output maximum and
// size field equal the record's (the output minimum and names are not compared); -1 when none
// matches or the buffer is shorter than 304 bytes or its size field is below 304.
int FindReMapPreset(std::span<const std::uint8_t> remap);
// Size fields and values compared exactly (float ==); false when either buffer is too short.
bool ReMapEqualsIgnoringOutputMin(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
bool ReMapEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The conversion mode (the last set bit in the order 1, 2, 4, 0x800000; 0 when none) and the
// option (the highest set bit among bits 3-12; 0 when none) of a render detail's flags; 1.
int DecodeConversionFlags(std::uint32_t flags, std::uint32_t& mode, std::uint32_t& option);

// ---- Type names ----

// Record type codes 0-24 (24 "unknown" also for codes outside).
std::string_view GetRecordTypeName(int code);
// Screen types 0-6 (6 "Unknown" also for types outside).
std::string_view GetScreenTypeName(int type);
// Visual control types 0-25 ("Reserved" for unnamed types, 25 "Unknown" also for types outside).
std::string_view GetVisCtrlTypeName(int type);
// Device run states 0-4 (empty for states outside).
std::string_view GetDeviceRunStateName(int state);
// Device record states -1 "Hidden", 0 "Disconnected (Off)", 1 "Connected" (empty for others).
std::string_view GetDeviceStateName(int state);
