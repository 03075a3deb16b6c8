/*
 * Checks the parts of the port table that need no serial device: its starting state, its answers
 * to bad port numbers and a missing list, the try-lock, and two free helper functions. Each test
 * builds its own table or list, so nothing carries over between tests. The lock is observed
 * through BusyCount, which reads 1 while a hold is active and 0 after Unlock.
 */
#include "device/PortTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

TEST(PortTableTest, FreshTableKnowsNoPort)
{
    CPortTable table;
    ASSERT_EQ(table.notFoundList.size(), 255u);
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(table.notFoundList[static_cast<std::size_t>(i)], i + 1);
    EXPECT_TRUE(table.silentList.empty());
    EXPECT_TRUE(table.sendingList.empty());
    EXPECT_TRUE(table.inUseList.empty());
    EXPECT_EQ(table.BusyCount(), 0);
    for (std::int16_t s : table.states)
        EXPECT_EQ(s, 0);
}

TEST(PortTableTest, ProbeOutsideThePortRangeIsInvalid)
{
    CPortTable table;
    // 0 and 256 are the direct neighbours of the valid range 1 to 255. The answer is -1, not the 0
    // of a valid port that could not be opened.
    for (int n : {0, 256, -1, 1000})
        EXPECT_EQ(table.ProbePort(n), -1) << n;
    EXPECT_EQ(table.notFoundList.size(), 255u);
}

TEST(PortTableTest, ScanWithoutListFailsAndRangeIsClamped)
{
    CPortTable table;
    ASSERT_EQ(table.TryLock(), 1);
    EXPECT_EQ(table.ScanPortList(nullptr), 0);
    table.scanMin = 0;
    table.scanMax = 300;
    // The list has no ports in it, yet the scan still succeeds and writes the clamped limits back
    // into the table: 0 becomes 1 and 300 becomes 255.
    WordArray empty;
    EXPECT_EQ(table.ScanPortList(&empty), 1);
    EXPECT_EQ(table.scanMin, 1);
    EXPECT_EQ(table.scanMax, 255);
    table.Unlock();
}

TEST(PortTableTest, TryLockRefusesWhileHeldAndAfterwardsGrants)
{
    CPortTable table;
    ASSERT_EQ(table.TryLock(), 1);
    EXPECT_EQ(table.BusyCount(), 1);
    // Also the holding thread gets no second hold.
    EXPECT_EQ(table.TryLock(), 0);
    // Starts at -1 so that the 0 checked below can only come from the thread's own TryLock. The
    // join puts that write before the read.
    int fromOther = -1;
    std::thread([&] { fromOther = table.TryLock(); }).join();
    EXPECT_EQ(fromOther, 0);
    table.Unlock();
    EXPECT_EQ(table.BusyCount(), 0);
    std::thread(
        [&]
        {
            fromOther = table.TryLock();
            if (fromOther)
                table.Unlock();
        })
        .join();
    EXPECT_EQ(fromOther, 1);
}

TEST(PortTableTest, TryLockGrantsOneHolderAtATime)
{
    CPortTable table;
    std::atomic<int> holders{0};
    std::atomic<int> most{0};
    std::atomic<int> grants{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    // A refused try uses up its round instead of waiting, so the number of grants
                    // differs from run to run and is only checked to be above zero.
                    if (!table.TryLock())
                        continue;
                    // Raised after the grant and lowered before Unlock, so two holders at once
                    // would bring this to 2.
                    const int now = ++holders;
                    most.store(std::max(most.load(), now));
                    table.notFoundList.push_back(1); // touched only under the lock
                    table.notFoundList.pop_back();
                    --holders;
                    ++grants;
                    table.Unlock();
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_GT(grants.load(), 0);
    EXPECT_EQ(table.BusyCount(), 0);
}

TEST(PortTableTest, FoldParameterKindJoinsTheTemperatures)
{
    // Kinds 10, 12 and 17 fold into 5. The other kinds listed, zero and a negative one included,
    // come back unchanged.
    const struct
    {
        int kind;
        int folded;
    } cases[] = {{5, 5},   {10, 5}, {12, 5}, {17, 5}, {9, 9},
                 {18, 18}, {2, 2},  {0, 0},  {8, 8},  {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FoldParameterKind(c.kind), c.folded) << c.kind;
}

TEST(PortTableTest, RemoveFirstWordTakesOneOccurrence)
{
    WordArray list{3, 5, 3};
    EXPECT_EQ(RemoveFirstWord(list, 3), 1);
    EXPECT_EQ(list, (WordArray{5, 3}));
    EXPECT_EQ(RemoveFirstWord(list, 9), 0);
    EXPECT_EQ(list, (WordArray{5, 3}));
}

} // namespace
