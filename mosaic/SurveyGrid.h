#pragma once

#include "mosaic/RefusalCounts.h"
#include "mosaic/SpillingGrid.h"

#include <string>
#include <vector>

// What the mosaic and the depth grid share: their cells in a grid that keeps a budget in memory and the
// rest in a store, the count of what they refused by why, and whether they have stopped growing.
template <class Cell, class Why> class CSurveyGrid
{
public:
    using Grid = CSpillingGrid<Cell>;
    using Key = typename Grid::Key;
    using Tile = typename Grid::Tile;
    static constexpr int Side = Grid::Side;

    CSurveyGrid(double cellSize, size_t maxResidentTiles) : m_grid(cellSize, maxResidentTiles) {}

    // Tiles beyond the budget go to store (which must outlive the grid) under names that begin with
    // prefix; without one the grid stops growing at its budget.
    void SetStore(CTileStore* store, const std::string& prefix) { m_grid.SetStore(store, prefix); }
    double CellSize() const { return m_grid.CellSize(); }
    uint64_t Refused(Why why) const { return m_refused.Of(why); }
    uint64_t RefusedTotal() const { return m_refused.Total(); }
    bool Full() const { return m_grid.Full(); }
    const std::string& FullReason() const { return m_grid.Reason(); }
    Grid& Cells() { return m_grid; }
    const Grid& Cells() const { return m_grid; }
    // The tiles written since the last call (for whoever draws them).
    std::vector<Key> TakeChanged() { return m_grid.TakeChanged(); }

protected:
    Grid m_grid;
    CRefusalCounts<Why> m_refused;
};
