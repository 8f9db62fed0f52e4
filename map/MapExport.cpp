/*
 * Writes the survey track and the sonar coverage as GeoJSON. Both exports set an error trap, open
 * a temporary file through GeoJsonOut, add features and call Finish, which closes the file and
 * renames it over the target. The track becomes one line for each run of fixes with the same
 * segment number. The coverage is painted into an in-memory raster for each sonar, traced into
 * polygons, simplified in frame metres and only then transformed to longitude and latitude. An
 * early return leaves the target untouched, because the destructor of GeoJsonOut deletes the
 * unfinished temporary file.
 */
#include "map/MapExport.h"

#include "map/GdalSupport.h"
#include "map/SurveyMap.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <memory>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <string>
#include <vector>

namespace
{
// A raster of more cells than this is traced at a coarser step (each pixel the union of a block).
constexpr double MaxTraceCells = 64.0 * 1024 * 1024;

struct DatasetCloser
{
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

OGRSpatialReference Wgs84()
{
    OGRSpatialReference srs;
    srs.SetWellKnownGeogCS("WGS84");
    // Longitude comes first, as the points are added below; by default GDAL 3 would take WGS 84 as
    // latitude first.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// A GeoJSON file at a temporary name beside path, with one layer of WGS 84.
struct GeoJsonOut
{
    QString temporary;
    Dataset dataset;
    OGRLayer* layer = nullptr;
    OGRSpatialReference srs = Wgs84();

    bool Open(const QString& path, const char* layerName, OGRwkbGeometryType type, QString& error)
    {
        gdalsupport::Init();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GeoJSON");
        if (!driver)
        {
            error = QStringLiteral("GDAL has no GeoJSON driver");
            return false;
        }
        const QFileInfo info(path);
        // The temporary file sits in the target's own directory so that the final rename stays on
        // one file system. For track.geojson it is .track.geojson.part.
        temporary = info.absolutePath() + "/." + info.fileName() + ".part";
        // A leftover from an interrupted export has to go first, as the GeoJSON driver does not
        // overwrite an existing file.
        QFile::remove(temporary);
        dataset.reset(
            driver->Create(QFile::encodeName(temporary).constData(), 0, 0, 0, GDT_Unknown, nullptr));
        // Here error stays empty, so the caller's Why falls back on the message GDAL left in the
        // trap.
        if (!dataset)
            return false;
        char** options = nullptr;
        options = CSLSetNameValue(options, "RFC7946", "YES");
        layer = dataset->CreateLayer(layerName, &srs, type, options);
        CSLDestroy(options);
        return layer != nullptr;
    }
    bool AddField(const char* name, OGRFieldType type, OGRFieldSubType subtype = OFSTNone)
    {
        OGRFieldDefn field(name, type);
        field.SetSubType(subtype);
        return layer->CreateField(&field) == OGRERR_NONE;
    }
    bool Finish(const QString& path, const gdalsupport::CErrorTrap& trap, QString& error)
    {
        // The driver writes the last of the file as it closes; a failure there is reported to the trap.
        dataset.reset();
        // The trap covers the whole export, so a failure GDAL reported at any earlier step also
        // discards the file, even if the call itself seemed to succeed.
        if (trap.Failed())
        {
            QFile::remove(temporary);
            return false;
        }
        return gdalsupport::MoveWhole(temporary, path, error);
    }
    ~GeoJsonOut()
    {
        // A dataset still open means Finish was not reached. It is closed before the removal,
        // since closing still writes to the file.
        if (dataset)
        {
            dataset.reset();
            QFile::remove(temporary);
        }
    }
};

// Picks the most specific reason: an error already set here, then GDAL's last failure, then the
// fallback.
QString Why(const gdalsupport::CErrorTrap& trap, const QString& error, const char* fallback)
{
    if (!error.isEmpty())
        return error;
    return trap.Message().isEmpty() ? QString::fromUtf8(fallback) : trap.Message();
}
} // namespace

namespace mapexport
{
QString TimeText(double seconds)
{
    // Rounded to the nearest millisecond rather than cut off: 0.5 gives 1970-01-01T00:00:00.500Z.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

bool WriteTrack(const CSurveyMap& map, const QString& path, QString& error)
{
    return WriteTrack(map.Track(), map.Frame(), path, error);
}

bool WriteTrack(const CSurveyTrack& track, const CSurveyFrame& frame, const QString& path, QString& error)
{
    // Declared before the output so that it is destroyed after it: errors from closing an
    // abandoned file are still caught.
    gdalsupport::CErrorTrap trap;
    error.clear();
    GeoJsonOut out;
    if (!out.Open(path, "track", wkbLineString, error) || !out.AddField("segment", OFTInteger) ||
        !out.AddField("start", OFTString) || !out.AddField("end", OFTString) ||
        !out.AddField("times", OFTString, OFSTJSON))
    {
        error = Why(trap, error, "the file cannot be made");
        return false;
    }
    size_t first = 0;
    while (first < track.Count())
    {
        // first and last are both inclusive. Segment numbers 1, 1, 2 give the runs 0 to 1 and 2 to
        // 2.
        size_t last = first;
        while (last + 1 < track.Count() && track.At(last + 1).segment == track.At(first).segment)
            ++last;
        OGRLineString line;
        // The times as a JSON array the writer copies as it stands: a string-list field is copied by OGR
        // one string at a time, counting the list at each, and a day of fixes took minutes.
        std::string times = "[";
        std::string firstTime, lastTime;
        for (size_t i = first; i <= last; ++i)
        {
            const CSurveyTrack::Point& p = track.At(i);
            double lat = 0, lon = 0;
            // A fix that cannot be converted is left out of both the line and the times, which
            // keeps one time for each vertex.
            if (!frame.Inverse(track.OriginE() + p.x, track.OriginN() + p.y, lat, lon))
                continue;
            line.addPoint(lon, lat);
            lastTime = TimeText(p.time).toStdString();
            if (firstTime.empty())
                firstTime = lastTime;
            // A length of 1 means only the opening bracket is there, so the first time gets no
            // comma. The times hold no quotes or backslashes and need no escaping.
            times += (times.size() > 1 ? ",\"" : "\"") + lastTime + "\"";
        }
        if (line.getNumPoints() > 0)
        {
            OGRFeature feature(out.layer->GetLayerDefn());
            feature.SetField("segment", int(track.At(first).segment));
            times += "]";
            feature.SetField("start", firstTime.c_str());
            feature.SetField("end", lastTime.c_str());
            feature.SetField("times", times.c_str());
            feature.SetGeometry(&line);
            if (out.layer->CreateFeature(&feature) != OGRERR_NONE)
            {
                error = Why(trap, error, "a feature cannot be written");
                return false;
            }
        }
        first = last + 1;
    }
    if (!out.Finish(path, trap, error))
    {
        error = Why(trap, error, "the file cannot be written");
        return false;
    }
    return true;
}

bool WriteCoverage(const CSurveyMap& map, const QString& path, QString& error)
{
    gdalsupport::CErrorTrap trap;
    error.clear();
    GeoJsonOut out;
    if (!out.Open(path, "coverage", wkbPolygon, error) || !out.AddField("sonar", OFTString))
    {
        error = Why(trap, error, "the file cannot be made");
        return false;
    }
    const auto& grid = map.Coverage().Grid();
    constexpr int Side = CTileGrid<CoverageCell>::Side;
    // The bounds start inverted so that the first tile sets all four; they are used only when
    // there is at least one tile.
    int64_t tx0 = INT64_MAX, ty0 = INT64_MAX, tx1 = INT64_MIN, ty1 = INT64_MIN;
    grid.ForEachTile(
        [&](const CTileGrid<CoverageCell>::Tile& t)
        {
            tx0 = std::min<int64_t>(tx0, t.key.x);
            tx1 = std::max<int64_t>(tx1, t.key.x);
            ty0 = std::min<int64_t>(ty0, t.key.y);
            ty1 = std::max<int64_t>(ty1, t.key.y);
        });
    // Without tiles or a frame, the export still finishes and writes a layer with no features.
    if (grid.TileCount() > 0 && map.Frame().IsSet())
    {
        // Computed in double because widely scattered tiles can span a huge box. Four times
        // MaxTraceCells gives a step of 2, as the step divides both width and height.
        const double cells = double(tx1 - tx0 + 1) * Side * double(ty1 - ty0 + 1) * Side;
        const int step = int(std::max(1.0, std::ceil(std::sqrt(cells / MaxTraceCells))));
        // The extra pixel takes the remainder when the step does not divide the size: 1000 cells
        // at step 3 need column 333, so the width is 334.
        const int width = int((tx1 - tx0 + 1) * Side / step + 1),
                  height = int((ty1 - ty0 + 1) * Side / step + 1);
        const double cell = grid.CellSize();
        const double west = double(tx0 * Side) * cell, north = double((ty1 + 1) * Side) * cell;

        GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
        GDALDriver* memVector = GetGDALDriverManager()->GetDriverByName("Memory");
        if (!mem || !memVector)
        {
            error = QStringLiteral("GDAL has no memory driver");
            return false;
        }
        OGRSpatialReference frame;
        frame.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (frame.importFromWkt(map.Frame().Wkt().c_str()) != OGRERR_NONE)
        {
            error = QStringLiteral("the map's frame has no coordinate system");
            return false;
        }
        std::unique_ptr<OGRCoordinateTransformation> toWgs84(
            OGRCreateCoordinateTransformation(&frame, &out.srs));
        if (!toWgs84)
        {
            error = Why(trap, error, "no transformation to WGS 84");
            return false;
        }
        // Each sonar gets its own raster and polygon layer, so areas seen by both appear once
        // under each name.
        for (int sonar = 0; sonar < 2; ++sonar)
        {
            Dataset raster(mem->Create("", width, height, 1, GDT_Byte, nullptr));
            Dataset traced(memVector->Create("", 0, 0, 0, GDT_Unknown, nullptr));
            if (!raster || !traced)
            {
                error = Why(trap, error, "no memory for the outline");
                return false;
            }
            // The origin is the north-west corner of the raster, and the negative height makes
            // rows run south.
            double transform[6] = {west, cell * step, 0.0, north, 0.0, -cell * step};
            raster->SetGeoTransform(transform);
            std::vector<unsigned char> pixels(size_t(width) * size_t(height), 0);
            bool any = false;
            grid.ForEachTile(
                [&](const CTileGrid<CoverageCell>::Tile& t)
                {
                    for (int row = 0; row < Side; ++row)
                        for (int col = 0; col < Side; ++col)
                        {
                            if (t.At(col, row).count[sonar] == 0)
                                continue;
                            const int64_t i = (int64_t(t.key.x) - tx0) * Side + col;
                            // Tile rows count northwards but raster rows southwards, so both the
                            // tile order and the row within it are flipped: the top row of the
                            // northernmost tile becomes row 0.
                            const int64_t j = (ty1 - int64_t(t.key.y)) * Side + (Side - 1 - row);
                            // One seen cell is enough to set its pixel. At step 2, columns 4 and 5
                            // share pixel 2, so gaps smaller than a block may close.
                            pixels[size_t(j / step) * size_t(width) + size_t(i / step)] = 1;
                            any = true;
                        }
                });
            if (!any)
                continue;
            GDALRasterBand* band = raster->GetRasterBand(1);
            if (band->RasterIO(GF_Write, 0, 0, width, height, pixels.data(), width, height, GDT_Byte, 0, 0,
                               nullptr) != CE_None)
            {
                error = Why(trap, error, "the outline cannot be traced");
                return false;
            }
            OGRLayer* polygons = traced->CreateLayer("cells", &frame, wkbPolygon, nullptr);
            OGRFieldDefn value("value", OFTInteger);
            // The band serves as its own mask, so zero pixels are not traced and unseen gaps
            // inside an area become holes. Field 0 receives the pixel value. Cells that touch only
            // at a corner are not joined.
            if (!polygons || polygons->CreateField(&value) != OGRERR_NONE ||
                GDALPolygonize(band, band, OGRLayer::ToHandle(polygons), 0, nullptr, nullptr, nullptr) !=
                    CE_None)
            {
                error = Why(trap, error, "the outline cannot be traced");
                return false;
            }
            polygons->ResetReading();
            for (auto& feature : *polygons)
            {
                OGRGeometry* g = feature->GetGeometryRef();
                if (!g)
                    continue;
                // The feature owns its geometry, so a copy is changed. Simplifying must come
                // before the transformation, because the tolerance is in metres: 1 m for 1 m cells
                // at step 2. Without GEOS, or if simplifying yields nothing, the stepped outline
                // is kept.
                std::unique_ptr<OGRGeometry> shape(g->clone());
                // The cells' stair steps, smoothed to within half a cell.
                if (OGRGeometryFactory::haveGEOS())
                    if (OGRGeometry* simple = shape->SimplifyPreserveTopology(cell * step * 0.5))
                        shape.reset(simple);
                if (shape->transform(toWgs84.get()) != OGRERR_NONE)
                    continue;
                OGRFeature f(out.layer->GetLayerDefn());
                f.SetField("sonar", sonar == 0 ? "HF" : "LF");
                f.SetGeometry(shape.get());
                if (out.layer->CreateFeature(&f) != OGRERR_NONE)
                {
                    error = Why(trap, error, "a feature cannot be written");
                    return false;
                }
            }
        }
    }
    // Success is known only after this call, since closing the dataset can still fail.
    if (!out.Finish(path, trap, error))
    {
        error = Why(trap, error, "the file cannot be written");
        return false;
    }
    return true;
}
} // namespace mapexport
