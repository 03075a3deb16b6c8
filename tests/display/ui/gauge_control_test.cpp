/*
 * Checks a gauge control from its configuration to its pixels. Samples fed to a table become rows
 * of one channel, and a detail record gives unit, range and name; configuring the gauge with both
 * picks the scale and subscribes it to a channel cache. The tests then compare the chosen scale
 * with a table, draw onto an image and probe it for the needle, or ask which part of the gauge a
 * point hits. The table has to outlive the gauge, which leaves its channel when destroyed.
 */
#include "display/DisplaySampleTable.h"
#include "display/ui/CVisualView.h"
#include "display/ui/GaugeArt.h"
#include "display/ui/VisCtrl_Gauge.h"
#include "logdata/FileStructRenderDetail.h"
#include "res/StringTable.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

constexpr std::uint16_t kId = 33;
// Gauge bounds and test images share this size, so the image centre is also the dial centre that
// NeedleBlue measures from.
constexpr int kSize = 300;

std::unique_ptr<CFileStruct_RenderDetailRecord> Detail(int unit, float rangeMax,
                                                       const char16_t* name = u"Signal")
{
    auto d = std::make_unique<CFileStruct_RenderDetailRecord>();
    d->SetConversionFlags(4);
    d->SetScaleFactor(1.0f);
    d->SetUnitCode(unit);
    d->Range()->SetMin(0.0f);
    d->Range()->SetMax(rangeMax);
    d->SetShortName(name);
    d->SetColors(0, 0x00FFFFFF);
    return d;
}

// Rows of one channel; the last value stays open and is not a row yet.
void Feed(CDisplaySampleTable& t, const std::vector<float>& values)
{
    // The list must not be empty, because its last value is repeated one time step later to close
    // the open row. {0, 20} goes in as 0 at time 100, 20 at 101 and 20 at 102, which leaves the
    // two rows 0 and 20.
    std::vector<SingleValueRecord> batch;
    std::uint32_t time = 100;
    for (float v : values)
        batch.push_back({12, time++, kId, v});
    batch.push_back({12, time, kId, values.back()});
    t.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
}

// Member order matters: the gauge keeps the address of the face picture and unsubscribes from the
// table on destruction, so both are declared before it and outlive it.
struct Fixture
{
    CVisualViewState view;
    CDisplaySampleTable table;
    VisualMarkerList markers;
    QImage face = DrawGaugeFaceImage();
    CVisCtrl_Gauge gauge{&face};
    std::unique_ptr<CFileStruct_RenderDetailRecord> record;

    Fixture(int unit, float rangeMax, const std::vector<float>& values,
            const char16_t* name = u"Signal")
    {
        // Samples go in first, since SetConfig finds no channel for a parameter without a column
        // and returns 0.
        Feed(table, values);
        record = Detail(unit, rangeMax, name);
        gauge.Attach(&view, nullptr, &table, &markers, nullptr);
        gauge.SetBounds(0, 0, kSize, kSize);
        gauge.SetConfig(record.get(), kId);
    }
};

TEST(GaugeControl, ScaleFollowsUnitAndRange)
{
    struct Case
    {
        int unit;
        float max;
        const char16_t* name;
        int preset, variant;
        float min, maxShown;
        int start, sweep;
        bool vacuum;
        std::string caption1;
    };
    // The shown maximum belongs to the chosen scale, not to the record: 61 gives 60 and 11999
    // gives 8000. Neighbouring rows pin the limits, such as 12000 and 20, which already select the
    // larger variant. With unit 3 and the same maximum of 300, the name alone decides between
    // presets 9 and 10.
    const Case cases[] = {
        {6, 36, u"Boost", 3, 0, 0, 40, 225, 180, true, "Vac / Boost"},
        {6, 61, u"Boost", 3, 1, 0, 60, 225, 180, true, "Vac / Boost"},
        {6, 150, u"Boost", 3, 2, 0, 150, 135, 270, false, "psi"},
        {7, 3, u"Boost", 3, 1, 0, 5, 225, 180, true, "Vac / Boost"},
        {5, 12000, u"Drehzahl", 2, 1, 0, 12000, 135, 270, false, "Drehzahl"},
        {5, 11999, u"Drehzahl", 2, 0, 0, 8000, 135, 270, false, "Drehzahl"},
        {3, 300, u"USER1 Temp", 9, 0, -30, 150, 135, 270, false, "USER1 Temp"},
        {3, 300, u"Öl", 10, 0, -30, 150, 135, 270, false, "Öl"},
        {3, 1200, u"Abgas", 5, 0, 200, 1200, 135, 270, false, "EGT x 100"},
        {10, 20, u"Batterie", 7, 1, 0, 20, 135, 270, false, "Batterie"},
        {10, 19.9f, u"Batterie", 7, 0, 0, 5, 135, 270, false, "Batterie"},
        {1, 20, u"AFR 1", 1, 0, 9, 21, 135, 270, false, "AFR 1"},
        {0, 50, u"Ethanol", 0, 0, 0, 50, 135, 270, false, "Ethanol"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " max " << c.max);
        Fixture f(c.unit, c.max, {1, 2, 3}, c.name);
        const CGaugeRenderer& p = f.gauge.Primary();
        EXPECT_EQ(p.preset, c.preset);
        EXPECT_EQ(p.variant, c.variant);
        EXPECT_FLOAT_EQ(p.minimum, c.min);
        EXPECT_FLOAT_EQ(p.maximum, c.maxShown);
        EXPECT_EQ(p.startAngle, c.start);
        EXPECT_EQ(p.sweep, c.sweep);
        EXPECT_EQ(p.captions[1], c.caption1);
        EXPECT_EQ(f.gauge.Secondary().Linked() == &f.gauge.Primary(), c.vacuum);
        if (c.vacuum)
        {
            const CGaugeRenderer& s = f.gauge.Secondary();
            EXPECT_EQ(s.preset, 4);
            EXPECT_FLOAT_EQ(s.minimum, c.unit == 6 ? -30.0f : -700.0f);
            // The vacuum scale ends where the boost scale begins: 135 + 90 = 225.
            EXPECT_EQ(s.startAngle, 135);
            EXPECT_EQ(s.sweep, 90);
        }
    }
    Fixture user(3, 300, {1}, u"user1");
    EXPECT_EQ(user.gauge.Primary().accentColour, 0xFF00FFFFu);
}

TEST(GaugeControl, ConfigSubscribesAndLetsGoOfTheOldChannel)
{
    Fixture f(6, 36, {1, 2, 3});
    EXPECT_NE(f.gauge.CacheIndex(), -1);
    const int first = f.gauge.CacheIndex();
    auto other = Detail(6, 36);
    // A different scale factor keeps the two configurations from sharing a cache, so the switch
    // has to release the old one.
    other->SetScaleFactor(2.0f); // other settings: a cache of its own
    EXPECT_EQ(f.gauge.SetConfig(other.get(), kId), 1);
    EXPECT_NE(f.gauge.CacheIndex(), -1);
    // The first cache had only this subscriber and is gone (or its slot reused).
    const CChannelCache* left = f.table.GetChannelCache(first);
    // A freed index may be handed out again, so a cache found under the old index is accepted only
    // if it is the gauge's present one.
    EXPECT_TRUE(left == nullptr || first == f.gauge.CacheIndex());
    EXPECT_EQ(f.gauge.SetConfig(other.get(), 999), 0); // no column for that parameter
    EXPECT_EQ(f.gauge.CacheIndex(), -1);
}

TEST(GaugeControl, AGaugeThatGoesLeavesItsChannel)
{
    CVisualViewState view;
    CDisplaySampleTable table;
    VisualMarkerList markers;
    Feed(table, {1, 2, 3});
    auto record = Detail(6, 36);
    int index = -1;
    {
        // The inner scope destroys the gauge while the table still lives, so the table can be
        // asked afterwards whether the cache went.
        CVisCtrl_Gauge gauge{nullptr};
        gauge.Attach(&view, nullptr, &table, &markers, nullptr);
        gauge.SetBounds(0, 0, kSize, kSize);
        ASSERT_EQ(gauge.SetConfig(record.get(), kId), 1);
        index = gauge.CacheIndex();
        ASSERT_NE(table.GetChannelCache(index), nullptr);
    }
    EXPECT_EQ(table.GetChannelCache(index), nullptr); // its only subscriber went
}

// Angles count clockwise from the right because y grows downwards: 315 is the upper right, 45 the
// lower right. Six tenths of the needle length keeps the sample away from both hub and tip.
double NeedleBlue(const QImage& img, const CGaugeRenderer& r, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double len = 0.6 * r.needleLength;
    return qBlue(img.pixel(static_cast<int>(std::lround(kSize / 2 + len * std::cos(a))),
                           static_cast<int>(std::lround(kSize / 2 + len * std::sin(a)))));
}

TEST(GaugeControl, BoostAndVacuumNeedles)
{
    struct Case
    {
        float value;
        double degrees; // where the needle points
        double away;    // where it does not
    };
    // psi 0..40 over the upper half from 225; vacuum -30..0 over the quarter from 135.
    const Case cases[] = {{20, 315, 195}, {-10, 195, 315}, {-30, 135, 315}, {50, 45, 195}};
    for (const Case& c : cases)
    {
        Fixture f(6, 36, {0, c.value});
        QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            EXPECT_EQ(f.gauge.Paint(&p), 1);
        }
        EXPECT_FLOAT_EQ(f.gauge.ShownValue(), c.value); // the newest row, live
        EXPECT_GT(NeedleBlue(img, f.gauge.Primary(), c.degrees), 120) << c.value;
        EXPECT_LT(NeedleBlue(img, f.gauge.Primary(), c.away), 100) << c.value;
        if (c.value == -10)
        {
            QDir().mkpath("gauge_pictures");
            EXPECT_TRUE(img.save("gauge_pictures/control_vacuum.png"));
        }
    }
}

TEST(GaugeControl, DrawingNeedsPainterRectangleAndRecord)
{
    Fixture f(5, 8000, {1000});
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    EXPECT_EQ(f.gauge.DrawStatic(nullptr), 0);
    EXPECT_EQ(f.gauge.DrawDynamic(nullptr), 0);
    EXPECT_EQ(f.gauge.DrawStatic(&p), 1);
    EXPECT_EQ(f.gauge.DrawDynamic(&p), 1);
    f.gauge.SetConfig(nullptr, kId);
    EXPECT_EQ(f.gauge.DrawStatic(&p), 0);
    // The record is put back first, so that the following zeros can come from the empty rectangle
    // alone.
    f.gauge.SetConfig(f.record.get(), kId);
    f.gauge.SetBounds(0, 0, 0, 0);
    EXPECT_EQ(f.gauge.DrawStatic(&p), 0);
    EXPECT_EQ(f.gauge.DrawDynamic(&p), 0);
}

TEST(GaugeControl, MissingChannelKeepsNeedleAtMinimum)
{
    // 5000 lies well away from the minimum, so a value left over from the old channel would show
    // up in the last check.
    Fixture f(5, 8000, {5000});
    auto record = Detail(5, 8000);
    f.gauge.SetConfig(record.get(), 999);
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    EXPECT_EQ(f.gauge.DrawDynamic(&p), 1);
    EXPECT_FLOAT_EQ(f.gauge.ShownValue(), 0.0f);
}

TEST(GaugeControl, HitTest)
{
    Fixture f(6, 36, {1});
    f.gauge.SetBounds(10, 20, 200, 240); // centre (110, 140)
    QImage img(220, 270, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&img);
        // The face is rendered before the hits are tested; until then a renderer's renderedWidth
        // is -1. The 200 x 240 rectangle yields a dial as wide as its shorter side.
        f.gauge.DrawStatic(&p);
    }
    ASSERT_EQ(f.gauge.Primary().renderedWidth, 200);
    const int d = 200;
    // Integer division throughout: 200 / 30 is 6 and 194 / 2 is 97, so the dial spans x = 13 to
    // 207, and x = 12 is the first column outside it.
    const int radius = (d - d / 30) / 2; // 96
    struct Case
    {
        int x, y, code;
    };
    const Case cases[] = {
        {110, 140, kHitGaugeDial},
        {110 - radius, 140, kHitGaugeDial},
        {110 - radius - 1, 140, kHitGaugeOutside},
        {110, 140 + radius + 1, kHitGaugeOutside},
        {5, 140, kHitNothing},
        {110, 300, kHitNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.gauge.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
    // The readout band at the right edge, outside the dial.
    const int x = 210 - 1;
    EXPECT_EQ(f.gauge.HitTest(x, 255),
              f.gauge.ReadoutPanelWidth() > 1 ? kHitReadout : kHitGaugeOutside);
    // The button pad in the top right corner wins.
    EXPECT_GE(f.gauge.HitTest(210 - 10, 20 + 5), kHitPadAdd);
}

} // namespace
