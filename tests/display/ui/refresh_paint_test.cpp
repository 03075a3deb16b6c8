// Refreshes that draw only what changed: over many ticks of new rows the surface they keep
// up to date equals a complete paint at the same row, pixel for pixel, and what they report
// as changed covers every pixel that changed.
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "display/ui/GaugeArt.h"
#include "display/ui/VisualTestFixture.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

using visual_test::Fixture;

constexpr int kWidth = 800;
constexpr int kHeight = 480;

// Pixels that differ between two pictures and lie outside the region.
int DifferencesOutside(const QImage& a, const QImage& b, const QRegion& region)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
    {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        if (std::equal(la, la + a.width(), lb))
            continue;
        for (int x = 0; x < a.width(); ++x)
            if (la[x] != lb[x] && !region.contains(QPoint(x, y)))
                ++n;
    }
    return n;
}

// Empty when two pictures are the same; else how many pixels differ, and where.
std::string Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "other size";
    if (a == b)
        return std::string();
    QRect box;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
            {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
    if (n == 0)
        return std::string();
    if (std::getenv("VMR_REFRESH_DUMP"))
    {
        a.save(QStringLiteral("refreshed.png"));
        b.save(QStringLiteral("complete.png"));
    }
    return std::to_string(n) + " pixels differ within " + std::to_string(box.x()) + "," +
           std::to_string(box.y()) + " " + std::to_string(box.width()) + "x" +
           std::to_string(box.height());
}

// The same log twice, each with a manager: one refreshed tick by tick, one painted completely
// each time.
struct RefreshSetup
{
    Fixture f;     // the refreshed one's
    Fixture other; // the completely painted one's
    CVisMgr refreshed;
    CVisMgr complete;
    QImage surface{kWidth, kHeight, QImage::Format_RGB32};

    RefreshSetup(int screen, int rows, int allType)
    {
        surface.fill(Qt::red);
        for (Fixture* x : {&f, &other})
        {
            EXPECT_EQ(x->holder.CreateDefaultScreens(1), 1);
            x->FeedAllChannels(rows, 9.0f, 0.45f);
            x->prefs.PlotFlashDuration = 200;
        }
        for (auto [m, x] : {std::pair{&refreshed, &f}, std::pair{&complete, &other}})
        {
            m->SetSharedImages(DrawGaugeFaceImage(300), DrawDashboardImage(300));
            m->SetActive(1);
            m->Attach(&x->view, &x->holder, &x->table, &x->markers, &x->placer);
            m->SetCurrentScreen(screen);
            if (allType)
                m->SetAllControlsType(screen, allType);
            m->SetBounds(0, 0, kWidth, kHeight);
            // A warning on the first control that the swinging values meet now and then.
            CScreenMgr* s = m->Screen(screen);
            CVisualsBase* first = s && s->Holder(0) ? s->Holder(0)->Control() : nullptr;
            if (first && first->RenderDetail() && first->RenderDetail()->Range())
            {
                const CFileStruct_RangeRecord* range = first->RenderDetail()->Range();
                first->Warnings().modeBits = 1;
                first->Warnings().highLimit = range->Min() + 0.8f * (range->Max() - range->Min());
            }
        }
        Follow();
    }

    void Feed(int rows)
    {
        f.FeedAllChannels(rows, 9.0f, 0.45f);
        other.FeedAllChannels(rows, 9.0f, 0.45f);
    }
    void SetFlags(int textUpdate, int flashPhase)
    {
        for (Fixture* x : {&f, &other})
        {
            x->view.textUpdate = textUpdate;
            x->view.flashPhase = flashPhase;
        }
    }
    void SetMarkers(const VisualMarkerList& markers)
    {
        f.markers = markers;
        other.markers = markers;
    }

    // The newest rows stay in view, as the live display keeps them.
    void Follow()
    {
        const std::uint32_t rows = f.table.GetRowCount();
        const std::uint32_t visible = refreshed.GetVisibleRowCount();
        const std::uint32_t first = rows > visible ? rows - visible : 0;
        refreshed.SetFirstRow(static_cast<int>(first));
        complete.SetFirstRow(static_cast<int>(first));
    }

    // One refresh; what it reported as changed, the moved areas included.
    QRegion Refresh()
    {
        f.placer.ClearPlacedPoints();
        QRegion changed;
        std::vector<VisualUpdatePlan::Scroll> moved;
        EXPECT_EQ(refreshed.PaintChanged(&surface, &changed, &moved), 1);
        for (const VisualUpdatePlan::Scroll& m : moved)
            changed += m.area;
        return changed;
    }

    QImage Complete()
    {
        other.placer.ClearPlacedPoints();
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter dc(&image);
        EXPECT_EQ(complete.Paint(&dc), 1);
        return image;
    }
};

TEST(RefreshPainting, RefreshedScreensEqualACompletePaintAtTheSameRow)
{
    struct Case
    {
        const char* name;
        int screen;
        int rows; // fewer than the plots show: the curves grow; more: they scroll
        int allType;
    };
    const Case cases[] = {
        {"plots filling", 0, 40, 0},
        {"plots scrolling", 0, 900, 0},
        {"overlaid plots scrolling", 0, 900, 12},
        {"texts", 0, 900, 1},
        {"gauges on the plot screen", 0, 900, 6},
        {"dashboard", 1, 900, 0},
    };
    for (const Case& c : cases)
    {
        RefreshSetup s(c.screen, c.rows, c.allType);
        s.Refresh(); // the first refresh paints everything
        ASSERT_EQ(Difference(s.surface, s.Complete()), "") << c.name;
        for (int tick = 1; tick <= 40; ++tick)
        {
            visual_test::g_now += 28;
            s.SetFlags(tick % 3 == 0 ? 1 : 0, (tick / 4) % 2);
            // A marker comes into view and later goes again.
            if (tick == 12)
                s.SetMarkers({s.f.table.GetRowCount() - 5});
            if (tick == 20)
                s.SetMarkers({});
            if (tick % 7 != 0) // now and then a tick without new rows
                s.Feed(1 + tick % 3);
            s.Follow();
            const QImage before = s.surface;
            const QRegion changed = s.Refresh();
            const QImage complete = s.Complete();
            ASSERT_EQ(Difference(s.surface, complete), "") << c.name << ", tick " << tick;
            ASSERT_EQ(DifferencesOutside(before, s.surface, changed), 0)
                << c.name << ", tick " << tick << ": changed pixels not reported";
        }
        // For a look at the pictures: VMR_REFRESH_DUMP=1 saves each case's last one.
        if (std::getenv("VMR_REFRESH_DUMP"))
            s.surface.save(QString::fromUtf8(c.name).replace(' ', '_') + QStringLiteral(".png"));
    }
}

TEST(RefreshPainting, DrawsLittleAndNothingWithoutAChange)
{
    RefreshSetup s(0, 900, 0);
    s.SetFlags(0, 0); // no flashing, the numbers held
    s.Refresh();
    s.Follow(); // the plots know their border once drawn
    s.Refresh();
    const std::uint32_t rowsBefore = s.f.table.GetRowCount();
    s.Feed(2);
    const int added = static_cast<int>(s.f.table.GetRowCount() - rowsBefore);
    s.Follow();
    QRegion changed;
    std::vector<VisualUpdatePlan::Scroll> moved;
    ASSERT_EQ(s.refreshed.PaintChanged(&s.surface, &changed, &moved), 1);
    // New rows: every plot's curve moves as many columns; only its newest columns and no
    // readout (the text pace holds the numbers) are drawn again.
    ASSERT_FALSE(moved.empty());
    for (const VisualUpdatePlan::Scroll& m : moved)
        EXPECT_EQ(m.columns, added);
    int area = 0;
    for (const QRect& r : changed)
        area += r.width() * r.height();
    EXPECT_GT(area, 0);
    EXPECT_LT(area, kWidth * kHeight / 20) << "a few columns per plot";

    // No new rows, no flag changed: nothing to draw and nothing to show.
    ASSERT_EQ(s.refreshed.PaintChanged(&s.surface, &changed, &moved), 1);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(moved.empty());

    // An invalidated screen paints completely.
    s.refreshed.InvalidateScreen(0);
    ASSERT_EQ(s.refreshed.PaintChanged(&s.surface, &changed, &moved), 1);
    EXPECT_EQ(changed, QRegion(0, 0, kWidth, kHeight));

    // So does one painted elsewhere since (a screenshot): the surface missed that paint.
    s.SetFlags(1, 0); // the numbers follow, as they do for the complete paint's first one
    s.Feed(1);
    s.Follow();
    QImage elsewhere(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter dc(&elsewhere);
        ASSERT_EQ(s.refreshed.Paint(&dc), 1);
    }
    s.Feed(1);
    s.Follow();
    ASSERT_EQ(s.refreshed.PaintChanged(&s.surface, &changed, &moved), 1);
    EXPECT_EQ(changed, QRegion(0, 0, kWidth, kHeight));
    EXPECT_EQ(Difference(s.surface, s.Complete()), "");
}

} // namespace
