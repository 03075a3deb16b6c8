#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LogFixture.h"

using namespace logfixture;

namespace
{
void PrepareSamples(CFileStruct_DataHeader& h)
{
    h.SetSampleType(kTypeSingleValue);
    h.SetSampleSize(SingleValueRecord::kSize);
}
} // namespace

TEST(DataHeader, CommentKeepsOldTextForEmptyAndCutsAt200)
{
    CFileStruct_DataHeader h;
    h.SetComment(u"erste");
    h.SetComment(u"");
    EXPECT_EQ(h.Comment(), u"erste");
    h.SetComment(std::u16string(250, u'k'));
    EXPECT_EQ(h.Comment(), std::u16string(200, u'k'));
}

TEST(DataHeader, SetAndAppendSamples)
{
    CFileStruct_DataHeader h;
    const auto a = MakeSamples(20, 1, 3);
    EXPECT_EQ(h.SetSamples(5, a.data(), 0), 0); // no sample size yet
    EXPECT_EQ(h.AppendSamples(a.data(), 5, 0), 0);
    PrepareSamples(h);
    EXPECT_EQ(h.SetSamples(0, nullptr, 0), 0);
    ASSERT_EQ(h.SetSamples(5, a.data(), 5), 1);
    EXPECT_EQ(h.SampleCount(), 5u);
    EXPECT_EQ(h.Capacity(), 10u);
    // A slot between count and capacity is a zeroed slot; at the capacity there is none.
    ASSERT_NE(h.GetSample(9), nullptr);
    EXPECT_EQ(filestruct::LoadU16(h.GetSample(9)), 0);
    EXPECT_EQ(h.GetSample(10), nullptr);

    // 10 more with room for 5: reallocated to count + 10 + reserve.
    ASSERT_EQ(h.AppendSamples(a.data() + 5 * 12, 10, 7), 1);
    EXPECT_EQ(h.SampleCount(), 15u);
    EXPECT_EQ(h.Capacity(), 5u + 10u + 7u);
    // 5 more fit in place.
    ASSERT_EQ(h.AppendSamples(a.data() + 15 * 12, 5, 100), 1);
    EXPECT_EQ(h.Capacity(), 22u);
    EXPECT_EQ(h.SampleCount(), 20u);
    for (std::uint32_t i = 0; i < 20; ++i)
    {
        SingleValueRecord r;
        ASSERT_EQ(h.GetSampleRecord(i, &r), 1);
        EXPECT_EQ(r.time, i * 7);
    }
    WordArray ids;
    h.CollectParameterIds(&ids);
    EXPECT_EQ(ids, (WordArray{1, 2, 3}));

    // Growing without a source zeroes the new slots and keeps the count.
    ASSERT_EQ(h.AppendSamples(nullptr, 10, 0), 1);
    EXPECT_EQ(h.SampleCount(), 20u);
    EXPECT_EQ(h.Capacity(), 30u);
    // Replacing within the capacity reuses the array.
    ASSERT_EQ(h.SetSamples(2, a.data() + 12, 0), 1);
    EXPECT_EQ(h.Capacity(), 30u);
    ids.clear();
    h.CollectParameterIds(&ids);
    EXPECT_EQ(ids, (WordArray{2, 3}));
    ASSERT_EQ(h.ClearSamples(), 1);
    EXPECT_EQ(h.Capacity(), 0u);
    EXPECT_FALSE(h.HasParameterId(2));
}

// A list rebuilt on every pass empties itself without giving up an array that is large enough,
// and makes one of the asked size otherwise.
TEST(DataHeader, EmptyingKeepsAnArrayWithRoomAndMakesOneOtherwise)
{
    const auto a = MakeSamples(8, 1, 3);
    const struct
    {
        std::uint32_t held; // samples before (0: no array)
        std::uint32_t room;
        bool sameArray;
        std::uint32_t capacity;
    } cases[] = {
        {8, 5, true, 8},  {8, 8, true, 8}, {8, 0, true, 8},
        {8, 9, false, 9}, {0, 3, false, 3}, {0, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.held << " held, room " << c.room);
        CFileStruct_DataHeader h;
        PrepareSamples(h);
        if (c.held)
        {
            ASSERT_EQ(h.SetSamples(c.held, a.data(), 0), 1);
        }
        const std::uint8_t* before = h.GetSample(0);
        EXPECT_EQ(h.EmptySamplesKeepingRoom(c.room), 1);
        EXPECT_EQ(h.SampleCount(), 0u);
        EXPECT_EQ(h.Capacity(), c.capacity);
        if (c.sameArray)
        {
            EXPECT_EQ(h.GetSample(0), before);
        }
        // The emptied list takes new samples from its start.
        ASSERT_EQ(h.AppendSamples(a.data() + 12, 2, 0), 1);
        SingleValueRecord r;
        ASSERT_EQ(h.GetSampleRecord(0, &r), 1);
        EXPECT_EQ(r.time, 7u);
        EXPECT_EQ(h.SampleCount(), 2u);
    }
}

TEST(DataHeader, AppendReportsWhatTheStoreReturned)
{
    CFileStruct_DataHeader h;
    PrepareSamples(h);
    // Nothing to append.
    EXPECT_EQ(h.AppendSamples(nullptr, 0, 0), 1);
    // A first append that cannot be stored (more than a 32-bit capacity) fails.
    EXPECT_EQ(h.AppendSamples(nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu), 0);
    EXPECT_EQ(h.Capacity(), 0u);
    const auto a = MakeSamples(3, 1, 1);
    EXPECT_EQ(h.AppendSamples(a.data(), 3, 0), 1);
    EXPECT_EQ(h.SampleCount(), 3u);
}

TEST(DataHeader, IdMapNeedsSingleValueSamples)
{
    CFileStruct_DataHeader h;
    h.SetSampleSize(12);
    const auto a = MakeSamples(4, 9, 1);
    ASSERT_EQ(h.SetSamples(4, a.data(), 0), 1);
    EXPECT_EQ(h.CountSamplesPerParameter(0), 0); // type is not 23
    EXPECT_FALSE(h.HasParameterId(9));
    h.SetSampleType(kTypeSingleValue);
    EXPECT_EQ(h.CountSamplesPerParameter(0), 1);
    EXPECT_TRUE(h.HasParameterId(9));
}

TEST(DataHeader, LockIsReentrant)
{
    CFileStruct_DataHeader h;
    PrepareSamples(h);
    ASSERT_EQ(h.Lock(), 1);
    ASSERT_EQ(h.Lock(), 1);
    const auto a = MakeSamples(2, 1, 1);
    EXPECT_EQ(h.SetSamples(2, a.data(), 0), 1); // takes the lock again inside
    h.Unlock();
    h.Unlock();
}

// The recording thread appends while another thread reads under the lock: reads see whole
// samples up to the count and never a moving array.
TEST(DataHeader, AppendAndLockedReadAreRaceFree)
{
    CFileStruct_DataHeader h;
    PrepareSamples(h);
    constexpr std::uint32_t kBatches = 400;
    constexpr std::uint32_t kBatch = 50;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread reader(
        [&]
        {
            std::uint32_t seen = 0;
            while (!done.load() || seen < kBatches * kBatch)
            {
                if (!h.Lock())
                {
                    ++failures;
                    break;
                }
                const std::uint32_t count = h.SampleCount();
                for (std::uint32_t i = seen; i < count; ++i)
                {
                    SingleValueRecord r;
                    if (!h.GetSampleRecord(i, &r) || r.time != i * 7 || r.size != 12)
                        ++failures;
                }
                if (count && !h.HasParameterId(static_cast<std::uint16_t>(1)))
                    ++failures;
                seen = count;
                h.Unlock();
                std::this_thread::yield();
            }
        });
    const auto all = MakeSamples(kBatches * kBatch, 1, 5);
    for (std::uint32_t b = 0; b < kBatches; ++b)
    {
        // A small reserve so that both the in-place and the growing path run often.
        ASSERT_EQ(h.AppendSamples(all.data() + static_cast<std::size_t>(b) * kBatch * 12, kBatch,
                                  (b % 3) * kBatch),
                  1);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(h.SampleCount(), kBatches * kBatch);
}
