/*
 * Turns a user-input-2 sensor preset into the 1024-entry table a device stores, and turns such a
 * table back into values. A preset selects a sensor curve, whose 16-bit values are split into low
 * bytes and, per page, a short list of runs that share a high byte. If a page needs too many runs,
 * the values are encoded again with a divisor ten times larger, and the multipliers and decimals
 * make up for it. Programming and reading both end by sending '1' to the device, and the
 * conversion functions work on the decoded table, which a caller's cache can hold between calls.
 */
#include "device/Input2Presets.h"

#include "device/RealtimeFrame.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/SensorCurve.h"
#include "res/StringTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// One preset, found by its position in the group's array, so the order of the rows is part of
// their meaning. curvePreset is the number given to the sensor curve; a command base of 0 means
// the row has none.
struct PresetRow
{
    int curvePreset;
    int commandBase;
    int commandBase2;
    int unitCode;
};

// Group 1: the voltage input and the pressure sensors; indexes 7 to 11 read the voltage.
constexpr PresetRow kGroup1[] = {
    {4, 8001, 0, 10}, {5, 8401, 0, 6}, {6, 8451, 0, 7},  {7, 8501, 0, 6},
    {8, 8551, 0, 7},  {9, 8601, 0, 6}, {10, 8651, 0, 7}, {4, 0, 0, 10},
    {4, 0, 0, 10},    {4, 0, 0, 10},   {4, 0, 0, 10},    {4, 0, 0, 10},
};
constexpr int kGroup1Count = static_cast<int>(sizeof(kGroup1) / sizeof(kGroup1[0]));

// Group 2: temperatures, wideband outputs, battery voltage, ethanol, kPa sensors.
constexpr PresetRow kGroup2[] = {
    {11, 11101, 0, 4},  {12, 11201, 0, 3},  {13, 11301, 0, 4},    {14, 11401, 0, 3},
    {15, 11501, 0, 4},  {16, 11601, 0, 3},  {17, 11701, 0, 1},    {18, 11801, 0, 2},
    {19, 11901, 0, 10}, {20, 12001, 0, 12}, {21, 8421, 8471, 13}, {22, 8521, 8571, 14},
    {23, 12301, 0, 15},
};
constexpr int kGroup2Count = static_cast<int>(sizeof(kGroup2) / sizeof(kGroup2[0]));
// Rows from index 10 on get name id 0, which LoadText turns into an empty string without a string
// table lookup.
constexpr int kGroup2Named = 10; // indexes with a name string

std::string LoadText(unsigned id)
{
    return id ? std::string(res::LoadString(id)) : std::string();
}

std::string RunLine(const char* prefix, int page, int entry, int start, int high)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "%sPage[%d].Info[%d] = addr, msb -> %x, %x  (in dec.=%d, %d)\n", prefix, page,
                  entry, start, high, start, high);
    return line;
}

} // namespace

// The code equals the curvePreset of the row it leads to: 7 gives group 1, index 3, whose curve is
// 7, and 21 gives group 2, index 10, whose curve is 21. Keep the rows and these offsets in step.
void SplitInput2Preset(int presetCode, int& group, int& index)
{
    if (presetCode >= 4 && presetCode <= 10)
    {
        group = 1;
        index = presetCode - 4;
    }
    else if (presetCode >= 11 && presetCode <= 19)
    {
        group = 2;
        index = presetCode - 11;
    }
    else
    {
        // 20, 21 and 22 (and anything the caller should not have given) are group 2's last.
        group = 2;
        index = presetCode == 21 ? 10 : presetCode == 22 ? 11 : 9;
    }
}

// An index outside the group falls back to row 0 instead of failing; only an unknown group gives
// 0. Group 0 succeeds with a default-constructed preset.
int GetInput2Preset(int group, int index, Input2Preset& out)
{
    out = Input2Preset{};
    if (group == 0)
        return 1;
    if (group == 1)
    {
        if (index <= 0 || index >= kGroup1Count)
            index = 0;
        const PresetRow& r = kGroup1[index];
        out = {1,
               index,
               r.curvePreset,
               res::StringIdBase(2981) + index,
               r.commandBase,
               r.commandBase2,
               r.unitCode};
        return 1;
    }
    if (group == 2)
    {
        if (index < 0 || index >= kGroup2Count)
            index = 0;
        const PresetRow& r = kGroup2[index];
        const unsigned name = index < kGroup2Named ? res::StringIdBase(2961) + index : 0;
        out = {2, index, r.curvePreset, name, r.commandBase, r.commandBase2, r.unitCode};
        return 1;
    }
    return 0;
}

// Each value is rounded, divided and split: the low byte goes into the table, while the high byte
// is stored once per run as a pair of start position and byte. Bit 7 of the high byte marks a
// negative value, whose magnitude is stored. Gives 0 for a bad divisor, a value that cannot be
// stored or a page with too many runs; the output buffers may then be partly filled.
int EncodeInput2Table(std::uint8_t* pageInfo32, std::uint8_t* lowBytes1024,
                      const std::int16_t* values1024, bool negativesAllowed, int divisor,
                      bool lastAttempt, Input2EncodeReport& report)
{
    std::memset(pageInfo32, 0, kInput2PageInfoSize);
    std::memset(lowBytes1024, 0, kInput2TableSize);
    // The limits start at opposite ends so that table values pull them in. They record the values
    // as given, before rounding, clamping and division.
    report.tableMinimum = 9999;
    report.tableMaximum = -999;
    if (divisor != 1 && divisor != 10 && divisor != 100 && divisor != 1000)
        return 0;
    const int half = divisor / 2;

    int result = 1;
    bool violationShown = false;
    int runs = 0;
    int previousHigh = -1;
    for (int i = 0; i < kInput2TableSize; ++i)
    {
        const int page = i / kInput2PageSize;
        if (i % kInput2PageSize == 0)
        {
            // No byte equals -1, so the first value of every page opens a run, and entry 0 of each
            // page starts at position 0.
            runs = 0;
            previousHigh = -1;
        }
        const std::int16_t v = values1024[i];
        if (v < report.tableMinimum)
            report.tableMinimum = v;
        if (v > report.tableMaximum)
            report.tableMaximum = v;

        const bool negative = negativesAllowed && v < 0;
        std::int32_t r;
        if (negative)
        {
            // Half the divisor is moved away from zero so that the truncating division rounds:
            // -127 with divisor 10 becomes -132, then 132, then 13. The clamp comes before the
            // division, so with divisor 10 the largest negative magnitude is 99.
            r = v - half;
            if (r < -999)
                r = -999;
            r = -r;
        }
        else
        {
            // The sum wraps to 16 bits, so 32767 with divisor 10 turns negative here and is
            // rejected by the high-byte test below. The clamp to 9999 (0x270F) keeps bit 7 of the
            // high byte free for the sign.
            r = static_cast<std::int16_t>(static_cast<std::uint16_t>(v + half));
            if (r > 9999)
                r = 9999;
        }
        if (divisor > 1)
            r = static_cast<std::int16_t>(r) / divisor;
        const auto word = static_cast<std::uint16_t>(r);
        auto high = static_cast<std::uint8_t>(word >> 8);
        // The word is still negative here if the value was below zero without negatives being
        // allowed, or if the sum wrapped. Its top bit would be read as the sign mark, so the
        // attempt ends at once. A small negative can round to zero and pass: -3 with divisor 10
        // gives 2, then 0.
        if (!negative && (high & 0x80))
        {
            if (lastAttempt)
                report.messages.push_back(res::StringId(3172));
            return 0;
        }
        if (negative)
            high |= 0x80;
        lowBytes1024[i] = static_cast<std::uint8_t>(word & 0xFF);

        if (previousHigh != high)
        {
            const int start = i % kInput2PageSize;
            // The loop goes on after a violation so that the diagnostics list all the runs and the
            // limits cover the whole table; the message is added once, and only on the last
            // attempt.
            if (runs >= kInput2RunsPerPage)
            {
                result = 0;
                report.diagnostics.push_back(RunLine("Table Violation! ", page, runs, start, high));
                if (lastAttempt && !violationShown)
                {
                    report.messages.push_back(res::StringId(3173));
                    violationShown = true;
                }
            }
            else
            {
                // The new run is written into its own entry and all later ones of the page. Unused
                // entries thus repeat the last run; left at zero, they would look like runs
                // starting at position 0 and replace the first high byte when decoded.
                for (int k = runs; k < kInput2RunsPerPage; ++k)
                {
                    std::uint8_t* entry = pageInfo32 + page * 2 * kInput2RunsPerPage + k * 2;
                    entry[0] = static_cast<std::uint8_t>(start);
                    entry[1] = high;
                }
                report.diagnostics.push_back(RunLine("", page, runs, start, high));
            }
            ++runs;
            previousHigh = high;
        }
    }
    return result;
}

int BuildInput2Table(int group, int index, Input2TableBuild& out)
{
    out = Input2TableBuild{};
    Input2Preset preset;
    if (!GetInput2Preset(group, index, preset))
    {
        out.messages.push_back(res::StringId(3171));
        return 0;
    }
    if (group != 0)
    {
        const std::string name = LoadText(preset.nameId);
        out.successText = std::string(res::LoadString(3104)) + name;
        out.failureText = std::string(res::LoadString(3105)) + name;
    }

    // The size is checked because the encoder reads 1024 values without a length. The sensor type,
    // rounding and decimals are taken from the curve after BuildTable has run for this preset.
    CSensorCurve curve;
    const std::vector<std::int16_t> values = curve.BuildTable(preset.curvePreset);
    if (values.size() != static_cast<std::size_t>(kInput2TableSize))
    {
        out.messages.push_back(res::StringId(3171));
        return 0;
    }
    out.sensorType = curve.ResistanceSensor();
    return EncodeInput2Values(values.data(), curve.SymmetricRounding() != 0,
                              curve.DecimalsPositive(), curve.DecimalsNegative(), out);
}

int EncodeInput2Values(const std::int16_t* values1024, bool negativesAllowed, int decimalsPositive,
                       int decimalsNegative, Input2TableBuild& out)
{
    out.negativesAllowed = negativesAllowed ? 1 : 0;
    out.decimals[0] = decimalsPositive;
    out.decimals[1] = decimalsNegative;
    int divisor = 0;
    // The smallest divisor that fits keeps the most resolution; a larger one shrinks the high
    // bytes and so the number of runs. The report is reset for each attempt, so the messages and
    // limits come from the last one tried.
    for (int d : {1, 10, 100, 1000})
    {
        out.report = Input2EncodeReport{};
        if (EncodeInput2Table(out.pageInfo.data(), out.lowBytes.data(), values1024,
                              negativesAllowed, d, d == 1000, out.report))
        {
            divisor = d;
            break;
        }
    }
    out.messages.insert(out.messages.end(), out.report.messages.begin(), out.report.messages.end());
    if (divisor == 0)
        return 0;

    out.divisor = divisor;
    // Index 0 is the positive format and index 1 the negative. Dropping a decimal place cancels a
    // factor of ten of the divisor: 1234 with two decimals is 12.34, and divisor 10 stores 123,
    // which becomes multiplier 1 with one decimal, or 12.3. Once the decimals run out, the
    // remaining factor stays in the multiplier.
    for (int f = 0; f < 2; ++f)
    {
        out.multiplier[f] = divisor;
        while (out.multiplier[f] > 1 && out.decimals[f] > 0)
        {
            out.multiplier[f] /= 10;
            --out.decimals[f];
        }
    }
    return 1;
}

// Reverses the encoding page by page: the run list supplies the high byte for each position, and
// its sign bit selects which format's multiplier and divisor apply.
void DecodeInput2Table(const std::uint8_t* lowBytes1024, const std::uint8_t* config256,
                       float* values1024)
{
    const std::uint8_t* info = config256 + kInput2PageInfoOffset;
    const std::uint8_t formats[2] = {config256[kInput2PositiveFormatOffset],
                                     config256[kInput2NegativeFormatOffset]};
    double multiplier[2];
    double divisor[2];
    for (int f = 0; f < 2; ++f)
    {
        multiplier[f] = Input2FormatMultiplier(formats[f]);
        const int d = f == 0 ? GetInput2TableDivisor(config256) : GetInput2TableDivisor2(config256);
        // A divisor that is zero or negative is replaced by 1, which keeps the division below
        // defined.
        divisor[f] = d > 0 ? d : 1;
    }
    for (int page = 0; page < kInput2Pages; ++page)
    {
        const std::uint8_t* entries = info + page * 2 * kInput2RunsPerPage;
        int entry = 0;
        std::uint8_t high = entries[1];
        for (int p = 0; p < kInput2PageSize; ++p)
        {
            // A loop, not a single test, because several entries can share a start position when
            // the last run fills the unused ones; the last of them wins.
            while (entry + 1 < kInput2RunsPerPage && entries[(entry + 1) * 2] == p)
            {
                ++entry;
                high = entries[entry * 2 + 1];
            }
            const int i = page * kInput2PageSize + p;
            // High byte 0x83 with low byte 0xE7 gives 3 * 256 + 231 = 999, and the set top bit
            // makes it -999 before scaling.
            const double magnitude = (high & 0x7F) * 256.0 + lowBytes1024[i];
            const int f = (high & 0x80) ? 1 : 0;
            const double value = magnitude * multiplier[f] / divisor[f];
            values1024[i] = static_cast<float>(f ? -value : value);
        }
    }
}

// The command base is tried before the unit, so base 11901 gets 0 to 20 although its unit code 10
// alone would give 0 to 5. When neither is known, the result is 0 and minimum and maximum are
// unchanged.
int GetInput2DisplayRange(int commandBase, int unitCode, int variant, std::int16_t tableMinimum,
                          std::int16_t tableMaximum, float& minimum, float& maximum)
{
    switch (commandBase)
    {
    case 8421:
    case 8471:
        minimum = 0.0f;
        maximum = 350.0f;
        return 1;
    case 8521:
    case 8571:
        minimum = 0.0f;
        maximum = 500.0f;
        return 1;
    case 11701:
        minimum = 9.6f;
        maximum = 19.6f;
        return 1;
    case 11801:
        minimum = 0.65f;
        maximum = 1.33f;
        return 1;
    case 11901:
        minimum = 0.0f;
        maximum = 20.0f;
        return 1;
    case 12001:
        minimum = 0.0f;
        maximum = 100.0f;
        return 1;
    default:
        break;
    }
    switch (unitCode)
    {
    case 10:
        minimum = 0.0f;
        // Variant 1 spans the raw readings 0 to 1023 instead of volts.
        maximum = variant == 1 ? 1023.0f : 5.0f;
        return 1;
    case 3:
    case 4:
        minimum = tableMinimum;
        maximum = tableMaximum;
        return 1;
    case 6:
    case 7:
        // The maximum is the first argument and the minimum the last.
        GetDefaultRange(maximum, variant, unitCode, minimum);
        return 1;
    default:
        return 0;
    }
}

// Changes only the first byte of the caller's buffer; the device sees it when the block is
// programmed. A sensor type other than 0 or 1 leaves bit 0 alone: 0x08 becomes 0x11 for type 1 and
// 0x10 for type 0.
void MarkInput2TableInUse(std::uint8_t* config256, int sensorType)
{
    std::uint8_t b = config256[0];
    if (sensorType == 0)
        b = static_cast<std::uint8_t>(b & ~0x01);
    else if (sensorType == 1)
        b = static_cast<std::uint8_t>(b | 0x01);
    b = static_cast<std::uint8_t>((b & ~0x08) | 0x10);
    config256[0] = b;
}

// Makes no initial contact itself, so the caller must have done so. The present configuration
// block is read first and then altered, which carries its other bytes over to the programming
// call; a short read programs nothing.
int ProgramInput2TableIntoDevice(SerialPort_Velmarist& port, const Input2TableBuild& table,
                                 std::uint8_t* config256)
{
    int result = 0;
    if (port.ReadConfigBlock(config256) == SerialPort_Velmarist::kConfigBlockSize)
    {
        MarkInput2TableInUse(config256, table.sensorType);
        result = port.ProgramInput2Table(table.lowBytes.data(), table.pageInfo.data(),
                                         table.decimals[0], table.decimals[1], table.multiplier[0],
                                         table.multiplier[1], config256);
    }
    // Sent after a failure as well, so that the device is not left waiting in command mode.
    port.SendCommandChar('1');
    return result;
}

int ReadInput2TableFromDevice(SerialPort_Velmarist& port, std::vector<float>& values)
{
    values.clear();
    std::uint8_t low[kInput2TableSize] = {};
    std::uint8_t config[SerialPort_Velmarist::kConfigBlockSize] = {};
    // The steps run in this order and stop at the first failure. values is still empty then, so a
    // caller never gets a partly decoded table.
    const bool ok =
        port.MakeInitialContact(nullptr) == 1 &&
        port.ReadTableBlock(low, SerialPort_Velmarist::kCmdReadInput2Table) == kInput2TableSize &&
        port.ReadConfigBlock(config) == SerialPort_Velmarist::kConfigBlockSize;
    port.SendCommandChar('1');
    if (!ok)
        return 0;
    values.resize(kInput2TableSize);
    DecodeInput2Table(low, config, values.data());
    return 1;
}

// With both mode bits set, the value is first looked up and then converted back. ascending is set
// in either mode, but not when the table has the wrong size.
int ConvertInput2ValueInTable(const std::vector<float>& table, int& ascending, float& value,
                              int mode)
{
    if (table.size() != static_cast<std::size_t>(kInput2TableSize))
        return 0;
    int result = 0;
    if (mode & kInput2RawToValue)
    {
        // NaN becomes 0 and the rest is limited to 0 to 1023, because the value is used as an
        // index. The fraction is cut off, so 511.9 reads entry 511.
        float raw = std::isnan(value) ? 0.0f : value;
        if (raw < 0.0f)
            raw = 0.0f;
        if (raw > 1023.0f)
            raw = 1023.0f;
        value = table[static_cast<std::size_t>(raw)];
        result = 1;
    }
    const float first = table.front();
    const float last = table.back();
    ascending = last > first ? 1 : 0;
    if (mode & kInput2ValueToRaw)
    {
        result = 0;
        // A value at or beyond either end gives result 0, and value then holds that end's table
        // value, not an index.
        if (ascending ? value <= first : value >= first)
            value = first;
        else if (ascending ? value >= last : value <= last)
            value = last;
        else
        {
            for (int i = 1; i < kInput2TableSize; ++i)
            {
                const float a = table[static_cast<std::size_t>(i - 1)];
                const float b = table[static_cast<std::size_t>(i)];
                // Either order of the neighbours is accepted, so the search works for falling
                // curves too. The upper index is returned without interpolation: 11 between entry
                // 4 (10) and entry 5 (12) gives 5. The first matching pair wins, and NaN matches
                // none.
                if ((a <= value && value <= b) || (b <= value && value <= a))
                {
                    value = static_cast<float>(i);
                    result = 1;
                    break;
                }
            }
        }
    }
    return result;
}

int ConvertInput2Value(Input2TableCache* cache, SerialPort_Velmarist* port, int& ascending,
                       float& value, int mode)
{
    Input2TableCache local;
    Input2TableCache& table = cache ? *cache : local;
    // A filled cache is used without touching the port, which may then be null, so it has to be
    // cleared when the device's table changes. Without a cache, each call reads the device; a
    // failed read leaves the cache empty and the next call tries again.
    if (!table.filled)
    {
        // The read sends the exit byte itself, also after a failure.
        if (!port || !ReadInput2TableFromDevice(*port, table.values))
        {
            table.Clear();
            return 0;
        }
        table.filled = true;
    }
    return ConvertInput2ValueInTable(table.values, ascending, value, mode);
}
