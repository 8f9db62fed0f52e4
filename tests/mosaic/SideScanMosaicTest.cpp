#include "mosaic/SideScanMosaic.h"
#include "tests/mosaic/MosaicFixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace mosaictest;

namespace
{
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

CSideScanMosaic::Options Cells(double size, OverlapRule rule = OverlapRule::Nearest)
{
    CSideScanMosaic::Options o;
    o.cellSize = size;
    o.rule = rule;
    return o;
}

// The value at the place north and east of a pose, or -1 where the mosaic has nothing.
int ValueNear(const CSideScanMosaic& m, const contactgeo::Pose& p, double north, double east)
{
    double e = 0, n = 0;
    Place(m.Frame(), p, north, east, e, n);
    uint8_t v = 0;
    return m.ValueAt(e, n, v) ? v : -1;
}
} // namespace

TEST(SideScanMosaicTest, LaysAPingSquareToItsHeadingAtItsGroundRange)
{
    for (double heading : {0.0, 90.0, 210.0, 359.0})
    {
        CSideScanMosaic m(Cells(0.1));
        // Starboard: a target at slant 20 m (ground 16); port: one at slant 30 m (ground 27.5); each
        // half a metre wide, more than a cell either way.
        Ping ping;
        ping.Mark(+1, 395, 405, 250);
        ping.Mark(-1, 595, 605, 30);
        for (int k = 0; k <= 20; ++k)
        {
            ping.SetTime(100.0 + 0.1 * k);
            ASSERT_EQ(m.Add(ping.Line(), PoseAt(heading, 0.2 * k)), PingRefusal::None) << heading;
        }
        const double h = heading * Deg;
        const contactgeo::Pose mid = PoseAt(heading, 2.0);
        const auto at = [&](double across) // starboard positive, square to the heading
        { return ValueNear(m, mid, -across * std::sin(h), across * std::cos(h)); };
        EXPECT_EQ(at(16.0), 250) << heading;
        EXPECT_EQ(at(-std::sqrt(30.0 * 30.0 - 144.0)), 30) << heading;
        EXPECT_EQ(at(10.0), 100) << heading;
        EXPECT_EQ(at(-10.0), 100) << heading;
        // Neither target lies on the other side, and nothing lies beyond the far range (49.5 m ground).
        EXPECT_EQ(at(-16.0), 100) << heading;
        EXPECT_EQ(at(27.5), 100) << heading;
        EXPECT_EQ(at(51.0), -1) << heading;
        EXPECT_EQ(m.Laid(), 21u);
    }
}

TEST(SideScanMosaicTest, LeavesNoEmptyCellBetweenTwoPingsAtSurveySpeed)
{
    // Two pings 0.1 s apart at 2 m/s: 0.2 m, two to four cells of 5 cm, on headings square and askew to the
    // grid.
    for (double heading : {0.0, 30.0, 135.0})
    {
        CSideScanMosaic m(Cells(0.05));
        Ping first(1000, 100, 100.0), second(1000, 200, 100.1);
        ASSERT_EQ(m.Add(first.Line(), PoseAt(heading, 0.0)), PingRefusal::None);
        ASSERT_EQ(m.Add(second.Line(), PoseAt(heading, 0.2)), PingRefusal::None);
        int empty = 0, looked = 0;
        const double h = heading * Deg;
        const contactgeo::Pose start = PoseAt(heading, 0.0);
        // Cells whose middle lies on a ping's line belong to that ping; the probes keep off them.
        for (double along = 0.04; along < 0.165; along += 0.013)
            for (double across = -48.3; across <= 48.3; across += 0.37) // the far range: 48.5 m
            {
                const double north = along * std::cos(h) - across * std::sin(h);
                const double east = along * std::sin(h) + across * std::cos(h);
                const int v = ValueNear(m, start, north, east);
                ++looked;
                empty += v < 0;
                EXPECT_TRUE(v < 0 || v == 200) << "between the pings lies the later one's";
            }
        EXPECT_EQ(empty, 0) << heading << ": " << empty << " of " << looked << " empty";
        // Beyond the later ping nothing yet.
        EXPECT_EQ(ValueNear(m, PoseAt(heading, 0.3), 10.0 * -std::sin(h), 10.0 * std::cos(h)), -1);
    }
}

TEST(SideScanMosaicTest, OverlapRuleOnTwoCrossingLines)
{
    // Line A runs north from 5 m south of the start, line B east 30 m north of it, both 40 m long. A
    // place 5 m east and 2 m north of the start lies near A's track and 28 m to B's starboard; one 28 m
    // east and 29 m north the other way round.
    struct Case
    {
        OverlapRule rule;
        bool aFirst;
        int expected;
    } const cases[] = {
        {OverlapRule::Nearest, true, 180},   {OverlapRule::Nearest, false, 180},
        {OverlapRule::Newest, true, 60},     {OverlapRule::Newest, false, 180},
        {OverlapRule::Brightest, true, 180}, {OverlapRule::Brightest, false, 180},
    };
    for (const Case& c : cases)
    {
        CSideScanMosaic m(Cells(0.1, c.rule));
        const auto lineA = [&]
        {
            Ping a(1000, 180);
            for (int k = 0; k <= 200; ++k)
            {
                a.SetTime(100.0 + 0.1 * k);
                m.Add(a.Line(), PoseAt(0.0, -5.0 + 0.2 * k));
            }
        };
        const auto lineB = [&]
        {
            Ping b(1000, 60);
            for (int k = 0; k <= 200; ++k)
            {
                b.SetTime(200.0 + 0.1 * k);
                m.Add(b.Line(), PoseAt(90.0, -5.0 + 0.2 * k, -30.0)); // 30 m to port of east: north
            }
        };
        if (c.aFirst)
        {
            lineA();
            lineB();
        }
        else
        {
            lineB();
            lineA();
        }
        ASSERT_EQ(m.Laid(), 402u);
        const contactgeo::Pose start = PoseAt(0.0, 0.0);
        EXPECT_EQ(ValueNear(m, start, 2.0, 5.0), c.expected)
            << int(c.rule) << (c.aFirst ? " A first" : " B first");
        // Near B's track the other way round: 28 m east of A, 1 m south of B.
        const int nearB = ValueNear(m, start, 29.0, 28.0);
        EXPECT_EQ(nearB, c.rule == OverlapRule::Nearest     ? 60
                         : c.rule == OverlapRule::Brightest ? 180
                         : c.aFirst                         ? 60
                                                            : 180)
            << int(c.rule);
    }
}

TEST(SideScanMosaicTest, RefusesAndCountsPingsItCannotPlace)
{
    struct Case
    {
        const char* what;
        double altitude, heading, latitude;
        uint32_t interval, samples;
        PingRefusal why;
    } const cases[] = {
        {"altitude 0", 0.0, 0.0, Lat0, IntervalNs, 1000, PingRefusal::BadAltitude},
        {"altitude below 0", -4.0, 0.0, Lat0, IntervalNs, 1000, PingRefusal::BadAltitude},
        {"altitude not a number", Nan, 0.0, Lat0, IntervalNs, 1000, PingRefusal::BadAltitude},
        {"altitude beyond the slant range", 60.0, 0.0, Lat0, IntervalNs, 1000, PingRefusal::AllWater},
        {"heading not a number", 12.0, Nan, Lat0, IntervalNs, 1000, PingRefusal::BadPose},
        {"position not a number", 12.0, 0.0, Nan, IntervalNs, 1000, PingRefusal::BadPose},
        {"range 0", 12.0, 0.0, Lat0, 0, 1000, PingRefusal::NoRange},
        {"a sample interval that makes a range of 7.5 km", 12.0, 0.0, Lat0, 10000000, 1000,
         PingRefusal::NoRange},
        {"no samples", 12.0, 0.0, Lat0, IntervalNs, 0, PingRefusal::NoRange},
    };
    for (const Case& c : cases)
    {
        CSideScanMosaic m(Cells(0.1));
        Ping good(1000, 100, 100.0);
        ASSERT_EQ(m.Add(good.Line(), PoseAt(0.0, 0.0)), PingRefusal::None);
        Ping bad(c.samples, 200, 100.1);
        bad.line.ping.portIntervalNs = bad.line.ping.starboardIntervalNs = c.interval;
        contactgeo::Pose p = PoseAt(0.0, 0.2, 0.0, c.altitude);
        p.heading = c.heading;
        p.latitude = c.latitude == c.latitude ? p.latitude : Nan;
        EXPECT_EQ(m.Add(bad.Line(), p), c.why) << c.what;
        EXPECT_EQ(m.Refused(c.why), 1u) << c.what;
        EXPECT_EQ(m.RefusedTotal(), 1u) << c.what;
        // The next good ping starts anew: it is not filled back over the refused one's place.
        Ping next(1000, 150, 100.2);
        ASSERT_EQ(m.Add(next.Line(), PoseAt(0.0, 0.4)), PingRefusal::None) << c.what;
        EXPECT_EQ(ValueNear(m, PoseAt(0.0, 0.2), 0.0, 10.0), -1) << c.what;
        EXPECT_EQ(ValueNear(m, PoseAt(0.0, 0.0), -0.02, 10.0), 100) << c.what;
        EXPECT_EQ(ValueNear(m, PoseAt(0.0, 0.4), -0.04, 10.0), 150) << c.what;
    }
}

TEST(SideScanMosaicTest, DoesNotJoinPingsFarApartInTimeOrPlace)
{
    CSideScanMosaic m(Cells(0.1));
    Ping p(1000, 100, 100.0);
    ASSERT_EQ(m.Add(p.Line(), PoseAt(0.0, 0.0)), PingRefusal::None);
    p.SetTime(104.0); // four seconds later, 0.4 m on: the sonar stopped a while
    ASSERT_EQ(m.Add(p.Line(), PoseAt(0.0, 0.4)), PingRefusal::None);
    p.SetTime(104.1); // then 30 m on in a tenth of a second: a jump of the navigation
    ASSERT_EQ(m.Add(p.Line(), PoseAt(0.0, 30.4)), PingRefusal::None);
    for (double along : {0.2, 15.0})
        EXPECT_EQ(ValueNear(m, PoseAt(0.0, along), 0.0, 10.0), -1) << along;
    EXPECT_EQ(ValueNear(m, PoseAt(0.0, 30.4), -0.05, 10.0), 100);
}

TEST(SideScanMosaicTest, ChoosesItsCellFromTheFirstPingsSampleSpacing)
{
    CSideScanMosaic m;
    Ping p; // 5 cm a sample: four make 0.2 m
    ASSERT_EQ(m.Add(p.Line(), PoseAt(0.0, 0.0)), PingRefusal::None);
    EXPECT_DOUBLE_EQ(m.CellSize(), 0.2);
    EXPECT_EQ(m.Frame().Zone(), 30);
}
