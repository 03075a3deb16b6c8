/*
 * Tests what a display control gets from CVisualsBase itself (return codes, bounds, cursor
 * tracking, brushes, warning flash, painter) and the button pad it carries. Where a test needs a
 * view, log holder, sample table or render detail, a Fixture supplies them; Attach hands over the
 * surroundings and SetConfig the signal. Drawing goes into in-memory images, so results are read
 * back as pixels. The flash test sets the shared clock visual_test::g_now by hand, which makes its
 * time limits exact.
 */
#include "display/ui/CVisualsBase.h"
#include "display/ui/VisualTestFixture.h"

#include <gtest/gtest.h>

namespace
{

using visual_test::Fixture;

TEST(VisualsBase, ConstructionResetAndAttach)
{
    Fixture f;
    CVisualsBase v;
    EXPECT_EQ(v.CursorFlags(), -1);
    EXPECT_EQ(v.CacheIndex(), -1);
    EXPECT_EQ(v.ButtonPad().visible, 1);
    EXPECT_EQ(v.ButtonPad().rows, 1);
    EXPECT_FALSE(v.Rect().HasArea());

    // Each of the first four pointers is left out once and makes Attach return 0. The placer is
    // optional: without it the result is still 1.
    struct AttachCase
    {
        bool view, holder, table, markers, placer;
        int result;
    };
    for (const AttachCase& c : std::vector<AttachCase>{{true, true, true, true, true, 1},
                                                       {true, true, true, true, false, 1},
                                                       {false, true, true, true, true, 0},
                                                       {true, false, true, true, true, 0},
                                                       {true, true, false, true, true, 0},
                                                       {true, true, true, false, true, 0}})
    {
        EXPECT_EQ(v.Attach(c.view ? &f.view : nullptr, c.holder ? &f.holder : nullptr,
                           c.table ? &f.table : nullptr, c.markers ? &f.markers : nullptr,
                           c.placer ? &f.placer : nullptr),
                  c.result);
    }

    // Everything Reset has to undo is given a non-default value first, otherwise the checks below
    // would pass on a control that was never touched.
    f.Attach(v);
    v.SetBounds(5, 6, 100, 50);
    v.SetConfig(f.detail, f.parameterId);
    v.SetCursorTracking(true);
    v.SetFirstRow(3);
    v.TrackCursor(1, 20, 30);
    ASSERT_EQ(v.CreateGdiObjects(f.detail, false), 1);
    EXPECT_EQ(v.Reset(), 1);
    EXPECT_EQ(v.View(), nullptr);
    EXPECT_EQ(v.RenderDetail(), nullptr);
    EXPECT_FALSE(v.Rect().HasArea());
    EXPECT_EQ(v.FirstRow(), 0);
    EXPECT_FALSE(v.IsTracking());
    EXPECT_EQ(v.CursorFlags(), -1);
    EXPECT_EQ(v.Brush(0), nullptr);
}

TEST(VisualsBase, BoundsCursorAndDefaults)
{
    Fixture f;
    CVisualsBase v;
    QPainter* none = nullptr;
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter dc(&image);
    EXPECT_EQ(v.Paint(&dc), 0) << "an empty rectangle paints nothing";
    // With no bounds set the call returns 0, yet the flags are stored: CursorFlags moves from -1
    // to 2.
    EXPECT_EQ(v.TrackCursor(2, 4, 5), 0);
    EXPECT_EQ(v.CursorFlags(), 2);

    EXPECT_EQ(v.SetBounds(10, 20, 30, 40), 1);
    // SetBounds takes a corner and an extent, while the rectangle holds edges: right is 10 + 30 =
    // 40 and bottom is 20 + 40 = 60.
    EXPECT_EQ(v.Rect(), (VisRect{10, 20, 40, 60}));
    EXPECT_EQ(v.BoundsWidth(), 30);
    EXPECT_EQ(v.Paint(&dc), 1);
    // The painter is passed through a typed null variable. The base refuses a null painter with 0
    // in Paint and DrawStatic even though the bounds are valid by now.
    EXPECT_EQ(v.Paint(none), 0);
    EXPECT_EQ(v.DrawStatic(none), 0);
    EXPECT_EQ(v.DrawDynamic(&dc), 1);
    EXPECT_EQ(v.DrawOverlay(&dc), 1);
    EXPECT_EQ(v.HitTest(15, 25), kHitNothing);
    int row = -7;
    EXPECT_EQ(v.RowFromPoint(15, &row), 0);
    EXPECT_EQ(v.ForEachChild(kChildPaint, 0), 1);

    v.SetFirstRow(100);
    EXPECT_EQ(v.TrackCursor(1, 12, 22), 1);
    EXPECT_EQ(v.CursorRow(), 0) << "not tracking: the row stays";
    v.SetCursorTracking(true);
    EXPECT_EQ(v.TrackCursor(1, 12, 22), 1);
    // The row is the first row plus the cursor's x, 100 + 12 = 112; the left edge of 10 is not
    // subtracted.
    EXPECT_EQ(v.CursorRow(), 112);
    EXPECT_EQ(v.CursorX(), 12);
    EXPECT_EQ(v.CursorY(), 22);
}

// The right and bottom edges are exclusive, so the extent is a plain difference: 110 - 10 = 100
// wide and 70 - 20 = 50 high. A rectangle with equal edges keeps its corner and gets a zero
// extent.
TEST(VisualsBase, RectToRectFKeepsCornerAndExtent)
{
    struct Case
    {
        VisRect rect;
        QRectF expected;
    };
    const Case cases[] = {
        {{10, 20, 110, 70}, QRectF(10.0, 20.0, 100.0, 50.0)},
        {{-5, -8, 0, 0}, QRectF(-5.0, -8.0, 5.0, 8.0)},
        {{3, 4, 3, 4}, QRectF(3.0, 4.0, 0.0, 0.0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectToRectF(c.rect), c.expected) << c.rect.left << "," << c.rect.top;
}

TEST(VisualsBase, BrushesFromColours)
{
    Fixture f;
    CVisualsBase v;
    EXPECT_EQ(v.CreateGdiObjects(nullptr, false), 0);
    // Colours are packed with red in the lowest byte, then green, then blue. 0xC08000 therefore
    // means blue 0xC0, green 0x80, red 0, the reverse of the argument order of QColor. The value 0
    // leaves the slot without a brush, so callers must expect null from Brush.
    f.detail->SetColors(0, 0);        // black: no brush
    f.detail->SetColors(1, 0x0000FF); // red
    f.detail->SetColors(2, 0x00FF00); // green
    f.detail->SetColors(7, 0xC08000); // blue-ish
    ASSERT_EQ(v.CreateGdiObjects(f.detail, false), 1);
    EXPECT_EQ(v.Brush(0), nullptr);
    ASSERT_NE(v.Brush(1), nullptr);
    EXPECT_EQ(v.Brush(1)->color(), QColor(255, 0, 0));
    EXPECT_EQ(v.Brush(2)->color(), QColor(0, 255, 0));
    EXPECT_EQ(v.Brush(7)->color(), QColor(0, 0x80, 0xC0));
    EXPECT_EQ(v.Brush(1)->color().alpha(), 255);
    EXPECT_EQ(v.Brush(8), nullptr);

    // Without recreate a made brush stays; with it the colours are taken anew.
    f.detail->SetColors(1, 0xFFFFFF);
    v.CreateGdiObjects(f.detail, false);
    EXPECT_EQ(v.Brush(1)->color(), QColor(255, 0, 0));
    v.CreateGdiObjects(f.detail, true);
    EXPECT_EQ(v.Brush(1)->color(), QColor(255, 255, 255));
    EXPECT_EQ(v.DeleteGdiObjects(), 1);
    EXPECT_EQ(v.Brush(1), nullptr);
}

TEST(VisualsBase, HighlightInvertsLessTheInset)
{
    CVisualsBase v;
    // The highlighted area runs from x 10 up to 10 + 50 - 15 = 45 and from y 10 up to 30, both
    // ends exclusive. Pixel (44, 29) is thus the last one inverted, and x 45 and y 30 keep their
    // colour. Inverting gives 255 - 10 = 245, 255 - 200 = 55 and 255 - 30 = 225.
    v.SetBounds(10, 10, 50, 20);
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter dc(&image);
        EXPECT_EQ(v.Highlight(&dc, 15), 1);
    }
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(245, 55, 225));
    EXPECT_EQ(QColor(image.pixel(44, 29)), QColor(245, 55, 225));
    EXPECT_EQ(QColor(image.pixel(45, 15)), QColor(10, 200, 30)) << "the inset stays";
    EXPECT_EQ(QColor(image.pixel(9, 15)), QColor(10, 200, 30));
    EXPECT_EQ(QColor(image.pixel(20, 30)), QColor(10, 200, 30));
}

TEST(VisualsBase, WarningFlashFollowsTheNewestValue)
{
    Fixture f;
    WarningRangeItem item;
    item.mode = kWarnAbove;
    item.upper = 14.0f;
    std::uint8_t bytes[WarningRangeItem::kSize];
    // The render detail takes warning items as raw bytes, so the item is serialised first and its
    // size is given along with it.
    item.ToBytes(bytes);
    f.detail->SetWarningItemSize(WarningRangeItem::kSize);
    f.detail->SetWarningItems(bytes, 1);
    f.Feed({12.0f, 13.0f});

    // A plot subscribes its channel; the base uses the cache index a control holds.
    struct Probe : CVisualsBase
    {
        void Subscribe(CDisplaySampleTable& t, std::uint16_t id)
        {
            m_cacheIndex = t.SubscribeChannel(id, m_renderDetail, this);
        }
    } v;
    f.Attach(v);
    v.SetConfig(f.detail, f.parameterId);
    EXPECT_EQ(v.Warnings().modeBits, static_cast<std::uint32_t>(kWarnAbove));
    EXPECT_FLOAT_EQ(v.Warnings().highLimit, 14.0f);
    v.Subscribe(f.table, f.parameterId);
    ASSERT_GE(v.CacheIndex(), 0);

    f.view.flashPhase = 1;
    EXPECT_FALSE(v.IsWarningFlashing()) << "13 is below 14";
    f.Feed({15.0f});
    // The clock moves after the value was fed, and lastMet still becomes 5000: the time of a hit
    // is taken when IsWarningFlashing is called, not when the sample arrives.
    visual_test::g_now = 5000;
    EXPECT_TRUE(v.IsWarningFlashing());
    EXPECT_EQ(v.FlashTimes().lastMet, 5000u);
    f.view.flashPhase = 0;
    EXPECT_FALSE(v.IsWarningFlashing()) << "off phase";
    f.view.flashPhase = 1;
    // 12 is below the limit, but the flash holds on for less than 1000 ms after the last hit: 5999
    // - 5000 = 999 still flashes, 6000 - 5000 = 1000 does not.
    f.Feed({12.0f});
    visual_test::g_now = 5999;
    EXPECT_TRUE(v.IsWarningFlashing()) << "just under a second after the last hit";
    visual_test::g_now = 6000;
    EXPECT_FALSE(v.IsWarningFlashing());
    f.Feed({20.0f});
    v.Warnings().suppressed = 1;
    EXPECT_FALSE(v.IsWarningFlashing()) << "suppressed warnings never flash";
}

TEST(VisualsBase, LookupParameterSource)
{
    Fixture f(4);
    CVisualsBase v;
    int port = 0;
    int index = 0;
    // A failed lookup overwrites both outputs with -1, so a caller cannot carry on with an old
    // port or index.
    EXPECT_EQ(v.LookupParameterSource(f.parameterId, &port, &index), 0);
    EXPECT_EQ(port, -1);
    EXPECT_EQ(index, -1);
    f.Attach(v);
    EXPECT_EQ(v.LookupParameterSource(f.parameterId, &port, &index), 0) << "no render detail";

    CFileStruct_DeviceRecord* device = f.holder.Header()->DeviceTemplateHeader()->GetDevice(0);
    std::uint16_t user2 = 0;
    int user2Index = -1;
    ASSERT_TRUE(device->FindParameterByKind(&user2, 8, &user2Index));
    CFileStruct_RenderDetailRecord* detail = device->GetParameter(user2Index)->RenderDetail();
    detail->SetDecimalsNegative(0);
    detail->SetDecimalsPositive(0);
    v.SetConfig(detail, user2);
    EXPECT_EQ(v.LookupParameterSource(user2, &port, &index), 1);
    EXPECT_EQ(port, 7);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(detail->DecimalsNegative(), 0) << "decimals unchanged while not reported";

    // The device's own decimals for this input are copied into the render detail during the
    // lookup, but not until Input2DecimalsChanged is set. The lookup is thus not free of side
    // effects.
    device->Input2DecimalsNegative = 3;
    device->Input2DecimalsPositive = 1;
    device->Input2DecimalsChanged = 1;
    EXPECT_EQ(v.LookupParameterSource(user2, &port, &index), 1);
    EXPECT_EQ(detail->DecimalsNegative(), 3);
    EXPECT_EQ(detail->DecimalsPositive(), 1);

    // Another kind of the same device keeps its decimals.
    f.detail->SetDecimalsNegative(2);
    v.SetConfig(f.detail, f.parameterId);
    EXPECT_EQ(v.LookupParameterSource(f.parameterId, &port, &index), 1);
    EXPECT_EQ(f.detail->DecimalsNegative(), 2);

    // A parameter of no device, and a device that is not live.
    EXPECT_EQ(v.LookupParameterSource(8000, &port, &index), 0);
    EXPECT_EQ(port, -1);
    device->SetTypeCode(10);
    EXPECT_EQ(v.LookupParameterSource(f.parameterId, &port, &index), 0);
}

TEST(VisualsBase, ViewDCDrawsIntoTheSurface)
{
    Fixture f;
    CVisualsBase v;
    EXPECT_EQ(v.CreateGraphics(nullptr), nullptr) << "no view";
    f.Attach(v);
    v.SetBounds(0, 0, 40, 30);
    // The painter handed out is the one the control keeps, as ViewDC returns the same pointer.
    // Callers give it back through DeleteGraphics and ReleaseViewDC instead of deleting it.
    QPainter* g = v.CreateGraphics(nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g, v.ViewDC());
    EXPECT_TRUE(g->testRenderHint(QPainter::Antialiasing));
    g->fillRect(2, 2, 4, 4, Qt::red);
    v.DeleteGraphics();
    v.ReleaseViewDC();
    EXPECT_EQ(v.ViewDC(), nullptr);
    EXPECT_EQ(QColor(f.surface.pixel(3, 3)), QColor(Qt::red));
    // The view is told which area changed, and that is the whole of the control's bounds, not just
    // the small square drawn.
    EXPECT_EQ(f.view.changed, QRect(0, 0, 40, 30));

    f.view.surface = nullptr;
    EXPECT_EQ(v.AcquireViewDC(), nullptr);
    auto font = CVisualsBase::CreateArialFont(12);
    EXPECT_EQ(font->family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(font->pointSizeF(), 12.0);
}

TEST(ControlButtonPad, HitCellsByRows)
{
    CControlButtonPad pad;
    pad.Place(200, 10, 40);
    // The pad hangs from the right edge it is given: 200 - 23 = 177 to 200 - 2 = 198, starting one
    // pixel below the top.
    EXPECT_EQ(pad.rect, (VisRect{177, 11, 198, 42}));
    QImage image(220, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter dc(&image);
    const QColor pen(Qt::green);
    EXPECT_EQ(pad.Draw(&pen, &dc), 1);
    EXPECT_EQ(pad.rows, 3);
    EXPECT_EQ(QColor(image.pixel(177, 11)), pen) << "outline corner";
    EXPECT_EQ(QColor(image.pixel(182, 16)), pen) << "plus glyph centre";
    struct Case
    {
        int x, y, code;
    };
    // Codes count from 8 across two columns and then down, 8 + 2 * row + column: the right cell of
    // the third row gives 8 + 4 + 1 = 13. x 176 lies left of the pad and x 198 is its exclusive
    // right edge, so both give 0.
    for (const Case& c : std::vector<Case>{{178, 12, 8},
                                           {190, 12, 9},
                                           {178, 23, 10},
                                           {190, 23, 11},
                                           {178, 34, 12},
                                           {190, 34, 13},
                                           {176, 12, 0},
                                           {198, 12, 0}})
        EXPECT_EQ(pad.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;

    pad.Place(200, 10, 15);
    EXPECT_EQ(pad.Draw(&pen, &dc), 1);
    EXPECT_EQ(pad.rows, 1);
    EXPECT_EQ(pad.HitTest(178, 23), 0) << "one row only";
    // A visible pad needs a pen colour and returns 0 without one. A hidden pad has nothing to draw
    // and reports 1 even with a null colour.
    EXPECT_EQ(pad.Draw(nullptr, &dc), 0);
    pad.visible = 0;
    EXPECT_EQ(pad.Draw(nullptr, &dc), 1);
    EXPECT_EQ(pad.HitTest(178, 12), 0);
}

} // namespace
