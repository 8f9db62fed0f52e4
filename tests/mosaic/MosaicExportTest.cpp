#include "mosaic/MosaicExport.h"
#include "mosaic/DepthGrid.h"
#include "mosaic/SideScanMosaic.h"
#include "tests/mosaic/MosaicFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace mosaictest;

namespace
{
// gdalinfo's account of a file, as JSON; empty when it cannot read it.
QJsonObject GdalInfo(const QString& file)
{
    QProcess p;
    p.start("gdalinfo", {"-json", file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// One pixel of band 1 at a place of the frame, through GDAL; nodata when outside.
double PixelAt(const QString& file, double easting, double northing)
{
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(file.toLocal8Bit().constData(), GA_ReadOnly);
    if (!ds)
        return NAN;
    double t[6];
    GDALGetGeoTransform(ds, t);
    const int x = int(std::floor((easting - t[0]) / t[1])), y = int(std::floor((northing - t[3]) / t[5]));
    double v = NAN;
    if (x >= 0 && y >= 0 && x < GDALGetRasterXSize(ds) && y < GDALGetRasterYSize(ds) &&
        GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, x, y, 1, 1, &v, 1, 1, GDT_Float64, 0, 0) != CE_None)
        v = NAN;
    GDALClose(ds);
    return v;
}

// A line of 101 pings north, 20 m long, with a dark stripe at 10 m ground range to starboard.
void Survey(CSideScanMosaic& m)
{
    Ping p(1000, 120);
    p.Mark(+1, 300, 320, 0); // slant 15..16 m: ground 9..10.4 m
    for (int k = 0; k <= 100; ++k)
    {
        p.SetTime(100.0 + 0.1 * k);
        m.Add(p.Line(), PoseAt(0.0, 0.2 * k));
    }
}
} // namespace

TEST(MosaicExportTest, TheMosaicIsATiledCompressedGeoTiffInTheFramesCrs)
{
    QTemporaryDir dir;
    CSideScanMosaic::Options o;
    o.cellSize = 0.1;
    CSideScanMosaic m(o);
    Survey(m);
    const QString file = dir.filePath("hf.tif");
    const mosaicexport::Result r = mosaicexport::WriteMosaic(m, file.toStdString());
    ASSERT_TRUE(r.written) << r.message;

    const QJsonObject info = GdalInfo(file);
    ASSERT_FALSE(info.isEmpty()) << "gdalinfo cannot read it";
    EXPECT_EQ(info["driverShortName"].toString(), "GTiff");
    EXPECT_TRUE(info["coordinateSystem"].toObject()["wkt"].toString().contains("UTM zone 30N"));
    EXPECT_EQ(info["stac"].toObject()["proj:epsg"].toInt(), 32630);
    const QJsonArray size = info["size"].toArray();
    EXPECT_EQ(size[0].toInt(), r.width);
    EXPECT_EQ(size[1].toInt(), r.height);
    // 97 m of swath and 20 m of line, in 10 cm cells, turned on the grid by its convergence (2 degrees
    // here, west of the zone's middle).
    double convergence = 0;
    ASSERT_TRUE(m.Frame().Convergence(Lat0 / Deg, Lon0 / Deg, convergence));
    const double c = std::abs(convergence) * Deg;
    EXPECT_NEAR(r.width, 971 * std::cos(c) + 201 * std::sin(c), 4);
    EXPECT_NEAR(r.height, 201 * std::cos(c) + 971 * std::sin(c), 4);
    const QJsonObject band = info["bands"].toArray()[0].toObject();
    EXPECT_EQ(band["type"].toString(), "Byte");
    EXPECT_EQ(band["noDataValue"].toDouble(), 0.0);
    EXPECT_EQ(band["block"].toArray()[0].toInt(), 256);
    EXPECT_EQ(info["metadata"].toObject()["IMAGE_STRUCTURE"].toObject()["COMPRESSION"].toString(), "DEFLATE");
    const QJsonArray transform = info["geoTransform"].toArray();
    EXPECT_DOUBLE_EQ(transform[0].toDouble(), r.minEasting);
    EXPECT_DOUBLE_EQ(transform[3].toDouble(), r.maxNorthing);
    EXPECT_DOUBLE_EQ(transform[1].toDouble(), 0.1);

    // The picture where the line lies: the seabed, the stripe (its 0 written as 1), nodata beside the
    // swath's end.
    double e = 0, n = 0;
    Place(m.Frame(), PoseAt(0.0, 10.0), 0.0, 20.0, e, n);
    EXPECT_EQ(PixelAt(file, e, n), 120.0);
    Place(m.Frame(), PoseAt(0.0, 10.0), 0.0, 9.7, e, n);
    EXPECT_EQ(PixelAt(file, e, n), 1.0);
    Place(m.Frame(), PoseAt(0.0, 10.0), 0.0, 0.0, e, n);
    EXPECT_EQ(PixelAt(file, e, n), 120.0) << "under the vehicle: the first return";
    // The swath of a north-going line is a rectangle of the grid only up to the grid's convergence: its
    // corners hold nodata.
    EXPECT_EQ(PixelAt(file, r.minEasting + 0.05, r.minNorthing + 0.05), 0.0);
    EXPECT_EQ(PixelAt(file, r.maxEasting - 0.05, r.maxNorthing - 0.05), 0.0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".part").isEmpty());
}

TEST(MosaicExportTest, TheDepthGridIsFloatDepthsPositiveDownWithNoDataWhereNoSoundingFell)
{
    QTemporaryDir dir;
    CDepthGrid::Options o;
    o.cellSize = 1.0;
    CDepthGrid grid(o);
    std::vector<float> along(3, 0.0f), across = {float(-45 * Deg), 0.0f, float(45 * Deg)},
                                       times(3, float(2 * 20.0 / 1500));
    grid.SetGeometry(along.data(), across.data(), 3);
    grid.SetSoundSpeed(1500.0);
    MultibeamPing ping;
    ping.times = times.data();
    ping.count = 3;
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(grid.Add(ping, PoseAt(0.0, 0.5 * k), {30.0, 0.0, 0.0}), SoundingRefusal::None);
    const QString file = dir.filePath("depth.tif");
    const mosaicexport::Result r = mosaicexport::WriteDepth(grid, file.toStdString());
    ASSERT_TRUE(r.written) << r.message;
    const QJsonObject info = GdalInfo(file);
    const QJsonObject band = info["bands"].toArray()[0].toObject();
    EXPECT_EQ(band["type"].toString(), "Float32");
    EXPECT_EQ(band["noDataValue"].toDouble(), -9999.0);
    EXPECT_EQ(info["stac"].toObject()["proj:epsg"].toInt(), 32630);
    double e = 0, n = 0;
    Place(grid.Frame(), PoseAt(0.0, 5.0), 0.0, 0.0, e, n);
    EXPECT_NEAR(PixelAt(file, e, n), 50.0, 1e-4);
    Place(grid.Frame(), PoseAt(0.0, 5.0), 0.0, 14.14, e, n);
    EXPECT_NEAR(PixelAt(file, e, n), 30.0 + 20.0 * std::cos(45 * Deg), 1e-4);
    Place(grid.Frame(), PoseAt(0.0, 5.0), 0.0, 7.0, e, n);
    EXPECT_EQ(PixelAt(file, e, n), -9999.0);
}

TEST(MosaicExportTest, AFailedExportLeavesNothingUnderTheFinalName)
{
    QTemporaryDir dir;
    CSideScanMosaic::Options o;
    o.cellSize = 0.1;
    CSideScanMosaic m(o);

    mosaicexport::Result r = mosaicexport::WriteMosaic(m, dir.filePath("empty.tif").toStdString());
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.message, "nothing to export yet");
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.tif")));

    // A seabed of noise, which no compression makes small.
    Ping p(1000);
    uint32_t seed = 1;
    for (int k = 0; k <= 100; ++k)
    {
        for (unsigned char& v : p.samples)
            v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        p.SetTime(100.0 + 0.1 * k);
        m.Add(p.Line(), PoseAt(0.0, 0.2 * k));
    }
    r = mosaicexport::WriteMosaic(m, dir.filePath("no/such/folder/hf.tif").toStdString());
    EXPECT_FALSE(r.written);
    EXPECT_NE(r.message.find("no folder"), std::string::npos) << r.message;

    // A disk that fills up half way: the writes fail past 4 KiB. An earlier file stays as it was.
    const QString file = dir.filePath("hf.tif");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier export");
    }
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    r = mosaicexport::WriteMosaic(m, file.toStdString());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(r.written);
    EXPECT_NE(r.message.find("cannot write"), std::string::npos) << r.message;
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an earlier export");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"hf.tif"})
        << "no temporary file left";

    // With room, the same export goes through and replaces the earlier file.
    r = mosaicexport::WriteMosaic(m, file.toStdString());
    ASSERT_TRUE(r.written) << r.message;
    EXPECT_FALSE(GdalInfo(file).isEmpty());
}
