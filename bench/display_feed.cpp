// Feeding the display: one hour of 12 devices (7 values per frame, a frame every 14.4 ms or so,
// about 21 million samples merged in time order) into the display sample table with 20
// subscribed channel caches, then refresh ticks of about 2 new rows each, early in the log and
// at its end. Prints the feed time, the tick times and the bytes per stored value.
#include "display/DisplaySampleTable.h"
#include "logdata/FileStructRenderDetail.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr int kDevices = 12;
constexpr int kValuesPerFrame = 7;
constexpr double kHourMs = 3600.0 * 1000.0;

// The merged stream of the devices, produced in pieces as the recording would append them.
class Stream
{
public:
    Stream()
    {
        for (int d = 0; d < kDevices; ++d)
        {
            m_next[d] = 1.0 + d * 1.3;
            m_period[d] = 14.2 + 0.04 * d; // devices drift against each other
            for (int k = 0; k < kValuesPerFrame; ++k)
                m_value[d][k] = 10.0f * static_cast<float>(k + 1);
        }
    }

    // Appends the frames of the next count frames (7 samples each) to out.
    void NextFrames(std::size_t frames, std::vector<SingleValueRecord>& out)
    {
        for (std::size_t f = 0; f < frames; ++f)
        {
            int d = 0;
            for (int i = 1; i < kDevices; ++i)
            {
                if (m_next[i] < m_next[d])
                    d = i;
            }
            const auto time = static_cast<std::uint32_t>(m_next[d]);
            for (int k = 0; k < kValuesPerFrame; ++k)
            {
                // A bounded walk, so that the column ranges settle early.
                m_seed = m_seed * 1664525u + 1013904223u;
                float& v = m_value[d][k];
                v += static_cast<float>(static_cast<int>(m_seed >> 24) - 128) / 256.0f;
                v = std::clamp(v, 5.0f, 95.0f);
                out.push_back({SingleValueRecord::kSize, time,
                               static_cast<std::uint16_t>(0x100 * (d + 1) + k),
                               k == 6 ? v / 20.0f : v}); // the last value is a voltage
            }
            m_next[d] += m_period[d];
        }
    }

    double Time() const { return *std::min_element(m_next, m_next + kDevices); }

private:
    double m_next[kDevices];
    double m_period[kDevices];
    float m_value[kDevices][kValuesPerFrame];
    std::uint32_t m_seed = 12345;
};

std::unique_ptr<CFileStruct_RenderDetailRecord> Detail(int i)
{
    auto d = std::make_unique<CFileStruct_RenderDetailRecord>();
    d->Range()->SetMin(0);
    d->Range()->SetMax(100);
    switch (i % 5)
    {
    case 0:
        d->SetConversionFlags(4);
        d->SetScaleFactor(1.5f);
        break;
    case 1:
        d->SetConversionFlags(2 | 0x8);
        d->ReMap()->SetInputMin(0);
        d->ReMap()->SetOutputMin(10);
        d->ReMap()->SetInputMax(100);
        d->ReMap()->SetOutputMax(50);
        break;
    case 2:
        d->SetConversionFlags(4 | 0x800);
        d->SetSmoothingCount(4);
        break;
    case 3:
        d->SetConversionFlags(1);
        break;
    default:
        d->SetConversionFlags(0x800000);
        d->SetCurveNumber(5);
        d->SetSmoothingCount(2);
        break;
    }
    return d;
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct TickFigures
{
    double medianUs = 0, maxUs = 0, rowsPerTick = 0;
};

TickFigures MeasureTicks(CDisplaySampleTable& table, Stream& stream, int ticks)
{
    std::vector<double> us;
    std::vector<SingleValueRecord> batch;
    const std::uint32_t rowsBefore = table.GetRowCount();
    for (int i = 0; i < ticks; ++i)
    {
        batch.clear();
        stream.NextFrames(2 * kDevices, batch); // about two rows of every channel
        const auto t0 = std::chrono::steady_clock::now();
        table.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
        us.push_back(Ms(std::chrono::steady_clock::now() - t0) * 1000.0);
    }
    std::sort(us.begin(), us.end());
    TickFigures f;
    f.medianUs = us[us.size() / 2];
    f.maxUs = us.back();
    f.rowsPerTick = static_cast<double>(table.GetRowCount() - rowsBefore) / ticks;
    return f;
}

} // namespace

int main()
{
    CDisplaySampleTable table;
    Stream stream;
    std::vector<SingleValueRecord> batch;

    // The first frames make the channels, then 20 controls subscribe.
    stream.NextFrames(4 * kDevices, batch);
    table.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
    std::vector<std::unique_ptr<CFileStruct_RenderDetailRecord>> details;
    int owners[20];
    int subscribed = 0;
    for (int i = 0; i < 20; ++i)
    {
        details.push_back(Detail(i));
        const int device = i % kDevices;
        const int value = (i % 5 == 4) ? 6 : i % 6;
        const auto id = static_cast<std::uint16_t>(0x100 * (device + 1) + value);
        if (table.SubscribeChannel(id, details.back().get(), &owners[i]) >= 0)
            ++subscribed;
    }

    // The rest of the hour, in pieces as a long log is fed; only the feeding is timed.
    double feedMs = 0;
    std::uint64_t samples = batch.size();
    bool earlyDone = false;
    TickFigures early;
    std::uint32_t earlyRows = 0;
    while (stream.Time() < kHourMs)
    {
        batch.clear();
        stream.NextFrames(1 << 16, batch);
        const auto t0 = std::chrono::steady_clock::now();
        table.FeedSamples(static_cast<std::uint32_t>(batch.size()), batch.data());
        feedMs += Ms(std::chrono::steady_clock::now() - t0);
        samples += batch.size();
        if (!earlyDone && stream.Time() > kHourMs / 10)
        {
            earlyDone = true;
            earlyRows = table.GetRowCount();
            early = MeasureTicks(table, stream, 500);
        }
    }
    const std::uint32_t rows = table.GetRowCount();
    const TickFigures late = MeasureTicks(table, stream, 500);

    std::uint64_t cacheBytes = 0, cacheValues = 0;
    for (int i = 0; i < table.GetChannelCacheSlots(); ++i)
    {
        if (const CChannelCache* c = table.GetChannelCache(i))
        {
            cacheBytes += c->m_values.capacity() * sizeof(float);
            cacheValues += c->m_values.size();
        }
    }
    std::printf("display feed: %llu samples, %d channels, %u rows, %d caches (%d subscriptions)\n",
                static_cast<unsigned long long>(samples), table.GetChannelCount(), rows,
                table.GetChannelCacheSlots(), subscribed);
    std::printf("  whole feed:          %.1f ms (goal < 1000 ms), %.1f M samples/s\n", feedMs,
                static_cast<double>(samples) / feedMs / 1000.0);
    std::printf("  tick at %7u rows: median %.1f us, max %.1f us, %.2f rows per tick\n", earlyRows,
                early.medianUs, early.maxUs, early.rowsPerTick);
    std::printf("  tick at %7u rows: median %.1f us, max %.1f us, %.2f rows per tick "
                "(goal < 100 us)\n",
                rows, late.medianUs, late.maxUs, late.rowsPerTick);
    std::printf("  columns: %.2f bytes per stored value (%llu values)\n",
                static_cast<double>(table.GetColumnBytes()) /
                    static_cast<double>(table.GetStoredValueCount()),
                static_cast<unsigned long long>(table.GetStoredValueCount()));
    std::printf("  caches:  %.2f bytes per stored value (%llu values)\n",
                cacheValues ? static_cast<double>(cacheBytes) / static_cast<double>(cacheValues)
                            : 0.0,
                static_cast<unsigned long long>(cacheValues));
    return 0;
}
