/*
 * Decides whether a visual should flash: limits come from a record, a value is tested against
 * them, and the time of the last hit keeps the flash going.
 */
#include "display/VisualWarnings.h"

#include "logdata/FileStructRenderDetail.h"

bool CVisualWarnings::Test(float value)
{
    const float h = value + 0.005f;
    const float l = value - 0.005f;
    lastLow = l;
    lastHigh = h;
    // The band is already recorded here, so lastLow and lastHigh follow the value even while
    // warnings are suppressed or no mode is set.
    if (suppressed != 0 || modeBits == 0)
        return false;
    if ((modeBits & kWarnInsideBand) && h >= highLimit && l < lowLimit)
        return true;
    if ((modeBits & kWarnOutside) && (h >= highLimit || l < lowLimit))
        return true;
    if ((modeBits & kWarnAbove) && h >= highLimit)
        return true;
    if ((modeBits & kWarnBelow) && l < lowLimit)
        return true;
    return false;
}

int CVisualWarnings::LoadFromRecord(const CFileStruct_RenderDetailRecord* record)
{
    modeBits = 0;
    WarningRangeItem item;
    if (!record || record->WarningItemCount() == 0 || !record->GetWarningItem(0, &item))
        return 0;
    // A mode above 15 leaves modeBits at 0, yet the limits are still taken and the result is 1.
    if (item.mode <= 15)
        modeBits = item.mode;
    lowLimit = item.lower;
    highLimit = item.upper;
    return 1;
}

bool UpdateWarningFlash(CVisualWarnings& warnings, WarningFlashTimes& times, bool hasValue,
                        float value, std::uint32_t now, std::int64_t flashTimeMs, int flashPhase)
{
    if (hasValue && warnings.Test(value))
        times.lastMet = now;
    times.lastTested = now;
    bool recent = false;
    // This guard keeps the unsigned subtraction from wrapping. With a flash time of 3000 and a hit
    // at 10000, tick 12500 is recent and tick 13000 is not.
    if (now >= times.lastMet)
    {
        times.elapsed = now - times.lastMet;
        recent = static_cast<std::int64_t>(times.elapsed) < flashTimeMs;
    }
    return flashPhase == 1 && recent && warnings.suppressed == 0;
}
