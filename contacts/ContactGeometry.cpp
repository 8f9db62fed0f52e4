#include "contacts/ContactGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace contactgeo
{
namespace
{
constexpr double Pi = std::numbers::pi;
constexpr double A = 6378137.0;           // WGS 84 semi-major axis, m
constexpr double F = 1.0 / 298.257223563; // WGS 84 flattening
constexpr double E2 = F * (2.0 - F);      // first eccentricity squared
constexpr double RadToDeg = 180.0 / Pi;
// Below this cos(latitude) the position is at a pole: a move east turns the vehicle, it goes nowhere.
constexpr double PoleCos = 1e-12;

// Meridional radius of curvature.
double Meridional(double latitude)
{
    const double s = std::sin(latitude);
    const double w = 1.0 - E2 * s * s;
    return A * (1.0 - E2) / (w * std::sqrt(w));
}

// Prime vertical radius of curvature.
double PrimeVertical(double latitude)
{
    const double s = std::sin(latitude);
    return A / std::sqrt(1.0 - E2 * s * s);
}

double WrapLongitude(double longitude)
{
    return std::remainder(longitude, 2.0 * Pi);
}
} // namespace

double SlantRange(uint32_t sample, uint32_t intervalNs, double soundSpeed)
{
    return (double(sample) + 0.5) * double(intervalNs) * 1e-9 * soundSpeed / 2.0;
}

Refusal Locate(const Pose& pose, int side, double slantRange, Place& out)
{
    if (!std::isfinite(pose.altitude) || pose.altitude < 0.0 || !std::isfinite(pose.latitude) ||
        !std::isfinite(pose.longitude) || !std::isfinite(pose.heading) || !std::isfinite(slantRange) ||
        std::abs(pose.latitude) > Pi / 2.0)
        return Refusal::BadAltitude;
    if (side != -1 && side != 1)
        return Refusal::OutsidePicture;
    if (slantRange <= pose.altitude)
        return Refusal::NadirGap;
    const double ground = std::sqrt(slantRange * slantRange - pose.altitude * pose.altitude);
    // Starboard lies to the right of the heading, port to the left.
    const double direction = pose.heading + side * (Pi / 2.0);
    double lat = 0.0, lon = 0.0;
    Offset(pose.latitude, pose.longitude, ground * std::cos(direction), ground * std::sin(direction), lat,
           lon);
    out.slantRange = slantRange;
    out.groundRange = ground;
    // Rounding in the degrees must not carry a place past a pole or the date line.
    out.latitude = std::clamp(lat * RadToDeg, -90.0, 90.0);
    out.longitude = std::clamp(lon * RadToDeg, -180.0, 180.0);
    return Refusal::None;
}

void Offset(double latitude, double longitude, double north, double east, double& toLatitude,
            double& toLongitude)
{
    // The radii at the middle of the move: a second pass keeps the error to millimetres over kilometres.
    double dlat = north / Meridional(latitude);
    const double mid = latitude + dlat / 2.0;
    dlat = north / Meridional(mid);
    const double c = std::cos(mid);
    const double dlon = std::abs(c) < PoleCos ? 0.0 : east / (PrimeVertical(mid) * c);
    double lat = latitude + dlat;
    double lon = longitude + dlon;
    // Over a pole: down the other side, half a turn round.
    if (lat > Pi / 2.0)
    {
        lat = Pi - lat;
        lon += Pi;
    }
    else if (lat < -Pi / 2.0)
    {
        lat = -Pi - lat;
        lon += Pi;
    }
    toLatitude = lat;
    toLongitude = WrapLongitude(lon);
}

double Distance(double lat1, double lon1, double lat2, double lon2)
{
    // The local radii at the middle latitude, the inverse of Offset: good to millimetres over a few km.
    const double mid = (lat1 + lat2) / 2.0;
    const double north = (lat2 - lat1) * Meridional(mid);
    const double east = WrapLongitude(lon2 - lon1) * PrimeVertical(mid) * std::cos(mid);
    return std::hypot(north, east);
}

const char* RefusalText(Refusal refusal)
{
    switch (refusal)
    {
    case Refusal::None:
        return "";
    case Refusal::OutsidePicture:
        return "No ping at this place of the picture";
    case Refusal::NoNavigation:
        return "No navigation near this ping's time";
    case Refusal::NoSampleInterval:
        return "This ping gives no sample interval";
    case Refusal::NadirGap:
        return "In the water column under the vehicle: no seabed here";
    case Refusal::BadAltitude:
        return "The vehicle's altitude is not known";
    case Refusal::ListFull:
        return "The contact list is full";
    }
    return "";
}
} // namespace contactgeo
