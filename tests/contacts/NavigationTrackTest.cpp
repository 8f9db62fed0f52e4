#include "contacts/NavigationTrack.h"
#include "tests/contacts/NavFixes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using contactgeo::Pose;

namespace
{
using namespace navfixes;
constexpr float NanF = std::numeric_limits<float>::quiet_NaN();
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// The heading's distance from degrees, the short way round.
double HeadingError(double radians, double degrees)
{
    return std::abs(std::remainder(radians - Rad(degrees), 2 * Pi));
}
} // namespace

TEST(QvTimeToSecondsTest, GivesSecondsSince1970ForTimesThatExist)
{
    struct Case
    {
        uint16_t year, day;
        uint8_t hours, minutes;
        float seconds;
        double expected; // from the calendar: the date in the comment
    } const cases[] = {
        {1970, 1, 0, 0, 0.0f, 0.0},                 // the epoch
        {2000, 1, 0, 0, 0.0f, 946684800.0},         // 2000-01-01
        {2000, 60, 12, 0, 0.0f, 951825600.0},       // 2000-02-29 12:00, a leap year of the 400s
        {2100, 60, 0, 0, 0.0f, 4107542400.0},       // 2100-03-01: 2100 is no leap year
        {2024, 366, 23, 59, 59.5f, 1735689599.5},   // 2024-12-31 23:59:59.5
        {2026, 352, 10, 11, 12.25f, 1797588672.25}, // 2026-12-18 10:11:12.25
        {2026, 100, 0, 0, 0.0f, Day},               // the tests' day
        {2016, 366, 23, 59, 60.0f, 1483228800.0},   // a leap second's 60 is taken as it comes
        {2200, 365, 23, 59, 60.0f, 7289654400.0},   // the last time there is
    };
    for (const Case& c : cases)
    {
        QvTime t;
        t.year = c.year;
        t.day = c.day;
        t.hours = c.hours;
        t.minutes = c.minutes;
        t.seconds = c.seconds;
        double s = -1.0;
        ASSERT_TRUE(QvTimeToSeconds(t, s)) << c.year << " day " << c.day;
        EXPECT_DOUBLE_EQ(s, c.expected) << c.year << " day " << c.day;
    }
}

TEST(QvTimeToSecondsTest, RefusesTimesThatDoNotExist)
{
    struct Case
    {
        const char* what;
        uint16_t year, day;
        uint8_t hours, minutes;
        float seconds;
    } const cases[] = {
        {"day 0", 2026, 0, 0, 0, 0.0f},
        {"day 366 of a common year", 2023, 366, 0, 0, 0.0f},
        {"day 366 of 2100", 2100, 366, 0, 0, 0.0f},
        {"day 367", 2024, 367, 0, 0, 0.0f},
        {"hour 24", 2026, 1, 24, 0, 0.0f},
        {"minute 60", 2026, 1, 0, 60, 0.0f},
        {"seconds past 60", 2026, 1, 0, 0, 60.5f},
        {"seconds below 0", 2026, 1, 0, 0, -0.1f},
        {"seconds not a number", 2026, 1, 0, 0, NanF},
        {"seconds infinite", 2026, 1, 0, 0, std::numeric_limits<float>::infinity()},
        {"before 1970", 1969, 365, 0, 0, 0.0f},
        {"after 2200", 2201, 1, 0, 0, 0.0f},
        {"year 0", 0, 1, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        QvTime t;
        t.year = c.year;
        t.day = c.day;
        t.hours = c.hours;
        t.minutes = c.minutes;
        t.seconds = c.seconds;
        double s = 123.0;
        EXPECT_FALSE(QvTimeToSeconds(t, s)) << c.what;
    }
}

TEST(NavigationTrackTest, InterpolatesBetweenFixesWithTheHeadingTheShortWayRound)
{
    CNavigationTrack track;
    track.AddFix(Nav(100, 10.0, 20.0, 359.0, 10.0));
    track.AddFix(Nav(102, 10.002, 20.004, 1.0, 14.0));
    ASSERT_EQ(track.Count(), 2u);

    Pose p;
    ASSERT_TRUE(track.PoseAt(Day + 101, p));
    EXPECT_NEAR(p.latitude, Rad(10.001), 1e-12);
    EXPECT_NEAR(p.longitude, Rad(20.002), 1e-12);
    EXPECT_NEAR(p.altitude, 12.0, 1e-9);
    EXPECT_LT(HeadingError(p.heading, 0.0), 1e-6); // through north, not back through south
    for (const auto& [t, heading] : {std::pair{100.5, 359.5}, {101.5, 0.5}, {100.0, 359.0}})
    {
        ASSERT_TRUE(track.PoseAt(Day + t, p)) << t;
        EXPECT_LT(HeadingError(p.heading, heading), 1e-6) << t;
        EXPECT_GE(p.heading, 0.0) << t;
        EXPECT_LT(p.heading, 2 * Pi) << t;
    }

    // Turning the other way, and across the date line.
    CNavigationTrack west;
    west.AddFix(Nav(100, -5.0, 179.999, 2.0));
    west.AddFix(Nav(101, -5.0, -179.999, 358.0));
    ASSERT_TRUE(west.PoseAt(Day + 100.25, p));
    EXPECT_LT(HeadingError(p.heading, 1.0), 1e-6);
    EXPECT_NEAR(p.longitude, Rad(179.9995), 1e-12);
    ASSERT_TRUE(west.PoseAt(Day + 100.75, p));
    EXPECT_NEAR(p.longitude, Rad(-179.9995), 1e-12);
}

TEST(NavigationTrackTest, InterpolatesDepthRollAndPitchBesideThePose)
{
    const auto fix = [](double t, double depth, double rollDeg, double pitchDeg)
    {
        QvNavigation n = Nav(t, 10.0, 20.0);
        n.depth = depth;
        n.roll = float(Rad(rollDeg));
        n.pitch = float(Rad(pitchDeg));
        return n;
    };
    CNavigationTrack track;
    track.AddFix(fix(100, 20.0, 179.0, -2.0));
    track.AddFix(fix(102, 24.0, -179.0, 4.0));
    Pose p;
    CNavigationTrack::Motion m;
    ASSERT_TRUE(track.PoseAt(Day + 101.5, p, m));
    EXPECT_NEAR(m.depth, 23.0, 1e-9);
    EXPECT_NEAR(m.pitch, Rad(2.5), 1e-7);
    // Roll goes the short way through 180, as a vehicle upside down would.
    EXPECT_NEAR(std::abs(m.roll), Rad(179.5), 1e-6);
    ASSERT_TRUE(track.PoseAt(Day + 103, p, m)) << "carried on past the newest";
    EXPECT_NEAR(m.depth, 24.0, 1e-9);

    // A fix that does not know its attitude still places the vehicle, but no sounding is taken from it.
    QvNavigation blind = fix(104, 25.0, 0.0, 0.0);
    blind.roll = std::numeric_limits<float>::quiet_NaN();
    track.AddFix(blind);
    EXPECT_TRUE(track.PoseAt(Day + 103.5, p));
    EXPECT_FALSE(track.PoseAt(Day + 103.5, p, m));
    EXPECT_FALSE(track.PoseAt(Day + 104.5, p, m));
}

TEST(NavigationTrackTest, CarriesTheNewestFixOnByItsRatesForAShortWhile)
{
    CNavigationTrack track;
    track.AddFix(Nav(100, 50.0, -4.0, 80.0, 9.0));
    track.AddFix(Nav(102, 50.0, -4.0, 90.0, 11.0, 1.5f, -2.0f));

    Pose p;
    ASSERT_TRUE(track.PoseAt(Day + 103.5, p));
    // 1.5 s on: 2.25 m north and 3 m west of the fix; heading and altitude held.
    EXPECT_NEAR(contactgeo::Distance(Rad(50.0), Rad(-4.0), p.latitude, Rad(-4.0)), 2.25, 1e-3);
    EXPECT_GT(p.latitude, Rad(50.0));
    EXPECT_NEAR(contactgeo::Distance(p.latitude, Rad(-4.0), p.latitude, p.longitude), 3.0, 1e-3);
    EXPECT_LT(p.longitude, Rad(-4.0));
    EXPECT_LT(HeadingError(p.heading, 90.0), 1e-6);
    EXPECT_DOUBLE_EQ(p.altitude, 11.0);

    EXPECT_TRUE(track.PoseAt(Day + 102 + CNavigationTrack::MaxAhead, p));
    EXPECT_FALSE(track.PoseAt(Day + 102 + CNavigationTrack::MaxAhead + 0.01, p));
}

TEST(NavigationTrackTest, StandsOnlyNearItsFixes)
{
    CNavigationTrack track;
    Pose p;
    EXPECT_FALSE(track.PoseAt(Day + 100, p)) << "no fix yet";

    track.AddFix(Nav(100, 1.0, 2.0, 0.0, 10.0));
    track.AddFix(Nav(110, 1.1, 2.0, 0.0, 20.0)); // a gap of 10 s, past MaxGap
    track.AddFix(Nav(115, 1.2, 2.0, 0.0, 30.0)); // 5 s: just within it

    struct Case
    {
        double t;
        bool found;
        double altitude;
    } const cases[] = {
        {99.6, true, 10.0},  // before the oldest, within MaxBehind: the oldest
        {99.4, false, 0.0},  // too long before
        {100.4, true, 10.0}, // in the gap, near its first fix
        {109.6, true, 20.0}, // in the gap, near its last fix
        {105.0, false, 0.0}, // in the middle of the gap: nowhere
        {100.6, false, 0.0}, // just too far from either
        {112.5, true, 25.0}, // between two fixes 5 s apart: interpolated
        {110.0, true, 20.0}, // on a fix
    };
    for (const Case& c : cases)
    {
        p = Pose{};
        EXPECT_EQ(track.PoseAt(Day + c.t, p), c.found) << c.t;
        if (c.found)
        {
            EXPECT_NEAR(p.altitude, c.altitude, 1e-9) << c.t;
        }
    }
    EXPECT_FALSE(track.PoseAt(Nan, p));
}

TEST(NavigationTrackTest, AnOlderFixStartsTheTrackAnewAndTheSameMomentReplacesTheNewest)
{
    CNavigationTrack track;
    for (int i = 0; i < 10; ++i)
        track.AddFix(Nav(1000 + i, 1.0, 2.0 + i * 1e-5));
    ASSERT_EQ(track.Count(), 10u);

    // The replay started again.
    track.AddFix(Nav(500, 3.0, 4.0));
    ASSERT_EQ(track.Count(), 1u);
    Pose p;
    EXPECT_FALSE(track.PoseAt(Day + 1005, p)) << "the old track is gone";
    ASSERT_TRUE(track.PoseAt(Day + 500, p));
    EXPECT_NEAR(p.latitude, Rad(3.0), 1e-12);

    // A second record of the same moment replaces the first rather than standing beside it.
    track.AddFix(Nav(500, 3.5, 4.0));
    ASSERT_EQ(track.Count(), 1u);
    EXPECT_NEAR(track.At(0).pose.latitude, Rad(3.5), 1e-12);
    track.AddFix(Nav(501, 3.6, 4.0));
    EXPECT_EQ(track.Count(), 2u);

    track.Clear();
    EXPECT_EQ(track.Count(), 0u);
    EXPECT_FALSE(track.PoseAt(Day + 500, p));
}

TEST(NavigationTrackTest, DropsFixesItCannotUse)
{
    struct Case
    {
        const char* what;
        QvNavigation nav;
    };
    const auto with = [](auto change)
    {
        QvNavigation n = Nav(50, 1.0, 2.0); // older than the good fix: would clear the track if taken
        change(n);
        return n;
    };
    const Case cases[] = {
        {"latitude not a number", with([](QvNavigation& n) { n.latitude = Nan; })},
        {"latitude past the pole", with([](QvNavigation& n) { n.latitude = 1.6; })},
        {"longitude infinite",
         with([](QvNavigation& n) { n.longitude = std::numeric_limits<double>::infinity(); })},
        {"heading not a number", with([](QvNavigation& n) { n.yaw = NanF; })},
        {"altitude not a number", with([](QvNavigation& n) { n.altitude = Nan; })},
        {"north rate not a number", with([](QvNavigation& n) { n.northingRate = NanF; })},
        {"east rate not a number", with([](QvNavigation& n) { n.eastingRate = NanF; })},
        {"day 0", with([](QvNavigation& n) { n.stamp.day = 0; })},
        {"hour 24", with([](QvNavigation& n) { n.stamp.hours = 24; })},
        {"seconds not a number", with([](QvNavigation& n) { n.stamp.seconds = NanF; })},
        {"year 1969", with([](QvNavigation& n) { n.stamp.year = 1969; })},
        {"a subtype without the navigation fields", with([](QvNavigation& n) { n.subtype = 1; })},
    };
    for (const Case& c : cases)
    {
        CNavigationTrack track;
        track.AddFix(Nav(100, 7.0, 8.0));
        track.AddFix(c.nav);
        EXPECT_EQ(track.Count(), 1u) << c.what;
        Pose p;
        EXPECT_TRUE(track.PoseAt(Day + 100, p)) << c.what;
        EXPECT_NEAR(p.latitude, Rad(7.0), 1e-12) << c.what;
    }

    // A heading outside one turn and a longitude past the date line are brought into range.
    CNavigationTrack track;
    track.AddFix(Nav(100, 0.0, 190.0, -30.0));
    ASSERT_EQ(track.Count(), 1u);
    EXPECT_NEAR(track.At(0).pose.longitude, Rad(-170.0), 1e-9);
    EXPECT_NEAR(track.At(0).pose.heading, Rad(330.0), 1e-6);
    // Rates no vehicle makes leave its place standing rather than throwing it kilometres on.
    track.AddFix(Nav(101, 0.0, 10.0, 0.0, 10.0, 3.0e6f, 0.0f));
    Pose p;
    ASSERT_TRUE(track.PoseAt(Day + 102, p));
    EXPECT_NEAR(p.latitude, 0.0, 1e-12);
}

TEST(NavigationTrackTest, KeepsTheNewestCapacityFixesInTimeOrder)
{
    CNavigationTrack track;
    const size_t extra = 10;
    for (size_t i = 0; i < CNavigationTrack::Capacity + extra; ++i)
        track.AddFix(Nav(double(i), 0.0, 0.0, 0.0, double(i)));
    ASSERT_EQ(track.Count(), CNavigationTrack::Capacity);
    EXPECT_DOUBLE_EQ(track.At(0).time, Day + double(extra));
    EXPECT_DOUBLE_EQ(track.At(track.Count() - 1).time, Day + double(CNavigationTrack::Capacity + extra - 1));
    for (size_t i = 1; i < track.Count(); ++i)
        ASSERT_LT(track.At(i - 1).time, track.At(i).time) << i;

    Pose p;
    EXPECT_FALSE(track.PoseAt(Day + 5, p)) << "fell out of the ring";
    // The binary search finds the fixes on both sides of the ring's seam.
    for (const double t :
         {10.5, 100.25, double(CNavigationTrack::Capacity) - 0.5, double(CNavigationTrack::Capacity) + 8.5})
    {
        ASSERT_TRUE(track.PoseAt(Day + t, p)) << t;
        EXPECT_NEAR(p.altitude, t, 1e-6) << t;
    }
}
