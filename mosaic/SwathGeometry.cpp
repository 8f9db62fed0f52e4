/*
 * Stateless geometry that turns sonar ranges, sample spacings and beam angles into metres on or
 * above the seabed. Each function checks its inputs first and leaves its output argument untouched
 * when it returns false, so callers must test the result before using it.
 */
#include "mosaic/SwathGeometry.h"

#include <cmath>

namespace swath
{
bool GroundRange(double slantRange, double altitude, double& ground)
{
    if (!std::isfinite(altitude) || !(altitude > 0.0) || !std::isfinite(slantRange) || slantRange < altitude)
        return false;
    // The factored form keeps precision when the slant range barely exceeds the altitude, where
    // subtracting two squares would cancel. Slant 5 over altitude 3 gives sqrt(2 * 8) = 4; equal
    // values give 0 and still succeed.
    ground = std::sqrt((slantRange - altitude) * (slantRange + altitude));
    return true;
}

double DefaultCellSize(double sampleSpacing)
{
    if (!std::isfinite(sampleSpacing) || !(sampleSpacing > 0.0))
        return 0.0;
    const double wanted = 4.0 * sampleSpacing;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    // The nearest step on a log scale: the boundaries lie at the geometric means of 1, 2, 5 and 10.
    const double f = wanted / decade;
    // The last step is 10, which carries into the next decade: spacing 0.02 wants 0.08, so f is 8,
    // above 7.07, and the cell is 10 * 0.01 = 0.1.
    const double step = f < std::sqrt(2.0)    ? 1.0
                        : f < std::sqrt(10.0) ? 2.0
                        : f < std::sqrt(50.0) ? 5.0
                                              : 10.0;
    return step * decade;
}

bool PlaceBeam(double travelTime, double alongAngle, double acrossAngle, double soundSpeed,
               const BeamPose& pose, const Stabilisation& stabilised, Sounding& out)
{
    const double values[] = {travelTime,   alongAngle, acrossAngle, soundSpeed,
                             pose.heading, pose.roll,  pose.pitch};
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    if (!(travelTime > 0.0) || !(soundSpeed > 0.0))
        return false;
    // Halved because the time covers both ways: 0.1 s at 1500 m/s is 75 m.
    const double range = soundSpeed * travelTime / 2.0;
    // The beam in the vehicle's frame.
    double x = std::sin(alongAngle);
    double y = std::cos(alongAngle) * std::sin(acrossAngle);
    double z = std::cos(alongAngle) * std::cos(acrossAngle);
    if (!stabilised.roll)
    {
        // Starboard down turns the vehicle's down towards port.
        const double c = std::cos(pose.roll), s = std::sin(pose.roll);
        // Both results need the old y and z, hence the temporaries.
        const double y1 = c * y - s * z, z1 = s * y + c * z;
        y = y1;
        z = z1;
    }
    if (!stabilised.pitch)
    {
        // Nose up turns the vehicle's down towards forward.
        const double c = std::cos(pose.pitch), s = std::sin(pose.pitch);
        const double x1 = c * x + s * z, z1 = -s * x + c * z;
        x = x1;
        z = z1;
    }
    const double c = std::cos(pose.heading), s = std::sin(pose.heading);
    out.north = range * (c * x - s * y);
    out.east = range * (s * x + c * y);
    out.down = range * z;
    return true;
}
} // namespace swath
