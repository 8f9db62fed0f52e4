// The map as the operator sees it, for the docs: live during plcsim's third line, with the wreck marked
// as a contact; and the real recording over a chart of its own extent.
#include "contacts/ContactBook.h"
#include "contacts/NavigationTrack.h"
#include "intake/RecordIntake.h"
#include "map/ChartLoader.h"
#include "map/MapView.h"
#include "map/SurveyMap.h"
#include "map/SurveyMapWindow.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "plcsim/Survey.h"
#include "support/Snapshot.h"
#include "support/TestEnvironment.h"
#include "tests/map/ChartFixtures.h"
#include "tests/map/PlcsimFeed.h"
#include "tests/map/Waiting.h"
#include "tests/map/XtfFeed.h"
#include "vehicle/NavigationText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
using namespace plcsim::survey;

// Takes radians and gives metres along and across plcsim's line plan. The offsets from the scene's
// origin are taken on a sphere, with longitude scaled by the cosine of the origin's latitude,
// before ToLine turns them onto the plan.
void LinePlace(double latRad, double lonRad, double& along, double& across)
{
    const double lat0 = OriginLatDeg * Pi / 180.0, lon0 = OriginLonDeg * Pi / 180.0;
    ToLine((latRad - lat0) * EarthRadius, (lonRad - lon0) * EarthRadius * std::cos(lat0), along, across);
}
} // namespace

TEST(SurveyMapScreenshots, LiveDuringPlcsimsThirdLineWithTheWreckMarked)
{
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake{boxes, clock};
    CNavigationTrack track;
    const QString contacts = testenv::Folder() + "shot-contacts.json";
    // A contacts file left by an earlier run would bring its marks into the picture, so it goes
    // before the book is made.
    QFile::remove(contacts);
    CContactBook book{track, boxes, contacts};
    CSurveyMap map;
    map.SetContactBook(&book);
    CRecordSinks sinks;
    plcsimfeed::CSideScanTap tap;
    sinks.SubscribeAll(&map);
    sinks.Subscribe(static_cast<INavigationSink*>(&track));
    sinks.Subscribe(&tap);
    CRecordIntake::Receivers road;
    road.sinks = &sinks;
    intake.SetReceivers(road);

    // The wreck is marked on the HF ping that passes its middle on line 0, at its slant range.
    SonarPing wreckPing;
    bool marked = false;
    double along = 0, across = 0;
    tap.take = [&](const SideScanLine& line)
    {
        if (marked || line.sonar != 0 || line.ping.starboardIntervalNs == 0)
            return;
        const auto& v = map.CurrentVehicle();
        LinePlace(v.latitude * Pi / 180.0, v.longitude * Pi / 180.0, along, across);
        if (std::abs(across) > 2.0 || along < WreckAlong)
            return;
        // The ping is copied, because the mark is made from it only after the play has ended.
        wreckPing = line.ping;
        marked = true;
    };
    // 1720 s is only the upper limit: the callback runs after each navigation or side-scan record,
    // and its false ends the play early.
    plcsimfeed::Play(intake, 1720.0,
                     [&](uint32_t)
                     {
                         const auto& v = map.CurrentVehicle();
                         // There is no position to compare until the map knows the vehicle, so the
                         // play simply goes on.
                         if (!v.known)
                             return true;
                         LinePlace(v.latitude * Pi / 180.0, v.longitude * Pi / 180.0, along, across);
                         // Line 2, two thirds along.
                         return !(std::abs(across - 2 * LineSpacing) < 2.0 && along > 330.0);
                     });
    // Without a kept ping its interval would be no use as the divisor below.
    ASSERT_TRUE(marked);
    ContactMark mark;
    mark.ping = wreckPing;
    mark.side = 1;
    // The slant range is the long side of a right triangle, with the wreck's distance from the
    // line and the vehicle's altitude as the other two.
    const double slant = std::hypot(WreckAcross, map.CurrentVehicle().altitude);
    // The interval times 750 m/s, half of a 1500 m/s sound speed because the echo travels out and
    // back, is the slant range one sample covers. At 26667 ns that is about 0.02 m, so 25 m falls
    // on sample 1249 after the cast cuts off the fraction.
    mark.sample = uint32_t(slant / (wreckPing.starboardIntervalNs * 1e-9 * 750.0));
    uint32_t id = 0;
    ASSERT_EQ(book.Mark(mark, &id), contactgeo::Refusal::None);
    ASSERT_TRUE(book.Rename(id, "Wreck"));

    CSurveyMapWindow::Hooks hooks;
    hooks.positionText = [](double lat, double lon)
    {
        return navtext::LatitudeText(lat, navtext::DegMinSec) + "   " +
               navtext::LongitudeText(lon, navtext::DegMinSec);
    };
    CSurveyMapWindow window(map, boxes, hooks);
    window.resize(1000, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.View().ShowAll();
    window.View().Tick();
    // The pointer over the seabed between lines 1 and 2, for the read-out below the map.
    const QPointF at(560, 420);
    // The move goes straight to the view, so the picture does not depend on where the real pointer
    // is. With no button held it is a hover, not a drag.
    QMouseEvent move(QEvent::MouseMove, at, window.View().mapToGlobal(at), Qt::NoButton, {}, {});
    QApplication::sendEvent(&window.View(), &move);
    QApplication::processEvents();
    testenv::Snapshot(&window, "map-live-plcsim.png");
}

// Feeds the recorded file to the map, then draws a chart around the recorded positions, so that
// track, coverage and chart overlap whatever place the file comes from.
TEST(SurveyMapScreenshots, TheRealRecordingOverAChartOfItsOwnExtent)
{
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not read";
    CScriptedMessageBox boxes;
    CSurveyMap map;
    std::vector<GeoFix> fixes;
    ASSERT_EQ(xtffeed::Feed(data + "/scotsman-iver2.xtf", map, &fixes), 461);

    // A chart of the recording's own extent, made with GDAL in geographic degrees: depth areas in the
    // blues of a nautical chart, a contour every 2 m.
    double lat0 = 90, lat1 = -90, lon0 = 180, lon1 = -180;
    // The limits start inverted, so the first valid fix sets all four of them.
    for (const GeoFix& f : fixes)
    {
        if (!CFixFilter::Valid(f))
            continue; // a ping without a position yet
        lat0 = std::min(lat0, f.latitude), lat1 = std::max(lat1, f.latitude);
        lon0 = std::min(lon0, f.longitude), lon1 = std::max(lon1, f.longitude);
    }
    // Each side gets 80 % of the extent plus a fixed margin, which keeps the chart from having no
    // width when the track runs along a meridian or a parallel. An extent of 0.001 degrees of
    // latitude gets 0.0011 on each side, 0.0032 in all. Both margins are worked out before the
    // limits move.
    const double padLat = (lat1 - lat0) * 0.8 + 3e-4, padLon = (lon1 - lon0) * 0.8 + 4e-4;
    lat0 -= padLat, lat1 += padLat, lon0 -= padLon, lon1 += padLon;
    const int w = 600, h = 600;
    const QString chart = testenv::Folder() + "scotsman-chart.tif";
    // The chart is placed by its north-west corner, lon0 and lat1, and one pixel is a 600th of its
    // width in degrees.
    ASSERT_TRUE(chartfixtures::GeoTiff(
        chart, "EPSG:4326", lon0, lat1, (lon1 - lon0) / w, w, h,
        [&](int x, int y)
        {
            const double depth = 8.0 + 0.012 * x + 0.02 * y + 1.5 * std::sin(x / 70.0) + std::cos(y / 55.0);
            // Bands are 2 m deep: a depth of 9 m gives band 4, and 16 m gives band 8.
            const double band = std::floor(depth / 2.0);
            // The first 0.08 m of each band is drawn as the contour, so this test comes before the
            // band's colour is chosen.
            if (depth / 2.0 - band < 0.04)
                return 0x5A78A0u; // the contour
            static const uint32_t blues[] = {0xE6F2FAu, 0xD2E6F5u, 0xBED9F0u, 0xAACDEBu, 0x96C0E6u};
            // Band 4 takes the lightest blue and band 8 the darkest. The depth passes 16 m towards
            // the south-east corner, and the clamp keeps those bands on the last colour.
            return blues[std::clamp(int(band) - 4, 0, 4)];
        }));
    CSurveyMapWindow::Hooks hooks;
    hooks.positionText = [](double lat, double lon)
    {
        return navtext::LatitudeText(lat, navtext::DegMinSec) + "   " +
               navtext::LongitudeText(lon, navtext::DegMinSec);
    };
    CSurveyMapWindow window(map, boxes, hooks);
    window.resize(1000, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.AddChart(chart);
    // The chart is loaded in the background. Waiting for an idle loader and a chart in the view's
    // list makes sure that ShowAll runs with the chart already there.
    ASSERT_TRUE(maptest::Wait([&] { return !window.Loader().Busy() && !window.View().Charts().empty(); }));
    window.View().ShowAll();
    window.View().Tick();
    QApplication::processEvents();
    testenv::Snapshot(&window, "map-xtf-chart.png");
}
