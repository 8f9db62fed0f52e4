#include "map/SurveyMap.h"
#include "map/MapWindowState.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include "contacts/ContactBook.h"
#include "contacts/NavigationTrack.h"
#include "platform/MessageBoxService.h"
#include "support/TestEnvironment.h"
#include "tests/contacts/NavFixes.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using namespace navfixes;

namespace
{
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A ping whose channels both reach slant metres (sample spacing 2 cm at 1500 m/s).
SideScanLine Ping(double t, double slant, int sonar = 0)
{
    SideScanLine line;
    line.sonar = sonar;
    line.ping.time = TimeOfDay(t);
    const uint32_t interval = 26667; // ns: 2 cm a sample
    const auto samples = uint32_t(std::lround(slant / (interval * 1e-9 * 1500.0 / 2.0)));
    line.ping.portSamples = line.ping.starboardSamples = samples;
    line.ping.portIntervalNs = line.ping.starboardIntervalNs = interval;
    line.count = int(2 * samples);
    return line;
}

// A point distance metres from (e, n) at a grid bearing.
void Along(double e, double n, double bearing, double distance, double& toE, double& toN)
{
    const double b = bearing * std::numbers::pi / 180.0;
    toE = e + distance * std::sin(b);
    toN = n + distance * std::cos(b);
}

// Distance from a point to the polyline of a drawing level (frame metres, relative to the origin).
double DistanceToLevel(const CSurveyTrack& track, int level, double x, double y)
{
    const auto& pts = track.LevelPoints(level);
    double best = 1e30;
    for (size_t k = 0; k + 1 < pts.size(); ++k)
    {
        if (pts[k].segment != pts[k + 1].segment)
            continue;
        const double ax = pts[k].x, ay = pts[k].y, bx = pts[k + 1].x, by = pts[k + 1].y;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const double f = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - ax - f * dx, y - ay - f * dy));
    }
    if (pts.size() == 1)
        best = std::hypot(x - pts[0].x, y - pts[0].y);
    return best;
}

// A survey of lines lineLength long, spacing apart, run at speed with fixes at rate, turning at each
// end through a half circle; with a small wander so that no two fixes are exactly in line.
struct Lawnmower
{
    double lineLength = 500.0, spacing = 40.0, speed = 2.0, rate = 10.0;
    // Frame metres of fix k.
    void At(size_t k, double& x, double& y, double& bearing) const
    {
        const double step = speed / rate;
        const double turn = std::numbers::pi * spacing / 2.0;
        const double period = lineLength + turn;
        const double s = double(k) * step;
        const auto line = size_t(s / period);
        const double u = std::fmod(s, period);
        const double dir = line % 2 == 0 ? 1.0 : -1.0;
        const double x0 = double(line) * spacing;
        const double wander = 0.3 * std::sin(s / 7.0);
        if (u < lineLength)
        {
            x = x0 + wander;
            y = line % 2 == 0 ? u : lineLength - u;
            bearing = dir > 0 ? 0.0 : 180.0;
            return;
        }
        const double a = (u - lineLength) / (spacing / 2.0); // 0..pi around the turn's centre
        const double cy = line % 2 == 0 ? lineLength : 0.0;
        x = x0 + spacing / 2.0 - spacing / 2.0 * std::cos(a);
        y = cy + dir * spacing / 2.0 * std::sin(a);
        bearing =
            std::fmod(dir > 0 ? a * 180.0 / std::numbers::pi : 180.0 + a * 180.0 / std::numbers::pi, 360.0);
    }
};
} // namespace

TEST(FootprintTest, GroundRangeFromSlantRangeAndAltitude)
{
    struct Case
    {
        double slant, altitude;
        bool seabed;
        double ground;
    } const cases[] = {
        {50.0, 12.0, true, std::sqrt(50.0 * 50.0 - 144.0)},
        {13.0, 5.0, true, 12.0},
        {12.0 + 1e-9, 12.0, true, std::sqrt(1e-9 * 24.0)}, // barely past: no digits lost
        {12.0, 12.0, false, 0},                            // the first return itself: the nadir
        {8.0, 12.0, false, 0},                             // the water column
        {0.0, 12.0, false, 0},
        {50.0, 0.0, false, 0},  // an altitude of 0 says nothing of the seabed
        {50.0, -3.0, false, 0}, // nor a negative one
        {50.0, Nan, false, 0},
        {Nan, 12.0, false, 0},
        {Inf, 12.0, false, 0},
        {50.0, Inf, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "slant " << c.slant << ", altitude " << c.altitude);
        double g = -1.0;
        ASSERT_EQ(mapgeo::GroundRange(c.slant, c.altitude, g), c.seabed);
        if (c.seabed)
            EXPECT_NEAR(g, c.ground, 1e-9 * std::max(1.0, c.ground));
        else
            EXPECT_EQ(g, -1.0) << "untouched";
    }
}

TEST(FootprintTest, EachSideLiesSquareToTheHeadingFromTheNadirGapOut)
{
    for (double bearing : {0.0, 90.0, 210.0, 359.0})
        for (int side : {-1, +1})
        {
            SCOPED_TRACE(testing::Message() << "bearing " << bearing << ", side " << side);
            const mapgeo::FramePose pose{1000.0, 2000.0, bearing, 12.0};
            mapgeo::SideFootprint fp;
            ASSERT_TRUE(mapgeo::Footprint(pose, side, 50.0, fp));
            double fe = 0, fn = 0;
            Along(0, 0, bearing, 1.0, fe, fn); // the heading as a unit vector
            for (const mapgeo::Point& p : {fp.nearEdge, fp.farEdge})
            {
                const double de = p.e - pose.e, dn = p.n - pose.n;
                EXPECT_NEAR(de * fe + dn * fn, 0.0, 1e-9) << "square to the heading";
                // Starboard is to the right of the heading: the cross product heading x offset < 0.
                EXPECT_EQ(fe * dn - fn * de<0.0, side> 0);
            }
            EXPECT_NEAR(std::hypot(fp.nearEdge.e - pose.e, fp.nearEdge.n - pose.n),
                        12.0 * mapgeo::NadirFactor, 1e-9);
            EXPECT_NEAR(std::hypot(fp.farEdge.e - pose.e, fp.farEdge.n - pose.n), std::sqrt(2500.0 - 144.0),
                        1e-9);
        }
    const mapgeo::FramePose low{0, 0, 0, 12.0};
    mapgeo::SideFootprint fp;
    EXPECT_FALSE(mapgeo::Footprint(low, 1, 15.0, fp)) << "all of it within the nadir gap";
}

TEST(SurveyMapTest, FootprintsThroughTheMapLieSquareToTheVehiclesHeadingOnBothSides)
{
    // From the navigation record's heading (true north) to cells on the grid: the convergence is
    // taken into account, so the cells found at the predicted places prove the whole chain.
    for (double heading : {0.0, 90.0, 210.0, 359.0})
    {
        SCOPED_TRACE(testing::Message() << "heading " << heading);
        CSurveyMap map;
        for (int k = 0; k < 10; ++k)
            map.OnNavigation(Nav(100.0 + 0.1 * k, 56.412, -5.486, heading, 12.0));
        ASSERT_TRUE(map.Frame().IsSet());
        ASSERT_EQ(map.Tally().fixes, 10u);
        for (int k = 0; k < 10; ++k)
            map.OnSideScan(Ping(100.9 + 0.05 * k, 50.0));
        const auto& v = map.CurrentVehicle();
        double convergence = 0;
        ASSERT_TRUE(map.Frame().Convergence(56.412, -5.486, convergence));
        EXPECT_NEAR(v.bearing, std::fmod(heading + convergence + 360.0, 360.0), 1e-4); // the yaw is a float
        for (int side : {-1, +1})
        {
            double e = 0, n = 0;
            Along(v.e, v.n, v.bearing + 90.0 * side, 30.0, e, n);
            EXPECT_EQ(map.Coverage().Count(0, e, n), 1) << "side " << side << " at 30 m";
            Along(v.e, v.n, v.bearing + 90.0 * side, 5.0, e, n);
            EXPECT_EQ(map.Coverage().Count(0, e, n), 0) << "side " << side << " in the nadir gap";
            Along(v.e, v.n, v.bearing + 90.0 * side, 52.0, e, n);
            EXPECT_EQ(map.Coverage().Count(0, e, n), 0) << "side " << side << " past the range";
            // Ahead and behind: nothing.
            Along(v.e, v.n, v.bearing, 30.0, e, n);
            EXPECT_EQ(map.Coverage().Count(-1, e, n), 0);
        }
        EXPECT_EQ(map.Coverage().Count(1, v.e, v.n), 0) << "no LF seen";
    }
}

TEST(SurveyMapTest, TheFrameComesFromTheFirstFixThatOthersFollow)
{
    struct Case
    {
        const char* what;
        double lat, lon;
        bool framed;
        int zone;
        bool north;
    } const cases[] = {
        {"north-west Europe", 56.412, -5.486, true, 30, true},
        {"south of the equator", -33.9, 18.4, true, 34, false},
        {"east of a zone edge", 47.6, 6.0001, true, 32, true},
        {"west of it", 47.6, 5.9999, true, 31, true},
        {"beside the date line, east", 10.0, 179.9999, true, 60, true},
        {"beside the date line, west", 10.0, -179.9999, true, 1, true},
        {"near the north pole", 88.0, 10.0, false, 0, true},
        {"near the south pole", -85.0, 10.0, false, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSurveyMap map;
        for (int k = 0; k < 8; ++k)
            map.OnNavigation(Nav(100.0 + k, c.lat, c.lon));
        ASSERT_EQ(map.Frame().IsSet(), c.framed);
        if (!c.framed)
        {
            EXPECT_EQ(map.Tally().noFrame, 8u) << "every fix counted, none drawn";
            EXPECT_TRUE(map.Track().Empty());
            continue;
        }
        EXPECT_EQ(map.Frame().Zone(), c.zone);
        EXPECT_EQ(map.Frame().North(), c.north);
        EXPECT_EQ(map.Track().Count(), 8u);
    }
}

TEST(SurveyMapTest, BadFixesAreLeftOutAndCountedAndNeverMoveTheFrame)
{
    CSurveyMap map;
    // A wild fix first of all: it chooses nothing, since nothing follows it.
    map.OnNavigation(Nav(99.0, -40.0, 100.0));
    double t = 100.0;
    auto good = [&](int n)
    {
        for (int k = 0; k < n; ++k, t += 0.1)
            map.OnNavigation(Nav(t, 56.412 + (t - 100.0) * 1e-6, -5.486));
    };
    good(10);
    ASSERT_TRUE(map.Frame().IsSet());
    EXPECT_EQ(map.Frame().Zone(), 30);
    const struct
    {
        const char* what;
        double lat, lon;
    } bad[] = {
        {"not a number", Nan, -5.486},        {"infinite", 56.412, Inf},
        {"beyond a pole", 91.0, -5.486},      {"off the globe", 56.412, 181.0},
        {"thousands of km away", 20.0, 60.0}, {"at 0, 0", 0.0, 0.0},
        {"a few km away", 56.45, -5.486},
    };
    for (const auto& b : bad)
    {
        SCOPED_TRACE(b.what);
        map.OnNavigation(Nav(t, b.lat, b.lon));
        t += 0.1;
        good(3);
    }
    EXPECT_EQ(map.Frame().Zone(), 30);
    const auto tally = map.Tally();
    EXPECT_EQ(tally.invalidFixes, 5u); // 0, 0 is a receiver without a fix
    EXPECT_EQ(tally.jumps, 3u);        // the first wild fix, and the two jumps
    EXPECT_EQ(tally.fixes, 10u + 7u * 3u);
    // No line across the world: the track is one segment and stays within metres of its start.
    const FrameArea& area = map.Extent();
    EXPECT_LT(area.maxE - area.minE, 1.0);
    EXPECT_LT(area.maxN - area.minN, 10.0);
    EXPECT_EQ(map.Track().Last().segment, 0u);

    // A fix with a time that does not exist is counted too.
    QvNavigation nav = Nav(t, 56.412, -5.486);
    nav.stamp.hours = 24;
    map.OnNavigation(nav);
    EXPECT_EQ(map.Tally().invalidFixes, 6u);

    // However many of them come, 0, 0 never starts a segment of its own.
    for (int k = 0; k < 20; ++k, t += 0.1)
        map.OnNavigation(Nav(t, 0.0, 0.0));
    EXPECT_EQ(map.Tally().invalidFixes, 26u);
    EXPECT_EQ(map.Track().Last().segment, 0u);
}

TEST(SurveyMapTest, ARealMoveOrASecondFileStartsANewSegmentAfterAFewFixes)
{
    CSurveyMap map;
    for (int k = 0; k < 20; ++k)
        map.OnNavigation(Nav(100.0 + k * 0.1, 56.412, -5.486 + k * 1e-6));
    // Another recording, 20 km away and earlier in the day.
    for (int k = 0; k < int(CFixFilter::Confirm) - 1; ++k)
        map.OnNavigation(Nav(50.0 + k * 0.1, 56.6, -5.486));
    EXPECT_EQ(map.Tally().fixes, 20u) << "held until they are confirmed";
    map.OnNavigation(Nav(50.0 + 0.1 * double(CFixFilter::Confirm), 56.6, -5.486));
    EXPECT_EQ(map.Tally().fixes, 20u + CFixFilter::Confirm);
    EXPECT_EQ(map.Frame().Zone(), 30) << "the frame stays";
    EXPECT_EQ(map.Track().Last().segment, 1u);
    EXPECT_EQ(map.Track().At(20).segment, 1u) << "the held fixes are drawn from the first";
    EXPECT_EQ(map.Tally().jumps, 0u);
}

TEST(SurveyMapTest, NoFootprintWithoutSeabedOrNavigation)
{
    CSurveyMap map;
    map.OnSideScan(Ping(100.0, 50.0));
    EXPECT_EQ(map.Tally().noNavigation, 1u) << "no navigation yet";
    const struct
    {
        const char* what;
        double altitude, slant;
    } cases[] = {
        {"altitude 0", 0.0, 50.0},
        {"negative", -4.0, 50.0},
        {"not a number", Nan, 50.0},
        {"range within the nadir gap", 12.0, 12.5},
        {"range of no side-scan", 12.0, 3 * CSurveyMap::MaxSlantRange},
    };
    double t = 200.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = map.Tally().noSeabed;
        for (int k = 0; k < 6; ++k, t += 0.1)
            map.OnNavigation(Nav(t, 56.412, -5.486, 0.0, c.altitude));
        map.OnSideScan(Ping(t, c.slant));
        EXPECT_EQ(map.Tally().noSeabed, before + 2) << "both sides";
    }
    EXPECT_EQ(map.Coverage().Grid().TileCount(), 0u);
    EXPECT_EQ(map.Tally().footprints, 0u);
    // A ping far from its navigation's time.
    map.OnSideScan(Ping(t + 10.0, 50.0));
    EXPECT_EQ(map.Tally().noNavigation, 2u);
}

TEST(CoverageTest, SuccessivePingsCoverTheSwathWithoutHolesAndCountEachPassOnce)
{
    // Two passes of a 100 m swath along grid north, 40 m apart, pings 0.14 m apart.
    CCoverage cov(1.0);
    auto pass = [&](double x, double t0)
    {
        mapgeo::FramePose pose{x, 0.0, 0.0, 12.0};
        mapgeo::SideFootprint last[2];
        for (int k = 0; k <= 1500; ++k)
        {
            pose.n = k * 0.14;
            for (int s = 0; s < 2; ++s)
            {
                mapgeo::SideFootprint fp;
                ASSERT_TRUE(mapgeo::Footprint(pose, s == 0 ? -1 : 1, 51.5, fp));
                if (k > 0)
                {
                    const mapgeo::Point quad[4] = {last[s].nearEdge, last[s].farEdge, fp.farEdge,
                                                   fp.nearEdge};
                    cov.AddQuad(0, t0 + k * 0.07, quad);
                }
                last[s] = fp;
            }
        }
    };
    pass(0.0, 0.0);
    pass(40.0, 300.0);
    const double reach = std::sqrt(51.5 * 51.5 - 144.0);
    for (double n = 2.0; n < 205.0; n += 1.0)
        for (double e = -reach + 1.0; e < 40.0 + reach - 1.0; e += 0.5)
        {
            const double a = std::abs(e), b = std::abs(e - 40.0);
            const int expected =
                (a >= 12.5 && a <= reach - 0.5 ? 1 : 0) + (b >= 12.5 && b <= reach - 0.5 ? 1 : 0);
            const bool edge = std::abs(a - 12.0) < 0.5 || std::abs(b - 12.0) < 0.5 ||
                              std::abs(a - reach) < 0.5 || std::abs(b - reach) < 0.5;
            if (edge)
                continue;
            ASSERT_EQ(cov.Count(0, e, n), expected) << e << ", " << n;
        }
    EXPECT_EQ(cov.Count(1, 20.0, 100.0), 0) << "LF saw nothing";
    // A pass run again over the same cells within the pass gap is the same pass; after it, another.
    CCoverage again(1.0);
    std::swap(cov, again);
    pass(0.0, 0.0);
    pass(0.0, CCoverage::PassGap - 5.0);
    EXPECT_EQ(cov.Count(0, 20.0, 100.0), 1);
    pass(0.0, 500.0);
    EXPECT_EQ(cov.Count(0, 20.0, 100.0), 2);
}

TEST(CoverageTest, MemoryStaysBoundedByFoldingIntoLargerCells)
{
    CCoverage cov(1.0, 8);
    // Strips far apart, each in a tile of its own.
    for (int k = 0; k < 40; ++k)
        cov.AddStrip(1, k * 100.0, {k * 300.0, 0.0}, {k * 300.0 + 50.0, 0.0});
    EXPECT_LE(cov.Grid().TileCount(), 8u);
    EXPECT_GE(cov.Folds(), 1);
    EXPECT_GT(cov.CellSize(), 1.0);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(cov.Count(1, k * 300.0 + 25.0, 0.1), 1) << "strip " << k << " still seen, once";
    cov.Clear();
    EXPECT_EQ(cov.CellSize(), 1.0);
    EXPECT_EQ(cov.Grid().TileCount(), 0u);
}

TEST(SurveyTrackTest, ThinnedAtEachZoomTheTrackKeepsEveryTurn)
{
    CSurveyTrack track;
    track.SetOrigin(0, 0);
    const Lawnmower plan;
    const size_t n = 12000; // four lines and their turns
    for (size_t k = 0; k < n; ++k)
    {
        double x, y, b;
        plan.At(k, x, y, b);
        track.Add(k * 0.1, x, y, b, false);
    }
    ASSERT_EQ(track.Count(), n);
    size_t previous = n + 1;
    for (double mpp : {0.2, 1.0, 10.0}) // close in, a line on the screen, the whole survey
    {
        SCOPED_TRACE(testing::Message() << mpp << " m a pixel");
        const int level = track.LevelFor(mpp);
        const double tolerance = track.Tolerance(level);
        EXPECT_LE(tolerance, mpp * 0.25);
        const size_t kept = track.LevelPoints(level).size();
        EXPECT_LT(kept, previous) << "coarser is thinner";
        previous = kept;
        // Every fix, the turns' included, lies within a quarter of a pixel of what is drawn.
        double worst = 0;
        for (size_t k = 0; k < n; k += 7)
        {
            double x, y, b;
            plan.At(k, x, y, b);
            worst = std::max(worst, DistanceToLevel(track, level, x, y));
        }
        EXPECT_LE(worst, tolerance + 1e-3);
    }
    EXPECT_LT(previous, 200u) << "the whole survey in a few hundred points";
    // The tip of every level is the newest fix.
    double x, y, b;
    plan.At(n - 1, x, y, b);
    for (int l = 0; l < CSurveyTrack::Levels; ++l)
    {
        ASSERT_FALSE(track.LevelPoints(l).empty());
        EXPECT_NEAR(track.LevelPoints(l).back().x, x, 1e-3);
        EXPECT_NEAR(track.LevelPoints(l).back().y, y, 1e-3);
    }
}

TEST(SurveyTrackTest, TheChunksAViewAsksForHoldEveryPointInIt)
{
    CSurveyTrack track;
    track.SetOrigin(500000.0, 6000000.0);
    const Lawnmower plan;
    for (size_t k = 0; k < 60000; ++k)
    {
        double x, y, b;
        plan.At(k, x, y, b);
        track.Add(k * 0.1, 500000.0 + x, 6000000.0 + y, b, false);
    }
    const int level = track.LevelFor(0.2);
    // A view over the middle of line 1.
    const double e0 = 500000.0 + 30.0, e1 = 500000.0 + 50.0, n0 = 6000000.0 + 200.0, n1 = 6000000.0 + 260.0;
    size_t inView = 0, delivered = 0;
    for (const auto& p : track.LevelPoints(level))
        if (p.x + 500000.0 >= e0 && p.x + 500000.0 <= e1 && p.y + 6000000.0 >= n0 && p.y + 6000000.0 <= n1)
            ++inView;
    track.ForChunksIn(level, e0, n0, e1, n1,
                      [&](const CSurveyTrack::DrawPoint* p, size_t count)
                      {
                          for (size_t k = 0; k < count; ++k)
                              if (p[k].x + 500000.0 >= e0 && p[k].x + 500000.0 <= e1 &&
                                  p[k].y + 6000000.0 >= n0 && p[k].y + 6000000.0 <= n1)
                                  ++delivered;
                      });
    EXPECT_GT(inView, 0u);
    EXPECT_GE(delivered, inView);
    size_t all = 0;
    track.ForChunksIn(level, e0, n0, e1, n1,
                      [&](const CSurveyTrack::DrawPoint*, size_t count) { all += count; });
    EXPECT_LT(all, track.LevelPoints(level).size() / 2) << "chunks out of the view are left out";
}

TEST(SurveyTrackTest, ADayAtTenHertzAndMoreStaysInBoundedMemory)
{
    CSurveyTrack track;
    track.SetOrigin(0, 0);
    const Lawnmower plan;
    const size_t day = 24 * 3600 * 10;
    size_t k = 0;
    for (; k < day; ++k)
    {
        double x, y, b;
        plan.At(k, x, y, b);
        track.Add(k * 0.1, x, y, b, false);
    }
    EXPECT_EQ(track.Count(), day) << "a whole day is kept whole";
    const size_t dayBytes = track.MemoryBytes();
    EXPECT_LT(dayBytes, size_t(80) << 20);
    // Another day and a half: the store thins its older part and stays within its bound.
    for (; k < day * 5 / 2; ++k)
    {
        double x, y, b;
        plan.At(k, x, y, b);
        track.Add(k * 0.1, x, y, b, false);
    }
    EXPECT_LE(track.Count(), CSurveyTrack::MaxPoints);
    EXPECT_LT(track.MemoryBytes(), size_t(96) << 20);
    // What was thinned keeps real fixes, in time order, and follows the plan within the thinning's
    // first tolerance.
    for (size_t i = 0; i + 1 < track.Count(); ++i)
        ASSERT_LT(track.At(i).time, track.At(i + 1).time);
    size_t i = 0;
    double worst = 0.0;
    for (size_t f = 0; f < 20000; ++f)
    {
        while (i + 1 < track.Count() && track.At(i + 1).time <= f * 0.1)
            ++i;
        const auto& a = track.At(i);
        const auto& b = track.At(i + 1);
        double x, y, bearing;
        plan.At(f, x, y, bearing);
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double u = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        worst = std::max(worst, std::hypot(x - a.x - u * dx, y - a.y - u * dy));
    }
    EXPECT_LT(track.At(1000).time - track.At(999).time, 100.0) << "thinned, not cut";
    EXPECT_GT(track.At(1000).time - track.At(999).time, 0.15) << "thinned";
    EXPECT_LE(worst, CSurveyTrack::ThinTolerance + 1e-3);
}

TEST(SurveyMapTest, ContactsOfTheBookAreShownInTheFrameAndFollowItsChanges)
{
    CNavigationTrack nav;
    CScriptedMessageBox boxes;
    const QString path = testenv::Folder() + "map-contacts.json";
    QFile::remove(path);
    CContactBook book{nav, boxes, path};
    for (int k = 0; k < 10; ++k)
        nav.AddFix(Nav(100.0 + 0.1 * k, 56.412, -5.486, 90.0, 12.0));
    CSurveyMap map;
    map.SetContactBook(&book);
    EXPECT_FALSE(map.Frame().IsSet());
    EXPECT_TRUE(map.Contacts().empty());

    ContactMark mark;
    mark.ping.time = TimeOfDay(100.5);
    mark.ping.starboardSamples = 2000;
    mark.ping.starboardIntervalNs = 26667;
    mark.side = 1;
    mark.sample = 1000; // 20 m slant
    uint32_t id = 0;
    ASSERT_EQ(book.Mark(mark, &id), contactgeo::Refusal::None);
    // The first contact chooses the frame when no fix has.
    ASSERT_TRUE(map.Frame().IsSet());
    ASSERT_EQ(map.Contacts().size(), 1u);
    const Contact c = *book.Find(id);
    double e = 0, n = 0;
    ASSERT_TRUE(map.Frame().Forward(c.latitude, c.longitude, e, n));
    EXPECT_EQ(map.Contacts()[0].id, id);
    EXPECT_EQ(map.Contacts()[0].name, c.name);
    EXPECT_NEAR(map.Contacts()[0].e, e, 1e-6);
    EXPECT_NEAR(map.Contacts()[0].n, n, 1e-6);
    ASSERT_TRUE(book.Rename(id, "Wreck"));
    EXPECT_EQ(map.Contacts()[0].name, "Wreck");
    ASSERT_TRUE(book.Remove(id));
    EXPECT_TRUE(map.Contacts().empty());

    // A file edited outside the console: a contact moved by hand 0.001 degrees north and renamed.
    Contact edited = c;
    edited.latitude += 0.001;
    edited.name = QStringLiteral("Moved by hand");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(CContactBook::Serialise({edited}, edited.id + 1));
    file.close();
    ASSERT_TRUE(book.Load());
    ASSERT_EQ(map.Contacts().size(), 1u);
    EXPECT_EQ(map.Contacts()[0].name, "Moved by hand");
    ASSERT_TRUE(map.Frame().Forward(edited.latitude, edited.longitude, e, n));
    EXPECT_NEAR(map.Contacts()[0].n, n, 1e-6);
}

TEST(SurveyMapTest, ClearEmptiesTheLayersAndASecondFileContinuesTheMap)
{
    CSurveyMap map;
    for (int k = 0; k < 20; ++k)
        map.OnNavigation(Nav(100.0 + 0.1 * k, 56.412 + k * 1e-6, -5.486, 0.0, 12.0));
    map.OnSideScan(Ping(101.9, 50.0));
    ASSERT_GT(map.Coverage().Grid().TileCount(), 0u);
    const int zone = map.Frame().Zone();
    bool all = false;
    map.TakeChanged(all);
    map.Clear();
    map.TakeChanged(all);
    EXPECT_TRUE(all) << "the drawing starts again";
    EXPECT_TRUE(map.Track().Empty());
    EXPECT_EQ(map.Coverage().Grid().TileCount(), 0u);
    EXPECT_TRUE(map.Extent().empty);
    EXPECT_EQ(map.Frame().Zone(), zone);
    // The next file's fixes start at once in the same frame (no fix to follow after a Clear: they
    // are confirmed as any first ones).
    for (int k = 0; k < 10; ++k)
        map.OnNavigation(Nav(10.0 + 0.1 * k, 56.5, -5.4, 0.0, 12.0));
    EXPECT_EQ(map.Track().Count(), 10u);
    EXPECT_EQ(map.Frame().Zone(), zone);
}

TEST(MapSettingsStoreTest, TheWindowsStateGoesThroughTheSettingsFileAndBack)
{
    QFile::remove(CSettingsFile::Path());
    {
        CSettings settings;
        settings.Load();
        CMapSettingsStore store(settings.Map());
        MapWindowState s;
        s.shown = true;
        s.place = QRect(20, 30, 900, 700);
        s.charts = {"/charts/a.tif"};
        s.showHf = false;
        store.SaveMapState(s);
        // A state without a place (a window never shown) leaves the stored place as it was.
        s.place = QRect();
        s.charts << "/charts/b.gpkg";
        store.SaveMapState(s);
    }
    CSettings restarted;
    restarted.Load();
    const MapWindowState back = CMapSettingsStore(restarted.Map()).LoadMapState();
    EXPECT_TRUE(back.shown);
    EXPECT_EQ(back.place, QRect(20, 30, 900, 700));
    EXPECT_EQ(back.charts, QStringList({"/charts/a.tif", "/charts/b.gpkg"}));
    EXPECT_FALSE(back.showHf);
    EXPECT_TRUE(back.showLf);
    QFile::remove(CSettingsFile::Path());
}
