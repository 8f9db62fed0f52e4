#include "plcsim/Scene.h"
#include "plcsim/Survey.h"
#include "plcsim/Vehicle.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace plcsim;

namespace
{
constexpr double Deg = survey::Pi / 180.0;

double Wrapped(double a)
{
    return std::remainder(a, 2.0 * survey::Pi);
}

// The vehicle's navigation as the console gets it: 10 records a second over a whole survey loop.
class VehicleMotion : public ::testing::Test
{
protected:
    static constexpr double Step = 0.1;
    CScene scene{1};
    CVehicle vehicle{scene};
    std::vector<VehicleState> track;
    void SetUp() override
    {
        const double loop = vehicle.PathLength() / survey::Speed;
        for (double t = 0.0; t < loop; t += Step)
            track.push_back(vehicle.At(t));
    }
};
} // namespace

TEST_F(VehicleMotion, EveryRateIsHowItsFieldMovesFromRecordToRecord)
{
    double worst[6] = {};
    for (size_t i = 1; i + 1 < track.size(); ++i)
    {
        const VehicleState &a = track[i - 1], &v = track[i], &b = track[i + 1];
        const double span = 2.0 * Step;
        const double errors[6] = {std::fabs((b.roll - a.roll) / span - v.rollRate),
                                  std::fabs((b.pitch - a.pitch) / span - v.pitchRate),
                                  std::fabs(Wrapped(b.yaw - a.yaw) / span - v.yawRate),
                                  std::fabs((b.depth - a.depth) / span - v.depthRate),
                                  std::fabs((b.x - a.x) / span - v.northRate),
                                  std::fabs((b.y - a.y) / span - v.eastRate)};
        for (int k = 0; k < 6; ++k)
            worst[k] = std::max(worst[k], errors[k]);
    }
    EXPECT_LT(worst[0], 0.3 * Deg) << "roll rate";
    EXPECT_LT(worst[1], 0.3 * Deg) << "pitch rate";
    EXPECT_LT(worst[2], 0.3 * Deg) << "yaw rate";
    EXPECT_LT(worst[3], 0.02) << "depth rate";
    EXPECT_LT(worst[4], 0.05) << "northing rate";
    EXPECT_LT(worst[5], 0.05) << "easting rate";
}

TEST_F(VehicleMotion, AttitudesAndRatesStayWhereAVehicleOnSurveyKeepsThem)
{
    double maxRoll = 0, maxPitch = 0, maxRollRate = 0, maxPitchRate = 0, maxYawRate = 0, maxDepthRate = 0;
    double maxRollStep = 0, maxYawRateStep = 0;
    for (size_t i = 0; i < track.size(); ++i)
    {
        const VehicleState& v = track[i];
        maxRoll = std::max(maxRoll, std::fabs(v.roll));
        maxPitch = std::max(maxPitch, std::fabs(v.pitch));
        maxRollRate = std::max(maxRollRate, std::fabs(v.rollRate));
        maxPitchRate = std::max(maxPitchRate, std::fabs(v.pitchRate));
        maxYawRate = std::max(maxYawRate, std::fabs(v.yawRate));
        maxDepthRate = std::max(maxDepthRate, std::fabs(v.depthRate));
        EXPECT_NEAR(v.speed, survey::Speed, 0.05) << v.t;
        if (i > 0)
        {
            maxRollStep = std::max(maxRollStep, std::fabs(v.roll - track[i - 1].roll));
            maxYawRateStep = std::max(maxYawRateStep, std::fabs(v.yawRate - track[i - 1].yawRate));
        }
    }
    EXPECT_LT(maxRoll, 12.0 * Deg);
    EXPECT_GT(maxRoll, 4.0 * Deg) << "it banks into the turns";
    EXPECT_LT(maxPitch, 10.0 * Deg);
    EXPECT_LT(maxRollRate, 6.0 * Deg);
    EXPECT_LT(maxPitchRate, 3.0 * Deg);
    EXPECT_LT(maxYawRate, 10.0 * Deg);
    EXPECT_GT(maxYawRate, 6.0 * Deg) << "a 15 m turn at 2 m/s is 7.6 degrees a second";
    EXPECT_LT(maxDepthRate, 0.4);
    // Into and out of a turn the bank and the turn rate build up over seconds, not in one record.
    EXPECT_LT(maxRollStep, 0.6 * Deg);
    EXPECT_LT(maxYawRateStep, 1.0 * Deg);
}

TEST_F(VehicleMotion, TheNosePointsWhereTheVehicleGoesAndTheDepthFollowsTheSeabed)
{
    for (const VehicleState& v : track)
    {
        // Pitch is the flight path (down when descending) about a small trim; never the other way.
        const double path = -std::atan2(v.depthRate, v.speed);
        EXPECT_NEAR(v.pitch, path, 1.5 * Deg) << v.t;
        // The altitude is what lies under the vehicle, targets included; over bare ground it holds
        // the commanded 12 m within the controller's wander.
        EXPECT_NEAR(v.altitude, scene.Depth(v.x, v.y) - v.depth, 1e-9);
        EXPECT_NEAR(scene.SedimentDepth(v.x, v.y) - v.depth, survey::Altitude, 2.5) << v.t;
        // The yaw is the track's direction give or take the crab against the current.
        const double track = std::atan2(v.eastRate, v.northRate);
        EXPECT_LT(std::fabs(Wrapped(v.yaw - track)), 6.0 * Deg) << v.t;
    }
}
