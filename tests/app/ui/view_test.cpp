/*
 * Drives the view through its handlers for ticks, keys, mouse and scroll bar, and checks the
 * result in the view itself and in the recorders for status panes, commands and edits. A typical
 * test appends frames to the log, lets a refresh tick move them into the display table, acts on
 * the view and reads back the first row, the panes or the painted surface. The live flag in the
 * core settings runs through many of the tests: while it is set a tick repaints and the view
 * follows the newest rows, and while it is clear the window stays put and the plots can be
 * dragged. Timers are mostly fired by hand, so few tests depend on real time.
 */
#include "ViewTestFixture.h"

#include "common/ui/CScrollBarDword.h"
#include "display/ScreenLayout.h"
#include "platform/SystemTime.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"
#include "ui/TimerIds.h"
#include "ui/TimerSet.h"

#include <QCoreApplication>

namespace
{

using view_test::CountNonBlack;
using view_test::ViewFixture;

// Each test starts with a fresh view from the fixture and has two ways to get rows: FeedRows()
// goes through the log and a refresh tick, while FeedTimes() writes straight into the sample table
// and so gives exact row times.
class ViewTest : public ViewFixture
{
protected:
    void SetUp() override { MakeView(); }
    // One row per time of a single signal (each row closes as the signal reports again).
    void FeedTimes(std::uint16_t id, const std::vector<std::uint32_t>& times)
    {
        // For the times {0, 1500, 3723010} the table is fed 0, 0, 1500, 3723010: four reports that
        // close three rows with exactly the three times asked for.
        std::vector<SingleValueRecord> samples;
        for (std::uint32_t t : times)
            samples.push_back({12, t, id, 14.7f});
        // A row takes the time of the report that closes it: the first time stands twice.
        samples.insert(samples.begin(), samples.front());
        view->SampleTable().FeedSamples(static_cast<std::uint32_t>(samples.size()), samples.data());
    }
    // Frames fed and shown.
    void FeedRows(int frames)
    {
        view_test::AppendFrames(*core.currentLog, frames, 1000);
        // The argument 1 forces the full pass at once. Ticks with 0 do parts of it, such as
        // applying device units, only now and then.
        ASSERT_EQ(view->RefreshTick(1), 1);
    }
};

TEST_F(ViewTest, PaintsThePlotScreenOfTheLog)
{
    ASSERT_EQ(view->VisMgr().IsActive(), 1);
    ASSERT_EQ(view->VisMgr().ScreenCount(), 2);
    EXPECT_EQ(view->VisMgr().CurrentScreenIndex(), 0);
    EXPECT_EQ(view->DisplayRect(), QRect(0, 0, 800, 600));
    ASSERT_NE(view->ScrollBar(), nullptr);
    // The bar takes the 16 pixels directly below the 600 pixel high display, so the two do not
    // overlap.
    EXPECT_EQ(view->ScrollBar()->geometry(), QRect(0, 600, 800, 16));
    view->PaintSceneNow();
    const QImage& shown = view->SurfaceImage();
    ASSERT_EQ(shown.size(), QSize(800, 600));
    EXPECT_GT(CountNonBlack(shown), 1000);

    // The window shows what the screen drew.
    const QImage grabbed = view->grab().toImage();
    EXPECT_GT(CountNonBlack(grabbed.copy(0, 0, 800, 600)), 1000);
}

TEST_F(ViewTest, RefreshFeedsNewSamplesAndWritesTheCountPanes)
{
    EXPECT_EQ(view->RowCount(), 0u);
    view_test::AppendFrames(*core.currentLog, 40, 1000);
    ASSERT_EQ(view->RefreshTick(0), 1);
    const std::uint32_t rows = view->RowCount();
    // A row closes only when a signal reports again, so the last of the 40 frames may still be
    // open and 39 rows are enough.
    EXPECT_GE(rows, 39u);
    EXPECT_EQ(view->SampleTable().GetSamplesFed(), Data().SampleCount());
    EXPECT_EQ(status.Pane(4), "Lesen: " + std::to_string(rows));
    EXPECT_EQ(status.Pane(3), "Total: " + std::to_string(rows));
    EXPECT_EQ(status.Pane(2), ""); // live: no position
    // The time of the newest row.
    const std::uint32_t t = view->SampleTable().GetRowTime(rows - 1);
    // The pane shows hundredths, cut and not rounded: 1500 ms gives 00::00::01.50.
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02u::%02u::%02u.%02u", t / 3600000u,
                  t / 60000u % 60u, t / 1000u % 60u, t % 1000u / 10u);
    EXPECT_EQ(status.Pane(1), expected);
    EXPECT_GE(commands.modified, 1);

    // More samples: only the new rows are read.
    view_test::AppendFrames(*core.currentLog, 10, 6000);
    ASSERT_EQ(view->RefreshTick(0), 1);
    const std::uint32_t more = view->RowCount();
    EXPECT_GE(more, rows + 9);
    // The "Lesen" pane counts the rows of the last tick alone, while "Total" counts all of them,
    // so the two part company from the second tick on.
    EXPECT_EQ(status.Pane(4), "Lesen: " + std::to_string(more - rows));
    EXPECT_EQ(status.Pane(3), "Total: " + std::to_string(more));

    // The fed rows are drawn: the painted plot differs from an empty one.
    view->PaintSceneNow();
    EXPECT_GT(CountNonBlack(view->SurfaceImage()), 1000);
}

TEST_F(ViewTest, RefreshRefusesSamplesOfAnotherKindOrSize)
{
    struct Case
    {
        std::uint32_t kind, size;
        int result;
    };
    // Only the pair of kind 23 and size 12 is taken. The second and third cases each change one of
    // the two values, which shows that both are checked.
    const Case cases[] = {{23, 12, 1}, {22, 12, 0}, {23, 16, 0}, {0, 0, 0}};
    view_test::AppendFrames(*core.currentLog, 5, 0);
    for (const Case& c : cases)
    {
        // Clearing and attaching again sets the count of fed samples back. Without it the samples
        // accepted in the first case would still be counted when the second one expects none.
        view->ClearDisplay();
        view->AttachCurrentLog();
        Data().SetSampleType(c.kind);
        Data().SetSampleSize(c.size);
        EXPECT_EQ(view->RefreshTick(1), c.result) << c.kind << "/" << c.size;
        EXPECT_EQ(view->SampleTable().GetSamplesFed() > 0, c.result == 1);
    }
}

TEST_F(ViewTest, PositionPanesAndTheTimeOfThePosition)
{
    // One signal whose rows lie at known times.
    CFileStruct_DeviceRecord* d = core.currentLog->Header()->DeviceTemplateHeader()->GetDevice(0);
    const std::uint16_t id = d->GetParameter(0)->ParameterId();
    FeedTimes(id, {0, 1500, 3723010});
    ASSERT_EQ(view->RowCount(), 3u);
    ASSERT_EQ(view->SampleTable().GetRowTime(1), 1500u);

    struct Case
    {
        std::uint32_t position;
        const char* time;
    };
    // Positions count from 1, so position 2 is row 1 at 1500 ms and position 3 is row 2: 3723010
    // ms is 1 h, 2 min and 3.01 s. Position 0 has no row, position 1 is the row at time 0 and
    // position 9 lies past the end, and all three leave the time pane empty.
    const Case cases[] = {{0, ""}, {1, ""}, {2, "00::00::01.50"}, {3, "01::02::03.01"}, {9, ""}};
    for (const Case& c : cases)
    {
        // The arguments come in pairs of mode and value for the rows read, the position and the
        // total, followed by a mode for the time, which has no value because it is derived from
        // the position.
        view->ShowPositionPanes(CVMRView::kPaneShow, 7, CVMRView::kPaneShow, c.position,
                                CVMRView::kPaneEmpty, 0, CVMRView::kPaneShow);
        EXPECT_EQ(status.Pane(1), c.time) << c.position;
        EXPECT_EQ(status.Pane(2), "Pos: " + std::to_string(c.position));
        EXPECT_EQ(status.Pane(4), "Lesen: 7");
        EXPECT_EQ(status.Pane(3), "");
    }
    // Kept panes are not written.
    status.panes.clear();
    view->ShowPositionPanes(CVMRView::kPaneKeep, 0, CVMRView::kPaneKeep, 0, CVMRView::kPaneShow, 3,
                            CVMRView::kPaneKeep);
    EXPECT_EQ(status.panes.size(), 1u);
    EXPECT_EQ(status.Pane(3), "Total: 3");
}

TEST_F(ViewTest, RowTimesWithAndWithoutARecordingStart)
{
    CFileStruct_DeviceRecord* d = core.currentLog->Header()->DeviceTemplateHeader()->GetDevice(0);
    const std::uint16_t id = d->GetParameter(0)->ParameterId();
    // One day, hour, minute, second and millisecond, 90061001 ms together, so every field moves on
    // by exactly one from midnight of 1 January 2000.
    const std::uint32_t dayHourMinuteSecondMs = 86400000u + 3600000u + 60000u + 1000u + 1u;
    // Forty days are 3456000000 ms, which fits into 32 bits only without a sign, so the row time
    // must stay unsigned on its way to the calendar.
    FeedTimes(id, {dayHourMinuteSecondMs, 40u * 86400000u});
    ASSERT_EQ(view->RowCount(), 2u);
    ASSERT_EQ(view->SampleTable().GetRowTime(0), dayHourMinuteSecondMs);

    platform::SystemTime st;
    ASSERT_EQ(view->GetRowSystemTime(0, &st), 1);
    EXPECT_EQ(st.year, 2000);
    EXPECT_EQ(st.month, 1);
    EXPECT_EQ(st.day, 2);
    EXPECT_EQ(st.hour, 1);
    EXPECT_EQ(st.minute, 1);
    EXPECT_EQ(st.second, 1);
    EXPECT_EQ(st.milliseconds, 1);
    std::string text;
    // The last argument picks the form: 1 gives the time of day with milliseconds, 1024 gives date
    // and time without them.
    ASSERT_EQ(view->FormatRowTime(0, &text, 1), 1);
    EXPECT_EQ(text, "01:01:01.001");
    ASSERT_EQ(view->FormatRowTime(0, &text, 1024), 1);
    EXPECT_EQ(text, "02.01.2000 01:01:01");
    // Forty days run on into February.
    ASSERT_EQ(view->FormatRowTime(1, &text, 1024), 1);
    EXPECT_EQ(text, "10.02.2000 00:00:00");
    // Row 2 is the first one past the end. It, the largest index and a null result pointer are all
    // refused with 0.
    EXPECT_EQ(view->GetRowSystemTime(2, &st), 0);
    EXPECT_EQ(view->GetRowSystemTime(0xFFFFFFFFu, &st), 0);
    EXPECT_EQ(view->GetRowSystemTime(0, nullptr), 0);

    // With a recording start the rows count from it.
    PackedDateTime start{};
    // 3 February 07:05:09 plus the row's 1 day, 1 h, 1 min and 1 s gives 4 February 08:06:10.
    start.year = 2024;
    start.month = 2;
    start.day = 3;
    start.hour = 7;
    start.minute = 5;
    start.second = 9;
    Data().SetRecordingTime(start);
    ASSERT_EQ(view->FormatRowTime(0, &text, 0), 1);
    EXPECT_EQ(text, "04.02.2024 08:06:10");
}

// The time column of the export is the time of day of the full row time with the row's
// milliseconds, also across midnight and where the calendar ends.
TEST_F(ViewTest, TimeOfDayOfARowIsThatOfItsFullTime)
{
    CFileStruct_DeviceRecord* d = core.currentLog->Header()->DeviceTemplateHeader()->GetDevice(0);
    const std::uint16_t id = d->GetParameter(0)->ParameterId();
    // The times sit on both sides of a second, an hour and a day, and the last one exceeds the
    // range of a signed 32-bit number. They rise steadily, as each one closes the next row.
    const std::vector<std::uint32_t> times = {1u,        999u,       1000u,      61999u,
                                              3599999u,  86399999u,  86400000u,  90061001u,
                                              123456789u, 4000000000u};
    FeedTimes(id, times);
    ASSERT_EQ(view->RowCount(), times.size());
    const struct
    {
        std::uint16_t year, month, day, hour, minute, second, ms;
    } starts[] = {
        {0, 0, 0, 0, 0, 0, 0},                 // none: from 1 January 2000
        {2024, 2, 28, 23, 59, 58, 500},        // across midnight and the leap day
        {9999, 12, 31, 12, 0, 0, 0},           // rows past the calendar's end have no time
    };
    // The rows stay as they are and only the recording start changes, so each pass reads the same
    // ten times against another origin.
    for (const auto& s : starts)
    {
        PackedDateTime start{};
        start.year = s.year;
        start.month = static_cast<std::uint8_t>(s.month);
        start.day = static_cast<std::uint8_t>(s.day);
        start.hour = static_cast<std::uint8_t>(s.hour);
        start.minute = static_cast<std::uint8_t>(s.minute);
        start.second = static_cast<std::uint8_t>(s.second);
        start.milliseconds = s.ms;
        Data().SetRecordingTime(start);
        for (std::uint32_t row = 0; row < times.size(); ++row)
        {
            SCOPED_TRACE(testing::Message() << s.year << " row " << row);
            std::string full, time;
            const int hasFull = view->FormatRowTime(row, &full, 1024);
            // Both forms must agree on whether the row has a time at all. From noon on the
            // calendar's last day 3599999 ms still fits, but 86399999 ms runs past the end.
            ASSERT_EQ(view->FormatRowTime(row, &time, 1), hasFull);
            if (!hasFull)
                continue;
            char ms[8];
            // The milliseconds are those of the row alone, not of the sum: with a start at .500
            // the row at 999 ms must still end in .999.
            std::snprintf(ms, sizeof ms, ".%03u", times[row] % 1000u);
            // The date "dd.mm.yyyy" and a blank take eleven characters, so the eight from index 11
            // are the "hh:mm:ss" part.
            EXPECT_EQ(time, full.substr(11, 8) + ms);
        }
    }
}

TEST_F(ViewTest, StartAndStopARecording)
{
    // Live is cleared beforehand so that the check below proves that starting a recording sets it.
    core.settings.live = 0;
    EXPECT_EQ(view->StartStopRecording(), 0);
    EXPECT_TRUE(view->RecordingRuns());
    EXPECT_EQ(core.settings.live, 1);
    EXPECT_TRUE(view->Timers().IsRunning(ui::kTimerViewRefresh));
    EXPECT_EQ(view->Timers().Period(ui::kTimerViewRefresh), 28);
    // No rows yet: the status asks for the connection settings.
    EXPECT_EQ(status.Pane(0), "Lese...  Keine Daten.  Drücke 'S' für Verbindungseinstellungen");

    // The same call toggles and tells by its result which way it went: 0 after a start, 1 after a
    // stop.
    EXPECT_EQ(view->StartStopRecording(), 1);
    EXPECT_FALSE(view->RecordingRuns());
    EXPECT_EQ(core.recordingThreadCount.load(), 0);
    EXPECT_FALSE(view->Timers().IsRunning(ui::kTimerViewRefresh));
    EXPECT_EQ(status.Pane(0), "Drücke ENTER um die Datenaufzeichnung zu starten oder stoppen");
    // Stopping with nothing running also answers 1, so a caller need not ask first.
    EXPECT_EQ(view->StopRecording(), 1);
}

TEST_F(ViewTest, RecordingStatusFollowsLiveAndPause)
{
    // Rows must exist before the start, since with an empty table the status would ask for the
    // connection settings instead of naming the pause key.
    FeedRows(20);
    ASSERT_EQ(view->StartStopRecording(), 0);
    view->ShowRecordingStatus();
    EXPECT_EQ(status.Pane(0), "Lese Daten...  Zur PAUSE drücke die Leertaste");
    // Space changes the live flag and the status text but leaves the recording alone, so samples
    // keep arriving during a pause.
    view->OnKeyDown(CVMRView::kKeySpace, 1);
    EXPECT_EQ(core.settings.live, 0);
    EXPECT_TRUE(view->RecordingRuns()); // the recording goes on while paused
    EXPECT_EQ(status.Pane(0), "Lese Daten...  PAUSE.  Drücke die Leertaste zum Fortsetzen");
    view->OnKeyDown(CVMRView::kKeySpace, 1);
    EXPECT_EQ(core.settings.live, 1);
    view->StopRecording();

    // On the dashboard the space key does nothing.
    view->OnKeyDown('2', 1);
    ASSERT_EQ(view->VisMgr().CurrentScreenIndex(), 1);
    view->OnKeyDown(CVMRView::kKeySpace, 1);
    EXPECT_EQ(core.settings.live, 1);
}

TEST_F(ViewTest, RestartTimerStartsARecordingOnlyWhenNoneRuns)
{
    // The timer is fired by hand, so the delay of 1000 ms is checked as a setting and never waited
    // for.
    view->ArmRecordingRestart(1000);
    EXPECT_EQ(view->Timers().Period(ui::kTimerViewRestartRecord), 1000);
    view->Timers().Fire(ui::kTimerViewRestartRecord);
    EXPECT_FALSE(view->Timers().IsRunning(ui::kTimerViewRestartRecord));
    EXPECT_TRUE(view->RecordingRuns());
    view->ArmRecordingRestart(1000);
    // The second expiry meets a running recording. If the handler simply called the toggle, it
    // would stop that recording here.
    view->Timers().Fire(ui::kTimerViewRestartRecord);
    EXPECT_TRUE(view->RecordingRuns()); // not toggled off
    view->StopRecording();
}

TEST_F(ViewTest, TimersOfCreationAndAutoDetection)
{
    EXPECT_EQ(view->Timers().Period(ui::kTimerViewFirstScan), 150);
    EXPECT_EQ(view->Timers().Period(ui::kTimerViewAutoDetect), 1500);
    // Auto-detection switched off: the first scan starts nothing.
    core.settings.prefs.AutoDetectDevices = 0;
    // The first scan is a one-shot: its timer ends on expiry even when the preference keeps it
    // from starting a scanner thread.
    view->Timers().Fire(ui::kTimerViewFirstScan);
    EXPECT_FALSE(view->Timers().IsRunning(ui::kTimerViewFirstScan));
    EXPECT_EQ(core.scannerThreadCount.load(), 0);
    // Every expiry of the auto-detection timer hands its step to the commands, and the timer
    // keeps running.
    view->Timers().Fire(ui::kTimerViewAutoDetect);
    view->Timers().Fire(ui::kTimerViewAutoDetect);
    EXPECT_EQ(commands.autoDetections, 2);
    EXPECT_TRUE(view->Timers().IsRunning(ui::kTimerViewAutoDetect));
}

TEST_F(ViewTest, PausedTicksOutsideTheWindowRepaintNothingButCount)
{
    FeedRows(30);
    const std::uint32_t visible = view->VisibleRows();
    ASSERT_GT(visible, 10u);
    core.settings.live = 0;
    // The window is pinned to the first rows, so the frames appended next can move it only if the
    // pause is ignored.
    ASSERT_EQ(view->VisMgr().SetFirstRow(0), 1);
    view_test::AppendFrames(*core.currentLog, static_cast<int>(visible) + 50, 10000);
    // This counter advances on repainting ticks only, which makes it the probe for whether a tick
    // repainted: unchanged while paused, one more when live again.
    const int counter = view->UnitRefreshCounter();
    ASSERT_EQ(view->RefreshTick(0), 1);
    EXPECT_EQ(view->UnitRefreshCounter(), counter); // nothing repainted
    EXPECT_EQ(view->FirstRow(), 0u);
    const std::uint32_t rows = view->RowCount();
    EXPECT_EQ(status.Pane(3), "Total: " + std::to_string(rows));
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix whatever the number behind it.
    EXPECT_EQ(status.Pane(4).rfind("Lesen: ", 0), 0u);
    // Live again: the tick repaints and the paint follows the newest rows.
    core.settings.live = 1;
    ASSERT_EQ(view->RefreshTick(0), 1);
    EXPECT_EQ(view->UnitRefreshCounter(), counter + 1);
    view->PaintSceneNow();
    // When live, the newest row is the last one visible, so the window begins one window length
    // before the end, and the scroll bar has to agree. The first row is read after the paint,
    // because it is the paint that follows the rows.
    EXPECT_EQ(view->FirstRow(), rows - visible);
    EXPECT_EQ(view->ScrollBar()->GetPosition(), rows - visible);
}

TEST_F(ViewTest, DeviceUnitsAreAppliedOnEveryThirtyThirdRepaintingTick)
{
    CFileStruct_DeviceRecord* d = core.currentLog->Header()->DeviceTemplateHeader()->GetDevice(0);
    // A device's units are applied only while its state is 1, so the state is set before the ticks
    // and taken back at the end to show the device being left out.
    d->SetState(1);
    d->SetConfigByte(0x03); // bar/psi bit 1, Fahrenheit bit 0
    std::vector<std::uint8_t> block(256, 0);
    block[0] = 0x04;
    d->SetConfigBlock(256, block.data());
    std::uint16_t boost = 0xFFFF, egt = 0xFFFF;
    d->FindParameterByKind(&boost, 4, nullptr);
    d->FindParameterByKind(&egt, 5, nullptr);
    // Ticks 1 to 32 must leave the recorder empty and the 33rd delivers both settings, first the
    // one for kind 4 and then the one for kind 5.
    for (int tick = 1; tick <= 32; ++tick)
        view->RefreshTick(0);
    EXPECT_TRUE(edits.settings.empty());
    view->RefreshTick(0);
    ASSERT_EQ(edits.settings.size(), 2u);
    EXPECT_EQ(edits.settings[0].kind, 8);
    EXPECT_EQ(edits.settings[0].unit, 7);
    EXPECT_EQ(edits.settings[0].range, 2);
    EXPECT_EQ(edits.settings[0].parameterId, boost);
    EXPECT_EQ(edits.settings[0].mode, 2);
    EXPECT_EQ(edits.settings[1].kind, 8);
    EXPECT_EQ(edits.settings[1].unit, 3);
    EXPECT_EQ(edits.settings[1].parameterId, egt);

    // Bits clear: kind 7 with the other units; a device not connected is left out.
    edits.settings.clear();
    d->SetConfigByte(0);
    // The forced tick applies the units at once, without another 33 ticks.
    view->RefreshTick(1);
    ASSERT_EQ(edits.settings.size(), 2u);
    EXPECT_EQ(edits.settings[0].kind, 7);
    EXPECT_EQ(edits.settings[0].unit, 6);
    EXPECT_EQ(edits.settings[1].unit, 4);
    edits.settings.clear();
    d->SetState(0);
    view->RefreshTick(1);
    EXPECT_TRUE(edits.settings.empty());
}

TEST_F(ViewTest, ScrollKeysMoveTheFirstRow)
{
    FeedRows(3000);
    const std::uint32_t rows = view->RowCount();
    const std::uint32_t visible = view->VisibleRows();
    // The cases start as far in as row 1500 and expect exact steps, so the log has to be much
    // longer than one window or the limits would get in the way.
    ASSERT_GT(rows, visible + 1000);
    struct Case
    {
        const char* name;
        std::uint32_t from;
        int key;
        int repeat;
        std::int64_t expected; // -1: rows - visible
    };
    // Left and Right move 150 rows per repeat, Up and Down 25, and the page keys one window but at
    // least 25. So Left twice from 1000 gives 700, and Down three times from 100 gives 175.
    const std::vector<Case> cases = {
        {"left twice", 1000, CVMRView::kKeyLeft, 2, 700},
        {"up once", 1000, CVMRView::kKeyUp, 1, 975},
        {"right", 0, CVMRView::kKeyRight, 1, 150},
        {"down", 100, CVMRView::kKeyDown, 3, 175},
        {"home", 1200, CVMRView::kKeyHome, 1, 0},
        {"left past the start", 50, CVMRView::kKeyLeft, 1, 0},
        {"page down", 10, CVMRView::kKeyNext, 1, 10 + std::max<std::int64_t>(25, visible)},
        {"page up", 1500, CVMRView::kKeyPrior, 1, 1500 - std::max<std::int64_t>(25, visible)},
        {"end", 5, CVMRView::kKeyEnd, 1, -1},
        {"right past the end", rows - 10, CVMRView::kKeyRight, 1, rows - 1},
    };
    for (const Case& c : cases)
    {
        // Every case sets its own first row and turns live back on, so none depends on where the
        // key before it left the view.
        ASSERT_EQ(view->VisMgr().SetFirstRow(static_cast<int>(c.from)), 1) << c.name;
        core.settings.live = 1;
        view->OnKeyDown(c.key, c.repeat);
        const std::int64_t want = c.expected < 0 ? rows - visible : c.expected;
        EXPECT_EQ(view->FirstRow(), static_cast<std::uint32_t>(want)) << c.name;
        // Not recording: End leaves the live flag as it was, every other key pauses.
        EXPECT_EQ(core.settings.live, c.key == CVMRView::kKeyEnd ? 1 : 0) << c.name;
        // The position names the last visible row and stops at the row count. After Right past the
        // end the first row is rows - 1, so the position is capped at rows and the scroll bar at
        // rows - visible.
        const std::uint32_t position =
            std::min<std::uint32_t>(rows, static_cast<std::uint32_t>(want) + visible);
        EXPECT_EQ(status.Pane(2), "Pos: " + std::to_string(position)) << c.name;
        EXPECT_EQ(status.Pane(3), "Total: " + std::to_string(rows)) << c.name;
        EXPECT_EQ(view->ScrollBar()->GetPosition(),
                  std::min<std::uint32_t>(static_cast<std::uint32_t>(want), rows - visible))
            << c.name;
    }
    core.settings.live = 0;
    // Together with the End case above this shows that the key leaves the flag alone in both
    // states when nothing records.
    view->OnKeyDown(CVMRView::kKeyEnd, 1);
    EXPECT_EQ(core.settings.live, 0);
    // Home then Right on a short log stops at the last row.
    view->ClearDisplay();
    view->AttachCurrentLog();
    // The old samples are dropped from the log before feeding. Otherwise the attached log would
    // bring back its 3000 frames and no longer be short.
    Data().ClearSamples();
    FeedRows(60);
    view->OnKeyDown(CVMRView::kKeyHome, 1);
    // One step is 150 rows but the log has only about 60, so the move ends at the last row and not
    // at the start of the last full window.
    view->OnKeyDown(CVMRView::kKeyRight, 1);
    EXPECT_EQ(view->FirstRow(), view->RowCount() - 1);
}

TEST_F(ViewTest, ScrollBarCodesMoveThePosition)
{
    FeedRows(3000);
    const std::uint32_t m = view->ScrollBar()->m_Max;
    // With more than 1000 positions a page, a twentieth of the range, is at least 50. That is why
    // a page left from 10 is expected to stop at 0, and it also keeps 321 and 500 within the
    // range.
    ASSERT_GT(m, 1000u);
    struct Case
    {
        int code;
        std::uint32_t from;
        int thumb;
        std::uint32_t expected;
    };
    // Steps at either end stay there instead of wrapping below 0 or running past the maximum.
    // Tracking the thumb takes over its value, while the final thumb position is ignored: from 7
    // with thumb 99 the view stays at 7.
    const Case cases[] = {
        {CVMRView::kLineLeft, 10, 0, 9},
        {CVMRView::kLineLeft, 0, 0, 0},
        {CVMRView::kLineRight, 10, 0, 11},
        {CVMRView::kLineRight, m, 0, m},
        {CVMRView::kPageRight, 10, 0, 10 + m / 20},
        {CVMRView::kPageLeft, 10, 0, 0},
        {CVMRView::kLeftEnd, 500, 0, 0},
        {CVMRView::kRightEnd, 5, 0, m},
        {CVMRView::kThumbTrack, 5, 321, 321},
        {CVMRView::kThumbPosition, 7, 99, 7},
    };
    for (const Case& c : cases)
    {
        // Bar and view are set to the same start, because both are compared with the same expected
        // value afterwards.
        view->ScrollBar()->SetPosition(c.from);
        ASSERT_EQ(view->VisMgr().SetFirstRow(static_cast<int>(c.from)), 1);
        core.settings.live = 1;
        view->ScrollByScrollBar(c.code, c.thumb);
        EXPECT_EQ(view->ScrollBar()->GetPosition(), c.expected) << c.code << " from " << c.from;
        EXPECT_EQ(view->FirstRow(), c.expected) << c.code;
        // Only a code that really moves the position pauses the view. A step against either end
        // leaves it live.
        EXPECT_EQ(core.settings.live, c.expected == c.from ? 1 : 0) << c.code;
    }
}

TEST_F(ViewTest, DraggingThePausedPlotsScrollsOneRowPerPixel)
{
    FeedRows(2000);
    const QPoint p = PointWithCode(0, 2);
    // PointWithCode() looks for a point that hit-testing answers with the wanted code. A negative
    // x means that none was found, and the clicks below would then miss the plot.
    ASSERT_GE(p.x(), 0);
    core.settings.live = 0;
    ASSERT_EQ(view->VisMgr().SetFirstRow(500), 1);
    view->HandleLeftClick(p);
    ASSERT_TRUE(view->IsDragging());
    EXPECT_EQ(view->DragStartFirstRow(), 500u);
    view->OnMouseMoveAt(p + QPoint(30, 0)); // to the right: older rows
    EXPECT_EQ(view->FirstRow(), 470u);
    // The distance counts from the point of the press, not from the last move: 500 - 30 gives 470,
    // and going back to 20 pixels gives 480, not 450.
    view->OnMouseMoveAt(p + QPoint(20, 0));
    EXPECT_EQ(view->FirstRow(), 480u);
    EXPECT_EQ(view->ScrollBar()->GetPosition(), 480u);
    EXPECT_EQ(status.Pane(2), "Pos: " + std::to_string(480 + view->VisibleRows()));
    view->OnLButtonUpAt();
    EXPECT_FALSE(view->IsDragging());
    // Moves after the release only track the cursor.
    view->OnMouseMoveAt(p + QPoint(60, 0));
    EXPECT_EQ(view->FirstRow(), 480u);

    // Dragging past the start stops at row 0.
    view->HandleLeftClick(p);
    // 480 - 5000 would be negative and, as an unsigned row, huge, so the drag has to stop at 0.
    view->OnMouseMoveAt(p + QPoint(5000, 0));
    EXPECT_EQ(view->FirstRow(), 0u);
    view->OnLButtonUpAt();
}

TEST_F(ViewTest, MarkersByKeyAndRightClick)
{
    FeedRows(100);
    const std::uint32_t rows = view->RowCount();
    view->OnKeyDown('M', 1);
    // The second press names the same newest row, so the list keeps one entry. AddMarker() reports
    // such a duplicate with 0.
    view->OnKeyDown('M', 1);
    ASSERT_EQ(core.settings.markerList.size(), 1u);
    EXPECT_EQ(core.settings.markerList[0], rows - 1);
    EXPECT_EQ(view->AddMarker(rows - 1), 0);
    // The baseline lets the check below demand exactly one more notice of a change for the one new
    // marker.
    const int modified = commands.modified;

    // Right click on the plot area with marker lines on: a marker at the row there.
    core.settings.prefs.MarkerLines = 1;
    const QPoint p = PointWithCode(0, 2);
    ASSERT_GE(p.x(), 0);
    int row = -1;
    // The expected row comes from the view's own mapping of x to a row, so the test does not
    // depend on the layout of the plot.
    ASSERT_EQ(view->VisMgr().RowFromPoint(p.x(), &row), 1);
    view->HandleRightClick(p);
    ASSERT_EQ(core.settings.markerList.size(), 2u);
    EXPECT_EQ(core.settings.markerList[1], static_cast<std::uint32_t>(row));
    EXPECT_EQ(commands.modified, modified + 1);

    // Backspace asks the application to delete the last marker.
    view->OnKeyDown(CVMRView::kKeyBack, 1);
    EXPECT_EQ(commands.calls.back(), "deleteLastMarker");
}

TEST_F(ViewTest, RightClickWithoutMarkerLinesOpensTheContextMenu)
{
    FeedRows(100);
    core.settings.prefs.MarkerLines = 0;
    const int control = 1;
    const QPoint p = PointWithCode(control, 2);
    ASSERT_GE(p.x(), 0);
    std::vector<int> shownIds;
    bool plotChecked = false, textChecked = true;
    // The handler stands in for the popup, so no menu waits for input. It notes the items and
    // answers with the id a user would have picked.
    ui::PopupMenuHandler before = ui::SetPopupMenuHandler(
        [&](QMenu& menu, const QPoint&)
        {
            for (int i = 0; i < ui::GetMenuItemCount(&menu); ++i)
                shownIds.push_back(ui::GetMenuItemID(&menu, i));
            plotChecked = ui::IsMenuItemChecked(&menu, 6901 + control);
            textChecked = ui::IsMenuItemChecked(&menu, 7001 + control);
            return 7501 + control;
        });
    view->HandleRightClick(p);
    // The handler refers to locals of this test, so the earlier one is put back before they go out
    // of scope.
    ui::SetPopupMenuHandler(before);
    // Each id is a base plus the index of the control: for control 1 the base 6901 becomes 6902
    // and the chosen 7501 becomes 7502, so a command carries the control it is meant for.
    EXPECT_EQ(shownIds, (std::vector<int>{6902, 7002, 7102, 7302, 7502}));
    EXPECT_TRUE(plotChecked);
    EXPECT_FALSE(textChecked);
    EXPECT_EQ(commands.commands, (std::vector<int>{7502}));
    EXPECT_TRUE(core.settings.markerList.empty());
}

TEST_F(ViewTest, DoubleClickTogglesRecordingExceptOnTheButtonPad)
{
    FeedRows(50);
    const QPoint p = PointWithCode(0, 2);
    ASSERT_GE(p.x(), 0);
    view->OnLButtonDblClkAt(p);
    EXPECT_TRUE(view->RecordingRuns());
    view->OnLButtonDblClkAt(p);
    EXPECT_FALSE(view->RecordingRuns());
    // A double click on a button of the pad does nothing; a click runs its operation.
    const CControlButtonPad& pad = view->VisMgr().Screen(0)->Holder(0)->Control()->ButtonPad();
    ASSERT_TRUE(pad.rect.HasArea());
    int tried = 0;
    for (int i = 0; i < pad.rows; ++i)
        for (int cell = 0; cell < 2; ++cell)
        {
            // The pad has two columns of cells 11 pixels apart, and the offset of 5 hits the
            // inside of a cell. Row 1, cell 1 lies 16 pixels from the corner both ways and has
            // code 8 + 2 + 1 = 11.
            const QPoint at(pad.rect.left + 11 * cell + 5, pad.rect.top + 11 * i + 5);
            const int code = 8 + 2 * i + cell;
            view->OnLButtonDblClkAt(at);
            EXPECT_FALSE(view->RecordingRuns()) << code;
            view->HandleLeftClick(at);
            ASSERT_FALSE(edits.pads.empty());
            EXPECT_EQ(edits.pads.back(), (std::vector<int>{code, 0, 0}));
            EXPECT_FALSE(view->IsDragging());
            ++tried;
        }
    // Guards against a pad without rows, for which the loops would check nothing and still pass.
    EXPECT_GE(tried, 2);
}

TEST_F(ViewTest, KeysSwitchScreensAndRunCommands)
{
    struct Case
    {
        int key;
        int screen;
    };
    // The digits choose a screen directly, while D and A step to the next and the previous one.
    // The order matters: D starts from screen 0 and A from screen 1.
    const Case screens[] = {{'2', 1}, {'1', 0}, {'D', 1}, {'A', 0}};
    for (const Case& c : screens)
    {
        view->OnKeyDown(c.key, 1);
        EXPECT_EQ(view->VisMgr().CurrentScreenIndex(), c.screen) << c.key;
        EXPECT_EQ(core.currentLog->Header()->VisHeader()->CurrentScreen(), c.screen);
    }
    EXPECT_GE(status.menusDirty, 3);
    // The log has two screens, so 2 is the first index past the end. It and -1 are refused.
    EXPECT_EQ(view->SelectScreen(2), 0);
    EXPECT_EQ(view->SelectScreen(-1), 0);

    commands.calls.clear();
    const std::vector<std::pair<int, std::string>> keys = {
        {'A', "addSignal 7301"}, {'F', "comments"}, {'N', "switchPoint"},           {'R', "rpm"},
        {'S', "connection"},     {'W', "alarms"},   {CVMRView::kKeyF1, "quickHelp"}};
    for (const auto& [key, call] : keys)
    {
        // A comes first and is pressed on screen 0, where there is no previous screen to go to.
        // There it adds a signal instead.
        view->OnKeyDown(key, 1);
        ASSERT_FALSE(commands.calls.empty());
        EXPECT_EQ(commands.calls.back(), call);
    }
    view->OnKeyDown('U', 1);
    EXPECT_EQ(edits.screenUnitToggles, 1);
}

TEST_F(ViewTest, DisplayKindKeysChangeEveryPlotControl)
{
    FeedRows(100);
    // Starting from the second screen makes the first key prove that it also switches back to the
    // plots.
    view->OnKeyDown('2', 1);
    const std::vector<std::pair<int, int>> cases = {{'T', 1}, {'O', 12}, {'P', 11}};
    for (const auto& [key, type] : cases)
    {
        view->OnKeyDown(key, 1);
        EXPECT_EQ(view->VisMgr().CurrentScreenIndex(), 0);
        CScreenMgr* screen = view->VisMgr().Screen(0);
        for (int i = 0; i < screen->HolderCount(); ++i)
        {
            int t = 0;
            // All controls of the screen are asked, since the key changes every one of them and
            // not just a selected one.
            ASSERT_EQ(view->VisMgr().GetControlType(0, i, &t), 1);
            EXPECT_EQ(t, type) << key << " " << i;
        }
    }
    // Fewer rows than the plots show: the first row goes back to 0.
    EXPECT_EQ(view->FirstRow(), 0u);

    const std::uint8_t width = g_PlotLineWidth;
    view->OnKeyDown(CVMRView::kKeyF8, 1);
    EXPECT_EQ(g_PlotLineWidth, width == 1 ? 2 : 1);
    // The line width is a global that outlives this test. The second press checks the way back and
    // also restores it for the tests that follow.
    view->OnKeyDown(CVMRView::kKeyF8, 1);
    EXPECT_EQ(g_PlotLineWidth, width);
}

TEST_F(ViewTest, ScreenshotReachesTheClipboard)
{
    FeedRows(100);
    QImage copied;
    ui::ShellServices services;
    ui::ClipboardResult answer = ui::ClipboardResult::Ok;
    // The lambda captures the answer by reference, so assigning a new one changes what the next
    // copy reports without installing the services again.
    services.setClipboardImage = [&](const QImage& image)
    {
        copied = image;
        return answer;
    };
    ui::ShellServices before = ui::SetShellServices(services);
    ui::MessageBoxRecorder boxes;

    EXPECT_EQ(view->CopyScreenshotToClipboard(), 1);
    EXPECT_EQ(copied.size(), QSize(800, 600));
    EXPECT_GT(CountNonBlack(copied), 1000);
    EXPECT_TRUE(boxes.Shown().empty());

    struct Case
    {
        ui::ClipboardResult result;
        unsigned message;
        const char* text;
    };
    const Case cases[] = {
        {ui::ClipboardResult::CannotOpen, 3174, "Die Zwischenablage kann nicht geöffnet werden."},
        {ui::ClipboardResult::CannotEmpty, 3175, "Die Zwischenablage kann nicht gelöscht werden."},
        {ui::ClipboardResult::CannotSet, 3178, "Die Zwischenablage kann nicht genutzt werden."},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so exactly one box per failure can be demanded and index 0 is the
        // current one.
        boxes.Clear();
        answer = c.result;
        EXPECT_EQ(view->CopyScreenshotToClipboard(), 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, c.message);
        EXPECT_EQ(boxes.Shown()[0].text.toStdString(), c.text);
    }
    // The C key copies as well.
    answer = ui::ClipboardResult::Ok;
    // The image of an earlier copy is dropped first, otherwise it would pass for the one made by
    // the key.
    copied = QImage();
    view->OnKeyDown('C', 1);
    EXPECT_FALSE(copied.isNull());
    // The installed services refer to locals of this test and must be replaced before it returns.
    ui::SetShellServices(before);
}

TEST_F(ViewTest, ClearAndReloadTheDisplay)
{
    FeedRows(100);
    core.settings.live = 0;
    // With live off this click begins a drag, so the check below can show that clearing the
    // display ends it.
    view->HandleLeftClick(PointWithCode(0, 2));
    view->ClearDisplay();
    EXPECT_EQ(view->VisMgr().IsActive(), 0);
    EXPECT_EQ(view->RowCount(), 0u);
    EXPECT_FALSE(view->IsDragging());
    for (int pane : {4, 2, 3, 1})
        EXPECT_EQ(status.Pane(pane), "") << pane;
    EXPECT_EQ(status.Pane(0), "Drücke ENTER um die Datenaufzeichnung zu starten oder stoppen");

    view->ReloadScreens();
    EXPECT_EQ(view->VisMgr().IsActive(), 1);
    EXPECT_EQ(view->VisMgr().ScreenCount(), 2);
    // ClearDisplay() empties the table but not the log, so loading the screens again brings back
    // the rows of the 100 frames.
    EXPECT_GT(view->RowCount(), 90u);
}

TEST_F(ViewTest, CursorLineIsShownWithoutRepaintingTheScreen)
{
    FeedRows(300);
    core.settings.live = 0;
    const QPoint p = PointWithCode(0, 2);
    ASSERT_GE(p.x(), 0);
    view->show();
    // Lets the paints caused by show() finish, so that none of them changes the surface between
    // the snapshot and the mouse move.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // SurfaceImage() returns a reference to the live surface, so a copy is needed to compare with
    // later.
    const QImage before = view->SurfaceImage().copy();
    view->OnMouseMoveAt(p);
    int row = -1;
    view->VisMgr().RowFromPoint(p.x(), &row);
    // The pane counts from 1 and the row under the cursor from 0.
    EXPECT_EQ(status.Pane(2), "Pos: " + std::to_string(row + 1));
    // The plot drew its cursor into the surface; the window shows it without painting the
    // screen over it.
    const QImage drawn = view->SurfaceImage().copy();
    EXPECT_NE(drawn, before);
    // Gives the window the chance to paint. Had that redrawn the screen, the cursor line would be
    // gone and the surface would differ from the copy.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view->SurfaceImage(), drawn);
    // Invalidating the screen paints it afresh.
    view->RedrawCurrentScreen();
    // repaint() paints before it returns, so the surface can be compared at once without pumping
    // events.
    view->repaint();
    EXPECT_NE(view->SurfaceImage(), drawn);
    view->hide();
}

} // namespace
