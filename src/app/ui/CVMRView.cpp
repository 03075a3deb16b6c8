/*
 * Shows the screens of the current log in a widget, keeps them up to date while a recording runs,
 * and turns keys, mouse and scroll bar into moves through the rows. A refresh timer calls
 * RefreshTick, which feeds new samples from the log into the sample table, updates the status
 * panes and calls RefreshScreen. The visual manager draws into an off-screen surface, and
 * paintEvent copies the surface to the window, redrawing it first only when it is out of date. The
 * settings' live flag is shared by all of this: while it is set the display follows the newest
 * rows, and scrolling clears it. A log must be attached with AttachCurrentLog before there is a
 * screen to draw.
 */
#include "app/ui/CVMRView.h"

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "common/TextFormat.h"
#include "common/TimeHelpers.h"
#include "common/ui/CDoubleBuffer.h"
#include "common/ui/CScrollBarDword.h"
#include "common/ui/MenuHelpers.h"
#include "device/RecordingThreads.h"
#include "display/ScreenLayout.h"
#include "display/ui/GaugeArt.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "platform/SystemTime.h"
#include "res/StringTable.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"
#include "ui/TimerIds.h"
#include "ui/TimerSet.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

namespace
{

// RefreshTick feeds only logs whose samples have this type and exactly 12 bytes each; the row
// times check the size alone.
constexpr int kSampleKind = 23;
constexpr int kSampleBytes = 12;
// ApplyDeviceUnits sends the first kind when a device's unit bit is clear and the second when it
// is set.
constexpr int kSettingKindUnit = 7;
constexpr int kSettingKindUnitAlt = 8;
constexpr int kAddSignalCommand = 7301;
// Bases of three command ranges, to which the control's index is added: the entries for control 2
// are 6903, 7003 and 7103.
constexpr int kPlotMenuShowAsPlot = 6901;
constexpr int kPlotMenuShowAsText = 7001;
constexpr int kPlotMenuShowAsGauge = 7101;
// Control types as the visual manager reports and takes them. The two plot types share one check
// mark in the context menu.
constexpr int kTypeText = 1;
constexpr int kTypeGauge = 6;
constexpr int kTypePlot = 11;
constexpr int kTypeOverlaidPlot = 12;

// The images the gauges and the dashboard draw with, kept once in the settings block.
class SharedQImage : public CSharedImage
{
public:
    explicit SharedQImage(QImage i) : image(std::move(i)) {}
    QImage image;
};

// Fills the slot on the first call and returns the kept image from then on. A null image is not
// stored, so the next call tries again. The reference points into the slot and lasts only as long
// as the object there.
const QImage& ImageOf(std::unique_ptr<CSharedImage>& slot, QImage (*make)(int))
{
    if (!slot)
    {
        QImage made = make(kGaugeArtSize);
        if (!made.isNull())
            slot = std::make_unique<SharedQImage>(std::move(made));
    }
    // One static empty image lets the function return a reference even when there is nothing to
    // show.
    static const QImage none;
    // The slot is typed by its base class, so an object of another derived type also ends in the
    // empty image.
    auto* shared = dynamic_cast<SharedQImage*>(slot.get());
    return shared ? shared->image : none;
}

// Types whose config byte ApplyDeviceUnits reads for units: 2 to 4 and 11 to 15. Type 5 or 10, for
// example, is left out.
bool IsUnitDeviceType(std::int32_t type)
{
    return (type >= 2 && type <= 4) || (type >= 11 && type <= 15);
}

// The virtual key of a key event; 0 for keys the view does not know.
int VirtualKeyOf(const QKeyEvent& e)
{
    const int k = e.key();
    switch (k)
    {
    case Qt::Key_Backspace:
        return CVMRView::kKeyBack;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CVMRView::kKeyReturn;
    case Qt::Key_Space:
        return CVMRView::kKeySpace;
    case Qt::Key_PageUp:
        return CVMRView::kKeyPrior;
    case Qt::Key_PageDown:
        return CVMRView::kKeyNext;
    case Qt::Key_End:
        return CVMRView::kKeyEnd;
    case Qt::Key_Home:
        return CVMRView::kKeyHome;
    case Qt::Key_Left:
        return CVMRView::kKeyLeft;
    case Qt::Key_Up:
        return CVMRView::kKeyUp;
    case Qt::Key_Right:
        return CVMRView::kKeyRight;
    case Qt::Key_Down:
        return CVMRView::kKeyDown;
    case Qt::Key_F1:
        return CVMRView::kKeyF1;
    case Qt::Key_F7:
        return CVMRView::kKeyF7;
    case Qt::Key_F8:
        return CVMRView::kKeyF8;
    default:
        break;
    }
    // Qt gives letters their upper-case code whether or not Shift is held, which is why OnKeyDown
    // can compare with 'A' or '1' directly.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k; // the same codes as the virtual keys
    return 0;
}

} // namespace

CVMRView::CVMRView(QWidget* parent, CVMRAppCore* core)
    : QWidget(parent), m_core(core ? core : &AppCore())
{
    // Dated back so that the first RefreshTick finds the status interval over and writes the
    // recording status at once.
    m_lastStatusTick = platform::TickCount() - kStatusRefreshMs - 1;
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the cursor readout in
    // OnMouseMoveAt would not follow the pointer.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole region itself: the
    // surface's picture inside, black outside.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timers = new ui::TimerSet([this](int id) { OnTimer(id); }, this);

    CAppSettings& s = m_core->settings;
    // The images stay in the settings block, so a second view on the same core takes the ones
    // already drawn.
    const QImage& face = ImageOf(s.gaugeFaceImage, &DrawGaugeFaceImage);
    const QImage& dashboard = ImageOf(s.dashboardImage, &DrawDashboardImage);
    m_visMgr.SetSharedImages(face, dashboard);

    // The first-scan timer fires once, because OnTimer kills it; the auto-detection timer keeps
    // repeating until the view is torn down.
    m_timers->SetTimer(ui::kTimerViewFirstScan, static_cast<int>(kFirstScanDelayMs));
    m_timers->SetTimer(ui::kTimerViewIdle, static_cast<int>(kIdleTimerMs));
    m_timers->SetTimer(ui::kTimerViewAutoDetect, static_cast<int>(kAutoDetectMs));
}

CVMRView::~CVMRView()
{
    OnDestroy();
}

// Takes the view down in a fixed order: timers first so that no tick reaches a half-dismantled
// view, then the recording, the scanner, and the screens last. StopRecording still redraws through
// the visual manager, so that must not be reset earlier.
void CVMRView::OnDestroy()
{
    // The destructor calls this too; the flag turns a second call into nothing.
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_timers->KillAll();
    if (RecordingRuns())
        StopRecording();
    if (m_commands)
    {
        m_commands->HideSplashWindow();
        if (!m_commands->DocumentOpenedFromFile())
            m_commands->OnCreateDefaultScreens();
    }
    // A scanner that ended by itself can have a count of zero and still be joinable, so either
    // sign leads to the stop.
    if (m_core->scannerThreadCount.load(std::memory_order_acquire) != 0 ||
        m_core->scannerThread.joinable())
        StopPortScanner(*m_core);
    // The screens refer to the sample table and the log: they go first.
    m_visMgr.Reset();
}

// ---------------------------------------------------------------- surface and painting

void CVMRView::FitSurface(const QSize& size)
{
    // The surface has the screen's pixels (two per unit on a doubled screen), so that the
    // screens are drawn sharp rather than scaled up.
    const qreal ratio = devicePixelRatioF();
    // Keeps the present image when neither the logical size nor the pixel ratio changed, which
    // saves a full redraw on a repeated OnSize.
    if (SurfaceSize() == size && m_surface.devicePixelRatio() == ratio)
        return;
    // At ratio 2 a size of 800 x 400 gets 1600 x 800 pixels, while SurfaceSize still answers 800 x
    // 400.
    m_surface = QImage(size * ratio, QImage::Format_RGB32);
    m_surface.setDevicePixelRatio(ratio);
    m_surface.fill(Qt::black);
    // The new image is only black so far; the flag makes the next paint draw the scene into it.
    m_sceneDirty = true;
}

QSize CVMRView::SurfaceSize() const
{
    return m_surface.isNull() ? QSize(0, 0) : m_surface.deviceIndependentSize().toSize();
}

// Lends the view's own image; null until OnSize has had a usable size. FitSurface can replace its
// contents, so a painter must not be kept open on it.
QImage* CVMRView::Surface()
{
    return m_surface.isNull() ? nullptr : &m_surface;
}

void CVMRView::SurfaceChanged(const QRect& area)
{
    // Drawn over the screen's picture (cursor line, cursor readout): the next refresh paints
    // the whole screen again.
    m_drawnOver = true;
    // Notes the area as already drawn in the surface, so paintEvent copies it without drawing the
    // scene again, which would wipe out what was just drawn over it.
    m_shownOnly += area;
    update(area);
}

const CAppPreferences* CVMRView::Preferences() const
{
    return &m_core->settings.prefs;
}

// Clears both flags even without a surface. Nothing is lost by that, since FitSurface sets the
// dirty flag again when it makes one.
void CVMRView::PaintSceneNow()
{
    m_sceneDirty = false;
    m_drawnOver = false;
    if (m_surface.isNull())
        return;
    QPainter painter(&m_surface);
    OnDraw(&painter);
}

// Brings the window up to date by the cheapest way open: a hidden window is only marked, a dirty
// or drawn-over surface is painted whole, and otherwise just the changed parts are drawn and the
// rest is moved.
void CVMRView::RefreshScreen()
{
    const int current = CurrentScreenIndex();
    if (m_visMgr.IsActive() != 1 || !m_visMgr.CurrentScreen())
        return;
    // A hidden window paints when it is shown again.
    if (!isVisible() || m_surface.isNull())
    {
        InvalidateScreen(current);
        return;
    }
    // Moving the picture would carry a cursor line along with it, so a surface that was drawn over
    // takes the full path.
    if (m_sceneDirty || m_drawnOver)
    {
        PaintSceneNow();
        m_shownOnly += m_displayRect;
        update(m_displayRect);
        return;
    }
    // PaintChanged does not go through OnDraw, so the first row and the text and flash phases have
    // to be settled here.
    PrepareDraw();
    QRegion changed;
    std::vector<VisualUpdatePlan::Scroll> moved;
    // When the change cannot be painted in parts, the screen is marked and the next paint draws it
    // whole.
    if (!m_visMgr.PaintChanged(&m_surface, &changed, &moved))
    {
        InvalidateScreen(current);
        return;
    }
    // The window's own picture moves with the surface; only the rest is copied to it.
    for (const VisualUpdatePlan::Scroll& m : moved)
    {
        // The area is noted before the scroll because moving the pixels makes Qt ask for the
        // uncovered strip. Without the note paintEvent would take that as a reason to redraw the
        // scene.
        m_shownOnly += m.area;
        scroll(-m.columns, 0, m.area);
    }
    if (!changed.isEmpty())
    {
        m_shownOnly += changed;
        update(changed);
    }
}

// Black stands in when the visual manager has nothing to paint, so the surface does not keep an
// old picture.
void CVMRView::OnDraw(QPainter* dc)
{
    PrepareDraw();
    if (!m_visMgr.Paint(dc))
        dc->fillRect(QRect(QPoint(0, 0), SurfaceSize()), Qt::black);
}

// Settles what one draw depends on: the first row while live, whether texts are renewed, the flash
// phase and an empty label placer. OnDraw and RefreshScreen call it before drawing.
void CVMRView::PrepareDraw()
{
    CAppSettings& s = m_core->settings;
    if (s.live)
    {
        const std::uint32_t rows = RowCount();
        const std::uint32_t visible = VisibleRows();
        const std::uint32_t first = std::min(FirstRow(), rows);
        // Moves on only when a full display of rows is there. With 1000 rows, 300 visible and
        // first row 690, 310 remain and the first row becomes 700. From first row 800 only 200
        // remain, so it stays and the plot fills up first.
        if (rows - first >= visible)
        {
            const std::uint32_t newFirst = rows - visible;
            if (newFirst != first)
            {
                m_visMgr.SetFirstRow(static_cast<int>(newFirst));
                if (m_scrollBar)
                    m_scrollBar->SetPosition(newFirst);
            }
        }
    }

    const bool recording = RecordingRuns();
    const std::uint32_t now = platform::TickCount();
    if (recording && now >= m_lastTextUpdateTick)
    {
        // Texts are renewed when the delay is less than the elapsed time plus 35. With a delay of
        // 200, 166 ms since the last update are enough (201), 165 are not (200).
        const std::int64_t since = static_cast<std::int64_t>(now - m_lastTextUpdateTick) + 35;
        m_textUpdate = s.prefs.TextUpdateDelay < since ? 1 : 0;
    }
    else
        m_textUpdate = 1;
    // Outside a recording, and after the tick count wrapped, every draw renews the texts and
    // restarts the interval.
    if (m_textUpdate)
        m_lastTextUpdateTick = now;

    const std::int32_t duration = s.prefs.PlotFlashDuration;
    // With a duration of 500 the phase is 1 for remainders 251 to 499 and 0 for 0 to 250. A
    // duration of zero or less gives a steady 1 and keeps the remainder from dividing by zero.
    if (recording && now >= m_lastFlashTick && duration > 0)
        m_flashPhase =
            (now % static_cast<std::uint32_t>(duration)) > static_cast<std::uint32_t>(duration / 2)
                ? 1
                : 0;
    else
        m_flashPhase = 1;
    if (m_flashPhase)
        m_lastFlashTick = now;

    // Points placed during an earlier draw are dropped so that they do not carry over into this
    // one.
    s.labelPlacer.ClearPlacedPoints();
}

void CVMRView::paintEvent(QPaintEvent* event)
{
    // Moved to a screen of another pixel ratio: a surface of its pixels.
    if (!m_surface.isNull() && m_surface.devicePixelRatio() != devicePixelRatioF())
        FitSurface(SurfaceSize());
    // Only a part of the screen's surface that was not drawn already asks for a new picture;
    // the strip of the scroll bar below it does not.
    const QRect surfaceRect(QPoint(0, 0), SurfaceSize());
    const QRegion scene = (event->region() & surfaceRect) - m_shownOnly;
    // The note serves a single paint. If the same area is uncovered later, it counts as a request
    // for a new picture.
    m_shownOnly = QRegion();
    if (m_sceneDirty || !scene.isEmpty())
        PaintSceneNow();
    QPainter painter(this);
    // The source rectangles are in the surface's own pixels.
    const qreal ratio = m_surface.isNull() ? 1.0 : m_surface.devicePixelRatio();
    for (const QRect& r : event->region())
    {
        // Each piece is cut to the surface before copying. At ratio 2 the rectangle 10, 20, 30 x
        // 40 reads from 20, 40, 60 x 80 in the image.
        const QRect inside = r & surfaceRect;
        if (!inside.isEmpty())
            painter.drawImage(QRectF(inside), m_surface,
                              QRectF(inside.x() * ratio, inside.y() * ratio,
                                     inside.width() * ratio, inside.height() * ratio));
        for (const QRect& o : QRegion(r) - QRegion(surfaceRect))
            painter.fillRect(o, Qt::black);
    }
}

// The flag is needed besides the update: it forces a redraw even where m_shownOnly covers the
// area.
void CVMRView::InvalidateDisplay()
{
    m_sceneDirty = true;
    update(m_displayRect);
}

// ---------------------------------------------------------------- size and scroll bar

void CVMRView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OnSize(width(), height());
}

// Lays out the window: the scroll bar takes a strip of fixed height at the bottom and the screens
// get the rest. AttachCurrentLog also calls it with an unchanged size, to give newly attached
// screens their bounds.
void CVMRView::OnSize(int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    m_scrollBarRect = QRect(0, h - m_scrollBarHeight, w, m_scrollBarHeight);
    // The bar is made at the first usable size, so until then m_scrollBar is null and the other
    // methods test for it.
    if (!m_scrollBar)
    {
        m_scrollBar = new CScrollBarDword(this);
        m_scrollBar->setObjectName(QStringLiteral("scrollbar_%1").arg(kScrollBarId));
        // Keys stay with the view, whose OnKeyDown does the scrolling.
        m_scrollBar->setFocusPolicy(Qt::NoFocus);
        // The bar paints all of its strip: the view beneath it is not painted again with it.
        m_scrollBar->setAutoFillBackground(true);
        connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, &CVMRView::OnScrollBarAction);
        m_scrollBar->setGeometry(m_scrollBarRect);
        m_scrollBar->show();
    }
    else
    {
        m_scrollBar->setGeometry(m_scrollBarRect);
        m_scrollBar->update();
    }
    UpdateScrollRange(false, 0);
    // A window lower than the bar gives a height of zero, and then the old surface is kept rather
    // than replaced by an empty one.
    const int displayHeight = std::max(0, h - m_scrollBarHeight);
    m_displayRect = QRect(0, 0, w, displayHeight);
    m_visMgr.SetBounds(0, 0, w, displayHeight);
    if (displayHeight > 0)
        FitSurface(QSize(w, displayHeight));
    m_sceneDirty = true;
    update();
}

// The largest position is the first row of the last full display: 1000 rows with 300 visible give
// 700. The comparison keeps the unsigned difference from wrapping when fewer rows exist than fit.
void CVMRView::UpdateScrollRange(bool setPosition, std::uint32_t position)
{
    if (!m_scrollBar)
        return;
    const std::uint32_t rows = RowCount();
    const std::uint32_t visible = VisibleRows();
    m_scrollBar->SetRangeMax(rows > visible ? rows - visible : 0);
    if (setPosition)
        m_scrollBar->SetPosition(position);
}

void CVMRView::OnScrollBarAction(int action)
{
    // Actions without a scroll code keep this value, for which ScrollByScrollBar leaves the
    // position as it is.
    int code = kEndScroll;
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepSub:
        code = kLineLeft;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = kLineRight;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = kPageLeft;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = kPageRight;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = kLeftEnd;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = kRightEnd;
        break;
    case QAbstractSlider::SliderMove:
        code = kThumbTrack;
        break;
    default:
        break;
    }
    // The slider position matters for the thumb only; the other codes start from the bar's own row
    // position.
    ScrollByScrollBar(code, m_scrollBar->sliderPosition());
    // The bar shows the position the view chose, not the one the slider would step to.
    const QSignalBlocker quiet(m_scrollBar);
    // Qt takes the slider position as the new value after this signal's handlers return, so
    // putting it back to the current value cancels Qt's own step.
    m_scrollBar->setSliderPosition(m_scrollBar->value());
}

// A negative first row from the visual manager counts as row 0, so callers can compute with
// unsigned numbers.
std::uint32_t CVMRView::FirstRow() const
{
    return static_cast<std::uint32_t>(std::max(0, m_visMgr.FirstRow()));
}

// Zero while no log is attached, so callers must be ready for a display without rows.
std::uint32_t CVMRView::VisibleRows() const
{
    return m_visMgr.IsActive() == 1 ? m_visMgr.GetVisibleRowCount() : 0;
}

// The bar follows only when the visual manager accepts the row; the display is redrawn in either
// case.
void CVMRView::SetFirstRowAndBar(std::uint32_t first)
{
    if (m_visMgr.SetFirstRow(static_cast<int>(first)) && m_scrollBar)
        m_scrollBar->SetPosition(first);
    InvalidateDisplay();
}

// ---------------------------------------------------------------- status panes

int CVMRView::SetStatusPaneText(int pane, const QString& text)
{
    // Without a status sink the text is dropped, not kept for later, and the result is 0.
    return m_statusSink ? m_statusSink->SetStatusPaneText(pane, text) : 0;
}

void CVMRView::ShowIdleHint()
{
    SetStatusPaneText(0, QString::fromUtf8(res::LoadString(57345)));
}

// Says that recording waits while the table has no rows, and otherwise joins the recording text
// with the live or the paused one. When nothing records it leaves the pane alone, so the idle hint
// stays.
void CVMRView::ShowRecordingStatus()
{
    if (!RecordingRuns())
        return;
    std::string text;
    if (m_table.GetRowCount() == 0)
        text = res::LoadString(23330);
    else
    {
        text = res::LoadString(23327);
        text += m_core->settings.live ? res::LoadString(23328) : res::LoadString(23329);
    }
    SetStatusPaneText(0, QString::fromStdString(text));
}

void CVMRView::ShowProgressStatus(unsigned stringId, float percent)
{
    // The fraction is cut, not rounded: 99.9 shows as 99%.
    const int whole = static_cast<int>(percent);
    const QString text =
        QString::fromStdString(text::Format("%d%% %s", whole, res::LoadString(stringId)));
    SetStatusPaneText(0, text);
    // Long work (reading, feeding, exporting) runs without the event loop: the pane is painted
    // here when its text changed, at once for another kind of work and else at most every
    // kProgressPaintMs, so that the user sees it moving.
    if (text == m_progressText || !m_statusSink)
        return;
    // Remembered before the time check below, so the same text coming again does not even read the
    // clock.
    m_progressText = text;
    const std::uint32_t now = platform::TickCount();
    if (stringId == m_progressPaintedId &&
        platform::TicksSince(m_progressPaintTick, now) < kProgressPaintMs)
        return;
    m_progressPaintedId = stringId;
    m_progressPaintTick = now;
    m_statusSink->PaintStatusPaneNow(0);
}

void CVMRView::ShowPositionPanes(int readFlag, std::uint32_t readCount, int positionFlag,
                                 std::uint32_t position, int totalFlag, std::uint32_t total,
                                 int timeFlag)
{
    auto pane = [this](int index, int flag, unsigned id, std::uint32_t value)
    {
        // Other flag values, kPaneKeep among them, leave the pane's text as it is. That is how
        // callers update one pane without knowing the others.
        if (flag == kPaneShow)
            SetStatusPaneText(index,
                              QString::fromStdString(text::Format(res::LoadString(id), value)));
        else if (flag == kPaneEmpty)
            SetStatusPaneText(index, QString());
    };
    pane(4, readFlag, res::StringId(23381), readCount);
    pane(2, positionFlag, res::StringId(23382), position);
    pane(3, totalFlag, res::StringId(23383), total);
    if (timeFlag == kPaneKeep)
        return;
    QString timeText;
    // The position counts from 1, so its row is position - 1. Position 0 or 1, an empty table and
    // a row without a time all blank the pane.
    if (timeFlag == kPaneShow && position > 1 && m_table.GetRowCount() > 0)
    {
        const std::uint32_t t = m_table.GetRowTime(position - 1);
        if (t != CDisplaySampleTable::kNoRowTime)
        {
            int h = 0, m = 0, sec = 0;
            SplitMillisecondsHMS(h, m, sec, t);
            // Takes the milliseconds within the second and cuts them to hundredths: for 83456 ms
            // that is 456, shown as 45.
            const std::uint32_t hundredths = (t - (t / 1000u) * 1000u) / 10u;
            timeText =
                QString::fromStdString(text::Format(res::LoadString(23384), h, m, sec, hundredths));
        }
    }
    SetStatusPaneText(1, timeText);
}

// ---------------------------------------------------------------- timers

void CVMRView::OnTimer(int id)
{
    // The view's timers repeat until killed, so the cases meant to fire once kill their timer
    // before they act.
    switch (id)
    {
    case ui::kTimerViewFirstScan:
        m_timers->KillTimer(id);
        if (m_core->scannerThreadCount.load(std::memory_order_acquire) == 0 &&
            m_core->settings.prefs.AutoDetectDevices && !m_core->settings.autoDetectSuspended)
            StartPortScanner(*m_core);
        break;
    case ui::kTimerViewRedraw:
        m_timers->KillTimer(id);
        RedrawCurrentScreen();
        break;
    case ui::kTimerViewRestartRecord:
        m_timers->KillTimer(id);
        if (!RecordingRuns() &&
            CRecordingSuspendGuard::RestartAllowed(m_core, m_restartCancelledBefore))
            StartStopRecording();
        break;
    case ui::kTimerViewRefresh:
        // The tick comes before the test so that samples stored up to the end of the recording
        // thread still reach the table.
        RefreshTick(0);
        // A recording thread that ended on its own (its log could not take samples) leaves
        // the view recording no longer.
        if (!RecordingRuns())
            StopRecording();
        break;
    case ui::kTimerViewAutoDetect:
        RunAutoDetectionTimer();
        break;
    default:
        break;
    }
}

void CVMRView::RunAutoDetectionTimer()
{
    // The step itself (scanner start, detection, scanner stop) belongs to the auto-detection.
    if (m_commands)
        m_commands->RunAutoDetection();
}

void CVMRView::ArmRecordingRestart(std::uint32_t delayMs)
{
    // The count is noted when the timer is set, so that a cancellation during the delay can be
    // told from one before it.
    m_restartCancelledBefore = m_core->recordingRestartsCancelled.load(std::memory_order_acquire);
    m_timers->SetTimer(ui::kTimerViewRestartRecord, static_cast<int>(delayMs));
}

// ---------------------------------------------------------------- recording

bool CVMRView::RecordingRuns() const
{
    // Asks the shared thread count rather than a flag of the view, so a recording that ended by
    // itself is noticed too.
    return m_core->recordingThreadCount.load(std::memory_order_acquire) != 0;
}

// Switches between recording and not. The result is 1 after a stop and 0 otherwise, for a
// successful start as well as a failed one; RecordingRuns tells those two apart.
int CVMRView::StartStopRecording()
{
    if (RecordingRuns())
    {
        StopRecording();
        return 1;
    }
    CAppSettings& s = m_core->settings;
    s.autoDetectSuspended = 0;
    if (!StartRecordingThread(*m_core))
    {
        ShowIdleHint();
        return 0;
    }
    // This blocks the event loop for a moment. ShowRecordingStatus below writes nothing unless the
    // recording thread is counted by then.
    platform::SleepMs(m_startPauseMs);
    s.live = 1;
    ShowRecordingStatus();
    // A period of 0 from the settings would make the timer fire without pause, so at least 1 ms is
    // used.
    m_timers->SetTimer(ui::kTimerViewRefresh, std::max(1, s.refreshPeriod));
    m_visMgr.SetWarningsSuppressed(0);
    return 0;
}

int CVMRView::StopRecording()
{
    // Three signs of something to clean up: a running thread, a refresh timer left over after the
    // thread ended, or a finished thread still to be joined. With none of them the idle hint is
    // not written again.
    if (RecordingRuns() || m_timers->IsRunning(ui::kTimerViewRefresh) ||
        m_core->recordingThread.joinable())
    {
        // The thread is asked to end and waited for; a late thread is noted in the status.
        StopRecordingThread(*m_core);
        m_timers->KillTimer(ui::kTimerViewRefresh);
        ShowIdleHint();
    }
    m_visMgr.SetWarningsSuppressed(1);
    RedrawCurrentScreen();
    return 1;
}

// Null when there is no log or it has no file header. The pointer belongs to the log and must be
// fetched again after the log changes.
CFileStruct_DataHeader* CVMRView::DataHeader() const
{
    CFileStruct_FileHeader* file = m_core->currentLog ? m_core->currentLog->Header() : nullptr;
    return file ? file->DataHeader() : nullptr;
}

// Takes the samples the log gained since the last call, updates the panes and redraws if the
// change can be seen. A forced call, as ReloadScreens makes, also completes the last row and
// applies the units at once. The result is 0 when the log cannot be read.
int CVMRView::RefreshTick(int force)
{
    const std::uint32_t now = platform::TickCount();
    // The first test catches the 32-bit tick count starting over, after which the difference alone
    // could not be trusted to mean elapsed time.
    if (now < m_lastStatusTick || now - m_lastStatusTick > kStatusRefreshMs)
    {
        ShowRecordingStatus();
        m_lastStatusTick = now;
    }

    CFileStruct_DataHeader* data = DataHeader();
    if (!data || data->SampleType() != kSampleKind || data->SampleSize() != kSampleBytes)
        return 0;

    CAppSettings& s = m_core->settings;
    const std::uint32_t rowsBefore = m_table.GetRowCount();
    const std::uint32_t fed = m_table.GetSamplesFed();
    // A cheap test without the lock, so that an idle tick does not hold up the recording thread.
    if (data->SampleCount() > fed)
    {
        if (!data->Lock())
            return 0;
        // Read again under the lock, as more samples may have arrived. With 500 fed and a count of
        // 530, the 30 samples from index 500 on are taken.
        const std::uint32_t count = data->SampleCount();
        const std::uint8_t* first = count > fed ? data->GetSample(fed) : nullptr;
        if (first)
            m_table.FeedSampleBytes(count - fed, first);
        // The sample pointer leads into the log's own storage, so feeding has to be finished
        // before the lock is given back.
        data->Unlock();
        if (first)
        {
            // A forced read has no later sample to count on, so the row still being put together
            // is closed. It reads what the log already holds and therefore does not mark the
            // document as modified.
            if (force)
                m_table.FlushRow();
            else if (s.changesMarkDocument && m_commands)
                m_commands->MarkDocumentModified();
        }
    }

    const std::uint32_t rows = m_table.GetRowCount();
    if (rows > rowsBefore)
    {
        UpdateScrollRange(false, 0);
        // Live, the time pane follows the newest row and the position pane is empty. Paused, only
        // the read count and the total change, so the position the user looks at stays.
        if (s.live)
            ShowPositionPanes(kPaneShow, rows - rowsBefore, kPaneEmpty, rows, kPaneShow, rows,
                              kPaneShow);
        else
            ShowPositionPanes(kPaneShow, rows - rowsBefore, kPaneKeep, 0, kPaneShow, rows,
                              kPaneKeep);
    }

    // When paused with a full display, new rows fall outside it. With 1000 rows, first row 600 and
    // 300 visible, 400 remain and drawing is skipped; from first row 800 only 200 remain and the
    // display still fills.
    if (!s.live && rows - std::min(FirstRow(), rows) >= VisibleRows())
        return 1;

    ++m_unitRefreshCounter;
    if (m_unitRefreshCounter > kUnitRefreshTicks || force)
    {
        ApplyDeviceUnits();
        m_unitRefreshCounter = 0;
    }
    RefreshScreen();
    return 1;
}

// Reads the unit bits of each connected device and passes them to the controls that show its Boost
// and Egt parameters. The result counts the settings applied, so a device with both adds 2.
int CVMRView::ApplyDeviceUnits()
{
    CFileStruct_FileHeader* file = m_core->currentLog ? m_core->currentLog->Header() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = file ? file->DeviceTemplateHeader() : nullptr;
    if (!devices || !m_screenEditing)
        return 0;
    int applied = 0;
    for (std::uint32_t i = 0; i < devices->DeviceCount(); ++i)
    {
        const CFileStruct_DeviceRecord* d = devices->GetDevice(static_cast<int>(i));
        // Devices in another state, of a type without these bits, or with a config byte of -1 are
        // passed over.
        if (!d || d->State() != 1 || !IsUnitDeviceType(d->TypeCode()) || d->ConfigByte() == -1)
            continue;
        const std::int32_t config = d->ConfigByte();
        std::uint16_t id = 0xFFFF;
        if (d->FindParameterByKind(&id, ParameterKind::Boost, nullptr) && id != 0xFFFF)
        {
            std::int32_t range = 0;
            const std::vector<std::uint8_t>& block = d->ConfigBlock();
            // Bit 0x04 goes before 0x02, so a first byte of 0x06 gives range 2. A block shorter
            // than 256 bytes is not read and leaves range 0.
            if (block.size() >= 256)
                range = (block[0] & 0x04) ? 2 : (block[0] & 0x02) ? 1 : 0;
            // Bit 0x02 decides for Boost and bit 0x01, further down, for Egt. A config byte of
            // 0x02 thus sends kind 8 with value 7 for Boost, but kind 7 with value 4 for Egt.
            const bool alt = (config & 0x02) != 0;
            m_screenEditing->ApplySettingToControls(
                m_visMgr, alt ? kSettingKindUnitAlt : kSettingKindUnit, alt ? 7 : 6, range, id, 2);
            ++applied;
        }
        // Reset so that the Boost id cannot pass for an Egt one when the search finds nothing.
        id = 0xFFFF;
        if (d->FindParameterByKind(&id, ParameterKind::Egt, nullptr) && id != 0xFFFF)
        {
            const bool alt = (config & 0x01) != 0;
            m_screenEditing->ApplySettingToControls(
                m_visMgr, alt ? kSettingKindUnitAlt : kSettingKindUnit, alt ? 3 : 4, 0, id, 2);
            ++applied;
        }
    }
    return applied;
}

// ---------------------------------------------------------------- screens

int CVMRView::AttachCurrentLog()
{
    CAppSettings& s = m_core->settings;
    m_visMgr.SetActive(1);
    // The visual manager keeps working with this log, table, marker list and label placer, so all
    // of them must outlive the attachment; ClearDisplay and OnDestroy reset it first.
    m_visMgr.Attach(this, m_core->currentLog, &m_table, &s.markerList, &s.labelPlacer);
    CFileStruct_FileHeader* file = m_core->currentLog ? m_core->currentLog->Header() : nullptr;
    const int current = file && file->VisHeader() ? file->VisHeader()->CurrentScreen() : 0;
    // The log may name a screen that does not exist; screen 0 is shown then.
    if (!m_visMgr.SetCurrentScreen(current))
        m_visMgr.SetCurrentScreen(0);
    OnSize(width(), height());
    InvalidateDisplay();
    update();
    return 1;
}

int CVMRView::ClearDisplay()
{
    // The screens go before the rows they refer to, the same order as in OnDestroy.
    m_visMgr.Reset();
    m_table.RemoveAll();
    ShowIdleHint();
    for (int pane : {4, 2, 3, 1})
        SetStatusPaneText(pane, QString());
    // The table is empty by now, so the range shrinks to 0 and the bar returns to the start.
    UpdateScrollRange(true, 0);
    m_dragAnchor = QPoint();
    m_dragFirstRow = 0;
    m_dragging = 0;
    InvalidateDisplay();
    return 1;
}

// Throws away the log's screens, makes the default ones and fills the display again from the log's
// samples. The guard lives until the return and so spans every step between clearing and
// refilling.
int CVMRView::ReloadScreens()
{
    CRecordingSuspendGuard guard(m_core, 0);
    ClearDisplay();
    CFileStruct_FileHeader* file = m_core->currentLog ? m_core->currentLog->Header() : nullptr;
    if (file && file->VisHeader())
    {
        file->VisHeader()->DeleteAllScreens();
        m_core->currentLog->CreateDefaultScreens(2);
    }
    AttachCurrentLog();
    // ClearDisplay emptied the table, so this forced tick reads the log into it again.
    RefreshTick(1);
    return 1;
}

int CVMRView::RedrawCurrentScreen()
{
    if (m_visMgr.IsActive() == 1 && m_visMgr.CurrentScreen())
        InvalidateScreen(CurrentScreenIndex());
    update();
    return 1;
}

// Only the current screen makes the surface out of date; another one is just marked in the visual
// manager. The result is 0 for an index without a screen or while nothing is attached.
int CVMRView::InvalidateScreen(int index)
{
    if (m_visMgr.IsActive() != 1 || !m_visMgr.Screen(index))
        return 0;
    if (index == CurrentScreenIndex())
        m_sceneDirty = true;
    return m_visMgr.InvalidateScreen(index) ? 1 : 0;
}

int CVMRView::SelectScreen(int index)
{
    if (index < 0 || index >= m_visMgr.ScreenCount())
        return 0;
    m_visMgr.SetCurrentScreen(index);
    CFileStruct_FileHeader* file = m_core->currentLog ? m_core->currentLog->Header() : nullptr;
    // Also kept in the log's header, from which AttachCurrentLog takes the screen to show.
    if (file && file->VisHeader())
        file->VisHeader()->SetCurrentScreen(index);
    const std::uint32_t position = m_scrollBar ? m_scrollBar->GetPosition() : 0;
    // The new screen may show another number of rows, so the range is computed anew and the old
    // position set within it.
    UpdateScrollRange(true, position);
    // The bar's position, clamped to this screen's range, is the first row shown: the plots
    // come back full instead of starting at the newest row that the dashboard showed.
    if (m_scrollBar)
        m_visMgr.SetFirstRow(static_cast<int>(m_scrollBar->GetPosition()));
    ShowPositionPanes(kPaneKeep, 0, kPaneShow, position, kPaneKeep, 0, kPaneShow);
    if (m_statusSink)
        m_statusSink->SetMenusDirty();
    InvalidateScreen(index);
    return 1;
}

// Changes only whether the display follows; the recording goes on and RefreshTick keeps feeding
// the table. Returns the new live flag, so 0 means paused.
int CVMRView::TogglePause()
{
    CAppSettings& s = m_core->settings;
    s.live = s.live ? 0 : 1;
    ShowRecordingStatus();
    m_visMgr.SetWarningsSuppressed(s.live ? 0 : 1);
    RedrawCurrentScreen();
    return s.live;
}

int CVMRView::AddDevicePlots(const std::vector<int>& devices)
{
    if (!m_visMgr.Screen(0))
        return 0;
    // The plots belong on screen 0, so it is made current before the devices' controls are added.
    m_visMgr.SetCurrentScreen(0);
    return m_screenEditing ? m_screenEditing->PopulateFromDevices(m_visMgr, devices) : 0;
}

// ---------------------------------------------------------------- row times

int CVMRView::GetRowSystemTime(std::uint32_t row, platform::SystemTime* time) const
{
    platform::SystemTime st;
    std::uint32_t t = 0;
    // The sum is formed in a local copy, so the caller's time is unchanged when the result is 0.
    if (!time || !GetRowTimeBase(row, &st, &t) || !AddMillisecondsToSystemTime(t, &st))
        return 0;
    *time = st;
    return 1;
}

// Gives a row's time in two parts, the recording's start and the milliseconds since, so that
// FormatRowTime can choose how to add them. Both outputs are untouched on failure.
int CVMRView::GetRowTimeBase(std::uint32_t row, platform::SystemTime* start,
                             std::uint32_t* ms) const
{
    // 0xFFFFFFFF is what RowCount() - 1 yields for an empty table, so it is refused as a row.
    if (row == 0xFFFFFFFFu || !start || !ms)
        return 0;
    const CFileStruct_DataHeader* data = DataHeader();
    if (!data || data->SampleSize() != kSampleBytes)
        return 0;
    const std::uint32_t t = m_table.GetRowTime(row);
    if (t == CDisplaySampleTable::kNoRowTime)
        return 0;
    const PackedDateTime stamp = data->RecordingTime();
    platform::SystemTime st;
    if (!IsDateTimeEmpty(stamp))
        UnpackDateTime(&stamp, &st);
    else
    {
        // Without a start date the rows count from the first day of 2000; days past the
        // month's end run on into the calendar.
        st.year = 2000;
        st.month = 1;
        // The weekday has to match the date: 1 January 2000 was a Saturday, which is 6 when Sunday
        // is 0.
        st.dayOfWeek = 6;
        st.day = 1;
    }
    *start = st;
    *ms = t;
    return 1;
}

// Writes a row's time as text: with bit 0 of the flags the time of day only, otherwise date and
// time. The text is untouched when the result is 0.
int CVMRView::FormatRowTime(std::uint32_t row, std::string* text, unsigned flags) const
{
    platform::SystemTime st;
    std::uint32_t t = 0;
    if (!text || !GetRowTimeBase(row, &st, &t))
        return 0;
    if ((flags & 1u) && st.year < 9999 && IsValidSystemTime(st))
    {
        // The time of day of "DD.MM.YYYY HH:MM:SS" with its milliseconds, "HH:MM:SS.mmm",
        // taken from the start's time of day and written digit by digit: an export asks for
        // it once per row. (A start in the year 9999 may run past the calendar: the full
        // addition below decides that.)
        const std::uint32_t second =
            (st.hour * 3600u + st.minute * 60u + st.second + t / 1000u) % 86400u;
        // The remainder above wraps at midnight: a start at 23:59:58 plus 3456 ms gives 86398 + 3
        // = 86401 seconds, thus 1, and the text 00:00:01.456. The 12 characters have no
        // terminating zero, so assign gets their number.
        char b[12];
        const unsigned parts[3] = {second / 3600u, second / 60u % 60u, second % 60u};
        for (int i = 0; i < 3; ++i)
        {
            // The three passes fill places 0 to 8, each with two digits and a separator; the last
            // separator is the point before the milliseconds.
            b[i * 3] = static_cast<char>('0' + parts[i] / 10 % 10);
            b[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
            b[i * 3 + 2] = i < 2 ? ':' : '.';
        }
        const unsigned ms = t % 1000u;
        b[9] = static_cast<char>('0' + ms / 100);
        b[10] = static_cast<char>('0' + ms / 10 % 10);
        b[11] = static_cast<char>('0' + ms % 10);
        text->assign(b, sizeof b);
        return 1;
    }
    std::string formatted;
    if (!AddMillisecondsToSystemTime(t, &st) || !FormatSystemTime(st, &formatted))
        return 0;
    // "DD.MM.YYYY HH:MM:SS": the time of day with its milliseconds for a time column.
    if ((flags & 1u) && formatted.size() >= 19)
    {
        // Formats 456 ms as "0.456" and takes the last four characters, ".456", to follow the
        // eight characters of the time of day.
        const std::string seconds = text::Format("%0.3f", st.milliseconds / 1000.0);
        formatted = formatted.substr(11, 8) + seconds.substr(seconds.size() - 4);
    }
    *text = formatted;
    return 1;
}

// ---------------------------------------------------------------- keys

void CVMRView::keyPressEvent(QKeyEvent* event)
{
    // The single keys act only without Ctrl and Alt: those combinations are the frame's.
    const bool combined = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    const int key = combined ? 0 : VirtualKeyOf(*event);
    if (!key)
    {
        // Qt's own handler leaves the key unaccepted, so it travels on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    OnKeyDown(key, 1);
}

// Selecting a screen also resets panes and menus, so it is skipped when screen 0 is already shown.
void CVMRView::SelectPlotScreenFirst()
{
    if (CurrentScreenIndex() != 0)
        SelectScreen(0);
}

// Gives the controls of screen 0 one type and then finds a first row that suits the new number of
// visible rows. Text controls need no such row, so that case ends early.
void CVMRView::SetAllPlotControlsType(int type)
{
    SelectPlotScreenFirst();
    m_visMgr.SetAllControlsType(0, type);
    if (type == kTypeText)
        return;
    const std::uint32_t rows = RowCount();
    const std::uint32_t visible = VisibleRows();
    std::uint32_t first = 0;
    if (rows > visible)
    {
        first = std::min(FirstRow(), rows);
        // Live, the display is pulled back to be full: 1000 rows, 300 visible and first row 800
        // give 700. Paused, 800 stays.
        if (m_core->settings.live && rows - first < visible)
            first = rows - visible;
    }
    SetFirstRowAndBar(first);
}

void CVMRView::ApplyPlotLook(bool colours)
{
    if (CurrentScreenIndex() != 0)
        return;
    // Switches the width between 1 and 2: 1 becomes 2, and 2 or more becomes 1.
    if (!colours)
        g_PlotLineWidth = static_cast<std::uint8_t>(g_PlotLineWidth >= 2 ? 1 : g_PlotLineWidth + 1);
    if (m_visMgr.ScreenCount() > 0)
    {
        if (colours)
            m_visMgr.ApplyColorScheme(0, g_PlotColorScheme);
        else
            m_visMgr.ApplyLineWidth(0);
    }
    // Drops the drawing objects of screen 0 so that the next draw makes them with the new colours
    // or width.
    m_visMgr.ReleaseGdiObjects(0);
    InvalidateScreen(0);
}

// Carries out one key. What needs the application goes through m_commands, which may be null; the
// key then does only its part within the view.
void CVMRView::OnKeyDown(int key, int repeat)
{
    CAppSettings& s = m_core->settings;
    switch (key)
    {
    case kKeyBack:
        if (!s.markerList.empty())
        {
            SelectPlotScreenFirst();
            if (m_commands)
                m_commands->OnMarkerDeleteLast();
        }
        break;
    case kKeyReturn:
        StartStopRecording();
        break;
    case kKeySpace:
        if (CurrentScreenIndex() == 0 && m_visMgr.IsActive() == 1)
        {
            // Zero means now paused. The position pane was empty while live, so it gets the last
            // visible row: first row 700 with 300 visible shows 1000.
            if (!TogglePause())
            {
                const std::uint32_t position = std::min(RowCount(), FirstRow() + VisibleRows());
                ShowPositionPanes(kPaneKeep, 0, kPaneShow, position, kPaneKeep, 0, kPaneShow);
            }
        }
        break;
    case kKeyPrior:
    case kKeyNext:
    case kKeyEnd:
    case kKeyHome:
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
        ScrollByKey(key, repeat);
        break;
    case '1':
        SelectScreen(0);
        break;
    case '2':
    case 'D':
        SelectScreen(1);
        break;
    case 'A':
        SelectPlotScreenFirst();
        if (m_commands)
            m_commands->OnPlotAddSignal(kAddSignalCommand);
        break;
    case 'C':
    {
        CRecordingSuspendGuard guard(m_core, 0);
        CopyScreenshotToClipboard();
        break;
    }
    case 'F':
        if (m_commands)
            m_commands->OnFileComments();
        break;
    case 'M':
        // With no rows the index of the newest one would wrap to a huge number.
        if (RowCount() > 0)
        {
            SelectPlotScreenFirst();
            AddMarker(RowCount() - 1);
        }
        break;
    case 'N':
        if (m_commands)
            m_commands->OnToolbarDeviceSwitchPoint();
        break;
    case 'O':
        SetAllPlotControlsType(kTypeOverlaidPlot);
        break;
    case 'P':
        SetAllPlotControlsType(kTypePlot);
        break;
    case 'T':
        SetAllPlotControlsType(kTypeText);
        break;
    case 'R':
        SelectPlotScreenFirst();
        if (m_commands)
            m_commands->OnToolbarDeviceRpm();
        break;
    case 'S':
        if (m_commands)
            m_commands->OnDeviceConnectionSettings();
        break;
    case 'U':
        if (m_screenEditing)
            m_screenEditing->ToggleScreenUnits(m_visMgr);
        InvalidateScreen(CurrentScreenIndex());
        break;
    case 'W':
        if (m_commands)
            m_commands->OnToolbarDeviceAlarms();
        break;
    case kKeyF1:
        if (m_commands)
            m_commands->OnHelpQuickHelp();
        break;
    case kKeyF7:
        ApplyPlotLook(true);
        break;
    case kKeyF8:
        ApplyPlotLook(false);
        break;
    default:
        break;
    }
}

// Turns a key into a new first row and sets the live flag to match. The sums are signed and 64
// bits wide, so a step past the start becomes negative and can be cut to 0.
void CVMRView::ScrollByKey(int key, int repeat)
{
    CAppSettings& s = m_core->settings;
    std::int64_t step = 25;
    // Chosen before up and down are turned into left and right below; afterwards the smaller step
    // of 25 could no longer be told apart.
    if (key == kKeyLeft || key == kKeyRight)
        step = 150;
    if (key == kKeyUp)
        key = kKeyLeft;
    else if (key == kKeyDown)
        key = kKeyRight;

    // Every scroll key but End leaves live mode. End returns to it only while a recording runs and
    // otherwise just shows the last rows.
    if (key != kKeyEnd)
    {
        s.live = 0;
        ShowRecordingStatus();
    }
    else if (RecordingRuns())
    {
        s.live = 1;
        ShowRecordingStatus();
    }

    const std::int64_t rows = RowCount();
    const std::int64_t visible = VisibleRows();
    std::int64_t amount = step * std::max(1, repeat);
    const std::int64_t direction = (key == kKeyRight || key == kKeyNext) ? -1 : 1;
    // A page moves by the rows on display, but by no less than the small step.
    if (key == kKeyPrior || key == kKeyNext)
        amount = std::max(amount, visible);
    // Right from row 100 gives 100 + 150 = 250; left from there gives -50, which ends as 0 below.
    std::int64_t first = static_cast<std::int64_t>(FirstRow()) - direction * amount;
    if (key == kKeyHome)
        first = 0;
    // At least the last row stays in view. An empty table gives -1 here, which the last check
    // turns into 0.
    first = std::min(first, rows - 1);
    if (key == kKeyEnd)
        first = rows - visible;
    if (first < 0)
        first = 0;

    if (m_visMgr.SetFirstRow(static_cast<int>(first)))
    {
        InvalidateDisplay();
        if (m_scrollBar)
            m_scrollBar->SetPosition(static_cast<std::uint32_t>(first));
    }

    // Asks for the first row again, because the visual manager may not have taken the one
    // computed.
    const std::uint32_t position =
        static_cast<std::uint32_t>(std::min<std::int64_t>(rows, FirstRow() + visible));
    const int positionFlag = s.live && RecordingRuns() ? kPaneEmpty : kPaneShow;
    ShowPositionPanes(kPaneKeep, 0, positionFlag, position, kPaneShow,
                      static_cast<std::uint32_t>(rows), kPaneShow);
    m_visMgr.SetWarningsSuppressed(s.live ? 0 : 1);
    RedrawCurrentScreen();
}

void CVMRView::ScrollByScrollBar(int code, int thumbPosition)
{
    if (!m_scrollBar)
        return;
    const std::uint32_t p = m_scrollBar->GetPosition();
    const std::uint32_t m = m_scrollBar->m_Max;
    const std::uint32_t unit = static_cast<std::uint32_t>(std::max(1.0, m_scrollBar->m_Scale));
    // A page is a twentieth of the range but at least one unit: a maximum of 10000 with scale 1
    // gives 500 rows.
    const std::uint32_t page = std::max(m / 20u, unit);
    std::uint64_t next = p;
    switch (code)
    {
    case kLineLeft:
        next = p > 0 ? p - 1 : 0;
        break;
    case kLineRight:
        next = static_cast<std::uint64_t>(p) + 1;
        break;
    case kPageLeft:
        next = p > page ? p - page : 0;
        break;
    case kPageRight:
        next = static_cast<std::uint64_t>(p) + page;
        break;
    case kThumbTrack:
        next = m_scrollBar->BarToValue(thumbPosition);
        break;
    case kLeftEnd:
        next = 0;
        break;
    case kRightEnd:
        next = m;
        break;
    default:
        break;
    }
    // The 64-bit sum cannot wrap, so a step beyond the end is cut to the maximum.
    next = std::min<std::uint64_t>(next, m);
    // An action that moves nothing leaves live mode on.
    if (next == p)
        return;
    CAppSettings& s = m_core->settings;
    s.live = 0;
    ShowRecordingStatus();
    m_scrollBar->SetPosition(static_cast<std::uint32_t>(next));
    m_visMgr.SetFirstRow(static_cast<int>(m_scrollBar->GetPosition()));
    InvalidateDisplay();
    const std::uint32_t position = std::min(RowCount(), FirstRow() + VisibleRows());
    ShowPositionPanes(kPaneKeep, 0, kPaneShow, position, kPaneKeep, 0, kPaneShow);
    m_visMgr.SetWarningsSuppressed(1);
    update();
}

// ---------------------------------------------------------------- mouse

void CVMRView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        HandleLeftClick(point);
    else if (event->button() == Qt::RightButton)
        HandleRightClick(point);
    QWidget::mousePressEvent(event);
}

void CVMRView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMoveAt(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CVMRView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUpAt();
    QWidget::mouseReleaseEvent(event);
}

void CVMRView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The left button is not passed on, because QWidget's own double-click handler calls the press
    // handler, which would run HandleLeftClick again.
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClkAt(event->position().toPoint());
    else
        QWidget::mouseDoubleClickEvent(event);
}

void CVMRView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    InvalidateDisplay();
}

// On screen 0, a click on a button pad runs its operation, and a click on a control starts a drag.
// Elsewhere it has no effect.
void CVMRView::HandleLeftClick(const QPoint& point)
{
    int code = 0, control = -1, screen = -1;
    m_visMgr.HitTestControls(&code, &control, &screen, point.x(), point.y());
    if (CurrentScreenIndex() != 0)
        return;
    int pad = 0;
    CVisualsBase::IsButtonPadCode(code, &pad);
    if (pad)
    {
        if (m_screenEditing)
            m_screenEditing->RunPadOperation(m_visMgr, code, screen, control);
        // The pad operation may have changed the controls, so the layout is computed anew before
        // the scene is drawn.
        if (CScreenMgr* hit = m_visMgr.Screen(screen))
            hit->RecalcLayoutAndRedraw();
        m_sceneDirty = true;
        return;
    }
    int type = 0;
    if (!m_visMgr.GetControlType(screen, control, &type))
        return;
    m_dragAnchor = point;
    m_dragFirstRow = FirstRow();
    m_dragging = 1;
    m_capture = true;
}

void CVMRView::OnMouseMoveAt(const QPoint& point)
{
    if (CurrentScreenIndex() != 0)
        return;
    const bool live = m_core->settings.live != 0;
    // During a live recording the rows move under the pointer, so neither cursor nor drag is
    // followed.
    if (RecordingRuns() && live)
        return;
    if (m_dragging && !live)
    {
        DragScroll(point);
        // The anchor moves along, so each call to DragScroll gets only the distance since the last
        // one.
        m_dragAnchor = point;
        return;
    }
    m_visMgr.TrackCursor(0, point.x(), point.y());
    int row = -1;
    if (m_visMgr.RowFromPoint(point.x(), &row) && row >= 0)
        ShowPositionPanes(kPaneKeep, 0, kPaneShow, static_cast<std::uint32_t>(row) + 1, kPaneShow,
                          RowCount(), kPaneShow);
}

// Moves one row per unit of pointer travel; dragging to the right brings back earlier rows.
void CVMRView::DragScroll(const QPoint& point)
{
    const std::int64_t first = FirstRow();
    const std::int64_t rows = RowCount();
    std::int64_t dx = point.x() - m_dragAnchor.x();
    if (dx > 0)
        dx = std::min(dx, first);
    else if (dx < 0 && first - dx >= rows)
        dx = first - rows + 1;
    const std::int64_t next = first - dx;
    // In an empty table a drag to the left computes -1 and ends here.
    if (next < 0 || !m_visMgr.SetFirstRow(static_cast<int>(next)))
        return;
    // The bar follows the rows shown.
    if (m_scrollBar)
        m_scrollBar->SetPosition(static_cast<std::uint32_t>(next));
    const std::uint32_t position =
        static_cast<std::uint32_t>(std::min<std::int64_t>(rows, next + VisibleRows()));
    ShowPositionPanes(kPaneKeep, 0, kPaneShow, position, kPaneShow,
                      static_cast<std::uint32_t>(rows), kPaneShow);
    InvalidateDisplay();
}

void CVMRView::OnLButtonUpAt()
{
    if (!m_capture)
        return;
    m_dragging = 0;
    m_capture = false;
}

// Codes 5 and 6 switch the units of the control hit, a pad does nothing more than its single
// clicks did, and a double click elsewhere starts or stops recording.
void CVMRView::OnLButtonDblClkAt(const QPoint& point)
{
    int code = 0, control = -1, screen = -1;
    m_visMgr.HitTestControls(&code, &control, &screen, point.x(), point.y());
    int pad = 0;
    CVisualsBase::IsButtonPadCode(code, &pad);
    if (code == 5 || code == 6)
    {
        if (m_visMgr.Screen(screen) && m_screenEditing)
            m_screenEditing->ToggleControlUnits(m_visMgr, screen, control);
        InvalidateScreen(screen);
        return;
    }
    if (pad)
        return;
    StartStopRecording();
}

// On screen 0 the hit code decides, in this order: pad, marker, new signal, context menu. Markers
// come before the menu, so with marker lines on, codes 2 and 3 open no menu.
void CVMRView::HandleRightClick(const QPoint& point)
{
    int code = 0, control = -1, screen = -1;
    m_visMgr.HitTestControls(&code, &control, &screen, point.x(), point.y());
    const int current = CurrentScreenIndex();
    if (current == 0)
    {
        int pad = 0;
        CVisualsBase::IsButtonPadCode(code, &pad);
        if (pad)
        {
            HandleLeftClick(point);
            return;
        }
        if (m_core->settings.prefs.MarkerLines && (code == 2 || code == 3))
        {
            int row = -1;
            // Off the rows, the marker goes to the newest row instead.
            if (m_visMgr.RowFromPoint(point.x(), &row) && row >= 0)
                AddMarker(static_cast<std::uint32_t>(row));
            else if (RowCount() > 0)
                AddMarker(RowCount() - 1);
            return;
        }
        if (code == 0)
        {
            if (m_commands)
                m_commands->OnPlotAddSignal(kAddSignalCommand);
            return;
        }
        if (code >= 1 && code <= 7)
        {
            int type = 0;
            m_visMgr.GetControlType(screen, control, &type);
            ShowPlotContextMenu(screen, control, type, point);
        }
        return;
    }
    if (current == 1 && code == 6)
    {
        if (m_screenEditing)
            m_screenEditing->EditControl(m_visMgr, screen, control);
        m_visMgr.InvalidateControl(screen, control);
        m_sceneDirty = true;
    }
}

// ---------------------------------------------------------------- markers and menus

int CVMRView::AddMarker(std::uint32_t row)
{
    CAppSettings& s = m_core->settings;
    // A marker that the settings do not accept changes neither the document nor the display.
    if (!s.AddMarker(row))
        return 0;
    if (s.changesMarkDocument && m_commands)
        m_commands->MarkDocumentModified();
    InvalidateDisplay();
    return 1;
}

int CVMRView::ShowPlotContextMenu(int /*screen*/, int control, int controlType, const QPoint& point)
{
    // This object owns the popup shown below and must live until the choice has been made.
    std::unique_ptr<QMenu> menu = m_commands ? m_commands->LoadPlotContextMenu() : nullptr;
    QMenu* popup = menu ? ui::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup || control < 0)
        return 0;
    // The ids are shifted before the check marks are set, because those look the entries up by
    // their shifted ids.
    OffsetMenuCommandIds(popup, control);
    ui::CheckMenuItem(popup, kPlotMenuShowAsPlot + control,
                      controlType == kTypePlot || controlType == kTypeOverlaidPlot);
    ui::CheckMenuItem(popup, kPlotMenuShowAsText + control, controlType == kTypeText);
    ui::CheckMenuItem(popup, kPlotMenuShowAsGauge + control, controlType == kTypeGauge);
    const int chosen = ui::TrackPopupMenu(popup, mapToGlobal(point));
    // A popup closed without a choice gives no positive id and no command.
    if (chosen > 0 && m_commands)
        m_commands->OnCommand(chosen);
    return 1;
}

// ---------------------------------------------------------------- screenshot

int CVMRView::CopyScreenshotToClipboard()
{
    // Shows the message for the step that failed and returns the 0 that the caller passes on.
    auto fail = [](unsigned id)
    {
        ui::MessageBoxId(id, ui::MsgIcon::None);
        return 0;
    };
    CDoubleBuffer buffer;
    const int w = m_displayRect.width();
    const int h = m_displayRect.height();
    // The screen is painted afresh into a separate buffer, so a cursor line drawn over the surface
    // does not get into the picture.
    if (w > 0 && h > 0 && buffer.Create(m_surface.isNull() ? nullptr : &m_surface, nullptr, w, h))
    {
        buffer.Image().fill(Qt::black);
        QPainter painter(&buffer.Image());
        m_core->settings.labelPlacer.ClearPlacedPoints();
        // Painted without PrepareDraw, so the picture has the rows and the text and flash phases
        // of the last draw.
        m_visMgr.Paint(&painter);
    }
    // An empty display area skips the creation above and is reported here as well.
    if (!buffer.HasBitmap())
        return fail(res::StringId(3176));
    // A deep copy, independent of the buffer, which ends with this method.
    const QImage shot = buffer.Image().copy();
    if (shot.isNull())
        return fail(res::StringId(3177));
    switch (ui::SetClipboardImage(shot))
    {
    case ui::ClipboardResult::Ok:
        return 1;
    case ui::ClipboardResult::CannotOpen:
        return fail(res::StringId(3174));
    case ui::ClipboardResult::CannotEmpty:
        return fail(res::StringId(3175));
    case ui::ClipboardResult::CannotSet:
        break;
    }
    return fail(res::StringId(3178));
}
