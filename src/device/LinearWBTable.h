#pragma once
// The linear wideband output of a device: its 256-byte output table (for each AFR code the
// output step 0-255 for 0-5 V), the AFR each code stands for, the six user points (AFR at 0 to
// 5 V) and how they become a table, the check of typed points, the points kept in the settings,
// and the two device exchanges of the setting dialog.
#include <array>
#include <cstdint>
#include <string>

#include "common/ArraySearch.h"

class CProfileSection;
class SerialPort_Velmarist;

constexpr int kLinearWBPointCount = 6;
constexpr int kLinearWBTableSize = 256;
// Configuration byte 22 bit 0: the device uses its own output table.
constexpr int kLinearWBConfigByte = 22;
constexpr std::uint8_t kLinearWBOwnTableBit = 0x01;

using LinearWBPoints = std::array<float, kLinearWBPointCount>;
using LinearWBOutputTable = std::array<std::uint8_t, kLinearWBTableSize>;
using LinearWBCurve = std::array<float, kLinearWBTableSize>;

// The AFR times 10 that each AFR code of the output stands for.
extern const std::array<std::uint8_t, kLinearWBTableSize> LinearWBCodeAfrTable;

// The points of the built-in characteristic: 9.6 + 2 x i.
LinearWBPoints LinearWBDefaultPoints();

// The AFR that the output table puts out at `volts`: the code whose output step is nearest to
// trunc(volts x 51.2) (the first of equal distances), moved on over codes with exactly that step
// unless that reaches code 255.
float LinearWBAfrAtVolt(const std::uint8_t* outputTable256, float volts);

// Fills `count` values of a straight segment: dest[j] = from + j x ((to - from) / count), the
// difference and the step as 32-bit floats.
void FillLinearSegment(float* dest, int count, float from, float to);
// The smallest value with its last position and the largest with its first position.
void FindCurveMinMax(const float* curve, int count, float& min, int& minIndex, float& max,
                     int& maxIndex);
// The 256-value curve of the six points (five segments of 51 values, the last value point 5).
LinearWBCurve LinearWBCurveOfPoints(const LinearWBPoints& points);
// The output table of the six points: for every AFR code the first curve step whose value is at
// least the code's AFR, the minimum's last position at or below the curve's minimum and the
// maximum's first position at or above its maximum.
LinearWBOutputTable LinearWBTableOfPoints(const LinearWBPoints& points);

// Takes back the points of the last save where the device's table reproduces them within
// 0.3 AFR: point i (at least 15.3 AFR) becomes saved[i] / 10 when |trunc(point x 10) -
// saved[i]| <= 3. Points without a saved value stay.
void RestoreSavedLinearPoints(LinearWBPoints& points, const WordArray& saved);
// The points as saved: each times 10, truncated toward zero.
WordArray LinearWBPointsToWords(const LinearWBPoints& points);

// The numbered values "LinearWBTable0", "LinearWBTable1", ... of the section: loading reads up
// to the first missing value into `array` (emptied first); saving writes the six values. 1 done.
int LoadLinearWBArray(CProfileSection& section, WordArray& array);
int SaveLinearWBArray(CProfileSection& section, const WordArray& array);

// Checking typed points. The values are the edits' numbers in the unit shown (AFR or lambda);
// `afrShown` picks the upper limit (99 AFR, 6.73 lambda). Only the first and last value are
// checked when `endsOnly`; with `ascending` a value below its predecessor fails (equal passes).
struct LinearWBCheck
{
    int ok = 1;
    int edit = -1;          // the failing value's index
    unsigned messageId = 0; // 3291 too small, 3292 too large, 3293 not ascending
    double limit = 0.0;     // the bound that the message names
};
LinearWBCheck CheckLinearWBValues(const double* values, int afrShown, int endsOnly, int ascending);
constexpr double kLinearWBLimitAfr = 99.0;
constexpr double kLinearWBLimitLambda = 6.73;
constexpr float kLambdaToAfr = 14.7f;

// The graph position of point i in a rectangle (left, top, right, bottom): the value clamped to
// 9.6-21 AFR, x stepping by a fifth of the inner width, y rising from the bottom.
void LinearWBPointToGraph(int left, int top, int right, int bottom, int i, float point, int& x,
                          int& y);

// Reading the setting at the dialog's opening: contact, the configuration block and the output
// table, then the exit byte. Returns 0 when the device gave no contact (nothing else is done);
// else 1, with `tableRead` telling whether the table came (the table is all zero when not).
int ReadLinearWBSetting(SerialPort_Velmarist& port, std::uint8_t* config256, std::uint8_t* table256,
                        int& tableRead);
// Writing it at OK: contact, the configuration block read back, byte 22 bit 0 set with the
// table written (`ownTable`) or cleared without it, the block written, the exit byte. 1 when the
// contact, the table (when sent) and the block went through.
int WriteLinearWBSetting(SerialPort_Velmarist& port, std::uint8_t* config256,
                         const std::uint8_t* table256, int ownTable);
