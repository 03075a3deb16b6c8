/*
 * Paints the bar controls into off-screen images and checks pixels against the geometry the
 * controls report. BarSetup joins a live fixture with a configured horizontal bar; its Paint call
 * has to come before the shown value and the filled rectangle are read, since these follow from
 * painting. Pixel probes keep a small distance from computed edges so that rounding cannot decide
 * a result. The vertical bar is tested without a fixture, as its crossed box needs just a
 * rectangle and the painter's pen.
 */
#include "display/ui/CVisCtrl_BarHorizontal.h"
#include "display/ui/CVisCtrl_BarVertical.h"
#include "display/ui/VisualTestFixture.h"

#include <QDir>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

using visual_test::Fixture;

constexpr int kWidth = 400;
constexpr int kHeight = 100;
// The fill expected for the signal colour 0x00FF00 is its complement: 0xFFFFFF - 0x00FF00 =
// 0xFF00FF.
const QColor kMagenta(255, 0, 255);

// A bar of the fixture's signal; its range is deliberately not 0..100.
struct BarSetup
{
    // Declared before bar so that it is destroyed after it: the bar gives up its channel in this
    // fixture's table when it is destroyed.
    Fixture f;
    std::unique_ptr<CVisCtrl_BarHorizontal> bar = std::make_unique<CVisCtrl_BarHorizontal>();

    int width = kWidth;

    explicit BarSetup(const std::vector<float>& values, int w = kWidth) : width(w)
    {
        f.detail->SetColors(0, 0x00FF00);
        f.detail->SetSmoothingCount(0);
        // With a range of 0 to 10 a fill scaled by the range would be full at 10. The tests expect
        // half a bar at 50, which shows that the value is taken as a percentage and the range is
        // ignored.
        f.detail->Range()->SetMin(0.0f);
        f.detail->Range()->SetMax(10.0f);
        if (!values.empty())
            f.Feed(values);
        f.Attach(*bar);
        bar->SetConfig(f.detail, f.parameterId);
        bar->SetBounds(0, 0, width, kHeight);
    }

    QImage Paint()
    {
        QImage image(width, kHeight, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 128)); // a colour of its own around the bar's background
        QPainter dc(&image);
        // A non-fatal check, because the fatal ASSERT macros can stand only in functions that
        // return void.
        EXPECT_EQ(bar->Paint(&dc), 1);
        return image;
    }
};

TEST(BarHorizontal, Layout)
{
    QRectF inner, bar;
    // A margin of 20 on each side leaves 360 x 60. The bar is inset by 5 percent of that width, 20
    // + 0.05 * 360 = 38, and takes 90 percent of it, 324. QRectF equality in Qt is approximate, so
    // the computed fractions need no tolerance here.
    CVisCtrl_BarHorizontal::ComputeLayout(VisRect{0, 0, 400, 100}, &inner, &bar);
    EXPECT_EQ(inner, QRectF(20, 20, 360, 60));
    EXPECT_EQ(bar, QRectF(38, 20 + 0.52 * 60, 324, 0.08 * 60));
    // A flat control keeps the bar at least 2 high; one too narrow for the margins stays empty.
    CVisCtrl_BarHorizontal::ComputeLayout(VisRect{10, 10, 110, 20}, &inner, &bar);
    EXPECT_DOUBLE_EQ(bar.height(), 2.0);
    // Two margins of 20 need 40, more than the 30 given; the inner width has to stop at 0 instead
    // of turning negative.
    CVisCtrl_BarHorizontal::ComputeLayout(VisRect{0, 0, 30, 100}, &inner, &bar);
    EXPECT_EQ(inner.width(), 0.0);
    EXPECT_GE(bar.width(), 0.0);

    struct Case
    {
        int width, size;
    };
    // The size levels off at both ends: 6 still holds for a width of 0, and 1000 gives no more
    // than 20.
    for (const Case& c : std::vector<Case>{{0, 6}, {100, 6}, {200, 7}, {400, 16}, {1000, 20}})
        EXPECT_EQ(CVisCtrl_BarHorizontal::LabelFontSize(c.width), c.size) << c.width;
}

TEST(BarHorizontal, FillIsAPercentageOfTheScale)
{
    struct Case
    {
        float value;
        double fraction; // of the bar's full-scale width
    };
    // Values below the scale and NaN both have to end as an empty bar, not as a negative or
    // undefined width.
    for (const Case& c : std::vector<Case>{{0.0f, 0.0},
                                           {50.0f, 0.5},
                                           {25.0f, 0.25},
                                           {100.0f, 1.0},
                                           {-20.0f, 0.0},
                                           {std::numeric_limits<float>::quiet_NaN(), 0.0}})
    {
        BarSetup s({c.value});
        const QImage image = s.Paint();
        const QRectF b = s.bar->BarRect();
        EXPECT_NEAR(s.bar->FilledRect().width(), b.width() * c.fraction, 1e-3) << c.value;
        const int y = static_cast<int>(b.center().y());
        // For 50 the bar starts at 38 and is 324 wide, so the fill ends at 38 + 162 = 200; column
        // 198 must be filled and column 202 must be background.
        const int end = static_cast<int>(b.x() + b.width() * c.fraction);
        // An empty bar has no filled pixels to probe, so just the background check below applies
        // to it.
        if (c.fraction > 0)
        {
            EXPECT_EQ(QColor(image.pixel(static_cast<int>(b.x()) + 2, y)), kMagenta) << c.value;
            EXPECT_EQ(QColor(image.pixel(end - 2, y)), kMagenta) << c.value;
        }
        EXPECT_EQ(QColor(image.pixel(end + 2, y)), QColor(Qt::black)) << c.value;
    }
}

TEST(BarHorizontal, FillBeyondTheScaleStaysInTheControl)
{
    // Unlimited, 150 percent would reach 38 + 1.5 * 324 = 524. The fill may pass the end of the
    // scale at 362 but has to stop at the control's edge, 400.
    BarSetup s({150.0f});
    const QImage image = s.Paint();
    const QRectF b = s.bar->BarRect();
    const QRectF filled = s.bar->FilledRect();
    EXPECT_GT(filled.right(), b.right() + 10) << "longer than the scale";
    EXPECT_LE(filled.right(), kWidth);
    const int y = static_cast<int>(b.center().y());
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(b.right()) + 10, y)), kMagenta);

    // Another bar beside it is not painted over.
    QImage wide(2 * kWidth, kHeight, QImage::Format_RGB32);
    // The image is twice as wide as the control, so paint that leaves the control would land on
    // pixels that exist and can be checked.
    wide.fill(QColor(0, 0, 128));
    {
        QPainter dc(&wide);
        s.bar->Paint(&dc);
    }
    EXPECT_EQ(QColor(wide.pixel(kWidth + 1, y)), QColor(0, 0, 128));
}

TEST(BarHorizontal, FirstShownRowGivesTheValue)
{
    BarSetup s({10.0f, 80.0f, 40.0f});
    s.bar->SetFirstRow(1);
    s.Paint();
    EXPECT_FLOAT_EQ(s.bar->ShownValue(), 80.0f);
    // Rows count from 0 and three were fed, so row 7 lies past the end of the table.
    s.bar->SetFirstRow(7);
    s.Paint();
    EXPECT_FLOAT_EQ(s.bar->ShownValue(), 0.0f) << "no value: an empty bar";
    EXPECT_TRUE(s.bar->FilledRect().isEmpty());
}

TEST(BarHorizontal, ScaleTicksAndLabels)
{
    BarSetup s({0.0f}, 800); // labels of 20 points, well apart
    const QImage image = s.Paint();
    const QRectF c = s.bar->InnerRect();
    const QRectF b = s.bar->BarRect();
    const double major = std::max(c.height() / 7.0, 2.0);
    const double base = b.y() - 1.0;
    auto bright = [&](double x, double y)
    {
        // A 1-pixel line drawn anti-aliased at a fraction may spread over two columns.
        const int xi = static_cast<int>(std::floor(x));
        const int yi = static_cast<int>(std::floor(y));
        return std::max(qGray(image.pixel(xi - 1, yi)),
                        std::max(qGray(image.pixel(xi, yi)), qGray(image.pixel(xi + 1, yi))));
    };
    // The margin is 20, so (25, 75) lies just inside the inner area and clear of bar, ticks and
    // labels, while (10, 10) lies in the margin.
    EXPECT_EQ(QColor(image.pixel(25, 75)), QColor(Qt::black)) << "background of the inner area";
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(0, 0, 128)) << "outside the inner area";
    for (int v = 0; v <= 100; v += 10)
    {
        const double x = b.x() + b.width() * v / 100.0;
        EXPECT_GT(bright(x, base - major * 0.9), 100) << "major tick " << v;
    }
    // Minor ticks between the majors, the middle one taller and grey; none after 100.
    const double x0 = b.x() + b.width() * 20 / 100.0;
    // Probes at 0.4 and 0.65 of a major tick tell the kinds apart: a minor tick reaches the first
    // but not the second, the middle tick reaches both. A grey of 128 falls between the limits 40
    // and 200, which a white tick would exceed.
    EXPECT_GT(bright(x0 + b.width() * 2 / 100.0, base - major * 0.4), 100);
    EXPECT_LT(bright(x0 + b.width() * 2 / 100.0, base - major * 0.65), 40) << "minor is short";
    EXPECT_GT(bright(x0 + b.width() * 5 / 100.0, base - major * 0.65), 40) << "middle tick";
    EXPECT_LT(bright(x0 + b.width() * 5 / 100.0, base - major * 0.65), 200) << "middle is grey";
    EXPECT_LT(bright(b.right() + b.width() * 5 / 100.0, base - major * 0.4), 40) << "after 100";

    // The labels 0, 10, ..., 100 stand centred over their ticks: the lit columns above each
    // tick are as wide as the ink of the label's text.
    const QFontMetricsF metrics(*s.bar->LabelFont(), &image);
    // One row above the tick tops, so that the ticks are not counted as label ink.
    const int labelBottom = static_cast<int>(base - major) - 1;
    const int labelTop = static_cast<int>(base - major - metrics.height());
    for (int v = 0; v <= 100; v += 10)
    {
        const double x = b.x() + b.width() * v / 100.0;
        const double w = metrics.horizontalAdvance(QString::number(v));
        // Start values that cross over: if no lit pixel is found, right stays below left and the
        // assertion after the search fails.
        int left = s.width, right = -1;
        // Labels stand 684 / 10 = 68.4 pixels apart, and the search reaches 4 pixels past the text
        // on both sides to catch one that is off centre.
        for (int px = static_cast<int>(x - w / 2 - 4); px <= static_cast<int>(x + w / 2 + 4); ++px)
            for (int py = std::max(0, labelTop); py <= labelBottom; ++py)
                if (qGray(image.pixel(px, py)) > 80)
                {
                    left = std::min(left, px);
                    right = std::max(right, px);
                }
        ASSERT_GE(right, left) << "label " << v;
        EXPECT_NEAR((left + right) / 2.0, x, 3.0) << "label " << v;
        const double ink = metrics.tightBoundingRect(QString::number(v)).width();
        EXPECT_NEAR(right - left + 1, ink, 3.0) << "label " << v;
    }
}

TEST(BarHorizontal, TicksAreSharpOnePixelLines)
{
    // The ticks are drawn without smoothing: each is one column of its own colour, never a
    // blend spread over two columns.
    for (int width : {400, 777, 800})
    {
        // At 777 wide the bar is 0.9 * 737 = 663.3 wide, so ticks fall on fractions of a pixel,
        // where smoothing would show.
        BarSetup s({0.0f}, width);
        const QImage image = s.Paint();
        const QRectF c = s.bar->InnerRect();
        const QRectF b = s.bar->BarRect();
        const double major = std::max(c.height() / 7.0, 2.0);
        const int bottom = static_cast<int>(b.y() - 1.0);
        // The rows scanned lie strictly between the tick tops and the base line, so neither label
        // ink nor the bar can bring in other colours.
        const int top = static_cast<int>(std::ceil(b.y() - 1.0 - major)) + 1;
        int lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = static_cast<int>(b.x()) - 2; x < static_cast<int>(b.right()) + 2; ++x)
            {
                // The mask drops the alpha byte, which is 0xFF for this image format.
                const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                EXPECT_TRUE(p == 0 || p == 0xFFFFFF || p == 0x808080)
                    << "width " << width << " at " << x << "," << y << ": " << std::hex << p;
                // Counts the right-hand edges of ticks, so that a scale without ticks cannot pass
                // the colour check unnoticed.
                if (p != 0 && image.pixel(x + 1, y) != image.pixel(x, y))
                    ++lit;
                // Stops at the first wrong pixel; a blended tick would otherwise report many times
                // over.
                if (HasFailure())
                    return;
            }
        EXPECT_GT(lit, 0) << "ticks drawn";
    }
}

TEST(BarHorizontal, WarningFlashInvertsTheInnerArea)
{
    BarSetup s({90.0f});
    WarningRangeItem item;
    item.mode = kWarnAbove;
    item.upper = 80.0f;
    std::uint8_t bytes[WarningRangeItem::kSize];
    item.ToBytes(bytes);
    // SetWarningItems receives a pointer and a count without a size, so the item size is set
    // first.
    s.f.detail->SetWarningItemSize(WarningRangeItem::kSize);
    s.f.detail->SetWarningItems(bytes, 1);
    // BarSetup configured the bar before the warning existed, so it is configured again now that
    // the item is in place.
    s.bar->SetConfig(s.f.detail, s.f.parameterId);
    // The inversion needs both the value 90 above the limit of 80 and this flash phase.
    s.f.view.flashPhase = 1;
    const QImage image = s.Paint();
    EXPECT_EQ(QColor(image.pixel(25, 75)), QColor(Qt::white)) << "inner area inverted";
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(0, 0, 128)) << "outside untouched";
    const QRectF b = s.bar->BarRect();
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(b.x()) + 5, static_cast<int>(b.center().y()))),
              QColor(0, 255, 0))
        << "the bar inverted";
}

TEST(BarHorizontal, HitTestAndFailures)
{
    BarSetup s({10.0f});
    struct Case
    {
        int x, y, code;
    };
    // The hit area is the full bounds including the margins, with the right edge excluded: 399
    // hits and 400 does not.
    for (const Case& c : std::vector<Case>{{0, 0, kHitGaugeDial},
                                           {200, 50, kHitGaugeDial},
                                           {399, 99, kHitGaugeDial},
                                           {395, 5, kHitGaugeDial},
                                           {400, 50, kHitNothing},
                                           {-1, 50, kHitNothing}})
        EXPECT_EQ(s.bar->HitTest(c.x, c.y), c.code) << c.x << "," << c.y;

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter dc(&image);
    EXPECT_EQ(s.bar->DrawStatic(nullptr), 0);
    EXPECT_EQ(s.bar->DrawDynamic(nullptr), 0);
    // Bounds alone are not enough to draw; without a configuration both passes report 0 and there
    // is no label font.
    CVisCtrl_BarHorizontal unconfigured;
    unconfigured.SetBounds(0, 0, kWidth, kHeight);
    EXPECT_EQ(unconfigured.DrawStatic(&dc), 0);
    EXPECT_EQ(unconfigured.DrawDynamic(&dc), 0);
    EXPECT_EQ(unconfigured.LabelFont(), nullptr);
    // The font belongs to the bar: deleting the drawing objects makes LabelFont null, so a pointer
    // obtained earlier must not be used afterwards.
    EXPECT_EQ(s.bar->CreateGdiObjects(s.f.detail, true), 1);
    EXPECT_NE(s.bar->LabelFont(), nullptr);
    EXPECT_EQ(s.bar->DeleteGdiObjects(), 1);
    EXPECT_EQ(s.bar->LabelFont(), nullptr);
}

TEST(BarHorizontal, LeavesItsChannel)
{
    BarSetup s({10.0f});
    // Kept in a local because the bar no longer exists when the table is asked again.
    const int index = s.bar->CacheIndex();
    ASSERT_GE(index, 0);
    ASSERT_NE(s.f.table.GetChannelCache(index), nullptr);
    s.bar.reset();
    EXPECT_EQ(s.f.table.GetChannelCache(index), nullptr);
}

TEST(BarHorizontal, WritesPicture)
{
    BarSetup s({63.0f});
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The painter ends with this block, before the image is saved.
        QPainter dc(&image);
        ASSERT_EQ(s.bar->DrawStatic(&dc), 1);
        ASSERT_EQ(s.bar->DrawDynamic(&dc), 1);
    }
    const QString path = QDir::currentPath() + QStringLiteral("/bar_control.png");
    EXPECT_TRUE(image.save(path));
    const QRectF b = s.bar->BarRect();
    // The fill reaches 63 percent, so a probe at 60 percent lies inside it: column 232, with the
    // end near 242.
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(b.x() + b.width() * 0.6),
                                 static_cast<int>(b.center().y()))),
              kMagenta);
}

TEST(BarVertical, CrossedPlaceholder)
{
    CVisCtrl_BarVertical bar;
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter dc(&image);
    // The control draws its lines with the pen it finds on the painter, which is why the probes
    // below look for yellow.
    dc.setPen(QPen(Qt::yellow, 1));
    EXPECT_EQ(bar.Paint(&dc), 1) << "Paint always reports success";
    EXPECT_EQ(bar.DrawDynamic(&dc), 0) << "no rectangle yet";
    bar.SetBounds(10, 10, 100, 60);
    EXPECT_EQ(bar.DrawStatic(&dc), 1);
    EXPECT_EQ(image.pixel(10, 10), QColor(Qt::black).rgb()) << "nothing static";
    EXPECT_EQ(bar.DrawDynamic(&dc), 1);
    struct Case
    {
        int x, y;
        bool lit;
    };
    // Bounds of 100 x 60 at (10, 10) put the outline on columns 10 to 109 and rows 10 to 69, so
    // 110 and 70 are already outside. (30, 55) is inside but just clear of the rising diagonal.
    for (const Case& c : std::vector<Case>{{10, 10, true},
                                           {109, 69, true},
                                           {60, 10, true},
                                           {10, 40, true},
                                           {109, 10, true},
                                           {110, 40, false},
                                           {60, 70, false},
                                           {30, 55, false}})
        EXPECT_EQ(QColor(image.pixel(c.x, c.y)) == QColor(Qt::yellow), c.lit) << c.x << "," << c.y;
    // The diagonals cross in the middle; the name is written there too.
    int lit = 0;
    for (int y = 30; y < 50; ++y)
        for (int x = 20; x < 100; ++x)
            lit += qGray(image.pixel(x, y)) > 60 ? 1 : 0;
    EXPECT_GT(lit, 60);
    EXPECT_EQ(bar.DrawDynamic(nullptr), 0);
    EXPECT_EQ(bar.TrackCursor(0, 50, 50), 1);
    // A point well inside the bounds still hits nothing, unlike on the horizontal bar.
    EXPECT_EQ(bar.HitTest(50, 30), kHitNothing);
}

} // namespace
