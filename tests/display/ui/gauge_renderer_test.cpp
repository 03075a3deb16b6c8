/*
 * Tests the gauge renderer directly, without a control or sample data. Configure applies a preset
 * and a size; the tests then read tick labels and needle angles as numbers, or draw face and
 * needle on a black canvas and probe single pixels in polar coordinates around its centre. The
 * face is rendered once into a cached image that is redrawn until scale or size changes, and a
 * linked renderer paints onto its owner's cached face, so the owner is drawn first.
 */
#include "display/ui/GaugeArt.h"
#include "display/ui/GaugeRenderer.h"
#include "support_gui/PictureChecks.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{

constexpr int kSize = 300;

// A renderer sized and configured as the gauge control does it.
void Configure(CGaugeRenderer& r, int preset, int subcode, int variant, int size = kSize)
{
    r.renderOnDraw = 1;
    r.preset = preset;
    r.subcode = subcode;
    r.ApplyColorPreset();
    r.ApplyScalePreset(variant);
    r.width = size;
    r.height = size;
    r.RecalcLayout();
    r.UpdateFont();
    r.renderState = 2;
}

QImage Canvas(int size = kSize)
{
    // A new QImage has undefined contents; the black fill is what Dark and the whole-image
    // comparisons rely on.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0, 0, 0));
    return img;
}

// Angles run clockwise from the right, as y grows downwards: radius 100 at 270 degrees on a
// 300-pixel canvas is pixel (150, 50). The point must lie inside the image.
QRgb Probe(const QImage& img, double radius, double degrees, int size = kSize)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const int x = static_cast<int>(std::lround(size / 2 + radius * std::cos(a)));
    const int y = static_cast<int>(std::lround(size / 2 + radius * std::sin(a)));
    return img.pixel(x, y);
}

// The brightest pixel of the 3 x 3 square around the probe point (thin lines fall between).
QRgb ProbeMax(const QImage& img, double radius, double degrees, int size = kSize)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const int x0 = static_cast<int>(std::lround(size / 2 + radius * std::cos(a)));
    const int y0 = static_cast<int>(std::lround(size / 2 + radius * std::sin(a)));
    // An entirely black square never beats this start value, so the result is 0, which Dark
    // accepts as black.
    QRgb best = 0;
    for (int y = y0 - 1; y <= y0 + 1; ++y)
        for (int x = x0 - 1; x <= x0 + 1; ++x)
        {
            const QRgb c = img.pixel(x, y);
            if (qGray(c) > qGray(best))
                best = c;
        }
    return best;
}

// Compares channel by channel and ignores alpha; the tolerance leaves room for blended edges.
bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool Dark(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}

std::vector<std::string> Labels(const CGaugeRenderer& r)
{
    std::vector<std::string> out;
    for (float w : r.MajorTickOffsets())
        out.push_back(r.LabelText(w).toStdString());
    return out;
}

TEST(GaugeRenderer, ConstructionDefaults)
{
    CGaugeRenderer r;
    EXPECT_EQ(r.startAngle, 135);
    EXPECT_EQ(r.sweep, 270);
    EXPECT_EQ(r.needleStyle, 2);
    EXPECT_EQ(r.renderedWidth, -1);
    EXPECT_FLOAT_EQ(r.fontSize, -1.0f);
    EXPECT_EQ(r.needleLengthDesign, 800);
    // Design sizes scale first: 800 * 0.72 = 576. The layout unit is then 300 / 2000 = 0.15, which
    // the height of 301 does not change, and the needle becomes 576 * 0.15 = 86.4, stored as 86.
    r.SetScale(0.72f);
    EXPECT_EQ(r.needleLengthDesign, 576);
    EXPECT_EQ(r.needleHalfWidthDesign, 20);
    EXPECT_FLOAT_EQ(r.captionYDesign[1], 230 * 0.72f);
    r.width = 300;
    r.height = 301;
    r.RecalcLayout();
    EXPECT_FLOAT_EQ(r.scaleUnit, 0.15f);
    EXPECT_EQ(r.needleLength, 86);
    EXPECT_EQ(r.needleHalfWidth, 3);
}

TEST(GaugeRenderer, LabelsOfThePresets)
{
    struct Case
    {
        int preset, subcode, variant;
        std::vector<std::string> labels;
    };
    // Labels are rounded only for display. The first case steps by (1.43 - 0.62) / 10 = 0.081, so
    // the sixth tick, at about 1.025, reads 1.03 and the printed gaps are not all equal. Preset 2
    // prints thousands: its scale to 8000 ends in 8.
    const Case cases[] = {
        {1,
         4,
         0,
         {"0.62", "0.70", "0.78", "0.86", "0.94", "1.03", "1.11", "1.19", "1.27", "1.35", "1.43"}},
        {1, 3, 0, {"9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21"}},
        {2, 0, 0, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {2, 0, 2, {"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}},
        {5, 1, 0, {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {5, 2, 0, {"4", "6", "8", "10", "12", "14", "16", "18", "20", "22"}},
        {3, 6, 0, {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5"}},
        {10, 1, 0, {"-30", "-10", "10", "30", "50", "70", "90", "110", "130", "150"}},
    };
    for (const Case& c : cases)
    {
        CGaugeRenderer r;
        Configure(r, c.preset, c.subcode, c.variant);
        EXPECT_EQ(Labels(r), c.labels) << "preset " << c.preset << " variant " << c.variant;
    }
}

TEST(GaugeRenderer, PresetZeroKeepsTheScale)
{
    CGaugeRenderer r;
    r.minimum = 2.0f;
    r.maximum = 4.0f;
    r.preset = 0;
    // A return of 0 means that no preset was applied, so a range set by hand survives.
    EXPECT_EQ(r.ApplyScalePreset(0), 0);
    EXPECT_FLOAT_EQ(r.minimum, 2.0f);
    EXPECT_FLOAT_EQ(r.maximum, 4.0f);
    CGaugeRenderer fresh;
    EXPECT_EQ(fresh.ApplyScalePreset(1), 0);
    EXPECT_TRUE(fresh.MajorTickOffsets().empty());
}

TEST(GaugeRenderer, NeedleAngles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int preset, subcode, variant;
        double value;
        int angle;
    };
    // The first preset spreads 12 units over 270 degrees, 22.5 each: 15 gives 135 + 135 = 270, and
    // 21 gives 405, wrapped to 45. 9.05 gives 136.125 and loses its fraction. Values outside the
    // scale, infinities included, stop at the nearer end, while NaN rests at the minimum.
    const Case cases[] = {
        {1, 3, 0, 9.0, 135},   {1, 3, 0, 21.0, 45},   {1, 3, 0, 15.0, 270}, {1, 3, 0, 3.0, 135},
        {1, 3, 0, 40.0, 45},   {1, 3, 0, nan, 135},   {1, 3, 0, inf, 45},   {1, 3, 0, -inf, 135},
        {1, 3, 0, 9.05, 136},  {3, 5, 0, 0.0, 225},   {3, 5, 0, 20.0, 315}, {3, 5, 0, 40.0, 45},
        {4, 8, 0, -30.0, 135}, {4, 8, 0, -15.0, 180}, {4, 8, 0, 0.0, 225},
    };
    for (const Case& c : cases)
    {
        CGaugeRenderer r;
        Configure(r, c.preset, c.subcode, c.variant);
        EXPECT_EQ(r.NeedleAngle(c.value), c.angle) << "preset " << c.preset << " value " << c.value;
    }
}

TEST(GaugeRenderer, EmptyOrInvertedRangeHasNoTicksAndAStillNeedle)
{
    // None of these ranges can be divided by: two are empty, one is inverted and one has no finite
    // width. The needle then stays at the start angle of 135, and drawing must still finish and
    // reset the state.
    const float ranges[][2] = {
        {0, 0}, {5, 5}, {10, 2}, {0, std::numeric_limits<float>::infinity()}};
    for (const auto& range : ranges)
    {
        CGaugeRenderer r;
        r.minimum = range[0];
        r.maximum = range[1];
        r.majorStep = 1.0f;
        EXPECT_TRUE(r.MajorTickOffsets().empty());
        EXPECT_EQ(r.NeedleAngle(3.0), 135);
        r.width = r.height = kSize;
        r.renderOnDraw = 1;
        r.renderState = 2;
        QImage img = Canvas();
        QPainter p(&img);
        r.DrawFace(p, kSize / 2, kSize / 2);
        r.DrawNeedle(p, kSize / 2, kSize / 2, 3.0);
        p.end();
        EXPECT_EQ(r.renderState, 0);
    }
    // A step that is not positive, or far too small for its range, draws no ticks.
    for (float step : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e-6f})
    {
        CGaugeRenderer r;
        r.minimum = 0.0f;
        r.maximum = 100.0f;
        r.majorStep = step;
        EXPECT_TRUE(r.MajorTickOffsets().empty()) << step;
    }
}

TEST(GaugeRenderer, TickCountsPlainAndLinked)
{
    CGaugeRenderer afr;
    Configure(afr, 1, 3, 0);
    // Twelve steps of 1 from 9 to 21 have thirteen ticks, as both ends count.
    EXPECT_EQ(afr.MajorTickOffsets().size(), 13u);

    CGaugeRenderer boost;
    Configure(boost, 3, 5, 0);
    CGaugeRenderer vacuum;
    Configure(vacuum, 4, 8, 0);
    // Linking drops the vacuum scale's last tick, 0, because the boost scale draws its own 0 at
    // the same angle of 225. Without the link the seventh tick returns.
    vacuum.SetLinked(&boost);
    const std::vector<std::string> expected = {"-30", "-25", "-20", "-15", "-10", "-5"};
    EXPECT_EQ(Labels(vacuum), expected);
    vacuum.SetLinked(nullptr);
    EXPECT_EQ(vacuum.MajorTickOffsets().size(), 7u);
}

TEST(GaugeRenderer, ZonesTicksAndAccentOnTheFace)
{
    CGaugeRenderer r;
    Configure(r, 1, 3, 0); // AFR 9..21, face scale 1: zones 750..800, ticks 700..800
    QImage img = Canvas();
    QPainter p(&img);
    r.DrawFace(p, kSize / 2, kSize / 2);
    p.end();
    ASSERT_NE(r.CachedFace(), nullptr);
    EXPECT_EQ(r.renderedWidth, kSize);
    const double unit = r.scaleUnit;
    const double zoneR = 775 * unit;
    auto angle = [&](double v) { return r.AngleOf(v); };
    // Zone colours between the ticks.
    EXPECT_TRUE(Near(Probe(img, zoneR, angle(10.55)), 0xFF008000))
        << std::hex << Probe(img, zoneR, angle(10.55));
    EXPECT_TRUE(Near(Probe(img, zoneR, angle(13.45)), 0xFFFF8C00));
    EXPECT_TRUE(Near(Probe(img, zoneR, angle(14.75)), 0xFF0000FF));
    EXPECT_TRUE(Dark(Probe(img, zoneR, angle(18.55))));
    // Major ticks show inside their band only.
    EXPECT_TRUE(Near(Probe(img, 720 * unit, angle(12.0)), 0xFFD3D3D3));
    EXPECT_TRUE(Dark(Probe(img, 680 * unit, angle(12.0))));
    // The fifth minor tick reaches into the middle band, the others do not.
    EXPECT_GT(qGray(ProbeMax(img, 740 * unit, angle(18.5))), 120);
    EXPECT_TRUE(Dark(Probe(img, 740 * unit, angle(18.3))));
    EXPECT_GT(qGray(ProbeMax(img, 785 * unit, angle(18.3))), 120);
    // No minor ticks after the last major tick.
    EXPECT_TRUE(Dark(ProbeMax(img, 775 * unit, angle(21.1))));
    // The green accent arc of an AFR gauge at 650 per mille, over the whole sweep.
    EXPECT_TRUE(Near(Probe(img, 650 * unit, angle(15.0)), 0xFF00FF00, 60));
    EXPECT_TRUE(Dark(Probe(img, 650 * unit, 90.0))); // the open bottom of the dial
}

TEST(GaugeRenderer, NeedlePointsAtTheValue)
{
    struct Case
    {
        double value;
        double degrees;
    };
    const Case cases[] = {{9.0, 135}, {15.0, 270}, {21.0, 45}, {30.0, 45}, {12.0, 202.5}};
    for (const Case& c : cases)
    {
        CGaugeRenderer r;
        Configure(r, 1, 3, 0);
        QImage img = Canvas();
        QPainter p(&img);
        r.DrawNeedle(p, kSize / 2, kSize / 2, c.value);
        p.end();
        const double L = r.needleLength;
        // The needle is drawn at whole degrees, so 12.0, which lies at 202.5, has to be probed at
        // 202.
        const QRgb along = Probe(img, 0.6 * L, std::trunc(c.degrees));
        EXPECT_GT(qBlue(along), 120) << c.value << " " << std::hex << along;
        EXPECT_LT(qRed(along), 120);
        EXPECT_TRUE(Dark(Probe(img, 0.6 * L, c.degrees + 180))) << c.value;
        EXPECT_TRUE(Dark(Probe(img, 0.6 * L, c.degrees + 90))) << c.value;
        // The hub in its blue colour at the centre.
        EXPECT_TRUE(Near(Probe(img, 2.6 * r.needleHalfWidth, c.degrees + 90), 0xFF0000FF, 60));
    }
}

TEST(GaugeRenderer, PlainNeedleAndUnknownColourIndex)
{
    CGaugeRenderer r;
    Configure(r, 6, 0, 0);
    r.needleStyle = 1;
    r.needleColourIndex = 1;
    QImage img = Canvas();
    {
        QPainter p(&img);
        // 50 is the middle of this scale, 135 + 135 = 270 degrees.
        r.DrawNeedle(p, kSize / 2, kSize / 2, 50.0); // straight up
    }
    EXPECT_TRUE(Near(Probe(img, 0.7 * r.needleLength, 270), 0xFFFF0000));
    r.needleColourIndex = 9;
    QImage none = Canvas();
    {
        QPainter p(&none);
        r.DrawNeedle(p, kSize / 2, kSize / 2, 50.0);
    }
    EXPECT_TRUE(Dark(Probe(none, 0.7 * r.needleLength, 270)));
    r.needleStyle = 0;
    QImage hidden = Canvas();
    {
        QPainter p(&hidden);
        r.DrawNeedle(p, kSize / 2, kSize / 2, 50.0);
    }
    // Needle style 0 must leave every pixel alone, so the whole image is compared.
    EXPECT_EQ(hidden, Canvas());
}

TEST(GaugeRenderer, TooSmallDrawsNothing)
{
    // 60 is the smallest size that draws. The canvas stays at 100 pixels, so the centre is 50 for
    // both sizes.
    for (int size : {59, 60})
    {
        CGaugeRenderer r;
        Configure(r, 1, 3, 0, size);
        QImage img = Canvas(100);
        {
            QPainter p(&img);
            r.DrawFace(p, 50, 50);
            r.DrawNeedle(p, 50, 50, 14.7);
        }
        if (size < 60)
            EXPECT_EQ(img, Canvas(100));
        else
            EXPECT_NE(img, Canvas(100));
    }
}

TEST(GaugeRenderer, RepeatedCaptionIsDrawnOnce)
{
    auto render = [](const char* c1, const char* c2)
    {
        CGaugeRenderer r;
        Configure(r, 6, 0, 0);
        r.captions[1] = c1;
        r.captions[2] = c2;
        r.RenderFace(nullptr);
        // Returned by value, because the cached face belongs to the renderer that ends with this
        // call.
        return *r.CachedFace();
    };
    EXPECT_EQ(render("TPS", "TPS"), render("TPS", ""));
    // These two guard the equality above: they show that a differing second caption and a lone
    // first one do reach the face, so the match is not merely due to captions never being drawn.
    EXPECT_NE(render("TPS", "Nr"), render("TPS", ""));
    EXPECT_NE(render("TPS", ""), render("", ""));
}

TEST(GaugeRenderer, FaceIsCachedUntilSizeOrScaleChanges)
{
    CGaugeRenderer r;
    Configure(r, 2, 0, 0);
    QImage img = Canvas();
    QPainter p(&img);
    r.DrawFace(p, kSize / 2, kSize / 2);
    const QImage* face = r.CachedFace();
    ASSERT_NE(face, nullptr);
    // Qt gives an image a new cache key when its pixels are modified, so an unchanged key proves
    // that the second DrawFace did not render again.
    const qint64 key = face->cacheKey();
    r.DrawFace(p, kSize / 2, kSize / 2);
    EXPECT_EQ(r.CachedFace()->cacheKey(), key);
    r.ApplyScalePreset(1);
    EXPECT_EQ(r.renderState, 1);
    r.DrawFace(p, kSize / 2, kSize / 2);
    EXPECT_NE(r.CachedFace()->cacheKey(), key);
    EXPECT_EQ(r.renderState, 0);
}

TEST(GaugeRenderer, LinkedRendererPaintsOntoTheOwnersFace)
{
    const QImage faceArt = DrawGaugeFaceImage();
    CGaugeRenderer boost(&faceArt), vacuum(&faceArt);
    boost.SetScale(0.72f);
    vacuum.SetScale(0.72f);
    Configure(boost, 3, 5, 0);
    Configure(vacuum, 4, 8, 0);
    vacuum.SetLinked(&boost);
    QImage img = Canvas();
    {
        QPainter p(&img);
        // The owner has to go first: the linked renderer adds its scale to the face that the owner
        // has just rendered.
        boost.DrawFace(p, kSize / 2, kSize / 2);
        vacuum.DrawFace(p, kSize / 2, kSize / 2);
    }
    EXPECT_EQ(vacuum.CachedFace(), boost.CachedFace());
    const double u = boost.scaleUnit;
    // The tick radii are already in pixels after the layout, so they are not multiplied by the
    // unit as the 930 below is.
    const double tickR = (boost.majorTicks.inner + boost.majorTicks.outer) / 2.0;
    EXPECT_TRUE(Near(Probe(img, tickR, boost.AngleOf(20.0)), 0xFFD3D3D3, 60));
    EXPECT_TRUE(Near(Probe(img, tickR, vacuum.AngleOf(-15.0)), 0xFFD3D3D3, 60));
    // The face picture's bezel shows outside the scale.
    EXPECT_FALSE(Dark(Probe(img, 930 * u, 90.0)));
    vacuum.SetLinked(nullptr);
    EXPECT_EQ(vacuum.Linked(), nullptr);
    EXPECT_NE(vacuum.CachedFace(), boost.CachedFace());
}

// Pictures of a few gauges for a look by eye, written beside the tests.
TEST(GaugeRenderer, WritesPictures)
{
    const QImage faceArt = DrawGaugeFaceImage();
    struct Case
    {
        const char* name;
        int preset, subcode, variant;
        double value;
    };
    const Case cases[] = {
        {"gauge_afr", 1, 3, 0, 14.7},  {"gauge_lambda", 1, 4, 0, 0.95},
        {"gauge_rpm", 2, 0, 2, 12500}, {"gauge_egt_f", 5, 2, 0, 1650},
        {"gauge_boost", 3, 5, 0, -10}, {"gauge_volt", 7, 0, 1, 13.8},
    };
    QDir().mkpath("gauge_pictures");
    for (const Case& c : cases)
    {
        CGaugeRenderer r(&faceArt), v(&faceArt);
        r.SetScale(0.72f);
        v.SetScale(0.72f);
        Configure(r, c.preset, c.subcode, c.variant);
        // Only variants 0 and 1 of preset 3 are paired with a vacuum scale.
        const bool boost = c.preset == 3 && c.variant < 2;
        if (boost)
        {
            v.subcode = 8;
            Configure(v, 4, 8, c.variant);
            v.SetLinked(&r);
        }
        QImage face = Canvas();
        {
            QPainter p(&face);
            r.DrawFace(p, kSize / 2, kSize / 2);
            if (boost)
                v.DrawFace(p, kSize / 2, kSize / 2);
        }
        // The needle goes onto a copy, so comparing both images at one point isolates what the
        // needle changed, whatever the face picture shows there.
        QImage img = face;
        // A negative boost value belongs to the vacuum scale: -10 lies at 195 degrees there,
        // whereas the boost scale would hold it at 0.
        CGaugeRenderer& needle = boost && c.value < 0 ? v : r;
        {
            QPainter p(&img);
            needle.DrawNeedle(p, kSize / 2, kSize / 2, c.value);
        }
        EXPECT_TRUE(img.save(QString("gauge_pictures/%1.png").arg(c.name)));
        // The picture shows a face with its scale, and the needle at the value's angle only.
        SCOPED_TRACE(c.name);
        // At least a tenth of the 90000 pixels must be drawn, so a blank or nearly blank face
        // fails.
        EXPECT_GT(picture_checks::InkPixels(face, face.rect()), kSize * kSize / 10);
        const double radius = 0.6 * needle.needleLength;
        const double angle = needle.NeedleAngle(c.value);
        EXPECT_NE(Probe(img, radius, angle), Probe(face, radius, angle));
        EXPECT_EQ(Probe(img, radius, angle + 180), Probe(face, radius, angle + 180));
        EXPECT_EQ(Probe(img, radius, angle + 90), Probe(face, radius, angle + 90));
        if (boost)
            v.SetLinked(nullptr);
    }
    const QImage dashboard = DrawDashboardImage();
    EXPECT_TRUE(dashboard.save("gauge_pictures/dashboard.png"));
    ASSERT_FALSE(dashboard.isNull());
    EXPECT_GT(picture_checks::InkPixels(dashboard, dashboard.rect()),
              dashboard.width() * dashboard.height() / 10);
}

} // namespace
