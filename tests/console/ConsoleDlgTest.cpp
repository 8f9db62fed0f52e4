#include "console/ConsoleDlg.h"
#include "displays/DisplayWindow.h"
#include "settings/DryEndConfig.h"
#include "control/DisplaySetupPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/LampStatic.h"

#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Sound.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
const QString HiddenLook = "7,8,20,4,55,55,255";
const QString ShownLook = "7,8,20,14,0,80,244";

class CFakeLink : public IConsoleLink
{
public:
    bool connected = true;
    bool accept = true;
    std::vector<std::string> calls;

    bool IsConnected() const override { return connected; }
    bool Logging(bool on) override
    {
        calls.push_back(on ? "Logging(true)" : "Logging(false)");
        return accept;
    }
    void Report() override { calls.push_back("Report"); }
    void RunList() override { calls.push_back("RunList"); }
    void Modules() override { calls.push_back("Modules"); }
    void CheckHealth() override { calls.push_back("CheckHealth"); }
};

class CFakeReport : public IConsoleReport
{
public:
    std::vector<int> views;
    void ShowView(int view) override { views.push_back(view); }
};

class CFakePlayback : public IConsolePlayback
{
public:
    FileKind kind = Qv;
    std::vector<std::string> calls;

    FileKind ChosenKind() const override { return kind; }
    int Period() const override { return 40; }
    void StartQv(int period) override { calls.push_back("StartQv " + std::to_string(period)); }
    void XtfStep() override { calls.push_back("XtfStep"); }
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
        m_folder = testenv::Folder() + info->test_suite_name() + "-" + info->name() + "/";
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        platform::SetProgramFolder(m_folder.toStdString());
        AppConfig().SetDefaults();
        platform::SetMessageBoxes(&boxes);
        platform::SetSound(&sound);
        platform::SetClock(&clock);
    }
    void TearDown() override
    {
        console.reset();
        platform::SetMessageBoxes(nullptr);
        platform::SetSound(nullptr);
        platform::SetClock(nullptr);
        platform::SetProgramFolder(testenv::Folder().toStdString());
    }

    // A settings file as the operator left it.
    void StoreSettings(uint32_t size, std::initializer_list<int> shown)
    {
        AppConfig().SetDefaults();
        AppConfig().Record().consoleSize = size;
        for (int i : shown)
            AppConfig().Record().displayShown[i] = 1;
        AppConfig().Save();
        AppConfig().SetDefaults(); // the console must read what is in the file
    }

    // The console with real windows in the given display slots, shown and initialised.
    void Start(std::initializer_list<int> windows = {})
    {
        console = std::make_unique<CConsoleDlg>();
        const std::vector<int> filled(windows);
        console->DisplayManager().SetWindowFactory(
            [filled](int index) -> CDisplayWindow*
            {
                for (int w : filled)
                    if (w == index)
                        return new CDisplayWindow(index);
                return nullptr;
            });
        console->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(console.get()));
    }

    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(console->Control(id)); }
    void Click(int id)
    {
        QPushButton* b = Button(id);
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString Look(int id) { return console->Control(id)->property("shade").toString(); }
    // The lamp as "colour offset,state,shape offset".
    QString Lamp(int id)
    {
        auto* lamp = qobject_cast<CLampStatic*>(console->Control(id));
        if (!lamp)
            return "no lamp";
        return QStringLiteral("%1,%2,%3")
            .arg(lamp->ColourOffset())
            .arg(lamp->State())
            .arg(lamp->ShapeOffset());
    }
    bool Blinking(int id)
    {
        auto* lamp = qobject_cast<CLampStatic*>(console->Control(id));
        return lamp && lamp->IsTimerRunning(CLampStatic::BlinkTimer);
    }

    bool FileExists() const { return QFile::exists(m_folder + "DryEndConfig.cfg"); }
    void RemoveFile() const { QFile::remove(m_folder + "DryEndConfig.cfg"); }
    // The record as it now stands in the file.
    ConfigRecord FileRecord()
    {
        AppConfig().SetDefaults();
        AppConfig().Load();
        return AppConfig().Record();
    }

    QString m_folder;
    CScriptedMessageBox boxes;
    CFakeSound sound;
    CFakeClock clock;
    std::unique_ptr<CConsoleDlg> console;
};

TEST_F(ConsoleDlgTest, StartsIdleInCollectWithTheSettingsFileCreated)
{
    Start();
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
    EXPECT_EQ(console->ConsoleMode(), CConsoleDlg::ModeCollect);
    EXPECT_EQ(Button(ConsoleId::Record)->text(), "Record");
    EXPECT_FALSE(console->Control(ConsoleId::PlaybackTime)->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(console->Control(ConsoleId::PlaybackTime))->text(), "SYSTEM IDLE");
    ASSERT_EQ(console->TabCtrl()->TabCount(), 6);
    EXPECT_EQ(console->TabCtrl()->TabText(5), "QV System");
    for (int i = 0; i < ConsolePage::Count; ++i)
        EXPECT_NE(console->Page(i), nullptr) << i;
    EXPECT_TRUE(console->TimerRunning(CConsoleDlg::TimerClock));
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,1,64");  // green, dark, square
    EXPECT_EQ(Lamp(ConsoleId::LampGeneral), "32,0,0"); // the "General" view is shown
    EXPECT_EQ(Lamp(ConsoleId::LampModules), "32,1,0");
    EXPECT_EQ(QFile(m_folder + "DryEndConfig.cfg").size(), 741);
    for (int id : {ConsoleId::Record, ConsoleId::Stop, ConsoleId::AlarmLamp, ConsoleId::Mode,
                   ConsoleId::Clock, ConsoleId::ReportList, ConsoleId::Tabs, ConsoleId::FrameStep1,
                   ConsoleId::FrameStep2, ConsoleId::Hidden, ConsoleId::ViewWedge, ConsoleId::ViewDataTable})
        EXPECT_NE(console->Control(id), nullptr) << id;
}

TEST_F(ConsoleDlgTest, RestoresCompactSizeAndShownDisplays)
{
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
    EXPECT_TRUE(console->DisplayManager().Display(0)->isVisible());
    EXPECT_EQ(Look(ConsoleId::ViewSssHf), ShownLook);
    EXPECT_EQ(Look(ConsoleId::ViewBathy), ShownLook);
    EXPECT_EQ(Look(ConsoleId::ViewSssLf), "7,8,40,4,55,55,255");
    const ConfigRecord r = FileRecord();
    EXPECT_EQ(testenv::Copy(r.consoleSize), 2u);
    EXPECT_EQ(testenv::Copy(r.displayShown[0]), 1u);
    EXPECT_EQ(testenv::Copy(r.displayShown[8]), 1u);
    EXPECT_EQ(testenv::Copy(r.displayShown[1]), 0u);
}

TEST_F(ConsoleDlgTest, RestoresItsPlaceAndStoresItAfterAMove)
{
    AppConfig().Record().consoleLeft = 240;
    AppConfig().Record().consoleTop = 130;
    AppConfig().Save();
    Start();
    EXPECT_EQ(console->pos(), QPoint(240, 130));

    console->move(310, 170);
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
    RemoveFile();
    Click(ConsoleId::Larger);
    EXPECT_EQ(console->SizeStep(), 0);
    EXPECT_EQ(console->size(), full);
    EXPECT_FALSE(FileExists());

    Click(ConsoleId::Smaller);
    EXPECT_EQ(console->SizeStep(), 1);
    EXPECT_EQ(console->size(), QSize(full.width(), medium));
    EXPECT_EQ(testenv::Copy(FileRecord().consoleSize), 1u);
    Click(ConsoleId::Smaller);
    EXPECT_EQ(console->size(), QSize(full.width(), compact));
    RemoveFile();
    Click(ConsoleId::Smaller);
    EXPECT_EQ(console->SizeStep(), 2);
    EXPECT_FALSE(FileExists());

    Click(ConsoleId::Larger);
    Click(ConsoleId::Larger);
    EXPECT_EQ(console->size(), full);
    EXPECT_EQ(testenv::Copy(FileRecord().consoleSize), 0u);
}

TEST_F(ConsoleDlgTest, DisplayButtonsAndTheCloseBoxToggleAndSave)
{
    Start({3});
    CDisplayWindow* attitude = console->DisplayManager().Display(3);
    Click(ConsoleId::ViewAttitudes);
    EXPECT_TRUE(attitude->isVisible());
    EXPECT_EQ(Look(ConsoleId::ViewAttitudes), ShownLook);
    EXPECT_EQ(testenv::Copy(FileRecord().displayShown[3]), 1u);

    // The window's close box goes through the console: hidden, button and flag in step.
    attitude->close();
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
    attitude->show();
    RemoveFile();
    attitude->close();
    EXPECT_FALSE(attitude->isVisible());
    EXPECT_FALSE(console->DisplayShown(3));
    EXPECT_FALSE(FileExists());

    console->ToggleDisplay(10);
    console->ToggleDisplay(-1);
    EXPECT_FALSE(FileExists());
}

TEST_F(ConsoleDlgTest, AlarmAlertCountsRaisesAndLowers)
{
    Start();
    console->RaiseAlarmAlert();
    console->RaiseAlarmAlert();
    EXPECT_EQ(console->AlarmCount(), 2);
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "0,0,64"); // red, lit, square
    EXPECT_TRUE(Blinking(ConsoleId::AlarmLamp));
    EXPECT_EQ(qobject_cast<CLampStatic*>(console->Control(ConsoleId::AlarmLamp))
                  ->TimerPeriod(CLampStatic::BlinkTimer),
              50);
    EXPECT_TRUE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));

    console->LowerAlarmAlert();
    EXPECT_TRUE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));
    EXPECT_TRUE(Blinking(ConsoleId::AlarmLamp));

    console->LowerAlarmAlert();
    EXPECT_EQ(console->AlarmCount(), 0);
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,64"); // green, lit, square
    EXPECT_FALSE(Blinking(ConsoleId::AlarmLamp));

    // Lowering at zero only shows the green lamp.
    console->LowerAlarmAlert();
    EXPECT_EQ(console->AlarmCount(), 0);
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,64");
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));
}

TEST_F(ConsoleDlgTest, ClearStopsTheAlertButKeepsTheCount)
{
    Start();
    console->RaiseAlarmAlert();
    console->ClearAlarmAlert();
    EXPECT_EQ(console->AlarmCount(), 1);
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,0"); // green, lit, round
    console->LowerAlarmAlert();
    EXPECT_EQ(console->AlarmCount(), 0);
    EXPECT_EQ(Lamp(ConsoleId::AlarmLamp), "16,0,64");
}

TEST_F(ConsoleDlgTest, AlarmSoundsEveryTwoSecondsUntilMuted)
{
    Start();
    console->RaiseAlarmAlert();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound.played.empty(); }, 10000));
    EXPECT_EQ(console->TimerPeriod(CConsoleDlg::TimerAlarmSound), 2000);
    EXPECT_EQ(sound.played.front(), 194);

    Click(ConsoleId::Mute);
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));
    // A further alarm while the count is above zero does not bring the sound back.
    console->RaiseAlarmAlert();
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerAlarmSound));
    EXPECT_EQ(console->AlarmCount(), 2);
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
        boxes.Answer(MsgAnswer::No);
        QTest::keyClick(console.get(), k.key, k.modifiers);
        ASSERT_EQ(boxes.shown.size(), 1u) << k.key;
        EXPECT_EQ(boxes.shown[0].text, "    Are you absolutely sure you want to quit?");
        EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
        EXPECT_TRUE(console->isVisible());
    }
    // Plain P and F1 are not quit keys.
    boxes.Reset();
    QTest::keyClick(console.get(), Qt::Key_P);
    QTest::keyClick(console.get(), Qt::Key_F1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConsoleDlgTest, CloseBoxAsksAndYesEndsTheConsole)
{
    Start({0});
    boxes.Answer(MsgAnswer::No);
    console->close();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(console->isVisible());

    Click(ConsoleId::Smaller);
    RemoveFile();
    boxes.Answer(MsgAnswer::Yes);
    console->close();
    EXPECT_FALSE(console->isVisible());
    EXPECT_EQ(console->result(), QDialog::Accepted);
    EXPECT_EQ(console->DisplayManager().Display(0), nullptr);
    EXPECT_EQ(testenv::Copy(FileRecord().consoleSize), 1u); // saved on the way out
}

TEST_F(ConsoleDlgTest, QuitButtonWithYesEnds)
{
    Start();
    boxes.Answer(MsgAnswer::Yes);
    Click(ConsoleId::Quit);
    EXPECT_FALSE(console->isVisible());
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

    mode->setCurrentIndex(1);
    EXPECT_EQ(console->ConsoleMode(), CConsoleDlg::ModePlayback);
    EXPECT_TRUE(displays->Suspended()) << "no live stream may mix with a playback";
    ASSERT_EQ(console->TabCtrl()->TabCount(), 7);
    EXPECT_EQ(console->TabCtrl()->TabText(6), "Playback");
    EXPECT_EQ(Button(ConsoleId::Record)->text(), "Play");
    EXPECT_TRUE(console->Control(ConsoleId::PlaybackTime)->isVisible());
    EXPECT_EQ(testenv::Copy(FileRecord().consoleMode), 1u);

    console->TabCtrl()->SelectTab(6);
    EXPECT_TRUE(playbackPage->isVisible());
    mode->setCurrentIndex(0);
    EXPECT_EQ(console->TabCtrl()->TabCount(), 6);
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
    AppConfig().Record().consoleMode = 1;
    AppConfig().Save();
    Start();
    EXPECT_EQ(console->ConsoleMode(), CConsoleDlg::ModeCollect);
    EXPECT_EQ(console->TabCtrl()->TabCount(), 6);
}

TEST_F(ConsoleDlgTest, ReportViewsNeedTheLinkExceptGeneral)
{
    CFakeReport report;
    CFakeLink link;
    link.connected = false;
    Start();
    console->SetReport(&report);
    console->SetLink(&link);

    Click(ConsoleId::ReportModules);
    EXPECT_TRUE(report.views.empty());
    EXPECT_EQ(Lamp(ConsoleId::LampModules), "32,1,0");

    link.connected = true;
    Click(ConsoleId::ReportModules);
    Click(ConsoleId::ReportModules); // already shown: nothing
    Click(ConsoleId::ReportHealth);
    Click(ConsoleId::ReportRunlist);
    link.connected = false;
    Click(ConsoleId::ReportGeneral);
    EXPECT_EQ(report.views, (std::vector<int>{3, 7, 4, 1}));
    EXPECT_EQ(Lamp(ConsoleId::LampGeneral), "32,0,0");
    EXPECT_EQ(Lamp(ConsoleId::LampRunlist), "32,1,0");
    EXPECT_EQ(Lamp(ConsoleId::LampModules), "32,1,0");
}

TEST_F(ConsoleDlgTest, RefreshSendsTheFourRequests)
{
    CFakeLink link;
    Start();
    console->SetLink(&link);
    Click(ConsoleId::RefreshReport);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Report", "RunList", "Modules", "CheckHealth"}));

    console->SetReportRefresh(1, 5);
    EXPECT_TRUE(console->TimerRunning(CConsoleDlg::TimerReport));
    console->SetReportRefresh(0, 5);
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerReport));

    // A zero interval from a damaged settings file must not turn into a flood of requests.
    link.calls.clear();
    console->SetReportRefresh(1, 0);
    QTest::qWait(200);
    EXPECT_TRUE(link.calls.empty());
    EXPECT_TRUE(console->TimerRunning(CConsoleDlg::TimerReport));
}

TEST_F(ConsoleDlgTest, RecordAndStopLoggingThroughTheLink)
{
    CFakeLink link;
    Start();

    // No link: nothing happens.
    Click(ConsoleId::Record);
    EXPECT_FALSE(console->Recording());

    console->SetLink(&link);
    link.accept = false;
    Click(ConsoleId::Record);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Logging(true)"}));
    EXPECT_FALSE(console->Recording());
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");

    link.accept = true;
    link.calls.clear();
    Click(ConsoleId::Record);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Logging(true)", "Report"}));
    EXPECT_TRUE(console->Recording());
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM RECORDING");

    link.calls.clear();
    boxes.Answer(MsgAnswer::No);
    Click(ConsoleId::Stop);
    EXPECT_EQ(boxes.Texts(), QStringList{"Really stop logging?"});
    EXPECT_TRUE(link.calls.empty());
    EXPECT_TRUE(console->Recording());

    boxes.Answer(MsgAnswer::Yes);
    Click(ConsoleId::Stop);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"Logging(false)", "Report"}));
    EXPECT_FALSE(console->Recording());
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
}

TEST_F(ConsoleDlgTest, LoggingMessagesSetTheTitleUnlessPlaying)
{
    CFakePlayback playback;
    Start();
    SendAppMessage(console.get(), AppMsg::LoggingOn);
    EXPECT_TRUE(console->Recording());
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM RECORDING");
    SendAppMessage(console.get(), AppMsg::LoggingOff);
    EXPECT_FALSE(console->Recording());
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");

    console->SetPlayback(&playback);
    qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(1);
    Click(ConsoleId::Record);
    ASSERT_TRUE(console->Playing());
    EXPECT_FALSE(SendAppMessage(console.get(), AppMsg::LoggingOn));
    EXPECT_FALSE(console->Recording());
    EXPECT_EQ(console->windowTitle(), "Playing QV File...");
}

TEST_F(ConsoleDlgTest, PlaybackRunsAndEnds)
{
    CFakePlayback playback;
    Start();
    qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(1);

    // Nothing chosen yet.
    Click(ConsoleId::Record);
    EXPECT_FALSE(console->Playing());
    console->SetPlayback(&playback);
    playback.kind = IConsolePlayback::None;
    Click(ConsoleId::Record);
    EXPECT_FALSE(console->Playing());

    playback.kind = IConsolePlayback::Qv;
    clock.now = 36000; // 10:00:00
    Click(ConsoleId::Record);
    EXPECT_TRUE(console->Playing());
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"StartQv 40"}));
    Click(ConsoleId::Record); // already playing
    EXPECT_EQ(playback.calls.size(), 1u);

    clock.now = 36000 + 65;
    auto* playTime = static_cast<QLabel*>(console->Control(ConsoleId::PlaybackTime));
    ASSERT_TRUE(QTest::qWaitFor([&] { return playTime->text() == "0:01:05"; }, 10000));

    playback.calls.clear();
    SendAppMessage(console.get(), AppMsg::PlaybackFileDone);
    EXPECT_FALSE(console->Playing());
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"MarkEnd", "Stop"}));
    EXPECT_EQ(boxes.Texts(), QStringList{"Playback Completed"});
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
}

TEST_F(ConsoleDlgTest, XtfPlaybackStepsOnTimerTwo)
{
    CFakePlayback playback;
    playback.kind = IConsolePlayback::Xtf;
    Start();
    console->SetPlayback(&playback);
    qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(1);
    Click(ConsoleId::Record);
    EXPECT_EQ(console->windowTitle(), "Playing XTF File...");
    EXPECT_TRUE(console->TimerRunning(CConsoleDlg::TimerXtf));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playback.calls.empty(); }, 10000));
    EXPECT_EQ(playback.calls.front(), "XtfStep");

    // Back to Collect stops the playback.
    qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(0);
    EXPECT_FALSE(console->Playing());
    EXPECT_FALSE(console->TimerRunning(CConsoleDlg::TimerXtf));
}

TEST_F(ConsoleDlgTest, AllFilesDoneRestartsTheListOnPlay)
{
    CFakePlayback playback;
    Start();
    console->SetPlayback(&playback);
    console->SetMultiFile(true);
    qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(1);

    SendAppMessage(console.get(), AppMsg::PlaybackAllDone);
    EXPECT_TRUE(console->AllFilesDone());
    EXPECT_EQ(boxes.Texts(), QStringList{"Playback Completed - All Files"});

    Click(ConsoleId::Record);
    EXPECT_FALSE(console->AllFilesDone());
    EXPECT_FALSE(console->Playing());
    EXPECT_TRUE(playback.calls.empty());
}
TEST_F(ConsoleDlgTest, ContextMenuOfTheFreeAreaOpensTheAboutBox)
{
    Start();
    const QPoint freeSpot(console->width() / 2, console->height() - 20); // below the tabs, left of the bitmap
    ASSERT_EQ(console->childAt(freeSpot), nullptr);
    QContextMenuEvent press(QContextMenuEvent::Mouse, freeSpot, console->mapToGlobal(freeSpot));
    QApplication::sendEvent(console.get(), &press);
    QMenu* menu = console->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 10000));
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* about = menu->actions().front();
    EXPECT_EQ(about->text(), "&About Marl Tav...");
    menu->hide();

    // The box runs modal; close it from inside its own loop once it is up.
    QString title;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout,
                     [&]
                     {
                         if (QWidget* box = QApplication::activeModalWidget())
                         {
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
