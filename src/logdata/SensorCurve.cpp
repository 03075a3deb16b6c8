/*
 * Turns preset sensor curves into tables of whole numbers over an input range. LoadPreset fills
 * the point lists, the decimals and the rounding mode, and Interpolate reads a value between two
 * points. BuildTable loads a preset, walks from m_xMin to m_xMax, converts the input to a
 * resistance for resistive sensors, interpolates and rounds. The loaded curve stays in the object,
 * so Interpolate works on whatever was loaded last.
 */
#include "logdata/SensorCurve.h"

#include <cmath>
#include <utility>

namespace
{

constexpr float kTopVolt = 4.99755859375f;

const std::vector<float> kPsi50X = {0.0f,     0.67383f, 1.6162f,  1.62109f, 1.655f,
                                    1.68457f, 1.7f,     1.72363f, 4.51172f, 5.0f};
const std::vector<float> kPsi50Y = {-299.2f, -255.0f, -15.0f, -12.0f, 0.0f,
                                    0.0f,    2.0f,    6.0f,   355.0f, 355.0f};
const std::vector<float> kPsi75X = {0.0f,  0.614f, 1.284f, 1.31f, 1.37f,
                                    1.51f, 2.0f,   2.73f,  4.51f, 5.0f};
const std::vector<float> kPsi75Y = {-299.2f, -255.0f, 0.0f,   2.0f,   17.0f,
                                    41.0f,   135.0f,  270.0f, 603.0f, 603.0f};
const std::vector<float> kPsi150X = {0.0f, 0.5f, 4.5f, 5.0f};
const std::vector<float> kPsi150Y = {0.0f, 0.0f, 150.0f, 150.0f};

// The resistances fall from entry to entry, which sends Interpolate into its descending branch.
// The values are made by Degrees from the list's size, so the two lists stay equally long.
const std::vector<float> kThermistorA = {
    99326,  71332,  51791,  37994,  28146, 21044,  15873, 12073, 9256,  7153,  5572,  4373,  3457,
    2752,   2205,   1778,   1443,   1177,  965,    796,   660,   551,   462,   389,   329,   279,
    238.1f, 203.9f, 175.3f, 151.3f, 131,   113.9f, 99.4f, 87,    76.4f, 67.3f, 59.4f, 52.6f, 46.7f};
const std::vector<float> kThermistorB = {
    6510, 5190, 4240, 3320, 2530, 1985, 1592, 1265, 1008, 812, 653, 531, 430, 351, 291, 240,
    200,  166,  142,  121,  103,  88,   76,   66,   56,   48,  41,  37,  34,  30,  28};

const std::vector<float> kWidebandX = {
    0.0f, 4.97314453125f, 4.97802734375f, 4.98291015625f, 4.98779296875f, 4.99267578125f, kTopVolt};

// Degrees from `first` in steps of `step`, one per point, each shifted by `offset`.
std::vector<float> Degrees(std::size_t count, float first, float step, float offset)
{
    // For the 39 entries of kThermistorA, first -40, step 9 and offset -1.8 give values from -41.8
    // to 300.2.
    std::vector<float> y(count);
    for (std::size_t i = 0; i < count; ++i)
        y[i] = first + step * static_cast<float>(i) + offset;
    return y;
}

} // namespace

void CSensorCurve::SetPoints(bool resistance, std::vector<float> x, std::vector<float> y)
{
    // Only one of the two x lists is filled, and this flag tells Interpolate which. The other is
    // not touched here, so LoadPreset clears both beforehand.
    m_resistanceSensor = resistance ? 1 : 0;
    (resistance ? m_resistance : m_voltage) = std::move(x);
    m_value = std::move(y);
}

// Negative values get their own factor. With the arguments 10 and 0.1, 355 becomes about 244.8 and
// -299.2 about -760.
void CSensorCurve::ScaleMetric(float positive, float negative)
{
    const float up = positive / 14.503774f;
    const float down = negative * 25.4f;
    for (float& y : m_value)
        y = y >= 0.0f ? y * up : y * down;
}

int CSensorCurve::LoadPreset(int preset)
{
    m_voltage.clear();
    m_resistance.clear();
    m_value.clear();
    // The state of an unknown preset: -1 and empty lists, with which Interpolate returns 0 until a
    // curve is loaded.
    m_resistanceSensor = -1;
    m_decimalsPositive = -1;
    m_decimalsNegative = -1;
    m_symmetricRounding = 0;

    auto settings = [this](int positive, int negative, bool symmetric)
    {
        m_decimalsPositive = positive;
        m_decimalsNegative = negative;
        m_symmetricRounding = symmetric ? 1 : 0;
    };

    switch (preset)
    {
    case 2:
        SetPoints(false, {0.0f, kTopVolt}, {0.0f, 255.0f});
        settings(0, 0, false);
        break;
    case 3:
        SetPoints(false, {0.0f, kTopVolt}, {0.0f, 1023.0f});
        settings(0, 0, false);
        break;
    case 4:
        SetPoints(false, {0.0f, kTopVolt}, {0.0f, 500.0f});
        settings(2, 2, false);
        break;
    case 5:
        SetPoints(false, kPsi50X, kPsi50Y);
        settings(1, 1, true);
        break;
    case 6:
        SetPoints(false, kPsi50X, kPsi50Y);
        // Scales m_value in place, so it has to follow SetPoints.
        ScaleMetric(10.0f, 0.1f);
        settings(2, 0, true);
        break;
    case 7:
        SetPoints(false, kPsi75X, kPsi75Y);
        settings(1, 1, true);
        break;
    case 8:
        SetPoints(false, kPsi75X, kPsi75Y);
        ScaleMetric(10.0f, 0.1f);
        settings(2, 0, true);
        break;
    case 9:
        SetPoints(false, kPsi150X, kPsi150Y);
        settings(0, 1, true);
        break;
    case 10:
        SetPoints(false, kPsi150X, kPsi150Y);
        ScaleMetric(100.0f, 1.0f);
        settings(2, 0, true);
        break;
    case 11:
    case 13:
        SetPoints(true, kThermistorA, Degrees(kThermistorA.size(), -40.0f, 9.0f, -1.8f));
        settings(0, 0, true);
        break;
    case 12:
    case 14:
        SetPoints(true, kThermistorA, Degrees(kThermistorA.size(), -40.0f, 5.0f, -1.0f));
        settings(0, 0, true);
        break;
    case 15:
        SetPoints(true, kThermistorB, Degrees(kThermistorB.size(), 32.0f, 9.0f, 0.0f));
        settings(0, 0, false);
        break;
    case 16:
        SetPoints(true, kThermistorB, Degrees(kThermistorB.size(), 0.0f, 5.0f, 0.0f));
        settings(0, 0, true);
        break;
    case 17:
        SetPoints(false, kWidebandX, {96, 196, 210, 210, 210, 210, 210});
        settings(1, 0, false);
        break;
    case 18:
        SetPoints(false, kWidebandX, {65, 133, 143, 143, 143, 143, 143});
        settings(2, 0, false);
        break;
    case 19:
        SetPoints(false, {0.0f, kTopVolt}, {0.0f, 2000.0f});
        settings(2, 0, false);
        break;
    case 20:
        SetPoints(false, {0.0f, 5.0f}, {0.0f, 100.0f});
        settings(0, 0, false);
        break;
    case 21:
        SetPoints(false, {0.0f, 0.5f, 1.701f, 4.5f, 5.0f}, {0.0f, 0.0f, 101.7f, 343.7f, 343.7f});
        settings(0, 0, false);
        break;
    case 22:
        SetPoints(false, {0.0f, 0.5f, 1.325f, 4.5f, 5.0f},
                  {0.0f, 0.0f, 104.051f, 515.107f, 515.107f});
        settings(0, 0, false);
        break;
    default:
        return 0;
    }
    return 1;
}

int CSensorCurve::Interpolate(float v, float& y) const
{
    const std::vector<float>& x = m_resistanceSensor ? m_resistance : m_voltage;
    const std::size_t n = x.size();
    if (n < 2 || m_value.size() < n)
        return 0;
    const std::size_t last = n - 1;
    std::size_t a = 0;
    std::size_t b = 0;
    // The first two points decide the direction. The whole list must run the same way, or the
    // searches below would stop at a wrong segment.
    if (x[0] <= x[1])
    {
        // Inputs beyond either end take the end point's value; nothing is extrapolated.
        if (v <= x[0])
            a = b = 0;
        else if (v >= x[last])
            a = b = last;
        else
        {
            std::size_t i = 0;
            while (i < n && !(v <= x[i]))
                ++i;
            a = i > 0 ? i - 1 : 0;
            b = i;
        }
    }
    else
    {
        if (v <= x[last])
            a = b = last;
        else if (v > x[0])
            a = b = 0;
        else
        {
            std::size_t i = 0;
            while (i < n && !(x[i] <= v))
                ++i;
            // An input equal to x[0] stops at i = 0. Both indices are then 0 and the first value
            // is returned as it stands.
            a = i > 0 ? i - 1 : 0;
            b = i;
        }
    }
    if (a == b)
    {
        y = m_value[a];
        return 1;
    }
    // Two points with the same x have no slope, and the division below would be by zero.
    if (x[b] == x[a])
        return 0;
    // With preset 9 an input of 2.5 lies between 0.5 and 4.5, whose values are 0 and 150: 150 * 2
    // / 4 + 0 gives 75.
    y = (m_value[b] - m_value[a]) * (v - x[a]) / (x[b] - x[a]) + m_value[a];
    return 1;
}

std::vector<std::int16_t> CSensorCurve::BuildTable(int preset, std::vector<float>* floats)
{
    std::vector<std::int16_t> table;
    if (floats)
        floats->clear();
    // A number above kLastPreset is refused before LoadPreset runs and leaves the loaded curve
    // alone. LoadPreset itself clears the curve even for a number it does not know.
    if (preset > kLastPreset || !LoadPreset(preset))
        return table;
    const float span = m_xMax - m_xMin;
    // A reversed range is caught here as well, since its span is negative.
    if (span < 0.01f)
        return table;
    const float step = span / 1023.0f;
    std::vector<float> values;
    table.resize(kTableSize);
    values.resize(kTableSize);
    float x = m_xMin;
    for (int i = 0; i < kTableSize; ++i)
    {
        float v = x;
        if (m_resistanceSensor)
        {
            if (x == 0.0f)
                v = 0.0f;
            else
            {
                // Voltage divider: x is the voltage over the sensor, with m_pullUp between it and
                // m_xMax. At half of m_xMax the quotient is 2 and the resistance equals m_pullUp.
                v = m_pullUp / (m_xMax / x - 1.0f);
                if (!std::isfinite(v))
                    v = std::fabs(m_xMax - x) < 0.00005f ? 10000000.0f : 0.0f;
            }
        }
        float y = 0.0f;
        if (!Interpolate(v, y))
        {
            table.clear();
            return table;
        }
        values[static_cast<std::size_t>(i)] = y;
        // The cast drops the fraction, so half a unit is added first. With symmetric rounding
        // -41.8 becomes -42.3 and then -42; without it, -41.3 and then -41.
        const float shifted = (m_symmetricRounding && y < 0.0f) ? y - 0.5f : y + 0.5f;
        const float rounded = std::trunc(shifted);
        // Written as a negated range so that NaN fails too. One value outside -999 to 9999
        // discards the whole table; values inside fit the 16-bit entries.
        if (!(rounded >= -999.0f && rounded <= 9999.0f))
        {
            table.clear();
            return table;
        }
        table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(rounded);
        x += step;
        if (x < m_xMin)
            x = m_xMin;
        // Adding the step over and over gathers rounding errors. Beyond m_xMax the divider formula
        // would give a negative resistance, so x is held at the end.
        if (x > m_xMax)
            x = m_xMax;
    }
    // Handed over only after each entry has passed, so the caller's list stays empty on failure.
    if (floats)
        *floats = std::move(values);
    return table;
}
