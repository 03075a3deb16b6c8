/*
 * Draws the button pad into small images and checks that its outline, glyphs and hit codes agree
 * on the number of rows. Place receives the owner's right edge, its top and a height budget; the
 * budget decides between one and three rows of two buttons. Drawing comes before hit testing in
 * these tests, and buttons in rows left out must not answer. Coordinates are written relative to
 * the pad's corner.
 */
#include "display/ui/CControlButtonPad.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace
{

// The pad starts 23 left of the owner's right edge: 123 - 23 = 100.
constexpr int kL = 100; // pad left for an owner whose right edge is 123
constexpr int kT = 11;  // pad top for an owner whose top is 10

TEST(ButtonPad, RowsFollowTheHeightBudget)
{
    struct Case
    {
        int budget, rows, outlineBottom; // last row of the outline
    };
    // The second row appears at a budget of 19 and the third at 29. One row remains even for a
    // budget of 0, and more than 29 adds nothing.
    for (const Case& c : std::vector<Case>{{0, 1, kT + 9},
                                           {18, 1, kT + 9},
                                           {19, 2, kT + 20},
                                           {28, 2, kT + 20},
                                           {29, 3, kT + 30},
                                           {97, 3, kT + 30}})
    {
        CControlButtonPad pad;
        pad.Place(123, 10, c.budget);
        QImage image(140, 60, QImage::Format_RGB32);
        image.fill(Qt::black);
        const QColor pen(Qt::green);
        {
            // The painter ends with this block, before pixels are read.
            QPainter dc(&image);
            ASSERT_EQ(pad.Draw(&pen, &dc), 1);
        }
        EXPECT_EQ(pad.rows, c.rows) << c.budget;
        EXPECT_EQ(QColor(image.pixel(kL + 3, c.outlineBottom)), pen) << c.budget;
        EXPECT_EQ(QColor(image.pixel(kL + 3, c.outlineBottom + 1)), QColor(Qt::black)) << c.budget;
        EXPECT_EQ(QColor(image.pixel(kL + 20, kT + 15)), c.rows >= 2 ? pen : QColor(Qt::black))
            << "right outline of row 2, budget " << c.budget;
        // Glyphs: the plus, the up arrow's tip, the struck-through circle.
        EXPECT_EQ(QColor(image.pixel(kL + 5, kT + 5)), pen) << c.budget;
        EXPECT_EQ(QColor(image.pixel(kL + 5, kT + 12)) == pen, c.rows >= 2) << c.budget;
        EXPECT_EQ(QColor(image.pixel(kL + 2, kT + 25)) == pen, c.rows == 3) << c.budget;

        // The cells answer only for the rows drawn.
        const std::vector<int> expected = {8,
                                           9,
                                           c.rows >= 2 ? 10 : 0,
                                           c.rows >= 2 ? 11 : 0,
                                           c.rows == 3 ? 12 : 0,
                                           c.rows == 3 ? 13 : 0};
        for (int i = 0; i < 3; ++i)
        {
            // Rows are 11 apart, so the probes fall at 4, 15 and 26 below the top, well inside
            // their cells.
            EXPECT_EQ(pad.HitTest(kL + 4, kT + 11 * i + 4), expected[2 * i]) << c.budget << i;
            EXPECT_EQ(pad.HitTest(kL + 15, kT + 11 * i + 4), expected[2 * i + 1]) << c.budget << i;
        }
    }
}

TEST(ButtonPad, CellBoundaries)
{
    CControlButtonPad pad;
    pad.Place(123, 10, 40);
    // Left unfilled, as this test looks at hit codes and return values but reads no pixels.
    QImage image(140, 60, QImage::Format_RGB32);
    const QColor pen(Qt::white);
    {
        QPainter dc(&image);
        pad.Draw(&pen, &dc);
    }
    struct Case
    {
        int x, y, code;
    };
    // The cells meet without a gap: column 10 belongs to the left button and 11 to the right one,
    // row 10 to the first row and 11 to the second. The last row is shorter, 22 to 30.
    for (const Case& c : std::vector<Case>{{kL, kT, 8},
                                           {kL + 10, kT + 10, 8},
                                           {kL + 11, kT, 9},
                                           {kL + 20, kT, 9},
                                           {kL + 21, kT, 0}, // the pad ends at right - 2
                                           {kL - 1, kT, 0},
                                           {kL, kT - 1, 0},
                                           {kL, kT + 11, 10},
                                           {kL + 11, kT + 21, 11},
                                           {kL, kT + 22, 12},
                                           {kL + 11, kT + 30, 13},
                                           {kL, kT + 31, 0}})
        EXPECT_EQ(pad.HitTest(c.x, c.y), c.code) << c.x - kL << "," << c.y - kT;

    // Hidden, or without a pen or a place, the pad draws and hits nothing.
    pad.visible = 0;
    EXPECT_EQ(pad.HitTest(kL, kT), 0);
    QPainter dc(&image);
    // Being hidden counts as success even without a pen, so visibility is decided before the pen
    // is looked at. The same call returns 0 once the pad is visible again.
    EXPECT_EQ(pad.Draw(nullptr, &dc), 1);
    CControlButtonPad unplaced;
    EXPECT_EQ(unplaced.Draw(&pen, &dc), 0);
    EXPECT_EQ(unplaced.HitTest(0, 0), 0);
    pad.visible = 1;
    EXPECT_EQ(pad.Draw(nullptr, &dc), 0);
}

} // namespace
