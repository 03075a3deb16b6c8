/*
 * Checks a table that turns timed samples from several channels into rows, with one column per
 * channel. A sample whose channel is already filled in the open row closes that row first: if the
 * other channels are filled too, the row gets the mean of the channel times; otherwise it is
 * forced closed at the arriving time and open channels repeat their last value. Samples enter
 * singly or in batches, and FlushRow closes a completely filled row without a further sample. The
 * helpers copy results into vectors so that whole columns and time lists can be compared.
 */
#include "display/DisplaySampleTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/UserInterface.h"
#include "res/StringTable.h"

namespace
{

struct In
{
    std::uint16_t id;
    std::uint32_t time;
    float value;
};

// Expects each sample to be accepted, so it does not suit ids that the table drops. AddSample
// takes the value before the time, the other way round from In. A failed assert leaves only this
// helper, not the calling test.
void Add(CDisplaySampleTable& t, const std::vector<In>& samples)
{
    for (const In& s : samples)
        ASSERT_EQ(t.AddSample(s.id, s.value, s.time), 1);
}

// A column that does not exist gives a null pointer and so an empty vector here.
std::vector<float> Column(const CDisplaySampleTable& t, int column)
{
    std::uint32_t n = 0;
    const float* p = t.GetColumnValues(column, &n);
    return p ? std::vector<float>(p, p + n) : std::vector<float>{};
}

std::vector<std::uint32_t> RowTimes(const CDisplaySampleTable& t)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t r = 0; r < t.GetRowCount(); ++r)
        out.push_back(t.GetRowTime(r));
    return out;
}

struct RowCase
{
    const char* name;
    std::vector<In> samples;
    std::vector<std::uint32_t> rowTimes;
    std::vector<std::vector<float>> columns; // every column, open-row value included
    std::vector<ChannelSlotState> states;
};

constexpr std::uint16_t A = 10, B = 11, C = 12;

TEST(DisplaySampleTable, RowClosingTimesAndCarriedValues)
{
    // The new time is stored before the row is closed, so in the alternating case A at 20 and B at
    // 12 give 16, not 11 from the old A at 10. Means are cut to whole milliseconds: 40 and 35 give
    // 37, and 20, 11 and 12 give 14.
    const std::vector<RowCase> cases = {
        {"single channel: each sample closes the previous row at its own time",
         {{A, 10, 1}, {A, 20, 2}, {A, 30, 3}},
         {20, 30},
         {{1, 2, 3}},
         {kSlotFilled}},
        {"alternating: the row time is the mean of the last B and this A",
         {{A, 10, 1}, {B, 12, 100}, {A, 20, 2}, {B, 22, 200}, {A, 30, 3}},
         {16, 26},
         {{1, 2, 3}, {100, 200}},
         {kSlotFilled, kSlotOpen}},
        {"A twice before B: forced close at the second A, B repeats its value",
         {{A, 10, 1}, {B, 12, 100}, {A, 20, 2}, {A, 30, 3}, {B, 35, 300}, {A, 40, 4}},
         // Channel times survive the forced close: the third row is the mean of 40 and 35.
         {16, 30, 37},
         {{1, 2, 3, 4}, {100, 100, 300}},
         {kSlotFilled, kSlotOpen}},
        {"a channel that never reports again repeats its only value",
         {{A, 10, 1},
          {B, 11, 10},
          {C, 12, 50},
          {A, 20, 2},
          {B, 21, 20},
          {A, 30, 3},
          {B, 31, 30},
          {A, 40, 4}},
         {14, 30, 40},
         {{1, 2, 3, 4}, {10, 20, 30}, {50, 50, 50}},
         {kSlotFilled, kSlotOpen, kSlotOpen}},
        {"B reports twice while A is open",
         {{A, 5, 1}, {B, 7, 9}, {B, 9, 8}, {B, 11, 7}, {A, 13, 2}},
         // Second B: normal close (both filled) at mean(5, 9) = 7; third B: forced at 11.
         {7, 11},
         {{1, 1, 2}, {9, 8, 7}},
         {kSlotFilled, kSlotFilled}},
    };
    for (const RowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDisplaySampleTable t;
        Add(t, c.samples);
        EXPECT_EQ(RowTimes(t), c.rowTimes);
        ASSERT_EQ(t.GetChannelCount(), static_cast<int>(c.columns.size()));
        for (std::size_t i = 0; i < c.columns.size(); ++i)
        {
            EXPECT_EQ(Column(t, static_cast<int>(i)), c.columns[i]) << "column " << i;
            EXPECT_EQ(t.GetSlotState(static_cast<int>(i)), c.states[i]) << "column " << i;
            // Every column holds row count values, one more exactly when it is filled.
            EXPECT_EQ(Column(t, static_cast<int>(i)).size(),
                      t.GetRowCount() + (c.states[i] == kSlotFilled ? 1u : 0u));
        }
    }
}

TEST(DisplaySampleTable, ChannelOrderAndLookup)
{
    CDisplaySampleTable t;
    // Columns follow first appearance and not id order, and id 0 is an ordinary channel.
    Add(t, {{300, 1, 1}, {7, 2, 2}, {0, 3, 3}});
    EXPECT_EQ(t.GetChannelCount(), 3);
    EXPECT_EQ(t.FindColumn(300), 0);
    EXPECT_EQ(t.FindColumn(7), 1);
    EXPECT_EQ(t.FindColumn(0), 2);
    EXPECT_EQ(t.FindColumn(8), -1);
    EXPECT_EQ(t.GetChannelId(1), 7);
    // Columns outside the table, on either side, give 0xFFFF, the id that a feed skips.
    EXPECT_EQ(t.GetChannelId(3), 0xFFFF);
    EXPECT_EQ(t.GetChannelId(-1), 0xFFFF);
}

TEST(DisplaySampleTable, LateChannelIsBackFilledAndOpen)
{
    CDisplaySampleTable t;
    // Eleven samples of one channel close ten rows; the last value is still in the open row.
    for (std::uint32_t i = 0; i <= 10; ++i)
        Add(t, {{A, 100 + i, static_cast<float>(i)}});
    ASSERT_EQ(t.GetRowCount(), 10u);
    // The first value of a channel that appears after rows exist fills the ten closed rows but not
    // the open one, so its column has one value per row. While no row is closed yet, a first
    // sample fills its slot instead.
    Add(t, {{B, 200, 42}});
    EXPECT_EQ(Column(t, 1), std::vector<float>(10, 42.0f));
    EXPECT_EQ(t.GetSlotState(1), kSlotOpen);
    EXPECT_EQ(t.GetChannelTime(1), 200u);
    EXPECT_EQ(t.GetColumnMin(1), 42.0f);
    EXPECT_EQ(t.GetColumnMax(1), 42.0f);
    // A reports again: B is still open, so the row is forced closed at A's time.
    Add(t, {{A, 210, 11}});
    EXPECT_EQ(t.GetRowCount(), 11u);
    EXPECT_EQ(t.GetRowTime(10), 210u);
    EXPECT_EQ(Column(t, 1).back(), 42.0f);
}

TEST(DisplaySampleTable, ColumnMinimumAndMaximum)
{
    CDisplaySampleTable t;
    Add(t, {{A, 1, 5}, {B, 1, -1}, {A, 2, -3}, {A, 3, 9}, {B, 4, 4}, {A, 5, 2}});
    EXPECT_EQ(t.GetColumnMin(0), -3.0f);
    EXPECT_EQ(t.GetColumnMax(0), 9.0f);
    EXPECT_EQ(t.GetColumnMin(1), -1.0f);
    EXPECT_EQ(t.GetColumnMax(1), 4.0f);
    // Columns 2 and -1 do not exist and give 0.
    EXPECT_EQ(t.GetColumnMin(2), 0.0f);
    EXPECT_EQ(t.GetColumnMax(-1), 0.0f);
}

TEST(DisplaySampleTable, NonFiniteValuesAreStoredAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CDisplaySampleTable t;
    Add(t, {{A, 1, nan}, {A, 2, inf}, {A, 3, -inf}, {A, 4, 7}});
    // A NaN is unequal even to itself and would spoil this comparison. The zero put in its place
    // counts as a value, which is why the minimum below is 0 and not 7.
    EXPECT_EQ(Column(t, 0), (std::vector<float>{0, 0, 0, 7}));
    EXPECT_EQ(t.GetColumnMin(0), 0.0f);
    EXPECT_EQ(t.GetColumnMax(0), 7.0f);
}

TEST(DisplaySampleTable, RowTimesKeepMillisecondsInLongLogs)
{
    // Beyond 2^24 ms a single-precision sum would round these times to multiples of 8 or 16.
    CDisplaySampleTable t;
    Add(t, {{A, 100000001, 1}, {B, 100000003, 2}, {A, 100000005, 3}});
    EXPECT_EQ(t.GetRowTime(0), 100000004u);
    // B completes the row that A's third sample opened. A time of 0 is left out of the mean, so
    // the flush gives B's time alone and not half of it.
    Add(t, {{B, 4000000001u, 4}});
    ASSERT_EQ(t.FlushRow(), 1);
    EXPECT_EQ(t.GetRowTime(1), 4000000001u); // A's time was cleared by the close
    // The two times add up to 8000000009, more than 32 bits can hold, so the sum needs a wider
    // type; its half is cut to 4000000004.
    Add(t, {{A, 4000000003u, 5}, {B, 4000000006u, 6}});
    ASSERT_EQ(t.FlushRow(), 1);
    EXPECT_EQ(t.GetRowTime(2), 4000000004u);
}

TEST(DisplaySampleTable, FlushRow)
{
    CDisplaySampleTable t;
    // Without channels there is nothing to close, and that still counts as success.
    EXPECT_EQ(t.FlushRow(), 1);
    EXPECT_EQ(t.GetRowCount(), 0u);

    Add(t, {{A, 10, 1}, {B, 12, 2}});
    EXPECT_EQ(t.FlushRow(), 1);
    EXPECT_EQ(t.GetRowCount(), 1u);
    EXPECT_EQ(t.GetRowTime(0), 11u);
    // A close by a sample leaves that sample's channel filled for the next row; a flush brings no
    // new value, so both channels are open afterwards.
    EXPECT_EQ(t.GetSlotState(0), kSlotOpen);
    EXPECT_EQ(t.GetSlotState(1), kSlotOpen);
    // Called again at once it does nothing; with one channel open it does nothing either.
    t.FlushRow();
    // B is open at this point, and a flush does not force a close, so A's value waits in the open
    // row.
    Add(t, {{A, 20, 3}});
    t.FlushRow();
    EXPECT_EQ(t.GetRowCount(), 1u);

    // All times 0: the previous row time plus 1.
    CDisplaySampleTable z;
    Add(z, {{A, 50, 1}, {B, 50, 2}});
    z.FlushRow();
    // Two times of 0 give no mean, and counting on from 50 keeps the row times rising.
    Add(z, {{A, 0, 3}, {B, 0, 4}});
    z.FlushRow();
    EXPECT_EQ(RowTimes(z), (std::vector<std::uint32_t>{50, 51}));
    // A previous time of 0 stays 0.
    CDisplaySampleTable zz;
    Add(zz, {{A, 0, 1}});
    zz.FlushRow();
    Add(zz, {{A, 0, 2}});
    zz.FlushRow();
    EXPECT_EQ(RowTimes(zz), (std::vector<std::uint32_t>{0, 0}));
}

TEST(DisplaySampleTable, ReadsPastTheEnd)
{
    CDisplaySampleTable t;
    EXPECT_EQ(t.GetRowTime(0), 0xFFFFFFFFu);
    Add(t, {{A, 1, 1}, {A, 2, 2}});
    EXPECT_EQ(t.GetRowTime(0), 2u);
    // Two samples close one row, so index 1 is already past the end, although the column holds A's
    // second value.
    EXPECT_EQ(t.GetRowTime(t.GetRowCount()), 0xFFFFFFFFu);
    EXPECT_EQ(t.GetColumnValues(5, nullptr), nullptr);
}

TEST(DisplaySampleTable, At256ChannelsNewIdsAreDropped)
{
    CDisplaySampleTable t;
    std::vector<SingleValueRecord> batch;
    // These are 257 ids, one more than the table takes, so id 256 is dropped while the batch as a
    // whole still returns 1.
    for (std::uint16_t id = 0; id < 257; ++id)
        batch.push_back({SingleValueRecord::kSize, 1u, id, 1.0f});
    batch.push_back({SingleValueRecord::kSize, 2u, 0, 5.0f});
    EXPECT_EQ(t.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data()), 1);
    EXPECT_EQ(t.GetChannelCount(), 256);
    EXPECT_EQ(t.FindColumn(256), -1);
    EXPECT_EQ(t.AddSample(1000, 1.0f, 3), 0);
    // Id 5 is open in the new row, so this sample fills it without closing anything and the row
    // count stays at 1.
    EXPECT_EQ(t.AddSample(5, 1.0f, 3), 1);
    // The batch held 257 first samples and one repeat. The dropped id is counted, the two
    // AddSample calls are not.
    EXPECT_EQ(t.GetSamplesFed(), 258u);
    EXPECT_EQ(t.GetRowCount(), 1u); // the second sample of id 0 closed the full row
}

TEST(DisplaySampleTable, FeedSkipsTheNoneIdAndCountsEverySample)
{
    CDisplaySampleTable t;
    // The fields are record size, time, id and value; 12 is the size in bytes.
    const std::vector<SingleValueRecord> batch = {
        {12, 1, A, 1.0f}, {12, 2, 0xFFFF, 9.0f}, {12, 3, A, 2.0f}, {12, 4, 0xFFFF, 9.0f}};
    t.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
    EXPECT_EQ(t.GetChannelCount(), 1);
    EXPECT_EQ(Column(t, 0), (std::vector<float>{1, 2}));
    EXPECT_EQ(t.GetSamplesFed(), 4u);
}

TEST(DisplaySampleTable, FeedFromStoredBytesMatchesRecords)
{
    std::vector<SingleValueRecord> records;
    // Every third record carries the id that is skipped, 17 of the 50, and the others use ids 0 to
    // 3. The skipped ones still count as fed, hence the 50 at the end.
    for (std::uint32_t i = 0; i < 50; ++i)
        records.push_back({12, i * 7 + 3, static_cast<std::uint16_t>(i % 3 == 0 ? 0xFFFF : i % 4),
                           static_cast<float>(i) * 0.5f});
    // Records are laid end to end, 12 bytes each, which is the form FeedSampleBytes reads.
    std::vector<std::uint8_t> bytes(records.size() * 12);
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].ToBytes(bytes.data() + i * 12);
    CDisplaySampleTable a, b;
    a.FeedSamples(static_cast<std::uint32_t>(records.size()), records.data());
    b.FeedSampleBytes(static_cast<std::uint32_t>(records.size()), bytes.data());
    ASSERT_EQ(a.GetChannelCount(), b.GetChannelCount());
    EXPECT_EQ(RowTimes(a), RowTimes(b));
    for (int c = 0; c < a.GetChannelCount(); ++c)
        EXPECT_EQ(Column(a, c), Column(b, c));
    EXPECT_EQ(b.GetSamplesFed(), 50u);
}

// Keeps the progress calls in order so that a test can compare the percentages; view decides what
// HasView answers.
class RecordingUi : public IUserInterface
{
public:
    bool view = true;
    std::vector<std::pair<unsigned, float>> shown;
    bool HasView() override { return view; }
    void ShowProgressStatus(unsigned id, float percent) override
    {
        shown.emplace_back(id, percent);
    }
};

// Registers a user interface for one scope. The destructor also runs when an assert leaves the
// test early, so later tests do not meet a dangling pointer; it sets null and does not bring back
// a former interface.
class UiGuard
{
public:
    explicit UiGuard(IUserInterface* ui) { SetUserInterface(ui); }
    ~UiGuard() { SetUserInterface(nullptr); }
};

TEST(DisplaySampleTable, ProgressOfLargeBatches)
{
    struct Case
    {
        std::uint32_t count;
        bool view;
        std::vector<float> percents;
    };
    // Progress is shown at index 0 and then every 8096 samples, cut to whole percent: 8096 of
    // 20000 is 40.48 and shows as 40, 16192 shows as 80. A batch of exactly 8096 shows nothing,
    // while 8097 shows 0 and then 99. Without a view nothing is shown at any size.
    const std::vector<Case> cases = {
        {20000, true, {0, 40, 80}},
        {8096, true, {}},
        {8097, true, {0, 99}},
        {20000, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        RecordingUi ui;
        ui.view = c.view;
        // Declared after ui, so that destruction in reverse order clears the registration before
        // ui is gone.
        UiGuard guard(&ui);
        std::vector<SingleValueRecord> batch(c.count);
        for (std::uint32_t i = 0; i < c.count; ++i)
            batch[i] = {12, i, static_cast<std::uint16_t>(i % 5), 1.0f};
        CDisplaySampleTable t;
        t.FeedSamples(c.count, batch.data());
        std::vector<float> percents;
        for (const auto& [id, percent] : ui.shown)
        {
            EXPECT_EQ(id, CDisplaySampleTable::kFeedProgressStringId);
            percents.push_back(percent);
        }
        EXPECT_EQ(percents, c.percents);
    }
    EXPECT_EQ(res::LoadString(CDisplaySampleTable::kFeedProgressStringId), "Lade Einstellungen");
}

TEST(DisplaySampleTable, ClearRowsAndRemoveAll)
{
    CDisplaySampleTable t;
    const std::vector<SingleValueRecord> batch = {{12, 1, A, 1}, {12, 2, A, 2}, {12, 3, B, 3}};
    // The two A samples close one row; B arrives after that and becomes a late channel.
    t.FeedSamples(3, batch.data());
    ASSERT_EQ(t.GetRowCount(), 1u);
    // Clearing the rows forgets the channels too but keeps the count of fed samples; RemoveAll
    // below resets that count as well.
    EXPECT_EQ(t.ClearRows(), 1);
    EXPECT_EQ(t.GetRowCount(), 0u);
    EXPECT_EQ(t.GetChannelCount(), 0);
    EXPECT_EQ(t.FindColumn(A), -1);
    EXPECT_EQ(t.GetSlotState(0), kSlotNeverSeen);
    EXPECT_EQ(t.GetColumnMin(0), 0.0f);
    EXPECT_EQ(t.GetSamplesFed(), 3u);
    // Ids start over in the order they now appear.
    Add(t, {{B, 5, 1}, {A, 6, 2}});
    EXPECT_EQ(t.FindColumn(B), 0);
    EXPECT_EQ(t.FindColumn(A), 1);
    EXPECT_EQ(t.RemoveAll(), 1);
    EXPECT_EQ(t.GetSamplesFed(), 0u);
    EXPECT_EQ(t.GetChannelCount(), 0);
}

} // namespace
