// The two multibeam windows as the program has them: their dialogs, their places and settings in the
// settings file, and the record road from the intake through the display manager into them.
#include "app/ProgramDisplays.h"
#include "displays/DisplayManager.h"
#include "gl/BathyDisplay.h"
#include "gl/BathyDisplayDlg.h"
#include "gl/ImageryDisplayDlg.h"
#include "gl/WedgeDisplay.h"
#include "intake/RecordIntake.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/MoveResizeWatcher.h"
#include "settings/Settings.h"
#include "sonar/SonarDescription.h"
#include "support/PlcsimRecording.h"
#include "support/SavedSettings.h"
#include "support/TestEnvironment.h"
#include "tests/gl/GLTestSupport.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <tuple>

namespace
{
using namespace gltest;
constexpr double Pi = 3.141592653589793;

// Stands in for the owner of the two windows and keeps the indices in the order the closes are
// reported, so a test can check both the order and that no close came twice.
class COwner : public IDisplayOwner
{
public:
    std::vector<int> closed;
    void DisplayClosed(int index) override { closed.push_back(index); }
};

// Removes the settings file before and after a test, so that a place or colour saved by one test
// can't decide how the next one's windows open.
class MultibeamWindows : public ::testing::Test
{
protected:
    CSettings config;
    void SetUp() override { QFile::remove(QString::fromStdString(CDryEndConfig::FilePath())); }
    void TearDown() override { QFile::remove(QString::fromStdString(CDryEndConfig::FilePath())); }
    // A settings file with the two places set, read as the program starts.
    void StorePlaces(ConfigRect bathy, ConfigRect imagery)
    {
        CDryEndConfig store;
        // Loaded first so that Save writes the rest of the record back as it was read, with only
        // the two places changed.
        store.Load();
        store.Record().bathyRect = bathy;
        store.Record().imageryRect = imagery;
        store.Save();
        // The values reach config by way of the file, as at a program start. Dialogs take their
        // place from config when they are built, so a test calls this before it makes them.
        config.Load();
    }
    ConfigRecord FileRecord() { return testenv::SavedRecord(config); }
};

TEST_F(MultibeamWindows, BathymetryDialogItsMenuAndThePointColour)
{
    CBathyDisplayDlg dlg(config.Bathy());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("2D Bathymetry"));
    EXPECT_EQ(dlg.DisplayIndex(), 8);
    EXPECT_EQ(dlg.minimumSize(), QSize(300, 300));
    ASSERT_NE(dlg.MenuBar(), nullptr);
    EXPECT_EQ(dlg.MenuBar()->actions().value(0)->text(), QStringLiteral("Settings"));
    EXPECT_EQ(dlg.PointColorAction()->text(), QStringLiteral("Point Color"));
    EXPECT_EQ(dlg.PointColorAction()->objectName(), QStringLiteral("32837"));

    // The script starts with no answer, and that counts as a cancelled dialog. The colour pushed
    // further down is what the second trigger receives.
    CScriptedColourDialog colours;
    platform::SetColourDialogs(&colours);
    dlg.PointColorAction()->trigger(); // cancelled: nothing changes
    EXPECT_EQ(colours.asked, 1);
    EXPECT_EQ(colours.lastInitial, 0u) << "no initial colour";
    EXPECT_EQ(dlg.ProfileWindow()->PointColour(), 255u);
    colours.answers.push_back(0x00336699);
    dlg.PointColorAction()->trigger();
    // The dialogs are set for the whole program and colours is a local, so the pointer is taken
    // back before the test ends. Only EXPECTs stand in between: a failed ASSERT would return at
    // once and leave a dangling pointer.
    platform::SetColourDialogs(nullptr);
    EXPECT_EQ(dlg.ProfileWindow()->PointColour(), 0x00336699u);
    EXPECT_EQ(testenv::Copy(FileRecord().bathyColour), 0x00336699u) << "written to the settings file";
}

TEST_F(MultibeamWindows, EachWindowOpensAtItsStoredPlaceAndKeepsItWhenMoved)
{
    StorePlaces({100, 120, 600, 520}, {700, 80, 1100, 480});
    CBathyDisplayDlg bathy(config.Bathy());
    CImageryDisplayDlg imagery(config.Imagery());
    // The stored rectangle holds edges, while QRect takes a size: 600 - 100 gives a width of 500
    // and 520 - 120 a height of 400.
    EXPECT_EQ(bathy.geometry(), QRect(100, 120, 500, 400));
    EXPECT_EQ(imagery.geometry(), QRect(700, 80, 400, 400));

    bathy.show();
    imagery.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bathy));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&imagery));
    // Both new sizes stay above the dialogs' minimums of 300 x 300 and 200 x 225, so the minimum
    // does not alter them.
    bathy.setGeometry(150, 160, 420, 330);
    imagery.setGeometry(800, 90, 300, 260);
    // The order counts: the move and resize events are handled first, then the watchers are
    // flushed, and only then is the file read.
    QCoreApplication::processEvents();
    bathy.MoveResizeWatcher()->FlushForTest();
    imagery.MoveResizeWatcher()->FlushForTest();
    const ConfigRecord saved = FileRecord();
    const ConfigRect b = saved.bathyRect, i = saved.imageryRect;
    // The saved places are compared with the geometry the windows have now, not with the one asked
    // for, because a window system may adjust a request.
    const QRect bg = bathy.geometry(), ig = imagery.geometry();
    EXPECT_EQ(QRect(b.left, b.top, b.right - b.left, b.bottom - b.top), bg);
    EXPECT_EQ(QRect(i.left, i.top, i.right - i.left, i.bottom - i.top), ig);
}

// Never saved or inside out: the template's size. Beyond reason (the settings file is outside input): on
// the screen and no larger than it.
TEST_F(MultibeamWindows, NeverSavedPlacesKeepTheTemplateSizeAndAbsurdOnesLandOnTheScreen)
{
    // The second rectangle has a good height of 190 but a width of 5 - 10 = -5, so one reversed
    // side is enough to bring back the template's size.
    for (ConfigRect r : {ConfigRect{0, 0, 0, 0}, ConfigRect{10, 10, 5, 200}})
    {
        StorePlaces(r, r);
        CBathyDisplayDlg bathy(config.Bathy());
        CImageryDisplayDlg imagery(config.Imagery());
        EXPECT_EQ(bathy.size(), QSize(480, 360));
        EXPECT_EQ(imagery.size(), QSize(460, 400));
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // In turn: far too wide, too large both ways, a width of 4,000,000,000 that does not fit a
    // 32-bit int although both edges do, and a modest 400 x 400 that lies off any usual screen.
    for (ConfigRect r :
         {ConfigRect{0, 0, 100000, 100}, ConfigRect{0, 0, 20000, 20000},
          ConfigRect{-2000000000, 10, 2000000000, 300}, ConfigRect{40000, 40000, 40400, 40400}})
    {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) +
                     "," + std::to_string(r.bottom));
        StorePlaces(r, r);
        CBathyDisplayDlg bathy(config.Bathy());
        CImageryDisplayDlg imagery(config.Imagery());
        // The windows are never shown here, so the constructors alone must have put them right.
        // QRect::contains wants the whole rectangle inside; a window hanging over an edge fails.
        for (const QWidget* w : {static_cast<QWidget*>(&bathy), static_cast<QWidget*>(&imagery)})
            EXPECT_TRUE(screen.contains(w->geometry()))
                << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
    }
}

TEST_F(MultibeamWindows, ImageryDialogAndClosingBothWindows)
{
    // Declared before the dialogs so that it is destroyed after them, since both are given its
    // address.
    COwner owner;
    CImageryDisplayDlg imagery(config.Imagery());
    CBathyDisplayDlg bathy(config.Bathy());
    imagery.SetOwner(&owner);
    bathy.SetOwner(&owner);
    EXPECT_EQ(imagery.windowTitle(), QStringLiteral("Imagery Display"));
    EXPECT_EQ(imagery.DisplayIndex(), 9);
    EXPECT_EQ(imagery.minimumSize(), QSize(200, 225));
    EXPECT_TRUE(imagery.IsInitialised());
    EXPECT_EQ(imagery.WedgeWindow()->objectName(), QStringLiteral("1255"));
    EXPECT_TRUE(imagery.WedgeWindow()->Model().BottomPointsOn());

    imagery.show();
    bathy.show();
    // The texture check below needs a GL context, which exists only once the window has been
    // exposed and Qt has initialised the widget.
    ASSERT_TRUE(ShowAndSettle(imagery, *imagery.WedgeWindow()));
    ASSERT_TRUE(ShowAndSettle(bathy, *bathy.ProfileWindow()));
    EXPECT_TRUE(imagery.WedgeWindow()->TextureReady());
    EXPECT_EQ(imagery.WedgeWindow()->geometry(), imagery.rect()) << "the fan covers the client area";
    // No events are processed between the resize and the check, so the fan has to be laid out
    // again within the resize itself.
    imagery.resize(350, 300);
    EXPECT_EQ(imagery.WedgeWindow()->geometry(), imagery.rect());
    imagery.close();
    bathy.close();
    // The imagery window, index 9, was closed first. Comparing the whole list also catches a
    // window that reports its close twice or not at all.
    EXPECT_EQ(owner.closed, (std::vector<int>{9, 8}));
    EXPECT_FALSE(imagery.isVisible());
}

// Counts the button presses that reach a window.
class CPressCounter : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        presses += e->type() == QEvent::MouseButtonPress ? 1 : 0;
        // False lets the event go on to the dialog, so the counting does not change what the
        // dialog does with a press.
        return false;
    }
};

TEST_F(MultibeamWindows, APressOnEitherPictureStaysInThePicture)
{
    CImageryDisplayDlg imagery(config.Imagery());
    CBathyDisplayDlg bathy(config.Bathy());
    ASSERT_TRUE(ShowAndSettle(imagery, *imagery.WedgeWindow()));
    ASSERT_TRUE(ShowAndSettle(bathy, *bathy.ProfileWindow()));
    const struct
    {
        QWidget* dialog;
        QWidget* picture;
    } windows[] = {{&imagery, imagery.WedgeWindow()}, {&bathy, bathy.ProfileWindow()}};
    for (const auto& w : windows)
    {
        CPressCounter counter;
        // The filter sits on the dialog and the clicks go to the picture. Qt passes a mouse press
        // that a child ignores on to its parent, so a count above zero means the picture let one
        // through.
        w.dialog->installEventFilter(&counter);
        const QPoint place = w.dialog->pos();
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
            QTest::mouseClick(w.picture, button, {}, w.picture->rect().center());
        EXPECT_EQ(counter.presses, 0) << "the dialog would start a move of the window";
        EXPECT_EQ(w.dialog->pos(), place);
        w.dialog->removeEventFilter(&counter);
    }
}

// The record road: intake, sinks and the program's own windows in slots 8 and 9.
class MultibeamRoad : public MultibeamWindows
{
protected:
    CScriptedMessageBox boxes;
    CFakeClock clock;
    // Built from boxes and clock, which must therefore stay declared above it: members are
    // constructed in the order of their declaration.
    CRecordIntake intake{boxes, clock};
    CDisplayManager displays;
    CRecordSinks sinks;
    CSonarDescription description;

    void SetUp() override
    {
        MultibeamWindows::SetUp();
        // The factory has to be in place before CreateDisplays calls for the windows, and the
        // windows have to exist before SubscribeDisplays connects them to the sinks.
        displays.SetWindowFactory([this](int index) { return MakeProgramDisplay(index, config); });
        displays.CreateDisplays();
        SubscribeDisplays(sinks, displays);
        CRecordIntake::Receivers road;
        road.sinks = &sinks;
        road.description = &description;
        intake.SetReceivers(road);
    }
    void TearDown() override
    {
        // SetUp undone in reverse: the sinks let go of the windows before these are destroyed, so
        // no record can be sent to a deleted window.
        UnsubscribeDisplays(sinks, displays);
        displays.DestroyDisplays();
        MultibeamWindows::TearDown();
    }
    // Takes one record through both halves of the intake, the data callback and then OnDataReady,
    // so a test can check the windows as soon as this returns.
    void Feed(std::vector<unsigned char> record)
    {
        CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
        intake.OnDataReady();
    }
    CBathyProfile& Profile()
    {
        // The static_cast relies on slot 8 holding the bathymetry dialog, as Wedge() relies on
        // slot 9 for the imagery. EveryMultibeamRecordReachesItsWindow confirms both with a
        // dynamic_cast.
        return static_cast<CBathyDisplayDlg*>(displays.Display(8))->ProfileWindow()->Profile();
    }
    CWedgeModel& Wedge()
    {
        return static_cast<CImageryDisplayDlg*>(displays.Display(9))->WedgeWindow()->Model();
    }
};

TEST(ImageryBeams, TheBeamsInUse)
{
    // After skipped zeros, count is last - first + 1: beams 2 to 5 make 4, beams 1 to 7 make 7.
    // When the first angle is set, count is 0 although first and last still span the whole array.
    struct Case
    {
        const char* name;
        std::vector<float> angles;
        bool any;
        unsigned first, last, count;
    } cases[] = {
        {"first angle set: all beams", {1, 2, 3, 4}, true, 0, 3, 0},
        {"leading zeros skipped", {0, 0, 3, 4, 5, 6}, true, 2, 5, 4},
        // n = 10: zeros up to index 7 are passed over, the zero at index 8 ends the beams in use.
        {"zero past the middle ends", {0, 2, 3, 0, 5, 6, 0, 8, 0, 10}, true, 1, 7, 7},
        {"all zero", {0, 0, 0}, false, 0, 0, 0},
        {"none", {}, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // No case expects 99, so an output that the call leaves unwritten shows up as a mismatch.
        unsigned first = 99, last = 99, count = 99;
        ASSERT_EQ(
            CImageryDisplayDlg::BeamsInUse(c.angles.data(), unsigned(c.angles.size()), first, last, count),
            c.any)
            << c.name;
        // With no beam in use only the return value is checked; nothing here fixes what the three
        // outputs then hold.
        if (c.any)
        {
            EXPECT_EQ(std::make_tuple(first, last, count), std::make_tuple(c.first, c.last, c.count))
                << c.name;
        }
    }
}

TEST_F(MultibeamRoad, EveryMultibeamRecordReachesItsWindow)
{
    ASSERT_NE(dynamic_cast<CBathyDisplayDlg*>(displays.Display(8)), nullptr);
    ASSERT_NE(dynamic_cast<CImageryDisplayDlg*>(displays.Display(9)), nullptr);

    // 7006 before any 7000: the wedge gets a sound speed of 0.
    Feed(QvBuildBeamGeometry(11003, {}, {0, 0, 0}, {-0.5f, 0.0f, 0.5f}));
    Feed(QvBuildBathymetry(11003, {}, {0.02f, 0.016f, 0.02f}));
    EXPECT_EQ(Wedge().SoundSpeed(), 0.0);

    Feed(QvBuildSonarConfig(11003, {}, "<RxBeamSpacing uniform=\"yes\" angles=\"0.5\"/>"));
    EXPECT_NEAR(Profile().BeamSpacing(), 0.5 * 180 / Pi, 1e-5) << "radians in the description, degrees here";

    QvSonarSettings settings;
    settings.displayRange = 40.0f;
    settings.soundSpeed = 1480.0f;
    Feed(QvBuildSonarSettings(11003, {}, settings));
    EXPECT_EQ(Profile().SoundSpeed(), 1480.0);
    EXPECT_EQ(Wedge().DisplayRange(), 40.0);

    // The sonar's across angles become angles from the horizontal: -0.5, 0, 0.5 rad to starboard of
    // straight down is 3pi/2 + 0.5 down to 3pi/2 - 0.5.
    Feed(QvBuildBeamGeometry(11003, {}, {0, 0, 0}, {-0.5f, 0.0f, 0.5f}));
    EXPECT_EQ(Wedge().BeamCount(), 3u);
    EXPECT_NEAR(Wedge().FirstAngle(), 1.5 * Pi + 0.5, 1e-6);
    EXPECT_NEAR(Wedge().LastAngle(), 1.5 * Pi - 0.5, 1e-6);
    // The middle beam points straight down at 3pi/2, where the sine is -1, so a fan of radius 1
    // reaches down to -1.
    EXPECT_NEAR(Wedge().WedgeBottom(), -1.0, 1e-6);

    Feed(QvBuildBathymetry(11003, {}, {0.02f, 0.016f, 0.02f}));
    ASSERT_EQ(Profile().SoundingCount(), 3u);
    EXPECT_NEAR(Profile().Depth(1), 0.016 * 1480 / 2, 1e-3) << "the middle beam straight down";
    // The wedge is given its sound speed along with a ping's times, so the 1480 from the settings
    // record is looked for only after a ping has followed it.
    EXPECT_EQ(Wedge().SoundSpeed(), 1480.0);
    EXPECT_FLOAT_EQ(Wedge().BeamTime(0), 0.02f) << "stored in reverse";

    Feed(QvBuildImagery(11003, {}, 3, 2, std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(Wedge().ImageReceived());
    EXPECT_TRUE(Wedge().CanDrawImage());
    // The texture is 512 texels wide with four components each, so this is the first component of
    // row 1, column 2. That is the last of the 3 x 2 samples, whose value 6 picks palette colour
    // 6.
    EXPECT_EQ(Wedge().Texels()[(512 + 2) * 4], Wedge().PaletteColour(6)[0]);
}

TEST_F(MultibeamRoad, SettingsThatLieAreRefusedAndTheLastGoodOnesStay)
{
    Feed(QvBuildBeamGeometry(11003, {}, {0, 0, 0}, {-0.5f, 0.0f, 0.5f}));
    Feed(QvBuildSonarSettings(11003, {}, {40.0f, 1500.0f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each pair is display range, then sound speed. Where one half is good it repeats the value
    // already in force, so the checks hold whether a record is refused whole or field by field.
    for (const QvSonarSettings& lie :
         {QvSonarSettings{-100.0f, 1500.0f}, QvSonarSettings{0.0f, 1500.0f}, QvSonarSettings{nan, 1500.0f},
          QvSonarSettings{40.0f, nan}, QvSonarSettings{nan, nan}})
        Feed(QvBuildSonarSettings(11003, {}, lie));
    EXPECT_EQ(Wedge().DisplayRange(), 40.0) << "the rings keep their metres";
    // The next ping's detections still land inside the fan: 0.04 s at 1500 m/s is 30 m of 40.
    Feed(QvBuildBathymetry(11003, {}, {0.04f, 0.04f, 0.04f}));
    EXPECT_EQ(Wedge().SoundSpeed(), 1500.0);
    double x = 0.0, y = 0.0;
    for (unsigned i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Wedge().BottomPoint(i, x, y)) << i;
        // The fan's edge is at radius 1, so a detection lies at its range over the display range,
        // 30 / 40 = 0.75, whatever the beam's angle.
        EXPECT_NEAR(std::hypot(x, y), 0.75, 1e-6) << i;
    }
}

// A recording of 256 beams over 120 degrees above a flat seabed at 12 m, the description where the
// caller puts it (a PLC's log may start without it, or have none at all).
class FlatSeabedRecording : public MultibeamRoad
{
protected:
    static constexpr double Depth = 12.0, Speed = 1500.0;
    static constexpr uint32_t Beams = 256;
    enum class Description
    {
        AfterTheFirstPings,
        None
    };
    // Writes one settings record, three pings, the description if wanted, and three more pings.
    // The settings come first because depths are worked out from their sound speed. The two cases
    // use different file names.
    QString Write(Description where)
    {
        const QString path = testenv::Folder() + (where == Description::None ? "bare.sqv" : "late.sqv");
        // The description gives its spacing in radians: 120 / 255 = 0.4706 degrees, or about
        // 0.00821.
        const double spacing = 120.0 / (Beams - 1) * Pi / 180.0;
        std::vector<float> times;
        // Over a flat seabed the slant range grows as 1 / cos of the beam angle. The outer beams
        // at 60 degrees travel 24 m each way and take 0.032 s, the middle ones close to 0.016 s.
        for (uint32_t i = 0; i < Beams; ++i)
            times.push_back(
                float(2.0 * Depth / std::cos((60.0 - i * 120.0 / (Beams - 1)) * Pi / 180.0) / Speed));
        CQvFile out;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(out.Open(path.toLocal8Bit().constData(), QV_FILE_WRITE));
        auto put = [&](const std::vector<unsigned char>& r) { EXPECT_TRUE(out.Write(r.data(), r.size())); };
        put(QvBuildSonarSettings(11003, {}, {30.0f, float(Speed)}));
        for (int k = 0; k < 3; ++k)
            put(QvBuildBathymetry(11003, {}, times));
        char description[96];
        std::snprintf(description, sizeof description, "<RxBeamSpacing uniform=\"yes\" angles=\"%.12g\"/>",
                      spacing);
        if (where == Description::AfterTheFirstPings)
            put(QvBuildSonarConfig(11003, {}, description));
        for (int k = 0; k < 3; ++k)
            put(QvBuildBathymetry(11003, {}, times));
        // Closed before the path is returned, since the caller plays the file straight away.
        out.Close();
        return path;
    }
};

TEST_F(FlatSeabedRecording, TheProfileWaitsForTheDescriptionAndThenDrawsTheSeabedAtItsDepth)
{
    int pingsBefore = 0;
    bool described = false;
    testenv::PlayRecording(Write(Description::AfterTheFirstPings), intake,
                           [&](const unsigned char* record, unsigned long)
                           {
                               const uint32_t type = QvGetU32(record + 32);
                               // Updated before the ping check, so only pings ahead of the first
                               // 7001 are counted and required to leave no soundings.
                               described = described || type == 7001;
                               if (type == 7006 && !described)
                               {
                                   ++pingsBefore;
                                   EXPECT_EQ(Profile().SoundingCount(), 0u) << "no guessed swath";
                               }
                               return true;
                           });
    EXPECT_EQ(pingsBefore, 3);
    // The three pings after the description make this profile. They take the shallow end of the
    // axis from 12 m to 0.99 x 12 = 11.88 and then to 0.9 x 11.88 + 0.09 x 12 = 11.772 m, the
    // value expected below.
    ASSERT_EQ(Profile().SoundingCount(), Beams);
    for (unsigned i = 0; i < Beams; ++i)
        ASSERT_NEAR(Profile().Depth(i), Depth, 0.01) << "beam " << i;
    // The depth axis began at the first ping it could trust: 0.9 x 12 + 0.09 x 12 after two more.
    EXPECT_NEAR(Profile().DepthMin(), Depth * (0.81 + 0.09 * 0.9 + 0.09), 0.01);
    // The outer beams lie 60 degrees to either side, so the swath is 2 x 12 x tan 60 = 41.57 m
    // wide.
    EXPECT_NEAR(Profile().Across(Beams - 1) - Profile().Across(0), 2 * Depth * std::tan(Pi / 3), 0.2);
}

TEST_F(FlatSeabedRecording, WithoutADescriptionNothingButTheAxesIsDrawn)
{
    EXPECT_EQ(testenv::PlayRecording(Write(Description::None), intake,
                                     [](const unsigned char*, unsigned long) { return true; }),
              CQvFile::Stop::End);
    EXPECT_FALSE(Profile().HasBeamSpacing());
    EXPECT_EQ(Profile().SoundingCount(), 0u);
    // The first ping that is used sets the axis from its own depths, here 12 m, so an untouched 45
    // shows that none of the six was.
    EXPECT_EQ(Profile().DepthMax(), 45.0) << "the axis as it started";
}

TEST_F(MultibeamRoad, OutsizedRecordsAreCutOrDropped)
{
    // A ping of 2000 beams is cut to 1024 soundings; an image wider than the texture keeps the last one.
    Feed(QvBuildSonarConfig(11003, {}, "<RxBeamSpacing uniform=\"yes\" angles=\"0.001\"/>"));
    // The spacing fed just before is needed: without it the ping would give no soundings at all
    // and the cut to 1024 would not show.
    Feed(QvBuildBathymetry(11003, {}, std::vector<float>(2000, 0.03f)));
    EXPECT_EQ(Profile().SoundingCount(), 1024u);
    Feed(QvBuildBeamGeometry(11003, {}, std::vector<float>(2000, 0.0f), std::vector<float>(2000, 0.1f)));
    EXPECT_EQ(Wedge().BeamCount(), 1024u);
    // 600 beams exceed the texture's 512 columns, and the 1025 samples further down exceed its
    // 1024 rows by one. The byte counts, 2400 and 4100, agree with the stated sizes, so size is
    // the only ground for refusal. No image came before, so ImageReceived stays false.
    Feed(QvBuildImagery(11003, {}, 600, 4, std::vector<uint8_t>(2400, 9)));
    EXPECT_FALSE(Wedge().ImageReceived());
    Feed(QvBuildImagery(11003, {}, 4, 1025, std::vector<uint8_t>(4100, 9)));
    EXPECT_FALSE(Wedge().ImageReceived());
}
} // namespace
