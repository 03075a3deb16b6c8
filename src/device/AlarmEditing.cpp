/*
 * Turns alarm entries into the text, step and unit choices of an editor, and typed text back into
 * thresholds. An entry keeps its threshold in the device unit: conversion happens on the way out
 * for display and, on the way in, before clamping, so a value and its limits are compared in one
 * unit. ValueKind 0 selects the integer fields for this, anything else the float ones. The rule
 * check reads the stored float thresholds, so the unit shown has no influence on it.
 */
#include "device/AlarmEditing.h"

#include <algorithm>
#include <cmath>

#include "common/NumberFormat.h"
#include "res/StringTable.h"

namespace
{

bool IsAfrAlarm(int index)
{
    return index == kAlarmAfrLean || index == kAlarmAfrRich;
}

bool IsUserInputAlarm(int index)
{
    return index >= kAlarmUser1High && index <= kAlarmUser2Low;
}

// The pair rules: `a` must not lie below `b` as a single alarm and not above it as a multiple
// alarm (reversed, equality failing too, for a descending pair).
struct PairResult
{
    bool singleFails = false;
    bool multipleFails = false;
};

PairResult CheckPair(const AlarmEntry& a, const AlarmEntry& b, bool descending)
{
    PairResult r;
    // One side must be a single alarm and the other in use at all; two alarms that are both only
    // multiple fall under the second rule alone. With 14 for `a` and 15 for `b`, not descending,
    // the single rule fails and the multiple rule holds. An alarm with neither flag is not
    // compared.
    const bool single = (a.Single && (b.Single || b.Multiple)) || (b.Single && a.Multiple);
    const bool multiple = a.Multiple && b.Multiple;
    const float va = a.FloatThreshold;
    const float vb = b.FloatThreshold;
    if (single)
        r.singleFails = descending ? va >= vb : va < vb;
    if (multiple)
        r.multipleFails = descending ? va <= vb : va > vb;
    return r;
}

} // namespace

AlarmCapabilities GetAlarmCapabilities(int modelCode, int firmwareVersion)
{
    AlarmCapabilities c;
    // The other capabilities all depend on this one. Model 3 with firmware 12 gets single,
    // multiple and duration but not user2.
    c.alarms = (modelCode == 0 || modelCode == 3 || modelCode == 6 || modelCode == 8) &&
                       firmwareVersion != 0
                   ? 1
                   : 0;
    c.single = c.alarms && firmwareVersion >= 9 ? 1 : 0;
    c.multiple = c.alarms && firmwareVersion >= 11 ? 1 : 0;
    c.duration = c.alarms && firmwareVersion >= 12 ? 1 : 0;
    c.user2 = c.alarms && firmwareVersion >= 14 ? 1 : 0;
    return c;
}

bool AlarmInAlternativeUnit(const AlarmEntry& e)
{
    return e.Unit == 1;
}

int AlarmDecimals(int index, const AlarmEntry& e)
{
    if (e.ValueKind == 0)
        return 0;
    if (IsUserInputAlarm(index) || (IsAfrAlarm(index) && AlarmInAlternativeUnit(e)))
        return 2;
    return 1;
}

float AlarmStep(int index, const AlarmEntry& e, float rpmStep)
{
    if (e.ValueKind == 0)
        return index == kAlarmRpm ? rpmStep : 1.0f;
    if (IsUserInputAlarm(index))
        return 0.02f;
    if (IsAfrAlarm(index) && AlarmInAlternativeUnit(e))
        return 0.01f;
    return 0.1f;
}

int AlarmShownInt(int index, const AlarmEntry& e, int value)
{
    if (index == kAlarmEgt && AlarmInAlternativeUnit(e))
        return ConvertTemperatureUnit(value, 1);
    return value;
}

// Unit 1 changes nothing for alarms outside boost and AFR, because ConvertAlarmUnit hands their
// value back as it is.
float AlarmShownFloat(int index, const AlarmEntry& e, float value)
{
    return AlarmInAlternativeUnit(e) ? ConvertAlarmUnit(value, 1, index) : value;
}

std::string FormatAlarmValue(int index, const AlarmEntry& e)
{
    if (e.ValueKind == 0)
        return FormatText("%d", AlarmShownInt(index, e, e.IntThreshold));
    // Converted before rounding to the shown decimals: an AFR threshold of 14.7 with unit 1 gives
    // "1.00".
    const double v = AlarmShownFloat(index, e, e.FloatThreshold);
    return AlarmDecimals(index, e) == 2 ? FormatText("%0.2f", v) : FormatText("%0.1f", v);
}

std::string FormatAlarmThreshold(int index, const AlarmEntry& e)
{
    std::string text = FormatAlarmValue(index, e);
    const bool alt = AlarmInAlternativeUnit(e);
    std::string_view unit;
    switch (index)
    {
    case kAlarmEgt:
        unit = alt ? res::LoadString(3297) : res::LoadString(3296);
        break;
    case kAlarmBoost:
        unit = alt ? res::LoadString(3299) : res::LoadString(3298);
        break;
    case kAlarmTps:
        unit = res::LoadString(3300);
        break;
    case kAlarmRpm:
        unit = res::LoadString(3306);
        break;
    case kAlarmAfrLean:
    case kAlarmAfrRich:
        unit = alt ? res::LoadString(3308) : res::LoadString(3307);
        break;
    case kAlarmUser1High:
    case kAlarmUser1Low:
        unit = res::LoadString(3301);
        break;
    default:
        break;
    }
    text += ' ';
    text += unit;
    return text;
}

int StoreAlarmThreshold(int index, AlarmEntry& e, std::string_view text)
{
    const bool alt = AlarmInAlternativeUnit(e);
    if (e.ValueKind == 0)
    {
        int v = TextToInt(text);
        if (index == kAlarmEgt && alt)
        {
            // 212 F gives 180 / 1.8 + 0.5 = 100.5, cut to 100 C. The sum is done in double, so the
            // subtraction cannot overflow an int.
            const double c = (static_cast<double>(v) - 32.0) / 1.8 + 0.5;
            // Saturates instead of overflowing for absurd input; clamped to the range below.
            v = static_cast<int>(std::clamp(std::trunc(c), -2.0e9, 2.0e9));
        }
        // std::clamp is undefined when its lower bound exceeds the upper, so the limits are put in
        // order first.
        v = std::clamp(v, std::min(e.IntMin, e.IntMax), std::max(e.IntMin, e.IntMax));
        const int changed = v != e.IntThreshold ? 1 : 0;
        if (changed)
            e.Changed = 1;
        e.IntThreshold = v;
        return changed;
    }
    double d = TextToDouble(text);
    // A NaN would pass through every clamp below. The 0 put in its place is still clamped, so an
    // alarm with the range 9.6 to 21.1 stores 9.6.
    if (!std::isfinite(d))
        d = 0.0;
    // Converting a double beyond the float range is undefined, hence the limit just inside it.
    // Should the unit conversion then reach infinity, the clamp to the alarm's range brings it
    // back.
    float v = static_cast<float>(std::clamp(d, -3.0e38, 3.0e38));
    if (alt)
    {
        if (index == kAlarmBoost)
            v = v / 0.069f;
        else if (IsAfrAlarm(index))
            v = v * 14.7f;
    }
    v = std::clamp(v, std::min(e.FloatMin, e.FloatMax), std::max(e.FloatMin, e.FloatMax));
    // The comparison is exact, so text that was rounded for display can count as a change: 16.5
    // shows as "1.12" in lambda, and storing that text gives 1.12 * 14.7 = 16.464.
    const int changed = v != e.FloatThreshold ? 1 : 0;
    if (changed)
        e.Changed = 1;
    e.FloatThreshold = v;
    return changed;
}

std::vector<unsigned> AlarmUnitChoices(int index)
{
    // For EGT and AFR the first id is the text for Unit 0 and the second the one for Unit 1, in
    // line with FormatAlarmThreshold.
    switch (index)
    {
    case kAlarmEgt:
        return {res::StringId(3296), res::StringId(3297)};
    case kAlarmBoost:
        return {res::StringId(3302), res::StringId(3303)};
    case kAlarmTps:
        return {res::StringId(3305)};
    case kAlarmRpm:
        return {res::StringId(3306)};
    case kAlarmAfrLean:
    case kAlarmAfrRich:
        return {res::StringId(3307), res::StringId(3308)};
    case kAlarmUser1High:
    case kAlarmUser1Low:
        return {res::StringId(3309)};
    default:
        return {};
    }
}

AlarmRuleCheck CheckAlarmRules(const AlarmTable& t, const AlarmCapabilities& caps, int descending)
{
    AlarmRuleCheck r;
    // The AFR pair is checked whatever the capabilities are. The first failing pair ends the
    // check, so one message is reported at a time.
    const PairResult afr = CheckPair(t[kAlarmAfrLean], t[kAlarmAfrRich], false);
    if (afr.singleFails || afr.multipleFails)
    {
        r.ok = 0;
        r.messageId = afr.singleFails ? res::StringId(2532) : res::StringId(2533);
        return r;
    }
    if (caps.duration)
    {
        // The duration flag also stands for the low user-input-1 alarm: both start with firmware
        // 12, and before that the pair is incomplete.
        const PairResult u1 = CheckPair(t[kAlarmUser1High], t[kAlarmUser1Low], false);
        if (u1.singleFails || u1.multipleFails)
        {
            r.ok = 0;
            r.messageId = u1.singleFails ? res::StringId(2534) : res::StringId(2535);
            r.inputNameId = res::StringId(3184);
            return r;
        }
    }
    if (caps.user2)
    {
        // The one pair whose direction the caller chooses. The default thresholds, both 5.0 and
        // single, pass when ascending but fail when descending, where equality is not enough.
        const PairResult u2 = CheckPair(t[kAlarmUser2High], t[kAlarmUser2Low], descending != 0);
        if (u2.singleFails || u2.multipleFails)
        {
            r.ok = 0;
            r.messageId = u2.singleFails ? res::StringId(2534) : res::StringId(2535);
            r.inputNameId = res::StringId(3185);
            return r;
        }
    }
    return r;
}

int ClampAlarmDuration(int seconds)
{
    return std::clamp(seconds, 0, kAlarmDurationMax);
}
