/*
 * Reads one chart file through GDAL and turns it into frame metres: a picture becomes pixels, a
 * vector file becomes shapes with bounds. Read opens the dataset and sends it to ReadRaster or
 * ReadVector; both find a centre with CentreOf, let MakeFrame settle the zone, then reproject. One
 * Progress object goes along through the read, carrying the caller's callback and remembering a
 * refusal. The readers may leave the Chart half filled, and Read empties it again on failure, so a
 * caller gets a whole chart or just the path.
 */
#include "map/Chart.h"

#include "map/GdalSupport.h"
#include "map/SurveyFrame.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <memory>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

namespace
{
struct Closer
{
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, Closer>;

// Maps a step's own 0..1 onto its share of the whole: with from 0 and span 0.9, a half-done warp
// is told as 0.45. f is borrowed, so the callback must outlive this object.
struct Progress
{
    const std::function<bool(double)>* f;
    double from, span;
    bool cancelled = false;
    // False asks the step to stop. The flag is not cleared again, so Read can still tell a cancel
    // from a failure after the step has returned.
    bool Tell(double fraction)
    {
        if (!(*f)(from + span * std::clamp(fraction, 0.0, 1.0)))
            cancelled = true;
        return !cancelled;
    }
    static int CPL_STDCALL Gdal(double fraction, const char*, void* self)
    {
        return static_cast<Progress*>(self)->Tell(fraction) ? TRUE : FALSE;
    }
};

const QString Cancelled = QStringLiteral("Cancelled");

// The centre of the chart's own bounds in WGS 84, to choose a frame where none is yet.
bool CentreOf(const OGRSpatialReference& srs, double x, double y, double& lat, double& lon)
{
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // Keeps longitude in x and latitude in y; WGS 84's own axis order would hand them back
    // swapped. The callers set the same order on srs.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&srs, &wgs84));
    if (!ct || !ct->Transform(1, &x, &y))
        return false;
    lon = x;
    lat = y;
    // A transformation can report success and still give infinities or values off the globe, which
    // would pick a nonsense zone.
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90.0 && std::abs(lon) <= 180.0;
}

// Zone 0 lets ZoneFor choose from the centre, and that choice ends up in out.zone and out.north;
// another zone is used as given, however far from it the chart lies.
bool MakeFrame(Chart& out, int zone, bool north, double lat, double lon, CSurveyFrame& frame, QString& error)
{
    out.centreLatitude = lat;
    out.centreLongitude = lon;
    if (zone == 0 && !CSurveyFrame::ZoneFor(lat, lon, zone, north))
    {
        error =
            QStringLiteral("The chart lies where the map has no frame (beyond 80 degrees S or 84 degrees N)");
        return false;
    }
    if (!frame.Set(zone, north))
    {
        error = QStringLiteral("The map's frame cannot be made");
        return false;
    }
    out.zone = zone;
    out.north = north;
    return true;
}

// Warps the picture into an in-memory dataset, then packs that into out.pixels strip by strip. The
// warp takes the first nine tenths of the progress, the packing the rest.
bool ReadRaster(GDALDataset& src, int zone, bool north, Chart& out, QString& error, Progress& progress)
{
    const OGRSpatialReference* srs = src.GetSpatialRef();
    if (!srs && src.GetGCPCount() > 0)
        srs = src.GetGCPSpatialRef();
    double gt[6];
    if (!srs || (src.GetGeoTransform(gt) != CE_None && src.GetGCPCount() == 0))
    {
        error = QStringLiteral("The picture has no coordinate system or no place on the earth");
        return false;
    }
    double lat = 0, lon = 0;
    double cx = 0, cy = 0;
    if (src.GetGeoTransform(gt) == CE_None)
    {
        cx = gt[0] + gt[1] * src.GetRasterXSize() / 2.0 + gt[2] * src.GetRasterYSize() / 2.0;
        cy = gt[3] + gt[4] * src.GetRasterXSize() / 2.0 + gt[5] * src.GetRasterYSize() / 2.0;
    }
    else
    {
        // Without a geotransform the first control point serves as the centre, so the recorded
        // centre, and the zone when it is 0, come from that point.
        const GDAL_GCP* gcp = src.GetGCPs();
        cx = gcp[0].dfGCPX;
        cy = gcp[0].dfGCPY;
    }
    OGRSpatialReference source(*srs);
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!CentreOf(source, cx, cy, lat, lon))
    {
        error =
            QStringLiteral("The picture's coordinate system cannot be turned into latitude and longitude");
        return false;
    }
    CSurveyFrame frame;
    if (!MakeFrame(out, zone, north, lat, lon, frame, error))
        return false;
    const std::string wkt = frame.Wkt();

    // Where the picture lands in the frame, and at how many pixels.
    char** to = CSLSetNameValue(nullptr, "DST_SRS", wkt.c_str());
    void* transformer = GDALCreateGenImgProjTransformer2(GDALDataset::ToHandle(&src), nullptr, to);
    CSLDestroy(to);
    if (!transformer)
    {
        error = QStringLiteral("The picture cannot be reprojected into the map's frame");
        return false;
    }
    double outGt[6], extent[4];
    int w = 0, h = 0;
    // GDAL suggests the box and pixel count; the transformer serves this call alone and is
    // destroyed before the result is checked, so no return leaks it.
    const CPLErr suggested = GDALSuggestedWarpOutput2(GDALDataset::ToHandle(&src), GDALGenImgProjTransform,
                                                      transformer, outGt, &w, &h, extent, 0);
    GDALDestroyGenImgProjTransformer(transformer);
    if (suggested != CE_None || w <= 0 || h <= 0)
    {
        error = QStringLiteral("The picture cannot be reprojected into the map's frame");
        return false;
    }
    const double west = outGt[0], northEdge = outGt[3];
    const double east = west + outGt[1] * w, south = northEdge + outGt[5] * h;
    // Shrinks both sides by one factor and never enlarges: 8192 x 2048 gives scale 2 and so 4096 x
    // 1024. The floor of 1 keeps a very thin picture from losing its short side.
    const double scale = std::max(1.0, double(std::max(w, h)) / chartreader::MaxRasterSide);
    w = std::max(1, int(std::lround(w / scale)));
    h = std::max(1, int(std::lround(h / scale)));

    GDALRasterBand* first = src.GetRasterBand(1);
    // Palette values are indexes, so blending two neighbours would name an unrelated colour; such
    // pictures are warped with nearest instead of bilinear.
    const bool paletted = first && first->GetColorTable() != nullptr;
    // -te takes west, south, east, north. Passing both the box and the size fixes the result to w
    // x h, which the reading loops rely on, and -dstalpha appends a last band that marks where the
    // picture has data.
    const std::vector<std::string> args = {"-of",
                                           "MEM",
                                           "-t_srs",
                                           wkt,
                                           "-te",
                                           std::to_string(west),
                                           std::to_string(south),
                                           std::to_string(east),
                                           std::to_string(northEdge),
                                           "-ts",
                                           std::to_string(w),
                                           std::to_string(h),
                                           "-r",
                                           paletted ? "near" : "bilinear",
                                           "-dstalpha"};
    // argv points into the strings of args, so args must stay alive and unchanged until the
    // options are made; the list ends with a null pointer, as GDAL expects.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
    if (!options)
    {
        error = QStringLiteral("The picture cannot be reprojected into the map's frame");
        return false;
    }
    Progress warpProgress{progress.f, progress.from, progress.span * 0.9};
    GDALWarpAppOptionsSetProgress(options, &Progress::Gdal, &warpProgress);
    GDALDatasetH srcHandle = GDALDataset::ToHandle(&src);
    int usageError = 0;
    Dataset warped(GDALDataset::FromHandle(GDALWarp("", nullptr, 1, &srcHandle, options, &usageError)));
    GDALWarpAppOptionsFree(options);
    // The warp has a Progress of its own, so its cancel has to be copied to the caller's, the one
    // Read looks at.
    if (warpProgress.cancelled)
    {
        progress.cancelled = true;
        error = Cancelled;
        return false;
    }
    if (!warped)
    {
        error = QStringLiteral("The picture cannot be reprojected into the map's frame");
        return false;
    }

    const int bands = warped->GetRasterCount(); // the source's, then alpha
    const int colours = bands - 1;
    const GDALColorTable* table = paletted ? first->GetColorTable() : nullptr;
    const bool sourceAlpha = colours >= 4 && src.GetRasterBand(4)->GetColorInterpretation() == GCI_AlphaBand;
    // A single band of values other than bytes (a depth grid, say) is shown as greys over its range.
    double low = 0.0, high = 255.0;
    if (colours == 1 && !paletted && first->GetRasterDataType() != GDT_Byte)
    {
        // The range is measured exactly, on the warped pixels. A flat grid keeps 0..255, since low
        // equal to high would divide by zero below.
        double range[2] = {0.0, 0.0};
        if (warped->GetRasterBand(1)->ComputeRasterMinMax(FALSE, range) == CE_None && range[1] > range[0])
            low = range[0], high = range[1];
    }
    out.pixels.assign(size_t(w) * size_t(h), 0);
    // Strips of rows, so that a large picture needs no more than a strip's planes at once.
    constexpr int Strip = 256;
    std::vector<float> planes;
    for (int y0 = 0; y0 < h; y0 += Strip)
    {
        const int rows = std::min(Strip, h - y0);
        const size_t count = size_t(w) * size_t(rows);
        planes.assign(count * size_t(bands), 0.0f);
        for (int b = 1; b <= bands; ++b)
            if (warped->GetRasterBand(b)->RasterIO(GF_Read, 0, y0, w, rows,
                                                   planes.data() + count * size_t(b - 1), w, rows,
                                                   GDT_Float32, 0, 0, nullptr) != CE_None)
            {
                error = QStringLiteral("The picture cannot be read");
                return false;
            }
        // planes holds one band after another, band b here counting from 0: with 1000 pixels to a
        // strip, pixel 5 of band 2 is at 2005.
        auto plane = [&](int b, size_t k) { return double(planes[count * size_t(b) + k]); };
        for (size_t k = 0; k < count; ++k)
        {
            const double alpha = std::clamp(plane(bands - 1, k), 0.0, 255.0);
            // Written this way round to skip NaN too, which would slip past a test for alpha <= 0.
            if (!(alpha > 0.0))
                continue;
            int r = 0, g = 0, b = 0;
            double a = alpha / 255.0;
            if (table)
            {
                const GDALColorEntry* e = table->GetColorEntry(int(plane(0, k)));
                if (!e)
                    continue;
                r = e->c1, g = e->c2, b = e->c3;
                a *= e->c4 / 255.0;
            }
            else if (colours >= 3)
            {
                r = int(std::clamp(plane(0, k), 0.0, 255.0));
                g = int(std::clamp(plane(1, k), 0.0, 255.0));
                b = int(std::clamp(plane(2, k), 0.0, 255.0));
                if (sourceAlpha)
                    a *= std::clamp(plane(3, k), 0.0, 255.0) / 255.0;
            }
            else
            {
                const double v = plane(0, k);
                // Scales the value over low..high: a grid from -50 to -10 turns -20 into 30 / 40 *
                // 255 = 191. Values that are not finite become black, as converting them to int
                // has no defined result.
                r = g = b =
                    std::isfinite(v) ? int(std::clamp((v - low) / (high - low) * 255.0, 0.0, 255.0)) : 0;
            }
            const auto A = uint32_t(std::lround(a * 255.0));
            // Colour is multiplied by alpha before packing: red 200 at alpha 128 gives a = 0.502
            // and is stored as 100, with A = 128.
            out.pixels[size_t(y0) * size_t(w) + k] = (A << 24) | (uint32_t(std::lround(r * a)) << 16) |
                                                     (uint32_t(std::lround(g * a)) << 8) |
                                                     uint32_t(std::lround(b * a));
        }
        if (!progress.Tell(0.9 + 0.1 * double(y0 + rows) / h))
        {
            error = Cancelled;
            return false;
        }
    }
    out.width = w;
    out.height = h;
    out.minE = west;
    out.maxE = east;
    out.minN = south;
    out.maxN = northEdge;
    return progress.Tell(1.0);
}

constexpr size_t PointsPerShape = 4096;

// Adds a geometry's parts as shapes; false once past the bound on points.
bool AddGeometry(const OGRGeometry* g, std::vector<ChartShape>& shapes, size_t& vertices, size_t maxVertices)
{
    if (!g || g->IsEmpty())
        return true;
    // Starts count points, not doubles: a ring of 5 and a hole of 4 give 0, 5 and, from finish, 9.
    // Points that are not finite are dropped but still counted in vertices.
    auto addPart = [&](ChartShape& s, const OGRSimpleCurve* c)
    {
        s.starts.push_back(uint32_t(s.xy.size() / 2));
        for (int i = 0; i < c->getNumPoints(); ++i)
        {
            const double x = c->getX(i), y = c->getY(i);
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            s.xy.push_back(x);
            s.xy.push_back(y);
        }
        vertices += size_t(c->getNumPoints());
    };
    auto finish = [&](ChartShape& s)
    {
        // The closing entry gives the last part its end. A shape left with no points is dropped
        // here, before its bounds would be read from an empty xy.
        s.starts.push_back(uint32_t(s.xy.size() / 2));
        if (s.xy.empty())
            return;
        s.minE = s.maxE = s.xy[0];
        s.minN = s.maxN = s.xy[1];
        for (size_t k = 0; k < s.xy.size(); k += 2)
        {
            s.minE = std::min(s.minE, s.xy[k]);
            s.maxE = std::max(s.maxE, s.xy[k]);
            s.minN = std::min(s.minN, s.xy[k + 1]);
            s.maxN = std::max(s.maxN, s.xy[k + 1]);
        }
        shapes.push_back(std::move(s));
    };
    switch (wkbFlatten(g->getGeometryType()))
    {
    case wkbPoint:
    {
        // Points gather into shapes of up to PointsPerShape, each with its bounds: a chart of a
        // million soundings is a few hundred shapes, not a million.
        const OGRPoint* p = g->toPoint();
        const double x = p->getX(), y = p->getY();
        ++vertices;
        if (!std::isfinite(x) || !std::isfinite(y))
            break;
        if (shapes.empty() || shapes.back().kind != ChartShape::Point ||
            shapes.back().xy.size() >= 2 * PointsPerShape)
        {
            ChartShape s;
            s.kind = ChartShape::Point;
            s.minE = s.maxE = x;
            s.minN = s.maxN = y;
            s.starts = {0, 0};
            shapes.push_back(std::move(s));
        }
        ChartShape& s = shapes.back();
        s.xy.push_back(x);
        s.xy.push_back(y);
        // The shape has one part, so its closing entry moves with each point added.
        s.starts[1] = uint32_t(s.xy.size() / 2);
        s.minE = std::min(s.minE, x), s.maxE = std::max(s.maxE, x);
        s.minN = std::min(s.minN, y), s.maxN = std::max(s.maxN, y);
        break;
    }
    case wkbLineString:
    case wkbLinearRing:
    case wkbCircularString:
    {
        ChartShape s;
        s.kind = ChartShape::Line;
        addPart(s, g->toSimpleCurve());
        finish(s);
        break;
    }
    case wkbPolygon:
    {
        ChartShape s;
        s.kind = ChartShape::Area;
        for (const OGRLinearRing* ring : *g->toPolygon())
            addPart(s, ring);
        finish(s);
        break;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
        for (const OGRGeometry* part : *g->toGeometryCollection())
            if (!AddGeometry(part, shapes, vertices, maxVertices))
                return false;
        break;
    default:
    {
        // Curves and surfaces of other kinds, as OGR makes them linear.
        std::unique_ptr<OGRGeometry> linear(g->getLinearGeometry());
        // Recurses only when the type has changed; a geometry that stays as it was would otherwise
        // come back here forever.
        if (linear && wkbFlatten(linear->getGeometryType()) != wkbFlatten(g->getGeometryType()))
            return AddGeometry(linear.get(), shapes, vertices, maxVertices);
        break;
    }
    }
    return vertices <= maxVertices;
}

// Goes over the layers twice: first to place the chart and count its features, then to transform
// the shapes into the frame. Layers may differ in coordinate system, so each gets its own
// transformation.
bool ReadVector(GDALDataset& src, int zone, bool north, Chart& out, QString& error, Progress& progress,
                size_t maxVertices)
{
    // The first layer with a coordinate system and something in it places the chart.
    const OGRSpatialReference* placing = nullptr;
    double cx = 0, cy = 0;
    GIntBig total = 0;
    for (OGRLayer* layer : src.GetLayers())
    {
        // A driver may answer -1 when the count would be costly; that adds nothing to the total,
        // which serves progress alone.
        const GIntBig n = layer->GetFeatureCount(FALSE);
        total += std::max<GIntBig>(n, 0);
        OGREnvelope env;
        if (!placing && layer->GetSpatialRef() && layer->GetExtent(&env, TRUE) == OGRERR_NONE)
        {
            placing = layer->GetSpatialRef();
            cx = (env.MinX + env.MaxX) / 2.0;
            cy = (env.MinY + env.MaxY) / 2.0;
        }
    }
    if (!placing)
    {
        error = QStringLiteral("The chart has no coordinate system or no shapes");
        return false;
    }
    OGRSpatialReference placeSrs(*placing);
    placeSrs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    double lat = 0, lon = 0;
    if (!CentreOf(placeSrs, cx, cy, lat, lon))
    {
        error = QStringLiteral("The chart's coordinate system cannot be turned into latitude and longitude");
        return false;
    }
    CSurveyFrame frame;
    if (!MakeFrame(out, zone, north, lat, lon, frame, error))
        return false;
    OGRSpatialReference target;
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (target.importFromWkt(frame.Wkt().c_str()) != OGRERR_NONE)
    {
        error = QStringLiteral("The map's frame cannot be made");
        return false;
    }
    GIntBig done = 0;
    bool first = true;
    for (OGRLayer* layer : src.GetLayers())
    {
        const OGRSpatialReference* srs = layer->GetSpatialRef();
        if (!srs)
            continue; // a table without shapes (an S-57 cell's metadata, say)
        OGRSpatialReference from(*srs);
        from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&from, &target));
        if (!ct)
        {
            error = QStringLiteral("The chart's coordinate system cannot be turned into the map's frame");
            return false;
        }
        layer->ResetReading();
        for (auto& feature : *layer)
        {
            // Asks at features 1024, 2048 and so on. With no total known it tells a steady 0.5,
            // and an estimate that proves too low is held at 1 by Tell.
            if ((++done & 1023) == 0 && !progress.Tell(total > 0 ? double(done) / double(total) : 0.5))
            {
                error = Cancelled;
                return false;
            }
            OGRGeometry* g = feature->GetGeometryRef();
            if (!g)
                continue;
            if (g->transform(ct.get()) != OGRERR_NONE)
                continue; // a shape outside what the frame can hold
            // out.vertices runs on across features and layers, so the bound is on the chart as a
            // whole.
            if (!AddGeometry(g, out.shapes, out.vertices, maxVertices))
            {
                error = QStringLiteral("The chart has more than %1 points: clip or simplify it first")
                            .arg(maxVertices);
                out.shapes.clear();
                return false;
            }
        }
    }
    for (const ChartShape& s : out.shapes)
    {
        if (s.xy.empty())
            continue;
        // The first shape sets the bounds outright; starting from the zeros in Chart would stretch
        // them to the frame's origin.
        if (first)
        {
            out.minE = s.minE, out.maxE = s.maxE, out.minN = s.minN, out.maxN = s.maxN;
            first = false;
        }
        out.minE = std::min(out.minE, s.minE);
        out.maxE = std::max(out.maxE, s.maxE);
        out.minN = std::min(out.minN, s.minN);
        out.maxN = std::max(out.maxN, s.maxN);
    }
    if (first)
    {
        error = QStringLiteral("The chart has no shapes the map can place");
        return false;
    }
    return progress.Tell(1.0);
}
} // namespace

namespace chartreader
{
bool Read(const QString& path, int zone, bool north, Chart& out, QString& error,
          const std::function<bool(double)>& progress, size_t maxVertices)
{
    gdalsupport::Init();
    // Set up before the file is opened and kept to the end, because its message is the fallback
    // both for a failed open and for a reader that gave no reason.
    gdalsupport::CErrorTrap trap;
    // Cleared first, since AddGeometry appends to out.shapes and adds to out.vertices, and a
    // reused Chart would keep the old ones.
    out = Chart{};
    out.path = path;
    error.clear();
    if (!QFileInfo(path).isFile())
    {
        error = QStringLiteral("No such file");
        return false;
    }
    Dataset src(GDALDataset::Open(QFile::encodeName(path).constData(),
                                  GDAL_OF_RASTER | GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr,
                                  nullptr));
    if (!src)
    {
        error = trap.Message().isEmpty() ? QStringLiteral("GDAL cannot read this file") : trap.Message();
        return false;
    }
    Progress p{&progress, 0.0, 1.0};
    // Raster bands win: a file with both kinds is read as a picture and its vector layers are left
    // out.
    const bool ok = src->GetRasterCount() > 0 ? ReadRaster(*src, zone, north, out, error, p)
                                              : ReadVector(*src, zone, north, out, error, p, maxVertices);
    // Covers the last Tell of a reader, which returns false without a text, and replaces whatever
    // message a cancelled step left.
    if (!ok && p.cancelled)
        error = Cancelled;
    if (!ok)
    {
        const QString where = out.path;
        out = Chart{};
        out.path = where;
        if (error.isEmpty())
            error = trap.Message().isEmpty() ? QStringLiteral("GDAL cannot read this file") : trap.Message();
    }
    return ok;
}
} // namespace chartreader
