#pragma once

#include <cstdint>

// Where one side-scan ping met the seabed, in the survey's frame (metres east and north).
namespace mapgeo
{
// A side's footprint starts where the seabed lies 45 degrees below the vehicle or shallower: nearer
// the track a sample's ground extent grows past 1.4 times its slant extent, and side-scan beams look
// sideways, so the strip under the vehicle is the nadir gap however far the first samples reach.
constexpr double NadirFactor = 1.0; // near edge = altitude x this

// The ground range of an echo at slantRange from a vehicle altitude above a flat seabed. False for
// the water column (slant range not beyond the altitude), an altitude of 0 or below, or a value that
// is not a number.
bool GroundRange(double slantRange, double altitude, double& ground);

// The slant range of a channel's far end: samples of intervalNs at the side-scans' sound speed.
double ChannelRange(uint32_t samples, uint32_t intervalNs);

struct Point
{
    double e = 0.0, n = 0.0;
};

// One side of one ping: from the near edge to the far edge, square to the heading.
struct SideFootprint
{
    Point nearEdge, farEdge;
};

// The vehicle in the frame: where, its grid bearing (degrees clockwise from grid north) and altitude.
struct FramePose
{
    double e = 0.0, n = 0.0;
    double bearing = 0.0;
    double altitude = 0.0;
};

// Side -1 port, +1 starboard, out to slantRange. False where no seabed is seen: the altitude gives no
// ground (see GroundRange) or the far edge is not beyond the near one.
bool Footprint(const FramePose& pose, int side, double slantRange, SideFootprint& out);
} // namespace mapgeo
