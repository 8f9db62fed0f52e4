#pragma once

// Where the samples of a side-scan ping and the soundings of a multibeam ping lie on the seabed: flat
// seabed under the vehicle, straight rays at one sound speed, the sonars at the navigation's reference
// point. Angles are radians; headings are from (grid) north towards east.
namespace swath
{
// The ground range of an echo at slantRange from a vehicle altitude over a flat seabed: sqrt(slant² -
// altitude²). False for an altitude that is not a positive number, a slant range that is not a number,
// or one inside the nadir gap (shorter than the altitude: the water column).
bool GroundRange(double slantRange, double altitude, double& ground);

// The mosaic's cell size for a side-scan whose samples lie sampleSpacing metres apart in slant range:
// about four samples a cell, brought to the nearest of 1, 2 and 5 times a power of ten (0.1 m at the HF's
// 50 m range). 0 for a spacing that is not a positive number.
double DefaultCellSize(double sampleSpacing);

// Whether the multibeam steers its beams against the vehicle's motion: a stabilised axis is not turned
// by the vehicle's attitude (its angles are already taken from the vertical).
struct Stabilisation
{
    bool roll = true;
    bool pitch = true;
};

// The vehicle when a multibeam ping left it.
struct BeamPose
{
    double heading = 0.0; // from grid north
    double roll = 0.0;    // starboard down positive
    double pitch = 0.0;   // nose up positive
};

// Where a sounding lies from the transducer: metres to grid north and east, and down.
struct Sounding
{
    double north = 0.0, east = 0.0, down = 0.0;
};

// The sounding of a beam whose echo came back after travelTime (two-way, s) at soundSpeed (m/s). The
// beam leaves the transducer alongAngle forward of and acrossAngle to starboard of straight down, in the
// vehicle's frame (x forward, y starboard, z down): its direction there is (sin a, cos a sin c,
// cos a cos c). The vehicle's roll (about x), then pitch (about y), then heading (about z) turn it onto
// the earth. False when a value is not a number or the travel time or sound speed is not positive.
bool PlaceBeam(double travelTime, double alongAngle, double acrossAngle, double soundSpeed,
               const BeamPose& pose, const Stabilisation& stabilised, Sounding& out);
} // namespace swath
