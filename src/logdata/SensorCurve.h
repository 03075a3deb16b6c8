#pragma once
// The characteristic curve of a sensor on user input 2: points of input voltage (or sensor
// resistance) against the value the device shows, evaluated by linear interpolation, and the
// 1024-entry table over the 0-5 V input range that the device maps its readings through.
// Values are whole numbers in the preset's decimals (355 with 1 decimal means 35.5).
#include <cstdint>
#include <vector>

class CSensorCurve
{
public:
    static constexpr int kFirstPreset = 2;
    static constexpr int kLastPreset = 22;
    static constexpr int kTableSize = 1024;

    CSensorCurve() = default;
    ~CSensorCurve() = default;

    // Loads preset 2-22; 0 for any other number.
    int LoadPreset(int preset);
    // y at x over the points; 0 with fewer than 2 points.
    int Interpolate(float x, float& y) const;
    // The 1024 rounded entries of the preset's table; empty on failure. `floats`, when given,
    // receives the unrounded values (emptied on failure).
    std::vector<std::int16_t> BuildTable(int preset, std::vector<float>* floats = nullptr);

    float XMinimum() const { return m_xMin; }
    float XMaximum() const { return m_xMax; }
    void SetXRange(float xMin, float xMax)
    {
        m_xMin = xMin;
        m_xMax = xMax;
    }
    float PullUp() const { return m_pullUp; }
    void SetPullUp(float ohms) { m_pullUp = ohms; }
    int SymmetricRounding() const { return m_symmetricRounding; }
    int ResistanceSensor() const { return m_resistanceSensor; }
    int DecimalsPositive() const { return m_decimalsPositive; }
    int DecimalsNegative() const { return m_decimalsNegative; }
    const std::vector<float>& VoltagePoints() const { return m_voltage; }
    const std::vector<float>& ResistancePoints() const { return m_resistance; }
    const std::vector<float>& ValuePoints() const { return m_value; }

private:
    void SetPoints(bool resistance, std::vector<float> x, std::vector<float> y);
    void ScaleMetric(float positive, float negative);

    float m_xMin = 0.0f;
    float m_xMax = 5.0f;
    float m_pullUp = 1000.0f;
    std::int32_t m_symmetricRounding = 0;
    std::int32_t m_resistanceSensor = -1;
    std::int32_t m_decimalsPositive = -1;
    std::int32_t m_decimalsNegative = -1;
    std::vector<float> m_voltage;
    std::vector<float> m_resistance;
    std::vector<float> m_value;
};
