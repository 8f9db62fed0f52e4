#include "intake/RecordQueue.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A record whose every byte is its number, so a popped record shows which one it is.
std::vector<unsigned char> Numbered(int n, size_t size = 8)
{
    return std::vector<unsigned char>(size, (unsigned char)n);
}

int PopNumber(CRecordQueue& q, uint32_t* length = nullptr)
{
    const unsigned char* bytes = nullptr;
    uint32_t len = 0;
    if (!q.Pop(bytes, len))
        return -1;
    if (length)
        *length = len;
    return bytes[0];
}
} // namespace

TEST(RecordQueue, InitRefusesEmptyStorage)
{
    CRecordQueue q;
    EXPECT_FALSE(q.Init(0, 30));
    EXPECT_FALSE(q.Init(2097380, 0));
    EXPECT_EQ(q.Push(Numbered(1).data(), 8), -1);
    EXPECT_TRUE(q.Init(16, 2));
    EXPECT_EQ(q.Count(), 0u);
}

TEST(RecordQueue, ThirtyOnePushesLoseTheFirst)
{
    CRecordQueue q;
    ASSERT_TRUE(q.Init(2097380, 30));
    for (int i = 1; i <= 31; ++i)
        q.Push(Numbered(i).data(), 8);
    EXPECT_EQ(q.Count(), 30u);
    for (int i = 2; i <= 31; ++i)
        EXPECT_EQ(PopNumber(q), i);
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(PopNumber(q), -1);
}

TEST(RecordQueue, WrapKeepsArrivalOrderAndLengths)
{
    CRecordQueue q;
    ASSERT_TRUE(q.Init(16, 4));
    // Move writeIndex to 3, then push across the end of the slot table with records waiting.
    for (int i = 0; i < 3; ++i)
        q.Push(Numbered(90).data(), 8);
    for (int i = 0; i < 3; ++i)
        PopNumber(q);
    std::vector<int> slots;
    for (int i = 1; i <= 3; ++i)
        slots.push_back(q.Push(Numbered(i, size_t(i + 4)).data(), uint32_t(i + 4)));
    EXPECT_EQ(slots, (std::vector<int>{3, 0, 1}));
    for (int i = 1; i <= 3; ++i)
    {
        uint32_t length = 0;
        EXPECT_EQ(PopNumber(q, &length), i);
        EXPECT_EQ(length, uint32_t(i + 4));
    }
}

TEST(RecordQueue, RecordLongerThanASlotIsDroppedWhole)
{
    CRecordQueue q;
    ASSERT_TRUE(q.Init(16, 4));
    q.Push(Numbered(1).data(), 8);
    EXPECT_EQ(q.Push(Numbered(2, 17).data(), 17), -1);
    EXPECT_EQ(q.Push(Numbered(3).data(), 0), -1);
    EXPECT_EQ(q.Push(nullptr, 8), -1);
    EXPECT_EQ(q.Count(), 1u);
    EXPECT_EQ(q.Push(Numbered(4, 16).data(), 16), 1);
    EXPECT_EQ(PopNumber(q), 1);
    EXPECT_EQ(PopNumber(q), 4);
}
