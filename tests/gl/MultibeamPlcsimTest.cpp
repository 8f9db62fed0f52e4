// The multibeam windows against the PLC simulator's own survey: a recorded run played through the record
// road into the program's windows. Over flat seabed the nadir depth the bathymetry display works out
// from the travel times must be the altitude the vehicle reports at the same moment.
#include "app/ProgramDisplays.h"
#include "displays/DisplayManager.h"
#include "gl/BathyDisplay.h"
#include "gl/BathyDisplayDlg.h"
#include "gl/ImageryDisplayDlg.h"
#include "gl/WedgeDisplay.h"
#include "intake/RecordIntake.h"
#include "netutils/QvFile.h"
#include "netutils/QvProtocol.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "sonar/SonarDescription.h"
#include "support/PlcsimRecording.h"
#include "support/TestEnvironment.h"
#include "tests/gl/GLTestSupport.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using namespace gltest;

// The navigation slot: keeps the latest record.
class CNavigationWindow : public CDisplayWindow, public INavigationSink
{
public:
    QvNavigation last;
    int count = 0;
    void OnNavigation(const QvNavigation& nav) override
    {
        last = nav;
        ++count;
    }
};

double HeaderSeconds(const unsigned char* record)
{
    float s = 0.0f;
    std::memcpy(&s, record + 24, 4);
    return record[28] * 3600.0 + record[29] * 60.0 + s;
}

// Saves a window's picture into the test's folder and, when MARL_SCREENSHOT_DIR is set, there too.
void Snapshot(QWidget& w, const QString& name)
{
    const QImage shot = w.grab().toImage();
    shot.save(testenv::Folder() + name);
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(name));
}

class MultibeamAgainstPlcsim : public ::testing::Test
{
protected:
    CSettings config;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake{boxes, clock};
    CDisplayManager displays;
    CRecordSinks sinks;
    CSonarDescription description;
    CNavigationWindow* navigation = nullptr;
    QString file;

    void SetUp() override
    {
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
        file = testenv::Folder() + "survey.sqv";
        ASSERT_TRUE(testenv::RecordPlcsim(file, 40));

        displays.SetWindowFactory(
            [this](int index) -> CDisplayWindow*
            {
                if (index == 3)
                    return navigation = new CNavigationWindow;
                return MakeProgramDisplay(index, config);
            });
        displays.CreateDisplays();
        SubscribeDisplays(sinks, displays);
        CRecordIntake::Receivers road;
        road.sinks = &sinks;
        road.description = &description;
        intake.SetReceivers(road);
    }
    void TearDown() override
    {
        UnsubscribeDisplays(sinks, displays);
        displays.DestroyDisplays();
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    }
    CBathyDisplayDlg& Bathy() { return *static_cast<CBathyDisplayDlg*>(displays.Display(8)); }
    CImageryDisplayDlg& Imagery() { return *static_cast<CImageryDisplayDlg*>(displays.Display(9)); }

    // Plays the file through the road; after each record of the given type, what the test wants, with
    // the seconds since the run began.
    void Play(uint32_t type, const std::function<void(double seconds)>& after)
    {
        double start = -1.0;
        const CQvFile::Stop stop = testenv::PlayRecording(file, intake,
                                                          [&](const unsigned char* record, unsigned long)
                                                          {
                                                              if (start < 0.0)
                                                                  start = HeaderSeconds(record);
                                                              if (QvGetU32(record + 32) == type)
                                                                  after(HeaderSeconds(record) - start);
                                                              return true;
                                                          });
        EXPECT_EQ(stop, CQvFile::Stop::End);
    }
};

TEST_F(MultibeamAgainstPlcsim, OverFlatSeabedTheNadirDepthIsTheVehiclesAltitude)
{
    int flat = 0, pings = 0;
    double worst = 0.0;
    Play(7006,
         [&](double)
         {
             const CBathyProfile& p = Bathy().ProfileWindow()->Profile();
             ++pings;
             if (navigation->count == 0)
                 return; // the first ping comes before the first navigation record
             const unsigned n = p.SoundingCount();
             ASSERT_GE(n, 64u);
             // The beams nearest the vertical, by the display's own beam angles.
             const double swathAngle = std::floor((n - 1) * p.BeamSpacing() + 0.5);
             unsigned nadir = 0;
             for (unsigned i = 1; i < n; ++i)
                 if (std::abs(swathAngle / 2 - i * p.BeamSpacing()) <
                     std::abs(swathAngle / 2 - nadir * p.BeamSpacing()))
                     nadir = i;
             // Flat: the central 40 beams (some 19 degrees) within 1.5 % of each other.
             double lo = 1e9, hi = 0;
             for (unsigned i = nadir - 20; i < nadir + 20; ++i)
             {
                 lo = std::min(lo, p.Depth(i));
                 hi = std::max(hi, p.Depth(i));
             }
             if (hi - lo > 0.015 * p.Depth(nadir))
                 return;
             ++flat;
             const double altitude = navigation->last.altitude;
             const double error = std::abs(p.Depth(nadir) - altitude) / altitude;
             worst = std::max(worst, error);
             EXPECT_LT(error, 0.03) << "nadir " << p.Depth(nadir) << " m, altitude " << altitude << " m";
         });
    EXPECT_GE(pings, 150) << "four pings a second for 40 s";
    EXPECT_GE(flat, 20) << "flat seabed seen";
    EXPECT_GT(navigation->count, 350);
    RecordProperty("worst_nadir_error_percent", std::to_string(worst * 100));
}

TEST_F(MultibeamAgainstPlcsim, BothWindowsLiveOverTheWreck)
{
    Bathy().setGeometry(40, 60, 560, 420);
    Imagery().setGeometry(640, 60, 560, 420);
    ASSERT_TRUE(ShowAndSettle(Bathy(), *Bathy().ProfileWindow()));
    ASSERT_TRUE(ShowAndSettle(Imagery(), *Imagery().WedgeWindow()));
    bool before = false, over = false, wreck = false, seabedClear = true;
    Play(7011,
         [&](double seconds)
         {
             QCoreApplication::processEvents();
             // The hull stands out of the swath as the vehicle passes it, and not before.
             const bool target = TargetInSwath(Bathy().ProfileWindow()->Profile());
             if (seconds > 4.0 && seconds < 10.0)
                 seabedClear = seabedClear && !target;
             if (seconds > 19.0 && seconds < 25.0)
                 wreck = wreck || target;
             if (!before && seconds >= 8.0)
             {
                 before = true;
                 Snapshot(Bathy(), QStringLiteral("multibeam-bathy-seabed.png"));
                 Snapshot(Imagery(), QStringLiteral("multibeam-wedge-seabed.png"));
             }
             if (!over && seconds >= 22.0)
             {
                 over = true;
                 Snapshot(Bathy(), QStringLiteral("multibeam-bathy-wreck.png"));
                 Snapshot(Imagery(), QStringLiteral("multibeam-wedge-wreck.png"));
             }
         });
    EXPECT_TRUE(before && over);
    EXPECT_TRUE(wreck) << "the wreck did not stand out of the swath";
    EXPECT_TRUE(seabedClear);
    EXPECT_TRUE(Imagery().WedgeWindow()->Model().CanDrawImage());
}
} // namespace
