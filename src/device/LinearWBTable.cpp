/*
 * Turns the six user points into the output table a device stores, reads AFR values back out of
 * such a table, and moves it to and from the device. The points span a 256-value curve of straight
 * segments, and the table is that curve inverted: for each code, the step at which the curve
 * reaches the code's AFR. LinearWBAfrAtVolt goes the opposite way, from a voltage over the step to
 * a code, so both directions depend on the same LinearWBCodeAfrTable. Device exchanges run between
 * the initial contact and the exit byte.
 */
#include "device/LinearWBTable.h"

#include <cstdlib>
#include <cstring>

#include "common/ProfileSection.h"
#include "device/SerialPort_Velmarist.h"
#include "platform/Clock.h"
#include "res/StringTable.h"

namespace
{

constexpr std::array<std::uint8_t, kLinearWBTableSize> MakeCodeAfrTable()
{
    // The entries are tenths of AFR, so 96 is 9.6. Up to 153 neighbouring codes differ by at most
    // 1, above that by up to 3; RestoreSavedLinearPoints relies on these two limits.
    constexpr std::uint8_t head[163] = {
        96,  96,  96,  96,  96,  97,  97,  97,  97,  98,  98,  98,  98,  99,  99,  99,  // 0-15
        99,  99,  100, 100, 100, 100, 100, 101, 101, 101, 101, 102, 102, 102, 102, 103, // 16-31
        103, 103, 103, 103, 104, 104, 104, 104, 105, 105, 105, 106, 106, 106, 107, 107, // 32-47
        107, 108, 108, 108, 109, 109, 109, 110, 110, 111, 111, 112, 112, 112, 113, 113, // 48-63
        114, 114, 115, 115, 115, 116, 116, 117, 117, 118, 118, 119, 119, 119, 120, 120, // 64-79
        121, 121, 122, 122, 123, 123, 124, 124, 124, 125, 125, 126, 126, 127, 127, 128, // 80-95
        128, 129, 129, 130, 130, 131, 131, 132, 132, 133, 133, 134, 134, 135, 136, 136, // 96-111
        137, 137, 138, 138, 139, 140, 140, 141, 142, 142, 143, 144, 145, 146, 147, 147, // 112-127
        147, 148, 149, 150, 151, 152, 153, 155, 156, 158, 159, 161, 162, 164, 166, 167, // 128-143
        169, 171, 173, 175, 177, 179, 180, 182, 185, 187, 189, 191, 193, 195, 198, 200, // 144-159
        202, 204, 207,                                                                  // 160-162
    };
    std::array<std::uint8_t, kLinearWBTableSize> t{};
    // Codes 163 to 255 all stand for 21.0 AFR.
    for (int i = 0; i < kLinearWBTableSize; ++i)
        t[i] = i < 163 ? head[i] : 210;
    return t;
}

// The exit byte that ends the device's command mode; the port's command tick is stamped.
void SendExitByte(SerialPort_Velmarist& port)
{
    const char exitByte = '1';
    int written = 0;
    port.WritePaced(&exitByte, 1, written);
    port.SetLastCommandTick(platform::TickCount());
}

} // namespace

// The constexpr function makes this a constant initialisation, so the table is ready before any
// dynamic initialiser runs.
const std::array<std::uint8_t, kLinearWBTableSize> LinearWBCodeAfrTable = MakeCodeAfrTable();

LinearWBPoints LinearWBDefaultPoints()
{
    LinearWBPoints p{};
    for (int i = 0; i < kLinearWBPointCount; ++i)
        p[i] = 9.6f + 2.0f * static_cast<float>(i);
    return p;
}

float LinearWBAfrAtVolt(const std::uint8_t* out, float volts)
{
    int a = static_cast<int>(volts * 51.2f);
    if (a < 0)
        a = 0;
    // 2.5 V gives step 128, but 5 V gives 256 and has to be cut to the last step.
    if (a >= 255)
        a = 255;
    int code = 0;
    int best = std::abs(a - out[0]);
    for (int i = 1; i < kLinearWBTableSize && best != 0; ++i)
    {
        const int d = std::abs(a - out[i]);
        if (d < best)
        {
            best = d;
            code = i;
        }
    }
    // Several codes can share one step. Without an exact match no entry equals a, and the nearest
    // code stays.
    int j = code;
    while (j < kLinearWBTableSize - 1 && out[j + 1] == a)
        ++j;
    // A run that reaches code 255 is the flat upper end, where the last code would report 21.0
    // AFR. With the default points, codes 158 to 255 all hold step 255, so 5 V reports code 158,
    // which is 19.8 AFR.
    const int used = j == kLinearWBTableSize - 1 ? code : j;
    return static_cast<float>(LinearWBCodeAfrTable[used]) / 10.0f;
}

void FillLinearSegment(float* dest, int count, float from, float to)
{
    if (!dest || count <= 0)
        return;
    const float diff = to - from;
    const float step = diff / static_cast<float>(count);
    // The value `to` itself is left out, so that the next segment can start with it. From 9.6 to
    // 11.6 in 51 values the step is about 0.039 and the last value about 11.56.
    for (int j = 0; j < count; ++j)
        dest[j] = from + static_cast<float>(j) * step;
}

void FindCurveMinMax(const float* curve, int count, float& min, int& minIndex, float& max,
                     int& maxIndex)
{
    min = max = count > 0 ? curve[0] : 0.0f;
    minIndex = maxIndex = 0;
    for (int i = 1; i < count; ++i)
    {
        // The uneven comparisons trim flat ends off a rising curve: for 10, 10, 12, 12 the minimum
        // is at index 1 and the maximum at index 2, which encloses just the sloping part.
        if (curve[i] <= min)
        {
            min = curve[i];
            minIndex = i;
        }
        if (curve[i] > max)
        {
            max = curve[i];
            maxIndex = i;
        }
    }
}

LinearWBCurve LinearWBCurveOfPoints(const LinearWBPoints& points)
{
    LinearWBCurve c{};
    // Point k lands on index 51 x k, which is k volts when 255 steps make 5 V. The five segments
    // fill 0 to 254, so the last point needs its own assignment.
    for (int k = 0; k < kLinearWBPointCount - 1; ++k)
        FillLinearSegment(c.data() + 51 * k, 51, points[k], points[k + 1]);
    c[255] = points[5];
    return c;
}

LinearWBOutputTable LinearWBTableOfPoints(const LinearWBPoints& points)
{
    const LinearWBCurve c = LinearWBCurveOfPoints(points);
    float min = 0.0f, max = 0.0f;
    int minIndex = 0, maxIndex = 0;
    FindCurveMinMax(c.data(), kLinearWBTableSize, min, minIndex, max, maxIndex);
    LinearWBOutputTable out{};
    for (int i = 0; i < kLinearWBTableSize; ++i)
    {
        const float v = static_cast<float>(LinearWBCodeAfrTable[i]) / 10.0f;
        int index = -1;
        if (v <= min)
            index = minIndex;
        // Tested after the minimum, so on a completely flat curve a code with exactly that AFR
        // gets the maximum's position.
        if (v >= max)
            index = maxIndex;
        if (index == -1)
        {
            // Searching down from the top finds the last value below v; on a rising curve the
            // entry after it is the first to reach v. With the default points and v = 10.0, index
            // 10 holds about 9.99 and index 11 about 10.03, so the code gets step 11.
            int j = kLinearWBTableSize - 1;
            while (j >= 0 && !(c[j] < v))
                --j;
            index = j < 0 ? 0 : (j == kLinearWBTableSize - 1 ? j : j + 1);
        }
        out[i] = static_cast<std::uint8_t>(index);
    }
    return out;
}

void RestoreSavedLinearPoints(LinearWBPoints& points, const WordArray& saved)
{
    for (int i = 0; i < kLinearWBPointCount; ++i)
    {
        // A point read back from a table can only take AFR values that some code has. From 15.3
        // upwards these lie up to 0.3 apart, hence the threshold 153 and the tolerance 3: a point
        // of 15.6 with 157 saved becomes 15.7 again.
        const float tenths = points[i] * 10.0f;
        const int x = static_cast<int>(tenths);
        if (x >= 153 && static_cast<std::size_t>(i) < saved.size() &&
            std::abs(x - static_cast<int>(saved[i])) <= 3)
            points[i] = static_cast<float>(saved[i]) / 10.0f;
    }
}

WordArray LinearWBPointsToWords(const LinearWBPoints& points)
{
    WordArray w(kLinearWBPointCount);
    for (int i = 0; i < kLinearWBPointCount; ++i)
    {
        // Truncated in the same way as in RestoreSavedLinearPoints, so that saved and read points
        // compare alike.
        const float tenths = points[i] * 10.0f;
        w[i] = static_cast<std::uint16_t>(static_cast<int>(tenths));
    }
    return w;
}

int LoadLinearWBArray(CProfileSection& section, WordArray& array)
{
    array.clear();
    section.SetEntryName(res::LoadString(23344));
    return section.TransferWordArray(&array, 0, -1);
}

int SaveLinearWBArray(CProfileSection& section, const WordArray& array)
{
    // The transfer takes a pointer to a modifiable array for saving too, so the caller's const
    // array is copied.
    WordArray copy = array;
    section.SetEntryName(res::LoadString(23344));
    return section.TransferWordArray(&copy, 1, kLinearWBPointCount);
}

LinearWBCheck CheckLinearWBValues(const double* values, int afrShown, int endsOnly, int ascending)
{
    LinearWBCheck r;
    const double limit = afrShown ? kLinearWBLimitAfr : kLinearWBLimitLambda;
    // Lies below every permitted value, so the first point cannot fail the order check.
    double previous = -99999.0;
    for (int i = 0; i < kLinearWBPointCount; ++i)
    {
        if (endsOnly && i != 0 && i != kLinearWBPointCount - 1)
            continue;
        const double v = values[i];
        if (v < 0.0 || v > limit)
        {
            r.ok = 0;
            r.edit = i;
            r.messageId = v < 0.0 ? res::StringId(3291) : res::StringId(3292);
            r.limit = v < 0.0 ? 0.0 : limit;
            return r;
        }
        if (ascending && previous > v)
        {
            r.ok = 0;
            r.edit = i;
            r.messageId = res::StringId(3293);
            return r;
        }
        // Skipped points do not get here, so with endsOnly the last point is compared with the
        // first: 10 followed by 9 fails at index 5.
        previous = v;
    }
    return r;
}

void LinearWBPointToGraph(int left, int top, int right, int bottom, int i, float point, int& x,
                          int& y)
{
    float v = point;
    if (v <= 9.6f)
        v = 9.6f;
    if (v > 21.0f)
        v = 21.0f;
    // One pixel stays free on each side: with left 0 and right 102 the spacing is 20, and point 5
    // falls on x = 101. The 11.4 is the span from 9.6 to 21 AFR.
    const float qx = static_cast<float>(right - left - 2) / 5.0f;
    const float qy = static_cast<float>(bottom - top - 2) / 11.4f;
    x = left + 1 + static_cast<int>(static_cast<float>(i) * qx);
    y = bottom - 1 - static_cast<int>((v - 9.6f) * qy);
}

int ReadLinearWBSetting(SerialPort_Velmarist& port, std::uint8_t* config256, std::uint8_t* table256,
                        int& tableRead)
{
    tableRead = 0;
    if (!port.MakeInitialContact(nullptr))
        return 0;
    // Read into scratch blocks, so that a broken transfer leaves no half-filled block behind.
    std::uint8_t block[SerialPort_Velmarist::kConfigBlockSize] = {};
    // A short read leaves config256 as the caller passed it and does not change the result; only
    // the table has a flag of its own.
    if (port.ReadConfigBlock(block) == SerialPort_Velmarist::kConfigBlockSize)
        std::memcpy(config256, block, sizeof block);
    std::uint8_t table[kLinearWBTableSize] = {};
    if (port.ReadLinearOutputTable(table))
    {
        std::memcpy(table256, table, sizeof table);
        tableRead = 1;
    }
    // Reached after failed reads as well, so that the device is not left in command mode.
    SendExitByte(port);
    return 1;
}

int WriteLinearWBSetting(SerialPort_Velmarist& port, std::uint8_t* config256,
                         const std::uint8_t* table256, int ownTable)
{
    if (!port.MakeInitialContact(nullptr))
        return 0;
    int ok = 0;
    // The block goes back as the device holds it now, with only the table choice changed; a
    // block that did not come complete is never written back.
    std::uint8_t block[SerialPort_Velmarist::kConfigBlockSize] = {};
    if (port.ReadConfigBlock(block) == SerialPort_Velmarist::kConfigBlockSize)
    {
        std::memcpy(config256, block, sizeof block);
        ok = 1;
        if (ownTable)
        {
            config256[kLinearWBConfigByte] |= kLinearWBOwnTableBit;
            // The table goes out before the block whose bit selects it, so the device is not told
            // to use a table that is still being replaced.
            ok = port.WriteLinearOutputTable(table256);
        }
        else
            config256[kLinearWBConfigByte] &= static_cast<std::uint8_t>(~kLinearWBOwnTableBit);
        // A table that did not go through completely is not switched on.
        if (ok)
            ok = port.WriteConfigBlock(config256, SerialPort_Velmarist::kConfigBlockSize);
    }
    SendExitByte(port);
    return ok;
}
