#include "plcsim/Vehicle.h"
#include "plcsim/Survey.h"

#include <algorithm>
#include <cmath>

namespace plcsim
{
using namespace survey;

namespace
{
constexpr double EarthRadius = 6378137.0;
constexpr double Deg = Pi / 180.0;

double Wrap(double a)
{
    while (a < 0.0)
        a += 2.0 * Pi;
    while (a >= 2.0 * Pi)
        a -= 2.0 * Pi;
    return a;
}
double WrapDiff(double a)
{
    while (a > Pi)
        a -= 2.0 * Pi;
    while (a < -Pi)
        a += 2.0 * Pi;
    return a;
}
} // namespace

CVehicle::CVehicle(const CScene& scene) : m_scene(scene)
{
    // Corners of the run in the line frame (along, across); every corner is rounded with the turn radius.
    const double R = TurnRadius;
    std::vector<std::pair<double, double>> corners;
    for (int i = 0; i < LineCount; ++i)
    {
        const double c = i * LineSpacing;
        if (i % 2 == 0)
        {
            corners.push_back({LineLength + R, c});
            corners.push_back({LineLength + R, c + LineSpacing});
        }
        else if (i + 1 < LineCount)
        {
            corners.push_back({-R, c});
            corners.push_back({-R, c + LineSpacing});
        }
    }
    // Back to the start of line 0 clear of the turns between lines.
    corners.push_back({-3.0 * R, (LineCount - 1) * LineSpacing});
    corners.push_back({-3.0 * R, 0.0});

    const size_t n = corners.size();
    double s = 0.0;
    double prevEndA = 0.0, prevEndC = 0.0;
    std::vector<Segment> arcs;
    for (size_t k = 0; k < n; ++k)
    {
        const auto [pa, pc] = corners[(k + n - 1) % n];
        const auto [wa, wc] = corners[k];
        const auto [na, nc] = corners[(k + 1) % n];
        double d1a = wa - pa, d1c = wc - pc, d2a = na - wa, d2c = nc - wc;
        const double l1 = std::hypot(d1a, d1c), l2 = std::hypot(d2a, d2c);
        d1a /= l1, d1c /= l1, d2a /= l2, d2c /= l2;
        const double cross = d1a * d2c - d1c * d2a;
        const double phi = std::acos(std::clamp(d1a * d2a + d1c * d2c, -1.0, 1.0));
        const double tangent = R * std::tan(phi / 2.0);
        const double startA = wa - d1a * tangent, startC = wc - d1c * tangent;
        // Centre lies to the side the path turns to.
        const double side = cross > 0 ? 1.0 : -1.0;
        const double cA = startA - d1c * R * side, cC = startC + d1a * R * side;
        Segment arc{true,      0.0, R * phi, cA, cC, 0.0, 0.0, R, std::atan2(startC - cC, startA - cA),
                    side * phi};
        if (k > 0)
        {
            const double len = std::hypot(startA - prevEndA, startC - prevEndC);
            m_segments.push_back({false, s, len, prevEndA, prevEndC, (startA - prevEndA) / len,
                                  (startC - prevEndC) / len, 0.0, 0.0, 0.0});
            s += len;
        }
        arc.s0 = s;
        m_segments.push_back(arc);
        s += arc.length;
        prevEndA = wa + d2a * tangent;
        prevEndC = wc + d2c * tangent;
    }
    // Close the loop: from the last arc to the first.
    const Segment& first = m_segments.front();
    const double fa = first.ax + first.radius * std::cos(first.a0),
                 fc = first.ay + first.radius * std::sin(first.a0);
    const double len = std::hypot(fa - prevEndA, fc - prevEndC);
    m_segments.push_back(
        {false, s, len, prevEndA, prevEndC, (fa - prevEndA) / len, (fc - prevEndC) / len, 0.0, 0.0, 0.0});
    s += len;
    m_total = s;

    // The run starts on line 0, the straight that leaves the last corner.
    const Segment& line0 = m_segments.back();
    m_startS = line0.s0 + (StartAlong - line0.ax);
}

CVehicle::Pose CVehicle::PathAt(double s) const
{
    s = std::fmod(s, m_total);
    if (s < 0.0)
        s += m_total;
    size_t lo = 0, hi = m_segments.size();
    while (hi - lo > 1)
    {
        const size_t mid = (lo + hi) / 2;
        if (m_segments[mid].s0 <= s)
            lo = mid;
        else
            hi = mid;
    }
    const Segment& g = m_segments[lo];
    const double u = s - g.s0;
    double a, c, ta, tc, curvature = 0.0;
    if (!g.arc)
    {
        a = g.ax + g.dx * u;
        c = g.ay + g.dy * u;
        ta = g.dx;
        tc = g.dy;
    }
    else
    {
        const double dir = g.sweep > 0 ? 1.0 : -1.0;
        const double ang = g.a0 + dir * u / g.radius;
        a = g.ax + g.radius * std::cos(ang);
        c = g.ay + g.radius * std::sin(ang);
        ta = -std::sin(ang) * dir;
        tc = std::cos(ang) * dir;
        curvature = dir / g.radius;
    }
    Pose p;
    ToWorld(a, c, p.x, p.y);
    // Turning to increasing across (starboard in the line frame) is a turn to starboard.
    double wx, wy;
    ToWorld(ta, tc, wx, wy);
    p.heading = std::atan2(wy, wx);
    p.curvature = curvature;
    return p;
}

double CVehicle::HoldDepth(double s) const
{
    // The altitude controller sees the bare seabed ahead and behind, smoothed; targets pass beneath it.
    double sum = 0.0;
    int n = 0;
    for (double ds = -16.0; ds <= 8.0; ds += 4.0, ++n)
    {
        const Pose p = PathAt(s + ds);
        sum += m_scene.SedimentDepth(p.x, p.y);
    }
    return sum / n - Altitude;
}

void CVehicle::Base(double t, double& x, double& y, double& depth, double& roll, double& pitch,
                    double& yaw) const
{
    const double s = m_startS + Speed * t;
    const Pose p = PathAt(s);
    // Crabbing against a cross-current, with the heading wandering a little about it.
    const double crab = 1.6 * Deg + 0.5 * Deg * std::sin(t / 37.0);
    x = p.x;
    y = p.y;
    yaw = Wrap(p.heading + crab + 0.7 * Deg * std::sin(2.0 * Pi * t / 11.3) +
               0.3 * Deg * std::sin(2.0 * Pi * t / 3.7));
    // The altitude controller is slow: the height over the seabed wanders by a metre or so.
    depth = HoldDepth(s) + 0.7 * std::sin(2.0 * Pi * t / 53.0 + 0.8) + 0.35 * std::sin(2.0 * Pi * t / 21.0) +
            0.08 * std::sin(2.0 * Pi * t / 9.1);
    // Banks into turns; a slow roll in the swell and a faster wobble from the fins.
    const double bank = std::atan(Speed * Speed * p.curvature / 9.81) * 4.0;
    roll = bank + 1.1 * Deg * std::sin(2.0 * Pi * t / 6.3) + 0.35 * Deg * std::sin(2.0 * Pi * t / 2.1 + 1.0);
    pitch = 0.9 * Deg + 0.6 * Deg * std::sin(2.0 * Pi * t / 8.7 + 0.4);
}

VehicleState CVehicle::At(double t) const
{
    VehicleState v;
    v.t = t;
    double d;
    Base(t, v.x, v.y, v.depth, v.roll, v.pitch, v.yaw);
    const double h = 0.02;
    double x0, y0, d0, r0, p0, w0, x1, y1, d1, r1, p1, w1;
    Base(t - h, x0, y0, d0, r0, p0, w0);
    Base(t + h, x1, y1, d1, r1, p1, w1);
    v.northRate = (x1 - x0) / (2 * h);
    v.eastRate = (y1 - y0) / (2 * h);
    v.depthRate = (d1 - d0) / (2 * h);
    v.rollRate = (r1 - r0) / (2 * h);
    v.pitchRate = (p1 - p0) / (2 * h);
    v.yawRate = WrapDiff(w1 - w0) / (2 * h);
    v.speed = std::hypot(v.northRate, v.eastRate);
    // Nose down when the vehicle descends.
    v.pitch += -std::atan2(v.depthRate, v.speed);
    d = m_scene.Depth(v.x, v.y);
    v.altitude = d - v.depth;
    v.latitude = (OriginLatDeg * Deg) + v.x / EarthRadius;
    v.longitude = (OriginLonDeg * Deg) + v.y / (EarthRadius * std::cos(OriginLatDeg * Deg));
    return v;
}

} // namespace plcsim
