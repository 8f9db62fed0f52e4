#include "plcsim/Vehicle.h"
#include "plcsim/Survey.h"

#include <algorithm>
#include <cmath>

namespace plcsim
{
using namespace survey;

namespace
{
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

// Knots of the smooth curves the depth and the bank follow, metres of track apart.
constexpr double DepthKnot = 5.0;
constexpr double BankKnot = 2.0;

// A uniform cubic B-spline through four control values at u in [0, 1): smooth to its second derivative,
// so depth rate and pitch rate change without jumps.
double BSpline(const double c[4], double u)
{
    const double u2 = u * u, u3 = u2 * u, v = 1.0 - u;
    return (v * v * v * c[0] + (3.0 * u3 - 6.0 * u2 + 4.0) * c[1] +
            (-3.0 * u3 + 3.0 * u2 + 3.0 * u + 1.0) * c[2] + u3 * c[3]) /
           6.0;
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

double CVehicle::SeabedAround(double s) const
{
    double sum = 0.0;
    int n = 0;
    for (double ds = -5.0; ds <= 5.0; ds += 1.0, ++n)
    {
        const Pose p = PathAt(s + ds);
        sum += m_scene.SedimentDepth(p.x, p.y);
    }
    return sum / n;
}

double CVehicle::HoldDepth(double s) const
{
    // The altitude controller follows the bare seabed in long easy slopes rather than every hummock and
    // ripple: a smooth curve through the mean seabed every 5 m of the track. Targets pass beneath it.
    const double k = std::floor(s / DepthKnot);
    double c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = SeabedAround((k - 1 + j) * DepthKnot);
    return BSpline(c, s / DepthKnot - k) - Altitude;
}

void CVehicle::Steer(double s, double& heading, double& curvature) const
{
    // The vehicle steers along the chord of the track 2 m either side, so its turn rate builds up and
    // dies away over a second or two at the ends of a turn instead of jumping.
    const Pose back = PathAt(s - 2.0), ahead = PathAt(s + 2.0);
    heading = std::atan2(ahead.y - back.y, ahead.x - back.x);
    // The turn it banks for, eased the same way over a few metres.
    const double k = std::floor(s / BankKnot);
    double c[4];
    for (int j = 0; j < 4; ++j)
    {
        const double at = (k - 1 + j) * BankKnot;
        c[j] = WrapDiff(PathAt(at + 1.0).heading - PathAt(at - 1.0).heading) / 2.0;
    }
    curvature = BSpline(c, s / BankKnot - k);
}

void CVehicle::Base(double t, double& x, double& y, double& depth, double& roll, double& trim,
                    double& yaw) const
{
    const double s = m_startS + Speed * t;
    const Pose p = PathAt(s);
    double heading, curvature;
    Steer(s, heading, curvature);
    // Crabbing against a cross-current, with the heading wandering a little about it.
    const double crab = 1.6 * Deg + 0.5 * Deg * std::sin(t / 37.0);
    x = p.x;
    y = p.y;
    yaw = Wrap(heading + crab + 0.5 * Deg * std::sin(2.0 * Pi * t / 11.3) +
               0.2 * Deg * std::sin(2.0 * Pi * t / 3.7));
    // The altitude controller is slow: the height over the seabed wanders by half a metre or so.
    depth = HoldDepth(s) + 0.35 * std::sin(2.0 * Pi * t / 47.0 + 0.8) + 0.15 * std::sin(2.0 * Pi * t / 19.0);
    // Banks into turns; a slow roll in the swell and a faster wobble from the fins.
    const double bank = std::atan(Speed * Speed * curvature / 9.81) * 4.0;
    roll = bank + 0.8 * Deg * std::sin(2.0 * Pi * t / 6.3) + 0.25 * Deg * std::sin(2.0 * Pi * t / 2.1 + 1.0);
    // The trim the vehicle flies at, nose a little up, breathing with the depth controller.
    trim = 0.9 * Deg + 0.3 * Deg * std::sin(2.0 * Pi * t / 8.7 + 0.4);
}

VehicleState CVehicle::At(double t) const
{
    VehicleState v;
    v.t = t;
    double trim;
    Base(t, v.x, v.y, v.depth, v.roll, trim, v.yaw);
    const double h = 0.02;
    double x0, y0, d0, r0, p0, w0, x1, y1, d1, r1, p1, w1;
    Base(t - h, x0, y0, d0, r0, p0, w0);
    Base(t + h, x1, y1, d1, r1, p1, w1);
    v.northRate = (x1 - x0) / (2 * h);
    v.eastRate = (y1 - y0) / (2 * h);
    v.depthRate = (d1 - d0) / (2 * h);
    v.rollRate = (r1 - r0) / (2 * h);
    v.yawRate = WrapDiff(w1 - w0) / (2 * h);
    v.speed = std::hypot(v.northRate, v.eastRate);
    // The nose points along the flight path: down while the vehicle descends. Its rate takes the
    // path's turn as well as the trim's, so pitch and pitch rate tell the same story.
    const double climb = (d1 - 2.0 * v.depth + d0) / (h * h);
    v.pitch = trim - std::atan2(v.depthRate, v.speed);
    v.pitchRate = (p1 - p0) / (2 * h) - v.speed * climb / (v.speed * v.speed + v.depthRate * v.depthRate);
    v.altitude = m_scene.Depth(v.x, v.y) - v.depth;
    ToGeographic(v.x, v.y, v.latitude, v.longitude);
    return v;
}

} // namespace plcsim
