#include "vehicle/NavigationText.h"

#include <cmath>

namespace navtext
{
namespace
{
// Degrees that the whole-number fields can hold; beyond them (or for NaN) the value is shown in radians.
constexpr double MaxDegrees = 2.0e9;

QString Angle(double radians, int format, char letter)
{
    const double a = std::fabs(radians * RadToDeg);
    if (format == Radians || !(a < MaxDegrees))
        return QString::asprintf("%f", radians);
    const double whole = std::trunc(a);
    if (format == DegDecimal)
    {
        const float minutes = float((a - whole) * 60.0);
        return QString::asprintf("%f %f  %c", a, double(minutes), letter);
    }
    const int d = int(whole);
    const double minutes = (a - whole) * 60.0;
    const int m = int(std::trunc(minutes));
    const int s = int(std::trunc(std::floor((minutes - m) * 60.0)));
    return QString::asprintf("%d : %02d : %02d   %c", d, m, s, letter);
}
} // namespace

QString TimeText(const QvTime& t)
{
    const double seconds = double(t.seconds);
    if (!(seconds >= 0.0 && seconds < 1.0e6))
        return QString::asprintf("%d %ddays %02d:%02d:%g", int(t.year), int(t.day), int(t.hours),
                                 int(t.minutes), seconds);
    // A stamp of 5.006 s is held as 5.0059999...; a hundredth of a millisecond takes the float's own
    // rounding off before the milliseconds are cut.
    const long long ms = (long long)std::floor(seconds * 1000.0 + 0.01);
    return QString::asprintf("%d %ddays %02d:%02d:%02d.%03d", int(t.year), int(t.day), int(t.hours),
                             int(t.minutes), int(ms / 1000), int(ms % 1000));
}

QString LatitudeText(double radians, int format)
{
    return Angle(radians, format, radians >= 0.0 ? 'N' : 'S');
}

QString LongitudeText(double radians, int format)
{
    return Angle(radians, format, radians > 0.0 ? 'E' : 'W');
}
} // namespace navtext
