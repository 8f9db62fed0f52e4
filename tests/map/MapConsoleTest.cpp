// The survey map in the program: the console's "Survey Map" button shows and hides it, its shown state,
// place, charts and switches come back at the next start.
#include "app/ConsoleProgram.h"

#include "console/ConsoleDlg.h"
#include "console/ConsoleIds.h"
#include "map/MapView.h"
#include "map/SurveyMapWindow.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/FakeMarlClient.h"
#include "support/Snapshot.h"
#include "support/TestEnvironment.h"
#include "tests/map/ChartFixtures.h"
#include "tests/map/Waiting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class MapConsoleTest : public ::testing::Test
{
protected:
    CScriptedMessageBox boxes;
    CFakeClock clock;
    std::unique_ptr<CSettings> settings;
    std::unique_ptr<CConsoleProgram> program;

    void SetUp() override
    {
        platform::SetMessageBoxes(&boxes);
        platform::SetClock(&clock);
        QFile::remove(CSettingsFile::Path());
        settings = std::make_unique<CSettings>();
        settings->Store().SetDefaults();
        settings->Store().Save();
    }
    void TearDown() override
    {
        program.reset();
        settings.reset();
        QFile::remove(CSettingsFile::Path());
        platform::SetMessageBoxes(nullptr);
        platform::SetClock(nullptr);
    }
    void Start()
    {
        program = std::make_unique<CConsoleProgram>(*settings,
                                                    std::unique_ptr<CMarlRemoteClient>(new CFakeMarlClient));
        program->SetWindowFactory([](int) { return nullptr; });
        program->Initialise();
        program->Console().show();
    }
    // Quits and starts again on the same files.
    void Restart()
    {
        program->Close();
        program.reset();
        settings = std::make_unique<CSettings>();
        Start();
    }
    QWidget* Button() { return program->Console().Control(ConsoleId::ViewMap); }
};
} // namespace

TEST_F(MapConsoleTest, TheButtonShowsAndHidesTheMapAndItsStateComesBack)
{
    Start();
    ASSERT_NE(program->MapDisplay(), nullptr);
    EXPECT_FALSE(program->MapDisplay()->isVisible()) << "hidden at a first start";
    ASSERT_NE(Button(), nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(Button())->text(), "Survey Map");
    // Below the pages, left of the bitmap, inside the console: nothing else of the layout moves.
    const QRect pages = program->Console().Control(ConsoleId::Tabs)->geometry();
    EXPECT_GE(Button()->geometry().top(), pages.bottom());
    EXPECT_LE(Button()->geometry().bottom(), program->Console().height());
    EXPECT_LE(Button()->geometry().right(), program->Console().width() - 100);

    EXPECT_EQ(Button()->property("shade").toString(), "7,8,40,4,55,55,255") << "as the display toggles";
    QTest::mouseClick(Button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program->MapDisplay()));
    EXPECT_EQ(Button()->property("shade").toString(), "7,8,20,14,0,80,244") << "the shown look";
    EXPECT_TRUE(settings->Map().Get().shown);
    QApplication::processEvents();
    testenv::Snapshot(&program->Console(), "map-console-button.png");

    // A chart added, a switch turned off, the window moved: all kept.
    const QString chart = testenv::Folder() + "console-chart.geojson";
    ASSERT_TRUE(chartfixtures::Polygons(chart, "GeoJSON", "EPSG:4326",
                                        {{{-5.486, 56.412}, {-5.485, 56.412}, {-5.485, 56.413}}}));
    program->MapDisplay()->AddChart(chart);
    ASSERT_TRUE(maptest::Wait([&] { return !program->MapDisplay()->View().Charts().empty(); }));
    QTest::mouseClick(program->MapDisplay()->Control(CSurveyMapWindow::IdLf), Qt::LeftButton);
    program->MapDisplay()->setGeometry(QRect(150, 120, 800, 600));
    Restart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program->MapDisplay())) << "shown again";
    EXPECT_EQ(Button()->property("shade").toString(), "7,8,20,14,0,80,244");
    EXPECT_EQ(program->MapDisplay()->geometry().size(), QSize(800, 600));
    ASSERT_TRUE(maptest::Wait([&] { return !program->MapDisplay()->View().Charts().empty(); }));
    EXPECT_EQ(program->MapDisplay()->View().Charts()[0]->path, chart);
    EXPECT_FALSE(program->MapDisplay()->View().CoverageShown(1));
    EXPECT_TRUE(program->Map().Frame().IsSet()) << "the chart chose the frame";

    // The pointer's position in the format the navigation log has chosen.
    CMapView& view = program->MapDisplay()->View();
    const QPointF middle(view.width() / 2.0, view.height() / 2.0);
    for (uint32_t format : {0u, 1u})
    {
        settings->Navigation().Change([format](NavigationSettings& n) { n.format = format; });
        QMouseEvent move(QEvent::MouseMove, middle, view.mapToGlobal(middle), Qt::NoButton, {}, {});
        QApplication::sendEvent(&view, &move);
        const QString text = program->MapDisplay()->PointerText();
        EXPECT_EQ(text.contains(" : "), format == 0) << text.toStdString();
        EXPECT_EQ(text.startsWith("56.41"), format == 1) << text.toStdString();
    }

    // Its close box hides it, the button shows it hidden, and it stays hidden at the next start.
    program->MapDisplay()->close();
    EXPECT_EQ(Button()->property("shade").toString(), "7,8,20,4,55,55,255") << "as a display toggle's";
    EXPECT_FALSE(settings->Map().Get().shown);
    Restart();
    EXPECT_FALSE(program->MapDisplay()->isVisible());
}

TEST_F(MapConsoleTest, TheRecordRoadOfTheProgramFillsTheMap)
{
    Start();
    // Navigation (3100) and an HF ping (3000 from 11002) as the link's data callback gets them.
    const auto post = [&](const std::vector<unsigned char>& record)
    {
        CRecordIntake::DataCallback(&program->Intake(), const_cast<unsigned char*>(record.data()),
                                    (unsigned long)record.size());
        QCoreApplication::sendPostedEvents(&program->Intake());
    };
    for (int k = 0; k < 10; ++k)
    {
        QvNavigation nav;
        nav.latitude = (56.412 + k * 2e-6) * 3.14159265358979 / 180.0;
        nav.longitude = -5.486 * 3.14159265358979 / 180.0;
        nav.altitude = 12.0;
        const QvTime t{2026, 100, float(10.0 + 0.1 * k), 3, 4};
        nav.stamp = t;
        post(QvBuildNavigation(11004, t, nav));
        QvSideScanPing ping;
        ping.port.assign(2500, 1000);
        ping.starboard.assign(2500, 1000);
        ping.portIntervalNs = ping.starboardIntervalNs = 26667; // 50 m
        post(QvBuildSideScan(11002, t, ping));
    }
    const auto tally = program->Map().Tally();
    EXPECT_EQ(tally.fixes, 10u);
    EXPECT_EQ(tally.pings, 10u);
    // The first fixes wait to be confirmed by the ones after them: the pings before have no navigation.
    EXPECT_EQ(tally.noNavigation, CFixFilter::Confirm - 1);
    EXPECT_EQ(tally.footprints, 2 * (10 - (CFixFilter::Confirm - 1)));
    EXPECT_EQ(program->Map().Frame().Zone(), 30);
}
