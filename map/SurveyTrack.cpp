/*
 * Turns a stream of fixes into a bounded store of points and a ladder of thinned copies for
 * drawing. Add stores each finite fix as an offset from the origin, then passes the same offset to
 * Feed for every level. Both Feed and ThinOlderHalf rely on Sleeve, which narrows a wedge of
 * directions from an anchor until a point no longer fits. Thinning the store leaves the levels
 * alone, so they are built from the fixes as they came. Drawing picks a level with LevelFor and
 * walks it with ForChunksIn.
 */
#include "map/SurveyTrack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
double Wrap(double a)
{
    constexpr double Pi = std::numbers::pi;
    while (a > Pi)
        a -= 2.0 * Pi;
    while (a <= -Pi)
        a += 2.0 * Pi;
    return a;
}
} // namespace

// Keeps the range of directions, relative to the first far point, in which a line from the anchor
// passes near every point so far. After Reset the first point fits whatever its place. A refusal
// may leave reach already raised, so callers Reset before using the sleeve again.
bool CSurveyTrack::Sleeve::Fits(double ax, double ay, double px, double py, double tolerance)
{
    // Points within half the tolerance of some line from the anchor lie within the whole of it of the
    // line to the last of them.
    tolerance *= 0.5;
    const double d = std::hypot(px - ax, py - ay);
    // Coming back towards the anchor past the tolerance would leave the farther points off the line.
    if (d + tolerance < reach)
        return false;
    reach = std::max(reach, d);
    // This close to the anchor any direction will do, so the point leaves the wedge as it is.
    if (d <= tolerance)
        return true;
    const double theta = std::atan2(py - ay, px - ax);
    // Half the angle the tolerance fills as seen from the anchor: with 0.05 m left after halving
    // and a point 10 m away, about 0.005 rad.
    const double spread = std::asin(std::min(1.0, tolerance / d));
    if (!open)
    {
        open = true;
        reference = theta;
        low = -spread;
        high = spread;
        return true;
    }
    const double rel = Wrap(theta - reference);
    // The wedge only ever narrows; once it is empty no single direction serves all the points.
    const double lo = std::max(low, rel - spread), hi = std::min(high, rel + spread);
    if (lo > hi)
        return false;
    low = lo;
    high = hi;
    return true;
}

// Offsets already stored are not moved, so a change after the first Add would shift the whole
// track.
void CSurveyTrack::SetOrigin(double easting, double northing)
{
    m_originE = easting;
    m_originN = northing;
}

void CSurveyTrack::Clear()
{
    m_points.clear();
    m_points.shrink_to_fit();
    for (Level& l : m_levels)
        l = Level{};
    // The reset levels have lost their tolerances; this makes the next Add set them again.
    m_levelsReady = false;
    m_segment = 0;
    m_thinned = 0;
    m_thinTolerance = ThinTolerance;
}

double CSurveyTrack::Tolerance(int level) const
{
    // Level 3 gives 0.05 x 8 = 0.4 m; a level out of range takes the nearest end.
    return FinestTolerance * std::ldexp(1.0, std::clamp(level, 0, Levels - 1));
}

// Runs before p is stored, since a new chunk begins at the point that is last at that moment.
// Bounds never shrink, so they still cover provisional points that were later replaced.
void CSurveyTrack::Grow(Level& level, const DrawPoint& p)
{
    if (level.chunks.empty() || level.points.size() - level.chunks.back().begin >= ChunkPoints)
    {
        // A new chunk starts at the last point of the one before, so their lines join.
        const size_t begin = level.points.empty() ? 0 : level.points.size() - 1;
        Chunk c;
        c.begin = begin;
        const DrawPoint& first = level.points.empty() ? p : level.points[begin];
        c.minX = c.maxX = first.x;
        c.minY = c.maxY = first.y;
        level.chunks.push_back(c);
    }
    Chunk& c = level.chunks.back();
    c.minX = std::min(c.minX, p.x);
    c.maxX = std::max(c.maxX, p.x);
    c.minY = std::min(c.minY, p.y);
    c.maxY = std::max(c.maxY, p.y);
}

void CSurveyTrack::Feed(Level& level, const DrawPoint& p, bool newSegment)
{
    if (level.dropped)
        return;
    if (level.points.size() >= MaxPoints)
    {
        // A level this fine holds too much to draw anyway: the coarser ones stand in.
        level.dropped = true;
        level.points = {};
        level.chunks = {};
        return;
    }
    // The point is appended even if the last one is provisional, which thereby stays as the end of
    // its segment.
    if (level.points.empty() || newSegment)
    {
        Grow(level, p);
        level.points.push_back(p);
        level.anchor = level.points.size() - 1;
        level.provisional = false;
        level.sleeve.Reset();
        return;
    }
    const DrawPoint& a = level.points[level.anchor];
    if (level.sleeve.Fits(a.x, a.y, p.x, p.y, level.tolerance))
    {
        Grow(level, p);
        // While the stretch holds, its end just slides along to the newest fix, so a straight run
        // costs two points however long it is.
        if (level.provisional)
            level.points.back() = p;
        else
            level.points.push_back(p);
        level.provisional = true;
        return;
    }
    // The newest kept point becomes the anchor of the next stretch.
    level.anchor = level.points.size() - 1;
    level.sleeve.Reset();
    const DrawPoint& b = level.points[level.anchor];
    // The result needs no check: a sleeve just reset accepts its first point.
    level.sleeve.Fits(b.x, b.y, p.x, p.y, level.tolerance);
    Grow(level, p);
    level.points.push_back(p);
    level.provisional = true;
}

void CSurveyTrack::Add(double time, double easting, double northing, double bearing, bool newSegment)
{
    if (!std::isfinite(easting) || !std::isfinite(northing))
        return;
    if (!m_levelsReady)
    {
        for (int l = 0; l < Levels; ++l)
            m_levels[size_t(l)].tolerance = Tolerance(l);
        m_levelsReady = true;
    }
    // The first fix starts segment 0 whatever the caller passed, so the number is not raised for
    // it.
    if (m_points.empty())
        newSegment = true;
    else if (newSegment)
        ++m_segment;
    // Thinning moves fixes to new indexes, so an index or reference from At does not outlast an
    // Add.
    if (m_points.size() >= MaxPoints)
        ThinOlderHalf();
    Point p;
    p.time = time;
    p.x = float(easting - m_originE);
    p.y = float(northing - m_originN);
    p.bearing = float(bearing);
    p.segment = m_segment;
    m_points.push_back(p);
    const DrawPoint d{p.x, p.y, p.segment};
    for (Level& l : m_levels)
        Feed(l, d, newSegment);
}

void CSurveyTrack::ThinOlderHalf()
{
    // The older half is thinned where it has not been yet; when that frees too little (a long day of
    // fixes that wander), all of it again at twice the tolerance.
    const size_t half = m_points.size() / 2;
    std::vector<Point> kept;
    for (int round = 0; round < 30; ++round)
    {
        // The first round skips fixes thinned by an earlier call; later rounds start from 0 at the
        // doubled tolerance, which stays in force until Clear.
        const size_t from = round == 0 ? std::min(m_thinned, half) : 0;
        if (round > 0)
            m_thinTolerance *= 2.0;
        kept.assign(m_points.begin(), m_points.begin() + std::ptrdiff_t(from));
        Sleeve sleeve;
        size_t anchor = 0;
        for (size_t i = from; i < half; ++i)
        {
            const Point& p = m_points[i];
            const bool lastOfSegment = i + 1 == half || m_points[i + 1].segment != p.segment;
            // Both ends of a segment are kept at any tolerance, so breaks in the track stay where
            // they were.
            if (i == from || p.segment != m_points[i - 1].segment || lastOfSegment)
            {
                kept.push_back(p);
                anchor = kept.size() - 1;
                sleeve.Reset();
                continue;
            }
            const Point& a = kept[anchor];
            if (sleeve.Fits(a.x, a.y, p.x, p.y, m_thinTolerance))
                continue;
            // The fix before this one closes the stretch.
            kept.push_back(m_points[i - 1]);
            anchor = kept.size() - 1;
            sleeve.Reset();
            sleeve.Fits(kept[anchor].x, kept[anchor].y, p.x, p.y, m_thinTolerance);
        }
        // With 1048576 fixes the newer half takes 524288 of the 786432 allowed, so the older half
        // must come down to 262144. The room gained keeps the next thinning far off.
        if (kept.size() + (m_points.size() - half) <= MaxPoints * 3 / 4)
            break;
    }
    m_thinned = kept.size();
    kept.insert(kept.end(), m_points.begin() + std::ptrdiff_t(half), m_points.end());
    m_points.swap(kept);
}

bool CSurveyTrack::Extent(double& minE, double& minN, double& maxE, double& maxN) const
{
    // The chunks of a level grow with every fix fed to it, kept or not, so the bounds of the finest
    // level still held hold every fix.
    for (const Level& l : m_levels)
    {
        if (l.dropped || l.chunks.empty())
            continue;
        float x0 = l.chunks[0].minX, x1 = l.chunks[0].maxX, y0 = l.chunks[0].minY, y1 = l.chunks[0].maxY;
        for (const Chunk& c : l.chunks)
        {
            x0 = std::min(x0, c.minX);
            x1 = std::max(x1, c.maxX);
            y0 = std::min(y0, c.minY);
            y1 = std::max(y1, c.maxY);
        }
        minE = m_originE + x0;
        maxE = m_originE + x1;
        minN = m_originN + y0;
        maxN = m_originN + y1;
        return true;
    }
    return false;
}

size_t CSurveyTrack::MemoryBytes() const
{
    // Counts capacity rather than size, as that is what the vectors hold.
    size_t bytes = m_points.capacity() * sizeof(Point);
    for (const Level& l : m_levels)
        bytes += l.points.capacity() * sizeof(DrawPoint) + l.chunks.capacity() * sizeof(Chunk);
    return bytes;
}

int CSurveyTrack::LevelFor(double metresPerPixel) const
{
    // At 1 m per pixel a quarter is 0.25 m, so level 2 (0.2 m) is chosen over level 3 (0.4 m). A
    // scale that is not finite asks for the finest level held.
    const double want = std::isfinite(metresPerPixel) ? metresPerPixel * 0.25 : 0.0;
    int best = -1;
    for (int l = 0; l < Levels; ++l)
    {
        const Level& level = m_levels[size_t(l)];
        if (level.dropped)
            continue;
        // The finest level still held is the fallback when even its tolerance exceeds the wanted
        // one.
        if (best < 0)
            best = l;
        if (level.tolerance <= want)
            best = l;
        else
            break;
    }
    return best < 0 ? Levels - 1 : best;
}

// A run may span segments, so the callee has to compare segment numbers before joining two points.
// The pointer leads into the level's own storage and must not be kept past the next Add or Clear.
void CSurveyTrack::ForChunksIn(int level, double minE, double minN, double maxE, double maxN,
                               const std::function<void(const DrawPoint*, size_t)>& f) const
{
    if (level < 0 || level >= Levels)
        return;
    const Level& l = m_levels[size_t(level)];
    const double x0 = minE - m_originE, x1 = maxE - m_originE, y0 = minN - m_originN, y1 = maxN - m_originN;
    for (size_t k = 0; k < l.chunks.size(); ++k)
    {
        const Chunk& c = l.chunks[k];
        if (c.maxX < x0 || c.minX > x1 || c.maxY < y0 || c.minY > y1)
            continue;
        // With chunks beginning at 0 and 31, the first hands over points 0 to 31 and the second
        // starts again at 31.
        const size_t end = k + 1 < l.chunks.size() ? l.chunks[k + 1].begin + 1 : l.points.size();
        if (end > c.begin)
            f(l.points.data() + c.begin, end - c.begin);
    }
}
