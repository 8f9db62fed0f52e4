// Navigation fixes at known moments, for the track's and the contact book's tests.
#pragma once

#include "netutils/QvPayloads.h"

#include <cmath>
#include <numbers>

namespace navfixes
{
constexpr double Pi = std::numbers::pi;

inline double Rad(double degrees)
{
    return degrees * Pi / 180.0;
}

// 2026, day 100 (10 April) at 00:00:00 UTC.
constexpr double Day = 1775779200.0;

inline QvTime TimeOfDay(double seconds)
{
    QvTime t;
    t.year = 2026;
    t.day = 100;
    t.hours = uint8_t(seconds / 3600);
    t.minutes = uint8_t(std::fmod(seconds, 3600.0) / 60);
    t.seconds = float(std::fmod(seconds, 60.0));
    return t;
}

// A fix t seconds into the day.
inline QvNavigation Nav(double t, double latDeg, double lonDeg, double headingDeg = 0.0,
                        double altitude = 10.0, float northRate = 0.0f, float eastRate = 0.0f)
{
    QvNavigation n;
    n.stamp = TimeOfDay(t);
    n.latitude = Rad(latDeg);
    n.longitude = Rad(lonDeg);
    n.yaw = float(Rad(headingDeg));
    n.altitude = altitude;
    n.northingRate = northRate;
    n.eastingRate = eastRate;
    return n;
}
} // namespace navfixes
