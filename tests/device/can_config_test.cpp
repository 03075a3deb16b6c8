/*
 * Runs the hexadecimal parser and the type-dependent CAN settings through tables of inputs and
 * expected values. Each row carries its own expectation, and SCOPED_TRACE names the row when a
 * check in the loop fails.
 */
#include "device/CanConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(ParseHexBytes, OneNumberOrNothing)
{
    struct Case
    {
        const char* text;
        int n;
        int result;
        // The number is written with its high byte first, and digits that do not fit drop off at
        // the high end: "12345" into two bytes gives 0x23, 0x45, and "ABCDEF" into one gives 0xEF.
        std::uint8_t b0, b1;
    };
    const Case cases[] = {
        {"07FF", 2, 1, 0x07, 0xFF},
        {"7fff", 2, 1, 0x7F, 0xFF},
        {"0", 2, 1, 0x00, 0x00},
        {"4B", 2, 1, 0x00, 0x4B},
        {"  12", 2, 1, 0x00, 0x12},
        {"0x1A2", 2, 1, 0x01, 0xA2},
        {"+10", 2, 1, 0x00, 0x10},
        {"-1", 2, 1, 0xFF, 0xFF},
        {"12345", 2, 1, 0x23, 0x45},
        {"12G4", 2, 0, 0, 0},
        {"", 2, 0, 0, 0},
        {"  ", 2, 0, 0, 0},
        {"0x", 2, 0, 0, 0},
        {"12 ", 2, 0, 0, 0},
        {"-", 2, 0, 0, 0},
        {"ABCDEF", 1, 1, 0xEF, 0},
        {"FFFFFFFFFFFFFFFFFF", 2, 1, 0xFF, 0xFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::uint8_t bytes[2] = {0, 0};
        ASSERT_EQ(ParseHexBytes(c.text, c.n, bytes), c.result);
        if (c.result)
        {
            EXPECT_EQ(bytes[0], c.b0);
            EXPECT_EQ(bytes[1], c.b1);
        }
    }
}

TEST(CanConfig, LimitsAndDefaultsByType)
{
    EXPECT_EQ(CanIdHighLimit(false), 0x07);
    EXPECT_EQ(CanIdHighLimit(true), 0x7F);
    struct Case
    {
        int type;
        std::uint16_t id;
        int rate;
        bool fixed;
    };
    // Types 13 and 0 expect the same defaults; only the type 14 row expects a fixed rate.
    for (const Case& c : {Case{14, 0x004B, 125, true}, Case{15, 0x004C, 100, false},
                          Case{13, 0x005A, 10, false}, Case{0, 0x005A, 10, false}})
    {
        SCOPED_TRACE(c.type);
        const CanDefaults d = GetCanDefaults(c.type);
        EXPECT_EQ(d.identifier, c.id);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(CanRateIsFixed(c.type), c.fixed);
    }
}

} // namespace
