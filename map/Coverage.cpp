/*
 * Counts, per sonar, how many passes have seen each seabed cell, in a sparse grid whose cells grow
 * when it holds too many tiles. A quad or strip is turned into cell indices, Mark updates the
 * count and stamp of each cell, then the revision goes up and FoldIfFull brings the tile count
 * back under the limit. Folding waits until the loops are done because it changes the cell size
 * that the indices were computed with.
 */
#include "map/Coverage.h"

#include <algorithm>
#include <cmath>

namespace
{
uint16_t Stamp(double time)
{
    if (!std::isfinite(time))
        return 0;
    // The clamp keeps the conversion to int64_t in range; the mask also wraps negative times, so
    // -1 gives 65535.
    return uint16_t(int64_t(std::floor(std::clamp(time, -1e15, 1e15))) & 0xFFFF);
}

// The most seconds a grid folded from four cells may be off: the more recent sighting wins.
bool Newer(uint16_t a, uint16_t b)
{
    // The difference wraps modulo 65536, so stamp 5 is newer than 65530 (difference 11).
    return uint16_t(a - b) < 0x8000;
}
} // namespace

// The limit is at least four tiles: halving leaves indices -1 and 0 where they are, so data around
// the origin keeps four tiles however often it is folded.
CCoverage::CCoverage(double cellSize, size_t maxTiles)
    : m_grid(cellSize), m_initialCell(cellSize), m_maxTiles(std::max<size_t>(maxTiles, 4))
{
}

void CCoverage::Clear()
{
    m_grid.SetCellSize(m_initialCell);
    m_folds = 0;
    ++m_revision;
}

void CCoverage::Mark(int sonar, uint16_t stamp, int64_t i, int64_t j)
{
    CoverageCell& c = m_grid.Put(i, j);
    const int s = sonar == 1 ? 1 : 0;
    // The gap runs from the latest sighting, not the first, as the stamp moves at every mark.
    // Stamps 65530 and then 10 differ by 16, under 30, so the pass goes on across the wrap.
    if (c.count[s] == 0 || uint16_t(stamp - c.last[s]) >= uint16_t(PassGap))
    {
        if (c.count[s] < MaxCount)
            ++c.count[s];
    }
    c.last[s] = stamp;
}

void CCoverage::AddQuad(int sonar, double time, const mapgeo::Point (&corners)[4])
{
    if (!m_grid.IsUsable())
        return;
    double minN = corners[0].n, maxN = corners[0].n;
    for (const mapgeo::Point& p : corners)
    {
        if (!std::isfinite(p.e) || !std::isfinite(p.n))
            return;
        minN = std::min(minN, p.n);
        maxN = std::max(maxN, p.n);
    }
    const double cell = m_grid.CellSize();
    const uint16_t stamp = Stamp(time);
    // Every cell whose centre lies inside: successive quads share their edges, so together they take
    // each cell of the swath once.
    const int64_t j0 = int64_t(std::ceil(minN / cell - 0.5)), j1 = int64_t(std::floor(maxN / cell - 0.5));
    for (int64_t j = j0; j <= j1; ++j)
    {
        const double y = (double(j) + 0.5) * cell;
        double xs[4];
        int count = 0;
        for (int k = 0; k < 4; ++k)
        {
            const mapgeo::Point& a = corners[k];
            const mapgeo::Point& b = corners[(k + 1) % 4];
            // Each edge owns its lower end but not its upper one, so a corner exactly on the row
            // is not counted twice and the crossings come in pairs. Level edges never match, which
            // also rules out a division by zero.
            if ((a.n <= y && y < b.n) || (b.n <= y && y < a.n))
                xs[count++] = a.e + (y - a.n) * (b.e - a.e) / (b.n - a.n);
        }
        for (int a = 1; a < count; ++a)
            for (int b = a; b > 0 && xs[b] < xs[b - 1]; --b)
                std::swap(xs[b], xs[b - 1]);
        for (int k = 0; k + 1 < count; k += 2)
        {
            // With 1 m cells, crossings at 3.2 and 6.7 give columns 3 to 6, whose centres are 3.5
            // to 6.5.
            const int64_t i0 = int64_t(std::ceil(xs[k] / cell - 0.5));
            const int64_t i1 = int64_t(std::floor(xs[k + 1] / cell - 0.5));
            for (int64_t i = i0; i <= i1; ++i)
                Mark(sonar, stamp, i, j);
        }
    }
    ++m_revision;
    FoldIfFull();
}

void CCoverage::AddStrip(int sonar, double time, const mapgeo::Point& from, const mapgeo::Point& to)
{
    if (!m_grid.IsUsable() || !std::isfinite(from.e) || !std::isfinite(from.n) || !std::isfinite(to.e) ||
        !std::isfinite(to.n))
        return;
    const double cell = m_grid.CellSize();
    const double length = std::hypot(to.e - from.e, to.n - from.n);
    // Samples lie less than half a cell apart: 3 m over 1 m cells gives 7 steps. The added 1 keeps
    // the division below valid when both ends coincide.
    const int steps = int(std::min(1e6, std::ceil(length / (cell * 0.5)))) + 1;
    const uint16_t stamp = Stamp(time);
    int64_t lastI = 0, lastJ = 0;
    bool any = false;
    for (int k = 0; k <= steps; ++k)
    {
        const double f = double(k) / steps;
        int64_t i = 0, j = 0;
        if (!m_grid.CellOf(from.e + (to.e - from.e) * f, from.n + (to.n - from.n) * f, i, j))
            continue;
        if (any && i == lastI && j == lastJ)
            continue;
        Mark(sonar, stamp, i, j);
        lastI = i;
        lastJ = j;
        any = true;
    }
    ++m_revision;
    FoldIfFull();
}

int CCoverage::Count(int sonar, double e, double n) const
{
    int64_t i = 0, j = 0;
    if (!m_grid.CellOf(e, n, i, j))
        return 0;
    const CoverageCell* c = m_grid.Find(i, j);
    if (!c)
        return 0;
    if (sonar < 0)
        return std::max(c->count[0], c->count[1]);
    return c->count[sonar == 1 ? 1 : 0];
}

void CCoverage::FoldIfFull()
{
    while (m_grid.TileCount() > m_maxTiles)
    {
        CTileGrid<CoverageCell> folded(m_grid.CellSize() * 2.0);
        if (!folded.IsUsable())
            return;
        constexpr int Side = CTileGrid<CoverageCell>::Side;
        m_grid.ForEachTile(
            [&](const CTileGrid<CoverageCell>::Tile& t)
            {
                for (int row = 0; row < Side; ++row)
                    for (int col = 0; col < Side; ++col)
                    {
                        const CoverageCell& c = t.At(col, row);
                        if (c.count[0] == 0 && c.count[1] == 0)
                            continue;
                        const int64_t i = int64_t(t.key.x) * Side + col, j = int64_t(t.key.y) * Side + row;
                        // Cell (i, j) lies in the folded cell (floor(i / 2), floor(j / 2)).
                        CoverageCell& f = folded.Put(i >> 1, j >> 1);
                        for (int s = 0; s < 2; ++s)
                        {
                            if (c.count[s] == 0)
                                continue;
                            // An unseen sonar's stamp of 0 means nothing, so the first seen cell
                            // sets the stamp outright. This has to be tested before the count is
                            // raised.
                            if (f.count[s] == 0 || Newer(c.last[s], f.last[s]))
                                f.last[s] = c.last[s];
                            f.count[s] = std::max(f.count[s], c.count[s]);
                        }
                    }
            });
        m_grid = std::move(folded);
        ++m_folds;
        ++m_revision;
    }
}
