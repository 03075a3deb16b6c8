/*
 * Writes device settings into the render detail of a control and turns device alarm entries into
 * warning limits. ApplySettingToRenderDetail reads an untyped value according to its kind and
 * hands ranges to SetUnlockedRange and units to SetRenderDetailUnit; a write that would change
 * nothing is skipped and reported as 0. For the unit kinds the caller passes in a conversion
 * option of the sort UnitOptionForKind yields. Alarm entries take a separate path through
 * ApplyAlarmEntryToWarnings, one call per entry, where a later active entry merges with the
 * warning item an earlier one stored.
 */
#include "display/ControlSettings.h"

#include <cstring>
#include <string>

#include "common/Utf.h"
#include "device/AlarmTable.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructRenderDetail.h"

namespace
{
constexpr std::uint8_t kLockMinimum = 0x1;
constexpr std::uint8_t kLockMaximum = 0x2;
constexpr int kUnitVariantNoVacuum = 2;

// Copies the bytes instead of casting the pointer, so the value needs no alignment. The index
// counts 4-byte elements: index 1 reads bytes 4 to 7. Nothing here checks the length, so the
// caller must supply enough bytes.
float FloatAt(const void* value, int index)
{
    float f = 0.0f;
    std::memcpy(&f, static_cast<const std::uint8_t*>(value) + 4 * index, sizeof f);
    return f;
}

std::int32_t IntAt(const void* value, int index)
{
    std::int32_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(value) + 4 * index, sizeof v);
    return v;
}

// The two alarm entries that together form a band (lean/rich, high/low); -1 for the others.
int PairPartner(int entry)
{
    switch (entry)
    {
    // The +1 and -1 rely on the two enumerators of a pair being adjacent, with the first of the
    // pair listed here. Renumbering the alarm entries would pair the wrong ones.
    case kAlarmAfrLean:
    case kAlarmUser1High:
    case kAlarmUser2High:
        return entry + 1;
    case kAlarmAfrRich:
    case kAlarmUser1Low:
    case kAlarmUser2Low:
        return entry - 1;
    default:
        return -1;
    }
}
} // namespace

int ControlSettingValueSize(int kind)
{
    // These sizes must stay in step with the reads in ApplySettingToRenderDetail: one float, one
    // byte, or two 4-byte elements.
    switch (kind)
    {
    case kSettingScaleFactor:
        return 4;
    case kSettingDecimalsPositive:
    case kSettingDecimalsNegative:
        return 1;
    case kSettingRange:
    case kSettingUnit:
    case kSettingUnitAlt:
    case kSettingUnitAndRange:
    case kSettingUnitAndRangeAlt:
        return 8;
    default:
        return 0;
    }
}

std::int32_t UnitOptionForKind(int parameterKind, int unitCode, int variant)
{
    // A unit code has a meaning only together with the parameter kind: code 7 asks for PSI to bar
    // under kind 4, but for bar to mmHg under kind 7.
    switch (parameterKind)
    {
    case 2:
        return unitCode == 2 ? kOptionAfrToLambda : 0;
    case 4:
        return unitCode == 7 ? kOptionPsiToBar : 0;
    case 5:
        return unitCode == 4 ? kOptionCelsiusToFahrenheit : 0;
    case 7:
        // Tested before the unit code, so this variant gets no option even with unit code 6 or 7.
        if (variant == kUnitVariantNoVacuum)
            return 0;
        if (unitCode == 6)
            return kOptionPsiToInHg;
        if (unitCode == 7)
            return kOptionBarToMmHg;
        return 0;
    default:
        return 0;
    }
}

std::int32_t WithScaleModeBit(std::int32_t flags)
{
    std::uint32_t mode = 0;
    std::uint32_t option = 0;
    DecodeConversionFlags(static_cast<std::uint32_t>(flags), mode, option);
    return mode == 0 ? (flags | kConversionModeScale) : flags;
}

int SetUnlockedRange(CFileStruct_RenderDetailRecord* detail, float minimum, float maximum)
{
    // A missing detail and a detail without a range end the same way, with 0 and nothing written.
    CFileStruct_RangeRecord* range = detail ? detail->Range() : nullptr;
    if (!range)
        return 0;
    const std::uint8_t locks = detail->RangeLockBits();
    int changed = 0;
    // Each bound is guarded on its own. With lock bits 0x1, a stored range of 0 to 100 and new
    // values 10 and 80, the minimum stays 0, the maximum becomes 80 and the result is 1.
    if (!(locks & kLockMinimum) && range->Min() != minimum)
    {
        range->SetMin(minimum);
        changed = 1;
    }
    if (!(locks & kLockMaximum) && range->Max() != maximum)
    {
        range->SetMax(maximum);
        changed = 1;
    }
    return changed;
}

int SetRenderDetailUnit(CFileStruct_RenderDetailRecord* detail, int unitCode,
                        std::int32_t conversionFlags)
{
    if (!detail)
        return 0;
    const std::int32_t flags = WithScaleModeBit(conversionFlags);
    // Both sides get the mode bit before they are compared. Without that, a detail stored with no
    // mode would count as different and have its name and decimals rewritten although it already
    // shows this unit.
    if (detail->UnitCode() == unitCode && WithScaleModeBit(detail->ConversionFlags()) == flags)
        return 0;
    std::string label;
    FormatUnitLabel(label, unitCode);
    detail->SetUnitName(Utf8ToUtf16(label));
    detail->SetConversionFlags(flags);
    detail->SetUnitCode(unitCode);
    int positive = 0;
    int negative = 0;
    // The decimals follow from the unit and replace whatever was stored, so a decimals setting
    // meant to last has to be applied after the unit setting.
    GetUnitDecimals(unitCode, positive, negative);
    detail->SetDecimalsNegative(static_cast<std::int8_t>(negative));
    detail->SetDecimalsPositive(static_cast<std::int8_t>(positive));
    return 1;
}

int ApplySettingToRenderDetail(CFileStruct_RenderDetailRecord* detail, int kind, const void* value,
                               std::int32_t unitOption)
{
    if (!detail || !value)
        return 0;
    switch (kind)
    {
    case kSettingScaleFactor:
    {
        const float factor = FloatAt(value, 0);
        if (detail->ScaleFactor() == factor)
            return 0;
        detail->SetScaleFactor(factor);
        return 1;
    }
    case kSettingDecimalsPositive:
    case kSettingDecimalsNegative:
    {
        // The byte is read as signed, so 0xFF is stored as -1.
        const auto decimals = static_cast<std::int8_t>(*static_cast<const std::uint8_t*>(value));
        const bool positive = kind == kSettingDecimalsPositive;
        if ((positive ? detail->DecimalsPositive() : detail->DecimalsNegative()) == decimals)
            return 0;
        if (positive)
            detail->SetDecimalsPositive(decimals);
        else
            detail->SetDecimalsNegative(decimals);
        return 1;
    }
    case kSettingRange:
        return SetUnlockedRange(detail, FloatAt(value, 0), FloatAt(value, 1));
    case kSettingUnit:
    case kSettingUnitAlt:
    case kSettingUnitAndRange:
    case kSettingUnitAndRangeAlt:
    {
        const std::int32_t unitCode = IntAt(value, 0);
        const std::int32_t variant = IntAt(value, 1);
        // When unit and flags already match, the call ends here, so the stored range is left alone
        // even for the kinds that carry a default range.
        if (!SetRenderDetailUnit(detail, unitCode, unitOption))
            return 0;
        if (kind == kSettingUnitAndRange || kind == kSettingUnitAndRangeAlt)
        {
            float minimum = 0.0f;
            float maximum = 0.0f;
            // This call takes the maximum first and the minimum last. The result of the range
            // write is not needed, because the unit change alone already makes the return value 1.
            GetDefaultRange(maximum, variant, unitCode, minimum);
            SetUnlockedRange(detail, minimum, maximum);
        }
        return 1;
    }
    default:
        return 0;
    }
}

int AlarmParameterKind(int entry)
{
    // Both entries of a pair give the same kind, so they concern the same signal. Of the kinds
    // returned here, 2, 4, 5 and 7 can have a unit option in UnitOptionForKind; 3, 6 and 8 get
    // none.
    switch (entry)
    {
    case kAlarmEgt:
        return 5;
    case kAlarmBoost:
        return 4;
    case kAlarmTps:
        return 6;
    case kAlarmRpm:
        return 3;
    case kAlarmAfrLean:
    case kAlarmAfrRich:
        return 2;
    case kAlarmUser1High:
    case kAlarmUser1Low:
        return 7;
    case kAlarmUser2High:
    case kAlarmUser2Low:
        return 8;
    default:
        return 0;
    }
}

void ApplyAlarmEntryToWarnings(const AlarmEntry* table, int count, int entry, bool firstMeeting,
                               CVisualWarnings& warnings, CFileStruct_RenderDetailRecord* detail)
{
    // This check comes before the clearing, so a bad table or index leaves the earlier warnings
    // standing even on a first meeting.
    if (!table || entry < 0 || entry >= count)
        return;
    if (firstMeeting)
    {
        // Only the mode bits are reset; the two limits keep their old numbers until an active
        // entry overwrites them.
        warnings.modeBits = 0;
        if (detail)
            detail->ClearWarningItems();
    }
    const AlarmEntry& alarm = table[entry];
    if (!alarm.Active)
        return;
    const float threshold =
        alarm.ValueKind == 1 ? alarm.FloatThreshold : static_cast<float>(alarm.IntThreshold);
    const bool above = alarm.Above != 0;
    // These are the values for a single limit. If the detail already holds an item, the mode bits
    // are set again further down to cover both limits.
    if (above)
    {
        warnings.modeBits = kWarnAbove;
        warnings.highLimit = threshold;
    }
    else
    {
        warnings.modeBits = kWarnBelow;
        warnings.lowLimit = threshold;
    }
    if (!detail)
        return;

    WarningRangeItem item;
    // With no stored item, or one that can't be read, the item starts with this limit alone and
    // the other side at 0.
    if (detail->WarningItemCount() == 0 || !detail->GetWarningItem(0, &item))
    {
        item = WarningRangeItem{};
        item.lower = above ? 0.0f : threshold;
        item.upper = above ? threshold : 0.0f;
        item.mode = above ? kWarnAbove : kWarnBelow;
    }
    else
    {
        // A second alarm on the same signal: the two limits form a range.
        if (above)
            item.upper = threshold;
        else
            item.lower = threshold;
        // Both entries of the pair must have Multiple set to form a band. With limits 11 and 15
        // and both flags set the mode is kWarnInsideBand; if one flag is missing, or the entry has
        // no partner in the table, it is kWarnOutside.
        const int partner = PairPartner(entry);
        const bool band =
            partner >= 0 && partner < count && alarm.Multiple != 0 && table[partner].Multiple != 0;
        item.mode = band ? kWarnInsideBand : kWarnOutside;
        warnings.modeBits = item.mode;
    }
    std::uint8_t bytes[WarningRangeItem::kSize] = {};
    // Set before ToBytes, so that the bytes are made from an item that already has the size of
    // this layout.
    item.size = WarningRangeItem::kSize;
    item.ToBytes(bytes);
    // The one item replaces whatever was stored, in the 24-byte layout.
    detail->ClearWarningItems();
    detail->SetWarningItemSize(WarningRangeItem::kSize);
    detail->SetWarningItems(bytes, 1);
}
