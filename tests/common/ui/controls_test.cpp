/*
 * Checks five custom controls by driving real Qt widgets and reading back their state, images or
 * texts. The lamp and the double buffer are judged by single pixels, the spin by the text it
 * writes into its edit field, and the scroll bar by positions and by whether it repaints. Ticks,
 * clicks and keys are sent by direct calls where the result must be there at once. Where Qt
 * delivers work later, as with timers and repaints, the event loop is run before looking.
 */
#include "common/ui/CDoubleBuffer.h"
#include "common/ui/CDynamicLED.h"
#include "common/ui/CFEdit.h"
#include "common/ui/CFSpin.h"
#include "common/ui/CScrollBarDword.h"
#include "ui/Dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace
{

// --- lamp -----------------------------------------------------------------------------------

QColor Centre(const CDynamicLED& led)
{
    // Before the first drawing there is no image and thus no pixel to read, so an invalid colour
    // is returned.
    const QImage& img = led.Image();
    return img.isNull() ? QColor() : QColor(img.pixel(img.width() / 2, img.height() / 2));
}

// Supplies a shown window with a 16 x 16 label for the lamp to cover. AttachToWindow makes the
// lamp a child of that label, yet it is a member here. It is declared last so that it is destroyed
// first and leaves its parent; otherwise the window would delete an object it does not own.
struct LampHost
{
    QWidget window;
    QLabel* statik;
    CDynamicLED led;
    LampHost()
    {
        window.resize(100, 60);
        statik = new QLabel(&window);
        statik->setGeometry(10, 10, 16, 16);
        window.show();
    }
};

TEST(CDynamicLED, SteadyStatesPaintTheBrightAndDimColours)
{
    const int colours[] = {CDynamicLED::ID_LED_RED, CDynamicLED::ID_LED_GREEN,
                           CDynamicLED::ID_LED_BLUE, CDynamicLED::ID_LED_YELLOW};
    const QRgb bright[] = {qRgb(250, 0, 0), qRgb(0, 250, 0), qRgb(0, 0, 250), qRgb(200, 200, 0)};
    const QRgb dim[] = {qRgb(150, 0, 0), qRgb(0, 150, 0), qRgb(0, 0, 150), qRgb(150, 150, 0)};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(colours[i]);
        LampHost h;
        // Attaching starts the blink timer; choosing a steady state afterwards has to stop it.
        h.led.AttachToWindow(h.statik, 166, colours[i]);
        EXPECT_EQ(h.led.parentWidget(), h.statik);
        EXPECT_EQ(h.led.size(), h.statik->size());
        EXPECT_TRUE(h.led.IsTimerRunning());
        h.led.ShowBright();
        EXPECT_FALSE(h.led.IsTimerRunning());
        // grab paints the widget at once, without waiting for the event loop, and so fills the
        // image read below.
        h.led.grab();
        EXPECT_EQ(Centre(h.led).rgb(), bright[i]);
        EXPECT_EQ(QColor(h.led.Image().pixel(4, 4)), QColor(Qt::white)); // the highlight dot
        EXPECT_EQ(h.led.Image().pixelColor(0, 0).alpha(), 0);            // outside the circle
        h.led.ShowDim();
        h.led.grab();
        EXPECT_EQ(Centre(h.led).rgb(), dim[i]);
    }
}

TEST(CDynamicLED, BlinkingAlternatesOnTheTimerAndAPaintDrawsNothing)
{
    LampHost h;
    h.led.AttachToWindow(h.statik, 10, CDynamicLED::ID_LED_GREEN);
    h.led.grab(); // state 0: a paint draws nothing
    EXPECT_TRUE(h.led.Image().isNull());
    // Faked ticks: the first draws dim (phase 0), the next bright.
    h.led.OnTimer(CDynamicLED::kTimerId);
    EXPECT_EQ(Centre(h.led).rgb(), qRgb(0, 150, 0));
    h.led.OnTimer(CDynamicLED::kTimerId);
    EXPECT_EQ(Centre(h.led).rgb(), qRgb(0, 250, 0));
    // A paint in the blinking state must not move the phase on: the lamp stays bright until the
    // next tick.
    h.led.grab();
    EXPECT_EQ(Centre(h.led).rgb(), qRgb(0, 250, 0));
    // The real timer keeps alternating.
    std::vector<QRgb> seen;
    ASSERT_TRUE(ui::PumpEventsUntil(
        [&]
        {
            const QRgb c = Centre(h.led).rgb();
            // A colour is noted only when it differs from the last one, so four entries stand for
            // three changes by the timer.
            if (seen.empty() || seen.back() != c)
                seen.push_back(c);
            return seen.size() >= 4;
        },
        10000));
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]);
    // A zero period stops the blinking drawing.
    h.led.m_BlinkPeriod = 0;
    const QRgb before = Centre(h.led).rgb();
    // The tick is delivered by hand, so it is the zero period that keeps the colour, not a missing
    // tick.
    h.led.OnTimer(CDynamicLED::kTimerId);
    EXPECT_EQ(Centre(h.led).rgb(), before);
}

TEST(CDynamicLED, SquareLampHasItsFrame)
{
    LampHost h;
    h.led.AttachToWindow(h.statik, 100, CDynamicLED::ID_LED_RED);
    // The shape is set before the drawing call, since the image is made from it.
    h.led.m_ShapeId = CDynamicLED::ID_SHAPE_SQUARE;
    h.led.ShowBright();
    h.led.grab();
    const QImage& img = h.led.Image();
    EXPECT_EQ(Centre(h.led).rgb(), qRgb(250, 0, 0));
    // Left and top are dark grey, right and bottom light grey. With a 16 x 16 label the last
    // column and row are 15.
    EXPECT_EQ(img.pixel(0, 8), qRgb(128, 128, 128));
    EXPECT_EQ(img.pixel(8, 0), qRgb(128, 128, 128));
    EXPECT_EQ(img.pixel(15, 8), qRgb(192, 192, 192));
    EXPECT_EQ(img.pixel(8, 15), qRgb(192, 192, 192));
}

// --- numeric spin ---------------------------------------------------------------------------

TEST(CFSpin, StepsClampsAndFormatsAsItsBuddySays)
{
    struct Case
    {
        const char* text;
        int decimals;
        float stored, step, min, max;
        int delta;
        const char* want;
        float wantStored;
    };
    // The step starts from the typed text, or from m_Value when the text is empty: 99.5 plus 1 is
    // limited to 100. In these cases an ordinary step leaves m_Value alone, as 14.7 to 14.8 does,
    // while limiting a typed 150 to 100 stores the 100. Decimals 199 and 9 print two places.
    const Case cases[] = {
        {"", 2, 99.5f, 1.0f, 0.0f, 100.0f, 1, "100.00", 100.0f},   // empty: from the stored value
        {"0", 2, 7.0f, 1.0f, 0.0f, 100.0f, -1, "0.00", 7.0f},      // at the minimum: stays
        {"150", 1, 3.0f, 1.0f, 0.0f, 100.0f, -1, "100.0", 100.0f}, // typed too high, down
        {"150", 1, 3.0f, 1.0f, 0.0f, 100.0f, 1, "100.0", 100.0f},  // typed too high, up
        {"-5", 0, 3.0f, 1.0f, 0.0f, 100.0f, 1, "0", 0.0f},
        {"14.7", 1, 0.0f, 0.1f, 10.0f, 20.0f, 1, "14.8", 0.0f},
        {"0.85", 2, 0.0f, 0.01f, 0.5f, 1.5f, -1, "0.84", 0.0f},
        {"12", 199, 0.0f, 0.5f, 0.0f, 100.0f, 1, "12.50", 0.0f}, // the construction default
        {"12", 3, 0.0f, 0.5f, 0.0f, 100.0f, 1, "12.500", 0.0f},
        {"12", 6, 0.0f, 0.5f, 0.0f, 100.0f, 1, "12.500000", 0.0f},
        {"12", 9, 0.0f, 0.5f, 0.0f, 100.0f, 1, "12.50", 0.0f},
        {"12,5", 2, 0.0f, 1.0f, 0.0f, 100.0f, 1, "13.00", 0.0f}, // a comma ends the number
        {"abc", 2, 0.0f, 1.0f, 0.0f, 100.0f, 1, "1.00", 0.0f},   // no number reads as 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        QWidget parent;
        CFEdit edit(&parent);
        CFSpin spin(&parent);
        edit.m_Decimals = c.decimals;
        edit.setText(QString::fromUtf8(c.text));
        // The buddy must be set before stepping, because its text is both the source and the
        // target of the step.
        spin.SetBuddy(&edit);
        spin.m_Value = c.stored;
        spin.m_Step = c.step;
        spin.m_Min = c.min;
        spin.m_Max = c.max;
        spin.Step(c.delta);
        EXPECT_EQ(edit.text().toStdString(), c.want);
        EXPECT_FLOAT_EQ(spin.m_Value, c.wantStored);
    }
    EXPECT_EQ(CFEdit().m_Decimals, 199);
}

TEST(CFSpin, WorksInADialogWithItsEditAsAutomaticBuddy)
{
    namespace s = ui::style;
    // The edit stands directly before the spin, whose AutoBuddy style makes the edit its partner;
    // SetBuddy is not called in this test.
    const ui::DialogTemplate t{
        910,
        "Spin",
        "MS Sans Serif",
        8,
        120,
        40,
        {{1930, ui::ControlKind::Edit, "", s::Right | s::Border, 10, 10, 51, 14},
         {1931, ui::ControlKind::Spin, "", s::AlignRight | s::ArrowKeys | s::AutoBuddy, 53, 10, 11,
          14}}};
    ui::Dialog dlg(t);
    CFEdit* edit = nullptr;
    CFSpin* spin = nullptr;
    // The pointers are bound before Build and are still null here; Build creates the controls and
    // fills them in.
    dlg.BindControl(1930, edit);
    dlg.BindControl(1931, spin);
    int parentNotified = 0;
    // Counts notifications that reach the dialog; the count must still be 0 at the end.
    dlg.Map().SpinDelta(1931, [&](int, bool&) { ++parentNotified; });
    ASSERT_TRUE(dlg.Build());
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(dlg.GetDlgItem(1930), edit);
    EXPECT_EQ(spin->GetBuddy(), edit);
    edit->m_Decimals = 1;
    spin->m_Step = 0.1f;
    spin->m_Min = 0.0f;
    spin->m_Max = 25.0f;
    edit->setText(QStringLiteral("14.7"));
    // One pixel below the top edge, and so on the upper arrow.
    const QPoint up(spin->width() / 2, 1);
    QMouseEvent press(QEvent::MouseButtonPress, up, spin->mapToGlobal(up), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spin, &press);
    EXPECT_EQ(edit->text(), QStringLiteral("14.8"));
    // The key goes to the edit, not to the spin: the ArrowKeys style lets the spin react to keys
    // typed in its partner. Two steps of 0.1 bring 14.8 to 14.6.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(edit, &down);
    QApplication::sendEvent(edit, &down);
    EXPECT_EQ(edit->text(), QStringLiteral("14.6"));
    EXPECT_EQ(parentNotified, 0); // the spin handles its own notification
}

// --- 32-bit scroll bar ----------------------------------------------------------------------

TEST(CScrollBarDword, ScalesLargeRanges)
{
    struct Case
    {
        std::uint32_t n;
        double scale;
        int barMax;
    };
    // The bar itself ends at 32767. Shorter ranges map one to one; longer ones are divided by n /
    // 32767, so 65534 has a scale of 2.
    const Case cases[] = {{1000, 1.0, 1000},
                          {32767, 1.0, 32767},
                          {65534, 2.0, 32767},
                          {4000000, 4000000.0 / 32767.0, 32767}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        CScrollBarDword bar;
        int reported = 0;
        QObject::connect(&bar, &QScrollBar::valueChanged, [&] { ++reported; });
        bar.SetRangeMax(c.n);
        EXPECT_DOUBLE_EQ(bar.m_Scale, c.scale);
        EXPECT_EQ(bar.minimum(), 0);
        EXPECT_EQ(bar.maximum(), c.barMax);
        // SetPosition returns the position before the call, which is 0 on a new bar.
        EXPECT_EQ(bar.SetPosition(c.n / 2), 0u);
        EXPECT_EQ(bar.GetPosition(), c.n / 2);
        // The exact value is kept apart from the bar's own, which is divided by the scale and cut:
        // 2000000 of 4000000 gives 16383.
        EXPECT_EQ(bar.value(), static_cast<int>(static_cast<double>(c.n / 2) / c.scale));
        // Above the maximum: the maximum is stored, the old position returned.
        EXPECT_EQ(bar.SetPosition(c.n + 10u), c.n / 2);
        EXPECT_EQ(bar.GetPosition(), c.n);
        EXPECT_EQ(bar.value(), c.barMax);
        // Bar positions back to values lose at most one scale step.
        const std::uint32_t back = bar.BarToValue(bar.value());
        EXPECT_LE(back, c.n);
        EXPECT_GE(static_cast<double>(back), c.n - c.scale);
        EXPECT_EQ(reported, 0); // setting by program reports no scrolling
    }
    CScrollBarDword bar;
    bar.SetRangeMax(65534);
    EXPECT_EQ(bar.BarToValue(16000), 32000u);
    EXPECT_EQ(bar.BarToValue(-3), 0u);
    // A longer range with another scale keeps the thumb at the same position, which now lies
    // nearer the start.
    bar.SetPosition(32767);
    // 32767 / 2 is 16383.5, cut to 16383. After the longer range the scale is 4, and 8191.75
    // becomes 8191.
    EXPECT_EQ(bar.value(), 16383);
    bar.SetRangeMax(131068);
    EXPECT_EQ(bar.GetPosition(), 32767u);
    EXPECT_EQ(bar.value(), 8191);
}

// A long range moves the thumb by less than a pixel at most steps: those steps paint nothing;
// a step that moves it, or reaches an end, paints the bar.
TEST(CScrollBarDword, PaintsOnlyWhenItsThumbMovesOrReachesAnEnd)
{
    // Watches the events sent to the bar. Returning false passes them on, so the bar still paints
    // as usual. It is declared before the bar and therefore outlives it.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    CScrollBarDword bar;
    bar.resize(400, 16);
    bar.show();
    bar.installEventFilter(&counter);
    bar.SetRangeMax(30000);
    bar.SetPosition(15000);
    // Lets the paints caused by showing the bar happen now, so they are not counted for the first
    // step.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Without a first paint, the zero counts expected below would mean nothing.
    ASSERT_GT(counter.paints, 0);
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool paints;
    };
    // The steps build on each other and must stay in this order. From 15000 to 15020 of 30000 is
    // at most 0.27 pixel on a bar 400 wide, so nothing is painted; from there to 18000 is dozens
    // of pixels.
    const Step steps[] = {
        {"the same range again", [&] { bar.SetRangeMax(30000); }, false},
        {"a few rows on", [&] { bar.SetPosition(15020); }, false},
        {"a slightly longer range", [&] { bar.SetRangeMax(30010); }, false},
        {"a tenth of the range on", [&] { bar.SetPosition(18000); }, true},
        {"a shorter range", [&] { bar.SetRangeMax(20000); }, true},
        {"the end", [&] { bar.SetPosition(20000); }, true},
        {"the start", [&] { bar.SetPosition(0); }, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        counter.paints = 0;
        step.change();
        // Repaints are queued by Qt, so the count is complete only after the events have been
        // processed.
        QApplication::processEvents();
        EXPECT_EQ(counter.paints > 0, step.paints);
    }
}

// --- double buffer --------------------------------------------------------------------------

TEST(CDoubleBuffer, CreatesReleasesAndResizes)
{
    CDoubleBuffer buf;
    // With neither a device nor a window there is nothing to base the bitmap on, and Create
    // refuses; a width of 0 is refused too.
    EXPECT_EQ(buf.Create(nullptr, nullptr, 100, 100), 0);
    QImage dc(4, 4, QImage::Format_ARGB32);
    EXPECT_EQ(buf.Create(&dc, nullptr, 0, 10), 0);
    EXPECT_EQ(buf.Create(&dc, nullptr, 30, 20), 1);
    EXPECT_EQ(buf.Image().size(), QSize(30, 20));
    EXPECT_EQ(buf.Image().format(), QImage::Format_ARGB32);

    QWidget window;
    window.resize(200, 80);
    // A size of -1 takes that side from the window: width 100 as given, height 80 from the window.
    EXPECT_EQ(buf.Create(nullptr, &window, 100, -1), 1);
    EXPECT_EQ(buf.Window(), &window);
    EXPECT_EQ(buf.Image().size(), QSize(100, 80));
    EXPECT_EQ(buf.m_Rect.right, 100);
    EXPECT_EQ(buf.m_Rect.bottom, 80);
    EXPECT_EQ(buf.Create(nullptr, &window, -1, -1), 1);
    EXPECT_EQ(buf.Image().size(), QSize(200, 80));

    {
        // The block ends the painter before the image is used again; Qt allows one active painter
        // per image.
        QPainter p(&buf.Image());
        p.fillRect(QRect(0, 0, 10, 10), QColor(10, 200, 30));
    }
    QImage screen(50, 50, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        QPainter p(&screen);
        buf.CopyTo(p, 5, 5);
    }
    // The buffer was copied to 5, 5, so this is its pixel 2, 2 inside the filled square. The point
    // 2, 2 of the screen lies outside the copy and stays black.
    EXPECT_EQ(screen.pixel(7, 7), qRgb(10, 200, 30));
    EXPECT_EQ(screen.pixel(2, 2), qRgb(0, 0, 0));

    // m_Rect is the input of RecreateBitmap: the new size is written there first and then applied.
    buf.m_Rect.right = 300;
    buf.m_Rect.bottom = 120;
    EXPECT_EQ(buf.RecreateBitmap(), 1);
    EXPECT_EQ(buf.Image().size(), QSize(300, 120));
    buf.m_Rect.right = 0;
    EXPECT_EQ(buf.RecreateBitmap(), 0);
    EXPECT_EQ(buf.Image().size(), QSize(300, 120)); // the old one stays
    // Release also forgets the window and clears the rectangle, so a new Create has to supply them
    // again.
    EXPECT_EQ(buf.Release(), 1);
    EXPECT_FALSE(buf.HasBitmap());
    EXPECT_EQ(buf.Window(), nullptr);
    EXPECT_EQ(buf.m_Rect.right, 0);
}

} // namespace
