#include "intake/RecordQueue.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// A record that carries its number in its first four bytes and then bytes derived from it, so a popped
// record shows which one it is and whether it came out whole.
std::vector<unsigned char> Numbered(uint32_t n, size_t size)
{
    std::vector<unsigned char> r(size);
    for (size_t i = 0; i < size; ++i)
        r[i] = (unsigned char)(n * 31 + i * 7);
    std::memcpy(r.data(), &n, std::min<size_t>(4, size));
    return r;
}

struct Popped
{
    uint32_t number = 0;
    uint32_t length = 0;
    uint32_t flags = 0;
    bool whole = false;
};

bool PopOne(CRecordQueue& q, Popped& out)
{
    const unsigned char* bytes = nullptr;
    if (!q.Pop(bytes, out.length, &out.flags))
        return false;
    out.number = 0;
    std::memcpy(&out.number, bytes, std::min<size_t>(4, out.length));
    const std::vector<unsigned char> expected = Numbered(out.number, out.length);
    out.whole = std::memcmp(bytes, expected.data(), out.length) == 0;
    return true;
}

constexpr uint32_t Slot = 2097380;
} // namespace

TEST(RecordQueue, InitRefusesEmptyStorage)
{
    CRecordQueue q;
    EXPECT_FALSE(q.Init(0, 30));
    EXPECT_FALSE(q.Init(Slot, 0));
    EXPECT_FALSE(q.Push(Numbered(1, 8).data(), 8));
    EXPECT_EQ(q.Lost(), 0u) << "nothing was refused for want of room";
    EXPECT_TRUE(q.Init(16, 2));
    EXPECT_EQ(q.Count(), 0u);
}

// Where 30 fixed slots held 30 records, the same bytes hold every record of a long burst.
TEST(RecordQueue, ABurstOfSmallRecordsWaitsWhole)
{
    CRecordQueue q;
    ASSERT_TRUE(q.Init(Slot, 30));
    EXPECT_EQ(q.Capacity(), uint64_t(Slot + 16) * 30) << "the slots' bytes and their table, no more";
    constexpr uint32_t Burst = 1900; // side-scan pings of 32 KB
    for (uint32_t i = 0; i < Burst; ++i)
        ASSERT_TRUE(q.Push(Numbered(i, 32372).data(), 32372, i & 1));
    EXPECT_EQ(q.Count(), Burst);
    EXPECT_EQ(q.Lost(), 0u);
    Popped p;
    for (uint32_t i = 0; i < Burst; ++i)
    {
        ASSERT_TRUE(PopOne(q, p));
        ASSERT_EQ(p.number, i);
        ASSERT_TRUE(p.whole) << i;
        ASSERT_EQ(p.flags, i & 1);
    }
    EXPECT_FALSE(PopOne(q, p));
}

// The old guarantee holds for the largest records: 30 wait; the 31st takes the place of the first.
TEST(RecordQueue, FullQueueLetsTheNewestTakeTheOldestsPlaceAndCountsIt)
{
    CRecordQueue q;
    ASSERT_TRUE(q.Init(Slot, 30));
    for (uint32_t i = 1; i <= 30; ++i)
        ASSERT_TRUE(q.Push(Numbered(i, Slot).data(), Slot));
    EXPECT_EQ(q.Count(), 30u);
    EXPECT_EQ(q.Lost(), 0u);
    for (uint32_t i = 31; i <= 33; ++i)
        ASSERT_TRUE(q.Push(Numbered(i, Slot).data(), Slot));
    EXPECT_EQ(q.Count(), 30u);
    EXPECT_EQ(q.Lost(), 3u);
    // A small record into the full ring costs the oldest large one.
    ASSERT_TRUE(q.Push(Numbered(34, 100).data(), 100));
    EXPECT_EQ(q.Lost(), 4u);
    Popped p;
    for (uint32_t i = 5; i <= 34; ++i)
    {
        ASSERT_TRUE(PopOne(q, p));
        EXPECT_EQ(p.number, i);
        EXPECT_TRUE(p.whole) << i;
    }
    EXPECT_FALSE(PopOne(q, p));
}

TEST(RecordQueue, RecordLongerThanASlotIsDroppedWholeAndCounted)
{
    CRecordQueue q;
    ASSERT_TRUE(q.Init(16, 4));
    ASSERT_TRUE(q.Push(Numbered(1, 8).data(), 8));
    EXPECT_FALSE(q.Push(Numbered(2, 17).data(), 17));
    EXPECT_EQ(q.Lost(), 1u);
    EXPECT_FALSE(q.Push(Numbered(3, 8).data(), 0));
    EXPECT_FALSE(q.Push(nullptr, 8));
    EXPECT_EQ(q.Lost(), 1u) << "an empty call is no record";
    EXPECT_TRUE(q.Push(Numbered(4, 16).data(), 16));
    Popped p;
    ASSERT_TRUE(PopOne(q, p));
    EXPECT_EQ(p.number, 1u);
    ASSERT_TRUE(PopOne(q, p));
    EXPECT_EQ(p.number, 4u);
    EXPECT_EQ(p.length, 16u);
}

// Records of every size pushed and popped in a random rhythm around the end of the ring: they come out
// whole, in order, with their lengths and flags; none is lost while the waiting records leave room for
// the largest one; and every record pushed is popped, waiting or counted lost.
TEST(RecordQueue, RandomSizesAcrossTheWrapComeOutWholeAndInOrder)
{
    constexpr uint32_t SlotBytes = 64, Slots = 8;
    CRecordQueue q;
    ASSERT_TRUE(q.Init(SlotBytes, Slots));
    std::mt19937 rng(11);
    std::deque<uint32_t> waiting; // numbers, oldest first
    std::deque<uint64_t> entryBytes;
    uint64_t waitingBytes = 0;
    uint32_t next = 0;
    uint64_t pushed = 0, popped = 0;
    const uint64_t largestEntry = 8 + SlotBytes;
    for (int step = 0; step < 20000; ++step)
    {
        if (rng() % 100 < 55)
        {
            const uint32_t length = 4 + rng() % (SlotBytes - 3);
            const uint64_t lostBefore = q.Lost();
            const uint64_t entry = 8 + ((length + 7) & ~7u);
            const bool roomy = waitingBytes + entry + largestEntry <= q.Capacity();
            ASSERT_TRUE(q.Push(Numbered(next, length).data(), length, next * 3));
            ++pushed;
            // The queue drops its oldest when it must; the reference follows it.
            const uint64_t dropped = q.Lost() - lostBefore;
            if (roomy)
            {
                ASSERT_EQ(dropped, 0u) << "lost with room left, step " << step;
            }
            for (uint64_t d = 0; d < dropped; ++d)
            {
                waitingBytes -= entryBytes.front();
                waiting.pop_front();
                entryBytes.pop_front();
            }
            waiting.push_back(next++);
            entryBytes.push_back(entry);
            waitingBytes += entry;
        }
        else
        {
            Popped p;
            const bool got = PopOne(q, p);
            ASSERT_EQ(got, !waiting.empty());
            if (!got)
                continue;
            ++popped;
            ASSERT_EQ(p.number, waiting.front()) << "step " << step;
            ASSERT_TRUE(p.whole);
            ASSERT_EQ(p.flags, p.number * 3);
            waitingBytes -= entryBytes.front();
            waiting.pop_front();
            entryBytes.pop_front();
        }
        ASSERT_EQ(q.Count(), waiting.size());
    }
    EXPECT_GT(q.Lost(), 0u) << "the rhythm should have filled the ring now and then";
    EXPECT_EQ(pushed, popped + q.Lost() + q.Count());
}
