/*
 * Runs the real map window offscreen-style against a scripted message box, a fake settings store
 * and synthetic records, and judges it mainly by pixel colours, viewport values and render counts.
 * A fixture feeds fixes to both the navigation track and the map, and pings to the map; the view
 * takes these up at a Tick and then draws. Tests fix the viewport first, compute with ToPixel
 * where something must appear, and sample the picture there. Chart loading and the track export
 * finish later, so tests wait for them before checking results. Input goes through Qt events, so
 * the widgets' own handlers are exercised.
 */
#include "map/SurveyMapWindow.h"

#include "contacts/ContactBook.h"
#include "contacts/NavigationTrack.h"
#include "controls/ShadeButton.h"
#include "map/ChartLoader.h"
#include "map/MapLayer.h"
#include "map/MapView.h"
#include "map/SurveyMap.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxService.h"
#include "support/TestEnvironment.h"
#include "tests/contacts/NavFixes.h"
#include "tests/map/ChartFixtures.h"
#include "tests/map/Waiting.h"
#include "vehicle/NavigationText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace navfixes;

namespace
{
// Each run starts at this position. It lies in zone 30, which the restore test expects the chart
// to choose.
constexpr double Lat = 56.412, Lon = -5.486;

// Keeps the last state in memory. Tests may preload it before Restore() and read it after a save,
// while the counter shows whether an action saved at all, even if the state came out the same.
struct FakeStore : IMapWindowStore
{
    MapWindowState state;
    int saves = 0;
    MapWindowState LoadMapState() override { return state; }
    void SaveMapState(const MapWindowState& s) override
    {
        state = s;
        ++saves;
    }
};

// Ticks first because new records and view changes wait for a tick before they are painted. The
// image has the view's size, so its pixel coordinates are the ones ToPixel gives.
QImage Picture(CMapView& view)
{
    view.Tick();
    QImage img(view.size(), QImage::Format_RGB32);
    QPainter p(&img);
    view.Draw(p);
    return img;
}

// The pointer over a place of the view, without a button: sent, not moved, so that where the real
// cursor was left does not matter.
void Hover(QWidget& view, const QPointF& at)
{
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, {}, {});
    QApplication::sendEvent(&view, &move);
}

// Compares each channel by itself, limits included: with 12, a green of 90 accepts 78 to 102. A
// tolerance of 0 demands the exact colour, and alpha is ignored.
bool Near(QRgb a, const QColor& b, int tolerance = 12)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// A window over a map whose vehicle ran 40 m north at 2 m/s, at 12 m altitude, seen by the HF side-scan.
struct Fixture
{
    CScriptedMessageBox boxes;
    CNavigationTrack nav;
    QString contactsPath = testenv::Folder() + "window-contacts.json";
    std::unique_ptr<CContactBook> book;
    CSurveyMap map;
    FakeStore store;
    std::vector<uint32_t> opened;
    // Read by the position hook at each call, so a test can change the format while the window is
    // open; the text changes with the next pointer move.
    int format = 0;
    // Declared last so that it is destroyed first: its hooks point at the store and capture this
    // fixture. For the same reason the book stands before the map, which is given its raw pointer.
    std::unique_ptr<CSurveyMapWindow> window;

    Fixture()
    {
        // Fixtures share this path, so a file left by an earlier test is removed before a book is
        // made on it.
        QFile::remove(contactsPath);
        book = std::make_unique<CContactBook>(nav, boxes, contactsPath);
        map.SetContactBook(book.get());
        CSurveyMapWindow::Hooks hooks;
        hooks.positionText = [this](double lat, double lon)
        { return navtext::LatitudeText(lat, format) + "   " + navtext::LongitudeText(lon, format); };
        hooks.openContact = [this](uint32_t id) { opened.push_back(id); };
        hooks.store = &store;
        window = std::make_unique<CSurveyMapWindow>(map, boxes, hooks);
        window->resize(900, 700);
        window->show();
        // EXPECT and not ASSERT, since a fatal assertion returns from its function in a way a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Starts again at t = 100 s and at Lat on each call; it does not continue the run before. Both
    // ends count, so Run(20.0) gives 201 fixes, from 100 s to 120 s and over 40 m. The heading
    // goes into the fixes alone: the positions move north whatever it is.
    void Run(double seconds, double heading = 0.0)
    {
        // A rounded length of a degree of latitude, which turns the 0.2 m step between fixes (2
        // m/s at 10 Hz) into degrees.
        const double mPerDegLat = 111320.0;
        for (int k = 0; k <= int(seconds * 10); ++k)
        {
            const double t = 100.0 + k * 0.1;
            const QvNavigation fix = Nav(t, Lat + k * 0.2 / mPerDegLat, Lon, heading, 12.0);
            // Both need the fix: the contact book places its marks from the navigation track,
            // while the map draws from its own records.
            nav.AddFix(fix);
            map.OnNavigation(fix);
            SideScanLine ping;
            // 10 ms after its fix, so that navigation for the ping's time has already arrived.
            ping.ping.time = TimeOfDay(t + 0.01);
            ping.ping.number = uint32_t(k);
            ping.ping.portSamples = ping.ping.starboardSamples = 2500;
            ping.ping.portIntervalNs = ping.ping.starboardIntervalNs = 26667; // 50 m
            map.OnSideScan(ping);
        }
    }
    // The time must lie within a run already made, or the book has no navigation to place the mark
    // with. Samples are 2 cm of slant range apart as in Run, so sample 1500 is 30 m; at 12 m
    // altitude that is sqrt(900 - 144) = 27.5 m over the ground.
    uint32_t MarkContact(double t, int side, uint32_t sample)
    {
        ContactMark m;
        m.ping.time = TimeOfDay(t);
        m.ping.portSamples = m.ping.starboardSamples = 2500;
        m.ping.portIntervalNs = m.ping.starboardIntervalNs = 26667;
        m.side = side;
        m.sample = sample;
        uint32_t id = 0;
        EXPECT_EQ(book->Mark(m, &id), contactgeo::Refusal::None);
        return id;
    }
};
} // namespace

TEST(SurveyMapWindowTest, TheVehicleAndAContactAreDrawnAtThePixelsTheFrameAndZoomPredict)
{
    Fixture f;
    f.Run(20.0);
    const uint32_t id = f.MarkContact(110.0, 1, 1500); // 30 m slant to starboard, 10 s into the run
    CMapView& view = f.window->View();
    const auto& v = f.map.CurrentVehicle();
    ASSERT_TRUE(v.known);
    // A known view: the vehicle 100 pixels right and 50 down of the centre, at 0.25 m a pixel.
    view.SetFollow(false);
    // Pixel rows grow downward but northings grow upward, so the centre goes 25 m west and 12.5 m
    // north of the vehicle to put it right of and below the middle.
    view.SetViewport(v.e - 100 * 0.25, v.n + 50 * 0.25, 0.25);
    const QImage img = Picture(view);
    const QPointF at(view.width() / 2.0 + 100, view.height() / 2.0 + 50);
    // The symbol's body lies ahead of its centre along the heading (up the screen, bent by the
    // convergence by less than a pixel over this length).
    EXPECT_TRUE(Near(img.pixel(int(at.x()), int(at.y() - 4)), QColor(255, 90, 0)))
        << std::hex << img.pixel(int(at.x()), int(at.y() - 4));
    EXPECT_FALSE(Near(img.pixel(int(at.x()), int(at.y() - 30)), QColor(255, 90, 0))) << "and nowhere else";

    ASSERT_EQ(f.map.Contacts().size(), 1u);
    const MapContact& c = f.map.Contacts()[0];
    const QPointF cp = view.Viewport().ToPixel(c.e, c.n);
    EXPECT_TRUE(Near(img.pixel(int(std::round(cp.x())), int(std::round(cp.y()))), QColor(255, 220, 0)));
    // Where the contact lies: 10 s back along the track (20 m south), about 27 m to starboard (east);
    // the grid is turned a degree from true north here, which moves it half a metre south.
    EXPECT_NEAR(cp.x() - at.x(), std::sqrt(30.0 * 30.0 - 144.0) / 0.25, 4.0);
    // Positive is down the screen, hence south: 20.5 m is 82 pixels, and the eastward offset above
    // is 27.5 m or 110 pixels. The tolerance of 4 pixels is 1 m.
    EXPECT_NEAR(cp.y() - at.y(), 20.5 / 0.25, 4.0);

    // A click on it opens it in the contact list; a click beside it does not.
    QTest::mouseClick(&view, Qt::LeftButton, {}, cp.toPoint() + QPoint(2, 1));
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0], id);
    // 40 pixels is 10 m at this scale, well clear of the symbol, so the count must stay at one.
    QTest::mouseClick(&view, Qt::LeftButton, {}, cp.toPoint() + QPoint(40, 0));
    EXPECT_EQ(f.opened.size(), 1u);
}

TEST(SurveyMapWindowTest, AChartPolygonIsDrawnUnderTheTrackWhereItsCoordinatesSay)
{
    Fixture f;
    f.Run(20.0);
    // A GeoJSON rectangle 30 x 20 m from 10 m west of the start of the run; the track runs over it.
    CSurveyFrame frame = f.map.Frame();
    double e0 = 0, n0 = 0;
    ASSERT_TRUE(frame.Forward(Lat, Lon, e0, n0));
    std::vector<std::pair<double, double>> ring;
    for (auto [de, dn] : std::vector<std::pair<double, double>>{{-10, 0}, {20, 0}, {20, 20}, {-10, 20}})
    {
        double lat = 0, lon = 0;
        // The corners are laid out in frame metres and taken back to degrees through the map's own
        // frame, so the drawn rectangle should return to the same metres without allowing for
        // convergence.
        ASSERT_TRUE(frame.Inverse(e0 + de, n0 + dn, lat, lon));
        // Longitude first, the order of GeoJSON coordinates.
        ring.push_back({lon, lat});
    }
    const QString path = testenv::Folder() + "window-square.geojson";
    ASSERT_TRUE(chartfixtures::Polygons(path, "GeoJSON", "EPSG:4326", {ring}));
    f.window->AddChart(path);
    // Waits for both conditions, so that the chart has reached the view and not merely been read.
    ASSERT_TRUE(
        maptest::Wait([&] { return !f.window->Loader().Busy() && !f.window->View().Charts().empty(); }));
    EXPECT_EQ(f.store.state.charts, QStringList{path}) << "kept for the next start";

    CMapView& view = f.window->View();
    view.SetFollow(false);
    view.SetCoverageShown(0, false);        // the chart and the track alone
    view.SetViewport(e0 + 5, n0 + 10, 0.1); // the rectangle fills 300 x 200 pixels at the centre
    const QImage img = Picture(view);
    const auto px = [&](double de, double dn)
    {
        const QPointF p = view.Viewport().ToPixel(e0 + de, n0 + dn);
        return img.pixel(int(std::round(p.x())), int(std::round(p.y())));
    };
    const auto& fix = f.map.Track().At(50); // 10 m into the run
    // Track points are stored relative to the track's origin, which has to be added back before
    // they are frame coordinates.
    const QPointF fixAt =
        view.Viewport().ToPixel(f.map.Track().OriginE() + fix.x, f.map.Track().OriginN() + fix.y);
    // The rectangle ends 20 m east, so these points lie 5 m either side of that edge. Both are far
    // enough from the track, which runs near 0 m east, not to hit its line.
    const QRgb inside = px(15, 5), outside = px(25, 5);
    // The line is antialiased: its pixel nearest the fix, within one either side.
    bool ontrack = false;
    for (int dx = -1; dx <= 1; ++dx)
        ontrack = ontrack || Near(img.pixel(int(std::round(fixAt.x())) + dx, int(std::round(fixAt.y()))),
                                  QColor(200, 20, 60), 30);
    EXPECT_FALSE(Near(inside, QColor(223, 232, 238), 4)) << "the chart's fill";
    EXPECT_TRUE(Near(outside, QColor(223, 232, 238), 4)) << "the sea beyond its edge";
    // The sea colour has more blue than red, so a clear excess of red can't come from the
    // background, and the exact fill need not be known here.
    EXPECT_GT(qRed(inside), qBlue(inside) + 20) << "a land colour";
    EXPECT_TRUE(ontrack) << "the track over the chart";
    // The edge where the chart says: 20 m east of the start, a pixel either side.
    EXPECT_FALSE(Near(px(19.8, 5), QColor(223, 232, 238), 4));
    // At 0.1 m a pixel, 19.8 and 20.2 are two pixels inside and outside the edge, beyond the reach
    // of its antialiasing.
    EXPECT_TRUE(Near(px(20.2, 5), QColor(223, 232, 238), 4));
}

TEST(SurveyMapWindowTest, AChartThatCannotBeReadSaysWhyAndChangesNothing)
{
    Fixture f;
    f.Run(5.0);
    const QString bad = testenv::Folder() + "window-bad.tif";
    {
        // The enclosing block closes the file, and with that flushes it, before the loader opens
        // it.
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Begins like a TIFF and then holds no valid one. The length is passed because the literal
        // contains a zero byte, at which a write of a plain C string would stop.
        out.write("II*\0 not really a picture", 26);
    }
    // Taken just before the chart is added, so that saves made while the window was set up don't
    // count.
    const int saves = f.store.saves;
    f.window->AddChart(bad);
    // Checked before waiting: the wait runs the event loop, after which the load may be over and
    // the progress hidden again.
    EXPECT_TRUE(f.window->Control(CSurveyMapWindow::IdProgress)->isVisible());
    ASSERT_TRUE(maptest::Wait([&] { return !f.window->Loader().Busy(); }));
    EXPECT_TRUE(f.window->Message().startsWith("Chart not added: window-bad.tif: "))
        << f.window->Message().toStdString();
    EXPECT_TRUE(f.window->View().Charts().empty());
    EXPECT_EQ(f.store.saves, saves) << "nothing kept";
    EXPECT_FALSE(f.window->Control(CSurveyMapWindow::IdProgress)->isVisible());
    EXPECT_TRUE(f.boxes.shown.empty()) << "told in the window, no box";
}

TEST(SurveyMapWindowTest, ChartsAndSwitchesComeBackAtTheNextStart)
{
    const QString square = testenv::Folder() + "restore.geojson";
    ASSERT_TRUE(chartfixtures::Polygons(square, "GeoJSON", "EPSG:4326",
                                        {{{Lon, Lat}, {Lon + 0.001, Lat}, {Lon + 0.001, Lat + 0.001}}}));
    Fixture f;
    f.store.state.charts = {square};
    f.store.state.showLf = false;
    // The state was put into the store after the window was built, so it takes effect through this
    // call.
    f.window->Restore();
    ASSERT_TRUE(maptest::Wait([&] { return !f.window->View().Charts().empty(); }));
    EXPECT_TRUE(f.map.Frame().IsSet()) << "the chart chose the frame before any fix";
    EXPECT_EQ(f.map.Frame().Zone(), 30);
    EXPECT_TRUE(f.window->View().CoverageShown(0));
    EXPECT_FALSE(f.window->View().CoverageShown(1));
    f.window->hide();
    // Hiding the window saves its state, with the charts and switches that Restore brought back
    // still in it.
    EXPECT_FALSE(f.store.state.shown);
    EXPECT_EQ(f.store.state.charts, QStringList{square});
    EXPECT_FALSE(f.store.state.showLf);
}

TEST(SurveyMapWindowTest, PanZoomAndFollowTheVehicle)
{
    Fixture f;
    f.Run(2.0);
    CMapView& view = f.window->View();
    view.Tick();
    ASSERT_TRUE(view.Follow());
    const auto& v = f.map.CurrentVehicle();
    EXPECT_NEAR(view.Viewport().centreE, v.e, 1e-6) << "placed on the vehicle at the first fix";
    // The wheel zooms about the pointer: the frame point under it stays.
    const QPoint pointer(200, 150);
    double e0, n0, e1, n1;
    view.Viewport().ToFrame(pointer, e0, n0);
    const double mpp = view.Viewport().metresPerPixel;
    // An angle of 120 is one notch of a usual wheel, which here divides the metres per pixel by
    // 1.25.
    QWheelEvent wheel(pointer, view.mapToGlobal(pointer), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_NEAR(view.Viewport().metresPerPixel, mpp / 1.25, 1e-9);
    view.Viewport().ToFrame(pointer, e1, n1);
    EXPECT_NEAR(e1, e0, 1e-6);
    EXPECT_NEAR(n1, n0, 1e-6);
    // The vehicle runs out of the middle half of the view: the view follows it.
    f.Run(2.0);
    // Each run goes back to the start and ends 120 m north. The tick after it lets the view catch
    // up before the vehicle's place is checked against the middle half, with a pixel to spare.
    for (int k = 0; k < 5; ++k)
        f.Run(60.0), view.Tick();
    const QPointF at = view.Viewport().ToPixel(f.map.CurrentVehicle().e, f.map.CurrentVehicle().n);
    EXPECT_GE(at.y(), view.height() * 0.25 - 1);
    EXPECT_LE(at.y(), view.height() * 0.75 + 1);
    // A drag pans by what the pointer moved and stops following.
    const double ce = view.Viewport().centreE, cn = view.Viewport().centreN;
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(&view, QPoint(340, 320));
    QTest::mouseMove(&view, QPoint(360, 330));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(360, 330));
    EXPECT_FALSE(view.Follow());
    EXPECT_EQ(static_cast<CShadeButton*>(f.window->Control(CSurveyMapWindow::IdFollow))->GetCheck(), 0);
    // The pointer went 60 pixels right and 30 down in total. The picture goes with it, so the
    // centre moves 60 pixels west and 30 north; movement before the drag was recognised must not
    // be lost.
    EXPECT_NEAR(view.Viewport().centreE, ce - 60 * view.Viewport().metresPerPixel, 1e-6);
    EXPECT_NEAR(view.Viewport().centreN, cn + 30 * view.Viewport().metresPerPixel, 1e-6);
    f.Run(60.0);
    view.Tick();
    EXPECT_NEAR(view.Viewport().centreE, ce - 60 * view.Viewport().metresPerPixel, 1e-6) << "it stays put";
}

TEST(SurveyMapWindowTest, NewDataRedrawsOnlyWhereItLandsAndAPanOnlyWhatItUncovers)
{
    Fixture f;
    f.Run(10.0);
    CMapView& view = f.window->View();
    view.SetFollow(false);
    // Settles the first whole drawing, so that the count taken next is a baseline for the records
    // alone.
    Picture(view);
    const int full = view.FullRenders();
    for (int k = 0; k < 20; ++k)
    {
        // Replays the first half second of the run, six fixes and six pings, and so changes a
        // small area each round.
        f.Run(0.5);
        Picture(view);
    }
    EXPECT_EQ(view.FullRenders(), full) << "records only draw their own part";
    EXPECT_GE(view.PartRenders(), 20);
    const auto& vp = view.Viewport();
    // A whole number of pixels, so the kept picture can be shifted without resampling.
    view.SetViewport(vp.centreE + 7 * vp.metresPerPixel, vp.centreN, vp.metresPerPixel);
    const QImage panned = Picture(view);
    EXPECT_EQ(view.FullRenders(), full) << "a pan moves the kept picture";
    // The moved picture equals one drawn whole.
    const MapViewport before = vp;
    // Doubling the scale and going back forces a whole drawing at the panned place. The values
    // come from a copy, which these changes of the viewport can't alter.
    view.SetViewport(before.centreE, before.centreN, before.metresPerPixel * 2.0);
    Picture(view);
    view.SetViewport(before.centreE, before.centreN, before.metresPerPixel);
    const QImage whole = Picture(view);
    EXPECT_GT(view.FullRenders(), full);
    int differ = 0;
    for (int y = 0; y < whole.height(); y += 3)
        for (int x = 0; x < whole.width(); x += 3)
            if (!Near(whole.pixel(x, y), QColor(panned.pixel(x, y)), 40))
                ++differ;
    // Every third pixel in each direction is compared, about a ninth of them, and fewer than one
    // in 200 of those may differ: for a view of 900 x 600 that is under 300 of 60000.
    EXPECT_LT(differ, whole.width() * whole.height() / 9 / 200) << "the same picture, but for antialiasing";
}

TEST(SurveyMapWindowTest, ThePointersPositionInTheLogsFormatAndTheExports)
{
    Fixture f;
    f.Run(10.0);
    CMapView& view = f.window->View();
    view.Tick();
    const auto& v = f.map.CurrentVehicle();
    view.SetViewport(v.e, v.n, 0.5);
    // Wants a view of even width: with an odd one this pixel would lie half a pixel, 0.25 m, from
    // the vehicle, and the easting below is compared to 0.1 m.
    const QPoint centre(view.width() / 2, view.height() / 2);
    f.format = 0;
    Hover(view, centre);
    EXPECT_TRUE(f.window->PointerText().contains(" : ")) << f.window->PointerText().toStdString();
    EXPECT_TRUE(f.window->PointerText().contains(QString("E %1 m").arg(v.e, 0, 'f', 1)))
        << f.window->PointerText().toStdString();
    f.format = 1;
    // Sent again at the same place, because the text is made anew when a pointer event arrives and
    // not when the format changes.
    Hover(view, centre);
    EXPECT_TRUE(f.window->PointerText().startsWith("56.4")) << f.window->PointerText().toStdString();
    // Over the seabed to starboard the pointer tells how often it was seen.
    Hover(view, centre + QPoint(60, 10));
    // The pointer is 30 m to starboard and 5 m back. That lies between the nadir gap and the
    // swath's reach of sqrt(2500 - 144) = 48.5 m, and the many overlapping pings of one run count
    // as a single pass.
    EXPECT_TRUE(f.window->PointerText().contains("seen: HF 1x, LF 0x"))
        << f.window->PointerText().toStdString();

    CScriptedFileDialog files;
    platform::SetFileDialogs(&files);
    // Answers are listed in the order of the clicks below: the track's file first, then the
    // coverage's.
    files.answers.push_back({testenv::Folder() + "window-track.geojson"});
    files.answers.push_back({testenv::Folder() + "window-coverage.geojson"});
    QTest::mouseClick(f.window->Control(CSurveyMapWindow::IdExportTrack), Qt::LeftButton);
    // The track is written on a worker; the buttons wait for it.
    EXPECT_FALSE(f.window->Control(CSurveyMapWindow::IdExportCoverage)->isEnabled());
    ASSERT_TRUE(maptest::Wait([&] { return !f.window->Exporting(); }));
    EXPECT_EQ(f.window->Message(), "Written: window-track.geojson");
    // Unlike the track, the coverage is checked with no wait, so it must be written by the time
    // the click returns.
    QTest::mouseClick(f.window->Control(CSurveyMapWindow::IdExportCoverage), Qt::LeftButton);
    // The dialogs hold a pointer to a local object, so it is taken out before that goes out of
    // scope.
    platform::SetFileDialogs(nullptr);
    EXPECT_TRUE(QFile::exists(testenv::Folder() + "window-track.geojson"));
    EXPECT_TRUE(QFile::exists(testenv::Folder() + "window-coverage.geojson"));
    EXPECT_EQ(f.window->Message(), "Written: window-coverage.geojson");

    // "Clear" empties the layers; an export of nothing says so.
    QTest::mouseClick(f.window->Control(CSurveyMapWindow::IdClear), Qt::LeftButton);
    EXPECT_TRUE(f.map.Track().Empty());
    QTest::mouseClick(f.window->Control(CSurveyMapWindow::IdExportTrack), Qt::LeftButton);
    // One box in the whole test: the two successful exports were reported in the window's message
    // instead.
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "There is no track to export.");
}

TEST(SurveyMapWindowTest, ABurstOfRecordsAndViewChangesIsPaintedOnceAFrame)
{
    Fixture f;
    f.Run(2.0);
    CMapView& view = f.window->View();
    // Stops the view's own ticks, so that the calls below are the only frames. The tick and event
    // round that follow clear pending paints before the counter is installed.
    view.SetTicking(false);
    view.Tick();
    QApplication::processEvents();
    struct Counter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Adds one for a paint event and lets it through, so the view still paints as usual.
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view.installEventFilter(&counter);
    // Between two frames: a second of records, a contact, and a drag and a zoom.
    f.Run(1.0);
    f.MarkContact(101.0, 1, 1500);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 300));
    for (int k = 1; k <= 20; ++k)
        QTest::mouseMove(&view, QPoint(300 + 3 * k, 300));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(360, 300));
    view.ZoomAbout(QPointF(200, 200), 0.8);
    QApplication::processEvents();
    // The events were processed just before, so a paint requested by any of the changes would have
    // been delivered and counted.
    EXPECT_EQ(counter.paints, 0) << "nothing painted between frames";
    view.Tick();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    view.Tick();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1) << "a frame with nothing new paints nothing";
    view.removeEventFilter(&counter);
}

TEST(SurveyMapWindowTest, ALayerOfAnotherWindowIsDrawnBetweenTheChartsAndTheCoverage)
{
    // What the mosaic does: paint its picture, tell the map where it changed, say what lies under the
    // pointer and show a legend.
    struct CFakeLayer : IMapLayer
    {
        int paints = 0;
        MapViewport seen;
        QString LayerName() const override { return QStringLiteral("Mosaic"); }
        void PaintLayer(QPainter& p, const MapViewport& view) override
        {
            ++paints;
            seen = view;
            // Opaque over the whole view, so any other colour found there was drawn after the
            // layer.
            p.fillRect(QRect(0, 0, view.width, view.height), QColor(255, 0, 255));
        }
        QString ReadoutAt(double e, double n) const override
        {
            return QStringLiteral("Backscatter at %1, %2").arg(e, 0, 'f', 0).arg(n, 0, 'f', 0);
        }
        QSize LegendSize() const override { return {40, 20}; }
        void PaintLegend(QPainter& p, const QRect& r) const override { p.fillRect(r, QColor(0, 255, 255)); }
    } layer;
    // Made after the layer and so destroyed before it, which keeps the pointer held by the view
    // valid.
    Fixture f;
    f.Run(10.0);
    CMapView& view = f.window->View();
    view.SetFollow(false);
    view.SetTicking(false);
    IMapLayerHost& host = view;
    host.AddLayer(&layer);
    // Compares addresses: the host hands out the map's own frame, not a copy that could go stale.
    EXPECT_EQ(&host.Frame(), &f.map.Frame());
    const auto& v = f.map.CurrentVehicle();
    view.SetViewport(v.e, v.n, 0.25);
    QImage img = Picture(view);
    ASSERT_GT(layer.paints, 0);
    EXPECT_EQ(layer.seen.metresPerPixel, 0.25);
    const QPointF at = view.Viewport().ToPixel(v.e, v.n);
    const auto px = [&](double dx, double dy) { return img.pixel(int(at.x() + dx), int(at.y() + dy)); };
    // 100 pixels is 25 m south of the vehicle, behind the start of the 20 m run, where neither
    // track nor coverage lies.
    EXPECT_TRUE(Near(px(0, 100), QColor(255, 0, 255), 0)) << "the layer where nothing lies over it";
    const QRgb covered = px(30 / 0.25, 20);
    EXPECT_FALSE(Near(covered, QColor(255, 0, 255), 10)) << "the coverage over it";
    // Magenta has no green, so this amount has to come from the coverage blended over it.
    EXPECT_GT(qGreen(covered), 40) << "HF green over magenta";
    // The legend, bottom right, above the coverage's own.
    const QRgb legend = img.pixel(view.width() - 8 - 20, view.height() - 8 - 10);
    // The sampled point is the middle of the 40 x 20 legend, set 8 pixels in from the corner.
    EXPECT_TRUE(Near(legend, QColor(0, 255, 255), 0));

    // A change in a small area draws only that part again.
    const int full = view.FullRenders(), part = view.PartRenders(), paints = layer.paints;
    // Two opposite corners make an area of 4 x 4 m, 16 pixels square, around the vehicle.
    FrameArea small;
    small.Add(v.e - 2, v.n - 2);
    small.Add(v.e + 2, v.n + 2);
    host.LayerChanged(&layer, small);
    img = Picture(view);
    EXPECT_EQ(view.FullRenders(), full);
    EXPECT_EQ(view.PartRenders(), part + 1);
    EXPECT_EQ(layer.paints, paints + 1);

    // Its words under the pointer.
    Hover(view, at);
    EXPECT_TRUE(view.toolTip().startsWith("Backscatter at ")) << view.toolTip().toStdString();
    host.RemoveLayer(&layer);
    img = Picture(view);
    // Removing the layer must redraw the view by itself; the test reports no change for it.
    EXPECT_FALSE(Near(px(0, 100), QColor(255, 0, 255), 30)) << "gone";
}
