#include "mosaic/DepthGrid.h"
#include "tests/mosaic/MosaicFixture.h"

#include <gtest/gtest.h>
#include <limits>

using namespace mosaictest;

namespace
{
// A swath of beams from -60 to +60 degrees whose echoes all come from slant range r.
struct Swath
{
    std::vector<float> along, across, times;
    MultibeamPing ping;
    Swath(uint32_t beams, double r)
    {
        for (uint32_t b = 0; b < beams; ++b)
        {
            along.push_back(0.0f);
            across.push_back(float((-60.0 + 120.0 * b / (beams - 1)) * Deg));
            times.push_back(float(2.0 * r / 1500.0));
        }
        ping.times = times.data();
        ping.count = beams;
    }
};

CNavigationTrack::Motion At(double depth, double rollDeg = 0.0, double pitchDeg = 0.0)
{
    return {depth, rollDeg * Deg, pitchDeg * Deg};
}

// The cell north and east of a pose.
bool CellNear(const CDepthGrid& g, const contactgeo::Pose& p, double north, double east, DepthCell& c)
{
    double e = 0, n = 0;
    Place(g.Frame(), p, north, east, e, n);
    return g.CellAt(e, n, c);
}
} // namespace

TEST(DepthGridTest, GathersEachSoundingIntoItsCell)
{
    CDepthGrid::Options o;
    o.cellSize = 1.0;
    CDepthGrid grid(o);
    Swath swath(3, 20.0); // port 60, nadir, starboard 60
    grid.SetGeometry(swath.along.data(), swath.across.data(), 3);
    grid.SetSoundSpeed(1500.0);
    const contactgeo::Pose pose = PoseAt(0.0, 0.0);
    // The vehicle at 30 m, then 31 and 35 m: the nadir cell sees 50, 51 and 55 m.
    for (double depth : {30.0, 31.0, 35.0})
        ASSERT_EQ(grid.Add(swath.ping, pose, At(depth)), SoundingRefusal::None);
    EXPECT_EQ(grid.Pings(), 3u);
    EXPECT_EQ(grid.Soundings(), 9u);
    DepthCell c;
    ASSERT_TRUE(CellNear(grid, pose, 0.0, 0.0, c));
    EXPECT_EQ(c.count, 3u);
    EXPECT_NEAR(c.mean, 52.0f, 1e-4);
    EXPECT_FLOAT_EQ(c.minimum, 50.0f);
    EXPECT_FLOAT_EQ(c.maximum, 55.0f);
    // The edge beams: 17.3 m either side, 10 m below the vehicle.
    for (double east : {-17.32, 17.32})
    {
        ASSERT_TRUE(CellNear(grid, pose, 0.0, east, c)) << east;
        EXPECT_NEAR(c.mean, 42.0f, 1e-4) << east;
    }
    EXPECT_FALSE(CellNear(grid, pose, 0.0, 8.0, c)) << "no beam fell between";

    // Unstabilised, a roll of 10 degrees starboard down moves the swath to port.
    CDepthGrid::Options rolled = o;
    rolled.stabilised = {false, false};
    CDepthGrid moved(rolled);
    moved.SetGeometry(swath.along.data(), swath.across.data(), 3);
    moved.SetSoundSpeed(1500.0);
    ASSERT_EQ(moved.Add(swath.ping, pose, At(30.0, 10.0)), SoundingRefusal::None);
    ASSERT_TRUE(CellNear(moved, pose, 0.0, -20.0 * std::sin(10 * Deg), c));
    EXPECT_NEAR(c.mean, 30.0 + 20.0 * std::cos(10 * Deg), 1e-4);
}

TEST(DepthGridTest, RefusesPingsItCannotPlaceAndSkipsBeamsWithoutDetection)
{
    Swath swath(5, 20.0);
    swath.times[1] = 0.0f; // no detection
    swath.times[3] = std::numeric_limits<float>::quiet_NaN();
    const contactgeo::Pose pose = PoseAt(0.0, 0.0);

    CDepthGrid grid;
    EXPECT_EQ(grid.Add(swath.ping, pose, At(30.0)), SoundingRefusal::NoGeometry) << "no angles yet";
    grid.SetGeometry(swath.along.data(), swath.across.data(), 4);
    EXPECT_EQ(grid.Add(swath.ping, pose, At(30.0)), SoundingRefusal::NoGeometry) << "angles of another ping";
    grid.SetGeometry(swath.along.data(), swath.across.data(), 5);
    EXPECT_EQ(grid.Add(swath.ping, pose, At(30.0)), SoundingRefusal::NoSoundSpeed);
    for (double bad : {0.0, 340.0, 3000.0, std::numeric_limits<double>::quiet_NaN()})
    {
        grid.SetSoundSpeed(bad);
        EXPECT_EQ(grid.Add(swath.ping, pose, At(30.0)), SoundingRefusal::NoSoundSpeed) << bad;
    }
    grid.SetSoundSpeed(1480.0);
    contactgeo::Pose lost = pose;
    lost.heading = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(grid.Add(swath.ping, lost, At(30.0)), SoundingRefusal::BadPose);
    EXPECT_EQ(grid.Add(swath.ping, pose, At(std::numeric_limits<double>::quiet_NaN())),
              SoundingRefusal::BadPose);
    EXPECT_EQ(grid.Soundings(), 0u);
    EXPECT_EQ(grid.RefusedTotal(), 9u);

    ASSERT_EQ(grid.Add(swath.ping, pose, At(30.0)), SoundingRefusal::None);
    EXPECT_EQ(grid.Soundings(), 3u) << "the beams without a detection are left out";
    EXPECT_EQ(grid.BeamsLeftOut(), 0u);
    // A travel time of 10 s is a range of 7.4 km: no multibeam's. It is left out and counted.
    swath.times[0] = 10.0f;
    ASSERT_EQ(grid.Add(swath.ping, pose, At(30.0)), SoundingRefusal::None);
    EXPECT_EQ(grid.Soundings(), 5u);
    EXPECT_EQ(grid.BeamsLeftOut(), 1u);
}
