#pragma once
// The sensor presets of user input 2 and the device's compact characteristic table: which curve,
// name, command base and display unit belong to a preset, how the 1024 values of a curve are
// encoded into 1024 low bytes, 4 x 4 page runs of high bytes and two format bytes, how such a
// table decodes back into values, and the conversions between raw readings and values over it.
//
// Nothing here shows a message: operations hand out the string ids of the messages the caller
// shows (all with the information icon) and the texts of success and failure.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SerialPort_Velmarist;

// The device table's sizes and where its parts sit in the 256-byte configuration block.
inline constexpr int kInput2TableSize = 1024;
inline constexpr int kInput2PageSize = 256;
inline constexpr int kInput2Pages = 4;
inline constexpr int kInput2RunsPerPage = 4;
inline constexpr int kInput2PageInfoSize = 32;
inline constexpr int kInput2PageInfoOffset = 32;
inline constexpr int kInput2PositiveFormatOffset = 80;
inline constexpr int kInput2NegativeFormatOffset = 81;

// One preset of user input 2, by group and index.
struct Input2Preset
{
    int group = 0;        // 0 raw, 1 voltage and pressure, 2 the others
    int index = 0;        // normalised
    int curvePreset = 2;  // CSensorCurve preset
    unsigned nameId = 0;  // string id of the name; 0 for none
    int commandBase = 0;  // menu command base (the psi-sensor one where there are two); 0 none
    int commandBase2 = 0; // the bar-sensor command base of the kPa presets; 0 none
    int unitCode = 15;    // display unit (catalogue codes); 15 none
};

// A preset code (4 to 22, as the signal editor stores it) as group and index.
void SplitInput2Preset(int presetCode, int& group, int& index);
// The preset of a group and index; indexes outside a group's list count as 0. 0 for a group
// other than 0, 1 and 2 (out then holds group 0's raw preset).
int GetInput2Preset(int group, int index, Input2Preset& out);

// What an encoding attempt found besides its result.
struct Input2EncodeReport
{
    std::int16_t tableMinimum = 9999; // smallest and largest value seen (before any rounding)
    std::int16_t tableMaximum = -999;
    std::vector<unsigned> messages;       // string ids to show
    std::vector<std::string> diagnostics; // one line per page run, and per violating run
};

// Encodes 1024 values with a divisor of 1, 10, 100 or 1000 into the page information and the
// low bytes. 1 when every value fits and no page needs more than four runs, else 0; messages
// 3172 (a value does not fit) and 3173 (too many runs in a page) are asked for only on the last
// attempt.
int EncodeInput2Table(std::uint8_t* pageInfo32, std::uint8_t* lowBytes1024,
                      const std::int16_t* values1024, bool negativesAllowed, int divisor,
                      bool lastAttempt, Input2EncodeReport& report);

// A preset's table, ready for the device.
struct Input2TableBuild
{
    int sensorType = -1; // -1 unknown, 0 voltage, 1 resistance
    int negativesAllowed = 0;
    int decimals[2] = {0, 0};   // positive, negative format
    int multiplier[2] = {1, 1}; // positive, negative format
    int divisor = 1;            // the divisor the encoding succeeded with
    std::array<std::uint8_t, kInput2PageInfoSize> pageInfo{};
    std::array<std::uint8_t, kInput2TableSize> lowBytes{};
    std::string successText; // empty for group 0
    std::string failureText;
    Input2EncodeReport report;      // of the last encoding attempt
    std::vector<unsigned> messages; // every message to show, in order
};

// Encodes 1024 values with the first divisor of 1, 10, 100 and 1000 that fits and works out the
// format pair: each multiplier starts as that divisor and gives up factors of 10 to the
// decimals while both allow. 1, or 0 when no divisor fits (out.messages then says why).
int EncodeInput2Values(const std::int16_t* values1024, bool negativesAllowed, int decimalsPositive,
                       int decimalsNegative, Input2TableBuild& out);

// Builds and encodes the table of a preset. 1, or 0 (out.messages then says why, unless the
// caller is to show only the failure text).
int BuildInput2Table(int group, int index, Input2TableBuild& out);

// Decodes the device's table (low bytes and configuration block) into 1024 values.
void DecodeInput2Table(const std::uint8_t* lowBytes1024, const std::uint8_t* config256,
                       float* values1024);

// The display range of the user-input-2 signal after a preset was programmed: by command base,
// else by unit. 1 with a range, 0 when none applies.
int GetInput2DisplayRange(int commandBase, int unitCode, int variant, std::int16_t tableMinimum,
                          std::int16_t tableMaximum, float& minimum, float& maximum);

// Changes configuration byte 0 for a programmed characteristic: bit 0 the sensor type (kept for
// -1), bit 3 cleared (no raw data), bit 4 set (the characteristic is used).
void MarkInput2TableInUse(std::uint8_t* config256, int sensorType);

// Programs a built table into a device in command mode: reads the configuration block, marks
// the characteristic in use, writes the table, its page information and format bytes, checks
// the block read back, and sends the exit byte '1'. 1 only when the block read back equals
// the one written; config256 then holds it.
int ProgramInput2TableIntoDevice(SerialPort_Velmarist& port, const Input2TableBuild& table,
                                 std::uint8_t* config256);

// The table read from a device, kept for further conversions.
struct Input2TableCache
{
    bool filled = false;
    std::vector<float> values;
    void Clear()
    {
        filled = false;
        values.clear();
    }
};

// Reads the table from a device in command mode: contact, the 1024 low bytes, the configuration
// block, then the exit byte '1' (also after a failure). 1 with the 1024 values.
int ReadInput2TableFromDevice(SerialPort_Velmarist& port, std::vector<float>& values);

inline constexpr int kInput2ValueToRaw = 1;
inline constexpr int kInput2RawToValue = 2;

// Converts over a decoded table: raw to value (mode bit 1) and value to raw (mode bit 0).
// `ascending` is set when entry 1023 is above entry 0. Value to raw gives 0 for a value at or
// beyond an end of the table (clamped to that end's value) and leaves a value it cannot place.
int ConvertInput2ValueInTable(const std::vector<float>& table, int& ascending, float& value,
                              int mode);
// As above, reading the table from the device through port when the cache is not filled (or
// when there is no cache). Without a cache the table is dropped afterwards. 0 when the table
// could not be read (the cache is then cleared).
int ConvertInput2Value(Input2TableCache* cache, SerialPort_Velmarist* port, int& ascending,
                       float& value, int mode);
