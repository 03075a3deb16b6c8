/*
 * Checks the input 2 table work in memory, without a device. A group and index select a preset,
 * the preset's curve gives 1024 values, and the encoder splits these into low bytes and page
 * entries that hold the high bytes and signs. A page has room for few high bytes, so the build may
 * divide the values and make up for it in the format bytes. Decoding and conversion then go the
 * other way, and DeviceMagnitude serves as a second, independent reading of the encoder's output.
 */
#include "device/Input2Presets.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/SensorCurve.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using Values = std::vector<std::int16_t>;

// The device's own reading of a table: low byte i plus the high byte of the run that covers i,
// worked out from the page entries directly.
int DeviceMagnitude(const std::uint8_t* info, const std::uint8_t* low, int i, bool& negative)
{
    // The 1024 positions form four pages of 256, and each page owns 8 info bytes: four pairs of
    // start position and high byte.
    const int page = i / 256;
    const int p = i % 256;
    // The first pair's high byte applies from the start of the page; its start position is not
    // looked at.
    int high = info[page * 8 + 1];
    // A pair counts only if it starts at or before p and after the pair before it. With starts 0,
    // 86, 171, 171 and p = 200, the second and third pair apply in turn and the repeated fourth is
    // skipped.
    for (int k = 1; k < 4; ++k)
        if (info[page * 8 + k * 2] <= p && info[page * 8 + k * 2] > info[page * 8 + (k - 1) * 2])
            high = info[page * 8 + k * 2 + 1];
    // Bit 7 of the high byte is the sign, the other seven bits belong to the magnitude: 0x81 with
    // low byte 3 reads as -(256 + 3).
    negative = (high & 0x80) != 0;
    return (high & 0x7F) * 256 + low[i];
}

// In these rows codes 4 to 10 fall into group 1 with index code - 4, and codes from 11 on into
// group 2 with index code - 11, so 15 gives 2/4.
TEST(Input2Presets, SplitPresetCodes)
{
    struct Case
    {
        int code, group, index;
    };
    const Case cases[] = {{4, 1, 0},  {7, 1, 3},  {10, 1, 6},  {11, 2, 0}, {15, 2, 4},
                          {19, 2, 8}, {20, 2, 9}, {21, 2, 10}, {22, 2, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Starting at -1 makes an output that was never written show up as a failure.
        int group = -1, index = -1;
        SplitInput2Preset(c.code, group, index);
        EXPECT_EQ(group, c.group);
        EXPECT_EQ(index, c.index);
    }
}

// An index outside its group falls back to 0, as 1/12, 1/-3 and 2/13 show, while 2/12 is still an
// entry of its own. Group 0 gives index 0 even for 7. An unknown group gives 0 instead of a
// fallback.
TEST(Input2Presets, PresetTableByGroupAndIndex)
{
    struct Case
    {
        int group, index;
        int normalised, curve, base, base2, unit;
        unsigned name;
    };
    // Index 9 of group 1 uses curve 4 like index 0 but has no command base. Only 2/10 and 2/11
    // carry a second base, and a name id of 0 means the preset has no name text.
    const Case cases[] = {
        {1, 0, 0, 4, 8001, 0, 10, 2981},    {1, 1, 1, 5, 8401, 0, 6, 2982},
        {1, 6, 6, 10, 8651, 0, 7, 2987},    {1, 9, 9, 4, 0, 0, 10, 2990},
        {1, 12, 0, 4, 8001, 0, 10, 2981},   {1, -3, 0, 4, 8001, 0, 10, 2981},
        {2, 0, 0, 11, 11101, 0, 4, 2961},   {2, 5, 5, 16, 11601, 0, 3, 2966},
        {2, 9, 9, 20, 12001, 0, 12, 2970},  {2, 10, 10, 21, 8421, 8471, 13, 0},
        {2, 11, 11, 22, 8521, 8571, 14, 0}, {2, 12, 12, 23, 12301, 0, 15, 0},
        {2, 13, 0, 11, 11101, 0, 4, 2961},  {0, 7, 0, 2, 0, 0, 15, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.index));
        Input2Preset p;
        ASSERT_EQ(GetInput2Preset(c.group, c.index, p), 1);
        EXPECT_EQ(p.index, c.normalised);
        EXPECT_EQ(p.curvePreset, c.curve);
        EXPECT_EQ(p.commandBase, c.base);
        EXPECT_EQ(p.commandBase2, c.base2);
        EXPECT_EQ(p.unitCode, c.unit);
        EXPECT_EQ(p.nameId, c.name);
    }
    Input2Preset p;
    EXPECT_EQ(GetInput2Preset(3, 0, p), 0);
    EXPECT_EQ(GetInput2Preset(-1, 0, p), 0);
}

TEST(Input2Encode, EncodesRunsLowBytesAndSigns)
{
    // Page 0 rises from 0 to 765 (high bytes 0, 1, 2), the other pages hold negatives.
    Values v(1024, 0);
    for (int i = 0; i < 256; ++i)
        v[i] = static_cast<std::int16_t>(i * 3);
    // Gives -1 to -7, all with high byte 0, so these pages need one run each and differ from
    // positive ones just by the sign bit.
    for (int i = 256; i < 1024; ++i)
        v[i] = static_cast<std::int16_t>(-(i % 7) - 1);
    std::array<std::uint8_t, 32> info{};
    std::array<std::uint8_t, 1024> low{};
    Input2EncodeReport report;
    // The arguments after the values are: negatives allowed, divisor 1, not the last attempt.
    ASSERT_EQ(EncodeInput2Table(info.data(), low.data(), v.data(), true, 1, false, report), 1);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(report.tableMinimum, -7);
    EXPECT_EQ(report.tableMaximum, 765);
    // Page 0: runs at 0 (high 0), 86 (258, high 1), 171 (513, high 2); the last entry repeats.
    const std::array<std::uint8_t, 8> page0 = {0, 0, 86, 1, 171, 2, 171, 2};
    EXPECT_TRUE(std::equal(page0.begin(), page0.end(), info.begin()));
    // Reads all positions back, so a run that starts one position early or late is caught.
    for (int i = 0; i < 1024; ++i)
    {
        bool negative = false;
        const int magnitude = DeviceMagnitude(info.data(), low.data(), i, negative);
        ASSERT_EQ(negative ? -magnitude : magnitude, v[i]) << i;
    }
    EXPECT_FALSE(report.diagnostics.empty());
    // Info[1] is the second pair of page 0; its start, 86, is printed as hex 56 first.
    EXPECT_EQ(report.diagnostics[1], "Page[0].Info[1] = addr, msb -> 56, 1  (in dec.=86, 1)\n");
}

// Halves round away from 0: 1235 / 10 gives 124 and 1250 / 100 gives 13, but 1249 / 100 gives 12.
// With negatives allowed, -1 / 1000 has magnitude 0 and still carries the sign bit, and -2000 is
// limited to 999; the positive 9999 is not.
TEST(Input2Encode, DivisorsRoundHalfAwayAndMinusOneKeepsItsSign)
{
    struct Case
    {
        std::int16_t value;
        bool negatives;
        int divisor;
        int magnitude;
        bool negative;
    };
    const Case cases[] = {
        {-1, true, 1000, 0, true},     {-1, true, 1, 1, true},        {-2000, true, 1, 999, true},
        {-600, true, 10, 60, true},    {-3, false, 10, 0, false},     {1234, false, 10, 123, false},
        {1235, false, 10, 124, false}, {1249, false, 100, 12, false}, {1250, false, 100, 13, false},
        {9999, false, 1, 9999, false}, {-600, false, 1000, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.divisor));
        // All entries are equal, so reading any one position, here 700, is enough.
        Values v(1024, c.value);
        std::array<std::uint8_t, 32> info{};
        std::array<std::uint8_t, 1024> low{};
        Input2EncodeReport report;
        ASSERT_EQ(EncodeInput2Table(info.data(), low.data(), v.data(), c.negatives, c.divisor, true,
                                    report),
                  1);
        bool negative = false;
        EXPECT_EQ(DeviceMagnitude(info.data(), low.data(), 700, negative), c.magnitude);
        EXPECT_EQ(negative, c.negative);
    }
}

// The result is 0 in both rounds; just the message depends on the last flag. That lets a caller
// try several divisors without collecting a message for each failed try.
TEST(Input2Encode, FailuresAskForTheirMessageOnlyOnTheLastAttempt)
{
    // A negative value that does not round to 0 without negatives allowed.
    Values negative(1024, 5);
    negative[300] = -700;
    // Five high-byte changes in page 2.
    Values steps(1024, 0);
    // Page 2 holds 0, 256, 512, 768 and 1024 for 40 positions each and then falls back to 0 at
    // 712. That makes six runs, but a page has only four pairs.
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 40; ++i)
            steps[512 + k * 40 + i] = static_cast<std::int16_t>(k * 256);
    struct Case
    {
        const Values* values;
        unsigned message;
    };
    for (const Case& c : {Case{&negative, 3172}, Case{&steps, 3173}})
    {
        SCOPED_TRACE(c.message);
        for (bool last : {false, true})
        {
            std::array<std::uint8_t, 32> info{};
            std::array<std::uint8_t, 1024> low{};
            Input2EncodeReport report;
            EXPECT_EQ(EncodeInput2Table(info.data(), low.data(), c.values->data(), false, 1, last,
                                        report),
                      0);
            EXPECT_EQ(report.messages.size(), last ? 1u : 0u);
            if (last && !report.messages.empty())
            {
                EXPECT_EQ(report.messages[0], c.message);
            }
        }
    }
}

// Dividing by 10 takes one decimal away if the format has one, otherwise the multiplier becomes
// 10. In the first row 2040 with one decimal means 204.0 and is stored as 204 with none; the
// negative format has no decimal to give and gets multiplier 10.
TEST(Input2Build, SteepCurvesNeedADivisorAndMoveItIntoTheFormats)
{
    // Page 0 climbs from 0 to 2040 (eight high bytes) and the rest stays there.
    Values fine(1024, 2040);
    // Divided by 10, the page ends at 204 at most, so a single high byte covers it.
    for (int i = 0; i < 256; ++i)
        fine[i] = static_cast<std::int16_t>(i * 8);
    // Each page changes its sign five times: no divisor removes a sign.
    Values jumpy(1024, 0);
    // (i % 256) / 40 runs from 0 to 6, so a page alternates between 0 and -600 in seven runs, more
    // than its four pairs can hold.
    for (int i = 0; i < 1024; ++i)
        jumpy[i] = static_cast<std::int16_t>((i % 256) / 40 % 2 ? -600 : 0);
    struct Case
    {
        const Values* values;
        bool negatives;
        int decimalsPositive, decimalsNegative;
        int result, divisor;
        int decimals0, multiplier0, decimals1, multiplier1;
        unsigned message;
    };
    const Case cases[] = {
        {&fine, false, 1, 0, 1, 10, 0, 1, 0, 10, 0}, // one decimal to spare
        {&fine, false, 2, 2, 1, 10, 1, 1, 1, 1, 0},
        {&fine, true, 0, 0, 1, 10, 0, 10, 0, 10, 0},
        {&jumpy, true, 2, 0, 0, 0, 0, 0, 0, 0, 3173},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.decimalsPositive);
        Input2TableBuild b;
        EXPECT_EQ(EncodeInput2Values(c.values->data(), c.negatives, c.decimalsPositive,
                                     c.decimalsNegative, b),
                  c.result);
        // A failed build is judged by its message alone; the zeros for divisor and formats in that
        // row are not compared.
        if (c.message)
        {
            EXPECT_EQ(b.messages, std::vector<unsigned>{c.message});
            continue;
        }
        EXPECT_TRUE(b.messages.empty());
        EXPECT_EQ(b.divisor, c.divisor);
        EXPECT_EQ(b.decimals[0], c.decimals0);
        EXPECT_EQ(b.multiplier[0], c.multiplier0);
        EXPECT_EQ(b.decimals[1], c.decimals1);
        EXPECT_EQ(b.multiplier[1], c.multiplier1);

        // Read back as the device does: magnitude x multiplier / 10^decimals.
        std::array<std::uint8_t, 256> config{};
        // Decoding needs only the page entries from byte 32 and the two format bytes, so the rest
        // of the block can stay 0.
        std::copy(b.pageInfo.begin(), b.pageInfo.end(), config.begin() + 32);
        config[80] = SerialPort_Velmarist::Input2FormatByte(b.decimals[0], b.multiplier[0]);
        config[81] = SerialPort_Velmarist::Input2FormatByte(b.decimals[1], b.multiplier[1]);
        std::vector<float> decoded(1024);
        DecodeInput2Table(b.lowBytes.data(), config.data(), decoded.data());
        // The positive decimals are enough for the scale, since the rows that get this far hold no
        // negative values.
        double scale = 1.0;
        for (int d = 0; d < c.decimalsPositive; ++d)
            scale *= 10.0;
        // Steps of 17 visit all four pages at changing offsets. The tolerance of 5 units is the
        // most that rounding to a multiple of 10 can lose.
        for (int i = 0; i < 1024; i += 17)
            EXPECT_NEAR(decoded[i], (*c.values)[i] / scale, 5.0 / scale + 1e-4) << i;
    }
}

// 2000 with two decimals stands for 20.00. The whole table spans eight high bytes, but the limit
// of four pairs holds per page, so no divisor is needed.
TEST(Input2Build, BatteryVoltageFitsWithoutDivisor)
{
    Input2TableBuild b;
    ASSERT_EQ(BuildInput2Table(2, 8, b), 1);
    EXPECT_EQ(b.divisor, 1);
    EXPECT_EQ(b.decimals[0], 2);
    EXPECT_EQ(b.multiplier[0], 1);
    EXPECT_EQ(b.sensorType, 0);
    EXPECT_EQ(b.negativesAllowed, 0);
    EXPECT_EQ(b.report.tableMaximum, 2000);
    // The texts are a fixed opening, 3104 for success and 3105 for failure, followed by the
    // preset's name.
    EXPECT_EQ(b.successText,
              std::string(res::LoadString(3104)) + std::string(res::LoadString(2969)));
    EXPECT_EQ(b.failureText,
              std::string(res::LoadString(3105)) + std::string(res::LoadString(2969)));
    EXPECT_TRUE(b.messages.empty());
}

TEST(Input2Build, GroupsAndFailures)
{
    struct Case
    {
        int group, index, result;
        bool texts;
        unsigned message; // 0: none
        int divisor;
    };
    // The texts depend on the preset and not on the result: 2/12 fails and still has them, while
    // raw values succeed without. Group 5 has no preset at all and so no texts either.
    const Case cases[] = {
        {1, 9, 1, true, 0, 1},     // preset 4 under an empty name
        {0, 0, 1, false, 0, 1},    // raw values
        {2, 12, 0, true, 3171, 0}, // the curve has no preset 23
        {5, 0, 0, false, 3171, 0}, // no such group
        {2, 1, 1, true, 0, 1},     // air temperature in Celsius
        {1, 2, 1, true, 0, 1},     // 3.5 bar with mmHg below 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.index));
        Input2TableBuild b;
        EXPECT_EQ(BuildInput2Table(c.group, c.index, b), c.result);
        EXPECT_EQ(!b.successText.empty(), c.texts);
        const std::vector<unsigned> expected =
            c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{};
        EXPECT_EQ(b.messages, expected);
        if (c.result)
        {
            EXPECT_EQ(b.divisor, c.divisor);
        }
    }
    Input2TableBuild b;
    ASSERT_EQ(BuildInput2Table(1, 9, b), 1);
    // The name of 1/9 is empty, so the success text is the opening alone.
    EXPECT_EQ(b.successText, std::string(res::LoadString(3104)));
    EXPECT_EQ(b.decimals[0], 2);
}

TEST(Input2Decode, PagesFormatsAndSigns)
{
    std::array<std::uint8_t, 256> config{};
    std::array<std::uint8_t, 1024> low{};
    // The cast wraps at 256, so each low byte equals the position within its page.
    for (int i = 0; i < 1024; ++i)
        low[i] = static_cast<std::uint8_t>(i);
    // Page 0: high 0 from 0, 2 from 100; page 1: negative high 0x81 throughout.
    const std::uint8_t page0[8] = {0, 0, 100, 2, 100, 2, 100, 2};
    // All four starts are 0, so the first pair covers the whole page and the others add nothing.
    const std::uint8_t page1[8] = {0, 0x81, 0, 0x81, 0, 0x81, 0, 0x81};
    std::copy(page0, page0 + 8, config.begin() + 32);
    std::copy(page1, page1 + 8, config.begin() + 40);
    config[80] = 0x80 | 0x20 | 0x02; // x10, one decimal
    config[81] = 0x80 | 0x00 | 0x00; // x1, none
    std::vector<float> v(1024);
    DecodeInput2Table(low.data(), config.data(), v.data());
    EXPECT_FLOAT_EQ(v[5], 5.0f);
    EXPECT_FLOAT_EQ(v[99], 99.0f);
    // High byte 2 and low byte 100 make 612; times 10 and divided by 10 for the one decimal it
    // stays 612.
    EXPECT_FLOAT_EQ(v[100], (2 * 256 + 100) * 10 / 10.0f);
    // Negative entries use the second format byte, here without factor or decimals.
    EXPECT_FLOAT_EQ(v[256 + 3], -(256.0f + 3.0f));
    // An all-zero page still counts as one run with high byte 0, and 600 lies 88 positions into
    // page 2.
    EXPECT_FLOAT_EQ(v[600], 600 % 256); // page 2 all zero entries
}

// Raw to value cuts the fraction off (5.9 reads entry 5) and clamps to 0 and 1023. Value to raw
// picks the upper neighbour: 11 lies between entry 5 (10) and entry 6 (12) and gives 6. A value
// outside the table gives 0 and is replaced by the nearest end value, not by a position, so 3000
// becomes 2046.
TEST(Input2Convert, RawToValueAndBack)
{
    std::vector<float> ascending(1024);
    for (int i = 0; i < 1024; ++i)
        ascending[i] = static_cast<float>(i * 2);
    std::vector<float> descending(ascending.rbegin(), ascending.rend());
    struct Case
    {
        const std::vector<float>* table;
        int mode;
        float in;
        int result;
        float out;
        int ascending;
    };
    const Case cases[] = {
        {&ascending, kInput2RawToValue, 5.0f, 1, 10.0f, 1},
        {&ascending, kInput2RawToValue, 5.9f, 1, 10.0f, 1},
        {&ascending, kInput2RawToValue, -4.0f, 1, 0.0f, 1},
        {&ascending, kInput2RawToValue, 5000.0f, 1, 2046.0f, 1},
        {&ascending, kInput2ValueToRaw, 10.0f, 1, 5.0f, 1}, // equal to entry 5: upper neighbour
        {&ascending, kInput2ValueToRaw, 11.0f, 1, 6.0f, 1},
        {&ascending, kInput2ValueToRaw, -3.0f, 0, 0.0f, 1}, // clamped, not converted
        {&ascending, kInput2ValueToRaw, 3000.0f, 0, 2046.0f, 1},
        {&descending, kInput2ValueToRaw, 2045.0f, 1, 1.0f, 0},
        {&descending, kInput2ValueToRaw, 2100.0f, 0, 2046.0f, 0},
        {&descending, kInput2ValueToRaw, -1.0f, 0, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        float value = c.in;
        // Starting at -1 shows that the direction is also written when the conversion gives 0.
        int asc = -1;
        EXPECT_EQ(ConvertInput2ValueInTable(*c.table, asc, value, c.mode), c.result);
        EXPECT_FLOAT_EQ(value, c.out);
        EXPECT_EQ(asc, c.ascending);
    }
}

// Without a port an unfilled cache gives 0, while a filled one needs no port at all.
TEST(Input2Convert, CacheWithoutPortAndDisplayRanges)
{
    Input2TableCache cache;
    float value = 3.0f;
    int asc = 0;
    EXPECT_EQ(ConvertInput2Value(&cache, nullptr, asc, value, kInput2RawToValue), 0);
    EXPECT_FALSE(cache.filled);
    cache.values.assign(1024, 0.0f);
    cache.values[3] = 42.0f;
    // The last entry lies above the first, so the table counts as ascending although entry 3
    // stands out.
    cache.values[1023] = 1.0f;
    cache.filled = true;
    // value still holds 3.0, because the failed call before must not change it, and so entry 3 is
    // read.
    EXPECT_EQ(ConvertInput2Value(&cache, nullptr, asc, value, kInput2RawToValue), 1);
    EXPECT_FLOAT_EQ(value, 42.0f);
    EXPECT_EQ(asc, 1);

    struct Case
    {
        int base, unit, variant, result;
        float minimum, maximum;
    };
    // The limits -40 and 150 are passed for all rows but show up only for base 11201. Variant 1
    // turns the range of base 8001 from 0 to 5 into the raw 0 to 1023. In the last row base and
    // unit don't go together, which gives 0 and leaves both limits at 0.
    const Case cases[] = {
        {8471, 13, 0, 1, 0.0f, 350.0f},   {8571, 14, 0, 1, 0.0f, 500.0f},
        {11701, 1, 0, 1, 9.6f, 19.6f},    {11801, 2, 0, 1, 0.65f, 1.33f},
        {11901, 10, 0, 1, 0.0f, 20.0f},   {12001, 12, 0, 1, 0.0f, 100.0f},
        {8001, 10, 0, 1, 0.0f, 5.0f},     {8001, 10, 1, 1, 0.0f, 1023.0f},
        {11201, 3, 0, 1, -40.0f, 150.0f}, {11101, 12, 0, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.base);
        float lo = 0.0f, hi = 0.0f;
        EXPECT_EQ(GetInput2DisplayRange(c.base, c.unit, c.variant, -40, 150, lo, hi), c.result);
        EXPECT_FLOAT_EQ(lo, c.minimum);
        EXPECT_FLOAT_EQ(hi, c.maximum);
    }
}

// Bit 0x08 is cleared and 0x10 set, and bit 0 takes the sensor type. Type -1 leaves bit 0 as it
// was, so 0x0B becomes 0x13. The other bits survive: 0xFF with type 0 loses only 0x09 and gives
// 0xF6.
TEST(Input2Config, MarkTableInUse)
{
    struct Case
    {
        std::uint8_t before;
        int type;
        std::uint8_t after;
    };
    const Case cases[] = {{0x09, 0, 0x10}, {0x08, 1, 0x11}, {0x0B, -1, 0x13}, {0xFF, 0, 0xF6}};
    for (const Case& c : cases)
    {
        std::array<std::uint8_t, 256> config{};
        config[0] = c.before;
        MarkInput2TableInUse(config.data(), c.type);
        EXPECT_EQ(config[0], c.after) << int(c.before) << " " << c.type;
    }
}

} // namespace
