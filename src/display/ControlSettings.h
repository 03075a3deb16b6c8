#pragma once
// How device settings reach the display settings of the controls that show a signal: the
// setting kinds and their value sizes, the unit option a displayed unit asks of the conversion
// pipeline, writing a setting into a render detail, and turning a device's alarm thresholds
// into warning ranges.
#include <cstdint>

#include "display/VisualWarnings.h"

class CFileStruct_RenderDetailRecord;
struct AlarmEntry;

enum ControlSettingKind : int
{
    kSettingScaleFactor = 1,      // float
    kSettingDecimalsPositive = 2, // 8-bit
    kSettingDecimalsNegative = 3, // 8-bit
    kSettingRange = 4,            // float minimum, float maximum
    kSettingUnit = 5,             // 32-bit unit code, 32-bit unit variant
    kSettingUnitAlt = 6,
    kSettingUnitAndRange = 7, // as 5, and the unit's default range
    kSettingUnitAndRangeAlt = 8,
};

// The value size a setting kind carries; 0 for an unknown kind.
int ControlSettingValueSize(int kind);

// Conversion option bits of the pipeline that a displayed unit asks for.
constexpr std::int32_t kOptionCelsiusToFahrenheit = 0x8;
constexpr std::int32_t kOptionPsiToBar = 0x20;
constexpr std::int32_t kOptionPsiToInHg = 0x200;
constexpr std::int32_t kOptionBarToMmHg = 0x400;
constexpr std::int32_t kOptionAfrToLambda = 0x1000;
// The scale-factor conversion mode.
constexpr std::int32_t kConversionModeScale = 0x4;

// The option for showing a parameter of the kind in the unit (variant 2 is the vacuum-free
// range of user input 1); 0 for none.
std::int32_t UnitOptionForKind(int parameterKind, int unitCode, int variant);
// The flags with the scale-factor mode added when they carry no conversion mode.
std::int32_t WithScaleModeBit(std::int32_t flags);

// Range bounds that the range-lock bits do not keep (bit 0 minimum, bit 1 maximum) take the
// values. 1 when a bound changed; 0 without a Range.
int SetUnlockedRange(CFileStruct_RenderDetailRecord* detail, float minimum, float maximum);

// Shows the render detail in the unit with the conversion flags (the mode bit added where
// missing): when unit code or flags differ, unit name, unit code, flags and both decimals are
// written. 1 when they were.
int SetRenderDetailUnit(CFileStruct_RenderDetailRecord* detail, int unitCode,
                        std::int32_t conversionFlags);

// Writes one setting (kind and value as ControlSettingKind says; the value must hold the kind's
// size) into the render detail. unitOption: the option of the unit for this detail's parameter
// (kinds 5 to 8). 1 when the detail changed; 0 when it did not or for bad arguments.
int ApplySettingToRenderDetail(CFileStruct_RenderDetailRecord* detail, int kind, const void* value,
                               std::int32_t unitOption);

// The parameter kind an alarm entry (0-9) watches; 0 for other entries.
int AlarmParameterKind(int entry);

// One alarm entry of a table of `count` entries into the warnings and the render detail of a
// control that shows its signal. `firstMeeting`: the control is met for the first time in this
// pass, so its warnings start from none. An entry that is not active only clears.
void ApplyAlarmEntryToWarnings(const AlarmEntry* table, int count, int entry, bool firstMeeting,
                               CVisualWarnings& warnings, CFileStruct_RenderDetailRecord* detail);
