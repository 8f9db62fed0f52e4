/*
 * Checks how a sparse grid maps frame coordinates to cells and cells to tiles, and how its tiles
 * are found and moved. A coordinate becomes a cell index, the index becomes a tile key, and a put
 * creates the tile behind that key. The expected numbers show tiles of 256 by 256 cells, counted
 * from the frame's origin.
 */
#include "map/TileGrid.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>

TEST(TileGridTest, CellsLineUpWithTheFrameOnBothSidesOfItsOrigin)
{
    CTileGrid<uint8_t> grid(0.5);
    struct Case
    {
        double e, n;
        int64_t i, j;
        int32_t tx, ty;
    } const cases[] = {
        {0.0, 0.0, 0, 0, 0, 0},
        {0.49, 0.51, 0, 1, 0, 0},
        {-0.01, -0.5, -1, -1, -1, -1},
        {127.99, 128.0, 255, 256, 0, 1},
        {-128.0, -128.01, -256, -257, -1, -2},
        {500000.2, 4982950.4, 1000000, 9965900, 3906, 38929},
    };
    // Indices round down, not towards zero: -0.01 / 0.5 = -0.02 gives cell -1, and cell -257 falls
    // in tile -2. Rounding towards zero would fold both sides of the origin into cell 0.
    for (const Case& c : cases)
    {
        int64_t i = 0, j = 0;
        ASSERT_TRUE(grid.CellOf(c.e, c.n, i, j)) << c.e << ", " << c.n;
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
        const auto k = CTileGrid<uint8_t>::KeyOf(i, j);
        EXPECT_EQ(k.x, c.tx);
        EXPECT_EQ(k.y, c.ty);
        double e = 0, n = 0;
        grid.CentreOf(i, j, e, n);
        EXPECT_LE(std::abs(e - c.e), 0.5);
        EXPECT_LE(std::abs(n - c.n), 0.5);
    }
    int64_t i = 0, j = 0;
    EXPECT_FALSE(grid.CellOf(std::numeric_limits<double>::quiet_NaN(), 0.0, i, j));
    // 1e300 is finite, but its cell index does not fit in 64 bits, so it must be refused like NaN.
    EXPECT_FALSE(grid.CellOf(1e300, 0.0, i, j));
    EXPECT_FALSE(CTileGrid<uint8_t>(0.0).IsUsable());
    EXPECT_FALSE(CTileGrid<uint8_t>(-1.0).IsUsable());
    EXPECT_FALSE(CTileGrid<uint8_t>(std::numeric_limits<double>::quiet_NaN()).IsUsable());
}

TEST(TileGridTest, TilesExistWhereCellsWerePutAndAreFoundByTheRectangleTheyOverlap)
{
    CTileGrid<uint16_t> grid(1.0);
    EXPECT_EQ(grid.Find(5, 5), nullptr);
    grid.Put(5, 5) = 7;
    grid.Put(-1, 300) = 9; // tile (-1, 1)
    grid.Put(1000, 1000) = 3;
    ASSERT_NE(grid.Find(5, 5), nullptr);
    EXPECT_EQ(*grid.Find(5, 5), 7);
    EXPECT_EQ(*grid.Find(6, 5), 0); // same tile, untouched
    EXPECT_EQ(grid.TileCount(), 3u);

    std::set<std::pair<int, int>> seen;
    // The rectangle spans tiles -1 to 0 across and 0 to 1 up. Tile (3, 3), made by cell (1000,
    // 1000), lies outside, and (-1, 0) and (0, 1) were never put, so neither is visited.
    grid.ForTilesIn(-10, 0, 100, 400, [&](const auto& t) { seen.insert({t.key.x, t.key.y}); });
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{0, 0}, {-1, 1}}));
    seen.clear();
    // A view far larger than the grid walks the grid's own tiles and finds the same.
    grid.ForTilesIn(-1e7, -1e7, 1e7, 1e7, [&](const auto& t) { seen.insert({t.key.x, t.key.y}); });
    EXPECT_EQ(seen.size(), 3u);

    // Take removes the tile from the grid and hands it to the caller; Restore moves it back with
    // its cells intact.
    auto taken = grid.Take({0, 0});
    ASSERT_TRUE(taken);
    EXPECT_EQ(grid.Find(5, 5), nullptr);
    grid.Restore(std::move(taken));
    EXPECT_EQ(*grid.Find(5, 5), 7);
}
