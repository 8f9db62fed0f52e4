/*
 * Turns a ping's slant range and the vehicle's altitude into the strip of flat seabed seen on one
 * side, with Footprint relying on GroundRange to reject the water column.
 */
#include "map/Footprint.h"

#include "contacts/ContactGeometry.h"

#include <cmath>
#include <numbers>

namespace mapgeo
{
bool GroundRange(double slantRange, double altitude, double& ground)
{
    // A slant range of 50 m at 30 m altitude gives sqrt(20 * 80) = 40 m.
    if (!std::isfinite(slantRange) || !std::isfinite(altitude) || altitude <= 0.0 || slantRange <= altitude)
        return false;
    // (s - a)(s + a) keeps its digits where the slant range is barely past the altitude.
    ground = std::sqrt((slantRange - altitude) * (slantRange + altitude));
    return std::isfinite(ground);
}

double ChannelRange(uint32_t samples, uint32_t intervalNs)
{
    // Halved because the sound travels out and back.
    return double(samples) * double(intervalNs) * 1e-9 * contactgeo::SoundSpeed / 2.0;
}

bool Footprint(const FramePose& pose, int side, double slantRange, SideFootprint& out)
{
    double farGround = 0.0;
    if (!GroundRange(slantRange, pose.altitude, farGround) || !std::isfinite(pose.e) ||
        !std::isfinite(pose.n) || !std::isfinite(pose.bearing))
        return false;
    const double nearGround = pose.altitude * NadirFactor;
    // At 10 m altitude a slant range of 14 m reaches only 9.8 m of ground, short of the 10 m near
    // edge, so there is no footprint.
    if (!(farGround > nearGround))
        return false;
    const double b = pose.bearing * std::numbers::pi / 180.0;
    // Starboard is the heading turned a right angle clockwise.
    const double se = std::cos(b) * (side < 0 ? -1.0 : 1.0), sn = -std::sin(b) * (side < 0 ? -1.0 : 1.0);
    out.nearEdge = {pose.e + se * nearGround, pose.n + sn * nearGround};
    out.farEdge = {pose.e + se * farGround, pose.n + sn * farGround};
    return true;
}
} // namespace mapgeo
