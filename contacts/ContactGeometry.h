#pragma once

#include <cstdint>

// Where a clicked side-scan echo lies on the seabed. Angles are radians, the heading from north towards
// east; positions are WGS 84.
namespace contactgeo
{
// The side-scans' sound speed: their records carry none, and their ranges are worked out with it.
constexpr double SoundSpeed = 1500.0; // m/s

// The vehicle at the moment of a ping.
struct Pose
{
    double latitude = 0.0;  // radians
    double longitude = 0.0; // radians
    double heading = 0.0;   // radians from north
    double altitude = 0.0;  // m over the seabed
};

// Why no contact could be made of a click.
enum class Refusal
{
    None,
    OutsidePicture,   // no ping under the pointer, or a place beyond the line
    NoNavigation,     // no navigation near the ping's time
    NoSampleInterval, // the ping says nothing of its sample spacing (0)
    NadirGap,         // the water column under the vehicle: the slant range is not beyond the altitude
    BadAltitude,      // an altitude that is not a number, or below 0 (or a pose or range not a number)
    ListFull          // the contact list holds all it may
};

struct Place
{
    double slantRange = 0.0;  // m
    double groundRange = 0.0; // m, across the track on a flat seabed
    double latitude = 0.0;    // degrees
    double longitude = 0.0;   // degrees
};

// The slant range of sample i (0 the nearest) of a channel whose samples lie intervalNs apart: the
// middle of the sample's bin, c t / 2.
double SlantRange(uint32_t sample, uint32_t intervalNs, double soundSpeed = SoundSpeed);

// Places an echo at slantRange on side -1 (port) or +1 (starboard) of a vehicle at pose: the ground
// range on a flat seabed under the altitude, square to the heading. Refusal::None and out filled, or
// why not (out then untouched).
Refusal Locate(const Pose& pose, int side, double slantRange, Place& out);

// A position moved north and east by metres, on the WGS 84 ellipsoid (exact enough for a few km).
// Radians in, radians out; the longitude comes back in -pi..pi. A move over a pole comes down its far
// side, and at a pole itself an east move leaves the longitude as it is (finite either way).
void Offset(double latitude, double longitude, double north, double east, double& toLatitude,
            double& toLongitude);

// The distance between two positions in radians, metres (for tests and the window's read-outs).
double Distance(double lat1, double lon1, double lat2, double lon2);

// The operator's text for a refusal (empty for None).
const char* RefusalText(Refusal refusal);
} // namespace contactgeo
