#pragma once
// A scroll bar whose position is a 32-bit value: ranges above 32767 are divided by a scale, so
// that the bar itself keeps to 16-bit positions.
#include <QScrollBar>
#include <cstdint>

class CScrollBarDword : public QScrollBar
{
    Q_OBJECT
public:
    explicit CScrollBarDword(QWidget* parent = nullptr) : QScrollBar(Qt::Horizontal, parent) {}

    // Range 0..n.
    void SetRangeMax(std::uint32_t n);
    // Clamps p to the range and returns the previous position.
    std::uint32_t SetPosition(std::uint32_t p, bool redraw = true);
    std::uint32_t GetPosition() const { return m_Position; }
    // A bar position as a value.
    std::uint32_t BarToValue(int barPosition) const;

    double m_Scale = 1.0;
    std::uint32_t m_Min = 0;
    std::uint32_t m_Max = 0;
    std::uint32_t m_Position = 0;
};
