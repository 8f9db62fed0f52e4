/*
 * Turns a grid of cells into a one-band GeoTIFF. WriteMosaic and WriteDepth supply the grid, the
 * pixel type, the nodata value and two small functions, one that tells whether a cell holds
 * anything and one that makes its pixel; Write does the rest. It goes through the tiles twice,
 * first for the extent of the filled cells, then to write them, with GDAL's block cache held small
 * meanwhile. The picture grows under a temporary name and takes the final one only after it has
 * been closed without an error.
 */
#include "mosaic/MosaicExport.h"

#include "map/GdalSupport.h"
#include "mosaic/DepthGrid.h"
#include "mosaic/SideScanMosaic.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// GDAL keeps written blocks in its cache until it must let them go; by default up to 5 % of the machine's
// memory. An export writes each block about once, north to south, so three rows of blocks are all it
// needs: while it writes, the cache holds no more, and memory does not grow with the picture.
class CCacheForRows
{
public:
    CCacheForRows(int64_t width, size_t pixelBytes) : m_before(GDALGetCacheMax64())
    {
        // Blocks across, rounded up, times three rows of them: a float picture 10000 cells wide
        // has 40 blocks across and gets 30 MiB. Narrow pictures get 16 MiB, and the limit is never
        // raised above what it was.
        const int64_t rows = 3 * ((width + 255) / 256) * 256 * 256 * int64_t(pixelBytes);
        GDALSetCacheMax64(std::min(m_before, std::max<int64_t>(rows, 16ll << 20)));
    }
    // The limit holds for the whole process, so it has to be put back on every way out of an
    // export.
    ~CCacheForRows() { GDALSetCacheMax64(m_before); }
    CCacheForRows(const CCacheForRows&) = delete;
    CCacheForRows& operator=(const CCacheForRows&) = delete;

private:
    int64_t m_before;
};

// A name beside path that no one else writes.
std::string TemporaryBeside(const std::string& path)
{
    const fs::path p(path);
    std::random_device rd;
    char tag[40];
    std::snprintf(tag, sizeof tag, ".part-%d-%08x", int(::getpid()), unsigned(rd()));
    // In the same folder, and so on the same file system: rename cannot move a file from one to
    // another.
    return (p.parent_path() / ("." + p.filename().string() + tag)).string();
}

// type must be GDAL's name for what pixel returns, since GDAL reads the buffer as raw memory of
// that type.
template <class Cell, class Has, class Pixel>
mosaicexport::Result Write(CSpillingGrid<Cell>& grid, const CSurveyFrame& frame, const std::string& path,
                           GDALDataType type, double noData, const Has& has, const Pixel& pixel,
                           const mosaicexport::Progress& progress)
{
    using Grid = CSpillingGrid<Cell>;
    using Pix = decltype(pixel(Cell{}));
    constexpr int Side = Grid::Side;
    mosaicexport::Result r;
    std::vector<typename Grid::Key> keys = grid.Keys();
    // North to south, west to east, as the file runs: each block of the file is done within two rows of
    // tiles, so none leaves the cache half written.
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.y != b.y ? a.y > b.y : a.x < b.x; });
    if (keys.empty() || !frame.IsSet())
    {
        r.message = "nothing to export yet";
        return r;
    }
    const fs::path target(path);
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(folder, ec))
    {
        r.message = "no folder " + folder.string();
        return r;
    }
    if (::access(folder.c_str(), W_OK) != 0)
    {
        r.message = "cannot write in " + folder.string() + ": " + std::strerror(errno);
        return r;
    }
    // Both passes count a tile before they know whether Read gave one, so a finished export ends
    // with done equal to total.
    const uint64_t total = 2 * keys.size();
    uint64_t done = 0;

    // The cells that hold something.
    typename Grid::Tile scratch;
    int64_t i0 = INT64_MAX, i1 = INT64_MIN, j0 = INT64_MAX, j1 = INT64_MIN;
    for (const auto& k : keys)
    {
        const typename Grid::Tile* t = grid.Read(k, scratch);
        if (progress)
            progress(++done, total);
        if (!t)
            continue;
        for (int row = 0; row < Side; ++row)
            for (int col = 0; col < Side; ++col)
                if (has(t->At(col, row)))
                {
                    // Cell numbers across the whole frame, widened before the multiplication so
                    // that far tiles cannot overflow. Tile -1 covers -Side to -1 and meets tile 0
                    // without a gap.
                    const int64_t i = int64_t(k.x) * Side + col, j = int64_t(k.y) * Side + row;
                    i0 = std::min(i0, i);
                    i1 = std::max(i1, i);
                    j0 = std::min(j0, j);
                    j1 = std::max(j1, j);
                }
    }
    // Still the starting values: there were tiles, but no filled cell in them.
    if (i0 > i1)
    {
        r.message = "nothing to export yet";
        return r;
    }
    const int64_t width = i1 - i0 + 1, height = j1 - j0 + 1;
    if (width > INT32_MAX || height > INT32_MAX)
    {
        r.message = "the picture is too large for one file";
        return r;
    }
    const double cell = grid.CellSize();

    gdalsupport::Init();
    const gdalsupport::CErrorTrap errors;
    const CCacheForRows cache(width, sizeof(Pix));
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (!driver)
    {
        r.message = "GDAL has no GeoTIFF driver";
        return r;
    }
    const std::string part = TemporaryBeside(path);
    char** options = nullptr;
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", "256");
    options = CSLSetNameValue(options, "BLOCKYSIZE", "256");
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    options = CSLSetNameValue(options, "PREDICTOR", type == GDT_Float32 ? "3" : "2");
    // A classic TIFF ends at 4 GB and the compressed size is not known beforehand, so GDAL is left
    // to choose BigTIFF where the picture might pass that.
    options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
    GDALDatasetH ds = GDALCreate(driver, part.c_str(), int(width), int(height), 1, type, options);
    CSLDestroy(options);
    bool ok = ds != nullptr;
    if (ok)
    {
        // The origin is the outer corner of the north-west cell, hence j1 + 1, and northing falls
        // with each row. With 0.5 m cells, i0 = 200 and j1 = 399 it lies at 100 m east, 200 m
        // north.
        double transform[6] = {double(i0) * cell, cell, 0.0, double(j1 + 1) * cell, 0.0, -cell};
        ok = GDALSetGeoTransform(ds, transform) == CE_None &&
             GDALSetProjection(ds, frame.Wkt().c_str()) == CE_None;
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        ok = ok && band && GDALSetRasterNoDataValue(band, noData) == CE_None;
        // Blocks no tile covers are filled with nodata as the file is closed.
        std::vector<Pix> buffer(size_t(Side) * Side);
        for (const auto& k : keys)
        {
            if (!ok)
                break;
            const typename Grid::Tile* t = grid.Read(k, scratch);
            if (progress)
                progress(++done, total);
            if (!t)
                continue;
            const int64_t ti = int64_t(k.x) * Side, tj = int64_t(k.y) * Side;
            // Only the part of the tile within the extent; a tile of empty cells can lie wholly
            // outside and is passed over.
            const int64_t c0 = std::max(ti, i0), c1 = std::min(ti + Side - 1, i1);
            const int64_t r0 = std::max(tj, j0), r1 = std::min(tj + Side - 1, j1);
            if (c0 > c1 || r0 > r1)
                continue;
            const int cols = int(c1 - c0 + 1), rows = int(r1 - r0 + 1);
            // North first, as the file runs.
            for (int y = 0; y < rows; ++y)
            {
                const int row = int(r1 - y - tj);
                for (int x = 0; x < cols; ++x)
                {
                    const Cell& c = t->At(int(c0 - ti) + x, row);
                    buffer[size_t(y) * Side + size_t(x)] = has(c) ? pixel(c) : Pix(noData);
                }
            }
            // The file's row 0 is cell row j1, so the tile's north edge goes to j1 - r1. Rows in
            // the buffer stand Side pixels apart even when fewer columns are written, which the
            // line spacing tells GDAL.
            ok = GDALRasterIOEx(band, GF_Write, int(c0 - i0), int(j1 - r1), cols, rows, buffer.data(), cols,
                                rows, type, sizeof(Pix), Side * sizeof(Pix), nullptr) == CE_None;
        }
        if (ok)
            GDALFlushCache(ds);
        GDALClose(ds);
    }
    // Compressed blocks may reach the disk only in the flush or the close, whose failures show in
    // the error trap and not in ok. The test therefore stands after GDALClose and before the
    // rename.
    ok = ok && !errors.Failed();
    if (ok && std::rename(part.c_str(), path.c_str()) != 0)
    {
        ok = false;
        r.message = "cannot move the file to " + path + ": " + std::strerror(errno);
    }
    if (!ok)
    {
        ::unlink(part.c_str());
        // A failed rename has already left its own message.
        if (r.message.empty())
            r.message = "cannot write " + path +
                        (errors.Message().isEmpty() ? "" : ": " + errors.Message().toStdString());
        return r;
    }
    r.written = true;
    r.width = int(width);
    r.height = int(height);
    // Outer edges of the outermost cells, not their centres, hence the + 1 on the east and north
    // sides.
    r.minEasting = double(i0) * cell;
    r.maxEasting = double(i1 + 1) * cell;
    r.minNorthing = double(j0) * cell;
    r.maxNorthing = double(j1 + 1) * cell;
    return r;
}
} // namespace

namespace mosaicexport
{
Result WriteMosaic(CSideScanMosaic& mosaic, const std::string& path, const Progress& progress)
{
    return Write(
        mosaic.Cells(), mosaic.Frame(), path, GDT_Byte, MosaicNoData,
        [](const MosaicCell& c) { return c.rank != 0; },
        [](const MosaicCell& c) { return uint8_t(std::max<uint8_t>(c.value, 1)); }, progress);
}

Result WriteDepth(CDepthGrid& grid, const std::string& path, const Progress& progress)
{
    return Write(
        grid.Cells(), grid.Frame(), path, GDT_Float32, DepthNoData,
        [](const DepthCell& c) { return c.count != 0; }, [](const DepthCell& c) { return c.mean; }, progress);
}
} // namespace mosaicexport
