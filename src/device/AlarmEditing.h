#pragma once
// What the alarms dialog does with one alarm table apart from its windows: which alarm kinds a
// device offers, how a threshold is shown in the unit chosen and stored back from typed text,
// which units an alarm can be shown in, and the rules that the thresholds of paired alarms
// must keep before the table is taken over.
#include <string>
#include <string_view>
#include <vector>

#include "device/AlarmTable.h"

struct AlarmCapabilities
{
    int alarms = 0;   // the device has alarms at all
    int single = 0;   // single alarms (firmware 9 and later)
    int multiple = 0; // the multiple alarm (11 and later)
    int duration = 0; // the additional alarm duration (12 and later)
    int user2 = 0;    // user-input-2 alarms (14 and later)
};
// Alarms exist for model codes 0, 3, 6 and 8 with a firmware version other than 0.
AlarmCapabilities GetAlarmCapabilities(int modelCode, int firmwareVersion);

// Whether an alarm is shown in its alternative unit (degrees F, bar, lambda).
bool AlarmInAlternativeUnit(const AlarmEntry& e);
// Decimals of the shown threshold: 0 for integer alarms; 2 for the user inputs and for the AFR
// alarms in lambda; else 1.
int AlarmDecimals(int index, const AlarmEntry& e);
// The spin step: 1 (RPM: rpmStep) for integer alarms; 0.1, 0.02 for the user inputs, 0.01 for
// the AFR alarms in lambda.
float AlarmStep(int index, const AlarmEntry& e, float rpmStep);
// An integer value (threshold, minimum or maximum) in the unit shown; EGT in F with unit 1.
int AlarmShownInt(int index, const AlarmEntry& e, int value);
// A float value in the unit shown (bar, lambda with unit 1).
float AlarmShownFloat(int index, const AlarmEntry& e, float value);
// The threshold as the edit shows it ("%d", "%0.1f" or "%0.2f"), without unit.
std::string FormatAlarmValue(int index, const AlarmEntry& e);
// The threshold with a blank and its unit, as the lists show it (no unit for user input 2).
std::string FormatAlarmThreshold(int index, const AlarmEntry& e);
// Takes typed text as the threshold: read in the unit shown, converted back to the device unit,
// clamped to the alarm's range. Sets Changed when the threshold differs; 1 when it did.
int StoreAlarmThreshold(int index, AlarmEntry& e, std::string_view text);
// The string ids of the unit choices of an alarm; empty for user input 2 (whose one choice is
// the caller's label).
std::vector<unsigned> AlarmUnitChoices(int index);

// The threshold rules for OK. A failure names its message and, for the user-input rules, the
// string id of the input's name ("Benutzer1", "Benutzer2") that fills both %s.
struct AlarmRuleCheck
{
    int ok = 1;
    unsigned messageId = 0;
    unsigned inputNameId = 0;
};
AlarmRuleCheck CheckAlarmRules(const AlarmTable& table, const AlarmCapabilities& caps,
                               int descending);

// The additional alarm duration clamped to 0-240 seconds.
int ClampAlarmDuration(int seconds);
