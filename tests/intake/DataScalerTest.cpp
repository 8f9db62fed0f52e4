/*
 * Checks how CDataScaler brings pings with different exponents to one scale: samples are
 * multiplied by 2 to the power of reference minus exponent. The reference drops at once to a
 * smaller exponent but rises only through a check made every 102 pings. Since it is kept between
 * calls, each test starts its own scaler, and the order of pings matters.
 */
#include "intake/DataScaler.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Scales one value of 1024 at exponent e and returns what became of it (1024 x factor).
int ScaledPing(CDataScaler& s, int16_t e, int16_t value = 1024)
{
    int16_t v = value;
    s.Scale(e, &v, 1);
    return v;
}
} // namespace

TEST(DataScaler, ReferenceFollowsASmallerExponentAtOnce)
{
    CDataScaler s;
    s.SetEnabled(true);
    EXPECT_EQ(ScaledPing(s, 10), 1024);
    EXPECT_EQ(ScaledPing(s, 12), 256);
    // At exponent 12 the factor was 2^(10 - 12) = 1/4; 9 is below the reference, becomes it, and
    // gives a factor of 1.
    EXPECT_EQ(ScaledPing(s, 9), 1024);
    EXPECT_EQ(s.Reference(), 9);
}

TEST(DataScaler, ReferenceRisesOnlyAfterAWholeWindowWellAbove)
{
    struct Case
    {
        int rise;
        bool moves;
    };
    for (const Case c : {Case{6, true}, Case{5, true}, Case{4, false}})
    {
        SCOPED_TRACE(c.rise);
        CDataScaler s;
        s.SetEnabled(true);
        ScaledPing(s, 10);
        int pings = 1;
        // Within two check windows (102 pings each) the reference must have moved if it ever will.
        int firstFull = -1;
        for (; pings < 400; ++pings)
        {
            const int v = ScaledPing(s, int16_t(10 + c.rise));
            if (v == 1024 && firstFull < 0)
                firstFull = pings;
            if (firstFull < 0)
            {
                EXPECT_EQ(v, 1024 >> c.rise);
            }
        }
        if (c.moves)
        {
            EXPECT_GT(firstFull, 0);
            EXPECT_LE(firstFull, 2 * 102 + 1);
            EXPECT_EQ(s.Reference(), 10 + c.rise);
        }
        else
        {
            EXPECT_EQ(firstFull, -1);
            EXPECT_EQ(s.Reference(), 10);
        }
    }
}

TEST(DataScaler, CheckRunsEvery102ndPing)
{
    CDataScaler s;
    s.SetEnabled(true);
    for (int i = 0; i < 101; ++i)
        ScaledPing(s, 3);
    EXPECT_EQ(s.PingCounter(), 101);
    ScaledPing(s, 3);
    EXPECT_EQ(s.PingCounter(), 0);
    EXPECT_EQ(s.WindowMinimum(), 999999);
}

TEST(DataScaler, DisabledLeavesValuesAndTracksTheExponent)
{
    CDataScaler s;
    std::vector<int16_t> v{100, -100, 32767};
    s.Scale(7, v.data(), 3);
    EXPECT_EQ(v, (std::vector<int16_t>{100, -100, 32767}));
    s.Scale(12, v.data(), 3);
    EXPECT_EQ(s.Reference(), 12);
    // The reference followed 7 to 12 while scaling was off, so switching on brings no jump.
    s.SetEnabled(true);
    EXPECT_EQ(ScaledPing(s, 12), 1024);
}

TEST(DataScaler, ClipsAndTruncatesTowardZero)
{
    CDataScaler s;
    s.SetEnabled(true);
    std::vector<int16_t> v{-32768, 32767, 3, -3};
    s.Scale(0, v.data(), 4);
    EXPECT_EQ(v, (std::vector<int16_t>{-32767, 32767, 3, -3}));
    s.Scale(1, v.data(), 4); // factor 1/2
    // -32767 / 2 is -16383.5 and is cut to -16383, where an arithmetic shift would give -16384.
    EXPECT_EQ(v, (std::vector<int16_t>{-16383, 16383, 1, -1}));
}

TEST(DataScaler, ResetMakesTheNextPingTheReference)
{
    CDataScaler s;
    s.SetEnabled(true);
    ScaledPing(s, 2);
    EXPECT_EQ(ScaledPing(s, 8), 1024 >> 6);
    s.Reset();
    // No int16_t exponent reaches 999999, so the next ping is always the smaller one and is
    // adopted at once.
    EXPECT_EQ(s.Reference(), 999999);
    EXPECT_EQ(ScaledPing(s, 8), 1024);
    EXPECT_EQ(s.Reference(), 8);
}
