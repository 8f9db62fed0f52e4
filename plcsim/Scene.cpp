#include "plcsim/Scene.h"
#include "plcsim/Survey.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plcsim
{
namespace
{
// floor() without a call into the maths library (the build targets plain x86-64, which has no rounding
// instruction); the noise takes a few tens of them per seabed sample.
double Floor(double v)
{
    if (!(std::abs(v) < 4.0e18))
        return std::floor(v);
    const double t = static_cast<double>(static_cast<int64_t>(v));
    return t > v ? t - 1.0 : t;
}

double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

uint32_t Mix(uint64_t v)
{
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    v ^= v >> 33;
    return static_cast<uint32_t>(v);
}
} // namespace

CScene::CScene(uint32_t seed) : m_seed(seed)
{
    using namespace survey;
    // The wreck lies between lines 0 and 1, passed early in the run, bow to the north-east.
    double wx, wy;
    ToWorld(WreckAlong, WreckAcross, wx, wy);
    m_wreck = {wx, wy, LineHeading + 0.35, 36.0, 7.5, 4.5};

    // A boulder field where the run begins, then boulders scattered over the whole area.
    uint32_t n = 0;
    auto rnd = [&](uint32_t salt) { return Hash(n, 0, salt); };
    for (n = 0; n < 28; ++n)
    {
        double x, y;
        ToWorld(34.0 + 22.0 * rnd(1), -34.0 + 68.0 * rnd(2), x, y);
        m_boulders.push_back({x, y, 0.5 + 1.4 * rnd(3), 0.4 + 1.1 * rnd(4)});
    }
    for (; n < 140; ++n)
    {
        double x, y;
        ToWorld(-40.0 + 580.0 * rnd(1), -60.0 + (LineCount * LineSpacing + 80.0) * rnd(2), x, y);
        m_boulders.push_back({x, y, 0.4 + 1.2 * rnd(3), 0.3 + 0.9 * rnd(4)});
    }

    // Things buried below the seabed: a boulder and an old anchor block on line 0, one more on line 2.
    for (const auto& [along, across, depth] :
         {std::array<double, 3>{175.0, 1.0, 2.7}, {225.0, -2.0, 1.5}, {330.0, 81.0, 3.2}})
    {
        double x, y;
        ToWorld(along, across, x, y);
        m_buried.push_back({x, y, depth, 1.0});
    }

    for (const auto& [along, across, angle] :
         {std::array<double, 3>{60.0, -40.0, 1.15}, {230.0, -60.0, 0.95}, {390.0, 260.0, -1.05}})
        m_trawlMarks.push_back({along, across, std::cos(angle), std::sin(angle)});

    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Boulder& b : m_boulders)
    {
        minX = std::min(minX, b.x - b.radius);
        minY = std::min(minY, b.y - b.radius);
        maxX = std::max(maxX, b.x + b.radius);
        maxY = std::max(maxY, b.y + b.radius);
    }
    m_gridX0 = static_cast<int64_t>(std::floor(minX / m_cell));
    m_gridY0 = static_cast<int64_t>(std::floor(minY / m_cell));
    m_gridW = static_cast<int>(std::floor(maxX / m_cell) - m_gridX0) + 1;
    m_gridH = static_cast<int>(std::floor(maxY / m_cell) - m_gridY0) + 1;
    m_grid.assign(static_cast<size_t>(m_gridW) * m_gridH, {});
    for (uint32_t i = 0; i < m_boulders.size(); ++i)
    {
        const Boulder& b = m_boulders[i];
        const int64_t x0 = static_cast<int64_t>(std::floor((b.x - b.radius) / m_cell)) - m_gridX0;
        const int64_t x1 = static_cast<int64_t>(std::floor((b.x + b.radius) / m_cell)) - m_gridX0;
        const int64_t y0 = static_cast<int64_t>(std::floor((b.y - b.radius) / m_cell)) - m_gridY0;
        const int64_t y1 = static_cast<int64_t>(std::floor((b.y + b.radius) / m_cell)) - m_gridY0;
        for (int64_t gx = x0; gx <= x1; ++gx)
            for (int64_t gy = y0; gy <= y1; ++gy)
                m_grid[static_cast<size_t>(gx * m_gridH + gy)].push_back(i);
    }
}

double CScene::Hash(int64_t i, int64_t j, uint32_t salt) const
{
    const uint64_t k = (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ULL) ^
                       (static_cast<uint64_t>(j) * 0xC2B2AE3D27D4EB4FULL) ^
                       (static_cast<uint64_t>(salt + m_seed * 7919u) << 17);
    return Mix(k) / 4294967296.0;
}

double CScene::Noise(double x, double y, double scale, uint32_t octave) const
{
    const double fx = x / scale, fy = y / scale;
    const double ix = Floor(fx), iy = Floor(fy);
    const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    const auto i = static_cast<int64_t>(ix), j = static_cast<int64_t>(iy);
    // A sensor asks for points centimetres apart, so nearly every call lands in the cell of the call before:
    // each thread keeps the last cell's corners per octave. The values are the same either way.
    struct Corners
    {
        const CScene* scene;
        uint32_t seed, octave;
        int64_t i, j;
        double a, b, c, d;
    };
    static thread_local Corners cache[64] = {};
    Corners& k = cache[octave & 63];
    if (k.scene != this || k.seed != m_seed || k.octave != octave || k.i != i || k.j != j)
        k = {this,
             m_seed,
             octave,
             i,
             j,
             Hash(i, j, octave),
             Hash(i + 1, j, octave),
             Hash(i, j + 1, octave),
             Hash(i + 1, j + 1, octave)};
    const double a = k.a, b = k.b, c = k.c, d = k.d;
    const double v = (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    return v * 2.0 - 1.0;
}

double CScene::Kind(double x, double y) const
{
    // One field decides the sediment: mud in its hollows, sand on its rises, gravel on the highest.
    return Noise(x, y, 60.0, 31) + 0.4 * Noise(x, y, 18.0, 32);
}

double CScene::Sand(double kind) const
{
    // The edges are soft over a few metres.
    return std::clamp((kind + 0.05) * 4.0, 0.0, 1.0);
}

double CScene::Gravel(double x, double y, double kind) const
{
    if (kind < 0.45)
        return 0.0;
    return std::clamp((kind + 0.3 * Noise(x, y, 7.0, 34) - 0.75) * 5.0, 0.0, 1.0);
}

double CScene::TrawlMarks(double x, double y) const
{
    // Old trawl scars: pairs of otter-board grooves with low berms, running obliquely across the lines.
    double along, across;
    survey::ToLine(x, y, along, across);
    double d = 0.0;
    for (const TrawlMark& m : m_trawlMarks)
    {
        const double off = -(along - m.along) * m.sin + (across - m.across) * m.cos;
        for (double groove : {-11.0, 11.0})
        {
            const double u = (off - groove) / 0.6;
            if (std::abs(u) < 4.0)
            {
                const double berm = std::abs(u) - 1.8;
                d += 0.22 * std::exp(-u * u) - 0.06 * std::exp(-2.0 * berm * berm);
            }
        }
    }
    return d;
}

double CScene::SedimentDepth(double x, double y) const
{
    return SedimentDepth(x, y, Kind(x, y));
}

double CScene::SedimentDepth(double x, double y, double kind) const
{
    double along, across;
    survey::ToLine(x, y, along, across);
    // A gentle slope deepening along the lines, rolling relief, and sand waves on the sandy ground.
    double d = 58.0 + 0.012 * along + 0.006 * across;
    d += 2.2 * Noise(x, y, 140.0, 11) + 0.9 * Noise(x, y, 45.0, 12) + 1.4 * Noise(x, y, 26.0, 16) +
         0.35 * Noise(x, y, 8.0, 13);
    // Ripples only where the sand is clean, fading out towards the muddier ground.
    const double sand = std::clamp((kind - 0.1) * 2.5, 0.0, 1.0);
    if (sand > 0.0)
    {
        // Ripple crests lie oblique to the lines so both passes see their faces; wavelength about 1.3 m.
        const double phase = (x * 0.26 + y * 0.97) * (2.0 * survey::Pi / 1.3) + 1.8 * Noise(x, y, 16.0, 15);
        d += 0.045 * sand * std::sin(phase);
    }
    return d + TrawlMarks(x, y);
}

double CScene::WreckHeight(double x, double y) const
{
    const Wreck& w = m_wreck;
    const double dx = x - w.x, dy = y - w.y;
    const double u = dx * std::cos(w.heading) + dy * std::sin(w.heading);  // along the keel, bow +
    const double v = -dx * std::sin(w.heading) + dy * std::cos(w.heading); // across
    const double halfL = w.length * 0.5, halfB = w.beam * 0.5;
    if (std::abs(u) > halfL + 6.0 || std::abs(v) > halfB + 6.0)
        return 0.0;
    double h = 0.0;
    // Hull: rounded section, pointed bow, square stern, listing to starboard; broken amidships.
    const double bowTaper = u > halfL - 9.0 ? std::max(0.0, (halfL - u) / 9.0) : 1.0;
    const double halfWidth = halfB * std::sqrt(std::max(0.0, bowTaper));
    if (std::abs(u) <= halfL && std::abs(v) < halfWidth)
    {
        const double s = v / halfWidth;
        double hull = w.hullHeight * std::sqrt(1.0 - s * s) * (1.0 + 0.18 * s);
        if (std::abs(u + 2.0) < 1.6)
            hull *= 0.45; // the break
        h = hull;
        // Superstructure aft of the break, and a stump of a mast forward.
        if (u > -12.0 && u < -5.0 && std::abs(v) < halfWidth * 0.55)
            h = std::max(h, w.hullHeight + 2.6);
        if (std::abs(u - 6.0) < 0.5 && std::abs(v) < 0.5)
            h = std::max(h, w.hullHeight + 4.0);
    }
    // Debris scattered around the hull.
    const double cell = 0.9;
    const auto ci = static_cast<int64_t>(std::floor(u / cell)),
               cj = static_cast<int64_t>(std::floor(v / cell));
    if (Hash(ci, cj, 77) > 0.95)
    {
        const double cu = (ci + 0.5) * cell, cv = (cj + 0.5) * cell;
        const double r2 = ((u - cu) * (u - cu) + (v - cv) * (v - cv)) / (0.2 * cell * cell);
        if (r2 < 1.0)
            h = std::max(h, 0.4 * Hash(ci, cj, 78) * (1.0 - r2));
    }
    return h;
}

double CScene::BoulderHeight(double x, double y) const
{
    const int64_t gx = static_cast<int64_t>(std::floor(x / m_cell)) - m_gridX0;
    const int64_t gy = static_cast<int64_t>(std::floor(y / m_cell)) - m_gridY0;
    if (gx < 0 || gy < 0 || gx >= m_gridW || gy >= m_gridH)
        return 0.0;
    double h = 0.0;
    for (uint32_t i : m_grid[static_cast<size_t>(gx * m_gridH + gy)])
    {
        const Boulder& b = m_boulders[i];
        const double r2 = ((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.radius * b.radius);
        if (r2 < 1.0)
            h = std::max(h, b.height * std::sqrt(1.0 - r2));
    }
    return h;
}

double CScene::PipelineHeight(double x, double y) const
{
    double ax, ay, bx, by;
    survey::ToWorld(118.0, -60.0, ax, ay);
    survey::ToWorld(178.0, 270.0, bx, by);
    const double lx = bx - ax, ly = by - ay, len = std::hypot(lx, ly);
    const double t = ((x - ax) * lx + (y - ay) * ly) / len;
    if (t < 0.0 || t > len)
        return 0.0;
    const double dist = std::abs((x - ax) * ly - (y - ay) * lx) / len;
    const double radius = 0.32;
    if (dist >= radius)
        return 0.0;
    // Partly buried, with free spans where it stands proud.
    const double exposure = std::clamp(0.55 + 0.6 * Noise(t, 0.0, 25.0, 21), 0.1, 1.0);
    const double top = std::sqrt(radius * radius - dist * dist);
    return std::max(0.0, (radius + top) * exposure - radius * (1.0 - exposure));
}

double CScene::TargetHeight(double x, double y) const
{
    return std::max({WreckHeight(x, y), BoulderHeight(x, y), PipelineHeight(x, y)});
}

double CScene::Reflectivity(double x, double y, double kind) const
{
    // Mud returns little and evenly; sand more and grainier; gravel most and coarsest.
    const double sand = Sand(kind), gravel = Gravel(x, y, kind);
    const double base = 0.24 + 0.24 * sand + 0.18 * gravel;
    const double grain = 0.12 + 0.25 * sand + 0.3 * gravel;
    double r = base * (1.0 + 0.12 * Noise(x, y, 6.0, 35));
    r *= 1.0 + 0.9 * grain * Noise(x, y, 0.3, 33);
    return std::clamp(r, 0.03, 1.0);
}

SeabedPoint CScene::Sample(double x, double y) const
{
    SeabedPoint p;
    const double target = TargetHeight(x, y);
    const double kind = Kind(x, y);
    p.depth = SedimentDepth(x, y, kind) - target;
    p.onTarget = target > 0.02;
    p.reflectivity = p.onTarget ? 0.95 : Reflectivity(x, y, kind);
    return p;
}

std::vector<SubBottomLayer> CScene::Layers(double x, double y) const
{
    double along, across;
    survey::ToLine(x, y, along, across);
    std::vector<SubBottomLayer> layers;
    const double top = 1.4 + 0.4 * Noise(x, y, 60.0, 41);
    layers.push_back({top, 0.32});
    // A thin bed under it that pinches out where its thickness runs to nothing.
    const double thin = 1.1 * std::sin((along - 40.0) / 45.0) + 0.25 * Noise(x, y, 60.0, 45);
    if (thin > 0.5)
        layers.push_back({top + thin, 0.2});
    // A layer that thickens along the lines and is cut by a buried channel.
    double d2 = std::max(top + thin, top) + 1.6 + 1.2 * std::sin(along / 95.0) + 0.5 * Noise(x, y, 40.0, 42);
    const double channel = std::exp(-std::pow((across - 0.18 * along - 60.0) / 14.0, 2.0));
    d2 += 3.0 * channel;
    layers.push_back({d2, 0.3});
    // Two dipping beds below, diverging along the lines.
    const double d3 = d2 + 2.0 + 0.012 * along + 0.6 * Noise(x, y, 70.0, 43);
    layers.push_back({d3, 0.3});
    layers.push_back({d3 + 1.2 + 0.008 * along + 0.4 * Noise(x, y, 50.0, 46), 0.3});
    // Basement rising towards the far end of the lines.
    double basement = 14.5 - 0.012 * along + 2.5 * Noise(x, y, 110.0, 44);
    basement = std::max(basement, layers.back().depthBelowSeabed + 1.0);
    layers.push_back({basement, 0.62});
    return layers;
}

std::vector<BuriedTarget> CScene::BuriedNear(double x, double y, double radius) const
{
    std::vector<BuriedTarget> out;
    for (const BuriedTarget& b : m_buried)
        if (std::hypot(b.x - x, b.y - y) < radius)
            out.push_back(b);
    // The old cable: the point of it nearest to (x, y).
    double ax, ay, bx, by;
    survey::ToWorld(300.0, -60.0, ax, ay);
    survey::ToWorld(260.0, 270.0, bx, by);
    const double lx = bx - ax, ly = by - ay, len = std::hypot(lx, ly);
    const double t = std::clamp(((x - ax) * lx + (y - ay) * ly) / len, 0.0, len);
    const double cx = ax + lx / len * t, cy = ay + ly / len * t;
    if (std::hypot(cx - x, cy - y) < radius)
        out.push_back({cx, cy, 1.8 + 0.3 * Noise(t, 0.0, 30.0, 47), 0.7});
    return out;
}

double CScene::VolumeScatter(double x, double y, double depthBelowSeabed) const
{
    // Fine laminae: varies over a few decimetres in depth, metres sideways.
    return 0.65 + 0.35 * Noise(x + depthBelowSeabed * 13.0, y, 3.0, 51);
}

} // namespace plcsim
