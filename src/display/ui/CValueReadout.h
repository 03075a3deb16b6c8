#pragma once
// The value readout panel at the right edge of a plot or text control: the value in a big font
// at the top, the signal's name and units in a small font below, on black. Cursor updates are
// drawn through the panel's own double buffer so that the screen is not repainted.
#include <QBrush>
#include <QFont>
#include <QWidget>
#include <memory>
#include <string>

#include "common/ui/CDoubleBuffer.h"
#include "display/VisualGeometry.h"

class QPainter;

class CValueReadout
{
public:
    int hasValue = 0;
    int decimalsNegative = 0;
    int decimalsPositive = 0;
    float value = 0.0f;
    std::string name;  // the signal's display name (UTF-8)
    std::string units; // the unit name, or a left/right title
    int smallSize = 10;
    int bigSize = 11;
    CDoubleBuffer buffer;
    VisRect rect;

    // Fonts for the current sizes (remade when a size changed); 0 when the panel is smaller
    // than 7 x 7.
    int PrepareFonts();
    // The value with the decimals for its sign; empty without a value.
    std::string ValueText() const;
    // The name, and on a second line the units when there are any.
    std::string NameText() const;
    // The texts in the brush within (x, y, width, height).
    int DrawTexts(QPainter* g, const QBrush& brush, int x, int y, int width, int height);
    // Fills the panel black; 1.
    int FillBackground(QPainter* g);
    // Background and texts straight into g; 1, 0 when the fonts cannot be made.
    int DrawDirect(QPainter* g, const QBrush& brush);
    // The texts into the own buffer, the buffer copied to the panel's place in g, and the
    // buffer cleared to black. Without a buffer the panel is drawn directly.
    int Draw(QPainter* g, const QBrush& brush, bool useBuffer);
    int DrawStatic() { return PrepareFonts(); }
    // The texts only: over a cached background the panel is black already, and a fill would
    // erase the frame and button pad drawn there.
    int DrawDynamic(QPainter* g, const QBrush& brush);
    VisRect GetRect() const { return rect; }
    const QFont* BigFont() const { return m_bigFont.get(); }
    const QFont* SmallFont() const { return m_smallFont.get(); }

private:
    int m_madeSmall = 0;
    int m_madeBig = 0;
    std::unique_ptr<QFont> m_smallFont;
    std::unique_ptr<QFont> m_bigFont;
    int m_textFlags = 0;
    std::unique_ptr<QBrush> m_blackBrush;
};
