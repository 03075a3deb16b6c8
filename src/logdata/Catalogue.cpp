/*
 * Turns the numeric codes of the log format into names, units, ranges and defaults through
 * constant tables, short switches and string-table lookups. Table lookups first pass the code
 * through an index helper or a range check, so an unknown code lands on the last row or gets an
 * early answer instead of reading past the table. Small byte helpers read and write little-endian
 * fields in raw record buffers; the marker count and the ReMap functions are built on them. The
 * functions keep no state between calls, so they can be called in any order.
 */
#include "logdata/Catalogue.h"

#include "logdata/FileStructHierarchy.h"
#include "logdata/FileStructScreen.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "common/Utf.h"
#include "res/StringTable.h"

namespace
{
// ---- little-endian fields ----
std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at)
{
    // Putting the value together byte by byte works at any alignment and on any host byte order.
    // There is no bounds check here: callers must make sure that at + 4 does not exceed the span's
    // size. The bytes 30 01 00 00 (hex) give 0x130, which is 304.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

float ReadF32(std::span<const std::uint8_t> b, std::size_t at)
{
    // The bits are reinterpreted, not converted: 0x40A00000 becomes 5.0f.
    return std::bit_cast<float>(ReadU32(b, at));
}

void WriteU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    b[at + 2] = static_cast<std::uint8_t>(v >> 16);
    b[at + 3] = static_cast<std::uint8_t>(v >> 24);
}

void WriteF32(std::span<std::uint8_t> b, std::size_t at, float v)
{
    WriteU32(b, at, std::bit_cast<std::uint32_t>(v));
}

// Writes at most maxChars UTF-16 units of text and a terminator at offset `at`.
void WriteUtf16(std::span<std::uint8_t> b, std::size_t at, std::string_view text,
                std::size_t maxChars)
{
    // The limit counts UTF-16 units, not the UTF-8 bytes of the input. The buffer must have room
    // for 2 * (maxChars + 1) bytes from `at`: the ReMap short name with 20 units fills bytes 20 to
    // 61, just up to the long name at 62, and the long name with 120 units ends exactly at 304.
    const std::u16string u = Utf8ToUtf16(text);
    const std::size_t n = u.size() < maxChars ? u.size() : maxChars;
    for (std::size_t i = 0; i < n; ++i)
    {
        b[at + 2 * i] = static_cast<std::uint8_t>(u[i]);
        b[at + 2 * i + 1] = static_cast<std::uint8_t>(u[i] >> 8);
    }
    // The terminator follows the last unit written; bytes after it in the field keep their old
    // content.
    b[at + 2 * n] = 0;
    b[at + 2 * n + 1] = 0;
}

bool IsReMap(std::span<const std::uint8_t> b)
{
    // The length test must come first, because it makes the read of the size field legal. A size
    // field above 304 is accepted here.
    return b.size() >= kReMapFixedSize && ReadU32(b, 0) >= kReMapFixedSize;
}

template <typename T>
T Clamp(T v, T hi)
{
    return v > hi ? hi : v;
}

// ---- device types ----
struct DeviceTypeInfo
{
    int modelCode;
    int channels;
};

// The row number is the device type. A model code of -1 marks a type without one and occurs in
// several rows; the other model codes occur once, so they can be searched backwards. Row 10 shows
// that a type can have a channel and still no model code.
constexpr DeviceTypeInfo kDeviceTypes[17] = {
    {-1, 0}, {1, 6},  {0, 6}, {3, 1}, {6, 7},  {-1, 0}, {-1, 0}, {4, 0},  {5, 0},
    {-3, 8}, {-1, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {-1, 0},
};

int DeviceTypeIndex(int type)
{
    // Everything outside 0-16 shares row 16, so the result is a valid index into kDeviceTypes and
    // a valid offset into the name strings.
    return type < 0 || type > 16 ? 16 : type;
}

// 5-character codes of the model codes 0-12 (empty: none).
constexpr std::string_view kModelCodeNames[13] = {
    "Rq7  ", "Rq7v1", "     ", "Rq8  ", "RChip", "Borex", "Rq7U2",
    "Hv5Tc", "Rq9  ", "R8CAN", "",      "",      "",
};

int KindIndex(int kind)
{
    return kind < 0 || kind > 46 ? 46 : kind;
}

int UnitIndex(int code)
{
    return code < 0 || code > 15 ? 15 : code;
}

// ---- units ----
struct UnitInfo
{
    int decimals;
    bool hasRange;
    float minimum;
    float maximum[4]; // per variant 0-3
    float minimum2;   // the minimum of variant 2 (inHg and mmHg go to 0 .. 0)
};

// These are the limits of unit 1 divided by 14.7: 9 / 14.7 = 0.6122 and 21 / 14.7 = 1.4286. Both
// rows therefore span the same mixtures, and a change to one belongs in the other as well.
constexpr float kLambdaMin = 0.6122449f;
constexpr float kLambdaMax = 1.4285715f;

// The row number is the unit code. Rows 6 and 7 hold only the pressure side, from 0 up; their
// vacuum side is in rows 8 and 9, which GetDefaultRange joins to them.
constexpr UnitInfo kUnits[16] = {
    {2, false, 0, {0, 0, 0, 0}, 0},
    {1, true, 9, {21, 21, 21, 21}, 9},
    {2, true, kLambdaMin, {kLambdaMax, kLambdaMax, kLambdaMax, kLambdaMax}, kLambdaMin},
    {0, true, 200, {1200, 1200, 1200, 1200}, 200},
    {0, true, 400, {2200, 2200, 2200, 2200}, 400},
    {0, true, 0, {8000, 12000, 20000, 20000}, 0},
    {1, true, 0, {36, 61, 150, 36}, 0},
    {2, true, 0, {2.5f, 4.2f, 10.5f, 2.5f}, 0},
    {1, true, -30, {0, 0, 0, 0}, 0},
    {0, true, -700, {0, 0, 0, 0}, 0},
    {2, true, 0, {5, 5, 5, 5}, 0},
    {0, true, 0, {100, 100, 100, 100}, 0},
    {0, true, 0, {100, 100, 100, 100}, 0},
    {0, true, 0, {350, 350, 350, 350}, 0},
    {2, true, 0, {500, 500, 500, 500}, 0},
    {2, true, 0, {5, 5, 5, 5}, 0},
};

// ---- ReMap presets ----
struct ReMapPreset
{
    int preset;
    float inputMin, inputMax, outputMin, outputMax;
};

// The preset number is also the offset of the long name in the string table, so it can't be
// renumbered freely; 6 to 11 are not used. No two rows share the same input range and output
// maximum, which is why FindReMapPreset can tell them apart without the output minimum.
constexpr ReMapPreset kReMapPresets[] = {
    {0, 0.5f, 4.5f, -14.7f, 35.3f}, {1, 0.5f, 4.5f, -14.7f, 60.3f}, {2, 0.5f, 4.5f, 0, 150},
    {3, 0.5f, 4.5f, -1, 2.5f},      {4, 0.5f, 4.5f, -1, 4},         {5, 0.5f, 4.5f, 0, 10},
    {12, 0, 5, 9.6f, 19.6f},        {13, 0, 5, 0.65f, 1.33f},       {14, 0, 5, 0, 20},
};

constexpr std::string_view kRunStateNames[5] = {"None", "Run", "Pause", "Shutdown", "AutoInitRun"};
// Stored one place up, because the states start at -1: state -1 is entry 0.
constexpr std::string_view kDeviceStateNames[3] = {"Hidden", "Disconnected (Off)", "Connected"};
} // namespace

// ---- date and time ----

void PackDateTime(const platform::SystemTime* time, PackedDateTime* packed)
{
    if (time == nullptr || packed == nullptr)
        return;
    packed->year = time->year;
    // Clamping comes before the cast to 8 bits. Cut first, a month of 256 would turn into 0 and
    // then into 1, instead of 12.
    packed->month =
        static_cast<std::uint8_t>(time->month == 0 ? 1 : Clamp<unsigned>(time->month, 12));
    packed->dayOfWeek = static_cast<std::uint8_t>(Clamp<unsigned>(time->dayOfWeek, 6));
    packed->day = static_cast<std::uint8_t>(Clamp<unsigned>(time->day, 31));
    packed->hour = static_cast<std::uint8_t>(Clamp<unsigned>(time->hour, 23));
    packed->minute = static_cast<std::uint8_t>(Clamp<unsigned>(time->minute, 59));
    packed->second = static_cast<std::uint8_t>(Clamp<unsigned>(time->second, 59));
    packed->milliseconds = static_cast<std::uint16_t>(Clamp<unsigned>(time->milliseconds, 999));
}

void UnpackDateTime(const PackedDateTime* packed, platform::SystemTime* time)
{
    if (packed == nullptr || time == nullptr)
        return;
    // The year is the one field copied without a limit, in both directions. An all-zero stamp
    // comes out with month 1, so packing the result again gives a stamp that IsDateTimeEmpty no
    // longer takes as empty; test the packed stamp before unpacking it.
    time->year = packed->year;
    time->month =
        static_cast<std::uint16_t>(packed->month == 0 ? 1 : Clamp<unsigned>(packed->month, 12));
    time->dayOfWeek = static_cast<std::uint16_t>(Clamp<unsigned>(packed->dayOfWeek, 6));
    time->day = static_cast<std::uint16_t>(Clamp<unsigned>(packed->day, 31));
    time->hour = static_cast<std::uint16_t>(Clamp<unsigned>(packed->hour, 23));
    time->minute = static_cast<std::uint16_t>(Clamp<unsigned>(packed->minute, 59));
    time->second = static_cast<std::uint16_t>(Clamp<unsigned>(packed->second, 59));
    time->milliseconds = static_cast<std::uint16_t>(Clamp<unsigned>(packed->milliseconds, 999));
}

int IsDateTimeEmpty(const PackedDateTime& p)
{
    return p.year == 0 && p.month == 0 && p.day == 0 && p.hour == 0 && p.minute == 0 &&
                   p.second == 0 && p.milliseconds == 0
               ? 1
               : 0;
}

// ---- markers ----

int CountMarkers(std::span<const std::uint8_t> fixedPart)
{
    constexpr std::size_t kFirstSlot = 14;
    constexpr int kSlots = 500;
    int n = 0;
    for (; n < kSlots; ++n)
    {
        // Slot n starts at byte 14 + 4n, so the last slot, 499, takes bytes 2010 to 2013.
        const std::size_t at = kFirstSlot + 4 * static_cast<std::size_t>(n);
        if (at + 4 > fixedPart.size())
            break;
        // The signed cast makes the stored bytes FF FF FF FF compare as -1. Counting stops at the
        // first such slot, so a marker behind a gap is not counted.
        if (static_cast<std::int32_t>(ReadU32(fixedPart, at)) == -1)
            break;
    }
    return n;
}

// ---- device types ----

int DeviceTypeToModelCode(int type)
{
    return kDeviceTypes[DeviceTypeIndex(type)].modelCode;
}

int ModelCodeToDeviceType(int modelCode)
{
    // Several rows hold -1, and the search below would return the first of them, type 0, instead
    // of the unknown type.
    if (modelCode == -1)
        return kDeviceTypeUnknown;
    for (int t = 0; t < static_cast<int>(std::size(kDeviceTypes)); ++t)
    {
        if (kDeviceTypes[t].modelCode == modelCode)
            return t;
    }
    return kDeviceTypeUnknown;
}

std::span<const std::string_view> DeviceModelCodeTable()
{
    return kModelCodeNames;
}

std::string_view GetModelCodeName(int modelCode)
{
    const std::span<const std::string_view> table = DeviceModelCodeTable();
    // The sign is tested before the cast, which would turn a negative code into a huge index.
    if (modelCode < 0 || static_cast<std::size_t>(modelCode) >= table.size())
        return {};
    // Model codes 10 to 12 have empty entries and give the same result as a code outside the
    // table. Model code 2 gives five blanks, which is not empty.
    return table[static_cast<std::size_t>(modelCode)];
}

std::string_view GetDeviceShortName(int type)
{
    // The names lie at consecutive string ids in device type order: type 4 reads 22924.
    return res::LoadString(res::StringIdBase(22920) + static_cast<unsigned>(DeviceTypeIndex(type)));
}

std::string_view GetDeviceLongName(int type)
{
    return res::LoadString(res::StringIdBase(22943) + static_cast<unsigned>(DeviceTypeIndex(type)));
}

int GetDeviceChannelCount(int type)
{
    return kDeviceTypes[DeviceTypeIndex(type)].channels;
}

bool IsLiveDeviceType(int type)
{
    // The list can't be derived from the channel counts: types 9 and 10 have channels in
    // kDeviceTypes but are not in it.
    return (type >= 1 && type <= 4) || (type >= 11 && type <= 15);
}

// ---- parameter kinds ----

std::string_view GetParameterShortName(int kind)
{
    // Four blocks of 47 strings follow each other without a gap: short names from 22969, long
    // names from 23016, then the two unit texts from 23063 and 23110. The unit labels start right
    // behind them at 23157, so a block can't grow without moving the next.
    return res::LoadString(res::StringIdBase(22969) + static_cast<unsigned>(KindIndex(kind)));
}

std::string_view GetParameterLongName(int kind)
{
    return res::LoadString(res::StringIdBase(23016) + static_cast<unsigned>(KindIndex(kind)));
}

std::string_view GetParameterUnitName(int kind, int metric)
{
    const unsigned base = metric ? res::StringIdBase(23110) : res::StringIdBase(23063);
    return res::LoadString(base + static_cast<unsigned>(KindIndex(kind)));
}

int GetDefaultUnitCode(int metric, int kind)
{
    switch (kind)
    {
    case 2:
        return metric ? 2 : 1;
    case 3:
        return 5;
    case 4:
        return metric ? 7 : 6;
    case 5:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        // Kinds 10 to 17 share this answer with kind 5.
        return metric ? 3 : 4;
    case 6:
        return 11;
    case 7:
        return 10;
    default:
        // Kind 8 ends here too: it has default decimals in GetDefaultDecimals but no unit code.
        return 0;
    }
}

int GetDefaultDecimals(int kind, int& decimalsPositive, int& decimalsNegative, int metric)
{
    int d = 0;
    switch (kind)
    {
    case 2:
    case 4:
        d = metric ? 2 : 1;
        break;
    case 7:
    case 8:
        d = 2;
        break;
    case 3:
    case 5:
    case 6:
        d = 0;
        break;
    default:
        if (kind >= 10 && kind <= 17)
        {
            d = 0;
            break;
        }
        // Leaves before the assignments below, so the caller's own values stay in both outputs.
        return 0;
    }
    decimalsPositive = d;
    decimalsNegative = d;
    return 1;
}

// ---- units ----

std::string_view GetUnitLabel(int code)
{
    return res::LoadString(res::StringIdBase(23157) + static_cast<unsigned>(UnitIndex(code)));
}

void FormatUnitLabel(std::string& out, int code)
{
    out.assign(GetUnitLabel(code));
    // The vacuum unit is two codes above its pressure unit, 6 with 8 and 7 with 9, the same pairs
    // as in GetDefaultRange.
    if (code == 6)
    {
        out += '/';
        out += GetUnitLabel(8);
    }
    else if (code == 7)
    {
        out += '/';
        out += GetUnitLabel(9);
    }
}

int GetUnitDecimals(int code, int& decimalsPositive, int& decimalsNegative)
{
    const int d = kUnits[UnitIndex(code)].decimals;
    decimalsPositive = d;
    decimalsNegative = d;
    return 1;
}

int GetUnitRange(float& maximum, int variant, float& minimum, int code)
{
    if (code >= 15)
    {
        minimum = 0;
        maximum = 5;
        return 0;
    }
    if (code <= 0)
        return 1;
    // The two early returns leave only codes 1 to 14, so the table can be indexed directly.
    const UnitInfo& u = kUnits[code];
    const int v = variant >= 0 && variant <= 3 ? variant : 0;
    minimum = v == 2 ? u.minimum2 : u.minimum;
    maximum = u.maximum[v];
    return 1;
}

int GetDefaultRange(float& maximum, int variant, int code, float& minimum)
{
    // Handled here because GetUnitRange would leave the outputs unset and still report 1 for these
    // codes.
    if (code <= 0)
    {
        minimum = 0;
        maximum = 5;
        return 0;
    }
    int result = GetUnitRange(maximum, variant, minimum, code);
    if (code == 6 || code == 7)
    {
        float vacuumMax = 0;
        float vacuumMin = 0;
        result &= GetUnitRange(vacuumMax, variant, vacuumMin, code == 6 ? 8 : 9);
        // Only the lower end is replaced, and it is counted in the vacuum unit. Code 6 with
        // variant 0 gives -30 .. 36, and code 7 with variant 1 gives -700 .. 4.2. Variant 2 has a
        // vacuum minimum of 0, so code 6 then runs 0 .. 150.
        minimum = vacuumMin;
    }
    return result;
}

int ToggleUnitSystem(int& code)
{
    switch (code)
    {
    case 1:
    case 2:
        // Subtracting from the sum of the pair swaps its two codes: 3 - 1 = 2 and 3 - 2 = 1. The
        // other pairs add up to 7, 13 and 17, so toggling twice restores the code.
        code = 3 - code;
        return 1;
    case 3:
    case 4:
        code = 7 - code;
        return 1;
    case 6:
    case 7:
        code = 13 - code;
        return 1;
    case 8:
    case 9:
        code = 17 - code;
        return 1;
    default:
        return 0;
    }
}

int PickUnitForMaximum(float maximum)
{
    // The limits are tested in rising order and include their own value: 5 gives unit 10, 5.1
    // gives 11 and 2200 still gives 4. A NaN fails every comparison and ends at 5.
    if (maximum < 0)
        return 6;
    if (maximum <= 5)
        return 10;
    if (maximum <= 100)
        return 11;
    if (maximum <= 2200)
        return 4;
    return 5;
}

// ---- RPM scaling ----

float RpmScaleFactorForCylinders(float cylinders)
{
    if (!std::isfinite(cylinders) || cylinders <= 0)
        cylinders = 1.0f;
    // Eight cylinders give 1 / 4 = 0.25. The fallback of one cylinder gives 2, the same value that
    // replaces an overflowing quotient.
    const float factor = 1.0f / (cylinders * 0.5f);
    // A vanishing cylinder count would overflow the quotient.
    return std::isfinite(factor) ? factor : 2.0f;
}

float CylindersForRpmScaleFactor(float scaleFactor)
{
    if (!std::isfinite(scaleFactor) || scaleFactor <= 0)
        return 0.0f;
    // Inverts the formula above: 0.25 gives 8 again. A tiny positive factor can overflow the
    // division, which then counts as unknown.
    const float cylinders = 2.0f / scaleFactor;
    return std::isfinite(cylinders) ? cylinders : 0.0f;
}

// ---- ReMap presets and conversion flags ----

int GetReMapPreset(int preset, std::span<std::uint8_t> remap)
{
    if (!IsReMap(remap))
        return 0;
    for (const ReMapPreset& p : kReMapPresets)
    {
        if (p.preset != preset)
            continue;
        // The size field is not written; it must already hold at least 304 or the check above
        // refuses the buffer.
        WriteUtf16(remap, kReMapShortNameOffset, res::LoadString(2768), 20);
        WriteUtf16(remap, kReMapLongNameOffset,
                   res::LoadString(res::StringIdBase(22501) + static_cast<unsigned>(preset)), 120);
        WriteF32(remap, kReMapInputMinOffset, p.inputMin);
        WriteF32(remap, kReMapOutputMinOffset, p.outputMin);
        WriteF32(remap, kReMapInputMaxOffset, p.inputMax);
        WriteF32(remap, kReMapOutputMaxOffset, p.outputMax);
        return 1;
    }
    return 0;
}

int FindReMapPreset(std::span<const std::uint8_t> remap)
{
    if (!IsReMap(remap))
        return -1;
    for (const ReMapPreset& p : kReMapPresets)
    {
        std::uint8_t candidate[kReMapFixedSize] = {};
        // GetReMapPreset refuses a buffer without a size field, so it is set first. The comparison
        // includes this field as well: a record whose size field is larger than 304 passes the
        // check above but matches no preset.
        WriteU32(candidate, 0, static_cast<std::uint32_t>(kReMapFixedSize));
        GetReMapPreset(p.preset, candidate);
        if (ReMapEqualsIgnoringOutputMin(candidate, remap))
            return p.preset;
    }
    return -1;
}

bool ReMapEqualsIgnoringOutputMin(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // Twenty bytes hold the size field and the four floats; the names behind them are not read.
    if (a.size() < 20 || b.size() < 20)
        return false;
    return ReadU32(a, 0) == ReadU32(b, 0) &&
           ReadF32(a, kReMapInputMinOffset) == ReadF32(b, kReMapInputMinOffset) &&
           ReadF32(a, kReMapInputMaxOffset) == ReadF32(b, kReMapInputMaxOffset) &&
           ReadF32(a, kReMapOutputMaxOffset) == ReadF32(b, kReMapOutputMaxOffset);
}

bool ReMapEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return ReMapEqualsIgnoringOutputMin(a, b) &&
           ReadF32(a, kReMapOutputMinOffset) == ReadF32(b, kReMapOutputMinOffset);
}

int DecodeConversionFlags(std::uint32_t flags, std::uint32_t& mode, std::uint32_t& option)
{
    mode = 0;
    for (const std::uint32_t bit : {0x1u, 0x2u, 0x4u, 0x800000u})
    {
        // A later bit replaces an earlier one, so flags 0x5 give mode 4.
        if (flags & bit)
            mode = bit;
    }
    option = 0;
    // Runs from bit 3 (8) up to bit 12 (4096), and the last hit wins: flags 0x18 give option 0x10.
    for (std::uint32_t bit = 8; bit <= 4096; bit <<= 1)
    {
        if (flags & bit)
            option = bit;
    }
    return 1;
}

// ---- type names ----

// The record, screen and control type names are the tables of the record classes.
std::string_view GetRecordTypeName(int code)
{
    return RecordTypeNameTable[code < 0 || code > 24 ? 24 : code];
}

std::string_view GetScreenTypeName(int type)
{
    return ScreenTypeNameTable[type < 0 || type > 6 ? 6 : type];
}

std::string_view GetVisCtrlTypeName(int type)
{
    return VisCtrlTypeName(type);
}

std::string_view GetDeviceRunStateName(int state)
{
    return state >= 0 && state <= 4 ? kRunStateNames[state] : std::string_view{};
}

std::string_view GetDeviceStateName(int state)
{
    // The shift by one maps the states -1 to 1 onto the entries 0 to 2.
    return state >= -1 && state <= 1 ? kDeviceStateNames[state + 1] : std::string_view{};
}
