#pragma once

#include "map/TileGrid.h"
#include "mosaic/TileStore.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// A tile grid that keeps at most a budget of tiles in memory: the tile least recently used goes to the
// store on disk and comes back when it is written again or read. When the store will take no more (full,
// unwritable, or there is none), the grid stops growing and says why: every tile stays where it is, in
// memory or in the store, and none is dropped. Tiles of one operation (a ping) stay in memory until it
// ends. One thread only.
template <class Cell> class CSpillingGrid
{
public:
    using Grid = CTileGrid<Cell>;
    using Tile = typename Grid::Tile;
    using Key = typename Grid::Key;
    static constexpr int Side = Grid::Side;
    static constexpr size_t CellBytes = sizeof(Cell) * size_t(Side) * Side;
    // After this many refused operations the grid tries the store again (space may have been freed).
    static constexpr int RetryEvery = 64;

    explicit CSpillingGrid(double cellSize = 1.0, size_t maxResident = 64)
        : m_grid(cellSize), m_maxResident(std::max<size_t>(maxResident, 4))
    {
    }

    // prefix names this grid's tiles in the store (which must outlive the grid); null for none.
    void SetStore(CTileStore* store, std::string prefix)
    {
        m_store = store;
        m_prefix = std::move(prefix);
    }
    bool SetCellSize(double size)
    {
        Clear();
        return m_grid.SetCellSize(size);
    }
    double CellSize() const { return m_grid.CellSize(); }
    bool IsUsable() const { return m_grid.IsUsable(); }
    const Grid& Cells() const { return m_grid; }
    size_t MaxResident() const { return m_maxResident; }
    size_t Resident() const { return m_grid.TileCount(); }
    size_t TileCount() const { return m_known.size(); }
    static size_t ResidentBytesPerTile() { return Grid::TileBytes(); }

    // Starts an operation. False when the grid has stopped growing (and a retry found no room).
    bool Begin()
    {
        m_pinFrom = m_clock + 1;
        if (!m_full)
            return true;
        if (++m_refusals % RetryEvery != 0)
            return false;
        if (MakeRoom(m_grid.TileCount()))
        {
            m_full = false;
            m_reason.clear();
            return true;
        }
        return false;
    }
    bool Full() const { return m_full; }
    // Why the grid stopped growing.
    const std::string& Reason() const { return m_reason; }
    // Tiles whose file came back damaged: their cells are lost (and start empty again if written).
    uint64_t Unreadable() const { return m_unreadable; }

    // The tile for writing: in memory, brought back from the store, or new. Null when room for it
    // cannot be made (the grid then stops growing).
    Tile* Write(Key k)
    {
        Tile* t = m_grid.FindTile(k);
        if (!t)
        {
            if (!MakeRoom(m_maxResident - 1))
            {
                Stop();
                return nullptr;
            }
            t = &m_grid.TileFor(k);
            if (m_stored.count(k) && !LoadInto(k, *t))
                std::fill(t->cells.begin(), t->cells.end(), Cell{});
            m_known.insert(k);
        }
        t->touched = ++m_clock;
        m_dirty.insert(k);
        m_changed.insert(k);
        return t;
    }

    // The tiles written since the last call (for whoever draws them).
    std::vector<Key> TakeChanged()
    {
        std::vector<Key> keys(m_changed.begin(), m_changed.end());
        m_changed.clear();
        return keys;
    }
    // The cell under a point of the frame, from memory only: null where no tile is in memory.
    const Cell* CellAt(double easting, double northing) const
    {
        int64_t i = 0, j = 0;
        return m_grid.CellOf(easting, northing, i, j) ? m_grid.Find(i, j) : nullptr;
    }

    // A tile to read without keeping it in memory (an export): the one in memory, or its stored copy
    // read into scratch. Null when there is none or its file is damaged.
    const Tile* Read(Key k, Tile& scratch)
    {
        if (const Tile* t = m_grid.FindTile(k))
            return t;
        if (!m_stored.count(k) || !LoadInto(k, scratch))
            return nullptr;
        scratch.key = k;
        return &scratch;
    }
    // The tile in memory, or null.
    const Tile* Find(Key k) const { return m_grid.FindTile(k); }
    bool Has(Key k) const { return m_known.count(k) != 0; }

    // Every tile there is, in memory or stored, in no set order.
    std::vector<Key> Keys() const { return std::vector<Key>(m_known.begin(), m_known.end()); }

    void Clear()
    {
        m_grid.Clear();
        m_known.clear();
        m_stored.clear();
        m_dirty.clear();
        m_changed.clear();
        m_full = false;
        m_reason.clear();
    }

    struct KeyHash
    {
        size_t operator()(const Key& k) const
        {
            return std::hash<uint64_t>()((uint64_t(uint32_t(k.x)) << 32) | uint32_t(k.y));
        }
    };

private:
    std::string NameOf(Key k) const
    {
        char name[48];
        std::snprintf(name, sizeof name, "_%d_%d", int(k.x), int(k.y));
        return m_prefix + name;
    }

    bool LoadInto(Key k, Tile& t)
    {
        if (m_store && m_store->Load(NameOf(k), t.cells.data(), CellBytes))
            return true;
        ++m_unreadable;
        return false;
    }

    // Sends least recently used tiles (of earlier operations) to the store until at most target are
    // in memory. False when one could not be stored.
    bool MakeRoom(size_t target)
    {
        while (m_grid.TileCount() > target)
        {
            Tile* oldest = nullptr;
            m_grid.ForEachTile(
                [&](Tile& t)
                {
                    if (t.touched < m_pinFrom && (!oldest || t.touched < oldest->touched))
                        oldest = &t;
                });
            if (!oldest)
                return true; // all of this operation: the budget stretches for it
            const Key k = oldest->key;
            if (m_dirty.count(k))
            {
                if (!m_store)
                {
                    m_reason = "no tile store: the tiles in memory are all there is room for";
                    return false;
                }
                if (!m_store->Save(NameOf(k), oldest->cells.data(), CellBytes))
                {
                    m_reason = m_store->Error();
                    return false;
                }
                m_stored.insert(k);
                m_dirty.erase(k);
            }
            m_grid.Take(k);
        }
        return true;
    }

    void Stop()
    {
        m_full = true;
        m_refusals = 0;
    }

    Grid m_grid;
    size_t m_maxResident;
    CTileStore* m_store = nullptr;
    std::string m_prefix;
    uint64_t m_clock = 0;
    uint64_t m_pinFrom = 1;
    std::unordered_set<Key, KeyHash> m_known;   // in memory or stored
    std::unordered_set<Key, KeyHash> m_stored;  // with a copy in the store
    std::unordered_set<Key, KeyHash> m_dirty;   // in memory and changed since stored
    std::unordered_set<Key, KeyHash> m_changed; // written since TakeChanged
    bool m_full = false;
    int m_refusals = 0;
    std::string m_reason;
    uint64_t m_unreadable = 0;
};
