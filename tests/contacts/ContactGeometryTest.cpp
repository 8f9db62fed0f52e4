#include "contacts/ContactGeometry.h"

#include <QSet>
#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using namespace contactgeo;

namespace
{
constexpr double Pi = std::numbers::pi;
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

double Rad(double degrees)
{
    return degrees * Pi / 180.0;
}

// The length of a degree of latitude and of longitude on WGS 84, from the survey tables' series: an
// account of the ellipsoid apart from the radii the code works with.
double LatitudeDegree(double degrees)
{
    const double p = Rad(degrees);
    return 111132.92 - 559.82 * std::cos(2 * p) + 1.175 * std::cos(4 * p) - 0.0023 * std::cos(6 * p);
}
double LongitudeDegree(double degrees)
{
    const double p = Rad(degrees);
    return 111412.84 * std::cos(p) - 93.5 * std::cos(3 * p) + 0.118 * std::cos(5 * p);
}

// Where a move of north and east metres from (lat, lon) degrees ends, by the tables (the degree lengths at
// the middle of the move).
void TableOffset(double lat, double lon, double north, double east, double& toLat, double& toLon)
{
    double mid = lat + north / LatitudeDegree(lat) / 2.0;
    toLat = lat + north / LatitudeDegree(mid);
    mid = (lat + toLat) / 2.0;
    toLon = lon + east / LongitudeDegree(mid);
}

// A centimetre in degrees of latitude, and less than one in longitude at the latitudes used here.
constexpr double Centimetre = 0.01 / 111000.0;
} // namespace

TEST(ContactGeometryTest, SlantRangeIsTheMiddleOfTheSampleBinAtHalfTheTravelTime)
{
    struct Case
    {
        uint32_t sample, intervalNs;
        double soundSpeed, metres;
    } const cases[] = {
        {0, 1000, 1500.0, 0.000375},   // half a bin: 0.5 us there and back
        {99, 20000, 1500.0, 1.4925},   // 99.5 bins of 15 mm
        {1999, 40000, 1500.0, 59.985}, // 1999.5 bins of 30 mm
        {9, 10000, 1480.0, 0.0703},    // another sound speed
        {0, 0, 1500.0, 0.0},
        // The largest sample and interval a record can give: no 32-bit product may wrap.
        {4294967295u, 4294967295u, 1500.0, (4294967295.0 + 0.5) * 4294967295.0 * 1e-9 * 750.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SlantRange(c.sample, c.intervalNs, c.soundSpeed), c.metres, c.metres * 1e-12 + 1e-12)
            << c.sample << " x " << c.intervalNs;
    EXPECT_DOUBLE_EQ(SlantRange(99, 20000), 1.4925); // the side-scans' own sound speed by default
}

// Altitude 12 m and slant 20 m put the echo 16 m across the track: to the right of the heading on
// starboard, to the left on port.
TEST(ContactGeometryTest, EchoLiesSquareToTheHeadingOnItsSide)
{
    struct Case
    {
        double headingDeg;
        int side;
        double north, east;
    } const cases[] = {
        {0, 1, 0, 16},
        {0, -1, 0, -16},
        {90, 1, -16, 0},
        {90, -1, 16, 0},
        {210, 1, 8, -8 * std::sqrt(3.0)},  // to 300 degrees
        {210, -1, -8, 8 * std::sqrt(3.0)}, // to 120 degrees
        {-150, 1, 8, -8 * std::sqrt(3.0)}, // the same heading given below zero
    };
    for (const double latDeg : {45.0, -60.0})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(
                QString("lat %1 heading %2 side %3").arg(latDeg).arg(c.headingDeg).arg(c.side).toStdString());
            const Pose pose{Rad(latDeg), Rad(10.0), Rad(c.headingDeg), 12.0};
            Place place;
            ASSERT_EQ(Locate(pose, c.side, 20.0, place), Refusal::None);
            EXPECT_DOUBLE_EQ(place.slantRange, 20.0);
            EXPECT_NEAR(place.groundRange, 16.0, 1e-9);
            double lat = 0, lon = 0;
            TableOffset(latDeg, 10.0, c.north, c.east, lat, lon);
            EXPECT_NEAR(place.latitude, lat, Centimetre);
            EXPECT_NEAR(place.longitude, lon, Centimetre);
            EXPECT_NEAR(Distance(pose.latitude, pose.longitude, Rad(place.latitude), Rad(place.longitude)),
                        16.0, 1e-3);
        }
}

TEST(ContactGeometryTest, OffsetHoldsOverKilometresAndAcrossTheDateLine)
{
    struct Case
    {
        double lat, lon, north, east;
    } const cases[] = {
        {60.0, 5.0, 2000.0, -1500.0},
        {-33.9, 18.4, -3000.0, 2500.0},
        {0.0, 179.9999, 100.0, 50.0}, // east over the date line: comes back west of it
        {10.0, -179.99995, 0.0, -20.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(QString("%1 %2").arg(c.lat).arg(c.lon).toStdString());
        double lat = 0, lon = 0;
        Offset(Rad(c.lat), Rad(c.lon), c.north, c.east, lat, lon);
        ASSERT_GE(lon, -Pi);
        ASSERT_LE(lon, Pi);
        double refLat = 0, refLon = 0;
        TableOffset(c.lat, c.lon, c.north, c.east, refLat, refLon);
        refLon = std::remainder(refLon, 360.0);
        EXPECT_NEAR(lat * 180.0 / Pi, refLat, Centimetre);
        EXPECT_NEAR(lon * 180.0 / Pi, refLon, Centimetre);
        EXPECT_NEAR(Distance(Rad(c.lat), Rad(c.lon), lat, lon), std::hypot(c.north, c.east), 0.01);
    }
    // A degree of latitude at the equator, by the tables.
    EXPECT_NEAR(Distance(0.0, 0.0, Rad(1.0), 0.0), LatitudeDegree(0.5), 0.5);
}

TEST(ContactGeometryTest, PolesGiveFinitePlaces)
{
    double lat = 0, lon = 0;
    // At the pole itself east goes nowhere.
    Offset(Pi / 2.0, Rad(20.0), 0.0, 500.0, lat, lon);
    EXPECT_DOUBLE_EQ(lat, Pi / 2.0);
    EXPECT_DOUBLE_EQ(lon, Rad(20.0));
    // Over the pole: down the far side, half a turn round.
    Offset(Rad(89.9999), Rad(20.0), 100.0, 0.0, lat, lon);
    EXPECT_LE(lat, Pi / 2.0);
    EXPECT_NEAR(lat * 180.0 / Pi, 90.0 - (100.0 - 0.0001 * LatitudeDegree(90.0)) / LatitudeDegree(90.0),
                1e-6);
    EXPECT_NEAR(lon * 180.0 / Pi, -160.0, 1e-9);
    Offset(Rad(-89.99999), Rad(-170.0), -5.0, 3.0, lat, lon);
    EXPECT_TRUE(std::isfinite(lat) && std::isfinite(lon));
    EXPECT_GE(lat, -Pi / 2.0);
    EXPECT_LE(std::abs(lon), Pi);
    // An echo beside a vehicle on the pole lies on the ellipsoid, in degrees in range.
    Place place;
    ASSERT_EQ(Locate({Pi / 2.0, 0.0, 0.0, 10.0}, 1, 30.0, place), Refusal::None);
    EXPECT_LE(place.latitude, 90.0);
    EXPECT_TRUE(std::isfinite(place.longitude));
}

TEST(ContactGeometryTest, RefusesTheWaterColumnAndPosesItCannotUse)
{
    struct Case
    {
        const char* what;
        Pose pose;
        int side;
        double slant;
        Refusal refusal;
    } const cases[] = {
        {"slant short of the altitude", {0.5, 0.1, 0.0, 12.0}, 1, 11.9, Refusal::NadirGap},
        {"slant equal to the altitude", {0.5, 0.1, 0.0, 12.0}, -1, 12.0, Refusal::NadirGap},
        {"altitude not a number", {0.5, 0.1, 0.0, Nan}, 1, 20.0, Refusal::BadAltitude},
        {"altitude below the seabed", {0.5, 0.1, 0.0, -0.5}, 1, 20.0, Refusal::BadAltitude},
        {"altitude infinite", {0.5, 0.1, 0.0, Inf}, 1, 20.0, Refusal::BadAltitude},
        {"latitude not a number", {Nan, 0.1, 0.0, 12.0}, 1, 20.0, Refusal::BadAltitude},
        {"latitude past the pole", {1.6, 0.1, 0.0, 12.0}, 1, 20.0, Refusal::BadAltitude},
        {"longitude infinite", {0.5, Inf, 0.0, 12.0}, 1, 20.0, Refusal::BadAltitude},
        {"heading not a number", {0.5, 0.1, Nan, 12.0}, 1, 20.0, Refusal::BadAltitude},
        {"slant not a number", {0.5, 0.1, 0.0, 12.0}, 1, Nan, Refusal::BadAltitude},
        {"no side", {0.5, 0.1, 0.0, 12.0}, 0, 20.0, Refusal::OutsidePicture},
    };
    for (const Case& c : cases)
    {
        Place place{1.0, 2.0, 3.0, 4.0};
        EXPECT_EQ(Locate(c.pose, c.side, c.slant, place), c.refusal) << c.what;
        EXPECT_EQ(place.slantRange, 1.0) << c.what << ": a refusal leaves the place untouched";
        EXPECT_EQ(place.latitude, 3.0) << c.what;
    }
    // Altitude 0 (on the seabed) has no nadir gap beyond the vehicle itself.
    Place place;
    EXPECT_EQ(Locate({0.5, 0.1, 0.0, 0.0}, 1, 5.0, place), Refusal::None);
    EXPECT_DOUBLE_EQ(place.groundRange, 5.0);
}

TEST(ContactGeometryTest, EveryRefusalHasItsOwnText)
{
    EXPECT_STREQ(RefusalText(Refusal::None), "");
    QSet<QString> texts;
    for (Refusal r : {Refusal::OutsidePicture, Refusal::NoNavigation, Refusal::NoSampleInterval,
                      Refusal::NadirGap, Refusal::BadAltitude, Refusal::ListFull})
    {
        const QString text = QString::fromUtf8(RefusalText(r));
        EXPECT_FALSE(text.isEmpty()) << int(r);
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 6);
    EXPECT_STREQ(RefusalText(Refusal::NadirGap), "In the water column under the vehicle: no seabed here");
}
