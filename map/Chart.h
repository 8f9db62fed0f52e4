#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class CSurveyFrame;

// A background chart, reprojected into the survey's frame: a picture (any raster GDAL opens) or
// shapes (any vector OGR opens). Coordinates are frame metres.
struct ChartShape
{
    enum Kind : uint8_t
    {
        Point,
        Line,
        Area
    };
    Kind kind = Line;
    // Rings (or parts) of points: part k is xy[2 * starts[k] .. 2 * starts[k + 1]). A Point shape holds
    // many points in its one part, each drawn alone.
    std::vector<double> xy;
    std::vector<uint32_t> starts;
    double minE = 0, minN = 0, maxE = 0, maxN = 0;
};

struct Chart
{
    QString path;
    int zone = 0; // the frame it was reprojected into
    bool north = true;
    double centreLatitude = 0.0, centreLongitude = 0.0; // degrees, where the chart lies
    double minE = 0, minN = 0, maxE = 0, maxN = 0;
    // A raster: width x height pixels of 0xAARRGGBB (premultiplied), north-up in the frame, covering
    // the bounds above; empty for a vector chart.
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<ChartShape> shapes;
    size_t vertices = 0;
    bool IsRaster() const { return width > 0; }
};

// Reads charts through GDAL/OGR; one reader's work runs on one thread (a worker's), a frame of its own.
namespace chartreader
{
// A raster is warped to at most this many pixels on its longer side.
constexpr int MaxRasterSide = 4096;
// A vector chart with more points than this is refused: drawn, it would hold the screen up.
constexpr size_t MaxVertices = 5000000;

// progress(fraction 0..1) is called now and then; returning false cancels. The frame to reproject
// into is zone/north; zone 0: the zone of the chart's centre. False with why in error.
bool Read(const QString& path, int zone, bool north, Chart& out, QString& error,
          const std::function<bool(double)>& progress, size_t maxVertices = MaxVertices);
} // namespace chartreader
