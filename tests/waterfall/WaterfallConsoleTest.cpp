/*
 * Drives the whole console program with its own display windows, checking what buttons, live pings
 * and replayed files do to them. The fixture puts scripted message boxes and a fake sound in place
 * of the platform's, and the playback tests learn that a file has ended from the text those boxes
 * collect. Each test builds its program as a local on the fixture's settings, so the program is
 * gone before the fixture takes its fakes away. Input goes in through button clicks, the intake's
 * data callback or a played file, and results are read from window titles, button shades, list
 * cells and the saved record.
 */
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "controls/ForwardingListCtrl.h"
#include "netutils/QvRecord.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "settings/DryEndConfig.h"
#include "settings/Settings.h"
#include "support/SavedSettings.h"
#include "support/Snapshot.h"
#include "support/TestEnvironment.h"
#include "tests/playback/XtfFixture.h"
#include "vehicle/NavigationInfo.h"
#include "waterfall/SbpDisplay.h"
#include "waterfall/WaterfallDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Both are compared as whole strings with the button's "shade" property, so a change to a single
// number in a look fails the button test.
const QString HiddenLook = "7,8,20,4,55,55,255";
const QString ShownLook = "7,8,20,14,0,80,244";

// The program with its own windows in their slots, on a fresh settings file.
class WaterfallConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
        platform::SetMessageBoxes(&boxes);
        platform::SetSound(&sound);
    }
    // Runs while boxes and sound still exist: the platform was handed their addresses, which would
    // dangle once the fixture is destroyed.
    void TearDown() override
    {
        platform::SetMessageBoxes(nullptr);
        platform::SetSound(nullptr);
    }
    // Handed to each program and read again through SavedRecord, so it has to outlive the program.
    CSettings config;
    CScriptedMessageBox boxes;
    CFakeSound sound;
};
} // namespace

// The console's "SSS HF", "SSS LF" and "SBP" buttons against the real waterfall windows.
TEST_F(WaterfallConsole, ButtonsShowAndTheCloseBoxHidesEachWaterfall)
{
    {
        CConsoleProgram program(config);
        program.Initialise();
        CConsoleDlg* console = &program.Console();
        console->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(console));

        // Display slot and the button that toggles it; the slot also indexes displayShown in the
        // saved record.
        const std::pair<int, int> buttons[] = {
            {0, ConsoleId::ViewSssHf}, {1, ConsoleId::ViewSssLf}, {2, ConsoleId::ViewSbp}};
        for (auto [index, id] : buttons)
        {
            CDisplayWindow* w = program.Displays().Display(index);
            // The casts yield different pointer types, so bool() gives both branches of the ?: one
            // type. A slot holding the wrong kind of window casts to null and stops the test.
            ASSERT_TRUE(index == 2 ? bool(dynamic_cast<CSbpDisplay*>(w))
                                   : bool(dynamic_cast<CWaterfallDisplay*>(w)));
            ASSERT_NE(w, nullptr);
            auto* button = qobject_cast<QPushButton*>(console->Control(id));
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(w->isVisible());

            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << "display " << index;
            EXPECT_EQ(button->property("shade").toString(), ShownLook);
            EXPECT_EQ(testenv::Copy(testenv::SavedRecord(config).displayShown[index]), 1u);

            // A plain QDialog hides itself on Escape; these windows must stay up.
            QTest::keyClick(w, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << "Escape leaves display " << index << " open";

            // Closed from the window rather than the button, so the console has to follow: its own
            // flag, the shade and the saved 1 going back to 0 are each checked.
            w->close();
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible()) << "display " << index;
            EXPECT_FALSE(console->DisplayShown(index));
            EXPECT_EQ(button->property("shade").toString(), HiddenLook);
            EXPECT_EQ(testenv::Copy(testenv::SavedRecord(config).displayShown[index]), 0u);
        }
    }
}

// A replayed file's pings set the side-scan captions, not the range the live sonar had last.
TEST_F(WaterfallConsole, InPlaybackTheCaptionReadsTheFilesRange)
{
    {
        CConsoleProgram program(config);
        program.Initialise();
        CDisplayWindow* hf = program.Displays().Display(0);
        ASSERT_NE(hf, nullptr);

        // Live: 1000 samples a side at 68 us reach 51 m, read as 50 m.
        QvSideScanPing live;
        live.port.assign(1000, 0x100);
        live.starboard.assign(1000, 0x100);
        // 68000 ns is the 68 us above: 1000 samples last 68 ms, and 51 m out and back in that time
        // means 1500 m/s.
        live.portIntervalNs = live.starboardIntervalNs = 68000;
        for (int i = 0; i < 5; ++i)
        {
            std::vector<unsigned char> record = QvBuildSideScan(QvDevice::SssHf, QvTime{}, live);
            CRecordIntake::DataCallback(&program.Intake(), record.data(), (unsigned long)record.size());
            // Delivers what is queued for the intake now, so each ping is dealt with before the
            // next is built.
            QCoreApplication::sendPostedEvents(&program.Intake());
        }
        EXPECT_EQ(hf->windowTitle(), "SSS HF    Range = 50m");

        // A file of pings at 30 m of slant range.
        std::vector<std::vector<unsigned char>> parts{xtffixture::FileHeader(1)};
        for (int i = 0; i < 5; ++i)
        {
            parts.push_back(xtffixture::Ping(1, {1, 2, 3}, {4, 5, 6}));
            // Channels 0 and 1 both get the span, on the ping just appended. 29.9 has to read as
            // 30 in the caption.
            xtffixture::SetChannelSpan(parts.back(), 0, 1, 29.9f, 0.04f);
            xtffixture::SetChannelSpan(parts.back(), 1, 1, 29.9f, 0.04f);
        }
        const QString path = testenv::Folder() + "caption/thirty.xtf";
        // Writing a file does not create its folder, so this comes first.
        QDir().mkpath(testenv::Folder() + "caption");
        ASSERT_TRUE(xtffixture::Write(path, parts));
        program.State().ChangeMode(CConsoleState::ModePlayback);
        program.Players().OpenPlaybackFile(false, path, 10);
        program.State().Record();
        // qWaitFor keeps the event loop turning while it polls, for up to 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Texts().contains("Playback Completed"); }, 10000));
        // The same window read 50m before the replay, so a range left over from the live pings
        // would show here.
        EXPECT_EQ(hf->windowTitle(), "SSS HF    Range = 30m");
    }
}

// The real wreck survey replayed: the HF waterfall with the file's range in its caption, and the vehicle
// windows with the navigation of its pings.
TEST_F(WaterfallConsole, TheWreckSurveyShowsItsVehicleBesideItsPicture)
{
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not played";
    CConsoleProgram program(config);
    program.Initialise();
    CDisplayWindow* hf = program.Displays().Display(0);
    auto* log = dynamic_cast<CNavigationInfo*>(program.Displays().Display(6));
    CDisplayWindow* heading = program.Displays().Display(5);
    ASSERT_TRUE(hf && log && heading);
    // The waterfall spans x 20 to 540, leaving 20 px before the other two windows at 560, since
    // the picture at the end is taken from the screen.
    hf->setGeometry(20, 40, 520, 640);
    log->move(560, 40);
    heading->move(560, 400);
    for (CDisplayWindow* w : {hf, static_cast<CDisplayWindow*>(log), heading})
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }

    program.State().ChangeMode(CConsoleState::ModePlayback);
    program.Players().OpenPlaybackFile(false, data + "/scotsman-iver2.xtf", 10);
    program.State().Record();
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Texts().contains("Playback Completed"); }, 30000));
    // Lets pending events and repaints run before the windows are read and pictured.
    QTest::qWait(100);
    EXPECT_EQ(hf->windowTitle(), "SSS HF    Range = 30m");
    // Every ping but the first, whose header holds no position.
    EXPECT_EQ(program.Track().Count(), 460u);
    // The list is full, with fewer rows than fixes if MaxRows is below 460. Asserted because the
    // checks below read row 0.
    ASSERT_EQ(log->List()->GetItemCount(), CNavigationInfo::MaxRows);
    // The prefix stops at the tens of minutes, so anything from 21:10 to 21:19 passes.
    EXPECT_TRUE(log->List()->GetItemText(0, 0).startsWith("2013 253days 21:1"))
        << log->List()->GetItemText(0, 0).toStdString();
    EXPECT_TRUE(log->List()->GetItemText(0, 1).contains("48"))
        << log->List()->GetItemText(0, 1).toStdString();
    EXPECT_TRUE(log->List()->GetItemText(0, 2).contains("68"))
        << log->List()->GetItemText(0, 2).toStdString();

    // Smallest rectangle holding all three windows, title bars included.
    const QRect area = hf->frameGeometry().united(log->frameGeometry()).united(heading->frameGeometry());
    testenv::SavePicture(
        hf->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
        QStringLiteral("playback-xtf-navigation.png"));
}
