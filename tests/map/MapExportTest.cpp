/*
 * Builds a small artificial survey in memory, writes its track and its side-scan coverage as
 * GeoJSON, and reads the files back with GDAL, and with the ogrinfo tool where it is installed.
 * Survey() feeds a fresh map in each test, so the counts and positions expected further down
 * follow from its loops and change with them. OpenVector() and OgrInfo() are two separate ways
 * into the same file: the first gives the features themselves, the second the summary another
 * program sees. The last test covers a folder that does not exist, an old file in the way and a
 * map without data.
 */
#include "map/MapExport.h"

#include "map/SurveyMap.h"
#include "support/TestEnvironment.h"
#include "tests/contacts/NavFixes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <memory>
#include <ogrsf_frmts.h>

using namespace navfixes;

namespace
{
// Two north-south lines 40 m apart, each seen by the HF side-scan out to 50 m; then, after a pause, a
// second file further east.
void Survey(CSurveyMap& map)
{
    // A degree of longitude shrinks with the cosine of the latitude: at 56.412 degrees the cosine
    // is about 0.553, which leaves some 61.6 km of the 111.32 km.
    const double lat0 = 56.412, lon0 = -5.486;
    const double mPerDegLat = 111320.0, mPerDegLon = 111320.0 * std::cos(lat0 * Pi / 180.0);
    double t = 1000.0;
    for (int line = 0; line < 2; ++line)
        for (int k = 0; k <= 1000; ++k, t += 0.1)
        {
            const double north = line == 0 ? k * 0.2 : 200.0 - k * 0.2;
            const double lat = lat0 + north / mPerDegLat, lon = lon0 + line * 40.0 / mPerDegLon;
            map.OnNavigation(Nav(t, lat, lon, line == 0 ? 0.0 : 180.0, 12.0));
            SideScanLine ping;
            // Each ping is stamped 0.01 s after the fix fed just before it, so it falls between
            // that fix and the next.
            ping.ping.time = TimeOfDay(t + 0.01);
            ping.ping.portSamples = ping.ping.starboardSamples = 2500;
            ping.ping.portIntervalNs = ping.ping.starboardIntervalNs = 26667; // 50 m
            map.OnSideScan(ping);
        }
    // The last fix above is at 1200.1 s and the first here at 1800.2 s, about 1.2 km further east.
    // No pings go with these fixes, so they add to the track but not to the coverage.
    for (int k = 0; k < 20; ++k, t += 0.1)
        map.OnNavigation(Nav(t + 600.0, lat0, lon0 + 0.02 + k * 1e-6, 90.0, 12.0));
}

// A dataset has to be given back through GDALClose, not deleted, so the smart pointer carries this
// deleter.
struct Closer
{
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, Closer>;

// Returns an empty pointer when GDAL cannot open the file, so callers check the result before they
// use it.
Dataset OpenVector(const QString& path)
{
    // The times as written, not as the reader would take them apart.
    const char* const options[] = {"DATE_AS_STRING=YES", nullptr};
    return Dataset(GDALDataset::Open(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                     nullptr, options));
}

// ogrinfo's summary of a file, or why not.
::testing::AssertionResult OgrInfo(const QString& path, QString& text)
{
    // Searches the PATH; an empty result is what lets the tests tell a missing tool from a tool
    // that failed on the file.
    const QString tool = QStandardPaths::findExecutable("ogrinfo");
    if (tool.isEmpty())
        return ::testing::AssertionFailure() << "ogrinfo is missing (gdal-bin; scripts/deps.sh installs it)";
    QProcess p;
    p.start(tool, {"-ro", "-al", "-so", path});
    // False covers both a tool that did not start and one still running after 30 s; a non-zero
    // exit code means that ogrinfo itself refused the file.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return ::testing::AssertionFailure() << p.readAllStandardError().toStdString();
    text = QString::fromUtf8(p.readAllStandardOutput());
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(MapExportTest, TheTrackIsOneLineStringASegmentWithTheTimesOfItsFixes)
{
    CSurveyMap map;
    Survey(map);
    // Segments count from 0, so a 1 here shows that the pause opened exactly one more.
    ASSERT_EQ(map.Track().Last().segment, 1u);
    const QString path = testenv::Folder() + "track.geojson";
    QString error;
    ASSERT_TRUE(mapexport::WriteTrack(map, path, error)) << error.toStdString();
    // No partial file may remain beside the finished one. Its name is the target's with a dot
    // before and .part after.
    EXPECT_FALSE(QFile::exists(testenv::Folder() + ".track.geojson.part"));

    Dataset ds = OpenVector(path);
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    ASSERT_EQ(layer->GetFeatureCount(), 2);
    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
    ASSERT_TRUE(f);
    const auto* line = f->GetGeometryRef()->toLineString();
    // Two lines of 1001 fixes each: the 40 m step from one to the other does not split the
    // segment.
    ASSERT_EQ(line->getNumPoints(), 2002);
    EXPECT_NEAR(line->getY(0), 56.412, 1e-7);
    EXPECT_NEAR(line->getX(0), -5.486, 1e-7);
    EXPECT_NEAR(line->getY(1000), 56.412 + 200.0 / 111320.0, 1e-7);
    // One time for each vertex, in the same order. The list belongs to the feature and is valid
    // only while f lives, so it is not freed here.
    char** times = f->GetFieldAsStringList("times");
    ASSERT_EQ(CSLCount(times), 2002);
    EXPECT_STREQ(times[0], mapexport::TimeText(Day + 1000.0).toUtf8().constData());
    EXPECT_STREQ(times[0], "2026-04-10T00:16:40.000Z");
    EXPECT_STREQ(f->GetFieldAsString("start"), times[0]);
    EXPECT_STREQ(f->GetFieldAsString("end"), times[2001]);
    std::unique_ptr<OGRFeature> second(layer->GetNextFeature());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetFieldAsInteger("segment"), 1);
    EXPECT_EQ(second->GetGeometryRef()->toLineString()->getNumPoints(), 20);

    QString info;
    const auto read = OgrInfo(path, info);
    // Only a missing tool skips; any other failure goes on to the assertion below. The checks made
    // through GDAL have already run by then.
    if (!read && QStandardPaths::findExecutable("ogrinfo").isEmpty())
        GTEST_SKIP() << read.message();
    ASSERT_TRUE(read);
    EXPECT_TRUE(info.contains("Geometry: Line String")) << info.toStdString();
    EXPECT_TRUE(info.contains("Feature Count: 2")) << info.toStdString();
    EXPECT_TRUE(info.contains("times: StringList")) << info.toStdString();
}

TEST(MapExportTest, TheCoverageOutlineHoldsTheSeenSeabedAndLeavesOutTheNadirGap)
{
    CSurveyMap map;
    Survey(map);
    const QString path = testenv::Folder() + "coverage.geojson";
    QString error;
    ASSERT_TRUE(mapexport::WriteCoverage(map, path, error)) << error.toStdString();
    Dataset ds = OpenVector(path);
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    ASSERT_GE(layer->GetFeatureCount(), 1);
    const double mPerDegLat = 111320.0, mPerDegLon = 111320.0 * std::cos(56.412 * Pi / 180.0);
    auto inside = [&](double east, double north)
    {
        OGRPoint p(-5.486 + east / mPerDegLon, 56.412 + north / mPerDegLat);
        layer->ResetReading();
        for (auto& f : *layer)
        {
            EXPECT_STREQ(f->GetFieldAsString("sonar"), "HF");
            if (f->GetGeometryRef()->Contains(&p))
                return true;
        }
        return false;
    };
    const struct
    {
        double east, north;
        bool seen;
        const char* what;
    } cases[] = {
        {20.0, 100.0, true, "between the lines"},
        {-30.0, 100.0, true, "west of line 0"},
        {70.0, 100.0, true, "east of line 1"},
        {-10.0, 100.0, false, "under line 0, where line 1 does not reach: the nadir gap"},
        {-60.0, 100.0, false, "past line 0's range"},
        {100.0, 100.0, false, "past line 1's range"},
        {20.0, 260.0, false, "beyond the lines' ends"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inside(c.east, c.north), c.seen) << c.what;

    QString info;
    const auto read = OgrInfo(path, info);
    if (!read && QStandardPaths::findExecutable("ogrinfo").isEmpty())
        GTEST_SKIP() << read.message();
    ASSERT_TRUE(read);
    EXPECT_TRUE(info.contains("Geometry: Polygon")) << info.toStdString();
    EXPECT_TRUE(info.contains("sonar: String")) << info.toStdString();
}

TEST(MapExportTest, AFileThatCannotBeWrittenSaysWhyAndAnOldOneIsReplacedWhole)
{
    CSurveyMap map;
    Survey(map);
    QString error;
    // The folder does not exist, so the file cannot be created; the writer has to return false and
    // leave a reason in error.
    EXPECT_FALSE(mapexport::WriteTrack(map, testenv::Folder() + "no-such-folder/track.geojson", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(mapexport::WriteCoverage(map, testenv::Folder() + "no-such-folder/c.geojson", error));
    EXPECT_FALSE(error.isEmpty());

    const QString path = testenv::Folder() + "old.geojson";
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // These bytes are not GeoJSON, so the file opens as a vector dataset below only if the export
    // has taken their place.
    old.write(QByteArray(100000, 'x'));
    old.close();
    ASSERT_TRUE(mapexport::WriteTrack(map, path, error)) << error.toStdString();
    EXPECT_TRUE(OpenVector(path));
    // The partial file's name starts with a dot, so the listing would leave it out without
    // QDir::Hidden.
    EXPECT_FALSE(QDir(testenv::Folder()).entryList(QDir::Hidden | QDir::Files).join(' ').contains(".part"));

    // An empty map writes an empty collection, not a failure.
    CSurveyMap empty;
    ASSERT_TRUE(mapexport::WriteCoverage(empty, testenv::Folder() + "empty.geojson", error));
    ASSERT_TRUE(mapexport::WriteTrack(empty, testenv::Folder() + "empty-track.geojson", error));
    Dataset e = OpenVector(testenv::Folder() + "empty.geojson");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetLayer(0)->GetFeatureCount(), 0);
}
