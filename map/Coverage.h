#pragma once

#include "map/Footprint.h"
#include "map/TileGrid.h"

#include <cstddef>
#include <cstdint>

// One cell of the coverage: for each sonar (0 HF, 1 LF) how many passes have seen it and when it was
// last seen (whole seconds of the map's clock, modulo 2^16: about 18 hours before a wrap).
struct CoverageCell
{
    uint16_t last[2] = {0, 0};
    uint8_t count[2] = {0, 0};
};

// Where the seabed has been seen, how often and by which sonar, on a sparse grid over the frame. A pass
// is counted once per cell: the pings of one line overlap many times, so a cell seen again within
// PassGap of its last sighting by the same sonar is the same pass. Memory is bounded: past MaxTiles
// tiles the grid is folded into cells twice as large (each keeps the most passes of the four).
class CCoverage
{
public:
    static constexpr double PassGap = 30.0; // s
    static constexpr double DefaultCellSize = 1.0;
    static constexpr size_t DefaultMaxTiles = 384; // about 150 MB of cells
    // Counts stop here.
    static constexpr int MaxCount = 255;

    explicit CCoverage(double cellSize = DefaultCellSize, size_t maxTiles = DefaultMaxTiles);

    void Clear();

    // The seabed between two footprints of one side of successive pings (a quadrilateral: near, far,
    // far, near), or along one footprint where the last is not near enough, seen by sonar at time
    // (seconds of the map's clock).
    void AddQuad(int sonar, double time, const mapgeo::Point (&corners)[4]);
    void AddStrip(int sonar, double time, const mapgeo::Point& from, const mapgeo::Point& to);

    // Passes over the cell under a point: of one sonar, or the larger of both for sonar -1.
    int Count(int sonar, double e, double n) const;

    const CTileGrid<CoverageCell>& Grid() const { return m_grid; }
    double CellSize() const { return m_grid.CellSize(); }
    size_t MaxTiles() const { return m_maxTiles; }
    // How often the grid has been folded since the last Clear.
    int Folds() const { return m_folds; }
    size_t MemoryBytes() const { return m_grid.TileCount() * m_grid.TileBytes(); }
    // Bumped at every change (and fold); the drawing compares it with what it drew.
    uint64_t Revision() const { return m_revision; }

private:
    void Mark(int sonar, uint16_t stamp, int64_t i, int64_t j);
    void FoldIfFull();

    CTileGrid<CoverageCell> m_grid;
    double m_initialCell;
    size_t m_maxTiles;
    int m_folds = 0;
    uint64_t m_revision = 0;
};
