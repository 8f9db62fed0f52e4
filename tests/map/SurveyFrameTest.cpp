#include "map/SurveyFrame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace
{
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
} // namespace

TEST(SurveyFrameTest, TheZoneComesFromThePositionWithItsExceptionsAndTheLimits)
{
    struct Case
    {
        double lat, lon;
        bool ok;
        int zone;
        bool north;
    } const cases[] = {
        {50.0, 0.5, true, 31, true},                                  // Channel, east of Greenwich
        {50.0, -0.5, true, 30, true},                                 // west of it
        {-33.9, 18.4, true, 34, false},                               // Cape Town
        {-0.0001, 3.0, true, 31, false},                              // just south of the equator
        {0.0, 3.0, true, 31, true},                                   // the equator is north
        {47.6, 5.9999, true, 31, true},                               // beside a zone edge, on each side
        {47.6, 6.0, true, 32, true},     {60.0, 5.0, true, 32, true}, // south-west Norway
        {60.0, 2.9, true, 31, true},     {78.0, 8.0, true, 31, true}, // Svalbard
        {78.0, 10.0, true, 33, true},    {78.0, 25.0, true, 35, true}, {78.0, 40.0, true, 37, true},
        {10.0, 179.99, true, 60, true},                                // the date line
        {10.0, 180.0, true, 1, true},                                  // 180 is -180
        {10.0, -180.0, true, 1, true},   {84.0, 0.0, true, 31, true},  // the limits themselves
        {-80.0, 0.0, true, 31, false},   {84.01, 0.0, false, 0, true}, // polar: refused
        {-80.01, 0.0, false, 0, true},   {90.0, 0.0, false, 0, true},  {Nan, 0.0, false, 0, true},
        {0.0, Inf, false, 0, true},      {0.0, 180.5, false, 0, true}, {91.0, 0.0, false, 0, true},
    };
    for (const Case& c : cases)
    {
        int zone = 0;
        bool north = true;
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
        ASSERT_EQ(CSurveyFrame::ZoneFor(c.lat, c.lon, zone, north), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(north, c.north);
    }
}

TEST(SurveyFrameTest, ProjectsOntoTheZoneAsTheSurveyTablesGiveIt)
{
    CSurveyFrame frame;
    ASSERT_TRUE(frame.SetFor(45.0, 3.0));
    EXPECT_EQ(frame.Code(), "EPSG:32631");
    EXPECT_EQ(frame.Name(), "UTM 31N (WGS 84)");
    double e = 0, n = 0;
    // On the central meridian: 500 km east, and the meridian arc to 45 degrees (4 984 944.38 m) times
    // the scale 0.9996.
    ASSERT_TRUE(frame.Forward(45.0, 3.0, e, n));
    EXPECT_NEAR(e, 500000.0, 1e-3);
    EXPECT_NEAR(n, 4982950.40, 0.05);
    // The equator on the central meridian is the origin of the northings.
    ASSERT_TRUE(frame.Forward(0.0, 3.0, e, n));
    EXPECT_NEAR(n, 0.0, 1e-6);
    // And back.
    double lat = 0, lon = 0;
    ASSERT_TRUE(frame.Forward(45.123456, 4.654321, e, n));
    ASSERT_TRUE(frame.Inverse(e, n, lat, lon));
    EXPECT_NEAR(lat, 45.123456, 1e-9);
    EXPECT_NEAR(lon, 4.654321, 1e-9);

    CSurveyFrame south;
    ASSERT_TRUE(south.SetFor(-33.9, 18.4));
    EXPECT_EQ(south.Code(), "EPSG:32734");
    ASSERT_TRUE(south.Forward(0.0, 21.0, e, n));
    EXPECT_NEAR(n, 10000000.0, 1e-3); // the false northing of the south
    EXPECT_NE(south.Wkt().find("32734"), std::string::npos);
}

TEST(SurveyFrameTest, RefusesWhatIsNotAPositionAndWorksUnsetOrCopied)
{
    CSurveyFrame unset;
    double e = 0, n = 0;
    EXPECT_FALSE(unset.Forward(45.0, 3.0, e, n));
    EXPECT_TRUE(unset.Code().empty());
    EXPECT_FALSE(unset.Set(0, true));
    EXPECT_FALSE(unset.Set(61, true));

    CSurveyFrame frame;
    ASSERT_TRUE(frame.Set(31, true));
    for (auto [lat, lon] : {std::pair{Nan, 3.0}, {45.0, Inf}, {95.0, 3.0}, {45.0, -190.0}})
        EXPECT_FALSE(frame.Forward(lat, lon, e, n)) << lat << ", " << lon;
    EXPECT_FALSE(frame.Inverse(Nan, 0.0, e, n));

    // A copy has its own PROJ objects: both work at once on two threads.
    CSurveyFrame copy = frame;
    double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
    std::thread t([&] { copy.Forward(50.0, 1.0, e2, n2); });
    frame.Forward(50.0, 1.0, e1, n1);
    t.join();
    EXPECT_DOUBLE_EQ(e1, e2);
    EXPECT_DOUBLE_EQ(n1, n2);
}

TEST(SurveyFrameTest, ConvergenceTurnsTrueNorthOntoTheGrid)
{
    CSurveyFrame frame;
    ASSERT_TRUE(frame.Set(31, true));
    double g = 1;
    ASSERT_TRUE(frame.Convergence(45.0, 3.0, g));
    EXPECT_NEAR(g, 0.0, 1e-6); // the central meridian is grid north
    // A degree east of it the meridians lean towards it: true north lies west of grid north, by about
    // the longitude difference times the sine of the latitude.
    ASSERT_TRUE(frame.Convergence(45.0, 4.0, g));
    EXPECT_NEAR(g, -std::sin(45.0 * M_PI / 180.0), 0.01);
    ASSERT_TRUE(frame.Convergence(45.0, 2.0, g));
    EXPECT_NEAR(g, std::sin(45.0 * M_PI / 180.0), 0.01);
}
