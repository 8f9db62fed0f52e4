/*
 * Writes small chart files with GDAL, reads them back through chartreader::Read or CChartLoader,
 * and checks that pictures, polygons and points land at the right eastings and northings.
 * CSurveyFrame supplies the expected positions, so a chart is compared with the frame it is meant
 * to lie in. The reader tests call Read directly on the test's thread; the loader tests start a
 * load, wait until Busy() turns false and then look at the recorded signals. The files go into the
 * test environment's folder.
 */
#include "map/Chart.h"
#include "map/ChartLoader.h"

#include "map/SurveyFrame.h"
#include "support/TestEnvironment.h"
#include "tests/map/ChartFixtures.h"
#include "tests/map/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
const auto Always = [](double) { return true; };

// The survey's area: UTM 30N around 56.41 N, 5.49 W.
constexpr double Lat = 56.412, Lon = -5.486;

// The frame's easting and northing of a position.
void Grid(double lat, double lon, double& e, double& n)
{
    // Zone 30 north is the frame the reads below ask for, so the results compare directly with a
    // chart's bounds.
    CSurveyFrame f;
    ASSERT_TRUE(f.Set(30, true));
    ASSERT_TRUE(f.Forward(lat, lon, e, n));
}

// Turns a frame position into a pixel by its share of the chart's extent. With a width of 100 and
// bounds from 0 to 1000 m, an easting of 250 falls in column 25. Rows count down from maxN because
// the first row is the northern one.
uint32_t PixelAt(const Chart& c, double e, double n)
{
    const int x = int((e - c.minE) / (c.maxE - c.minE) * c.width);
    const int y = int((c.maxN - n) / (c.maxN - c.minN) * c.height);
    // A position on the eastern or southern bound gives an index equal to the size, so it counts
    // as outside. Outside reads as 0, the same as a see-through pixel.
    if (x < 0 || y < 0 || x >= c.width || y >= c.height)
        return 0;
    return c.pixels[size_t(y) * size_t(c.width) + size_t(x)];
}

} // namespace

TEST(ChartTest, APictureInAnyCrsIsWarpedIntoTheFrameWhereItsCoordinatesSay)
{
    // The same two-coloured picture in geographic degrees and in web mercator: west half red, east half
    // blue, a 0.01 x 0.01 degree square (about 600 x 1100 m).
    const QString geo = testenv::Folder() + "chart-4326.tif";
    // 100 pixels of 0.0001 degrees make the 0.01 degree square, and column 50, where blue begins,
    // starts exactly at Lon.
    ASSERT_TRUE(chartfixtures::GeoTiff(geo, "EPSG:4326", Lon - 0.005, Lat + 0.005, 0.0001, 100, 100,
                                       [](int x, int) { return x < 50 ? 0xFF0000u : 0x0000FFu; }));
    // Web mercator metres of the same corner.
    OGRSpatialReference wgs, merc;
    // SrsOf sets longitude first for both systems, so the arrays below hold x before y on either
    // side of the transformation.
    chartfixtures::SrsOf("EPSG:4326", wgs);
    chartfixtures::SrsOf("EPSG:3857", merc);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs, &merc));
    // The north-west and south-east corners, which Transform overwrites in place with metres.
    double mx[2] = {Lon - 0.005, Lon + 0.005}, my[2] = {Lat + 0.005, Lat - 0.005};
    ASSERT_TRUE(ct->Transform(2, mx, my));
    const QString mercator = testenv::Folder() + "chart-3857.tif";
    // Pixels are square and sized from the width. Mercator stretches north-south by about 1.8 in
    // this latitude when measured against degrees of longitude, so the same square needs about 181
    // rows for its 100 columns.
    const double pixel = (mx[1] - mx[0]) / 100.0;
    ASSERT_TRUE(chartfixtures::GeoTiff(mercator, "EPSG:3857", mx[0], my[0], pixel, 100,
                                       int(std::round((my[0] - my[1]) / pixel)),
                                       [](int x, int) { return x < 50 ? 0xFF0000u : 0x0000FFu; }));
    for (const QString& path : {geo, mercator})
    {
        SCOPED_TRACE(path.toStdString());
        Chart c;
        QString error;
        ASSERT_TRUE(chartreader::Read(path, 30, true, c, error, Always)) << error.toStdString();
        ASSERT_TRUE(c.IsRaster());
        EXPECT_EQ(c.zone, 30);
        double e = 0, n = 0;
        // A quarter of the width from the edge is the middle of the red half, well away from the
        // seam, so blending or a shift of a pixel cannot change the colour.
        Grid(Lat, Lon - 0.0025, e, n);
        // Pixels carry alpha in the top byte, so FF in front means opaque.
        EXPECT_EQ(PixelAt(c, e, n), 0xFFFF0000u) << "red west of the middle";
        Grid(Lat, Lon + 0.0025, e, n);
        EXPECT_EQ(PixelAt(c, e, n), 0xFF0000FFu) << "blue east of it";
        // The corners of the frame's rectangle lie outside the turned square: see-through there.
        EXPECT_EQ(c.pixels.front() >> 24, 0u);
        // A point 0.001 degrees inside the south-west corner has to lie within the chart's lower
        // bounds.
        Grid(Lat - 0.004, Lon - 0.004, e, n);
        EXPECT_GT(e, c.minE);
        EXPECT_GT(n, c.minN);
        EXPECT_NEAR(c.centreLatitude, Lat, 1e-3);
        EXPECT_NEAR(c.centreLongitude, Lon, 1e-3);
    }
    // With no frame yet the chart chooses its own zone.
    Chart own;
    QString error;
    ASSERT_TRUE(chartreader::Read(geo, 0, true, own, error, Always));
    // Longitude -5.486 is 174.514 degrees east of the date line, and zones are 6 degrees wide: 29
    // whole zones lie before it, which makes it zone 30.
    EXPECT_EQ(own.zone, 30);
}

TEST(ChartTest, VectorChartsOfEachKindAreReprojectedIntoTheFrame)
{
    // A square of 200 m about the survey's origin, in three formats and three CRSs.
    double e0 = 0, n0 = 0;
    Grid(Lat, Lon, e0, n0);
    const double d = 100.0;
    CSurveyFrame utm;
    ASSERT_TRUE(utm.Set(30, true));
    std::vector<std::pair<double, double>> lonlat;
    // The corners run anticlockwise from the south-west, in frame metres, and are turned back into
    // degrees for the GeoJSON file.
    for (auto [de, dn] : std::vector<std::pair<double, double>>{{-d, -d}, {d, -d}, {d, d}, {-d, d}})
    {
        double lat = 0, lon = 0;
        ASSERT_TRUE(utm.Inverse(e0 + de, n0 + dn, lat, lon));
        // Inverse gives latitude first, but the fixture writes (x, y), so the pair is swapped to
        // longitude first.
        lonlat.push_back({lon, lat});
    }
    std::vector<std::pair<double, double>> inUtm = {
        {e0 - d, n0 - d}, {e0 + d, n0 - d}, {e0 + d, n0 + d}, {e0 - d, n0 + d}};
    // British National Grid: a CRS of another datum and projection.
    OGRSpatialReference wgs, bng;
    chartfixtures::SrsOf("EPSG:4326", wgs);
    chartfixtures::SrsOf("EPSG:27700", bng);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs, &bng));
    std::vector<std::pair<double, double>> inBng;
    for (auto [lon, lat] : lonlat)
    {
        // Transform works in place, so it is given copies and lonlat keeps its degrees for the
        // first case.
        double x = lon, y = lat;
        ASSERT_TRUE(ct->Transform(1, &x, &y));
        inBng.push_back({x, y});
    }
    const struct
    {
        const char* file;
        const char* driver;
        const char* crs;
        const std::vector<std::pair<double, double>>* ring;
        double within; // m: what the datum shift through PROJ's defaults leaves
    } cases[] = {
        {"square.geojson", "GeoJSON", "EPSG:4326", &lonlat, 0.01},
        {"square.shp", "ESRI Shapefile", "EPSG:32630", &inUtm, 0.01},
        {"square.gpkg", "GPKG", "EPSG:27700", &inBng, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const QString path = testenv::Folder() + c.file;
        ASSERT_TRUE(chartfixtures::Polygons(path, c.driver, c.crs, {*c.ring}));
        Chart chart;
        QString error;
        ASSERT_TRUE(chartreader::Read(path, 30, true, chart, error, Always)) << error.toStdString();
        EXPECT_FALSE(chart.IsRaster());
        ASSERT_EQ(chart.shapes.size(), 1u);
        const ChartShape& s = chart.shapes[0];
        EXPECT_EQ(s.kind, ChartShape::Area);
        ASSERT_EQ(s.xy.size(), 10u); // closed ring of 5 points
        // Each corner where it belongs (a shapefile turns its rings clockwise).
        for (const auto& [e, n] : inUtm)
        {
            double best = 1e30;
            // Only four of the five points are searched, as the fifth repeats the first to close
            // the ring. Taking the nearest one makes the check independent of the starting corner
            // and the direction.
            for (size_t k = 0; k < 4; ++k)
                best = std::min(best, std::hypot(s.xy[2 * k] - e, s.xy[2 * k + 1] - n));
            EXPECT_LT(best, c.within) << e << ", " << n;
        }
        // The bounds must come from the reprojected shape, so they are held to the same tolerance
        // as the corners.
        EXPECT_NEAR(chart.minE, e0 - d, c.within);
        EXPECT_NEAR(chart.maxN, n0 + d, c.within);
    }
}

TEST(ChartTest, AFileThatCannotBeReadSaysWhy)
{
    const QString damaged = testenv::Folder() + "damaged.tif";
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A valid little-endian TIFF signature, with its length given because it contains a zero
        // byte. The filler then puts the first directory at offset 0x7F7F7F7F, far beyond the 5004
        // bytes, so the file is recognised as TIFF and fails afterwards.
        f.write("II*\0", 4);
        f.write(QByteArray(5000, '\x7f'));
    }
    const QString noCrs = testenv::Folder() + "nocrs.shp";
    // An empty CRS makes the fixture create the layer without one.
    ASSERT_TRUE(chartfixtures::Polygons(noCrs, "ESRI Shapefile", "", {{{0, 0}, {1, 0}, {1, 1}}}));
    const QString local = testenv::Folder() + "local.tif";
    // A local system has units but no tie to the earth, so it passes as a CRS and fails only when
    // positions are wanted.
    ASSERT_TRUE(chartfixtures::GeoTiff(local, "LOCAL_CS[\"site grid\",UNIT[\"metre\",1]]", 0, 100, 1, 10, 10,
                                       [](int, int) { return 0x808080u; }));
    const QString polar = testenv::Folder() + "polar.geojson";
    // UTM ends at 84 degrees north, so a chart at 88 to 89 has readable coordinates but no zone to
    // lie in.
    ASSERT_TRUE(chartfixtures::Polygons(polar, "GeoJSON", "EPSG:4326", {{{0, 88}, {10, 88}, {10, 89}}}));
    const QString text = testenv::Folder() + "notes.txt";
    {
        // The block closes the file, and so flushes it, before the reader opens it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("survey notes, not a chart\n");
    }
    const QString big = testenv::Folder() + "many.gpkg";
    ASSERT_TRUE(chartfixtures::Points(big, 3000, Lon, Lat));
    const struct
    {
        QString path;
        const char* why; // a part of the message
        // The default lets the other rows leave the limit out; only the last one lowers it, to
        // 2000 for a file of 3000 points.
        size_t maxVertices = chartreader::MaxVertices;
    } cases[] = {
        {testenv::Folder() + "absent.tif", "No such file"},
        {damaged, "TIFF"},
        {text, "cannot read this file"},
        {noCrs, "no coordinate system"},
        {local, "cannot be turned into latitude and longitude"},
        {polar, "no frame"},
        {big, "more than 2000 points", 2000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.toStdString());
        Chart chart;
        QString error;
        // Zone 0 leaves the choice of frame to the chart, which the polar case needs in order to
        // fail for want of one.
        EXPECT_FALSE(chartreader::Read(c.path, 0, true, chart, error, Always, c.maxVertices));
        EXPECT_TRUE(error.contains(c.why, Qt::CaseInsensitive)) << error.toStdString();
        // A failed read leaves the chart empty, so a caller cannot draw half of one.
        EXPECT_TRUE(chart.shapes.empty());
        EXPECT_TRUE(chart.pixels.empty());
    }
}

TEST(ChartTest, TheLoaderWorksOffTheCallersThreadInOrderAndCancels)
{
    const QString square = testenv::Folder() + "loader.geojson";
    ASSERT_TRUE(chartfixtures::Polygons(square, "GeoJSON", "EPSG:4326",
                                        {{{Lon, Lat}, {Lon + 0.001, Lat}, {Lon + 0.001, Lat + 0.001}}}));
    // A sparse picture of 2.6 gigapixels: a file of a few kilobytes that takes GDAL long to warp.
    const QString huge = testenv::Folder() + "huge.tif";
    // CSLSetNameValue may move the list, so its result has to be kept each time; CSLDestroy frees
    // the final one.
    char** options = CSLSetNameValue(nullptr, "SPARSE_OK", "TRUE");
    options = CSLSetNameValue(options, "TILED", "YES");
    {
        gdalsupport::Init();
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
            QFile::encodeName(huge).constData(), 51200, 51200, 1, GDT_Byte, options);
        ASSERT_TRUE(ds);
        // 51200 pixels of 0.00002 degrees span just over one degree.
        double gt[6] = {Lon - 0.5, 0.00002, 0, Lat + 0.5, 0, -0.00002};
        ds->SetGeoTransform(gt);
        OGRSpatialReference srs;
        chartfixtures::SrsOf("EPSG:4326", srs);
        ds->SetSpatialRef(&srs);
        // Closing writes the file out; the loader must not open it before that.
        GDALClose(ds);
    }
    CSLDestroy(options);

    CChartLoader loader;
    QSignalSpy loaded(&loader, &CChartLoader::Loaded);
    QSignalSpy failed(&loader, &CChartLoader::Failed);
    QSignalSpy progress(&loader, &CChartLoader::Progress);
    // Both loads are asked for at once. The first one fails, and the second must still run.
    loader.Load(testenv::Folder() + "absent.geojson", 30, true);
    loader.Load(square, 30, true);
    EXPECT_TRUE(loader.Busy());
    ASSERT_TRUE(maptest::Wait([&] { return !loader.Busy(); }));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), testenv::Folder() + "absent.geojson");
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0][0].value<std::shared_ptr<const Chart>>()->path, square);

    // The huge one: the caller's thread stays free (its events run) and a cancel ends the read.
    loader.Load(huge, 30, true);
    // Waiting also ends if the loader finishes early, so the Busy check below tells a running warp
    // from one already over.
    ASSERT_TRUE(maptest::Wait([&] { return progress.size() > 2 || !loader.Busy(); }));
    EXPECT_TRUE(loader.Busy()) << "still warping";
    QElapsedTimer t;
    t.start();
    loader.Cancel();
    ASSERT_TRUE(maptest::Wait([&] { return !loader.Busy(); }, 20000));
    EXPECT_LT(t.elapsed(), 20000);
    ASSERT_EQ(failed.size(), 2);
    // A cancelled load ends as a failure: the signal carries the path first and the message
    // second, and no chart is delivered.
    EXPECT_EQ(failed[1][1].toString(), "Cancelled");
    EXPECT_EQ(loaded.size(), 1);
}

TEST(ChartTest, AMillionFeaturesLoadIntoAFewHundredShapes)
{
    const QString path = testenv::Folder() + "million.gpkg";
    ASSERT_TRUE(chartfixtures::Points(path, 1000000, Lon, Lat));
    CChartLoader loader;
    QSignalSpy loaded(&loader, &CChartLoader::Loaded);
    QSignalSpy progress(&loader, &CChartLoader::Progress);
    loader.Load(path, 30, true);
    ASSERT_TRUE(maptest::Wait([&] { return !loader.Busy(); }, 120000));
    ASSERT_EQ(loaded.size(), 1);
    const auto chart = loaded[0][0].value<std::shared_ptr<const Chart>>();
    EXPECT_EQ(chart->vertices, 1000000u);
    // Points are gathered into shared shapes: 1000000 / 4096 is 244 in whole numbers, so at most
    // 246 shapes are allowed.
    EXPECT_LE(chart->shapes.size(), 1000000u / 4096 + 2);
    size_t points = 0;
    // Each point takes two numbers in xy, so half the length is the count. The sum shows that
    // grouping lost and repeated none.
    for (const ChartShape& s : chart->shapes)
        points += s.xy.size() / 2;
    EXPECT_EQ(points, 1000000u);
    EXPECT_GT(progress.size(), 10) << "the window saw it coming";
    // The grid's bounds: the northern corners 0.00999 degrees north, the north-western one the highest
    // (the grid is turned a degree from the meridians here).
    double e = 0, n = 0, westE = 0, westN = 0;
    // The fixture steps 1e-5 degrees over 1000 columns and 1000 rows, so the last of each lies 999
    // steps out, at 0.00999.
    Grid(Lat + 0.00999, Lon + 0.00999, e, n);
    Grid(Lat + 0.00999, Lon, westE, westN);
    // West of the zone's central meridian, going north also moves a point east in the grid, so the
    // north-eastern corner has the greatest easting.
    EXPECT_NEAR(chart->maxE, e, 0.01);
    EXPECT_NEAR(chart->maxN, std::max(n, westN), 0.01);
}
