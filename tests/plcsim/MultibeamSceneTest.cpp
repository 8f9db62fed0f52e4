// The multibeam against the scene it looks at: every beam finds the seabed where the scene has it,
// targets stand out of the swath and hide what lies behind them, and the water-column image carries each
// beam's bottom echo at its range.
#include "plcsim/Multibeam.h"
#include "plcsim/Scene.h"
#include "plcsim/Survey.h"
#include "plcsim/Vehicle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace plcsim;

namespace
{
struct Sounding
{
    double range, x, y, depth; // slant range, where it lies, its depth below the surface
};

class MultibeamScene : public ::testing::Test
{
protected:
    CScene scene{1};
    CVehicle vehicle{scene};
    CMultibeam mb{scene, 11003, 3};

    // Each beam's sounding from its travel time, placed along its roll-stabilised ray.
    std::vector<Sounding> Soundings(const VehicleState& v, const MultibeamPing& ping) const
    {
        std::vector<Sounding> out;
        const double px = -std::sin(v.yaw), py = std::cos(v.yaw);
        for (uint32_t b = 0; b < MultibeamBeams; ++b)
        {
            const double r = ping.travelTimes[b] * MultibeamSoundSpeed / 2.0, a = mb.BeamAngle(b);
            const double h = r * std::sin(a);
            out.push_back({r, v.x + px * h, v.y + py * h, v.depth + r * std::cos(a)});
        }
        return out;
    }
};

TEST_F(MultibeamScene, EveryBeamFindsTheSeabedWhereTheSceneHasIt)
{
    EXPECT_EQ(mb.Settings().range, 30.0f) << "twice the altitude, so the edge beams reach the seabed";
    int pings = 0, off = 0;
    for (double t = 2.0; t < 120.0; t += 1.7, ++pings)
    {
        const VehicleState v = vehicle.At(t);
        const MultibeamPing ping = mb.Ping(v);
        const auto soundings = Soundings(v, ping);
        for (uint32_t b = 0; b < MultibeamBeams; ++b)
        {
            ASSERT_GT(ping.travelTimes[b], 0.0f) << "t " << t << " beam " << b << ": no bottom reported";
            // On the surface the scene has there, within the sonar's 2 cm of range noise (which on the
            // steep face of a target can move a sounding onto the seabed beside it).
            const Sounding& s = soundings[b];
            off += std::abs(s.depth - scene.Depth(s.x, s.y)) > 0.05 ? 1 : 0;
        }
        // The nadir beams see the altitude.
        const double nadir = 0.5 * (soundings[127].depth + soundings[128].depth) - v.depth;
        EXPECT_NEAR(nadir, v.altitude, 0.05) << "t " << t;
    }
    EXPECT_GT(pings, 60);
    EXPECT_LT(off, pings * int(MultibeamBeams) / 200)
        << "more than half a per cent of the soundings off the seabed";
}

TEST_F(MultibeamScene, TheWreckStandsOutOfTheSwathAndShadesTheSeabedBehindIt)
{
    // Along line 0 past the wreck, 17 m to starboard: the starboard edge beams meet its hull.
    const double abeam = (70.0 - survey::StartAlong) / survey::Speed;
    double tallest = 0.0;
    for (double t = abeam - 8.0; t < abeam + 8.0; t += 0.25)
    {
        const VehicleState v = vehicle.At(t);
        const MultibeamPing ping = mb.Ping(v);
        const auto soundings = Soundings(v, ping);
        for (uint32_t b = MultibeamBeams / 2; b < MultibeamBeams; ++b)
        {
            const Sounding& s = soundings[b];
            tallest = std::max(tallest, scene.SedimentDepth(s.x, s.y) - s.depth);
            // Nothing on the ray before the sounding lies below the seabed: the first surface is hit.
            const double a = mb.BeamAngle(b), px = -std::sin(v.yaw), py = std::cos(v.yaw);
            for (double f = 0.1; f < 0.97; f += 0.05)
            {
                const double r = f * s.range, h = r * std::sin(a);
                ASSERT_LT(v.depth + r * std::cos(a), scene.Depth(v.x + px * h, v.y + py * h) + 0.05)
                    << "t " << t << " beam " << b << " passes through something before its sounding";
            }
        }
    }
    EXPECT_GT(tallest, 4.0) << "the hull stands 4.5 m over the seabed, its superstructure more";
}

TEST_F(MultibeamScene, ThePipelineCrossesTheSwath)
{
    // The pipeline crosses line 0 about 120 m along it.
    int onPipe = 0;
    for (double t = 35.0; t < 85.0 && onPipe == 0; t += 0.25)
    {
        const VehicleState v = vehicle.At(t);
        for (const Sounding& s : Soundings(v, mb.Ping(v)))
        {
            const double proud = scene.SedimentDepth(s.x, s.y) - s.depth;
            onPipe += proud > 0.15 && proud < 0.7 && scene.TargetHeight(s.x, s.y) > 0.15 ? 1 : 0;
        }
    }
    EXPECT_GT(onPipe, 3) << "soundings on the pipe, standing proud of the seabed";
}

TEST_F(MultibeamScene, EachBeamsBrightestSampleIsItsBottomEcho)
{
    const VehicleState v = vehicle.At(9.0);
    const MultibeamPing ping = mb.Ping(v);
    const double dr = mb.Settings().range / MultibeamImageSamples;
    for (uint32_t b : {10u, 64u, 127u, 200u, 250u})
    {
        uint32_t best = 0;
        for (uint32_t s = 1; s < MultibeamImageSamples; ++s)
            if (ping.image[size_t(s) * MultibeamBeams + b] > ping.image[size_t(best) * MultibeamBeams + b])
                best = s;
        const double range = ping.travelTimes[b] * MultibeamSoundSpeed / 2.0;
        EXPECT_NEAR(best * dr, range, 0.6) << "beam " << b;
        // Clear water well above it is dark.
        double sum = 0;
        const uint32_t from = best / 5, to = best / 3;
        for (uint32_t s = from; s < to; ++s)
            sum += ping.image[size_t(s) * MultibeamBeams + b];
        EXPECT_LT(sum / (to - from), 30.0) << "beam " << b;
    }
}
} // namespace

TEST_F(MultibeamScene, NoSoundingLiesPastTheRangeInForce)
{
    // Ranges that cut the swath, so many beams find the seabed just inside or just past them.
    for (float range : {13.0f, 14.0f, 16.0f, 20.0f})
    {
        mb.SetRange(range);
        int detected = 0;
        for (double t = 2.0; t < 200.0; t += 1.0)
        {
            const MultibeamPing ping = mb.Ping(vehicle.At(t));
            for (uint32_t b = 0; b < MultibeamBeams; ++b)
            {
                // As the console reads it back, in the record's own float.
                const float r = ping.travelTimes[b] * float(MultibeamSoundSpeed) / 2.0f;
                if (ping.travelTimes[b] > 0.0f)
                    ++detected;
                ASSERT_LT(r, range) << "range " << range << ", t " << t << ", beam " << b;
            }
        }
        EXPECT_GT(detected, 1000) << "range " << range;
    }
}
