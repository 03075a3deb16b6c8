#pragma once
// Real-time frames of the meters: every frame starts with the sync bytes 00 01 02 and is 13,
// 14 or 17 bytes long (kinds 0, 1, 2), told apart only by where the next frame's sync starts.
// Found frames are kept as fixed 17-byte records; bytes a shorter frame lacks are 0.
#include <cstdint>

constexpr int kRealtimeFrameSize = 17;
constexpr int kFrameKindShort = 0;  // 13 bytes
constexpr int kFrameKindMedium = 1; // 14 bytes: configuration bits
constexpr int kFrameKindLong = 2;   // 17 bytes: configuration bits and user input 2

// Offsets of the record's fields (multi-byte fields little-endian).
namespace FrameOffset
{
constexpr int kAfr = 3;       // air/fuel ratio x 10
constexpr int kEgt = 4;       // 16-bit exhaust gas temperature
constexpr int kRpmPeriod = 6; // signed 16-bit RPM period
constexpr int kMapLow = 8;    // manifold pressure x 10, low byte
constexpr int kMapHigh = 9;   // high byte; 0x80 or 0xFF marks vacuum (magnitude = low byte)
constexpr int kTps = 10;
constexpr int kInput1 = 11;     // 0-255 for 0-5 V
constexpr int kConfigBits = 13; // bit 0 EGT in Celsius, bit 1 pressure in bar/mmHg
constexpr int kInput2Low = 14;
constexpr int kInput2High = 15;   // bit 7 negative
constexpr int kInput2Format = 16; // bits 0-3 decimals code, bits 5-6 multiplier code
} // namespace FrameOffset

struct RealtimeFrame
{
    std::uint8_t bytes[kRealtimeFrameSize] = {};
};

// Indexes of the decoded values.
enum DecodedValue
{
    kValueAfr = 0,
    kValueLambda,
    kValueEgt,
    kValueRpm,
    kValueMap,
    kValueTps,
    kValueInput1,
    kValueInput2,
    kDecodedValueCount
};

// Offset of the first 00 01 02 in the bytes, -1 when none (also for fewer than 3 bytes).
int FindFrameSync(int count, const std::uint8_t* bytes);
// Kind of the frame at the start of the bytes (which must begin with a sync), known from the
// sync of the following frame; needs 20 bytes. 1 and the kind, or 0.
int ClassifyFrame(int count, const std::uint8_t* bytes, int& kind);

// Decodes a record into the eight values (AFR, lambda, EGT, RPM, MAP, TPS, user input 1 in
// volts, user input 2); a vacuum marker 0xFF in byte 9 is rewritten to 0x80. Always 1.
int DecodeRealtimeFrame(RealtimeFrame& frame, float rpmFactor, float* values);

// User input 2 from record bytes 14-16 (a pointer to byte 14).
float DecodeInput2Value(const std::uint8_t* input2);
int GetInput2Divisor(const std::uint8_t* input2);
int GetInput2Decimals(const std::uint8_t* input2);
// Divisors coded in configuration bytes 80 and 81 of a 256-byte configuration block.
int GetInput2TableDivisor(const std::uint8_t* configBlock);
int GetInput2TableDivisor2(const std::uint8_t* configBlock);
// Divisor and decimals of a format byte's decimals code (bits 0-3).
int Input2FormatDivisor(std::uint8_t format);
int Input2FormatDecimals(std::uint8_t format);
// Factor of a format byte's multiplier code (bits 5-6): 1, 10, 100 or 1000.
int Input2FormatMultiplier(std::uint8_t format);

// RPM of a period with the RPM factor; 0 for period 0.
float PeriodToRpm(float period, float factor);

int GetFlagBit(std::uint8_t value, int bit);
// 0: bit 0 set; 1: bit 0 clear; 2: bit 1 clear; 3: bit 1 set; other tests 0.
int TestConfigByteBits(std::uint8_t configByte, int test);

// The option-flag byte (configuration byte 0) with each tri-state argument applied:
// -1 leaves the bit, 0 clears it, 1 sets it. Bits 5-7 are kept.
std::uint8_t BuildOptionFlags(std::uint8_t old, int pressureRangeA, int outputWireMode,
                              int input2SensorType, int pressureRangeB, int input2RawData,
                              int bit4);
