// The console's logging and playback state, without a window: what each button's intent does to the
// controller, the players, the pages and the title.
#include "console/ConsoleState.h"

#include "intake/RecordIntake.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "settings/Settings.h"
#include "support/FakeMarlClient.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Records the calls the console makes to the players instead of playing anything. kind takes the
// place of the operator's choice of file, so a test sets it before Record; the fixed period of 40
// is what turns up as "Start 40" in calls.
class CFakePlayback : public IConsolePlayback
{
public:
    FileKind kind = Qv;
    QStringList calls;

    FileKind ChosenKind() const override { return kind; }
    int Period() const override { return 40; }
    void Start(int period) override { calls << QStringLiteral("Start %1").arg(period); }
    void MarkEnd() override { calls << "MarkEnd"; }
    void Stop() override { calls << "Stop"; }
    void CloseFiles() override { calls << "CloseFiles"; }
};

// The window, the pages and the "Displays" page's streams as one log.
class CRecordingSides : public IConsoleView, public IPageMessages, public ISubscriptions
{
public:
    // The view, the pages and the streams share this one list, so a test can check the order
    // between them, as in "ShowMode(1)" before "Suspend". Titles are kept out of it in title,
    // where the last one wins.
    QStringList log;
    QString title;
    void ShowTitle(const QString& t) override { title = t; }
    void ShowMode(int mode) override { log << QStringLiteral("ShowMode(%1)").arg(mode); }
    void EnableModeBox(bool on) override { log << QStringLiteral("ModeBox(%1)").arg(on ? 1 : 0); }
    bool PostToPage(int page, unsigned msg) override
    {
        // The message number is written in hex, so expectations read like "PostToPage(6,0x8000)".
        log << QStringLiteral("PostToPage(%1,0x%2)").arg(page).arg(msg, 0, 16);
        return true;
    }
    void SuspendSubscriptions() override { log << "Suspend"; }
    void ResumeSubscriptions() override { log << "Resume"; }
};

// Builds the state over a real session and a real intake; the client, boxes, clock, sides and
// players are fakes. The members are initialised in the order they stand in, so what the session,
// the intake and the state are given must be declared above them.
class ConsoleStateTest : public ::testing::Test
{
protected:
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CSettings config;
    // The session takes ownership of this client through the unique_ptr below. The plain pointer
    // is kept to script and inspect it, and is good for as long as the session keeps the client.
    CFakeMarlClient* client = new CFakeMarlClient;
    CControllerSession session{config.Connection(), config.Monitoring(), boxes, clock,
                               std::unique_ptr<CMarlRemoteClient>(client)};
    CRecordIntake intake{boxes, clock};
    CConsoleState state{config.Console(), config.Connection(), session, intake, boxes, clock};
    CRecordingSides sides;
    CFakePlayback playback;

    void SetUp() override
    {
        // One object plays all three parts, which is what brings their calls into one log.
        state.SetView(&sides);
        state.SetPages(&sides);
        state.SetSubscriptions(&sides);
        state.SetPlayback(&playback);
    }
    // Makes the state the session's watcher before connecting, so that it hears of the link, then
    // empties both logs. A test that starts with this sees only what happens afterwards, without
    // the "ModeBox(0)" of this connect.
    void Connect()
    {
        CControllerSession::Receivers r;
        r.watcher = &state;
        session.SetReceivers(r);
        ASSERT_TRUE(session.Connect("127.0.0.1", 6510));
        client->calls.clear();
        sides.log.clear();
    }
    // Enters playback mode and drops what the change itself logged and requested. playback.calls
    // is left alone, so a start or stop made by the mode change would still show there.
    void ToPlayback()
    {
        state.ChangeMode(CConsoleState::ModePlayback);
        client->calls.clear();
        sides.log.clear();
    }
};
} // namespace

TEST_F(ConsoleStateTest, RecordAndStopLoggingThroughTheLink)
{
    // No link: nothing happens.
    state.Record();
    EXPECT_FALSE(state.Recording());
    EXPECT_TRUE(client->calls.isEmpty());

    Connect();
    // The link is up but the PLC command fails: the state must stay idle, and no report is asked
    // for.
    client->commandResult = false;
    state.Record();
    EXPECT_EQ(client->calls, QStringList{"Logging(1)"});
    EXPECT_FALSE(state.Recording());
    EXPECT_EQ(state.Title(), "Marl Tav - SYSTEM IDLE");

    client->commandResult = true;
    client->calls.clear();
    state.Record();
    EXPECT_EQ(client->calls, (QStringList{"Logging(1)", "Report"}));
    EXPECT_TRUE(state.Recording());
    EXPECT_EQ(sides.title, "Marl Tav - SYSTEM RECORDING");
    state.Record(); // already logging
    // Still the two calls from before: a second Record while logging sends no command.
    EXPECT_EQ(client->calls.size(), 2);

    client->calls.clear();
    // Stop asks before it ends the logging. With No, neither the PLC nor the recording flag is
    // touched.
    boxes.Answer(MsgAnswer::No);
    state.Stop();
    EXPECT_EQ(boxes.Texts(), QStringList{"Really stop logging?"});
    EXPECT_TRUE(client->calls.isEmpty());
    EXPECT_TRUE(state.Recording());

    boxes.Answer(MsgAnswer::Yes);
    state.Stop();
    EXPECT_EQ(client->calls, (QStringList{"Logging(0)", "Report"}));
    EXPECT_FALSE(state.Recording());
    EXPECT_EQ(sides.title, "Marl Tav - SYSTEM IDLE");
}

TEST_F(ConsoleStateTest, TheLinkLocksTheModeBoxAndADisconnectIdlesTheTitle)
{
    Connect();
    ASSERT_TRUE(session.Disconnect());
    ASSERT_TRUE(session.Connect("127.0.0.1", 6510));
    session.MarkDisconnected();
    // Three entries for three changes of the link: the disconnect frees the mode box, the new
    // connect locks it, and a link marked as lost frees it again just as an ordered disconnect
    // does.
    EXPECT_EQ(sides.log, (QStringList{"ModeBox(1)", "ModeBox(0)", "ModeBox(1)"}));
    EXPECT_EQ(sides.title, "Marl Tav - SYSTEM IDLE");

    // Logging when the link went: a new link asks the report unless the connect's queries do.
    ASSERT_TRUE(session.Connect("127.0.0.1", 6510));
    SendAppMessage(&state, AppMsg::LoggingOn);
    session.MarkDisconnected();
    client->calls.clear();
    ASSERT_TRUE(session.Connect("127.0.0.1", 6510));
    EXPECT_EQ(client->Count("Report"), 1);
}

TEST_F(ConsoleStateTest, LoggingMessagesSetTheTitleUnlessPlaying)
{
    EXPECT_TRUE(SendAppMessage(&state, AppMsg::LoggingOn));
    EXPECT_TRUE(state.Recording());
    EXPECT_EQ(sides.title, "Marl Tav - SYSTEM RECORDING");
    EXPECT_TRUE(SendAppMessage(&state, AppMsg::LoggingOff));
    EXPECT_FALSE(state.Recording());
    EXPECT_EQ(sides.title, "Marl Tav - SYSTEM IDLE");
    // Each of the two messages is passed on once to page 0, in the order they came.
    EXPECT_EQ(sides.log, (QStringList{"PostToPage(0,0x8008)", "PostToPage(0,0x8009)"}));

    ToPlayback();
    state.Record();
    ASSERT_TRUE(state.Playing());
    // While a file plays, the logging message is reported as not handled, and both the flag and
    // the playing title stay as they were.
    EXPECT_FALSE(SendAppMessage(&state, AppMsg::LoggingOn));
    EXPECT_FALSE(state.Recording());
    EXPECT_EQ(sides.title, "Playing QV File...");
}

TEST_F(ConsoleStateTest, ModeChangesStoreTheModeDropOrResumeStreamsAndRefreshTheReport)
{
    Connect();
    state.ChangeMode(CConsoleState::ModePlayback);
    // The window shows the mode first, then the streams are suspended. With the link up, the
    // report is refreshed by the four requests below.
    EXPECT_EQ(sides.log, (QStringList{"ShowMode(1)", "Suspend"}));
    EXPECT_EQ(client->calls, (QStringList{"Report", "RunList", "Modules", "Health"}));
    EXPECT_EQ(config.Store().Record().consoleMode, 1u);

    // The same mode again only stores it.
    sides.log.clear();
    client->calls.clear();
    state.ChangeMode(CConsoleState::ModePlayback);
    EXPECT_TRUE(sides.log.isEmpty());
    EXPECT_TRUE(client->calls.isEmpty());

    state.Record();
    ASSERT_TRUE(state.Playing());
    playback.calls.clear();
    state.ChangeMode(CConsoleState::ModeCollect);
    EXPECT_FALSE(state.Playing()) << "back to Collect stops the playback";
    // Leaving playback mode stops the player without "MarkEnd", which belongs to a file that ran
    // to its end.
    EXPECT_EQ(playback.calls, QStringList{"Stop"});
    EXPECT_EQ(sides.log, (QStringList{"ShowMode(0)", "Resume"}));
}

TEST_F(ConsoleStateTest, ReplayedRecordsNeverSetTheClock)
{
    state.SetTimeSync(true);
    EXPECT_TRUE(intake.TimeSync());
    ToPlayback();
    EXPECT_FALSE(intake.TimeSync());
    // The wish is remembered but held back from the intake during playback. Going back to Collect
    // applies it, which is why the intake's flag turns true below without another SetTimeSync.
    state.SetTimeSync(true);
    EXPECT_FALSE(intake.TimeSync());
    state.ChangeMode(CConsoleState::ModeCollect);
    EXPECT_TRUE(intake.TimeSync());
    state.SetTimeSync(false);
    EXPECT_FALSE(intake.TimeSync());
}

TEST_F(ConsoleStateTest, PlaybackRunsAndEnds)
{
    ToPlayback();
    // With no kind of file chosen, or with no players set at all, Record in playback mode does
    // nothing.
    playback.kind = IConsolePlayback::None;
    state.Record();
    EXPECT_FALSE(state.Playing());
    state.SetPlayback(nullptr);
    state.Record();
    EXPECT_FALSE(state.Playing());

    state.SetPlayback(&playback);
    playback.kind = IConsolePlayback::Qv;
    clock.now = 36000;
    state.Record();
    EXPECT_TRUE(state.Playing());
    EXPECT_EQ(state.PlaybackStart(), 36000);
    EXPECT_EQ(playback.calls, QStringList{"Start 40"});
    state.Record(); // already playing
    EXPECT_EQ(playback.calls.size(), 1);

    playback.calls.clear();
    EXPECT_TRUE(SendAppMessage(&state, AppMsg::PlaybackFileDone));
    EXPECT_FALSE(state.Playing());
    // The end is marked before the player is stopped; the completion box and the idle title go
    // with it.
    EXPECT_EQ(playback.calls, (QStringList{"MarkEnd", "Stop"}));
    EXPECT_EQ(boxes.Texts(), QStringList{"Playback Completed"});
    EXPECT_EQ(sides.title, "Marl Tav - SYSTEM IDLE");

    // In a list, the end of a file tells the "Playback" page instead of the operator.
    boxes.Reset();
    state.SetMultiFile(true);
    state.Record();
    SendAppMessage(&state, AppMsg::PlaybackFileDone);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(sides.log.last(), "PostToPage(6,0x8000)");
}

TEST_F(ConsoleStateTest, XtfPlaybackStartsItsPlayerAndStopsIt)
{
    playback.kind = IConsolePlayback::Xtf;
    ToPlayback();
    state.Record();
    EXPECT_TRUE(state.Playing());
    EXPECT_EQ(sides.title, "Playing XTF File...");
    EXPECT_EQ(playback.calls, QStringList{"Start 40"});
    state.Stop();
    EXPECT_FALSE(state.Playing());
    // The operator's Stop leaves out "MarkEnd" for this kind too. "Start 40" is still the first
    // entry, so entering playback mode had called no player.
    EXPECT_EQ(playback.calls, (QStringList{"Start 40", "Stop"}));
    EXPECT_EQ(sides.title, "Marl Tav - SYSTEM IDLE");
}

TEST_F(ConsoleStateTest, AllFilesDoneRestartsTheListOnPlay)
{
    ToPlayback();
    state.SetMultiFile(true);
    EXPECT_TRUE(SendAppMessage(&state, AppMsg::PlaybackAllDone));
    EXPECT_TRUE(state.AllFilesDone());
    EXPECT_EQ(boxes.Texts(), QStringList{"Playback Completed - All Files"});

    // After the whole list is done, Record clears the flag and posts to page 6 instead of starting
    // a player itself, so the state is not yet playing.
    state.Record();
    EXPECT_FALSE(state.AllFilesDone());
    EXPECT_FALSE(state.Playing());
    EXPECT_TRUE(playback.calls.isEmpty());
    EXPECT_EQ(sides.log, QStringList{"PostToPage(6,0x8002)"});
}

TEST_F(ConsoleStateTest, ReportRefreshTimer)
{
    Connect();
    state.RefreshReport();
    EXPECT_EQ(client->calls, (QStringList{"Report", "RunList", "Modules", "Health"}));

    state.SetReportRefresh(1, 5);
    // The interval is given in seconds and the timer runs in milliseconds: 5 becomes 5000. With
    // the first argument 0 the timer stops, whatever the interval.
    EXPECT_EQ(state.TimerPeriod(CConsoleState::TimerReport), 5000);
    state.SetReportRefresh(0, 5);
    EXPECT_FALSE(state.TimerRunning(CConsoleState::TimerReport));

    // A zero interval from a damaged settings file must not turn into a flood of requests.
    client->calls.clear();
    state.SetReportRefresh(1, 0);
    EXPECT_EQ(state.TimerPeriod(CConsoleState::TimerReport), 1000);
    // Runs the event loop for 200 ms. A timer with period 0 would have fired many times by then;
    // one held to at least 1000 ms has not fired yet.
    QTest::qWait(200);
    EXPECT_TRUE(client->calls.isEmpty());
}

TEST_F(ConsoleStateTest, CloseStopsThePlaybackAndClosesTheFiles)
{
    ToPlayback();
    state.Record();
    state.Close();
    EXPECT_FALSE(state.Playing());
    // The player is stopped before its files are closed.
    EXPECT_EQ(playback.calls, (QStringList{"Start 40", "Stop", "CloseFiles"}));
}
