/*
 * Paints a text readout control and its value panel into small off-screen images, then checks
 * return codes, reported layout, shown text and single pixels. A shared setup fills a detail
 * record, feeds samples, attaches the control, configures it and gives it a size; tests then
 * change samples or view flags and paint again. That order matters: border width, value text and
 * font height are read after a paint, and a record changed later is handed over again with
 * SetConfig. The last test drives the value panel alone, with its fields set by hand.
 */
#include "display/ChannelCache.h"
#include "display/ui/CValueReadout.h"
#include "display/ui/CVisCtrl_Text.h"
#include "display/ui/VisualTestFixture.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{

using visual_test::Fixture;

// Expected coordinates below are worked out for 400 x 100, and some are written as plain numbers,
// so a new size means new expectations.
constexpr int kWidth = 400;
constexpr int kHeight = 100;

// A text readout of the fixture's signal in green, a red frame of the given width, decimals 1
// for values 0 and above and 2 for negative ones.
struct TextSetup
{
    // Declared before the control on purpose: members are destroyed in reverse order, so the
    // control leaves its channel while the fixture's table still exists.
    Fixture f;
    std::unique_ptr<CVisCtrl_Text> text = std::make_unique<CVisCtrl_Text>();

    // An empty list feeds nothing, which leaves the parameter without a column and CacheIndex at
    // -1.
    explicit TextSetup(const std::vector<float>& values, int border = 2)
    {
        f.detail->SetPenWidth(1, static_cast<std::int8_t>(border));
        // Colours have red in the lowest byte: 0x00FF00 is green, and 0x0000FF paints as (255, 0,
        // 0), the red the frame test looks for.
        f.detail->SetColors(0, 0x00FF00);
        f.detail->SetColors(1, 0x0000FF);
        f.detail->SetSmoothingCount(0);
        f.detail->SetDecimalsPositive(1);
        f.detail->SetDecimalsNegative(2);
        // The minimum is also the number shown before any sample arrives, so MissingOrBrokenValues
        // depends on this 10.
        f.detail->Range()->SetMin(10.0f);
        f.detail->Range()->SetMax(20.0f);
        f.detail->SetUnitName(u"AFR");
        if (!values.empty())
            f.Feed(values);
        f.Attach(*text);
        text->SetConfig(f.detail, f.parameterId);
        text->SetBounds(0, 0, kWidth, kHeight);
    }

    QImage Paint()
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the black fill is what makes checks for
        // unpainted areas meaningful.
        image.fill(Qt::black);
        QPainter dc(&image);
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns an image.
        EXPECT_EQ(text->Paint(&dc), 1);
        return image;
    }
};

bool IsGreen(QRgb p)
{
    // The limits leave room for blended glyph edges: (0, 200, 0) counts, while white fails on red
    // and blue.
    return qGreen(p) > 150 && qRed(p) < 80 && qBlue(p) < 80;
}

// QRect's right and bottom are the last pixels inside, hence <= in both loops: QRect(2, 2, 309,
// 96) covers x 2 to 310 and y 2 to 97. The area must lie within the image.
int CountIf(const QImage& image, const QRect& area, bool (*pred)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(TextControl, LayoutOfReadoutPadAndLiveColumn)
{
    TextSetup s({12.0f});
    // Readout layout of 375 x 97: font 30, panel 150, narrowed to 76, font 14; out 87.
    EXPECT_EQ(s.text->ReadoutPanelWidth(), 87);
    EXPECT_EQ(s.text->Readout().bigSize, 14);
    // The panel starts at 400 - 87 = 313 and stops at 377, where the button pad begins.
    EXPECT_EQ(s.text->Readout().rect, (VisRect{400 - 87, 1, 377, 98}));
    // The buffer has its own origin, so its right edge is the panel's width: 377 - 313 = 64 = 87 -
    // 23.
    EXPECT_EQ(s.text->Readout().buffer.m_Rect.right, 87 - 23);
    EXPECT_EQ(s.text->Readout().buffer.m_Rect.bottom, 97);
    EXPECT_EQ(s.text->ButtonPad().rect, (VisRect{377, 1, 398, 32}));
    EXPECT_EQ(s.text->ButtonPad().heightBudget, 97);

    // The border is known once the graphics objects are made; the live column follows it.
    s.Paint();
    EXPECT_EQ(s.text->BorderWidth(), 2);
    EXPECT_EQ(s.text->FrameInset(), 1);
    EXPECT_EQ(s.text->LiveOffset(), 400 - 2 - 87);

    // Without the readout nothing is laid out.
    CVisCtrl_Text bare;
    bare.SetReadoutEnabled(0);
    // SetBounds takes position and size, while Rect gives edges: 10 + 300 = 310 and 20 + 80 = 100.
    EXPECT_EQ(bare.SetBounds(10, 20, 300, 80), 1);
    EXPECT_EQ(bare.Rect(), (VisRect{10, 20, 310, 100}));
    EXPECT_EQ(bare.ReadoutPanelWidth(), 0);
    EXPECT_FALSE(bare.ButtonPad().rect.HasArea());
}

TEST(TextControl, ValueUsesTheDecimalsOfItsSign)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Zero counts as positive and gets one decimal; -0.126 gets two and rounds to -0.13.
    for (const Case& c : std::vector<Case>{
             {3.5f, "3.5"}, {-3.5f, "-3.50"}, {0.0f, "0.0"}, {14.74f, "14.7"}, {-0.126f, "-0.13"}})
    {
        // Two other samples come first, so a pass also shows that the newest one is used.
        TextSetup s({1.0f, 2.0f, c.value});
        const QImage image = s.Paint();
        EXPECT_EQ(s.text->ValueText(), c.text) << c.value;
        EXPECT_FLOAT_EQ(s.text->ShownValue(), c.value);
        EXPECT_EQ(s.text->Readout().hasValue, 1);
        EXPECT_FLOAT_EQ(s.text->Readout().value, c.value);
        // The number is drawn in the first colour, left of the readout panel; the panel shows
        // the value too.
        EXPECT_GT(CountIf(image, QRect(2, 2, kWidth - 87 - 4, kHeight - 4), IsGreen), 50)
            << c.value;
        EXPECT_GT(CountIf(image, QRect(kWidth - 87, 2, 60, 40), IsGreen), 5) << c.value;
    }
}

TEST(TextControl, NewValuesOnlyWhenTheViewAllowsThem)
{
    TextSetup s({3.5f});
    s.Paint();
    EXPECT_EQ(s.text->ValueText(), "3.5");

    s.f.view.textUpdate = 0;
    s.f.Feed({-1.0f});
    // Brings the channel caches up to date before painting, so that it is the view flag, not a
    // stale cache, that holds the old text.
    s.f.table.RefreshChannelCaches(0);
    s.Paint();
    EXPECT_EQ(s.text->ValueText(), "3.5") << "held between text updates";
    EXPECT_FLOAT_EQ(s.text->Readout().value, 3.5f);

    // Nothing new is fed here: the -1.0 held back before appears as soon as the flag is set.
    s.f.view.textUpdate = 1;
    s.Paint();
    EXPECT_EQ(s.text->ValueText(), "-1.00");
}

TEST(TextControl, MissingOrBrokenValues)
{
    // Before any value the number is the range minimum; a channel read that fails gives 0.
    {
        TextSetup s({});
        EXPECT_FLOAT_EQ(s.text->ShownValue(), 10.0f);
        EXPECT_EQ(s.text->CacheIndex(), -1) << "the parameter has no column yet";
        s.Paint();
        EXPECT_EQ(s.text->ValueText(), "10.0") << "no channel: the last value stays";
        EXPECT_EQ(s.text->Readout().hasValue, 0);
    }
    // A converted value that is no number is not shown: it counts as a failed read.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        TextSetup s({5.0f});
        CChannelCache* cache = s.f.table.GetChannelCache(s.text->CacheIndex());
        ASSERT_NE(cache, nullptr);
        // One sample was fed, so entry 0 is also the newest, the one the control reads.
        ASSERT_EQ(cache->m_values.size(), 1u);
        // Written straight into the cache, since the case is about a bad converted value and not a
        // bad sample.
        cache->m_values[0] = bad;
        s.Paint();
        EXPECT_EQ(s.text->ValueText(), "0.0") << bad;
        EXPECT_EQ(s.text->Readout().hasValue, 0) << bad;
    }
}

TEST(TextControl, FrameAndValueFont)
{
    TextSetup framed({12.0f}, 2);
    QImage image = framed.Paint();
    EXPECT_EQ(QColor(image.pixel(0, 50)), QColor(255, 0, 0)) << "left edge of the frame";
    EXPECT_EQ(QColor(image.pixel(150, 0)), QColor(255, 0, 0)) << "top edge";
    EXPECT_EQ(QColor(image.pixel(150, 97)), QColor(255, 0, 0)) << "bottom edge, one row up";
    // Five pixels in is past the 2-wide frame, so black here shows that the frame is not filled.
    EXPECT_EQ(QColor(image.pixel(5, 50)), QColor(Qt::black));
    EXPECT_EQ(framed.text->ValueFontHeight(), kHeight);

    framed.text->SetBounds(0, 0, kWidth, 60);
    framed.Paint();
    EXPECT_EQ(framed.text->ValueFontHeight(), 60) << "font made again for a new height";

    TextSetup bare({12.0f}, 0);
    image = bare.Paint();
    EXPECT_EQ(QColor(image.pixel(0, 50)), QColor(Qt::black)) << "no frame without a border";
}

TEST(TextControl, WarningFlashInvertsTheBodyOnly)
{
    // 20.0 lies above the upper limit of 15.0 set below, so the warning applies.
    TextSetup s({20.0f});
    WarningRangeItem item;
    item.mode = kWarnAbove;
    item.upper = 15.0f;
    std::uint8_t bytes[WarningRangeItem::kSize];
    item.ToBytes(bytes);
    // The items are passed as raw bytes with a count, so the record needs the size of one item to
    // step through them.
    s.f.detail->SetWarningItemSize(WarningRangeItem::kSize);
    s.f.detail->SetWarningItems(bytes, 1);
    // Configured again because the warning items were added after TextSetup had already done it.
    s.text->SetConfig(s.f.detail, s.f.parameterId);

    struct Case
    {
        int phase;
        bool inverted;
    };
    for (const Case& c : std::vector<Case>{{0, false}, {1, true}})
    {
        s.f.view.flashPhase = c.phase;
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter dc(&image);
            ASSERT_EQ(s.text->DrawDynamic(&dc), 1);
        }
        EXPECT_EQ(QColor(image.pixel(10, 90)), c.inverted ? QColor(Qt::white) : QColor(Qt::black))
            << "body, phase " << c.phase;
        // x 370 lies within the readout panel (313 to 377), which must stay black in both phases.
        EXPECT_EQ(QColor(image.pixel(kWidth - 30, 95)), QColor(Qt::black))
            << "panel, phase " << c.phase;
    }

    // A value below the limit does not flash once the flash time is over.
    s.f.Feed({12.0f});
    // Moves the shared test clock on so that a flash started by 20.0 can run out. The phase is
    // still 1 from the last case, so a black body means no flash rather than its dark half.
    visual_test::g_now += 5000;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        s.text->DrawDynamic(&dc);
    }
    EXPECT_EQ(QColor(image.pixel(10, 90)), QColor(Qt::black));
}

TEST(TextControl, HitCodes)
{
    TextSetup s({12.0f}, 3);
    s.Paint(); // border 3 becomes known
    // Gives the pad three rows, so the points at y 2, 13 and 24 each hit a different one.
    s.text->ButtonPad().rows = 3;
    struct Case
    {
        int x, y, code;
    };
    // The points sit close to the borders between zones: x 313 still belongs to the body and 314
    // to the readout, x 396 below the pad counts as readout too, and y 100 is one past the last
    // row.
    for (const Case& c : std::vector<Case>{{378, 2, kHitPadAdd},
                                           {390, 2, kHitPadDelete},
                                           {378, 13, kHitPadMoveUp},
                                           {390, 24, kHitPadOverlayOff},
                                           {1, 50, kHitEdge},
                                           {200, 1, kHitEdge},
                                           {399, 60, kHitEdge},
                                           {200, 98, kHitEdge},
                                           {100, 50, kHitTextBody},
                                           {400 - 87, 50, kHitTextBody},
                                           {400 - 86, 50, kHitReadout},
                                           {396, 60, kHitReadout},
                                           {-1, 50, kHitNothing},
                                           {100, 100, kHitNothing}})
        EXPECT_EQ(s.text->HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(TextControl, CursorShowsItsValueInTheReadoutOnly)
{
    TextSetup s({11.0f, 12.0f, 13.0f, 14.0f, 15.5f});
    s.Paint();
    ASSERT_EQ(s.text->ShownValue(), 15.5f);
    const QRect panel(s.text->Readout().rect.left, s.text->Readout().rect.top,
                      s.text->Readout().rect.Width(), s.text->Readout().rect.Height());

    // Clears the view's surface first, so the returned copy of the panel holds just what this one
    // cursor move drew.
    auto trackAt = [&](int x)
    {
        s.f.surface.fill(Qt::black);
        EXPECT_EQ(s.text->TrackCursor(0, x, 50), 1);
        EXPECT_EQ(s.text->CursorOffset(), -1);
        EXPECT_EQ(s.text->ViewDC(), nullptr) << "the view DC got is given back";
        return s.f.surface.copy(panel);
    };
    // The plot starts after the 2-wide border with one pixel per row, so x 3 is row 1 and x 6 is
    // row 4. Past the last row, and over the panel, the newest value is used.
    const QImage second = trackAt(2 + 1);  // row 1: 12.0
    const QImage newest = trackAt(2 + 4);  // row 4: 15.5
    const QImage beyond = trackAt(2 + 40); // past the last row
    const QImage inPanel = trackAt(390);   // over the panel: the live column
    EXPECT_GT(CountIf(second, second.rect(), IsGreen), 5) << "value drawn into the view";
    EXPECT_NE(second, newest);
    EXPECT_EQ(beyond, newest);
    EXPECT_EQ(inPanel, newest);
    EXPECT_FALSE(s.f.view.changed.isEmpty());
    EXPECT_FLOAT_EQ(s.text->ShownValue(), 15.5f) << "the large number stays";
    EXPECT_FLOAT_EQ(s.text->Readout().value, 15.5f);

    // Not tracking: nothing is drawn.
    s.text->SetCursorTracking(false);
    // The copy starts at (0, 0), so the panel's size is used here, not its place in the view.
    // TrackCursor still returns 1 while tracking is off.
    EXPECT_EQ(CountIf(trackAt(3), QRect(0, 0, panel.width(), panel.height()), IsGreen), 0);
}

TEST(TextControl, DrawingNeedsPainterRectangleAndRecord)
{
    TextSetup s({12.0f});
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter dc(&image);
    EXPECT_EQ(s.text->Paint(nullptr), 0);
    EXPECT_EQ(s.text->DrawStatic(nullptr), 0);
    EXPECT_EQ(s.text->DrawDynamic(nullptr), 0);
    // The same control succeeds with a real painter, so the zeros above come from the null one.
    EXPECT_EQ(s.text->DrawStatic(&dc), 1);

    CVisCtrl_Text unconfigured;
    unconfigured.SetBounds(0, 0, kWidth, kHeight);
    EXPECT_EQ(unconfigured.Paint(&dc), 0);
    // Zero width leaves no area to draw in. It comes last because the control cannot paint
    // afterwards.
    s.text->SetBounds(0, 0, 0, kHeight);
    EXPECT_EQ(s.text->Paint(&dc), 0);
    EXPECT_EQ(s.text->TrackCursor(0, 10, 10), 0);
}

TEST(TextControl, LeavesItsChannel)
{
    TextSetup s({12.0f});
    const int index = s.text->CacheIndex();
    ASSERT_GE(index, 0);
    ASSERT_NE(s.f.table.GetChannelCache(index), nullptr);

    // Another signal: the old cache is let go (and freed, as nobody else shows it).
    CFileStruct_DeviceRecord* device = s.f.holder.Header()->DeviceTemplateHeader()->GetDevice(0);
    std::uint16_t otherId = 0;
    int otherIndex = -1;
    // Fatal on failure, because the index found is used right away to fetch the parameter.
    ASSERT_TRUE(device->FindParameterByKind(&otherId, 3, &otherIndex));
    CFileStruct_RenderDetailRecord* other = device->GetParameter(otherIndex)->RenderDetail();
    // The other parameter needs a finished row of its own before SetConfig, or it would have no
    // column to attach to.
    s.f.table.AddSample(otherId, 1.0f, 500);
    s.f.table.FlushRow();
    EXPECT_EQ(s.text->SetConfig(other, otherId), 1);
    EXPECT_NE(s.text->CacheIndex(), -1);
    // Kept before switching back, since CacheIndex then refers to the first signal again.
    const int second = s.text->CacheIndex();
    s.text->SetConfig(s.f.detail, s.f.parameterId);
    EXPECT_EQ(s.f.table.GetChannelCache(second), nullptr);

    // The index must be read before the reset; the lookup afterwards shows that destroying the
    // control also frees its cache.
    const int last = s.text->CacheIndex();
    s.text.reset();
    EXPECT_EQ(s.f.table.GetChannelCache(last), nullptr);
}

TEST(TextControl, WritesPicture)
{
    TextSetup s({14.7f}, 2);
    s.f.detail->SetShortName(u"AFR 1");
    s.text->SetConfig(s.f.detail, s.f.parameterId);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        ASSERT_EQ(s.text->DrawStatic(&dc), 1);
        // Drawn after the static part with the same painter, so the value lies on top of it.
        ASSERT_EQ(s.text->DrawDynamic(&dc), 1);
    }
    const QString path = QDir::currentPath() + QStringLiteral("/text_control.png");
    // The picture stays in the working directory after the run, for viewing by eye.
    EXPECT_TRUE(image.save(path));
    EXPECT_EQ(s.text->ValueText(), "14.7");
    EXPECT_GT(CountIf(image, QRect(2, 2, 300, 95), IsGreen), 50);
}

} // namespace

// A crowded screen gives a readout little room: its value, name and units stay inside the
// panel instead of running into the plot below or the button pad beside it.
TEST(ValueReadout, TextsStayInsideTheirPanel)
{
    struct Case
    {
        int width;
        int height;
    };
    // One low panel, one narrow one and one with more room; the long name and the eight-character
    // value press against each.
    for (const Case c : {Case{60, 24}, Case{40, 30}, Case{140, 60}})
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CValueReadout readout;
        readout.hasValue = 1;
        readout.decimalsPositive = 2;
        readout.value = 12345.67f;
        readout.name = "Rq-7 Ladedruck mit langem Namen";
        readout.units = "psi/inHg";
        readout.rect = VisRect{50, 50, 50 + c.width, 50 + c.height};
        for (const bool direct : {true, false})
        {
            QImage image(300, 300, QImage::Format_RGB32);
            image.fill(Qt::black);
            {
                QPainter p(&image);
                // With white text on black, a red part above 0 catches even the faintest blended
                // pixel that strays outside.
                const QBrush white(Qt::white);
                ASSERT_EQ(direct ? readout.DrawDirect(&p, white) : readout.DrawDynamic(&p, white),
                          1);
            }
            // Matches readout.rect: for 60 x 24 it covers x 50 to 109 and y 50 to 73.
            const QRect panel(50, 50, c.width, c.height);
            int inside = 0;
            int outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qRed(image.pixel(x, y)) > 0)
                        ++(panel.contains(x, y) ? inside : outside);
            // Without this check, a readout that drew nothing at all would pass.
            EXPECT_GT(inside, 0) << (direct ? "direct" : "dynamic");
            EXPECT_EQ(outside, 0) << (direct ? "direct" : "dynamic");
        }
    }
}
