// The survey map live during plcsim's fourth line, with the HF mosaic beneath the track and the depth grid
// over it: the console's mosaic fed by the road, filled on its worker and drawn through the map's layers.
#include "intake/RecordIntake.h"
#include "map/MapView.h"
#include "map/SurveyMap.h"
#include "map/SurveyMapWindow.h"
#include "mosaic/MosaicMapBar.h"
#include "mosaic/MosaicMapLayer.h"
#include "mosaic/MosaicSession.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "plcsim/Simulator.h"
#include "plcsim/Survey.h"
#include "settings/Settings.h"
#include "support/Snapshot.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
using namespace plcsim::survey;

// Turns a position in degrees into metres along and across the survey's lines. The offset from the
// origin, in radians, times the earth's radius gives metres north; for metres east it is also
// shrunk by the cosine of the origin's latitude. One cosine serves the whole area, which suits a
// survey small beside the earth.
void LinePlace(double latDeg, double lonDeg, double& along, double& across)
{
    const double lat0 = OriginLatDeg * Pi / 180.0, lon0 = OriginLonDeg * Pi / 180.0;
    ToLine((latDeg * Pi / 180.0 - lat0) * EarthRadius,
           (lonDeg * Pi / 180.0 - lon0) * EarthRadius * std::cos(lat0), along, across);
}
} // namespace

TEST(MosaicLiveMap, TheMapDuringPlcsimsFourthLineShowsTheMosaicAndTheDepthGrid)
{
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake{boxes, clock};
    for (int i : {CRecordIntake::HfPort, CRecordIntake::HfStarboard, CRecordIntake::LfPort,
                  CRecordIntake::LfStarboard})
        intake.Scaler(i).SetEnabled(true);
    CSurveyMap map;
    CRecordSinks sinks;
    sinks.SubscribeAll(&map);
    QTemporaryDir store;
    MosaicSurveyOptions options;
    options.mosaic.cellSize = 0.1;
    CMosaicSession session(options, store.path().toStdString());
    // Connected before any record is delivered, so the session takes over the grid the map chooses
    // from the data. The zones are compared further down.
    QObject::connect(&map, &CSurveyMap::FrameChosen, [&] { session.SetFrame(map.Frame()); });
    session.SubscribeTo(sinks);
    CRecordIntake::Receivers road;
    road.sinks = &sinks;
    // From here a record delivered to the intake reaches both the map and the session through the
    // shared sinks.
    intake.SetReceivers(road);

    // plcsim's survey, every stream the mosaic takes, until line 3 (run back towards the start) is 60 %
    // done.
    struct : plcsim::CPlcSimulator::ISink
    {
        // Nothing is sent to clients: the records are taken from the simulator by the tap below,
        // so this sink drops what it gets.
        void Send(plcsim::CPlcSimulator::ClientId, const std::vector<unsigned char>&, bool) override {}
        void Close(plcsim::CPlcSimulator::ClientId) override {}
    } nowhere;
    plcsim::SimConfig config;
    config.alarms = false;
    // A fixed seed and start time keep the simulated survey the same from run to run, so the
    // thresholds below stay meaningful.
    config.seed = 1;
    config.startUnix = 1775779200.0;
    plcsim::CPlcSimulator sim(config, &nowhere);
    bool go = true;
    sim.SetTap(
        [&](const std::vector<unsigned char>& record)
        {
            // The type is the 32-bit value at byte 32, so a record needs 36 bytes to have one. A
            // shorter record gets type 0 and is dropped by the filter that follows.
            const uint32_t type = record.size() >= 36 ? QvGetU32(&record[32]) : 0;
            // go is tested here as well as in the loop, because one Advance may bring several
            // records after the one that ended the run.
            if (!go || (type != 3100 && type != 3000 && type != 7000 && type != 7004 && type != 7006))
                return;
            intake.DeliverRecord(record.data(), record.size());
            const auto& v = map.CurrentVehicle();
            if (!v.known)
                return;
            double along = 0, across = 0;
            LinePlace(v.latitude, v.longitude, along, across);
            // Lines count from 0, so the fourth lies at 3 * LineSpacing. It is run back, with
            // along falling, and the run ends once less than 200 m is left. Both conditions are
            // needed: earlier lines also pass below 200 m along, but not within 2 m of this line.
            go = !(std::abs(across - 3 * LineSpacing) < 2.0 && along < 200.0);
        });
    // Simulated seconds, not real ones, in steps of 0.05. The limit of 2400 ends the loop if the
    // vehicle never gets there, and the assertion after it then fails.
    for (double t = 0.0; t <= 2400.0 && go; t += 0.05)
        sim.Advance(t);
    ASSERT_FALSE(go) << "the survey reached its fourth line";
    // The mosaic is filled on a worker, so the counts are read only after it has caught up.
    session.Drain();
    const CMosaicPictures::Status status = session.Pictures()->GetStatus();
    EXPECT_GT(status.laid[0], 10000u);
    EXPECT_GT(status.soundings, 500000u);
    EXPECT_EQ(status.zone, map.Frame().Zone()) << "the mosaic lies on the map's grid";
    EXPECT_EQ(session.BehindText(), "");

    CSurveyMapWindow window(map, boxes, {});
    CSettings settings;
    // At an opacity of 45 the depth grid lets the side-scan beneath it show through.
    settings.Mosaic().Change([](MosaicSettings& s) { s.depthOpacity = 45; });
    CMosaicMapLayer hf(session.Pictures(), CMosaicPictures::Hf, window.View());
    CMosaicMapLayer lf(session.Pictures(), CMosaicPictures::Lf, window.View());
    CMosaicMapLayer depth(session.Pictures(), CMosaicPictures::Depth, window.View());
    auto* bar = new CMosaicMapBar(session, hf, lf, depth, settings.Mosaic(), boxes, &window);
    // The bar has the window as its parent and is deleted with it. The cast gives null for any
    // layout but a QBoxLayout, so the window has to keep one.
    qobject_cast<QBoxLayout*>(window.layout())->addWidget(bar);
    EXPECT_TRUE(hf.Shown());
    EXPECT_FALSE(lf.Shown()) << "the map shows one side-scan's mosaic";
    EXPECT_TRUE(depth.Shown());
    // The map's coverage tint off (its HF and LF switches), so the mosaic shows as it is.
    window.resize(1100, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int id : {CSurveyMapWindow::IdHf, CSurveyMapWindow::IdLf})
        QTest::mouseClick(window.Control(id), Qt::LeftButton);
    window.View().ShowAll();
    window.View().Tick();
    // Handles the events still waiting, repaints among them, before the picture is taken.
    QApplication::processEvents();

    // The read-out under the pointer names the mosaic's value and the depth there.
    double e = 0, n = 0, x = 0, y = 0, lat = 0, lon = 0;
    // The way back from LinePlace: a place given in the survey's line coordinates becomes metres,
    // then latitude and longitude in radians, then degrees for the map's frame. It has to lie
    // where both the mosaic and the depth grid hold data, or the read-out would lack one of them.
    ToWorld(250.0, 60.0, x, y);
    ToGeographic(x, y, lat, lon);
    ASSERT_TRUE(map.Frame().Forward(lat * 180 / Pi, lon * 180 / Pi, e, n));
    const QString readout = window.View().LayerReadouts(e, n);
    EXPECT_TRUE(readout.contains("Mosaic ")) << readout.toStdString();
    EXPECT_TRUE(readout.contains("Depth ")) << readout.toStdString();
    EXPECT_TRUE(
        static_cast<QLabel*>(bar->Control(CMosaicMapBar::IdStatus))->text().startsWith("HF mosaic: "));
    testenv::Snapshot(&window, "mosaic-live-map.png");
}
