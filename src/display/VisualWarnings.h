#pragma once
// The warning range of a visual and its test, and the flash timing that keeps a visual flashing
// for a while after its value last met the warning condition.
#include <cstdint>

class CFileStruct_RenderDetailRecord;

enum WarningModeBits : std::uint32_t
{
    kWarnAbove = 1,
    kWarnBelow = 2,
    kWarnOutside = 4,
    kWarnInsideBand = 8,
};

class CVisualWarnings
{
public:
    CVisualWarnings() = default;
    CVisualWarnings(const CVisualWarnings&) = default;
    CVisualWarnings& operator=(const CVisualWarnings&) = default;
    virtual ~CVisualWarnings() = default;

    // Whether the value meets the warning condition (a band of 0.005 either side of the value
    // is compared against the limits). Records the band. Never true while suppressed.
    bool Test(float value);
    // Mode 0, then mode and limits from the record's first warning item (a mode above 15 is not
    // taken). Later items play no part. 1 when an item was taken.
    int LoadFromRecord(const CFileStruct_RenderDetailRecord* record);

    std::uint32_t modeBits = 0;
    std::int32_t suppressed = 0; // 0 = warnings active
    float lowLimit = 0.0f;
    float highLimit = 0.0f;
    float lastLow = 0.0f;  // last tested value - 0.005
    float lastHigh = 0.0f; // last tested value + 0.005
};

// The timing part of the flash test: when the condition was last met and last tested.
struct WarningFlashTimes
{
    std::uint32_t lastMet = 0;
    std::uint32_t lastTested = 0;
    std::uint32_t elapsed = 0;
};

// One flash test at tick `now`: a value that exists and meets the condition marks the time;
// the condition is recent for flashTimeMs after it was last met (a tick count below the last
// met time counts as not recent). True when the flash phase is 1, the condition is recent and
// the warnings are not suppressed.
bool UpdateWarningFlash(CVisualWarnings& warnings, WarningFlashTimes& times, bool hasValue,
                        float value, std::uint32_t now, std::int64_t flashTimeMs, int flashPhase);
