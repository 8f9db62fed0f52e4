#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// A sparse grid of square cells over the survey's projected frame, held in tiles of Side x Side cells
// that exist only where something was put. Cell (i, j) covers eastings [i, i + 1) x cellSize and
// northings [j, j + 1) x cellSize from the frame's origin, so two grids of one cell size line up.
// A tile's cells run row by row, its southern row first.
template <class Cell> class CTileGrid
{
public:
    static constexpr int Side = 256;
    // Cell and tile numbers stay well inside 32 bits for any frame: a UTM easting or northing is below
    // 2e7 m, and a cell is at least MinCellSize.
    static constexpr double MinCellSize = 0.01;

    struct Key
    {
        int32_t x = 0, y = 0;
        bool operator==(const Key& o) const { return x == o.x && y == o.y; }
    };
    struct Tile
    {
        Key key;
        std::vector<Cell> cells = std::vector<Cell>(size_t(Side) * Side);
        uint64_t touched = 0; // the grid's clock when last written or read for drawing
        Cell& At(int col, int row) { return cells[size_t(row) * Side + size_t(col)]; }
        const Cell& At(int col, int row) const { return cells[size_t(row) * Side + size_t(col)]; }
    };

    // False (and the grid unusable) for a cell size that is not a number or below MinCellSize.
    explicit CTileGrid(double cellSize = 1.0) { SetCellSize(cellSize); }

    bool SetCellSize(double size)
    {
        Clear();
        m_cell = std::isfinite(size) && size >= MinCellSize ? size : 0.0;
        return m_cell > 0.0;
    }
    double CellSize() const { return m_cell; }
    bool IsUsable() const { return m_cell > 0.0; }
    void Clear() { m_tiles.clear(); }
    size_t TileCount() const { return m_tiles.size(); }
    static size_t TileBytes() { return sizeof(Tile) + sizeof(Cell) * size_t(Side) * Side; }

    // The cell under a point; false for a point that is not a number or too far out to number.
    bool CellOf(double easting, double northing, int64_t& i, int64_t& j) const
    {
        if (!IsUsable() || !std::isfinite(easting) || !std::isfinite(northing))
            return false;
        const double fi = std::floor(easting / m_cell), fj = std::floor(northing / m_cell);
        constexpr double Limit = double(int64_t(1) << 40);
        if (std::abs(fi) > Limit || std::abs(fj) > Limit)
            return false;
        i = int64_t(fi);
        j = int64_t(fj);
        return true;
    }
    // The middle of a cell.
    void CentreOf(int64_t i, int64_t j, double& easting, double& northing) const
    {
        easting = (double(i) + 0.5) * m_cell;
        northing = (double(j) + 0.5) * m_cell;
    }
    static Key KeyOf(int64_t i, int64_t j) { return {int32_t(FloorDiv(i)), int32_t(FloorDiv(j))}; }

    // The cell, made (with its tile, all cells Cell{}) when absent.
    Cell& Put(int64_t i, int64_t j)
    {
        Tile& t = TileFor(KeyOf(i, j));
        t.touched = ++m_clock;
        return t.At(int(i - int64_t(t.key.x) * Side), int(j - int64_t(t.key.y) * Side));
    }
    // The cell, or null where no tile is.
    const Cell* Find(int64_t i, int64_t j) const
    {
        const Tile* t = FindTile(KeyOf(i, j));
        return t ? &t->At(int(i - int64_t(t->key.x) * Side), int(j - int64_t(t->key.y) * Side)) : nullptr;
    }

    Tile* FindTile(Key k)
    {
        auto it = m_tiles.find(k);
        return it == m_tiles.end() ? nullptr : it->second.get();
    }
    const Tile* FindTile(Key k) const
    {
        auto it = m_tiles.find(k);
        return it == m_tiles.end() ? nullptr : it->second.get();
    }
    Tile& TileFor(Key k)
    {
        std::unique_ptr<Tile>& t = m_tiles[k];
        if (!t)
        {
            t = std::make_unique<Tile>();
            t->key = k;
        }
        return *t;
    }
    // Takes a tile out (to a store on disk, say); null when absent.
    std::unique_ptr<Tile> Take(Key k)
    {
        auto it = m_tiles.find(k);
        if (it == m_tiles.end())
            return nullptr;
        std::unique_ptr<Tile> t = std::move(it->second);
        m_tiles.erase(it);
        return t;
    }
    // Puts a tile back (from a store); replaces one of the same key.
    void Restore(std::unique_ptr<Tile> t)
    {
        if (t)
            m_tiles[t->key] = std::move(t);
    }

    // Every tile that overlaps the rectangle of eastings and northings, in no set order.
    void ForTilesIn(double minE, double minN, double maxE, double maxN,
                    const std::function<void(const Tile&)>& f) const
    {
        const double tile = m_cell * Side;
        if (!IsUsable() || !(minE <= maxE) || !(minN <= maxN))
            return;
        const double x0 = std::floor(minE / tile), x1 = std::floor(maxE / tile);
        const double y0 = std::floor(minN / tile), y1 = std::floor(maxN / tile);
        // A view over more tiles than the grid holds is cheaper walked by the grid's own list.
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > double(m_tiles.size()))
        {
            for (const auto& [k, t] : m_tiles)
                if (k.x >= x0 && k.x <= x1 && k.y >= y0 && k.y <= y1)
                    f(*t);
            return;
        }
        for (double y = y0; y <= y1; ++y)
            for (double x = x0; x <= x1; ++x)
                if (const Tile* t = FindTile({int32_t(x), int32_t(y)}))
                    f(*t);
    }
    template <class F> void ForEachTile(F&& f) const
    {
        for (const auto& [k, t] : m_tiles)
            f(*t);
    }
    template <class F> void ForEachTile(F&& f)
    {
        for (auto& [k, t] : m_tiles)
            f(*t);
    }

    uint64_t Clock() const { return m_clock; }

private:
    struct KeyHash
    {
        size_t operator()(const Key& k) const
        {
            return std::hash<uint64_t>()((uint64_t(uint32_t(k.x)) << 32) | uint32_t(k.y));
        }
    };
    static int64_t FloorDiv(int64_t v) { return v >= 0 ? v / Side : -((-v + Side - 1) / Side); }

    double m_cell = 0.0;
    uint64_t m_clock = 0;
    std::unordered_map<Key, std::unique_ptr<Tile>, KeyHash> m_tiles;
};
