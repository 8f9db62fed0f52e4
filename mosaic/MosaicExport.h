#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CSideScanMosaic;
class CDepthGrid;

// The mosaic and the depth grid as GeoTIFF, through GDAL: tiled 256 x 256, deflate-compressed, the
// frame's CRS in the file, north up, the extent that of the cells that hold something. Each file is
// written beside its place under a temporary name and moved there whole, so that a failed export
// leaves nothing under the final name (and an earlier file there stays as it was).
namespace mosaicexport
{
// The 8-bit mosaic's nodata value: a cell that holds a sample of 0 is written as 1.
constexpr uint8_t MosaicNoData = 0;
// The depth grid's: a depth above the sea surface no sounding has.
constexpr float DepthNoData = -9999.0f;

struct Result
{
    bool written = false;
    std::string message; // why not, in words for the operator
    int width = 0, height = 0;
    double minEasting = 0, minNorthing = 0, maxEasting = 0, maxNorthing = 0;
};

// Tiles done so far and the total, now and then.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

// The mosaic's values, nodata where nothing fell.
Result WriteMosaic(CSideScanMosaic& mosaic, const std::string& path, const Progress& progress = {});
// Each cell's mean depth in metres, positive down, as float32; nodata where no sounding fell.
Result WriteDepth(CDepthGrid& grid, const std::string& path, const Progress& progress = {});
} // namespace mosaicexport
