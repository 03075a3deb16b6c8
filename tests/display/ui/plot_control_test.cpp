/*
 * Checks a plot control that draws one row per pixel column. A fixture supplies record, samples,
 * markers and view; each test sets bounds and then reads geometry, curve points, hit codes or
 * painted pixels. Static part, curve and marker overlay are separate drawing steps, and markers
 * refer to the points of the preceding curve drawing. The last test stands apart: it draws random
 * curves twice to show that dropping the inner points of straight runs changes no pixel.
 */
#include "display/ui/CVisCtrl_Plot.h"
#include "display/ui/VisualTestFixture.h"

#include <QDir>
#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{

using visual_test::Fixture;

// A plot of the fixture's AFR signal over a range 10..20, border 2, line width 1.
struct PlotSetup
{
    Fixture f;
    CVisCtrl_Plot plot;

    PlotSetup(const std::vector<float>& values, int lineWidth = 1, int border = 2)
    {
        f.detail->SetPenWidth(0, static_cast<std::int8_t>(lineWidth));
        f.detail->SetPenWidth(1, static_cast<std::int8_t>(border));
        f.detail->SetColors(0, 0x00FF00);
        f.detail->SetSmoothingCount(0);
        f.detail->Range()->SetMin(10.0f);
        f.detail->Range()->SetMax(20.0f);
        // Samples and attachments are in place before SetConfig, which looks the parameter up, and
        // the drawing objects are created last from the finished record.
        f.Feed(values);
        f.Attach(plot);
        plot.SetConfig(f.detail, f.parameterId);
        plot.CreateGdiObjects(f.detail, false);
    }
};

std::vector<float> Ramp(int n)
{
    std::vector<float> v;
    // Both ends are included, so row i of n is 10 + 10 * i / (n - 1). The max keeps a single-row
    // ramp from dividing by zero.
    for (int i = 0; i < n; ++i)
        v.push_back(10.0f + 10.0f * static_cast<float>(i) / static_cast<float>(std::max(1, n - 1)));
    return v;
}

bool IsGreen(QRgb p)
{
    return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60;
}

TEST(PlotControl, GeometryAndShownRows)
{
    PlotSetup s(Ramp(1000));
    ASSERT_EQ(s.plot.SetBounds(0, 0, 800, 100), 1);
    // font 31 -> 30, panel 150 -> 111 (779 / 7), font 21; out 122.
    EXPECT_EQ(s.plot.ReadoutPanelWidth(), 122);
    EXPECT_EQ(s.plot.PlotWidth(), 800 - 2 - 122);
    // With 1000 rows there are more rows than columns, so the width limits the count: 800 - 2 -
    // 122 = 676.
    EXPECT_EQ(s.plot.GetShownRowCount(), static_cast<std::uint32_t>(800 - 2 - 122));
    EXPECT_EQ(s.plot.Readout().rect, (VisRect{800 - 122 + 1, 1, 778, 98}));
    EXPECT_EQ(s.plot.ButtonPad().rect, (VisRect{777, 1, 798, 32}));

    struct Case
    {
        int firstRow;
        std::uint32_t rows;
        std::uint32_t shown;
    };
    // Short data limits the count instead: from row 8 of 10 two rows remain. A first row at or
    // past the end must give 0 and not wrap round in the unsigned result.
    for (const Case& c : std::vector<Case>{{0, 10, 10}, {8, 10, 2}, {10, 10, 0}, {50, 10, 0}})
    {
        PlotSetup t(Ramp(static_cast<int>(c.rows)));
        t.plot.SetBounds(0, 0, 800, 100);
        t.plot.SetFirstRow(c.firstRow);
        EXPECT_EQ(t.plot.GetShownRowCount(), c.shown) << c.firstRow;
    }

    // Overlaid: the second of two plots in a 300-pixel band has the lower half of the panel.
    PlotSetup o(Ramp(10));
    o.plot.SetOverlay(1, 2);
    o.plot.SetBounds(0, 0, 800, 300);
    // Each plot gets 300 / 2 = 150 pixels of the panel, so the second readout runs from 152 to
    // 299.
    EXPECT_EQ(o.plot.Readout().rect.top, 150 + 1 + 1);
    EXPECT_EQ(o.plot.Readout().rect.bottom, 151 + 150 - 2);
}

TEST(PlotControl, CurvePointsClampAndLineWidth)
{
    struct Case
    {
        const char* name;
        int firstRow;
        int lineWidth;
        int points;
    };
    for (const Case& c : std::vector<Case>{
             {"ten rows", 0, 1, 10}, {"from row 8", 8, 1, 2}, {"line width 2", 0, 2, 10}})
    {
        SCOPED_TRACE(c.name);
        PlotSetup s({10.0f, 20.0f, 15.0f, 12.0f, 18.0f, 10.0f, 11.0f, 19.0f, 20.0f, 10.0f},
                    c.lineWidth);
        s.plot.SetBounds(0, 0, 400, 102);
        s.plot.SetFirstRow(c.firstRow);
        QImage image(400, 102, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter dc(&image);
            ASSERT_EQ(s.plot.Paint(&dc), 1);
        }
        ASSERT_EQ(s.plot.Points().size(), c.points);
        EXPECT_EQ(s.plot.RowsDrawn(), c.points);
        // A line of width 2 is drawn twice, the second time one pixel higher, so the points keep
        // one pixel more distance. At height 102 the range 10..20 maps to y 100..2 for width 1 and
        // to 99..3 for width 2, whose second line then reaches y = 2.
        const int halfLine = c.lineWidth / 2;
        for (int i = 0; i < c.points; ++i)
        {
            const QPoint p = s.plot.Points()[i];
            // Columns count from the first shown row, not from row 0, so the curve starts right
            // after the border even when scrolled.
            EXPECT_EQ(p.x(), 2 + i);
            EXPECT_GE(p.y(), 2 + halfLine);
            EXPECT_LE(p.y(), 100 - halfLine);
            // The frame (white, drawn last) runs through the lowest curve row.
            if (p.y() == 100)
                EXPECT_EQ(QColor(image.pixel(p)), QColor(Qt::white)) << i;
            else
                EXPECT_TRUE(IsGreen(image.pixel(p))) << i;
            if (c.lineWidth > 1)
            {
                EXPECT_TRUE(IsGreen(image.pixel(p.x(), p.y() - 1))) << "second line one higher";
            }
        }
        if (c.firstRow == 0)
        {
            // Minimum at B - border - half line, maximum at T + border + half line.
            EXPECT_EQ(s.plot.Points()[0].y(), 102 - 2 - halfLine);
            EXPECT_EQ(s.plot.Points()[1].y(), 2 + halfLine);
        }
        // Nothing of the curve left of the border or in the readout panel.
        for (int y = 0; y < 102; ++y)
            EXPECT_FALSE(IsGreen(image.pixel(0, y)) && IsGreen(image.pixel(1, y)));
    }
}

TEST(PlotControl, SaturatedHeightsStayInside)
{
    PlotSetup s({10.0f, 99999.0f, -9999.0f});
    // The range shrinks to about a millionth, so the unclamped heights of the two outliers would
    // be far too large for an int. They must stop at the plot edges, 2 and 60 - 2 = 58.
    s.f.detail->Range()->SetMax(10.000001f);
    s.plot.SetConfig(s.f.detail, s.f.parameterId);
    s.plot.SetBounds(0, 0, 300, 60);
    QImage image(300, 60, QImage::Format_RGB32);
    QPainter dc(&image);
    ASSERT_EQ(s.plot.Paint(&dc), 1);
    ASSERT_EQ(s.plot.Points().size(), 3);
    EXPECT_EQ(s.plot.Points()[1].y(), 2);
    EXPECT_EQ(s.plot.Points()[2].y(), 58);
}

TEST(PlotControl, WarningColourAndHighlight)
{
    struct Case
    {
        std::uint32_t color;
        QColor warning;
    };
    // The low byte is red, and the warning colour is usually the inverse: 0x102030 is red 0x30,
    // green 0x20, blue 0x10 and turns into CF, DF, EF. Light grey is an exception, as its inverse
    // would be nearly black; it gives red.
    for (const Case& c : std::vector<Case>{{0xE6E6E6, QColor(255, 0, 0)},
                                           {0x00FF00, QColor(255, 0, 255)},
                                           {0xCDFFFF, QColor(0, 0, 50)},
                                           {0x102030, QColor(0xCF, 0xDF, 0xEF)}})
        EXPECT_EQ(CVisCtrl_Plot::WarningColorFor(c.color), c.warning) << std::hex << c.color;

    PlotSetup s(Ramp(20));
    WarningRangeItem item;
    // The ramp ends at 20, above the limit of 15, so the newest value is in the warning range.
    item.mode = kWarnAbove;
    item.upper = 15.0f;
    std::uint8_t bytes[WarningRangeItem::kSize];
    item.ToBytes(bytes);
    s.f.detail->SetWarningItemSize(WarningRangeItem::kSize);
    s.f.detail->SetWarningItems(bytes, 1);
    s.plot.SetConfig(s.f.detail, s.f.parameterId);
    s.plot.SetBounds(0, 0, 400, 100);
    // The highlight shows in this flash phase, so the phase is set before drawing.
    s.f.view.flashPhase = 1;
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        ASSERT_EQ(s.plot.DrawDynamic(&dc), 1);
    }
    const int panelLeft = 400 - s.plot.ReadoutPanelWidth();
    // Twenty rows fill only x = 2 to 21, so column 100 is plain background and turns from black to
    // white when inverted.
    EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(Qt::white)) << "plot area inverted";
    EXPECT_EQ(QColor(image.pixel(panelLeft + 5, 90)), QColor(Qt::black)) << "panel not inverted";

    // Overlaid plots show the warning by the curve colour instead.
    s.plot.SetOverlay(0, 1);
    s.plot.SetBounds(0, 0, 400, 100);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        s.plot.DrawDynamic(&dc);
    }
    EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(Qt::black));
    const QPoint last = s.plot.Points().back();
    EXPECT_EQ(QColor(image.pixel(last)), QColor(255, 0, 255));
}

TEST(PlotControl, MarkersOnDrawnRowsOnly)
{
    PlotSetup s(Ramp(10));
    s.f.markers = {3, 9, 10, 40};
    s.plot.SetBounds(0, 0, 400, 200);
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        // Paint comes first because DrawOverlay places markers on the points that the curve
        // drawing left behind.
        s.plot.Paint(&dc);
        s.plot.DrawOverlay(&dc);
    }
    // Rows 3 and 9 (the last drawn) get lines; 10 is past the points, 40 past the rows.
    EXPECT_EQ(s.f.placer.placedPoints.size(), 2u);
    EXPECT_EQ(QColor(image.pixel(2 + 3, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(2 + 9, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(2 + 10, 5)), QColor(Qt::black));

    // The second plot of a band draws labels but no lines.
    PlotSetup t(Ramp(10));
    t.f.markers = {3};
    t.plot.SetOverlay(1, 2);
    t.plot.SetBounds(0, 0, 400, 200);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        t.plot.Paint(&dc);
        t.plot.DrawOverlay(&dc);
    }
    EXPECT_EQ(t.f.placer.placedPoints.size(), 1u);
    EXPECT_EQ(QColor(image.pixel(2 + 3, 5)), QColor(Qt::black));
}

TEST(PlotControl, HitTestAndRows)
{
    PlotSetup s(Ramp(100));
    s.plot.SetBounds(0, 0, 800, 100);
    const int panel = s.plot.ReadoutPanelWidth();
    struct Case
    {
        int x, y, code;
    };
    // A hundred rows occupy x = 2 to 101, so 102 is the first column beyond the data. The edge
    // wins over the plot area, and the button pad wins over the readout beneath it, with adding on
    // its left and deleting on its right.
    for (const Case& c : std::vector<Case>{{400, 1, kHitEdge},
                                           {1, 50, kHitEdge},
                                           {799, 50, kHitEdge},
                                           {50, 50, kHitPlotRow},
                                           {101, 50, kHitPlotRow},
                                           {102, 50, kHitPlotBeyond},
                                           {800 - panel + 5, 50, kHitReadout},
                                           {780, 5, kHitPadAdd},
                                           {792, 5, kHitPadDelete},
                                           {900, 50, kHitNothing}})
        EXPECT_EQ(s.plot.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
    int row = -1;
    s.plot.SetFirstRow(10);
    // The first column after the border is the first shown row, here 10, so a column converts as x
    // - 2 + 10.
    EXPECT_EQ(s.plot.RowFromPoint(2, &row), 1);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(s.plot.RowFromPoint(1, &row), 0);
    EXPECT_EQ(s.plot.RowFromPoint(2 + 90, &row), 0) << "rows 10..99 are 90 columns";
}

TEST(PlotControl, CursorLineInvertsAndRestores)
{
    PlotSetup s(Ramp(100));
    // The cursor is drawn straight onto the view's surface, outside any paint call. As the plot
    // itself is never painted here, the surface is black and an inverted pixel is exactly white.
    s.f.surface = QImage(400, 100, QImage::Format_RGB32);
    s.f.surface.fill(QColor(0, 0, 0));
    s.plot.SetBounds(0, 0, 400, 100);
    EXPECT_EQ(s.plot.TrackCursor(0, 50, 40), 1);
    EXPECT_EQ(s.plot.CursorLineX(), 50);
    // 50 - 2 = 48, as the border takes two columns. That row holds about 14.85, which the readout
    // shows instead of the newest value.
    EXPECT_EQ(s.plot.ShownCursorRow(), 48);
    EXPECT_EQ(QColor(s.f.surface.pixel(50, 40)), QColor(Qt::white));
    EXPECT_EQ(QColor(s.f.surface.pixel(50, 1)), QColor(Qt::black)) << "within the border";
    EXPECT_EQ(s.plot.Readout().hasValue, 1);
    EXPECT_NEAR(s.plot.Readout().value, 10.0f + 10.0f * 48 / 99, 1e-4);
    EXPECT_FALSE(s.f.view.changed.isEmpty());

    EXPECT_EQ(s.plot.TrackCursor(0, 60, 40), 1);
    // Inverting the same column again restores it, so moving the cursor needs no repaint of the
    // curve.
    EXPECT_EQ(QColor(s.f.surface.pixel(50, 40)), QColor(Qt::black)) << "old line erased";
    EXPECT_EQ(QColor(s.f.surface.pixel(60, 40)), QColor(Qt::white));
    EXPECT_EQ(s.plot.ViewDC(), nullptr) << "the DC got for the call is given back";
}

TEST(PlotControl, DualSensorDecimalsAndTitle)
{
    Fixture f(11);
    CVisCtrl_Plot plot;
    f.Attach(plot);
    f.detail->SetShortName(u"Rq-9 AFR");
    f.detail->SetLongName(u"Velmarist AFR");
    f.detail->SetUnitName(u"Lambda");
    // The record asks for four decimals, but for this signal the unit decides: two for Lambda and
    // one for AFR. The side is appended to the unit name.
    f.detail->SetDecimalsPositive(4);
    f.detail->SetSmoothingCount(0);
    f.Feed({1.0f, 1.1f});
    plot.SetConfig(f.detail, f.parameterId);
    plot.SetBounds(0, 0, 400, 100);
    QImage image(400, 100, QImage::Format_RGB32);
    QPainter dc(&image);
    plot.DrawStatic(&dc);
    plot.DrawDynamic(&dc);
    EXPECT_EQ(plot.Readout().decimalsPositive, 2);
    EXPECT_EQ(plot.Readout().units, "Lambda Left");
    EXPECT_EQ(plot.Readout().ValueText(), "1.10");
    EXPECT_EQ(plot.Readout().NameText(), "Rq-9 AFR\nLambda Left");

    // Only the record changes and SetConfig is not called again, so drawing itself has to pick up
    // the new unit.
    f.detail->SetUnitName(u"AFR");
    plot.DrawStatic(&dc);
    plot.DrawDynamic(&dc);
    EXPECT_EQ(plot.Readout().decimalsPositive, 1);
    EXPECT_EQ(plot.Readout().units, "AFR Left");
}

TEST(PlotControl, WritesPicture)
{
    std::vector<float> values;
    for (int i = 0; i < 600; ++i)
        values.push_back(15.0f + 4.0f * std::sin(static_cast<float>(i) / 40.0f));
    PlotSetup s(values, 2);
    s.f.markers = {120, 300};
    s.plot.SetBounds(0, 0, 640, 160);
    QImage image(640, 160, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        ASSERT_EQ(s.plot.DrawStatic(&dc), 1);
    }
    // A copy taken before the curve is drawn; later painting detaches the image from it, so the
    // two can be compared column by column.
    const QImage staticPart = image;
    {
        QPainter dc(&image);
        ASSERT_EQ(s.plot.DrawDynamic(&dc), 1);
        ASSERT_EQ(s.plot.DrawOverlay(&dc), 1);
    }
    const QString path = QDir::currentPath() + QStringLiteral("/plot_control.png");
    EXPECT_TRUE(image.save(path));
    EXPECT_EQ(QColor(image.pixel(1, 80)), QColor(Qt::white)) << "frame";
    // The curve runs across the plot: most columns inside the frame gained drawn pixels.
    int columnsWithCurve = 0;
    // 620 columns are looked at, the readout panel included. The rows 3 to 156 leave out the frame
    // at top and bottom.
    for (int x = 10; x < 630; ++x)
    {
        bool changed = false;
        for (int y = 3; y < 157 && !changed; ++y)
            changed = image.pixel(x, y) != staticPart.pixel(x, y);
        columnsWithCurve += changed ? 1 : 0;
    }
    EXPECT_GT(columnsWithCurve, 500);
}

} // namespace

// Curves of one point per pixel column, flat, sloped and jittering, drawn through all their
// points and through the points the plot keeps: the same pixels, with and without a clip of
// several columns, at two pixels per unit, and for the second line of a two-pixel curve.
TEST(PlotControl, CurveThroughFewerPointsPaintsTheSamePixels)
{
    // A fixed seed gives the same curves on every run, so a reported trial can be repeated.
    std::mt19937 random(7);
    constexpr int kWidth = 500;
    constexpr int kHeight = 120;
    int reduced = 0;
    int all = 0;
    for (int trial = 0; trial < 60; ++trial)
    {
        // 12 and 5 share no factor, so the 60 trials meet each pairing of spread 1..12 and
        // stillness 0..4 exactly once.
        const int spread = 1 + trial % 12;
        const int stillFifths = trial % 5; // how often the value stays where it is
        QPolygon points;
        int y = kHeight / 2;
        for (int x = 3; x < kWidth - 3; ++x)
        {
            // With stillFifths 0 a new step is drawn at every column, with 4 at only one in five,
            // which produces long flat runs. The clamp keeps the curve, and its copy one pixel
            // higher, inside the image.
            if (std::uniform_int_distribution<int>(0, 4)(random) >= stillFifths)
                y = std::clamp(y + std::uniform_int_distribution<int>(-spread, spread)(random), 2,
                               kHeight - 3);
            points << QPoint(x, y);
        }
        // Both indices are inclusive. The end points must survive, since the line would otherwise
        // become shorter.
        const QPolygon kept = WithoutInnerPointsOfStraightRuns(points, 0, points.size() - 1);
        ASSERT_EQ(kept.first(), points.first());
        ASSERT_EQ(kept.last(), points.last());
        reduced += kept.size();
        all += points.size();
        QRegion clip;
        // Full-height strips cut the curve at arbitrary columns, often in the middle of a segment
        // that the reduced curve draws in one piece.
        for (int k = 0; k < 3; ++k)
            clip += QRect(std::uniform_int_distribution<int>(0, kWidth - 1)(random), 0,
                          std::uniform_int_distribution<int>(1, 60)(random), kHeight);
        for (int mode = 0; mode < 3; ++mode)
        {
            const int ratio = mode == 2 ? 2 : 1;
            auto draw = [&](const QPolygon& line)
            {
                QImage image(kWidth * ratio, kHeight * ratio, QImage::Format_RGB32);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::black);
                QPainter dc(&image);
                if (mode == 1)
                    dc.setClipRegion(clip);
                QPen pen(Qt::green, 1);
                // A cosmetic pen stays one device pixel wide, so at ratio 2 the line is not
                // widened and differences of a single pixel remain visible.
                pen.setCosmetic(true);
                dc.setPen(pen);
                dc.drawPolyline(line);
                dc.drawPolyline(line.translated(0, -1));
                return image;
            };
            ASSERT_EQ(draw(points), draw(kept)) << "trial " << trial << " mode " << mode;
        }
    }
    // Summed over all trials, since a single jittery curve may keep nearly all its points. Without
    // this bound a function that removes nothing would pass.
    EXPECT_LT(reduced, all * 3 / 4) << "straight runs are common in such curves";
    // A single point and two points stay as they are.
    const QPolygon two{QPoint(0, 0), QPoint(1, 1)};
    EXPECT_EQ(WithoutInnerPointsOfStraightRuns(two, 0, 1), two);
    EXPECT_EQ(WithoutInnerPointsOfStraightRuns(two, 1, 1), QPolygon{QPoint(1, 1)});
}
