#include "gl/BathyProfile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double Rad = 0.017453292519943295;

// Travel times that put each beam at the given depth, for beams at the given angles from the vertical.
std::vector<float> TimesFor(const std::vector<double>& depths, const std::vector<double>& anglesDeg, double c)
{
    std::vector<float> t;
    for (size_t i = 0; i < depths.size(); ++i)
        t.push_back(float(2.0 * depths[i] / std::cos(anglesDeg[i] * Rad) / c));
    return t;
}

// Five beams 10 degrees apart: the swath angle is 40, the beams at 20, 10, 0, 10 and 20 degrees.
class FiveBeams : public ::testing::Test
{
protected:
    CBathyProfile profile;
    const std::vector<double> angles{20, 10, 0, 10, 20};
    void SetUp() override
    {
        profile.SetSoundSpeed(1500.0);
        profile.SetBeamSpacing(10.0);
    }
    bool Ping(const std::vector<double>& depths)
    {
        const auto t = TimesFor(depths, angles, 1500.0);
        return profile.ProcessPing(t.data(), unsigned(t.size()));
    }
};

TEST(BathyProfile, NoPingIsWorkedOutBeforeTheSonarDescribesItsBeamSpacing)
{
    CBathyProfile p;
    EXPECT_EQ(p.SoundSpeed(), 1490.0);
    EXPECT_FALSE(p.HasBeamSpacing());
    const float t = 0.04f;
    // Worked out with a spacing of its own guess, the ping would bend the seabed and set the depth axis.
    EXPECT_FALSE(p.ProcessPing(&t, 1));
    EXPECT_EQ(p.SoundingCount(), 0u);
    EXPECT_TRUE(p.FirstPing());
    EXPECT_EQ(p.DepthMin(), 13.0);
    EXPECT_EQ(p.DepthMax(), 45.0);
    p.SetBeamSpacing(0.0);
    EXPECT_FALSE(p.HasBeamSpacing()) << "a spacing of 0 is none";

    p.SetBeamSpacing(0.64377682);
    EXPECT_TRUE(p.HasBeamSpacing());
    ASSERT_TRUE(p.ProcessPing(&t, 1)); // one beam: swath angle 0, the beam straight down
    EXPECT_NEAR(p.Depth(0), 29.8, 1e-5);
    // Nothing to track across: the swath range comes from the untouched trackers.
    EXPECT_EQ(p.SwathMax(), 0.0 - 1000000.0);
    EXPECT_EQ(p.AcrossOffset(), 1000000.0);
    EXPECT_EQ(p.SoundingCount(), 1u);
}

TEST_F(FiveBeams, DepthsAndAcrossPositionsFollowTheBeamGeometry)
{
    ASSERT_TRUE(Ping({20, 21, 22, 23, 24}));
    const double depths[] = {20, 21, 22, 23, 24};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_NEAR(profile.Depth(i), depths[i], 1e-5) << i;
    // The positions step by the horizontal distances: beam 0 at 1000, then the real geometry.
    const double h[] = {20 * std::tan(20 * Rad), 21 * std::tan(10 * Rad), 0.0, 23 * std::tan(10 * Rad),
                        24 * std::tan(20 * Rad)};
    const double expected[] = {1000, 1000 + h[0] - h[1], 1000 + h[0], 1000 + h[0] + h[3], 1000 + h[0] + h[4]};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_NEAR(profile.Across(i), expected[i], 1e-4) << i;
    // Beam 0 is left out of the swath range.
    EXPECT_NEAR(profile.AcrossOffset(), expected[1], 1e-4);
    EXPECT_NEAR(profile.SwathMax(), expected[4] - expected[1], 1e-4);
    EXPECT_EQ(profile.SwathMin(), 0.0);
    EXPECT_NEAR(profile.PingShallowest(), 20.0, 1e-5);
    EXPECT_NEAR(profile.PingDeepest(), 24.0, 1e-5);
}

TEST_F(FiveBeams, ManyNarrowBeamsStillSpreadAcrossTheSwath)
{
    // 256 beams over 120 degrees at 12 m: neighbours lie 0.1 to 0.4 m apart on a flat seabed.
    profile.SetBeamSpacing(120.0 / 255.0);
    std::vector<double> depths(256, 12.0), a(256);
    for (int i = 0; i < 256; ++i)
        a[size_t(i)] = std::abs(60.0 - i * 120.0 / 255.0);
    const auto t = TimesFor(depths, a, 1500.0);
    ASSERT_TRUE(profile.ProcessPing(t.data(), 256));
    // The two beams either side of nadir lie at the same distance from it: the 0.1 m between them is
    // all the swath loses.
    EXPECT_NEAR(profile.Across(255) - profile.Across(0), 2 * 12 * std::tan(60 * Rad), 0.1);
    EXPECT_GT(profile.PlotX(101) - profile.PlotX(100), 0.001) << "neighbours 0.1 m apart stay apart";
    EXPECT_GT(profile.PlotX(201) - profile.PlotX(200), 0.001);
}

TEST_F(FiveBeams, TheDepthAxisStartsAtTheFirstPingAndThenFollowsSmoothly)
{
    EXPECT_TRUE(profile.FirstPing());
    EXPECT_EQ(profile.DepthMin(), 13.0);
    EXPECT_EQ(profile.DepthMax(), 45.0);
    ASSERT_TRUE(Ping({20, 21, 22, 23, 24}));
    EXPECT_FALSE(profile.FirstPing());
    const double min1 = profile.PingShallowest(), max1 = profile.PingDeepest();
    EXPECT_EQ(profile.DepthMin(), min1);
    EXPECT_EQ(profile.DepthMax(), max1);
    ASSERT_TRUE(Ping({20, 21, 22, 23, 24}));
    EXPECT_DOUBLE_EQ(profile.DepthMax(), 0.9 * max1 + 0.11 * max1);
    EXPECT_DOUBLE_EQ(profile.DepthMin(), 0.9 * min1 + 0.09 * min1);
    // A steady seabed settles from 0.9 of its shallowest to 1.1 of its deepest depth.
    for (int i = 0; i < 300; ++i)
        Ping({20, 21, 22, 23, 24});
    EXPECT_NEAR(profile.DepthMin(), 0.9 * min1, 1e-6);
    EXPECT_NEAR(profile.DepthMax(), 1.1 * max1, 1e-6);
}

TEST_F(FiveBeams, ColourSlotsStepByWholeMetresBelowTheShallowest)
{
    struct Case
    {
        std::vector<double> depths;
        std::vector<int> slots;
    } cases[] = {
        // 10.3 m from shallowest to deepest: 24 slots a metre.
        {{20, 21.5, 22.2, 29.5, 30.3}, {255, 231, 207, 39, 15}},
        // All equal: every sounding red, no division by zero.
        {{25, 25, 25, 25, 25}, {255, 255, 255, 255, 255}},
        // Less than a metre of relief: all in the shallowest metre.
        {{25, 25.3, 25.9, 25.2, 25.1}, {255, 255, 255, 255, 255}},
        // 1.5 m: 170 slots a metre.
        {{40, 41.2, 41.5, 40.2, 40}, {255, 85, 85, 255, 255}},
        // More than 256 m of relief: a step of 0, everything red.
        {{10, 300, 10, 20, 30}, {255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Ping(c.depths));
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_EQ(profile.ColourSlot(i), c.slots[i]) << "depth " << c.depths[i];
    }
    // 1.2 m: 213 slots a metre.
    ASSERT_TRUE(Ping({30, 30, 30, 31.2, 30}));
    EXPECT_EQ(profile.ColourSlot(3), 255 - 213);
}

TEST_F(FiveBeams, PlotScaling)
{
    ASSERT_TRUE(Ping({20, 21, 22, 23, 24}));
    profile.SeparateEqualRanges(); // nothing to part
    EXPECT_NEAR(profile.PlotY(profile.DepthMin()), 0.9, 1e-12);
    EXPECT_NEAR(profile.PlotY(profile.DepthMax()), 0.1, 1e-12);
    EXPECT_NEAR(profile.PlotY(22.0), 0.5, 1e-6);
    EXPECT_NEAR(profile.PlotX(1), 0.1, 1e-9);
    EXPECT_NEAR(profile.PlotX(4), 0.9, 1e-9);
    EXPECT_LT(profile.PlotX(0), 0.1) << "beam 0 lies outside the swath range it was left out of";
}

TEST(BathyProfile, AFlatPingsEqualRangesArePartedByATenth)
{
    // Two beams 10 degrees apart look 5 degrees either side: equal times, equal depths.
    CBathyProfile p;
    p.SetBeamSpacing(10.0);
    const float t[] = {0.04f, 0.04f};
    ASSERT_TRUE(p.ProcessPing(t, 2));
    EXPECT_EQ(p.DepthMin(), p.DepthMax());
    EXPECT_EQ(p.SwathMax(), p.SwathMin());
    p.SeparateEqualRanges();
    EXPECT_NEAR(p.DepthMax() - p.DepthMin(), 0.1, 1e-9);
    EXPECT_NEAR(p.SwathMax() - p.SwathMin(), 0.1, 1e-9);
    EXPECT_EQ(p.ColourSlot(0), 255);
    EXPECT_EQ(p.ColourSlot(1), 255);
}

TEST_F(FiveBeams, SoundSpeedAndSpacingOfZeroOrLessAreIgnored)
{
    for (double bad :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        profile.SetSoundSpeed(bad);
        profile.SetBeamSpacing(bad);
        EXPECT_EQ(profile.SoundSpeed(), 1500.0) << bad;
        EXPECT_EQ(profile.BeamSpacing(), 10.0) << bad;
    }
    profile.SetSoundSpeed(1480.5);
    EXPECT_EQ(profile.SoundSpeed(), 1480.5);
}

TEST_F(FiveBeams, BadPingsLeaveTheLastProfile)
{
    ASSERT_TRUE(Ping({20, 21, 22, 23, 24}));
    const double nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> bad = {
        {0.03f, float(nan), 0.03f}, {0.03f, -0.01f, 0.03f}, {float(inf), 0.03f}, {float(-inf)}};
    for (const auto& t : bad)
    {
        EXPECT_FALSE(profile.ProcessPing(t.data(), unsigned(t.size())));
        EXPECT_EQ(profile.SoundingCount(), 5u);
        EXPECT_NEAR(profile.Depth(4), 24.0, 1e-5);
    }
    EXPECT_FALSE(profile.ProcessPing(nullptr, 5));
    const float one = 0.02f;
    EXPECT_FALSE(profile.ProcessPing(&one, 0));
    EXPECT_EQ(profile.SoundingCount(), 5u);
    // A spacing so wide the beam angles overflow gives no finite depth either.
    profile.SetBeamSpacing(1e308);
    const auto t = TimesFor({20, 21, 22, 23, 24}, angles, 1500.0);
    EXPECT_FALSE(profile.ProcessPing(t.data(), 5));
    EXPECT_NEAR(profile.Depth(4), 24.0, 1e-5);
}

TEST(BathyProfile, APingOfMoreThan1024BeamsIsCutTo1024)
{
    CBathyProfile p;
    p.SetBeamSpacing(0.1);
    for (unsigned n : {1024u, 1025u, 4096u})
    {
        std::vector<float> t(n, 0.03f);
        ASSERT_TRUE(p.ProcessPing(t.data(), n));
        EXPECT_EQ(p.SoundingCount(), 1024u) << n;
    }
    std::vector<float> t(1024, 0.03f);
    // 2^32 - 1 beams claimed: only the first 1024 are read.
    EXPECT_TRUE(p.ProcessPing(t.data(), 0xFFFFFFFFu));
}

TEST(BathyProfile, TickLabelsCarryTheDecimalsTheirStepNeeds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double step;
        int decimals;
    } steps[] = {{2.0, 0},    {1.0, 0},   {0.999, 1}, {0.5, 1}, {0.1, 1}, {0.099, 2},
                 {0.0125, 2}, {0.001, 3}, {1e-6, 4},  {0.0, 0}, {nan, 0}, {-0.5, 1}};
    for (const auto& c : steps)
        EXPECT_EQ(TickDecimals(c.step), c.decimals) << c.step;

    char text[32];
    FormatTick(-0.04, 1, text, sizeof text);
    EXPECT_STREQ(text, "0.0") << "no minus zero";
    FormatTick(-0.06, 1, text, sizeof text);
    EXPECT_STREQ(text, "-0.1");
    FormatTick(12.0, 0, text, sizeof text);
    EXPECT_STREQ(text, "12");
}

TEST_F(FiveBeams, NeighbouringTickLabelsNeverReadTheSame)
{
    // Seabeds whose first ping sets the depth axis to its own extremes; the swath follows the beams.
    const std::vector<std::vector<double>> seabeds = {
        {9.8, 10.5, 11.9, 10.5, 9.8},  // 2.1 m: 0.26 m a tick, whole metres would repeat
        {10, 10.5, 11, 10.5, 10},      // 1 m
        {40, 40.02, 40.05, 40.02, 40}, // 5 cm
        {12, 30, 60, 30, 12},          // 48 m: whole metres as before
    };
    for (const auto& depths : seabeds)
    {
        CBathyProfile p;
        p.SetSoundSpeed(1500.0);
        p.SetBeamSpacing(10.0);
        const auto t = TimesFor(depths, angles, 1500.0);
        ASSERT_TRUE(p.ProcessPing(t.data(), 5));
        p.SeparateEqualRanges();
        char a[32], b[32];
        for (int i = 0; i < 8; ++i)
        {
            p.DepthTickLabel(i, a, sizeof a);
            p.DepthTickLabel(i + 1, b, sizeof b);
            EXPECT_STRNE(a, b) << "depth ticks " << i << " of " << depths[2];
            p.SwathTickLabel(i, a, sizeof a);
            p.SwathTickLabel(i + 1, b, sizeof b);
            EXPECT_STRNE(a, b) << "swath ticks " << i << " of " << depths[2];
        }
    }
    // 1.6 m of seabed, 0.2 m a tick (whole metres read -12, -11, -11, -11, -11, -11, -10 ...), bottom to
    // top, and its swath about the centre.
    ASSERT_TRUE(Ping({10, 10.8, 11.6, 10.8, 10}));
    std::vector<std::string> labels;
    char text[32];
    for (int i = 0; i <= 8; ++i)
    {
        profile.DepthTickLabel(i, text, sizeof text);
        labels.push_back(text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"-11.6", "-11.4", "-11.2", "-11.0", "-10.8", "-10.6", "-10.4",
                                                "-10.2", "-10.0"}));
    profile.SwathTickLabel(4, text, sizeof text);
    EXPECT_STREQ(text, "0.0");
}

TEST(BathyProfile, MarkerValuesSitOnTheirMarkersAndPartWhenTheyWouldTouch)
{
    const double h = 0.03;
    const struct
    {
        double shallowY, deepY;
        double shallowLabel, deepLabel;
    } cases[] = {
        {0.9, 0.1, 0.9 - 0.015, 0.1 - 0.015},                 // far apart: each centred on its marker
        {0.5, 0.5, 0.5 - 0.015 + 0.024, 0.5 - 0.015 - 0.024}, // a flat ping: one above, one below
        {0.52, 0.50, 0.51 - 0.015 + 0.024, 0.51 - 0.015 - 0.024},
    };
    for (const auto& c : cases)
    {
        double s = 0, d = 0;
        MarkerLabelHeights(c.shallowY, c.deepY, h, s, d);
        EXPECT_NEAR(s, c.shallowLabel, 1e-12) << c.shallowY;
        EXPECT_NEAR(d, c.deepLabel, 1e-12) << c.shallowY;
        EXPECT_GE(s - d, 1.6 * h - 1e-12);
    }
}

TEST(BathyProfile, DepthPaletteRamps)
{
    const auto p = BathyDepthPalette();
    auto rgb = [&](int i) { return std::vector<int>{p[size_t(i)].r, p[size_t(i)].g, p[size_t(i)].b}; };
    EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(1), (std::vector<int>{0, 0, 64}));
    EXPECT_EQ(rgb(2), (std::vector<int>{0, 0, int(64.5 + 191.0 / 62)}));
    EXPECT_EQ(rgb(63), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(rgb(64), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(rgb(96), (std::vector<int>{0, int(0.5 + 32 * 255.0 / 63), 255}));
    EXPECT_EQ(rgb(127), (std::vector<int>{0, 255, 255}));
    EXPECT_EQ(rgb(128), (std::vector<int>{0, 255, 255}));
    EXPECT_EQ(rgb(191), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(rgb(192), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(rgb(255), (std::vector<int>{255, 0, 0}));
}
} // namespace
