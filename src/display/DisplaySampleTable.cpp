/*
 * Gathers single samples into one column per channel and groups them into rows with a time. A
 * sample passes from FeedSamples or FeedSampleBytes through AddSample, which gives a new id its
 * column, to AddSampleToColumn, which fills the open row or closes it when a channel reports
 * again. m_slotStates tells which channels have a value in the open row, and m_openCount must
 * equal the number still waiting. m_rowCount counts closed rows only, so a column may be one value
 * longer. The feeding methods refresh the channel caches after new rows; AddSample and FlushRow do
 * not.
 */
#include "display/DisplaySampleTable.h"

#include <algorithm>
#include <cmath>

#include "app/UserInterface.h"
#include "logdata/FileStructBytes.h"

CDisplaySampleTable::CDisplaySampleTable()
{
    InitRowStore();
}

CDisplaySampleTable::~CDisplaySampleTable()
{
    // Must come first, because ClearRows still writes to m_columnOfId, which DestroyRowStore
    // frees.
    RemoveAll();
    DestroyRowStore();
}

void CDisplaySampleTable::InitRowStore()
{
    for (auto& c : m_columns)
        c.clear();
    m_columnMin.clear();
    m_columnMax.clear();
    m_rowTimes.clear();
    m_channelIds.clear();
    m_slotStates.fill(kSlotNeverSeen);
    m_channelTimes.fill(0);
    m_rowCount = 0;
    m_openCount = 0;
    // One entry for each possible 16-bit id, so lookups need no bounds check. An entry holds the
    // column number plus 1, and 0 means the id has no column.
    m_columnOfId.assign(0x10000, 0);
}

// Swapping with an empty vector gives the memory back, where clear would keep the capacity.
// Afterwards the id map is empty, so no sample may be added before InitRowStore has run again.
void CDisplaySampleTable::DestroyRowStore()
{
    for (auto& c : m_columns)
        std::vector<float>().swap(c);
    std::vector<float>().swap(m_columnMin);
    std::vector<float>().swap(m_columnMax);
    std::vector<std::uint32_t>().swap(m_rowTimes);
    std::vector<std::uint16_t>().swap(m_channelIds);
    std::vector<std::uint16_t>().swap(m_columnOfId);
    m_rowCount = 0;
    m_openCount = 0;
}

// ---- feeding ----

namespace
{

// This type and ByteSource offer the same indexing, so FeedAll can run one loop over records in
// memory and over packed bytes.
struct RecordSource
{
    const SingleValueRecord* p;
    SingleValueRecord operator[](std::uint32_t i) const { return p[i]; }
};

struct ByteSource
{
    const std::uint8_t* p;
    SingleValueRecord operator[](std::uint32_t i) const
    {
        // Records lie kSize bytes apart, with the time at offset 2, the id at 6 and the value at
        // 8. The first two bytes of a record are not used.
        const std::uint8_t* s = p + static_cast<std::size_t>(i) * SingleValueRecord::kSize;
        SingleValueRecord r;
        r.time = filestruct::LoadU32(s + 2);
        r.parameterId = filestruct::LoadU16(s + 6);
        r.value = filestruct::LoadF32(s + 8);
        return r;
    }
};

template <class Source>
void FeedAll(CDisplaySampleTable& table, std::uint32_t count, const Source& source)
{
    const bool progress = count > CDisplaySampleTable::kProgressStep;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (progress && i % CDisplaySampleTable::kProgressStep == 0)
        {
            IUserInterface& ui = GetUserInterface();
            if (ui.HasView())
            {
                // Widened to 64 bits because i * 100 would overflow 32 bits from sample 42,949,673
                // on.
                const auto percent = static_cast<std::uint64_t>(i) * 100u / count;
                ui.ShowProgressStatus(CDisplaySampleTable::kFeedProgressStringId,
                                      static_cast<float>(percent));
            }
        }
        const SingleValueRecord s = source[i];
        // A sample with this id gets no column, yet it still counts in m_samplesFed, which grows
        // by the whole batch.
        if (s.parameterId == CDisplaySampleTable::kSkippedParameterId)
            continue;
        table.AddSample(s.parameterId, s.value, s.time);
    }
}

} // namespace

int CDisplaySampleTable::FeedSamples(std::uint32_t count, const SingleValueRecord* samples)
{
    const std::uint32_t rowsBefore = m_rowCount;
    if (samples && count)
        FeedAll(*this, count, RecordSource{samples});
    m_samplesFed += count;
    // Caches hold closed rows only, so a batch that closed none needs no refresh. The old row
    // count is also the index of the first new row.
    if (m_rowCount > rowsBefore)
        RefreshChannelCaches(rowsBefore);
    return 1;
}

int CDisplaySampleTable::FeedSampleBytes(std::uint32_t count, const std::uint8_t* samples)
{
    const std::uint32_t rowsBefore = m_rowCount;
    if (samples && count)
        FeedAll(*this, count, ByteSource{samples});
    m_samplesFed += count;
    if (m_rowCount > rowsBefore)
        RefreshChannelCaches(rowsBefore);
    return 1;
}

void CDisplaySampleTable::MakeRoom(std::vector<float>& values, std::size_t size)
{
    // Grows by half plus 1024 at the least: a capacity of 2048 asked for 2049 becomes 4096.
    // Appending one value at a time therefore seldom reallocates.
    if (values.capacity() < size)
        values.reserve(std::max(size, values.capacity() + values.capacity() / 2 + 1024));
}

void CDisplaySampleTable::AppendToColumn(int column, float value)
{
    std::vector<float>& values = m_columns[static_cast<std::size_t>(column)];
    MakeRoom(values, values.size() + 1);
    values.push_back(value);
    float& lo = m_columnMin[static_cast<std::size_t>(column)];
    float& hi = m_columnMax[static_cast<std::size_t>(column)];
    // Keeps the minimum and maximum current without rescanning the column. This relies on finite
    // values, since NaN would fail both comparisons; the callers replace such values with 0 first.
    if (value < lo)
        lo = value;
    if (value > hi)
        hi = value;
}

int CDisplaySampleTable::AddSample(std::uint16_t parameterId, float value, std::uint32_t time)
{
    if (!std::isfinite(value))
        value = 0.0f;
    const std::uint16_t slot = m_columnOfId[parameterId];
    if (slot)
        return AddSampleToColumn(slot - 1, value, time);

    const std::size_t n = m_channelIds.size();
    // Once all columns are taken, a new id is dropped with 0. It gets no entry in the id map, so
    // its later samples end here too.
    if (n >= kMaxChannels)
        return 0;
    m_channelIds.push_back(parameterId);
    m_columnOfId[parameterId] = static_cast<std::uint16_t>(n + 1);
    std::vector<float>& column = m_columns[n];
    if (m_rowCount > 0)
    {
        // The first value back-fills every closed row; the channel is open in the open row.
        column.assign(m_rowCount, value);
        // With three closed rows, a first value of 7 gives the column 7, 7, 7. The open row still
        // waits for this channel, so it must be added to m_openCount.
        m_slotStates[n] = kSlotOpen;
        ++m_openCount;
    }
    else
    {
        // No row has been closed yet, so the value belongs to the open row itself and the channel
        // is not counted as waiting.
        column.assign(1, value);
        m_slotStates[n] = kSlotFilled;
    }
    m_columnMin.push_back(value);
    m_columnMax.push_back(value);
    m_channelTimes[n] = time;
    return 1;
}

int CDisplaySampleTable::AddSampleToColumn(int c, float value, std::uint32_t time)
{
    if (c < 0 || c >= GetChannelCount())
        return 0;
    if (!std::isfinite(value))
        value = 0.0f;
    const auto uc = static_cast<std::size_t>(c);
    m_channelTimes[uc] = time;

    // The normal case: the channel was still missing from the open row. The row isn't closed here
    // even if this was the last value; that happens at the next repeated sample or in FlushRow.
    if (m_slotStates[uc] == kSlotOpen)
    {
        AppendToColumn(c, value);
        m_slotStates[uc] = kSlotFilled;
        --m_openCount;
        return 1;
    }

    // From here on the channel already has a value in the open row, so this sample belongs to the
    // next one. With channels A and B, the order A, B, A closes the first row at the second A, and
    // that value starts the new row.
    const std::size_t n = m_channelIds.size();
    if (m_openCount == 0)
    {
        // Every channel has its value in the open row: close it normally.
        m_rowTimes.push_back(MeanChannelTime());
        ++m_rowCount;
        for (std::size_t i = 0; i < n; ++i)
        {
            m_slotStates[i] = kSlotOpen;
            m_channelTimes[i] = 0;
        }
        m_openCount = static_cast<int>(n);
        AppendToColumn(c, value);
        m_slotStates[uc] = kSlotFilled;
        --m_openCount;
        return 1;
    }

    // Some channel has not reported: the row is forced closed and the channels that missed it
    // repeat their value of the last closed row.
    AppendToColumn(c, value);
    // This column now holds a value for the closing row and one for the next. If A and B are
    // filled, C is open and A reports again, A ends up filled, B open, and C repeats its last
    // value and stays open, so m_openCount becomes 2.
    m_slotStates[uc] = kSlotFilledAhead;
    int open = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        switch (m_slotStates[i])
        {
        case kSlotFilled:
            m_slotStates[i] = kSlotOpen;
            ++open;
            break;
        case kSlotFilledAhead:
            m_slotStates[i] = kSlotFilled;
            break;
        case kSlotOpen:
        {
            std::vector<float>& column = m_columns[i];
            // An open channel always has every closed row, so the last one exists.
            const float last = m_rowCount > 0 ? column[m_rowCount - 1] : 0.0f;
            MakeRoom(column, column.size() + 1);
            // Appended without AppendToColumn, as a value repeated from the column is already
            // covered by its minimum and maximum.
            column.push_back(last);
            ++open;
            break;
        }
        default:
            break;
        }
    }
    m_openCount = open;
    ++m_rowCount;
    // A row closed by force takes the time of the sample that forced it, not the mean of the
    // channel times.
    m_rowTimes.push_back(time);
    return 1;
}

std::uint32_t CDisplaySampleTable::MeanChannelTime() const
{
    // Summed as integers: a single-precision sum loses milliseconds once times pass 2^24 ms
    // (about 4.7 hours).
    std::uint64_t sum = 0;
    std::uint32_t k = 0;
    const std::size_t n = m_channelIds.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // A time of 0 means the channel gave none and must not pull the mean down: 1000, 0 and
        // 1010 give 1005.
        if (m_channelTimes[i])
        {
            sum += m_channelTimes[i];
            ++k;
        }
    }
    return k ? static_cast<std::uint32_t>(sum / k) : 0;
}

// Closes a complete row without waiting for the next sample. It does nothing while a channel is
// missing, nor on a second call in a row, because the first one leaves every channel open.
int CDisplaySampleTable::FlushRow()
{
    const std::size_t n = m_channelIds.size();
    if (n == 0 || m_openCount != 0)
        return 1;
    std::uint32_t t = MeanChannelTime();
    // With no channel time to go by, the row is put 1 after the previous one, so 5000 is followed
    // by 5001 and not by 0.
    if (t == 0 && !m_rowTimes.empty() && m_rowTimes.back() != 0)
        t = m_rowTimes.back() + 1;
    m_rowTimes.push_back(t);
    ++m_rowCount;
    for (std::size_t i = 0; i < n; ++i)
    {
        m_slotStates[i] = kSlotOpen;
        m_channelTimes[i] = 0;
    }
    m_openCount = static_cast<int>(n);
    return 1;
}

int CDisplaySampleTable::ClearRows()
{
    for (std::size_t i = 0; i < m_channelIds.size(); ++i)
        m_columns[i].clear();
    // Resets only the ids in use instead of all 65,536 entries, so it has to run before
    // m_channelIds is cleared.
    for (const std::uint16_t id : m_channelIds)
        m_columnOfId[id] = 0;
    m_channelIds.clear();
    m_columnMin.clear();
    m_columnMax.clear();
    m_rowTimes.clear();
    m_rowCount = 0;
    m_slotStates.fill(kSlotNeverSeen);
    m_openCount = 0;
    return 1;
}

int CDisplaySampleTable::RemoveAll()
{
    // Series refer to caches by index, so they go first. Indexes handed out earlier mean nothing
    // after this.
    m_series.clear();
    m_caches.clear();
    ClearRows();
    for (auto& t : m_curveTables)
        t.reset();
    m_samplesFed = 0;
    return 1;
}

// ---- reading ----

std::uint32_t CDisplaySampleTable::GetRowTime(std::uint32_t row) const
{
    return row < m_rowCount && row < m_rowTimes.size() ? m_rowTimes[row] : kNoRowTime;
}

float CDisplaySampleTable::GetColumnMin(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < m_columnMin.size()
               ? m_columnMin[static_cast<std::size_t>(column)]
               : 0.0f;
}

float CDisplaySampleTable::GetColumnMax(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < m_columnMax.size()
               ? m_columnMax[static_cast<std::size_t>(column)]
               : 0.0f;
}

std::uint16_t CDisplaySampleTable::GetChannelId(int column) const
{
    return column >= 0 && column < GetChannelCount()
               ? m_channelIds[static_cast<std::size_t>(column)]
               : kSkippedParameterId;
}

int CDisplaySampleTable::FindColumn(std::uint16_t parameterId) const
{
    // The map's 0 for an unknown id turns into -1 here.
    return static_cast<int>(m_columnOfId[parameterId]) - 1;
}

const float* CDisplaySampleTable::GetColumnValues(int column, std::uint32_t* count) const
{
    if (column < 0 || column >= GetChannelCount())
    {
        if (count)
            *count = 0;
        return nullptr;
    }
    const std::vector<float>& c = m_columns[static_cast<std::size_t>(column)];
    // The count can be one more than the closed rows, as it includes a value of the open row. The
    // pointer holds only until the column grows.
    if (count)
        *count = static_cast<std::uint32_t>(c.size());
    return c.data();
}

ChannelSlotState CDisplaySampleTable::GetSlotState(int column) const
{
    // Checked against the fixed number of slots, not the channels in use; a column without a
    // channel still has the state it was reset to.
    return column >= 0 && column < kMaxChannels
               ? static_cast<ChannelSlotState>(m_slotStates[static_cast<std::size_t>(column)])
               : kSlotNeverSeen;
}

std::uint32_t CDisplaySampleTable::GetChannelTime(int column) const
{
    return column >= 0 && column < kMaxChannels ? m_channelTimes[static_cast<std::size_t>(column)]
                                                : 0;
}

std::uint64_t CDisplaySampleTable::GetColumnBytes() const
{
    std::uint64_t bytes = 0;
    // Counts the reserved memory, not the values in use, so it is often larger than
    // GetStoredValueCount times four.
    for (std::size_t i = 0; i < m_channelIds.size(); ++i)
        bytes += m_columns[i].capacity() * sizeof(float);
    return bytes;
}

std::uint64_t CDisplaySampleTable::GetStoredValueCount() const
{
    std::uint64_t values = 0;
    // Includes back-filled and repeated values and those of the open row, so it can differ from
    // the number of samples fed.
    for (std::size_t i = 0; i < m_channelIds.size(); ++i)
        values += m_columns[i].size();
    return values;
}
