#pragma once
// A scroll bar whose position is a 32-bit value: ranges above 32767 are divided by a scale, so
// that the bar itself keeps to 16-bit positions. It paints again only when what it shows
// changes: a long recording moves its thumb by less than a pixel at most refreshes.
#include <QRect>
#include <QScrollBar>
#include <cstdint>

class CScrollBarDword : public QScrollBar
{
    Q_OBJECT
public:
    explicit CScrollBarDword(QWidget* parent = nullptr) : QScrollBar(Qt::Horizontal, parent) {}

    // Range 0..n.
    void SetRangeMax(std::uint32_t n);
    // Clamps p to the range and returns the previous position. The bar shows it at once
    // (redraw) or with its next change.
    std::uint32_t SetPosition(std::uint32_t p, bool redraw = true);
    std::uint32_t GetPosition() const { return m_Position; }
    // A bar position as a value.
    std::uint32_t BarToValue(int barPosition) const;

    double m_Scale = 1.0;
    std::uint32_t m_Min = 0;
    std::uint32_t m_Max = 0;
    std::uint32_t m_Position = 0;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a paint of the bar shows: the thumb's place and whether it sits at an end.
    struct Look
    {
        QRect thumb;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;

    Look m_painted; // the look of the last paint
    bool m_hasPainted = false;
    bool m_deferRedraw = false; // a position set without redraw waits for the next change
};
