/*
 * Drives the assembled console through its real widgets, with a scripted client, message box,
 * sound and clock in place of the outside world. The fixture gives each test a settings folder of
 * its own; a test may store settings first, then Start builds, initialises and shows the program,
 * and clicks, keys or direct calls follow. Results are read from the widgets, from the calls the
 * fake client recorded and from the settings file. Saving is deferred, so the helpers flush before
 * they look for the file or remove it. TearDown destroys the program before the fakes are taken
 * out of the platform layer.
 */
#include "console/ConsoleDlg.h"
#include "app/ConsoleProgram.h"
#include "control/DisplaySetupPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/LampStatic.h"
#include "displays/DisplayWindow.h"
#include "settings/Settings.h"
#include "support/FakeMarlClient.h"
#include "vehicle/TimeSeriesPlot.h"

#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Sound.h"
#include "support/SavedSettings.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The "shade" property of a display button in its two states; they differ from the fourth number
// on. A button with another third number, such as ViewSssLf, needs its own text in the test.
const QString HiddenLook = "7,8,20,4,55,55,255";
const QString ShownLook = "7,8,20,14,0,80,244";

// Stands in for the playback side and records the commands it is given in order. The two
// questions, ChosenKind and Period, are answered but not recorded, so they don't disturb a
// comparison of calls.
class CFakePlayback : public IConsolePlayback
{
public:
    FileKind kind = Qv;
    std::vector<std::string> calls;

    FileKind ChosenKind() const override { return kind; }
    // A fixed answer, so that "Start 40" in the calls shows that the console passed this period
    // on.
    int Period() const override { return 40; }
    void Start(int period) override { calls.push_back("Start " + std::to_string(period)); }
    void MarkEnd() override { calls.push_back("MarkEnd"); }
    void Stop() override { calls.push_back("Stop"); }
    void CloseFiles() override { calls.push_back("CloseFiles"); }
};

class ConsoleDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after suite and test, for example
        // "ConsoleDlgTest-RestoresMediumSize/", so no test sees the settings file of another.
        m_folder = testenv::Folder() + info->test_suite_name() + "-" + info->name() + "/";
        // Removes what an earlier run left behind; several tests depend on there being no settings
        // file at first.
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        platform::SetProgramFolder(m_folder.toStdString());
        config.Store().SetDefaults();
        platform::SetMessageBoxes(&boxes);
        platform::SetSound(&sound);
        platform::SetClock(&clock);
    }
    void TearDown() override
    {
        // The program uses the boxes, the sound, the clock and the settings, so it goes while they
        // are all still in place. Only then are the process-wide pointers cleared, before the
        // fakes they point to are destroyed with the fixture.
        program.reset();
        platform::SetMessageBoxes(nullptr);
        platform::SetSound(nullptr);
        platform::SetClock(nullptr);
        platform::SetProgramFolder(testenv::Folder().toStdString());
    }

    // A settings file as the operator left it.
    void StoreSettings(uint32_t size, std::initializer_list<int> shown)
    {
        config.Store().SetDefaults();
        config.Store().Record().consoleSize = size;
        // The listed slots are marked as shown; the others keep the default set above.
        for (int i : shown)
            config.Store().Record().displayShown[i] = 1;
        config.Store().Save();
        config.Store().SetDefaults(); // the console must read what is in the file
    }

    // The console with plain windows in the given display slots, put together, initialised and shown.
    void Start(std::initializer_list<int> windows = {})
    {
        auto fake = std::make_unique<CFakeMarlClient>();
        // The pointer is taken before the move, because the program owns the client from the next
        // line on.
        client = fake.get();
        program = std::make_unique<CConsoleProgram>(config, std::move(fake));
        // An initializer_list doesn't own its elements, so they are copied into a vector that the
        // factory can carry with it for as long as it is kept.
        const std::vector<int> filled(windows);
        program->SetWindowFactory(
            [filled](int index) -> CDisplayWindow*
            {
                for (int w : filled)
                    if (w == index)
                        return new CDisplayWindow(index);
                // A slot that is not listed gets no window, and the console has to cope with that.
                return nullptr;
            });
        // Creates the display windows, so the factory must be set before this call.
        program->Initialise();
        console = &program->Console();
        console->show();
        // A failed ASSERT inside a helper leaves only the helper; the test that called Start goes
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
    }
    void ConnectLink()
    {
        ASSERT_TRUE(program->Session().Connect("127.0.0.1", 6510));
        // Drops whatever connecting itself requested, so a test compares only the calls its own
        // clicks cause.
        client->calls.clear();
    }

    // Gives null both for an unknown id and for a control that is not a push button; Click turns
    // that into a failure naming the id.
    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(console->Control(id)); }
    void Click(int id)
    {
        QPushButton* b = Button(id);
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The control must exist, as the result of Control is used unchecked.
    QString Look(int id) { return console->Control(id)->property("shade").toString(); }
    // The lamp as "colour offset,state,shape offset".
    QString Lamp(int id)
    {
        // A wrong id yields a text that matches no expected lamp, so the comparison fails readably
        // instead of crashing.
        auto* lamp = qobject_cast<CLampStatic*>(console->Control(id));
        if (!lamp)
            return "no lamp";
        // In the state a 0 is lit and a 1 is dark: "16,1,64" is green, dark and square, "0,0,64"
        // is red, lit and square.
        return QStringLiteral("%1,%2,%3")
            .arg(lamp->ColourOffset())
            .arg(lamp->State())
            .arg(lamp->ShapeOffset());
    }
    // Judged by whether the blink timer runs, so the answer does not depend on the moment of
    // asking. A control that is no lamp counts as not blinking.
    bool Blinking(int id)
    {
        auto* lamp = qobject_cast<CLampStatic*>(console->Control(id));
        return lamp && lamp->IsTimerRunning(CLampStatic::BlinkTimer);
    }

    // Whether the file is there once what waits to be saved has been.
    bool FileExists()
    {
        config.Flush();
        return QFile::exists(m_folder + "DryEndConfig.cfg");
    }
    // Removes the file once what waits to be saved has been, so that only later changes make a new one.
    void RemoveFile()
    {
        config.Flush();
        QFile::remove(m_folder + "DryEndConfig.cfg");
    }
    ConfigRecord FileRecord() { return testenv::SavedRecord(config); }

    QString m_folder;
    CScriptedMessageBox boxes;
    CFakeSound sound;
    CFakeClock clock;
    CSettings config;
    // Not owned; valid only while the program lives.
    CFakeMarlClient* client = nullptr;
    // Declared after the fakes and the settings, so it would be destroyed before them even without
    // the reset in TearDown.
    std::unique_ptr<CConsoleProgram> program;
    // Belongs to the program as well and is set by Start; null until then.
    CConsoleDlg* console = nullptr;
};

TEST_F(ConsoleDlgTest, StartsIdleInCollectWithTheSettingsFileCreated)
{
    Start();
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
    EXPECT_EQ(program->State().ConsoleMode(), CConsoleState::ModeCollect);
    EXPECT_EQ(Button(ConsoleId::Record)->text(), "Record");
    EXPECT_FALSE(console->Control(ConsoleId::PlaybackTime)->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(console->Control(ConsoleId::PlaybackTime))->text(), "SYSTEM IDLE");
    ASSERT_EQ(console->TabCtrl()->TabCount(), 6);
    EXPECT_EQ(console->TabCtrl()->TabText(5), "QV System");
    for (int i = 0; i < ConsolePage::Count; ++i)
        EXPECT_NE(console->Page(i), nullptr) << i;
    EXPECT_EQ(console->ClockPeriod(), 1000);
    EXPECT_FALSE((console->AlarmSoundPeriod() != 0));
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,1,64");  // green, dark, square
    EXPECT_EQ(Lamp(ConsoleId::LampGeneral), "32,0,0"); // the "General" view is shown
    EXPECT_EQ(Lamp(ConsoleId::LampModules), "32,1,0");
    // Read without a flush, so the file has to be complete on disk as soon as Start returns.
    EXPECT_EQ(QFile(m_folder + "DryEndConfig.cfg").size(), 741);
    for (int id : {ConsoleId::Record, ConsoleId::Stop, ConsoleId::AlarmLamp, ConsoleId::Mode,
                   ConsoleId::Clock, ConsoleId::ReportList, ConsoleId::Tabs, ConsoleId::FrameStep1,
                   ConsoleId::FrameStep2, ConsoleId::Hidden, ConsoleId::ViewWedge, ConsoleId::ViewDataTable})
        EXPECT_NE(console->Control(id), nullptr) << id;
}

TEST_F(ConsoleDlgTest, RestoresCompactSizeAndShownDisplays)
{
    // Size step 2 is the smallest one, and slots 0 and 8 are marked as shown.
    StoreSettings(2, {0, 8});
    Start({0}); // slot 8 has no window: its flag and button follow all the same
    EXPECT_EQ(console->SizeStep(), 2);
    // The step heights are the hidden frames' heights, not the code's own figures.
    const int medium = console->Control(ConsoleId::FrameStep1)->height();
    const int compact = console->Control(ConsoleId::FrameStep2)->height();
    EXPECT_EQ(console->height(), compact);
    EXPECT_LT(compact, medium);
    EXPECT_TRUE(console->DisplayShown(0));
    EXPECT_TRUE(console->DisplayShown(8));
    EXPECT_FALSE(console->DisplayShown(1));
    EXPECT_TRUE(program->Displays().Display(0)->isVisible());
    EXPECT_EQ(Look(ConsoleId::ViewSssHf), ShownLook);
    EXPECT_EQ(Look(ConsoleId::ViewBathy), ShownLook);
    EXPECT_EQ(Look(ConsoleId::ViewSssLf), "7,8,40,4,55,55,255");
    // Read back after the start: restoring must not change the stored size or flags, not even for
    // slot 8, which has no window.
    const ConfigRecord r = FileRecord();
    EXPECT_EQ(testenv::Copy(r.consoleSize), 2u);
    EXPECT_EQ(testenv::Copy(r.displayShown[0]), 1u);
    EXPECT_EQ(testenv::Copy(r.displayShown[8]), 1u);
    EXPECT_EQ(testenv::Copy(r.displayShown[1]), 0u);
}

// A first start: a fresh settings file holds no place for any display window.
TEST_F(ConsoleDlgTest, OnAFreshSettingsFileTheWindowsOpenBesideTheConsoleTiled)
{
    for (int i = 0; i < 10; ++i)
        config.Store().Record().displayShown[i] = 1;
    config.Store().Save();
    // The charts belong to the test while the program only gets their addresses, so the program
    // must be gone before this function returns.
    CTimeSeriesPlot series1, series2;
    auto fake = std::make_unique<CFakeMarlClient>();
    client = fake.get();
    // Start is not used here, because its factory would replace the program's own windows with
    // plain ones.
    program = std::make_unique<CConsoleProgram>(config, std::move(fake));
    program->SetAttitudeCharts({&series1, &series2});
    program->Initialise(); // the program's own display windows, every one shown before the console
    console = &program->Console();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place = console->frameGeometry();
    // Grows to the rectangle around the console and all windows; it is the area of the screenshot.
    QRect shown = place;
    std::vector<QRect> frames;
    for (int i = 0; i < CDisplayManager::DisplayCount; ++i)
    {
        const CDisplayWindow* w = program->Displays().Display(i);
        // Checked with EXPECT and a skip, since an ASSERT would leave the test before the program
        // is reset and the charts would be destroyed under it.
        EXPECT_NE(w, nullptr) << i;
        if (!w)
            continue;
        EXPECT_TRUE(w->isVisible()) << i;
        const QRect f = w->frameGeometry();
        EXPECT_FALSE(f.intersects(place)) << "display " << i << " over the console";
        EXPECT_TRUE(screen.contains(f)) << "display " << i;
        // Overlapping is tolerated here, but no two windows may share a top left corner, where one
        // could hide the other's title bar.
        for (size_t j = 0; j < frames.size(); ++j)
            EXPECT_NE(f.topLeft(), frames[j].topLeft()) << "displays " << j << " and " << i << " on one spot";
        frames.push_back(f);
        shown |= f;
    }
    // Beside the console there is room for most of them without overlapping.
    int apart = 0;
    // Counts the windows that touch none of the others. Both partners of an overlap drop out: with
    // ten windows and a single overlapping pair, apart is 8.
    for (size_t i = 0; i < frames.size(); ++i)
    {
        bool alone = true;
        for (size_t j = 0; j < frames.size(); ++j)
            alone = alone && (i == j || !frames[i].intersects(frames[j]));
        apart += alone ? 1 : 0;
    }
    EXPECT_EQ(frames.size(), 10u);
    EXPECT_GE(apart, 7);
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    // The picture is taken only when the variable names a folder. The console has to be shown
    // first, as Initialise alone does not do that.
    if (!dir.isEmpty())
    {
        console->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(console));
        QTest::qWait(200);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
            .save(QDir(dir).filePath(QStringLiteral("first-start-layout.png")));
    }
    program.reset(); // before the charts its attitude window draws go
}

TEST_F(ConsoleDlgTest, RestoresItsPlaceAndStoresItAfterAMove)
{
    // Saved before Start, so the position has to come through the settings file.
    config.Store().Record().consoleLeft = 240;
    config.Store().Record().consoleTop = 130;
    config.Store().Save();
    Start();
    EXPECT_EQ(console->pos(), QPoint(240, 130));

    console->move(310, 170);
    // The move may reach the console as a later event and the saving is deferred, so the file is
    // polled for up to 3 seconds instead of being read once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            const ConfigRecord r = FileRecord();
            return r.consoleLeft == 310 && r.consoleTop == 170;
        },
        3000));
}

TEST_F(ConsoleDlgTest, RestoresMediumSize)
{
    StoreSettings(1, {});
    Start();
    EXPECT_EQ(console->SizeStep(), 1);
    EXPECT_EQ(console->height(), console->Control(ConsoleId::FrameStep1)->height());
}

TEST_F(ConsoleDlgTest, SizeStepsStopAtBothEndsWithoutSaving)
{
    Start();
    const QSize full = console->size();
    const int medium = console->Control(ConsoleId::FrameStep1)->height();
    const int compact = console->Control(ConsoleId::FrameStep2)->height();
    ASSERT_LT(medium, full.height());
    // With the file gone, its return is the sign that a click saved something.
    RemoveFile();
    // Already at step 0, the largest: the click must change neither the size nor the file.
    Click(ConsoleId::Larger);
    EXPECT_EQ(console->SizeStep(), 0);
    EXPECT_EQ(console->size(), full);
    EXPECT_FALSE(FileExists());

    Click(ConsoleId::Smaller);
    EXPECT_EQ(console->SizeStep(), 1);
    // Only the height changes between steps; the width stays that of the full console.
    EXPECT_EQ(console->size(), QSize(full.width(), medium));
    EXPECT_EQ(testenv::Copy(FileRecord().consoleSize), 1u);
    Click(ConsoleId::Smaller);
    EXPECT_EQ(console->size(), QSize(full.width(), compact));
    RemoveFile();
    // The same check at the other end, where step 2 is the smallest.
    Click(ConsoleId::Smaller);
    EXPECT_EQ(console->SizeStep(), 2);
    EXPECT_FALSE(FileExists());

    // Two clicks lead from step 2 over 1 back to 0.
    Click(ConsoleId::Larger);
    Click(ConsoleId::Larger);
    EXPECT_EQ(console->size(), full);
    EXPECT_EQ(testenv::Copy(FileRecord().consoleSize), 0u);
}

TEST_F(ConsoleDlgTest, DisplayButtonsAndTheCloseBoxToggleAndSave)
{
    Start({3});
    CDisplayWindow* attitude = program->Displays().Display(3);
    Click(ConsoleId::ViewAttitudes);
    EXPECT_TRUE(attitude->isVisible());
    EXPECT_EQ(Look(ConsoleId::ViewAttitudes), ShownLook);
    EXPECT_EQ(testenv::Copy(FileRecord().displayShown[3]), 1u);

    // The window's close box goes through the console: hidden, button and flag in step.
    attitude->close();
    // Hiding the window is not enough: the flag, the button's look and the stored record have to
    // follow, or the next click on the button would toggle the wrong way.
    EXPECT_FALSE(attitude->isVisible());
    EXPECT_FALSE(console->DisplayShown(3));
    EXPECT_EQ(Look(ConsoleId::ViewAttitudes), HiddenLook);
    EXPECT_EQ(testenv::Copy(FileRecord().displayShown[3]), 0u);

    // Escape never dismisses a display window.
    Click(ConsoleId::ViewAttitudes);
    QTest::keyClick(attitude, Qt::Key_Escape);
    EXPECT_TRUE(attitude->isVisible());

    // A window shown behind the console's back still closes, and the flags stay as they are.
    Click(ConsoleId::ViewAttitudes);
    // The click before this hid the window through the console and cleared the flag. Calling
    // show() directly leaves the flag at 0, so window and console now disagree, and closing must
    // not toggle the flag back to 1.
    attitude->show();
    RemoveFile();
    attitude->close();
    EXPECT_FALSE(attitude->isVisible());
    EXPECT_FALSE(console->DisplayShown(3));
    EXPECT_FALSE(FileExists());

    // The slots run from 0 to 9, so 10 and -1 are the nearest values outside. Both are ignored and
    // nothing is saved.
    console->ToggleDisplay(10);
    console->ToggleDisplay(-1);
    EXPECT_FALSE(FileExists());
}

TEST_F(ConsoleDlgTest, AlarmAlertCountsRaisesAndLowers)
{
    Start();
    // Raises are counted: two of them need two lowers, and the alert stays on while the count is
    // 1.
    program->Alert().RaiseAlarmAlert();
    program->Alert().RaiseAlarmAlert();
    EXPECT_EQ(program->Alert().Count(), 2);
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "0,0,64"); // red, lit, square
    EXPECT_TRUE(Blinking(ConsoleId::AlarmLamp));
    EXPECT_EQ(qobject_cast<CLampStatic*>(console->Control(ConsoleId::AlarmLamp))
                  ->TimerPeriod(CLampStatic::BlinkTimer),
              50);
    EXPECT_TRUE((console->AlarmSoundPeriod() != 0));

    program->Alert().LowerAlarmAlert();
    EXPECT_TRUE((console->AlarmSoundPeriod() != 0));
    EXPECT_TRUE(Blinking(ConsoleId::AlarmLamp));

    program->Alert().LowerAlarmAlert();
    EXPECT_EQ(program->Alert().Count(), 0);
    EXPECT_FALSE((console->AlarmSoundPeriod() != 0));
    // Green and lit, unlike the green and dark lamp of a fresh start.
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,64"); // green, lit, square
    EXPECT_FALSE(Blinking(ConsoleId::AlarmLamp));

    // Lowering at zero only shows the green lamp.
    program->Alert().LowerAlarmAlert();
    EXPECT_EQ(program->Alert().Count(), 0);
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,64");
    EXPECT_FALSE((console->AlarmSoundPeriod() != 0));
}

TEST_F(ConsoleDlgTest, ClearStopsTheAlertButKeepsTheCount)
{
    Start();
    program->Alert().RaiseAlarmAlert();
    program->Alert().ClearAlarmAlert();
    // Clearing silences the alert but the alarm still stands, so its later lower has a count of 1
    // to take away and doesn't fall below zero.
    EXPECT_EQ(program->Alert().Count(), 1);
    EXPECT_FALSE((console->AlarmSoundPeriod() != 0));
    // The round shape sets a cleared alert apart from one that was lowered to zero, which is
    // square again below.
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,0"); // green, lit, round
    program->Alert().LowerAlarmAlert();
    EXPECT_EQ(program->Alert().Count(), 0);
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,64");
}

TEST_F(ConsoleDlgTest, AlarmSoundsEveryTwoSecondsUntilMuted)
{
    Start();
    program->Alert().RaiseAlarmAlert();
    // The sound comes from a real timer in the event loop, so the test has to wait; the limit is
    // generous for slow machines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.played.empty(); }, 10000));
    EXPECT_EQ(console->AlarmSoundPeriod(), 2000);
    EXPECT_EQ(sound.played.front(), 194);

    Click(ConsoleId::Mute);
    EXPECT_FALSE((console->AlarmSoundPeriod() != 0));
    // A further alarm while the count is above zero does not bring the sound back.
    program->Alert().RaiseAlarmAlert();
    EXPECT_FALSE((console->AlarmSoundPeriod() != 0));
    EXPECT_EQ(program->Alert().Count(), 2);
    // Muting affects the sound alone; the lamp goes on blinking.
    EXPECT_TRUE(Blinking(ConsoleId::AlarmLamp));
}

TEST_F(ConsoleDlgTest, QuitKeysAskAndNoKeepsTheConsole)
{
    Start();
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Escape, Qt::NoModifier},
                {Qt::Key_Pause, Qt::ControlModifier},
                {Qt::Key_P, Qt::ControlModifier},
                {Qt::Key_F1, Qt::ControlModifier}};
    for (const Key& k : keys)
    {
        boxes.Reset();
        // Scripted before the key is pressed, because the question is asked and answered while
        // keyClick is still running.
        boxes.Answer(MsgAnswer::No);
        QTest::keyClick(console, k.key, k.modifiers);
        ASSERT_EQ(boxes.shown.size(), 1u) << k.key;
        EXPECT_EQ(boxes.shown[0].text, "    Are you absolutely sure you want to quit?");
        EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
        EXPECT_TRUE(console->isVisible());
    }
    // Plain P and F1 are not quit keys.
    boxes.Reset();
    // The same keys without Control. No answer is scripted, as no box may appear.
    QTest::keyClick(console, Qt::Key_P);
    QTest::keyClick(console, Qt::Key_F1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConsoleDlgTest, CloseBoxAsksAndYesEndsTheConsole)
{
    Start({0});
    boxes.Answer(MsgAnswer::No);
    console->close();
    // After a No the console must remain usable; the steps below go on with the same window.
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(console->isVisible());

    // Sets step 1 and then removes the file that recorded it, so the value checked at the end has
    // to come from a save made on closing.
    Click(ConsoleId::Smaller);
    RemoveFile();
    boxes.Answer(MsgAnswer::Yes);
    console->close();
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(console->result(), QDialog::Accepted);
    // The display windows go when the console ends, although the program object itself still
    // exists.
    EXPECT_EQ(program->Displays().Display(0), nullptr);
    EXPECT_EQ(testenv::Copy(FileRecord().consoleSize), 1u); // saved on the way out
}

TEST_F(ConsoleDlgTest, QuitButtonWithYesEnds)
{
    Start();
    boxes.Answer(MsgAnswer::Yes);
    Click(ConsoleId::Quit);
    EXPECT_FALSE(console->isVisible());
    // The list holds exactly one text: leaving by the button must not ask a second time when the
    // dialog closes.
    EXPECT_EQ(boxes.Texts(), QStringList{"    Are you absolutely sure you want to quit?"});
}

TEST_F(ConsoleDlgTest, ModeBoxSwitchesThePlaybackTab)
{
    Start();
    auto* mode = qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode));
    ASSERT_NE(mode, nullptr);
    QWidget* playbackPage = console->Page(ConsolePage::Playback);
    ASSERT_NE(playbackPage, nullptr);

    auto* displays = dynamic_cast<CDisplaySetupPage*>(console->Page(ConsolePage::Displays));
    ASSERT_NE(displays, nullptr);
    EXPECT_FALSE(displays->Suspended());

    // Index 1 of the box is playback and 0 is collect, the same numbers that end up in the stored
    // consoleMode.
    mode->setCurrentIndex(1);
    EXPECT_EQ(program->State().ConsoleMode(), CConsoleState::ModePlayback);
    EXPECT_TRUE(displays->Suspended()) << "no live stream may mix with a playback";
    ASSERT_EQ(console->TabCtrl()->TabCount(), 7);
    EXPECT_EQ(console->TabCtrl()->TabText(6), "Playback");
    EXPECT_EQ(Button(ConsoleId::Record)->text(), "Play");
    EXPECT_TRUE(console->Control(ConsoleId::PlaybackTime)->isVisible());
    EXPECT_EQ(testenv::Copy(FileRecord().consoleMode), 1u);

    // Makes the extra tab the current one, so that leaving the mode has to remove the tab the
    // operator is looking at.
    console->TabCtrl()->SelectTab(6);
    EXPECT_TRUE(playbackPage->isVisible());
    mode->setCurrentIndex(0);
    EXPECT_EQ(console->TabCtrl()->TabCount(), 6);
    // Index 6 no longer exists, so the selection falls back to 5 and that page has to become
    // visible.
    EXPECT_EQ(console->TabCtrl()->Current(), 5); // "QV System" takes the place of "Playback"
    EXPECT_TRUE(console->Page(5)->isVisible());
    EXPECT_FALSE(playbackPage->isVisible());
    EXPECT_EQ(Button(ConsoleId::Record)->text(), "Record");
    EXPECT_FALSE(console->Control(ConsoleId::PlaybackTime)->isVisible());
    EXPECT_EQ(console->Page(ConsolePage::Playback), playbackPage); // the page lives on
    EXPECT_EQ(testenv::Copy(FileRecord().consoleMode), 0u);
    EXPECT_FALSE(displays->Suspended());
}

TEST_F(ConsoleDlgTest, StoredPlaybackModeIsNotApplied)
{
    // The stored 1 is the playback mode; the console starts in collect all the same and without
    // the seventh tab.
    config.Store().Record().consoleMode = 1;
    config.Store().Save();
    Start();
    EXPECT_EQ(program->State().ConsoleMode(), CConsoleState::ModeCollect);
    EXPECT_EQ(console->TabCtrl()->TabCount(), 6);
}

TEST_F(ConsoleDlgTest, ReportViewsNeedTheLinkExceptGeneral)
{
    Start();
    auto* list = qobject_cast<QTreeWidget*>(console->Control(ConsoleId::ReportList));
    ASSERT_NE(list, nullptr);
    // A lambda, so the heading is read anew at each check, after the view has changed.
    auto header = [&] { return list->headerItem()->text(0); };

    Click(ConsoleId::ReportModules);
    // Without a link the click is ignored as a whole: neither the view nor the lamps move.
    EXPECT_EQ(program->Report().CurrentView(), CSystemReport::ViewGeneral);
    EXPECT_EQ(Lamp(ConsoleId::LampModules), "32,1,0");

    ConnectLink();
    Click(ConsoleId::ReportModules);
    EXPECT_EQ(program->Report().CurrentView(), CSystemReport::ViewModules);
    EXPECT_EQ(header(), "Name");
    EXPECT_EQ(Lamp(ConsoleId::LampModules), "32,0,0");
    EXPECT_EQ(Lamp(ConsoleId::LampGeneral), "32,1,0");
    // Two views in a row, to show that the lamps follow the current view and earlier ones go dark.
    Click(ConsoleId::ReportHealth);
    Click(ConsoleId::ReportRunlist);
    EXPECT_EQ(program->Report().CurrentView(), CSystemReport::ViewRunlist);
    EXPECT_EQ(Lamp(ConsoleId::LampRunlist), "32,0,0");
    EXPECT_EQ(Lamp(ConsoleId::LampModules), "32,1,0");
}

// The buttons only send their intent to the console's state (tested alone); a few checks that they do.
TEST_F(ConsoleDlgTest, ButtonsReachTheStateAndTheLink)
{
    Start();
    Click(ConsoleId::RefreshReport);
    EXPECT_TRUE(client->calls.isEmpty()) << "no link: the wrappers drop every request";

    ConnectLink();
    Click(ConsoleId::RefreshReport);
    // The comparison includes the order of the requests, not just their presence.
    EXPECT_EQ(client->calls, (QStringList{"Report", "RunList", "Modules", "Health"}));
    client->calls.clear();
    Click(ConsoleId::Record);
    EXPECT_EQ(client->calls, (QStringList{"Logging(1)", "Report"}));
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM RECORDING");
    EXPECT_FALSE(console->Control(ConsoleId::Mode)->isEnabled()) << "the mode waits for the link to close";

    client->calls.clear();
    boxes.Answer(MsgAnswer::Yes);
    Click(ConsoleId::Stop);
    EXPECT_EQ(client->calls, (QStringList{"Logging(0)", "Report"}));
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
    // Stopping the recording is not what frees the mode box; it is checked again only after the
    // link is closed.
    ASSERT_TRUE(program->Session().Disconnect());
    EXPECT_TRUE(console->Control(ConsoleId::Mode)->isEnabled());
}

TEST_F(ConsoleDlgTest, PlaybackTimeCountsWhilePlaying)
{
    CFakePlayback playback;
    Start();
    // Record starts a playback only in this mode; in collect mode the same button starts logging.
    qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(1);
    program->State().SetPlayback(&playback);
    clock.now = 36000; // 10:00:00
    Click(ConsoleId::Record);
    EXPECT_TRUE(program->State().Playing());
    EXPECT_EQ(console->windowTitle(), "Playing QV File...");

    // 65 seconds after the start, which the label has to show as 0:01:05. The fake clock does not
    // move by itself, but the label is refreshed by a timer, hence the wait.
    clock.now = 36000 + 65;
    auto* playTime = static_cast<QLabel*>(console->Control(ConsoleId::PlaybackTime));
    ASSERT_TRUE(QTest::qWaitFor([&] { return playTime->text() == "0:01:05"; }, 10000));

    Click(ConsoleId::Stop);
    EXPECT_FALSE(program->State().Playing());
    // Stopping by hand sends Stop alone; MarkEnd and CloseFiles must not show up here.
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"Start 40", "Stop"}));
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
}

TEST_F(ConsoleDlgTest, ContextMenuOfTheFreeAreaOpensTheAboutBox)
{
    Start();
    const QPoint freeSpot(console->width() / 2, console->height() - 20); // below the tabs, left of the bitmap
    // Guards the chosen spot: with a child widget there, it would no longer be the free area that
    // is tested.
    ASSERT_EQ(console->childAt(freeSpot), nullptr);
    QContextMenuEvent press(QContextMenuEvent::Mouse, freeSpot, console->mapToGlobal(freeSpot));
    QApplication::sendEvent(console, &press);
    QMenu* menu = console->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 10000));
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* about = menu->actions().front();
    EXPECT_EQ(about->text(), "&About Marl Tav...");
    // Closed without choosing anything; the action is triggered directly further down.
    menu->hide();

    // The box runs modal; close it from inside its own loop once it is up.
    QString title;
    // trigger() returns only after the box has closed, so the timer must already be running by
    // then. It fires every 20 ms until a modal window is up.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout,
                     [&]
                     {
                         if (QWidget* box = QApplication::activeModalWidget())
                         {
                             // The title is copied before the box is closed, as the box may be
                             // gone when the check is made.
                             title = box->windowTitle();
                             box->close();
                             closer.stop();
                         }
                     });
    closer.start();
    about->trigger();
    EXPECT_EQ(title, "About Marl Tav...");
}
} // namespace

// The records the intake lost show under the mode box, red on the clock's dark green, inside the "Mode"
// group and clear of the box; nothing shows while none is lost.
TEST_F(ConsoleDlgTest, LostRecordsShowUnderTheModeBoxOnceSomeAreLost)
{
    Start();
    QWidget* lost = console->Control(ConsoleId::LostRecords);
    ASSERT_NE(lost, nullptr);
    // Checked before the call below, so the later visibility is known to come from
    // ShowLostRecords.
    EXPECT_FALSE(lost->isVisible());
    console->LossView().ShowLostRecords(1234);
    ASSERT_TRUE(lost->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(lost)->text(), "Lost: 1234");
    const QRect mode = console->Control(ConsoleId::Mode)->geometry();
    EXPECT_GE(lost->geometry().top(), mode.bottom()) << "below the mode box";
    EXPECT_LE(lost->geometry().bottom(), 92) << "inside the Mode group";
    EXPECT_LE(mode.left(), lost->geometry().left());
    EXPECT_GE(mode.right(), lost->geometry().right());
    QApplication::processEvents();
    const QImage shot = console->grab().toImage();
    // The label's geometry is used directly as image coordinates. That holds while the label sits
    // directly on the console and one image pixel stands for one widget unit.
    const QRect at = lost->geometry();
    // Taken two pixels in from the left edge at half height, a spot that has to stay clear of the
    // text.
    EXPECT_EQ(QColor(shot.pixel(at.left() + 2, at.center().y())), QColor(0, 35, 0)) << "the clock's ground";
    // One clearly red pixel is enough and ends both loops. The ground has a red value of 0, so it
    // can't pass the limit of 200, and smoothed edges of the digits don't matter.
    bool red = false;
    for (int x = at.left(); x <= at.right() && !red; ++x)
        for (int y = at.top(); y <= at.bottom() && !red; ++y)
            red = qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 60;
    EXPECT_TRUE(red) << "the count is written in red";
    // This picture is always written to the test folder; a second one, cut to the top 178 rows,
    // follows only if the variable names a folder.
    shot.save(testenv::Folder() + "console-lost-records.png");
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.copy(0, 0, console->width(), 178).save(QDir(dir).filePath("console-lost-records.png"));
}
