/*
 * Drives the screen classes from hand-built records and a fixture log, then checks the layout, the
 * settings and the pixels that come out. Most tests go one level down at a time: a screen record
 * is turned into holders, loading gives each holder a control, and bounds place the controls
 * before they are painted or hit-tested. The later tests do the same through CVisMgr, which builds
 * one screen per record of the log and routes calls to them. The order matters throughout: attach,
 * create, load, then set bounds. Painted results are compared as QImage pixels, so a painter has
 * to end before its image is read.
 */
#include "display/ScreenLayout.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisCtrl_BarHorizontal.h"
#include "display/ui/CVisCtrl_BarVertical.h"
#include "display/ui/CVisCtrl_Plot.h"
#include "display/ui/CVisCtrl_Text.h"
#include "display/ui/CVisMgr.h"
#include "display/ui/GaugeArt.h"
#include "display/ui/VisCtrl_Gauge.h"
#include "display/ui/VisualTestFixture.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructScreen.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

using visual_test::Fixture;

// A screen record of the type with one control per type id, each showing the parameter.
std::unique_ptr<CFileStruct_ScreenRecord>
MakeScreenRecord(int screenType, const std::vector<int>& types, std::uint16_t parameterId)
{
    // The controls start with a render detail flag of 0 and no settings of their own; loading is
    // what fills these in and raises the flag to 1. The same parameter id goes into each control,
    // so the controls of a screen read the same channel.
    auto record = std::make_unique<CFileStruct_ScreenRecord>();
    record->SetScreenType(screenType);
    for (int type : types)
    {
        auto* control = new CFileStruct_VisCtrlRecord;
        control->SetControlType(type);
        control->SetRenderDetailFlag(0);
        // AddItem receives just a pointer, so the size of an entry is set before the first item
        // goes in.
        control->SetItemSize(VisCtrlParameterItem::kSize);
        VisCtrlParameterItem item;
        item.parameterId = parameterId;
        control->AddItem(&item);
        record->AddControl(control);
    }
    return record;
}

// Takes a single screen to the point where it has loaded controls but no bounds. Nothing has an
// area until the test calls SetBounds. The results of creating and loading are not checked here,
// because some tests build records that give no holders on purpose.
struct ScreenSetup
{
    // Members are destroyed in reverse order, so the screen goes first, while the record its
    // holders refer to and the fixture it was attached to still exist. Keep the screen last.
    Fixture f;
    std::unique_ptr<CFileStruct_ScreenRecord> record;
    CScreenMgr screen;

    ScreenSetup(int screenType, const std::vector<int>& types, int feedRows = 0)
    {
        // With the default of 0 no rows are fed here, and a test can feed its own values later.
        // Rows given here are all 14.7 and are in place before the controls subscribe.
        if (feedRows > 0)
            f.Feed(std::vector<float>(static_cast<std::size_t>(feedRows), 14.7f));
        // The record is built after the fixture because it needs the parameter id of the fixture's
        // log.
        record = MakeScreenRecord(screenType, types, f.parameterId);
        screen.SetSharedImages(DrawGaugeFaceImage(200), DrawDashboardImage(200));
        // Attaching comes before loading, since the controls take their settings and data from the
        // log and the table handed over here.
        f.Attach(screen);
        screen.CreateControls(record.get());
        screen.LoadControls();
    }
    VisRect RectOf(int i) const { return screen.Holder(i)->Rect(); }
};

// Turns a position and a size into edges: R(0, 150, 800, 149) is left 0, top 150, right 800,
// bottom 299. The right and bottom edges lie just outside the rectangle, which is how CountColor
// walks it too.
VisRect R(int x, int y, int w, int h)
{
    return VisRect{x, y, x + w, y + h};
}

TEST(ScreenLayout, PlotScreenStacksBandsWithTheOverlayBandOnTop)
{
    // The rectangles are in the order of the controls, not from top to bottom. A band is the
    // height divided by the number of bands, less one row of gap: 600 / 4 - 1 = 149. In the first
    // case control 1 is the overlaid one, so it takes the top and control 0 moves down to 150.
    // With three overlaid plots in 300 rows they share one rectangle of 3 * 99 = 297 rows.
    struct Case
    {
        const char* name;
        int height;
        std::vector<int> types;
        std::vector<VisRect> rects;
    };
    const std::vector<Case> cases = {
        {"one overlaid of four",
         600,
         {11, 12, 11, 11},
         {R(0, 150, 800, 149), R(0, 0, 800, 149), R(0, 300, 800, 149), R(0, 450, 800, 149)}},
        {"three plots",
         300,
         {11, 11, 11},
         {R(0, 0, 800, 99), R(0, 100, 800, 99), R(0, 200, 800, 99)}},
        {"all overlaid",
         300,
         {12, 12, 12},
         {R(0, 0, 800, 297), R(0, 0, 800, 297), R(0, 0, 800, 297)}},
    };
    for (const Case& c : cases)
    {
        ScreenSetup s(1, c.types, 10);
        ASSERT_EQ(s.screen.SetBounds(0, 0, 800, c.height), 1) << c.name;
        // The number of type 12 controls is the overlay count expected in each record, including
        // the records of plots that are not overlaid.
        int overlays = 0;
        for (int t : c.types)
            overlays += t == 12 ? 1 : 0;
        // Counts the overlaid plots passed so far. For types 11, 12, 11, 11 the records are
        // expected to hold the indexes 0, 0, 1, 1, as the count goes up after the overlaid plot
        // itself.
        int o = 0;
        for (std::size_t i = 0; i < c.types.size(); ++i)
        {
            const int idx = static_cast<int>(i);
            CScreenCtrl* holder = s.screen.Holder(idx);
            EXPECT_EQ(holder->Rect(), c.rects[i]) << c.name << " " << i;
            // The holder and its control each keep a rectangle, and layout has to set both alike.
            EXPECT_EQ(holder->Control()->Rect(), c.rects[i]) << c.name << " " << i;
            EXPECT_EQ(holder->Control()->ButtonPad().visible, 1);
            const CFileStruct_VisCtrlRecord* rec = s.record->GetControl(idx);
            EXPECT_EQ(rec->OverlayIndex(), o) << c.name << " " << i;
            EXPECT_EQ(rec->OverlayCount(), overlays) << c.name << " " << i;
            auto* plot = dynamic_cast<CVisCtrl_Plot*>(holder->Control());
            ASSERT_NE(plot, nullptr);
            // Record and control differ for a plot that is not overlaid: its record holds the
            // total of the screen, but the control reports an overlay count of 0.
            if (c.types[i] == 12)
            {
                EXPECT_EQ(plot->OverlayIndex(), o);
                EXPECT_EQ(plot->OverlayCount(), overlays);
                ++o;
            }
            else
                EXPECT_EQ(plot->OverlayCount(), 0);
        }
    }

    ScreenSetup flat(1, {11, 11});
    EXPECT_EQ(flat.screen.SetBounds(0, 0, 800, 0), 0) << "no height, no layout";
}

TEST(ScreenLayout, DashboardPlacesOneOrSixInstruments)
{
    ScreenSetup six(2, {6, 6, 6, 6, 6, 6});
    ASSERT_EQ(six.screen.SetBounds(0, 0, 600, 400), 1);
    // Holders 0 to 3 take the corners clockwise from the top left, each a square of half the
    // height. Holder 4 sits at the bottom centre and holder 5 is the large dial in the middle, 259
    // wide around x = 300.
    const std::vector<VisRect> expected = {R(0, 0, 200, 200),     R(400, 0, 200, 200),
                                           R(400, 200, 200, 200), R(0, 200, 200, 200),
                                           R(200, 329, 200, 71),  R(171, 71, 259, 259)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(six.RectOf(i), expected[static_cast<std::size_t>(i)]) << i;
        // All six records ask for type 6, yet layout turns the fifth into a horizontal bar (16),
        // so placing a dashboard can replace a control. Pointers to controls taken before
        // SetBounds may be stale after it.
        EXPECT_EQ(six.screen.Holder(i)->Type(), i == 4 ? 16 : 6) << i;
        EXPECT_EQ(six.screen.Holder(i)->Control()->ButtonPad().visible, 0) << i;
    }
    EXPECT_NE(dynamic_cast<CVisCtrl_Gauge*>(six.screen.Holder(5)->Control()), nullptr);
    EXPECT_NE(dynamic_cast<CVisCtrl_BarHorizontal*>(six.screen.Holder(4)->Control()), nullptr);

    // A wide area leaves side margins. The corner dials are 500 / 2 = 250, the group is 3 * 250 =
    // 750 wide, and (1280 - 750) / 2 = 265 is the left edge. The right dial starts at 265 + 500 =
    // 765.
    ScreenSetup wide(2, {6, 6, 6, 6, 6, 6});
    wide.screen.SetBounds(0, 0, 1280, 500);
    EXPECT_EQ(wide.RectOf(0), R(265, 0, 250, 250));
    EXPECT_EQ(wide.RectOf(1), R(765, 0, 250, 250));
    EXPECT_EQ(wide.RectOf(5).Width(), 324);

    // A single plot record on a dashboard becomes a centred gauge.
    ScreenSetup one(2, {11});
    ASSERT_EQ(one.screen.SetBounds(0, 0, 600, 400), 1);
    // The side is the smaller dimension, 400, and (600 - 400) / 2 = 100 centres it.
    EXPECT_EQ(one.RectOf(0), R(100, 0, 400, 400));
    EXPECT_EQ(one.screen.Holder(0)->Type(), 6);
    EXPECT_NE(dynamic_cast<CVisCtrl_Gauge*>(one.screen.Holder(0)->Control()), nullptr);

    // The dashboard has a layout for one and for six controls; five are refused, and the
    // rectangles stay as empty as they were before the call.
    ScreenSetup five(2, {6, 6, 6, 6, 6});
    EXPECT_EQ(five.screen.SetBounds(0, 0, 600, 400), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(five.RectOf(i).HasArea()) << "five controls keep their bounds";
}

TEST(ScreenBuilding, HoldersFollowTheRecord)
{
    // 25 records give 21 holders; making them again keeps them in step with the record.
    ScreenSetup many(1, std::vector<int>(25, 11));
    EXPECT_EQ(many.screen.HolderCount(), CScreenMgr::kMaxControls);
    // Creating holders replaces the earlier ones, so a second call must not add to the 21 that
    // exist.
    ASSERT_EQ(many.screen.CreateControls(many.record.get()), 1);
    EXPECT_EQ(many.screen.HolderCount(), CScreenMgr::kMaxControls);
    // Valid indexes run from 0 to 20. Outside them Holder gives null, which callers have to check
    // for.
    EXPECT_EQ(many.screen.Holder(21), nullptr);
    EXPECT_EQ(many.screen.Holder(-1), nullptr);

    // Screen type 3 is not accepted: no holders are made and the type stays 0. This differs from
    // the empty record below, where type 1 is kept although there is nothing to show.
    ScreenSetup other(3, {11, 11});
    EXPECT_EQ(other.screen.HolderCount(), 0);
    EXPECT_EQ(other.screen.ScreenType(), 0);
    EXPECT_EQ(other.screen.CreateControls(nullptr), 0);

    ScreenSetup empty(1, {});
    EXPECT_EQ(empty.screen.HolderCount(), 0);
    EXPECT_EQ(empty.screen.ScreenType(), 1);
}

TEST(ScreenBuilding, LoadingConfiguresFromTheLog)
{
    Fixture f;
    CFileStruct_ParameterRecord* parameter = nullptr;
    ASSERT_TRUE(
        f.holder.Header()->DeviceTemplateHeader()->FindParameterById(f.parameterId, &parameter));
    // A border of -1 and a unit code of 0 are the starting values that loading is expected to
    // replace in the copies it makes. The maximum of 100 is what the gauge unit is picked from
    // further down.
    f.detail->SetPenWidth(1, -1);
    f.detail->SetUnitCode(0);
    f.detail->Range()->SetMax(100.0f);

    auto plots = MakeScreenRecord(1, {11, 12, 11}, f.parameterId);
    // The second plot carries its own settings with a border of 5.
    auto* own = f.detail->Clone();
    own->SetPenWidth(1, 5);
    plots->GetControl(1)->SetRenderDetail(own);
    CScreenMgr screen;
    f.Attach(screen);
    ASSERT_EQ(screen.CreateControls(plots.get()), 1);
    ASSERT_EQ(screen.LoadControls(), 1);
    for (int i = 0; i < 3; ++i)
    {
        CScreenCtrl* holder = screen.Holder(i);
        const CFileStruct_VisCtrlRecord* rec = plots->GetControl(i);
        // After loading, all three plots have the border of the first one. Plot 1 came with 5 and
        // ends at 0 as well, so a border of its own does not survive on a plot screen.
        ASSERT_NE(holder->RenderDetail(), nullptr);
        EXPECT_EQ(holder->RenderDetail()->PenWidth(1), 0) << "the first plot's border, not -1";
        EXPECT_EQ(holder->ParameterId(), f.parameterId);
        // The record owns the configuration the control shows, never the parameter's own.
        EXPECT_EQ(rec->RenderDetail(), holder->RenderDetail());
        // Two plots had no settings and got copies. If they shared the parameter's object,
        // changing the look of one control would change the log's parameter.
        EXPECT_NE(rec->RenderDetail(), f.detail);
        EXPECT_EQ(rec->RenderDetailFlag(), 1);
        // Loading must neither add nor drop items, so the one put in by MakeScreenRecord is still
        // the only one.
        VisCtrlParameterItem item;
        ASSERT_TRUE(rec->GetItem(0, &item));
        EXPECT_EQ(item.parameterId, f.parameterId);
        EXPECT_EQ(rec->ItemCount(), 1u);
    }
    // Settings already in the record are used in place, not copied again, so the pointer is the
    // same.
    EXPECT_EQ(screen.Holder(1)->RenderDetail(), own);
    EXPECT_EQ(f.detail->PenWidth(1), -1) << "the parameter's settings are left alone";

    auto gauges = MakeScreenRecord(2, {6}, f.parameterId);
    CScreenMgr dash;
    f.Attach(dash);
    dash.CreateControls(gauges.get());
    ASSERT_EQ(dash.LoadControls(), 1);
    // A gauge whose settings have unit code 0 gets a unit chosen from the maximum of its range,
    // here 100.
    EXPECT_EQ(dash.Holder(0)->RenderDetail()->UnitCode(), PickUnitForMaximum(100.0f));

    // A record missing behind a holder stops the loading.
    auto two = MakeScreenRecord(1, {11, 11}, f.parameterId);
    CScreenMgr cut;
    f.Attach(cut);
    // The holders are made while the record still has two controls, and then one is removed.
    // Holder 1 exists but never gets a control, and painting it has to return 0 instead of
    // following a null pointer.
    cut.CreateControls(two.get());
    two->RemoveControl(1);
    EXPECT_EQ(cut.LoadControls(), 0);
    EXPECT_EQ(cut.Holder(1)->Control(), nullptr);
    EXPECT_EQ(cut.Holder(1)->Paint(nullptr), 0);
}

TEST(ScreenHolder, FactoryMakesTheControlOfEachType)
{
    // The plain base class is checked with typeid, because a dynamic_cast to CVisualsBase would
    // succeed for any of the derived controls as well. Types 0, 2 and 99 fall back to that base,
    // so the factory does not return null for a type it has no special control for.
    struct Case
    {
        int type;
        bool (*is)(const CVisualsBase*);
    };
    const std::vector<Case> cases = {
        {1, [](const CVisualsBase* c) { return dynamic_cast<const CVisCtrl_Text*>(c) != nullptr; }},
        {6,
         [](const CVisualsBase* c) { return dynamic_cast<const CVisCtrl_Gauge*>(c) != nullptr; }},
        {11,
         [](const CVisualsBase* c) { return dynamic_cast<const CVisCtrl_Plot*>(c) != nullptr; }},
        {12,
         [](const CVisualsBase* c) { return dynamic_cast<const CVisCtrl_Plot*>(c) != nullptr; }},
        {16, [](const CVisualsBase* c)
         { return dynamic_cast<const CVisCtrl_BarHorizontal*>(c) != nullptr; }},
        {17, [](const CVisualsBase* c)
         { return dynamic_cast<const CVisCtrl_BarVertical*>(c) != nullptr; }},
        {2, [](const CVisualsBase* c) { return typeid(*c) == typeid(CVisualsBase); }},
        {0, [](const CVisualsBase* c) { return typeid(*c) == typeid(CVisualsBase); }},
        {99, [](const CVisualsBase* c) { return typeid(*c) == typeid(CVisualsBase); }},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<CVisualsBase> control =
            CScreenCtrl::CreateVisualControl(c.type, nullptr);
        ASSERT_NE(control, nullptr) << c.type;
        EXPECT_TRUE(c.is(control.get())) << c.type;
    }

    // Every control of a screen turned into a text readout; back to plots the border follows
    // the first control.
    ScreenSetup s(1, {11, 11, 11}, 30);
    s.screen.SetBounds(0, 0, 600, 300);
    // Changed on the first holder alone, so that the value 3 found on all three at the end can
    // have come from nowhere else.
    s.screen.Holder(0)->RenderDetail()->SetPenWidth(1, 3);
    ASSERT_EQ(s.screen.SetAllControlsType(1), 1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE(dynamic_cast<CVisCtrl_Text*>(s.screen.Holder(i)->Control()), nullptr);
        // The new type is written to the record too, which keeps the log in step with what is on
        // display.
        EXPECT_EQ(s.record->GetControl(i)->ControlType(), 1);
        EXPECT_EQ(s.RectOf(i), R(0, 100 * i, 600, 99)) << "laid out again";
    }
    // A text readout shows a single row, whereas a plot shows one row per pixel of its width.
    EXPECT_EQ(s.screen.GetVisibleRowCount(), 1u);
    ASSERT_EQ(s.screen.SetAllControlsType(11), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.screen.Holder(i)->RenderDetail()->PenWidth(1), 3) << i;
}

// Row, settings, warning state and view are given distinct values before the change, so that each
// can be recognised on the new control.
TEST(ScreenHolder, ChangingTypeKeepsPlaceAndLeavesTheCache)
{
    ScreenSetup s(1, {11, 11}, 50);
    s.screen.SetBounds(0, 0, 640, 200);
    s.screen.SetFirstRow(7);
    s.screen.SetWarningsSuppressed(1);
    CScreenCtrl* holder = s.screen.Holder(1);
    CVisualsBase* oldControl = holder->Control();
    // The index is read while the plot still exists. SetType replaces the control, so oldControl
    // must not be used after it; the number stays usable for looking up the cache.
    const int oldCache = oldControl->CacheIndex();
    ASSERT_GE(oldCache, 0);
    const VisRect rect = holder->Rect();
    CFileStruct_RenderDetailRecord* config = holder->RenderDetail();

    ASSERT_EQ(holder->SetType(6), 1);
    CVisualsBase* gauge = holder->Control();
    ASSERT_NE(dynamic_cast<CVisCtrl_Gauge*>(gauge), nullptr);
    EXPECT_EQ(holder->Type(), 6);
    EXPECT_EQ(gauge->Rect(), rect);
    EXPECT_EQ(gauge->FirstRow(), 7);
    // The settings belong to the record and are passed on to the new control by pointer.
    EXPECT_EQ(gauge->RenderDetail(), config);
    EXPECT_EQ(gauge->Warnings().suppressed, 1);
    EXPECT_EQ(gauge->View(), &s.f.view);

    // Same type: the control stays.
    ASSERT_EQ(holder->SetType(6), 1);
    EXPECT_EQ(holder->Control(), gauge);

    // The plot of holder 0 and this control share one cache; when both leave, it is freed.
    ASSERT_NE(s.f.table.GetChannelCache(oldCache), nullptr);
    holder->SetType(0);
    s.screen.Holder(0)->SetType(0);
    EXPECT_EQ(s.f.table.GetChannelCache(oldCache), nullptr);
    // The count of 0 shows that the gauge's subscriptions went away when it was replaced, leaving
    // nothing in the table that refers to it.
    EXPECT_EQ(s.f.table.UnsubscribeAll(gauge), 0);
}

TEST(ScreenRouting, FirstRowHitsAndVisibleRows)
{
    ScreenSetup s(1, {11, 11, 11}, 20);
    s.screen.SetBounds(0, 0, 600, 300);
    // With 20 rows the valid first rows are 0 to 19. A refused value leaves the current row as it
    // was.
    EXPECT_EQ(s.screen.SetFirstRow(20), 0) << "the row count itself";
    EXPECT_EQ(s.screen.FirstRow(), 0);
    EXPECT_EQ(s.screen.SetFirstRow(-1), 0);
    EXPECT_EQ(s.screen.SetFirstRow(19), 1);
    EXPECT_EQ(s.screen.Holder(2)->Control()->FirstRow(), 19);

    auto* plot = dynamic_cast<CVisCtrl_Plot*>(s.screen.Holder(0)->Control());
    // The visible row count of a plot screen comes from the width of its first plot, at one row
    // per pixel.
    EXPECT_EQ(s.screen.GetVisibleRowCount(), static_cast<unsigned>(plot->PlotWidth()));
    EXPECT_GT(plot->PlotWidth(), 0);

    // Holder 2 is spread over the whole screen, so it also hits over holder 1's pad: the pad of
    // the second control still wins; elsewhere the last control with a hit does.
    s.screen.Holder(2)->SetBounds(0, 0, 600, 300);
    const VisRect pad = s.screen.Holder(1)->Control()->ButtonPad().rect;
    ASSERT_TRUE(pad.HasArea());
    // Both start with values that a hit test does not return, so a result left unwritten would
    // show.
    int code = -1;
    int index = -2;
    ASSERT_EQ(s.screen.HitTestControls(&code, &index, pad.left + 3, pad.top + 3), 1);
    EXPECT_EQ(index, 1);
    // Which button lies three pixels into the pad is left open; the code just has to be within the
    // range of pad codes.
    EXPECT_GE(code, kHitPadAdd);
    EXPECT_LE(code, kHitPadOverlayOff);
    // The point (50, 50) is in the band of holder 0 and also in the enlarged holder 2. Both hit,
    // and the later one wins.
    ASSERT_EQ(s.screen.HitTestControls(&code, &index, 50, 50), 1);
    EXPECT_EQ(index, 2);
    // A miss writes its outputs too, with 0 for the code and -1 for the index, so old values are
    // not left standing.
    EXPECT_EQ(s.screen.HitTestControls(&code, &index, 5000, 5000), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(index, -1);

    ScreenSetup dash(2, {6});
    dash.screen.SetBounds(0, 0, 300, 300);
    EXPECT_EQ(dash.screen.GetVisibleRowCount(), 1u);
}

int CountColor(const QImage& image, const VisRect& r, QRgb color)
{
    // The area is clipped to the image before it is walked, so a rectangle that reaches outside is
    // allowed. Alpha is masked off on both sides and only red, green and blue are compared.
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF) ? 1 : 0;
    return n;
}

QRgb RgbOf(std::uint32_t colorRef)
{
    return ColorFromRecord(colorRef).rgb();
}

TEST(ScreenPainting, PaintsThroughTheBuffers)
{
    ScreenSetup s(1, {11, 11}, 300);
    s.screen.SetBounds(0, 0, 400, 200);
    QImage image(400, 200, QImage::Format_RGB32);
    // Red serves as a marker: a pixel still red after painting was not covered. This includes the
    // gap row below each band, which no control draws.
    image.fill(Qt::red);
    {
        // The inner scope ends the painter before the image is read or compared.
        QPainter dc(&image);
        ASSERT_EQ(s.screen.Paint(&dc), 1);
    }
    EXPECT_TRUE(s.screen.HasBackgroundBuffer());
    // An image like the background is the composite itself: nothing is kept beside it.
    ASSERT_NE(s.screen.CompositeBuffer(), nullptr);
    EXPECT_FALSE(s.screen.CompositeBuffer()->HasBitmap());
    EXPECT_EQ(CountColor(image, R(0, 0, 400, 200), qRgb(255, 0, 0)), 0) << "fully covered";
    const int border = s.screen.Holder(0)->RenderDetail()->PenWidth(1);
    ASSERT_GT(border, 0);
    // Half the border width lands in the middle of the frame line, and rows 50 and 150 lie in the
    // bands of plot 0 (0 to 98) and plot 1 (100 to 198).
    EXPECT_EQ(QColor(image.pixel(border / 2, 50)), QColor(Qt::white)) << "frame of plot 0";
    EXPECT_EQ(QColor(image.pixel(border / 2, 150)), QColor(Qt::white)) << "frame of plot 1";

    // Into anything else (here under a clip, and an image of another kind) the composite is
    // a buffer of its own, copied there, and the picture is the same.
    QImage clipped(400, 200, QImage::Format_RGB32);
    clipped.fill(Qt::red);
    {
        QPainter dc(&clipped);
        // The clip covers the whole image, so it changes no pixel of the result but still forces
        // the path through a separate composite.
        dc.setClipRect(0, 0, 400, 200);
        ASSERT_EQ(s.screen.Paint(&dc), 1);
    }
    ASSERT_TRUE(s.screen.CompositeBuffer()->HasBitmap());
    EXPECT_EQ(s.screen.CompositeBuffer()->Image().size(), QSize(400, 200));
    EXPECT_EQ(clipped, s.screen.CompositeBuffer()->Image());
    EXPECT_EQ(clipped, image);
    QImage other(400, 200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter dc(&other);
        ASSERT_EQ(s.screen.Paint(&dc), 1);
    }
    // Converted first, because QImage compares two images as equal only when their formats match
    // too.
    EXPECT_EQ(other.convertToFormat(QImage::Format_RGB32), image);

    // New bounds drop the cached static parts; the next paint makes them again.
    s.screen.SetBounds(0, 0, 400, 200);
    // Even unchanged bounds drop the background. After that a null painter and a screen without
    // bounds both have to be turned down with 0.
    EXPECT_FALSE(s.screen.HasBackgroundBuffer());
    EXPECT_EQ(s.screen.Paint(nullptr), 0);
    CScreenMgr unsized;
    QPainter dc(&image);
    EXPECT_EQ(unsized.Paint(&dc), 0);
}

// Pixels in which two pictures of the same size differ.
int CountDifferences(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
    return n;
}

TEST(ScreenPainting, BuffersGiveThePictureOfTheDirectPaint)
{
    // Static parts cached in the background and value parts drawn over them make the same
    // picture as every control painted completely, for each kind of control and border.
    struct Case
    {
        const char* name;
        std::vector<int> types;
    };
    const Case cases[] = {
        {"plots", {11, 11}},   {"overlaid plots", {12, 12, 11}}, {"texts", {1, 1}},
        {"gauges", {6, 6}},    {"bars", {16, 16}},               {"mixed", {11, 1, 6, 16}},
    };
    for (const Case& c : cases)
        for (int border : {0, 1, 2, 3})
        {
            ScreenSetup s(1, c.types);
            std::vector<float> values;
            // The values swing between 12.7 and 16.7 with a period of about 126 rows. Plots get a
            // moving curve from this, where a constant feed would draw a flat line that hides
            // errors in the value parts.
            for (int r = 0; r < 500; ++r)
                values.push_back(14.7f + 2.0f * std::sin(static_cast<float>(r) / 20.0f));
            s.f.Feed(values);
            for (int i = 0; i < s.screen.HolderCount(); ++i)
                s.screen.Holder(i)->RenderDetail()->SetPenWidth(1, static_cast<std::int8_t>(border));
            // The border changes after the controls were loaded, so drawing objects made for the
            // old width are released before anything is painted.
            s.screen.ReleaseGdiObjects();
            s.screen.SetBounds(0, 0, 400, 300);
            s.screen.SetFirstRow(100);

            QImage buffered(400, 300, QImage::Format_RGB32);
            buffered.fill(Qt::black);
            {
                QPainter dc(&buffered);
                ASSERT_EQ(s.screen.Paint(&dc), 1);
            }
            QImage direct(400, 300, QImage::Format_RGB32);
            direct.fill(Qt::black);
            {
                QPainter dc(&direct);
                // The reference picture: each holder draws itself completely onto the same black
                // ground, without the buffers of the screen.
                for (int i = 0; i < s.screen.HolderCount(); ++i)
                    s.screen.Holder(i)->Paint(&dc);
            }
            EXPECT_EQ(CountDifferences(buffered, direct), 0) << c.name << ", border " << border;
        }
}

TEST(ScreenLook, LineWidthAndColourScheme)
{
    // Eight plots are more than the six colours of the scheme, so holders 6 and 7 have to start
    // again with the first two.
    ScreenSetup s(1, std::vector<int>(8, 11), 300);
    s.screen.SetBounds(0, 0, 400, 800);
    ASSERT_EQ(s.screen.ApplyColorScheme(nullptr), 0);
    ASSERT_EQ(s.screen.ApplyColorScheme(g_PlotColorScheme), 1);
    const std::uint32_t expected[8] = {0x00FF00, 0xC08000, 0xFFFFFF, 0x00FFFF,
                                       0xFF00FF, 0xFFFF00, 0x00FF00, 0xC08000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.screen.Holder(i)->RenderDetail()->Colors(0), expected[i]) << i;

    // The width comes from a global that ApplyLineWidth reads when called; setting the global
    // alone changes nothing on display. It stays at 2 when this test ends.
    g_PlotLineWidth = 1;
    ASSERT_EQ(s.screen.ApplyLineWidth(), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.screen.Holder(i)->RenderDetail()->PenWidth(0), 1) << i;
    g_PlotLineWidth = 2;
    s.screen.ApplyLineWidth();
    EXPECT_EQ(s.screen.Holder(3)->RenderDetail()->PenWidth(0), 2);

    // The curves are drawn in the new colours: the pens are made again.
    QImage image(400, 800, QImage::Format_RGB32);
    {
        QPainter dc(&image);
        ASSERT_EQ(s.screen.Paint(&dc), 1);
    }
    // Looks for each curve in its own band, and then for holder 1's colour in band 4, where it
    // must not appear. The threshold of 20 pixels leaves room for parts hidden by grid or text.
    EXPECT_GT(CountColor(image, s.RectOf(1), RgbOf(0xC08000)), 20);
    EXPECT_GT(CountColor(image, s.RectOf(4), RgbOf(0xFF00FF)), 20);
    EXPECT_EQ(CountColor(image, s.RectOf(4), RgbOf(0xC08000)), 0);
}

// A colour that no part of a screen is drawn in.
constexpr QRgb kUnpainted = 0xFF070DB1;

// A log with one device and the default plot and dashboard screens, fed with data.
struct ManagerSetup
{
    // The manager is declared after the fixture and so is destroyed before the view, log and table
    // that it was attached to.
    Fixture f;
    CVisMgr mgr;
    QImage image{800, 480, QImage::Format_RGB32};

    ManagerSetup()
    {
        EXPECT_EQ(f.holder.CreateDefaultScreens(1), 1);
        f.FeedAllChannels(900);
        f.table.FlushRow();
        // The fixture surface gets the size that Start uses as bounds.
        f.surface = QImage(800, 480, QImage::Format_RGB32);
        mgr.SetSharedImages(DrawGaugeFaceImage(300), DrawDashboardImage(300));
    }
    // The manager is made active before it is attached, and bounds follow once the screens exist.
    // The return value is that of Attach alone.
    int Start()
    {
        mgr.SetActive(1);
        const int r = mgr.Attach(&f.view, &f.holder, &f.table, &f.markers, &f.placer);
        mgr.SetBounds(0, 0, 800, 480);
        return r;
    }
    int PaintCurrent()
    {
        // The marker colour is laid down before each paint, so that a later count of it finds
        // pixels the screen left uncovered.
        image.fill(kUnpainted);
        QPainter dc(&image);
        return mgr.Paint(&dc);
    }
};

TEST(VisualManager, InactiveManagerDoesNothing)
{
    ManagerSetup s;
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter dc(&image);
    int row = 0;
    // The outputs start at 5 to show that an inactive manager still resets them to 0 and -1.
    int code = 5;
    int control = 5;
    int screen = 5;
    EXPECT_EQ(s.mgr.Paint(&dc), 0);
    EXPECT_EQ(s.mgr.TrackCursor(0, 10, 10), 0);
    EXPECT_EQ(s.mgr.RowFromPoint(10, &row), 0);
    EXPECT_EQ(s.mgr.HitTestControls(&code, &control, &screen, 10, 10), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control, -1);
    EXPECT_EQ(screen, -1);
    EXPECT_EQ(s.mgr.GetVisibleRowCount(), 0u);
    EXPECT_EQ(s.mgr.Attach(nullptr, nullptr, nullptr, nullptr, nullptr), 0) << "no log";
}

TEST(VisualManager, BuildsSelectsPaintsAndHitTestsTheDefaultScreens)
{
    ManagerSetup s;
    ASSERT_EQ(s.Start(), 1);
    ASSERT_EQ(s.mgr.ScreenCount(), 2);
    EXPECT_EQ(s.mgr.Screen(0)->ScreenType(), 1);
    EXPECT_EQ(s.mgr.Screen(1)->ScreenType(), 2);
    EXPECT_EQ(s.mgr.Screen(1)->HolderCount(), 6);
    EXPECT_EQ(s.mgr.CurrentScreenIndex(), 0);
    const int plots = s.mgr.Screen(0)->HolderCount();
    ASSERT_GT(plots, 1);
    // Band height is an integer division, so leftover rows stay free at the bottom. With 7 plots a
    // band is 480 / 7 = 68 rows, and the last one ends at 68 * 7 - 1 = 475.
    EXPECT_EQ(s.mgr.Screen(0)->Holder(plots - 1)->Rect().bottom, 480 / plots * plots - 1);

    // The plot screen.
    ASSERT_EQ(s.mgr.SetFirstRow(100), 1);
    // The first row goes to both screens, including the hidden one, so switching screens keeps the
    // position in the log.
    EXPECT_EQ(s.mgr.Screen(0)->Holder(0)->Control()->FirstRow(), 100);
    EXPECT_EQ(s.mgr.Screen(1)->Holder(0)->Control()->FirstRow(), 100);
    // Setting the row it already has counts as success, unlike the row count itself, which is one
    // past the last row.
    EXPECT_EQ(s.mgr.SetFirstRow(100), 1);
    EXPECT_EQ(s.mgr.SetFirstRow(static_cast<int>(s.f.table.GetRowCount())), 0);
    EXPECT_EQ(s.mgr.FirstRow(), 100);
    ASSERT_EQ(s.PaintCurrent(), 1);
    EXPECT_TRUE(s.image.save(QDir::currentPath() + QStringLiteral("/screen_plot.png")));
    EXPECT_EQ(CountColor(s.image, R(0, 0, 800, 480), kUnpainted), 0);
    EXPECT_GT(s.mgr.GetVisibleRowCount(), 500u);

    int code = 0;
    int control = 0;
    int screen = 0;
    const VisRect band = s.mgr.Screen(0)->Holder(1)->Rect();
    ASSERT_EQ(s.mgr.HitTestControls(&code, &control, &screen, 100, band.top + band.Height() / 2),
              1);
    EXPECT_EQ(code, kHitPlotRow);
    EXPECT_EQ(control, 1);
    EXPECT_EQ(screen, 0);
    int row = -1;
    EXPECT_EQ(s.mgr.RowFromPoint(100, &row), 1);
    // The first visible row is 100, and x = 100 is 99 columns into the plot, which gives row 199.
    EXPECT_EQ(row, 100 + 100 - 1);
    EXPECT_EQ(s.mgr.HitTestControls(&code, &control, &screen, -50, -50), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(control, -1);
    EXPECT_EQ(screen, -1);

    // The dashboard.
    EXPECT_EQ(s.mgr.SetCurrentScreen(2), 0);
    EXPECT_EQ(s.mgr.SetCurrentScreen(-1), 0);
    EXPECT_EQ(s.mgr.CurrentScreenIndex(), 0);
    ASSERT_EQ(s.mgr.SetCurrentScreen(1), 1);
    ASSERT_EQ(s.PaintCurrent(), 1);
    EXPECT_TRUE(s.image.save(QDir::currentPath() + QStringLiteral("/screen_dashboard.png")));
    EXPECT_EQ(CountColor(s.image, R(0, 0, 800, 480), kUnpainted), 0);
    const VisRect centre = s.mgr.Screen(1)->Holder(5)->Rect();
    ASSERT_EQ(s.mgr.HitTestControls(&code, &control, &screen, (centre.left + centre.right) / 2,
                                    (centre.top + centre.bottom) / 2),
              1);
    EXPECT_EQ(code, kHitGaugeDial);
    EXPECT_EQ(control, 5);
    EXPECT_EQ(screen, 1);
    EXPECT_EQ(s.mgr.GetVisibleRowCount(), 1u);

    // The type change goes to the plot screen whichever screen is shown.
    int type = 0;
    ASSERT_EQ(s.mgr.ChangeControlType(6, 0), 1);
    ASSERT_EQ(s.mgr.GetControlType(0, 0, &type), 1);
    EXPECT_EQ(type, 6);
    // The change reaches the record of the log as well as the control.
    EXPECT_EQ(s.mgr.Screen(0)->ScreenRecord()->GetControl(0)->ControlType(), 6);
    EXPECT_EQ(s.mgr.ChangeControlType(6, 99), 0);
    // On failure the type is set to 0, overwriting the 6 from the successful call.
    EXPECT_EQ(s.mgr.GetControlType(0, 99, &type), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(s.mgr.GetControlType(7, 0, &type), 0);
    EXPECT_EQ(s.mgr.InvalidateScreen(7), 0);
    EXPECT_EQ(s.mgr.InvalidateControl(1, 3), 1);
    // Invalidating a control also makes it the current holder of its screen. An index without a
    // holder still returns 1, but clears the current holder.
    EXPECT_EQ(s.mgr.Screen(1)->CurrentHolder(), s.mgr.Screen(1)->Holder(3));
    EXPECT_EQ(s.mgr.InvalidateControl(1, 40), 1);
    EXPECT_EQ(s.mgr.Screen(1)->CurrentHolder(), nullptr);

    ASSERT_EQ(s.mgr.SetWarningsSuppressed(1), 1);
    EXPECT_EQ(s.mgr.Screen(1)->Holder(2)->Control()->Warnings().suppressed, 1);
    EXPECT_EQ(s.mgr.Screen(0)->Holder(1)->Control()->Warnings().suppressed, 1);
}

TEST(VisualManager, AttachingAgainAndResettingLeaveNothingBehind)
{
    ManagerSetup s;
    ASSERT_EQ(s.Start(), 1);
    ASSERT_EQ(s.PaintCurrent(), 1);
    // Attaching again rebuilds: the screens stay one per record.
    ASSERT_EQ(s.mgr.Attach(nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(s.mgr.ScreenCount(), 2);
    EXPECT_EQ(s.mgr.Screen(1)->Holder(0)->Rect().Width(),
              s.mgr.Screen(1)->Holder(1)->Rect().Width());
    ASSERT_EQ(s.PaintCurrent(), 1);

    // Makes sure that caches are in use before the reset; otherwise the checks for empty slots
    // below would pass without proving anything.
    int used = 0;
    for (int i = 0; i < s.f.table.GetChannelCacheSlots(); ++i)
        used += s.f.table.GetChannelCache(i) ? 1 : 0;
    EXPECT_GT(used, 0);
    ASSERT_EQ(s.mgr.Reset(), 1);
    EXPECT_EQ(s.mgr.ScreenCount(), 0);
    EXPECT_EQ(s.mgr.IsActive(), 0);
    EXPECT_EQ(s.mgr.CurrentScreenIndex(), -1);
    for (int i = 0; i < s.f.table.GetChannelCacheSlots(); ++i)
        EXPECT_EQ(s.f.table.GetChannelCache(i), nullptr) << i;
    for (int i = 0; i < s.f.table.GetPlotSeriesSlots(); ++i)
        EXPECT_EQ(s.f.table.GetPlotSeries(i), nullptr) << i;
}

TEST(VisualManager, LineWidthAndColourSchemeByScreen)
{
    ManagerSetup s;
    ASSERT_EQ(s.Start(), 1);
    g_PlotLineWidth = 1;
    EXPECT_EQ(s.mgr.ApplyLineWidth(0), 1);
    // The global becomes 2, but the call names a screen that does not exist. The loop below still
    // expects 1, so a refused call must not touch the plots of screen 0.
    g_PlotLineWidth = 2;
    EXPECT_EQ(s.mgr.ApplyLineWidth(5), 0);
    EXPECT_EQ(s.mgr.ApplyColorScheme(0, g_PlotColorScheme), 1);
    EXPECT_EQ(s.mgr.ApplyColorScheme(-1, g_PlotColorScheme), 0);
    CScreenMgr* plots = s.mgr.Screen(0);
    for (int i = 0; i < plots->HolderCount(); ++i)
    {
        EXPECT_EQ(plots->Holder(i)->RenderDetail()->PenWidth(0), 1) << i;
        EXPECT_EQ(plots->Holder(i)->RenderDetail()->Colors(0), g_PlotColorScheme[i % 6]) << i;
        // The record keeps what the control shows, so a saved log has the new look.
        EXPECT_EQ(plots->ScreenRecord()->GetControl(i)->RenderDetail()->Colors(0),
                  g_PlotColorScheme[i % 6]);
    }
}

} // namespace
