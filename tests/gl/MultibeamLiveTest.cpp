// The console live on plcsim with both multibeam windows shown: the PLC's description reaches the
// bathymetry display, its pings fill the profile and the fan, and the wreck shows when the vehicle passes
// it. Pictures go to the test's folder and, when MARL_SCREENSHOT_DIR is set, there.
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "gl/BathyDisplay.h"
#include "gl/BathyDisplayDlg.h"
#include "gl/ImageryDisplayDlg.h"
#include "gl/WedgeDisplay.h"
#include "settings/Settings.h"
#include "support/PlcSimProcess.h"
#include "support/TestEnvironment.h"
#include "tests/gl/GLTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace gltest;

bool WaitFor(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (done())
            return true;
        QTest::qWait(20);
    }
    return done();
}

void Save(const QImage& shot, const QString& name)
{
    shot.save(testenv::Folder() + name);
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(name));
}

// The screen under the given windows, as the operator sees it.
QImage Screen(const std::vector<QWidget*>& windows)
{
    QRect area;
    for (QWidget* w : windows)
        area |= w->frameGeometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

} // namespace

TEST(MultibeamLive, BothWindowsLiveFromThePlcAndTheWreckShows)
{
    ScopedBoxes b;
    const QString dataRoot = testenv::Folder() + "plc";
    QDir().mkpath(dataRoot);
    CPlcSimProcess plc;
    ASSERT_TRUE(plc.Start({"--data-root", dataRoot, "--no-alarms", "--rate", "2"}));

    CSettings config;
    config.Store().SetDefaults();
    config.Store().Record().plcPort = plc.Port();
    config.Store().Record().consoleLeft = 0;
    config.Store().Record().consoleTop = 0;
    config.Store().Record().bathyRect = {830, 0, 1470, 384};
    config.Store().Record().imageryRect = {830, 392, 1470, 776};
    config.Store().Save();
    {
        CConsoleProgram program(config);
        program.Initialise();
        CConsoleDlg& console = program.Console();
        console.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
        auto* setup = dynamic_cast<CConnectionPage*>(console.Page(ConsolePage::Setup));
        auto* streams = dynamic_cast<CDisplaySetupPage*>(console.Page(ConsolePage::Displays));
        ASSERT_TRUE(setup && streams);
        QTest::mouseClick(setup->Control(ConnectionId::AutoSync), Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(program.Session().IsConnected()) << b.boxes.Texts().join('|').toStdString();

        // The multibeam alone on the "Displays" page.
        auto* sensors = qobject_cast<QComboBox*>(streams->Control(DisplaySetupId::Sensors));
        ASSERT_TRUE(WaitFor([&] { return sensors->findText(QStringLiteral("Kestro QV")) >= 0; }, 15000));
        sensors->setCurrentIndex(sensors->findText(QStringLiteral("Kestro QV")));
        QTest::mouseClick(streams->Control(DisplaySetupId::Add), Qt::LeftButton);
        console.TabCtrl()->SelectTab(ConsolePage::Displays);

        console.ToggleDisplay(8);
        console.ToggleDisplay(9);
        auto* bathy = dynamic_cast<CBathyDisplayDlg*>(program.Displays().Display(8));
        auto* imagery = dynamic_cast<CImageryDisplayDlg*>(program.Displays().Display(9));
        ASSERT_TRUE(bathy && imagery);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bathy));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(imagery));
        const CBathyProfile& profile = bathy->ProfileWindow()->Profile();
        const CWedgeModel& wedge = imagery->WedgeWindow()->Model();

        // What the "QV System" page does when the sonar is attached: its configuration record asked for.
        constexpr int Kestro = 11003;
        program.Session().Subscribe(Kestro, 7001);
        program.Session().QuerySonar(Kestro);
        // The description arrives: the profile uses the sonar's own beam spacing.
        ASSERT_TRUE(WaitFor([&] { return program.Description().HasText(); }, 10000));
        EXPECT_NEAR(profile.BeamSpacing(), 120.0 / 255.0, 1e-4);
        ASSERT_TRUE(WaitFor([&] { return profile.SoundingCount() == 256 && wedge.CanDrawImage(); }, 15000));
        EXPECT_GT(wedge.DisplayRange(), 0.0);
        // Let the depth axis settle on the seabed before the picture.
        QTest::qWait(3000);
        Save(Screen({&console, bathy, imagery}), QStringLiteral("multibeam-live-console.png"));

        const bool wreck = WaitFor([&] { return TargetInSwath(profile); }, 60000);
        EXPECT_TRUE(wreck) << "the wreck never showed in the swath";
        QTest::qWait(600);
        Save(Screen({bathy, imagery}), QStringLiteral("multibeam-live-wreck.png"));
        EXPECT_TRUE(b.boxes.shown.empty()) << b.boxes.Texts().join('|').toStdString();
        program.Close();
    }
}
