/*
 * Integer arithmetic behind the compass tape: the strip's scale and marker first, then the length
 * and colour of its ticks.
 */
#include "vehicle/HeadingTapeMath.h"

#include <algorithm>

namespace tape
{
int WrapDegree(long long degree)
{
    const long long d = degree % 360;
    return int(d < 0 ? d + 360 : d);
}

Layout Compute(int left, int controlWidth, int heading)
{
    Layout l;
    l.w = controlWidth + 2 * Overhang;
    // The factor is kept in single precision: 360 pixels give exactly 8 per degree.
    l.p = std::max(2, int(float(l.w) * 0.0222222228f));
    l.half = (l.w / 2) / l.p;
    // Control 300 wide: w 360, p 8, half 22, so heading 10 starts at -12, wrapped to 348.
    l.firstDegree = WrapDegree((long long)heading - l.half);
    l.markerX = left - Overhang + l.half * l.p;
    return l;
}

int TickLength(int degree, int h, int t)
{
    if (degree % 10 == 0)
        return h / 3 - t / 3;
    if (degree % 5 == 0)
        return h / 5;
    return h / 8;
}

bool IsRedLabel(int degree)
{
    return degree % 45 == 0;
}
} // namespace tape
