// The marlmosaic program from the outside: recordings in, GeoTIFFs out that gdalinfo reads, the exit
// codes, and what it refuses.
#include "map/SurveyFrame.h"
#include "playback/XtfReader.h"
#include "support/PlcsimRecording.h"
#include "support/ProcessRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gdal.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using testenv::Exec;
using testenv::Ran;

// MARL_BINARY_DIR is a string literal that the compiler joins to the name, so the tests run the
// program of their own build and not one found on the PATH.
Ran Mosaic(const QStringList& args)
{
    return Exec(QStringLiteral(MARL_BINARY_DIR "/marlmosaic"), args);
}

// A failed gdalinfo and output that does not parse as JSON both come back as an empty object, so
// callers ask isEmpty() to learn whether the file could be read.
QJsonObject GdalInfo(const QString& file)
{
    const Ran r = Exec("gdalinfo", {"-json", file});
    return r.code == 0 ? QJsonDocument::fromJson(r.out.toUtf8()).object() : QJsonObject{};
}

// The extent a GeoTIFF says it covers: min and max easting, northing.
struct Extent
{
    double minE = 0, minN = 0, maxE = 0, maxN = 0;
    bool Holds(double e, double n) const { return e >= minE && e <= maxE && n >= minN && n <= maxN; }
};
// Takes the extent from GDAL's geotransform: t[0] and t[3] are the top left corner, t[1] the cell
// width and t[5] the cell height, negative in a north-up file. With a corner at 500000, 6250000
// and 1000 by 400 cells of 0.1 m, maxE is 500100 and minN is 6250000 - 40 = 6249960. The rotation
// terms t[2] and t[4] are not looked at. An empty info gives an extent of zeros.
Extent ExtentOf(const QJsonObject& info)
{
    const QJsonArray t = info["geoTransform"].toArray(), size = info["size"].toArray();
    Extent x;
    x.minE = t[0].toDouble();
    x.maxN = t[3].toDouble();
    x.maxE = x.minE + t[1].toDouble() * size[0].toInt();
    x.minN = x.maxN + t[5].toDouble() * size[1].toInt();
    return x;
}

// Hidden files are listed too, so a temporary file with a leading dot counts as a leftover.
// Sorting by name lets a test compare the list with a fixed one.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The recording is made once and shared by the suite's tests, which only read it; each test writes
// into a folder of its own, so outputs of one cannot meet those of another.
class MarlMosaicTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir(QDir::tempPath() + "/marltav-marlmosaic-XXXXXX");
        s_sqv = s_dir->filePath("run.sqv");
        // The result is kept here and asserted in SetUp, so a recording that failed stops each
        // test with its reason before the program is run.
        s_recorded = testenv::RecordPlcsim(s_sqv, 40);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory on disk with the recording in it.
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_recorded);
        ASSERT_TRUE(folder.isValid());
    }
    QString At(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    static inline QTemporaryDir* s_dir = nullptr;
    static inline QString s_sqv;
    // Starts as a failure, so no test can pass on a recording that was never made.
    static inline ::testing::AssertionResult s_recorded = ::testing::AssertionFailure();
};
} // namespace

TEST_F(MarlMosaicTest, APlcsimRecordingGivesTheMosaicAndTheDepthGridWhoseExtentHoldsTheTrack)
{
    // One output name yields two files: the mosaic under the name given and the depth grid with
    // "-depth" put before the extension.
    const Ran r = Mosaic({s_sqv, At("survey.tif")});
    ASSERT_EQ(r.code, 0) << (r.out + r.err).toStdString();
    EXPECT_TRUE(r.out.contains("survey.tif: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("UTM 30N")) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains("%")) << "no progress into a pipe: " << r.err.toStdString();

    const QJsonObject mosaic = GdalInfo(At("survey.tif")), depth = GdalInfo(At("survey-depth.tif"));
    ASSERT_FALSE(mosaic.isEmpty());
    ASSERT_FALSE(depth.isEmpty());
    // EPSG numbers WGS 84 / UTM north zones as 32600 plus the zone, so zone 30 is 32630.
    EXPECT_EQ(mosaic["stac"].toObject()["proj:epsg"].toInt(), 32630);
    EXPECT_EQ(depth["stac"].toObject()["proj:epsg"].toInt(), 32630);
    EXPECT_EQ(mosaic["bands"].toArray()[0].toObject()["type"].toString(), "Byte");
    EXPECT_EQ(depth["bands"].toArray()[0].toObject()["type"].toString(), "Float32");
    // The vehicle's track (the navigation of the recording) lies inside both.
    CSurveyFrame frame;
    // The frame has to be the zone the files were written in, checked just above; in another zone
    // the eastings would not be comparable with the extents.
    ASSERT_TRUE(frame.Set(30, true));
    const Extent m = ExtentOf(mosaic), d = ExtentOf(depth);
    CQvFile in;
    ASSERT_TRUE(in.Open(s_sqv.toLocal8Bit().constData(), QV_FILE_READ));
    std::vector<unsigned char> buffer(CRecordIntake::SlotSize);
    unsigned long size = 0;
    int fixes = 0;
    while (in.Read(buffer.data(), size, (unsigned long)buffer.size(), false, nullptr))
    {
        size_t n = 0;
        const unsigned char* p = CQvProtocol::TypedPayload(buffer.data(), size, QvType::Navigation, 0, n);
        QvNavigation nav;
        // Records other than navigation, and navigation of another subtype, are passed over. The
        // order matters: Parse runs only once the payload pointer is known not to be null.
        if (!p || !QvNavigation::Parse(p, n, nav) || nav.subtype != 0)
            continue;
        double e = 0, north = 0;
        // The recording holds radians and Forward takes degrees, hence the factor 180 / pi.
        ASSERT_TRUE(frame.Forward(nav.latitude * 180 / 3.14159265358979,
                                  nav.longitude * 180 / 3.14159265358979, e, north));
        EXPECT_TRUE(m.Holds(e, north)) << "fix " << fixes;
        EXPECT_TRUE(d.Holds(e, north)) << "fix " << fixes;
        ++fixes;
    }
    // Without a least number of fixes, a recording that gave none would pass the checks in the
    // loop by never reaching them.
    EXPECT_GT(fixes, 300);

    // Two recordings make one mosaic: here the same one twice, its pings laid twice over the same seabed.
    const auto laid = [](const QString& out)
    {
        // Finds the number that stands just before " pings laid". In "x.tif: 812 pings laid" the
        // phrase starts at 10 and the space before the number is at 6, so mid(7, 3) gives "812".
        // Text that is not a plain number becomes 0, which the check for more than 500 catches.
        const int at = out.indexOf(" pings laid");
        return out.mid(out.lastIndexOf(' ', at - 1) + 1, at - out.lastIndexOf(' ', at - 1) - 1).toInt();
    };
    const Ran twice = Mosaic({s_sqv, s_sqv, At("twice.tif")});
    ASSERT_EQ(twice.code, 0) << (twice.out + twice.err).toStdString();
    EXPECT_GT(laid(r.out), 500);
    EXPECT_EQ(laid(twice.out), 2 * laid(r.out)) << twice.out.toStdString();
    // The same pings cover the same ground, so the western edge must agree exactly. An unreadable
    // file would give 0 here and fail.
    EXPECT_EQ(ExtentOf(GdalInfo(At("twice.tif"))).minE, m.minE);

    // On a terminal (script gives it one), a bar rewritten in place.
    if (!QStandardPaths::findExecutable("script").isEmpty())
    {
        // With -e script returns the exit code of the command it ran, which the check below relies
        // on; -c hands the command to a shell, hence the quotes around the paths. The typescript
        // goes to /dev/null. The terminal carries both output and errors, so the bar is looked for
        // in tty.out.
        const Ran tty =
            Exec("script",
                 {"-qec",
                  QString("'%1' --force '%2' '%3'").arg(MARL_BINARY_DIR "/marlmosaic", s_sqv, At("tty.tif")),
                  "/dev/null"});
        EXPECT_EQ(tty.code, 0) << tty.out.toStdString();
        EXPECT_TRUE(tty.out.contains("\rmarlmosaic [#")) << tty.out.toStdString();
        EXPECT_TRUE(tty.out.contains("########################################] 100 %"))
            << tty.out.toStdString();
    }

    // Asked for, the progress goes to a pipe too, a line each tenth; the LF side-scan is there too.
    const Ran lf = Mosaic(
        {"--progress", "--sonar", "lf", "--overlap", "brightest", "--cell", "0.25", s_sqv, At("lf.tif")});
    ASSERT_EQ(lf.code, 0) << (lf.out + lf.err).toStdString();
    // Progress goes to standard error, which leaves standard output to the summary.
    EXPECT_TRUE(lf.err.contains("marlmosaic: 100 %")) << lf.err.toStdString();
    EXPECT_TRUE(lf.out.contains("cells of 0.25 m")) << lf.out.toStdString();
}

TEST_F(MarlMosaicTest, ADamagedRecordingKeepsWhatCameBeforeTheDamage)
{
    QFile::copy(s_sqv, At("cut.sqv"));
    // Keeps the first 60 % of the bytes, multiplying before dividing so that the integer division
    // loses less than one byte.
    ASSERT_TRUE(QFile::resize(At("cut.sqv"), QFileInfo(s_sqv).size() * 6 / 10));
    const Ran r = Mosaic({At("cut.sqv"), At("cut.tif")});
    // Code 1 means that files were written but from incomplete input; the refusals in the next
    // test give 2 and write nothing.
    EXPECT_EQ(r.code, 1) << (r.out + r.err).toStdString();
    EXPECT_TRUE(r.err.contains("damaged")) << r.err.toStdString();
    EXPECT_FALSE(GdalInfo(At("cut.tif")).isEmpty());
    EXPECT_FALSE(GdalInfo(At("cut-depth.tif")).isEmpty());
}

TEST_F(MarlMosaicTest, RefusesWhatItCannotDoAndLeavesNothingHalfWritten)
{
    struct Case
    {
        // The case's name, used only in failure messages; says is a fragment that standard error
        // must contain, so the rest of the wording may change freely.
        const char* what;
        QStringList args;
        const char* says;
    } const cases[] = {
        {"a cell of 0", {"--cell", "0", s_sqv, At("a.tif")}, "--cell is a size"},
        {"a negative cell", {"--cell", "-0.1", s_sqv, At("a.tif")}, "--cell is a size"},
        {"a cell that is no number", {"--depth-cell", "wide", s_sqv, At("a.tif")}, "--depth-cell is a size"},
        {"an unknown sonar", {"--sonar", "mf", s_sqv, At("a.tif")}, "--sonar is hf or lf"},
        {"an unknown overlap rule", {"--overlap", "oldest", s_sqv, At("a.tif")}, "--overlap is"},
        {"no output", {s_sqv}, "no output"},
        {"an unknown option", {"--fast", s_sqv, At("a.tif")}, "unknown option"},
        {"no such recording", {At("none.sqv"), At("a.tif")}, "no recording"},
        {"a folder that is not there", {s_sqv, At("no/such/a.tif")}, "no folder"},
        {"not a recording", {QStringLiteral(MARL_BINARY_DIR "/marlmosaic"), At("a.tif")}, "no mosaic"},
    };
    // The cases share one folder, which must be empty after each of them. The last case passes the
    // program's own binary: a file that exists, so it gets past the check for a missing recording.
    for (const Case& c : cases)
    {
        const Ran r = Mosaic(c.args);
        EXPECT_EQ(r.code, 2) << c.what << ": " << (r.out + r.err).toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(Entries(folder.path()).isEmpty())
            << c.what << ": " << Entries(folder.path()).join(' ').toStdString();
    }

    // An output there already is kept unless asked.
    QFile old(At("kept.tif"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    Ran r = Mosaic({s_sqv, At("kept.tif")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("exists")) << r.err.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The bytes are compared, since a file rewritten under the same name would still exist.
    EXPECT_EQ(old.readAll(), "earlier");
    old.close();

    // A disk that fills up: writes fail past 256 KiB. Nothing lies under the final names, no leftovers.
    r = Exec("sh", {"-c", QString("ulimit -f 256; exec '%1' --force '%2' '%3'")
                              .arg(MARL_BINARY_DIR "/marlmosaic", s_sqv, At("kept.tif"))});
    // exec puts the program in the shell's place, so the limit applies to it and the code is its
    // own; the test process keeps its own limit. Going past the limit raises SIGXFSZ, which by
    // default ends a process, so code 2 with a message shows that the program met the failed write
    // as an error.
    EXPECT_EQ(r.code, 2) << (r.out + r.err).toStdString();
    EXPECT_TRUE(r.err.contains("cannot write")) << r.err.toStdString();
    // The small depth grid still fitted, whole; the mosaic did not, and the earlier file stands.
    EXPECT_EQ(Entries(folder.path()), (QStringList{"kept-depth.tif", "kept.tif"}));
    // The two files stand or fall separately: the code is 2 although the depth grid was written
    // whole.
    EXPECT_FALSE(GdalInfo(At("kept-depth.tif")).isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "earlier");
}

// The real recording of a wreck, made by an AUV: its mosaic in the UTM zone of its place, holding its
// track, the wreck one target in it.
TEST(MarlMosaicRealTest, TheScotsmanWreckIsOneTargetInsideTheTracksExtent)
{
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not read";
    const QString xtf = data + "/scotsman-iver2.xtf";
    QTemporaryDir dir;
    const QString out = dir.filePath("scotsman.tif");
    const Ran r = Mosaic({xtf, out});
    ASSERT_EQ(r.code, 0) << (r.out + r.err).toStdString();
    EXPECT_TRUE(r.out.contains("UTM 19N")) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("scotsman-depth.tif"))) << "no multibeam in it";
    const QJsonObject info = GdalInfo(out);
    ASSERT_FALSE(info.isEmpty());
    // Zone 19 north, by the same numbering: 32600 + 19.
    EXPECT_EQ(info["stac"].toObject()["proj:epsg"].toInt(), 32619);
    const Extent extent = ExtentOf(info);

    CSurveyFrame frame;
    ASSERT_TRUE(frame.Set(19, true));
    CXtfReader reader;
    ASSERT_TRUE(reader.Open(xtf.toStdString(), nullptr));
    int inside = 0, pings = 0;
    while (!reader.AtEnd())
    {
        // A false return does not end the loop, only AtEnd does, so what is not a readable ping is
        // skipped and the reading goes on.
        if (!reader.ReadPing())
            continue;
        const XtfPingInfo p = reader.PingInfo();
        if (p.latitude == 0.0 && p.longitude == 0.0)
            continue; // the first ping, before the first fix
        double e = 0, n = 0;
        // The positions of this file go in as they are, already in degrees, unlike the radians of
        // the navigation records.
        ASSERT_TRUE(frame.Forward(p.latitude, p.longitude, e, n));
        ++pings;
        // Holds adds 1 or 0. Comparing the two counts afterwards gives one failure with both
        // numbers instead of one for each ping outside.
        inside += extent.Holds(e, n);
    }
    EXPECT_GT(pings, 400);
    EXPECT_EQ(inside, pings) << "the extent holds the file's track";

    // The wreck: the strong echoes (the brightest 1 %), gathered into square metres, make one target of
    // tens of them; whatever else shines is small.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(out.toLocal8Bit().constData(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    // Widened before multiplying, so a large raster does not overflow int.
    std::vector<uint8_t> px(size_t(w) * h);
    // Read at full size with spacings of 0, which packs the rows without gaps: the cell at column
    // x, row y is px[y * w + x].
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, w, h, px.data(), w, h, GDT_Byte, 0, 0),
              CE_None);
    // The picture for the docs, as a GIS would show the file.
    const QString shots = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        if (GDALDatasetH png = GDALCreateCopy(GDALGetDriverByName("PNG"),
                                              (shots + "/mosaic-scotsman.png").toLocal8Bit().constData(), ds,
                                              FALSE, nullptr, nullptr, nullptr))
        {
            GDALClose(png);
            QFile::remove(shots + "/mosaic-scotsman.png.aux.xml"); // GDAL's note of the nodata value
        }
    GDALClose(ds);
    // Zero is nodata, not a dark echo. Left in, the empty area around the swath would pull the
    // percentile down.
    std::vector<uint8_t> sorted;
    for (uint8_t v : px)
        if (v != 0)
            sorted.push_back(v);
    std::sort(sorted.begin(), sorted.end());
    // The value at the 99th percentile: of 1,000,000 cells with data it is the one at index
    // 990,000. Equal values are common in 8 bits, so the cells at or above it can be more than 1
    // %.
    const uint8_t strong = sorted[sorted.size() * 99 / 100];
    // A square metre is a target's where a tenth of its cells are strong echoes.
    constexpr int K = 10, need = 10;
    // Ten cells make a metre only at a cell of 0.1 m, and the run above gives no --cell, so K
    // depends on the program's default. Cells left over at the right and lower edges are dropped:
    // a width of 1234 gives 123 blocks, and the last 4 columns are not counted.
    const int cw = w / K, ch = h / K;
    std::vector<int> count(size_t(cw) * ch, 0);
    for (int y = 0; y < ch * K; ++y)
        for (int x = 0; x < cw * K; ++x)
            count[size_t(y / K) * cw + size_t(x / K)] += px[size_t(y) * w + size_t(x)] >= strong;
    // 0 marks a block not yet reached; a target's blocks get its number, counted from 1.
    std::vector<int> label(count.size(), 0);
    std::vector<int> areas;
    // Flood fill over the blocks: each strong block without a label starts a new target and
    // spreads to its strong neighbours. It uses a stack of its own instead of recursion, so a
    // large target cannot exhaust the call stack.
    for (size_t start = 0; start < count.size(); ++start)
    {
        if (count[start] < need || label[start])
            continue;
        std::vector<size_t> stack{start};
        // Labelled when pushed, here and below, not when popped; otherwise a block with several
        // strong neighbours would be pushed more than once and counted twice in the area.
        label[start] = int(areas.size()) + 1;
        int area = 0;
        while (!stack.empty())
        {
            const size_t c = stack.back();
            stack.pop_back();
            ++area;
            // Undoes the index y * cw + x: with cw 123, block 251 is column 5 of row 2.
            const int cx = int(c % cw), cy = int(c / cw);
            // Diagonal neighbours count as joined. The block itself is among the nine but already
            // has its label, so it is passed over.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = cx + dx, ny = cy + dy;
                    // Without this check a column of -1 would land on the last block of the row
                    // before and join targets across the picture's edges.
                    if (nx < 0 || ny < 0 || nx >= cw || ny >= ch)
                        continue;
                    const size_t nc = size_t(ny) * cw + size_t(nx);
                    if (count[nc] >= need && !label[nc])
                    {
                        label[nc] = label[start];
                        stack.push_back(nc);
                    }
                }
        }
        areas.push_back(area);
    }
    // Sorting through reverse iterators puts the largest first. From here on the positions in
    // areas no longer match the labels.
    std::sort(areas.rbegin(), areas.rend());
    ASSERT_FALSE(areas.empty());
    std::printf("strong echoes from %u; the largest targets %d, %d and %d m²\n", unsigned(strong), areas[0],
                areas.size() > 1 ? areas[1] : 0, areas.size() > 2 ? areas[2] : 0);
    EXPECT_GE(areas[0], 40) << "a wreck of tens of square metres";
    // Integer division: a largest target of 47 gives a limit of 9, so the second may have at most
    // 8. With no second target, 0 is compared.
    EXPECT_LT(areas.size() > 1 ? areas[1] : 0, areas[0] / 5) << "nothing else the size of it: one target";
}
