#pragma once

#include "netutils/QvPayloads.h"

#include <QString>

// The texts of the navigation log: the record time and a latitude or longitude in one of the three
// display formats.
namespace navtext
{
constexpr double RadToDeg = 57.29577951308232;

enum Format
{
    DegMinSec = 0,  // "Degrees:Minutes:Seconds"
    DegDecimal = 1, // "Degrees.Minutes (decimal)"
    Radians = 2     // "Radians"
};

// "2004 7days 03:04:05.006": year, day of the year, hours, minutes, seconds and three digits of
// milliseconds.
QString TimeText(const QvTime& stamp);

// 'N' at and above 0, 'S' below; 'E' above 0, 'W' at and below 0.
QString LatitudeText(double radians, int format);
QString LongitudeText(double radians, int format);
} // namespace navtext
