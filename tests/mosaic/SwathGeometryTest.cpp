/*
 * Checks the geometry that turns sonar ranges into places on the seabed: slant range to ground
 * range, sample spacing to cell size, and travel time with beam angles and attitude to a sounding
 * north, east and down of the vehicle. The first tests compare with values worked out by hand and
 * with input that has to be refused. The last one closes the loop with the simulator, placing its
 * detections and looking up the depth of its scene at the same spot.
 */
#include "mosaic/SwathGeometry.h"
#include "plcsim/Multibeam.h"
#include "plcsim/Scene.h"
#include "plcsim/Vehicle.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace
{
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Deg = std::numbers::pi / 180.0;
} // namespace

TEST(SwathGeometryTest, GroundRangeOverAFlatSeabed)
{
    struct Case
    {
        double slant, altitude, ground;
    } const cases[] = {
        {12.0, 12.0, 0.0},                // the first return, straight below
        {12.5, 12.0, 3.5},                // 12.5² - 12² = 12.25
        {20.0, 12.0, 16.0},               // a 3-4-5 triangle
        {50.0, 12.0, std::sqrt(2356.0)},  // 48.54 m, far range: ground and slant nearly one
        {150.0, 1.0, std::sqrt(22499.0)}, // flying low
    };
    for (const Case& c : cases)
    {
        // The start value is no possible ground range, so a call that returned true without
        // setting g would fail the comparison.
        double g = -1.0;
        ASSERT_TRUE(swath::GroundRange(c.slant, c.altitude, g)) << c.slant;
        EXPECT_NEAR(g, c.ground, 1e-9) << c.slant;
    }
    // The water column, and altitudes that are none.
    for (const auto& [slant, altitude] : {std::pair{11.9, 12.0},
                                          {0.0, 12.0},
                                          {20.0, 0.0},
                                          {20.0, -3.0},
                                          {20.0, Nan},
                                          {Nan, 12.0},
                                          {20.0, INFINITY}})
    {
        double g = -1.0;
        EXPECT_FALSE(swath::GroundRange(slant, altitude, g)) << slant << " at " << altitude;
    }
}

TEST(SwathGeometryTest, DefaultCellIsAboutFourSamples)
{
    struct Case
    {
        // Four samples are rounded to a step of 1, 2 or 5: 0.02575 m makes 0.103 and gives 0.1,
        // 0.03825 m makes 0.153 and gives 0.2, and 1.0 m makes 4 and gives 5.
        double spacing, cell;
    } const cases[] = {
        {51.5 / 2000, 0.1}, // the HF at 50 m: 2 000 samples over the range and 1.5 m
        {76.5 / 2000, 0.2}, // the LF at 75 m
        {0.01, 0.05},       {0.3, 1.0}, {0.6, 2.0}, {1.0, 5.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(swath::DefaultCellSize(c.spacing), c.cell, 1e-12) << c.spacing;
    // A spacing that is zero, negative or not a number gives 0, which is no cell size, so the
    // caller can tell.
    for (double bad : {0.0, -1.0, Nan})
        EXPECT_EQ(swath::DefaultCellSize(bad), 0.0) << bad;
}

TEST(SwathGeometryTest, PlacesNadirAndEdgeBeamsWithRollAndPitch)
{
    // The time is two-way, so t stands for a slant range of 20 m at 1500 m/s.
    const double r = 20.0, t = 2.0 * r / 1500.0;
    const double s60 = std::sin(60 * Deg), c60 = std::cos(60 * Deg);
    // The first flag is for roll and the second for pitch, as the last case of the table shows.
    const swath::Stabilisation none{false, false}, both{true, true};
    struct Case
    {
        const char* what;
        // Angles are in degrees here and turned into radians at the call; the expected offsets are
        // in metres from the vehicle.
        double across, heading, roll, pitch;
        swath::Stabilisation stabilised;
        double north, east, down;
    } const cases[] = {
        {"nadir, level", 0, 0, 0, 0, none, 0, 0, r},
        {"+60 to starboard", 60, 0, 0, 0, none, 0, r * s60, r * c60},
        {"-60 to port", -60, 0, 0, 0, none, 0, -r * s60, r * c60},
        {"heading east: starboard is south", 60, 90, 0, 0, none, -r * s60, 0, r * c60},
        {"heading 210", 0, 210, 0, 30, none, r * std::sin(30 * Deg) * std::cos(210 * Deg),
         r * std::sin(30 * Deg) * std::sin(210 * Deg), r * std::cos(30 * Deg)},
        // Starboard down looks the beams to port.
        {"nadir, rolled 10 starboard down", 0, 0, 10, 0, none, 0, -r * std::sin(10 * Deg),
         r * std::cos(10 * Deg)},
        {"+60, rolled 10", 60, 0, 10, 0, none, 0, r * std::sin(50 * Deg), r * std::cos(50 * Deg)},
        {"-60, rolled 10", -60, 0, 10, 0, none, 0, -r * std::sin(70 * Deg), r * std::cos(70 * Deg)},
        // Nose up looks them ahead.
        {"nadir, pitched 5 up", 0, 0, 0, 5, none, r * std::sin(5 * Deg), 0, r * std::cos(5 * Deg)},
        {"+60, pitched 5 up", 60, 0, 0, 5, none, r * c60 * std::sin(5 * Deg), r * s60,
         r * c60 * std::cos(5 * Deg)},
        {"stabilised: the attitude moves nothing", 60, 0, 10, 5, both, 0, r * s60, r * c60},
        {"roll stabilised, pitch not", 0, 0, 10, 5, swath::Stabilisation{true, false}, r * std::sin(5 * Deg),
         0, r * std::cos(5 * Deg)},
    };
    for (const Case& c : cases)
    {
        swath::Sounding s;
        // Roll to starboard takes away from the across angle: +60 rolled 10 looks 50 degrees to
        // starboard, -60 looks 70 degrees to port.
        ASSERT_TRUE(swath::PlaceBeam(t, 0.0, c.across * Deg, 1500.0,
                                     {c.heading * Deg, c.roll * Deg, c.pitch * Deg}, c.stabilised, s))
            << c.what;
        EXPECT_NEAR(s.north, c.north, 1e-9) << c.what;
        EXPECT_NEAR(s.east, c.east, 1e-9) << c.what;
        EXPECT_NEAR(s.down, c.down, 1e-9) << c.what;
        // Turning a beam must not change its length, so a wrong sign or a missing cosine in one
        // component shows here too.
        EXPECT_NEAR(std::hypot(s.north, s.east, s.down), r, 1e-9) << c.what << ": the range is kept";
    }

    // A beam steered forward, and one rolled then pitched: roll turns first.
    swath::Sounding s;
    ASSERT_TRUE(swath::PlaceBeam(t, 10 * Deg, 0.0, 1500.0, {}, none, s));
    EXPECT_NEAR(s.north, r * std::sin(10 * Deg), 1e-9);
    // Roll first lays the beam along the pitch axis, where pitch cannot move it: east is -20 m.
    // The other order would pitch it ahead, where roll cannot move it, and give north 20 m.
    ASSERT_TRUE(swath::PlaceBeam(t, 0.0, 0.0, 1500.0, {0.0, 90 * Deg, 90 * Deg}, none, s));
    EXPECT_NEAR(s.east, -r, 1e-9)
        << "rolled onto its side the nadir beam looks to port, and pitch turns it not";

    for (const auto& [time, speed] :
         {std::pair{0.0, 1500.0}, {-t, 1500.0}, {Nan, 1500.0}, {t, 0.0}, {t, Nan}})
        EXPECT_FALSE(swath::PlaceBeam(time, 0.0, 0.0, speed, {}, none, s)) << time << " " << speed;
    EXPECT_FALSE(swath::PlaceBeam(t, 0.0, 0.0, 1500.0, {Nan, 0.0, 0.0}, none, s));
}

// The simulator's multibeam is the truth: each of its detections, placed as the console places it, lies
// on the seabed of its scene.
TEST(SwathGeometryTest, PlacedDetectionsOfTheSimulatorLieOnItsSeabed)
{
    plcsim::CScene scene(1);
    plcsim::CVehicle vehicle(scene);
    plcsim::CMultibeam mb(scene, 11003, 3);
    int placed = 0, off = 0;
    double worst = 0.0;
    for (double t = 3.0; t < 400.0; t += 3.1)
    {
        const plcsim::VehicleState v = vehicle.At(t);
        const plcsim::MultibeamPing ping = mb.Ping(v);
        for (uint32_t b = 0; b < plcsim::MultibeamBeams; ++b)
        {
            swath::Sounding s;
            // Beams that PlaceBeam refuses are passed over. The count of placed ones is checked at
            // the end, so the test cannot succeed by refusing nearly everything.
            if (!swath::PlaceBeam(ping.travelTimes[b], 0.0, mb.BeamAngle(b), plcsim::MultibeamSoundSpeed,
                                  {v.yaw, v.roll, v.pitch}, swath::Stabilisation{}, s))
                continue;
            ++placed;
            // The scene is asked for its depth at the sounding's own place, x being north and y
            // east; the vehicle's depth plus the sounding's down should equal it.
            const double error = std::abs(v.depth + s.down - scene.Depth(v.x + s.north, v.y + s.east));
            worst = std::max(worst, error);
            off += error > 0.05 ? 1 : 0;
        }
    }
    EXPECT_GT(placed, 30000);
    // The sonar's 2 cm of range noise can move a sounding on a target's steep face onto the seabed beside it.
    EXPECT_LT(off, placed / 200) << "worst " << worst << " m";
}
