/*
 * Runs a whole mosaic session from pings on the record sinks to published pictures and exported
 * files, and checks how its settings are kept. The session is given the map's frame before any
 * ping, then subscribed to the sinks; its work goes on away from the calling thread, so Drain
 * comes before each look at a result. The settings test turns options into JSON and back, feeds in
 * bad values, and converts the kept options into those a survey takes.
 */
#include "mosaic/MosaicSession.h"
#include "mosaic/MosaicPictures.h"
#include "settings/DryEndConfig.h"
#include "settings/FileSections.h"
#include "tests/contacts/NavFixes.h"
#include "tests/mosaic/MosaicFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace mosaictest;

TEST(MosaicSessionTest, TheRoadsPingsReachTheMapsPicturesAndExportOffTheGuiThread)
{
    QTemporaryDir dir;
    MosaicSurveyOptions o;
    o.mosaic.cellSize = 0.1;
    CMosaicSession session(o, dir.path().toStdString());
    EXPECT_TRUE(session.StoreError().empty()) << session.StoreError();
    EXPECT_TRUE(QDir(dir.filePath("mosaic-store")).exists()) << "the store lies in the folder it was given";
    // The console's: the folder of its settings file.
    EXPECT_EQ(QString::fromStdString(CMosaicSession::DataFolder()),
              QFileInfo(QString::fromStdString(CDryEndConfig::FilePath())).absolutePath());
    // The map chose zone 29 (a survey that started west of here): the mosaic lies on its grid.
    CSurveyFrame mapFrame;
    ASSERT_TRUE(mapFrame.Set(29, true));
    // Set before the first ping, so that the mosaic is laid on this grid from the start. The
    // line's longitude, -5.486, falls in zone 30 by itself, so a status of 29 shows that the map's
    // choice was followed.
    session.SetFrame(mapFrame);
    CRecordSinks sinks;
    session.SubscribeTo(sinks);
    RoadLine(sinks, 101, navfixes::Nav, navfixes::TimeOfDay);
    session.Drain();
    const std::shared_ptr<CMosaicPictures> pictures = session.Pictures();
    EXPECT_EQ(pictures->GetStatus().laid[0], 101u);
    EXPECT_EQ(pictures->GetStatus().zone, 29);
    double e = 0, n = 0;
    // A degree of latitude is about 111000 m, so 10 / 111000 of a degree is 10 m north. The query
    // then takes a square of 2 m around that place.
    ASSERT_TRUE(mapFrame.Forward(56.412 + 10.0 / 111000.0, -5.486, e, n)); // 10 m along the line
    EXPECT_FALSE(pictures->TilesIn(CMosaicPictures::Hf, e - 1, n - 1, e + 1, n + 1).empty())
        << "the pictures lie where zone 29 has the line";
    EXPECT_EQ(session.BehindText(), "");

    // Atomic because the callback sets them on another thread. done is set last, so once it reads
    // true the other two have their values.
    std::atomic<bool> done{false}, written{false}, offGui{false};
    const std::thread::id gui = std::this_thread::get_id();
    const QString file = dir.filePath("hf.tif");
    session.ExportMosaic(0, file.toStdString(),
                         [&](const mosaicexport::Result& r)
                         {
                             written = r.written;
                             offGui = std::this_thread::get_id() != gui;
                             done = true;
                         });
    // Drain waits for the export as well as for pings. The callback refers to locals of this test,
    // so it must have run before they go out of scope.
    session.Drain();
    ASSERT_TRUE(done);
    EXPECT_TRUE(written);
    EXPECT_TRUE(offGui);
    EXPECT_GT(QFileInfo(file).size(), 0);

    std::atomic<bool> refused{false};
    // One flag for both conditions: nothing was written, and the message is exactly the one
    // expected.
    session.ExportDepth(dir.filePath("depth.tif").toStdString(), [&](const mosaicexport::Result& r)
                        { refused = !r.written && r.message == "nothing to export yet"; });
    session.Drain();
    EXPECT_TRUE(refused) << "no multibeam: nothing to write";
    // Taken off while both the sinks and the session still exist; the sinks, declared later, are
    // destroyed first.
    session.UnsubscribeFrom(sinks);
}

TEST(MosaicSettingsTest, TheKeptOptionsComeBackAndAFileThatLiesGivesTheDefaults)
{
    MosaicSettings s;
    s.sonar = 1;
    s.showDepth = false;
    s.mosaicOpacity = 70;
    s.cellCm = 25;
    s.depthCellCm = 100;
    s.overlap = 2;
    EXPECT_EQ(MosaicSettings::FromJson(s.ToJson()), s);

    // The settings file is outside input: what is out of bounds or of another kind is the default.
    QJsonObject lies;
    // Four numbers out of bounds, then a text where a number belongs and a number where a switch
    // belongs. Comparing the whole object also covers keys that are absent, such as showDepth.
    lies.insert("sonar", 7);
    lies.insert("mosaicOpacity", 400);
    lies.insert("cellCm", -5);
    lies.insert("depthCellCm", 0);
    lies.insert("overlap", "brightest");
    lies.insert("showMosaic", 1);
    EXPECT_EQ(MosaicSettings::FromJson(lies), MosaicSettings{});

    const MosaicSurveyOptions o = SurveyOptionsFrom(s);
    // Settings are in centimetres and survey options in metres: 25 becomes 0.25, and 100 becomes
    // 1.0 for the depth grid.
    EXPECT_DOUBLE_EQ(o.mosaic.cellSize, 0.25);
    EXPECT_EQ(o.mosaic.rule, OverlapRule::Brightest);
    EXPECT_DOUBLE_EQ(o.depthGrid.cellSize, 1.0);
    EXPECT_TRUE(o.sideScan[0] && o.sideScan[1]) << "both are mosaicked; the map shows one";
    EXPECT_EQ(SurveyOptionsFrom(MosaicSettings{}).mosaic.cellSize, 0.0) << "the sonar's own by default";
}
