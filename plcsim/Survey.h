// The survey plan that both the scene (where targets lie) and the vehicle (where it runs) share.
#pragma once

#include <cmath>

namespace plcsim::survey
{
constexpr double Pi = 3.14159265358979323846;
constexpr double LineHeading = 30.0 * Pi / 180.0; // of line 0, from north
constexpr double LineLength = 500.0;              // m
constexpr double LineSpacing = 40.0;              // m, lines step to starboard of line 0
constexpr int LineCount = 6;
constexpr double TurnRadius = 15.0; // m
constexpr double Speed = 2.0;       // m/s over ground
constexpr double Altitude = 12.0;   // m, commanded
constexpr double StartAlong = 28.0; // m along line 0 where the run begins
// Geographic origin of the local frame (the start of line 0).
constexpr double OriginLatDeg = 56.412;
constexpr double OriginLonDeg = -5.486;

// The wreck's centre, along and across line 0.
constexpr double WreckAlong = 70.0;
constexpr double WreckAcross = 17.0;
// The sphere the local frame is laid on.
constexpr double EarthRadius = 6378137.0;

// Local north/east of a point given along and across (starboard positive) line 0.
inline void ToWorld(double along, double across, double& x, double& y)
{
    x = along * std::cos(LineHeading) - across * std::sin(LineHeading);
    y = along * std::sin(LineHeading) + across * std::cos(LineHeading);
}
// Latitude and longitude (radians) of a point of the local frame.
inline void ToGeographic(double x, double y, double& latitude, double& longitude)
{
    const double deg = Pi / 180.0;
    latitude = OriginLatDeg * deg + x / EarthRadius;
    longitude = OriginLonDeg * deg + y / (EarthRadius * std::cos(OriginLatDeg * deg));
}
inline void ToLine(double x, double y, double& along, double& across)
{
    along = x * std::cos(LineHeading) + y * std::sin(LineHeading);
    across = -x * std::sin(LineHeading) + y * std::cos(LineHeading);
}
} // namespace plcsim::survey
