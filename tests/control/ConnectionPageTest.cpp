/*
 * Drives the connection page by clicks and typed text, with a scripted fake client behind a real
 * session and a recorder in the console's place. A click runs from the page through the session to
 * the fake, and its effects are read back from the client's calls, the boxes shown, the console's
 * calls and the saved settings. Settings a test needs are changed before MakePage, since the page
 * takes its starting values as it is built. Box answers are queued before the click that asks for
 * them. ConnectPage clears the client's calls and the boxes, so later checks see just what follows
 * the connect.
 */
#include "control/ConnectionPage.h"
#include "control/MonitoringOptionsDlg.h"

#include "controls/LampStatic.h"
#include "link/ControllerSession.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/FakeMarlClient.h"
#include "support/SavedSettings.h"
#include "support/TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Keeps each call as text, in order and with its arguments, so one list comparison checks what was
// called, how often and in what sequence. A bool is written as 1 or 0: switching sync on and then
// off leaves SetTimeSync(1), SetTimeSync(0).
struct RecordingConsole : IConnectionConsole
{
    QStringList calls;
    void SetTimeSync(bool on) override { calls << QStringLiteral("SetTimeSync(%1)").arg(on); }
    void SetReportRefresh(int on, int seconds) override
    {
        calls << QStringLiteral("SetReportRefresh(%1,%2)").arg(on).arg(seconds);
    }
};

class ConnectionPageTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the boxes, clock and settings declared here
    // outlive the session and page that are handed them.
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CSettings config;
    // Not owned: the session takes the fake over in SetUp, and this pointer is good only while the
    // session lives.
    CFakeMarlClient* client = nullptr;
    std::unique_ptr<CControllerSession> session;
    RecordingConsole console;
    std::unique_ptr<CConnectionPage> page;

    void SetUp() override
    {
        platform::SetMessageBoxes(&boxes);
        // Defaults are written to the file as well as to memory, so a test does not start from
        // what an earlier one saved.
        config.Store().SetDefaults();
        config.Store().Save();
        auto fake = std::make_unique<CFakeMarlClient>();
        // Taken before the move below, after which the unique_ptr is empty.
        client = fake.get();
        session = std::make_unique<CControllerSession>(config.Connection(), config.Monitoring(), boxes, clock,
                                                       std::move(fake));
    }
    void TearDown() override
    {
        // The page goes while the session and console it points to still exist, and while the
        // scripted boxes are still installed.
        page.reset();
        platform::SetMessageBoxes(nullptr);
    }
    void MakePage()
    {
        // The page gets the same connection settings object as the session, so both work on one
        // set of values.
        page =
            std::make_unique<CConnectionPage>(config.Connection(), config.Logging(), session.get(), &console);
    }

    ConfigRecord FileRecord() { return testenv::SavedRecord(config); }
    // The cast gives null when the id belongs to another kind of widget, and callers use the
    // result at once, so the id must be that of a line edit. The same holds for Box and Lamp.
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(page->Control(id)); }
    QCheckBox* Box(int id) { return qobject_cast<QCheckBox*>(page->Control(id)); }
    CLampStatic* Lamp() { return qobject_cast<CLampStatic*>(page->Control(ConnectionId::Lamp)); }
    void Click(int id) { QTest::mouseClick(page->Control(id), Qt::LeftButton); }
    // Works through key events, so the page sees a change for the clearing and for each character:
    // "25" passes through an empty text and "2". Tests that want a single change, or a text put in
    // without keystrokes, call setText instead.
    void Type(int id, const QString& text)
    {
        Edit(id)->clear();
        QTest::keyClicks(Edit(id), text);
    }
    // Folds the five controls into an "and" and an "or", which agree only when all five are in the
    // same state. With four enabled and one disabled, all is false and any is true, so the check
    // fails and the helper returns false.
    bool LoggingControlsEnabled()
    {
        bool all = true, any = false;
        for (int id : {ConnectionId::Folder, ConnectionId::Overlap, ConnectionId::MaxFileSize,
                       ConnectionId::Shutdown, ConnectionId::Update})
        {
            all = all && page->Control(id)->isEnabled();
            any = any || page->Control(id)->isEnabled();
        }
        EXPECT_EQ(all, any) << "the logging controls go together";
        return all;
    }
    // Clears the traces of connecting, so that a test can compare whole lists afterwards. The
    // console's calls are left as they are; tests that need them clean clear or filter them. A
    // failed ASSERT_TRUE leaves this helper only, and the calling test runs on.
    void ConnectPage()
    {
        Click(ConnectionId::Connect);
        ASSERT_TRUE(session->IsConnected());
        client->calls.clear();
        boxes.Reset();
    }
};
} // namespace

TEST_F(ConnectionPageTest, StartsFromTheSettingsFileNotConnected)
{
    // One byte for each part, highest first: 0x0A, 0x00, 0x01, 0x02 reads 10.0.1.2.
    config.Store().Record().plcAddress = 0x0A000102;
    config.Store().Record().plcPort = 7001;
    config.Store().Record().syncIntervalOn = 0;
    SetRecordFolder(config.Store().Record(), "/data/runs");
    config.Store().Save();
    // Wipes the values from memory, so what the page shows can only have come back through the
    // file.
    config.Store().SetDefaults();
    config.Load(); // the page shows what the file held at the start
    MakePage();
    EXPECT_EQ(Edit(ConnectionId::Address)->text(), "10.0.1.2");
    EXPECT_EQ(Edit(ConnectionId::Port)->text(), "7001");
    EXPECT_EQ(Edit(ConnectionId::Folder)->text(), "/data/runs");
    EXPECT_FALSE(Edit(ConnectionId::Interval)->isEnabled());
    EXPECT_FALSE(LoggingControlsEnabled());
    EXPECT_EQ(Lamp()->ColourOffset(), CLampStatic::Red);
    // Dark tells a page that has not been linked yet from one that lost its link, where the lamp
    // is red but lit.
    EXPECT_EQ(Lamp()->State(), CLampStatic::Dark);
}

TEST_F(ConnectionPageTest, ConnectStoresAddressAndPortAndLightsTheLamp)
{
    config.Store().Record().syncIntervalOn = 1;
    config.Store().Record().syncInterval = 30;
    config.Store().Save();
    MakePage();
    Edit(ConnectionId::Address)->setText("192.168.4.20");
    Type(ConnectionId::Port, "6600");
    Click(ConnectionId::Connect);
    ASSERT_FALSE(client->calls.isEmpty());
    // Just the first call is compared, which leaves room for others the session makes once it is
    // connected.
    EXPECT_EQ(client->calls.first(), "Connect(192.168.4.20,6600)");
    EXPECT_TRUE(session->IsConnected());
    EXPECT_EQ(Lamp()->ColourOffset(), CLampStatic::Green);
    EXPECT_EQ(Lamp()->State(), CLampStatic::Lit);
    EXPECT_TRUE(LoggingControlsEnabled());
    // The whole list is compared: the stored interval reaches the console once, and with sync off
    // in the settings there is no SetTimeSync.
    EXPECT_EQ(console.calls, (QStringList{"SetReportRefresh(1,30)"}));
    EXPECT_TRUE(boxes.shown.empty());

    EXPECT_EQ(testenv::Copy(FileRecord().plcAddress), 0xC0A80414u);
    EXPECT_EQ(testenv::Copy(FileRecord().plcPort), 6600u);
}

TEST_F(ConnectionPageTest, BadPortOrAddressIsRefusedBeforeTheLink)
{
    MakePage();
    // Zero and empty are tried for both port and address, and 70000 lies past 65535, the highest
    // port there is.
    struct Case
    {
        const char* address;
        const char* port;
    } cases[] = {
        {"127.0.0.1", "0"}, {"127.0.0.1", ""}, {"0.0.0.0", "6510"}, {"127.0.0.1", "70000"}, {"", "6510"}};
    for (const auto& c : cases)
    {
        // Texts is compared with a list of one, so the box of the case before has to go first.
        boxes.Reset();
        Edit(ConnectionId::Address)->setText(c.address);
        Edit(ConnectionId::Port)->setText(c.port);
        Click(ConnectionId::Connect);
        EXPECT_EQ(boxes.Texts(), QStringList{"Port or IP Address Error!"}) << c.address << " " << c.port;
    }
    // Counted after the loop, so it covers all five cases.
    EXPECT_EQ(client->Count("Connect"), 0);
}

TEST_F(ConnectionPageTest, AFailedConnectFlashesTheLampAndChangesNothingElse)
{
    client->connectResult = false;
    MakePage();
    Click(ConnectionId::Connect);
    // One call, so a refusal is not followed by a second try.
    EXPECT_EQ(client->Count("Connect"), 1);
    EXPECT_FALSE(session->IsConnected());
    // The flashing is recognised by its running timer, which spares the test from waiting for the
    // lamp to change.
    EXPECT_TRUE(Lamp()->IsTimerRunning(CLampStatic::FlashTimer));
    EXPECT_FALSE(LoggingControlsEnabled());
    EXPECT_TRUE(console.calls.isEmpty());
}

// The address stays at its default, which the page treats as this machine. Yes means "switch sync
// off", and that click does not go on to connect; the operator has to press Connect again.
TEST_F(ConnectionPageTest, TimeSyncOnTheSameMachineAsksAtConnect)
{
    config.Store().Record().syncTime = 1;
    config.Store().Save();
    MakePage();
    EXPECT_TRUE(Box(ConnectionId::SyncTime)->isChecked());

    boxes.Answer(MsgAnswer::Yes); // disable time sync: no connect
    Click(ConnectionId::Connect);
    EXPECT_EQ(boxes.Texts(), QStringList{CConnectionPage::LocalSyncDisableQuestion});
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(client->Count("Connect"), 0);
    EXPECT_FALSE(Box(ConnectionId::SyncTime)->isChecked());
    // The first call comes from building the page with the box ticked, the second from the answer.
    // No SetReportRefresh follows, as no link was made.
    EXPECT_EQ(console.calls, (QStringList{"SetTimeSync(1)", "SetTimeSync(0)"}));
    EXPECT_EQ(testenv::Copy(FileRecord().syncTime),
              1u); // the settings still hold it for the next start

    // With sync now off the next connect asks nothing.
    boxes.Reset();
    Click(ConnectionId::Connect);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(session->IsConnected());
}

TEST_F(ConnectionPageTest, TimeSyncAnsweredNoStillConnects)
{
    config.Store().Record().syncTime = 1;
    config.Store().Save();
    MakePage();
    // The ticked box from the settings is what the console does, from the start.
    EXPECT_EQ(console.calls, QStringList{"SetTimeSync(1)"});
    boxes.Answer(MsgAnswer::No);
    Click(ConnectionId::Connect);
    EXPECT_TRUE(session->IsConnected());
    EXPECT_TRUE(Box(ConnectionId::SyncTime)->isChecked());
    // The connect may add a refresh call, so only the sync calls are compared. A second
    // SetTimeSync(1) would fail here.
    EXPECT_EQ(console.calls.filter("SetTimeSync"), QStringList{"SetTimeSync(1)"});
}

TEST_F(ConnectionPageTest, SwitchingTimeSyncOnWhileLinkedToThisMachineAsksToContinue)
{
    MakePage();
    ConnectPage();
    // The click has already ticked the box when the question comes, so No has to untick it again,
    // and the console must hear nothing of either change.
    boxes.Answer(MsgAnswer::No);
    Click(ConnectionId::SyncTime);
    EXPECT_EQ(boxes.Texts(), QStringList{CConnectionPage::LocalSyncContinueQuestion});
    EXPECT_FALSE(Box(ConnectionId::SyncTime)->isChecked());
    EXPECT_TRUE(console.calls.filter("SetTimeSync").isEmpty());

    boxes.Answer(MsgAnswer::Yes);
    Click(ConnectionId::SyncTime);
    EXPECT_TRUE(Box(ConnectionId::SyncTime)->isChecked());
    EXPECT_EQ(console.calls.filter("SetTimeSync"), QStringList{"SetTimeSync(1)"});
    // Ticking by hand is saved, unlike the switch-off through the question at connect, which
    // leaves the file alone.
    EXPECT_EQ(testenv::Copy(FileRecord().syncTime), 1u);
}

TEST_F(ConnectionPageTest, SyncIntervalRaisesSmallIntervalsAndDrivesTheRefreshTimer)
{
    MakePage();
    // A disabled edit ignores key events, so it is enabled by hand to take the "5" before the
    // interval is switched on.
    Edit(ConnectionId::Interval)->setEnabled(true);
    Type(ConnectionId::Interval, "5");
    console.calls.clear();
    Click(ConnectionId::SyncInterval);
    // 5 is below the smallest interval, so the click that switches it on raises the text to 10.
    // There is no link in this test: the interval drives the console without one.
    EXPECT_EQ(Edit(ConnectionId::Interval)->text(), "10");
    EXPECT_TRUE(Edit(ConnectionId::Interval)->isEnabled());
    EXPECT_EQ(console.calls.last(), "SetReportRefresh(1,10)");

    console.calls.clear();
    Type(ConnectionId::Interval, "25"); // each change restarts the timer with the number as typed
    // Typing passes through an empty text and "2" on the way to 25, so only the last call is
    // compared.
    EXPECT_EQ(console.calls.last(), "SetReportRefresh(1,25)");
    EXPECT_EQ(testenv::Copy(FileRecord().syncInterval), 25u);
    EXPECT_EQ(testenv::Copy(FileRecord().syncIntervalOn), 1u);

    console.calls.clear();
    Click(ConnectionId::SyncInterval);
    // Switching off still passes the typed 25 along, with 0 as the switch.
    EXPECT_EQ(console.calls, QStringList{"SetReportRefresh(0,25)"});
    EXPECT_FALSE(Edit(ConnectionId::Interval)->isEnabled());
}

TEST_F(ConnectionPageTest, UpdateChecksSizeAndFolderBeforeSending)
{
    MakePage();
    Click(ConnectionId::Update); // not connected: nothing at all
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(client->calls.isEmpty());

    ConnectPage();
    // A refused size is corrected in the edit: 0 becomes 200 and anything above 4000 becomes 4000.
    // 99999999999 does not fit in 32 bits and still has to end as "too large". An empty folder
    // leaves the size as typed.
    struct Case
    {
        const char* size;
        const char* folder;
        const char* message; // null: accepted
        const char* sizeAfter;
    } cases[] = {
        {"0", "/r", "Can't have Zero length file", "200"},
        {"4001", "/r", "Current File Size limit is 4GB!", "4000"},
        {"99999999999", "/r", "Current File Size limit is 4GB!", "4000"},
        {"4000", "", "Can't have empty storage Directory", "4000"},
        {"4000", "/r", nullptr, "4000"},
    };
    for (const auto& c : cases)
    {
        boxes.Reset();
        client->calls.clear();
        // All three edits are set for each case, because a refusal rewrites the size or the
        // folder.
        Edit(ConnectionId::MaxFileSize)->setText(c.size);
        Edit(ConnectionId::Overlap)->setText("50");
        Edit(ConnectionId::Folder)->setText(c.folder);
        Click(ConnectionId::Update);
        EXPECT_EQ(Edit(ConnectionId::MaxFileSize)->text(), c.sizeAfter) << c.size;
        if (c.message)
        {
            EXPECT_EQ(boxes.Texts(), QStringList{c.message}) << c.size;
            // A refusal sends neither command, so the controller does not get half an update.
            EXPECT_TRUE(client->calls.isEmpty()) << c.size;
        }
        else
        {
            EXPECT_TRUE(boxes.shown.empty());
            // The limits go out before the folder.
            EXPECT_EQ(client->calls, (QStringList{"LoggingSetup(4000,50)", "SetPath(/r)"}));
        }
    }
    // The empty folder was put back from the settings as loaded.
    EXPECT_EQ(Edit(ConnectionId::Folder)->text(), "/r");
    // Holds what the last case, the accepted one, stored.
    EXPECT_EQ(testenv::Copy(FileRecord().maxFileSize), 4000u);
    EXPECT_EQ(testenv::Copy(FileRecord().maxLoggingOverlap), 50u);
}

TEST_F(ConnectionPageTest, ARefusedFolderShowsTheStoredFolderAgain)
{
    SetRecordFolder(config.Store().Record(), "/data/stored");
    config.Store().Save();
    MakePage();
    ConnectPage();
    // Set after the connect, so that only the commands sent by Update are refused.
    client->commandResult = false;
    Edit(ConnectionId::Folder)->setText("/elsewhere");
    Click(ConnectionId::Update);
    // The folder is sent although the limits before it were refused as well. 200 and 100 are what
    // the default settings put in the edits.
    EXPECT_EQ(client->calls, (QStringList{"LoggingSetup(200,100)", "SetPath(/elsewhere)"}));
    EXPECT_EQ(Edit(ConnectionId::Folder)->text(), "/data/stored");
}

TEST_F(ConnectionPageTest, ShutdownSendsTheAnswerThenAsksToDisconnect)
{
    MakePage();
    ConnectPage();
    // Cancel at the first question ends the whole action before anything is sent.
    boxes.Answer(MsgAnswer::Cancel);
    Click(ConnectionId::Shutdown);
    EXPECT_TRUE(client->calls.isEmpty());

    // Also drops the texts of the cancelled attempt, so shown[0] below is the first box of the
    // second one.
    boxes.Reset();
    boxes.Answer(MsgAnswer::No);  // keep the operating system running
    boxes.Answer(MsgAnswer::Yes); // "Really Disconnect?"
    Click(ConnectionId::Shutdown);
    EXPECT_EQ(boxes.Texts(), (QStringList{"    Shutdown the Operating System?", "Really Disconnect?"}));
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNoCancel);
    // The shutdown must go out while the link is still up, so its place before the disconnect
    // matters. Calls after these two are not checked.
    EXPECT_EQ(client->Names().mid(0, 2), (QStringList{"Shutdown", "Disconnect"}));
    // The 0 is the No given to the operating system question: the controller program ends and the
    // system stays up.
    EXPECT_EQ(client->calls.first(), "Shutdown(0)");
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(Lamp()->ColourOffset(), CLampStatic::Red);
    EXPECT_EQ(Lamp()->State(), CLampStatic::Lit);
    EXPECT_FALSE(LoggingControlsEnabled());
}

TEST_F(ConnectionPageTest, DisconnectAnsweredNoKeepsTheLink)
{
    MakePage();
    Click(ConnectionId::Disconnect); // not connected: no question
    EXPECT_TRUE(boxes.shown.empty());
    ConnectPage();
    boxes.Answer(MsgAnswer::No);
    Click(ConnectionId::Disconnect);
    EXPECT_EQ(boxes.Texts(), QStringList{"Really Disconnect?"});
    EXPECT_TRUE(session->IsConnected());
    // The question comes before the client is asked, so No leaves the link untouched.
    EXPECT_EQ(client->Count("Disconnect"), 0);
}

TEST_F(ConnectionPageTest, LinkMessagesFromTheConsoleAndTheSession)
{
    MakePage();
    ConnectPage();
    // While the controller logs, the folder cannot be changed, so its edit is locked until
    // LoggingOff.
    SendAppMessage(page.get(), AppMsg::LoggingOn);
    EXPECT_FALSE(Edit(ConnectionId::Folder)->isEnabled());
    SendAppMessage(page.get(), AppMsg::LoggingOff);
    EXPECT_TRUE(Edit(ConnectionId::Folder)->isEnabled());

    // The session is marked first and the page told second, so the page finds no link when it
    // handles the message.
    session->MarkDisconnected(); // as the intake does when the link drops
    SendAppMessage(page.get(), AppMsg::LinkLost);
    EXPECT_EQ(Lamp()->ColourOffset(), CLampStatic::Red);
    EXPECT_EQ(Lamp()->State(), CLampStatic::Lit);
    EXPECT_FALSE(LoggingControlsEnabled());
    SendAppMessage(page.get(), AppMsg::LoggingOff); // no link: the folder stays disabled
    EXPECT_FALSE(Edit(ConnectionId::Folder)->isEnabled());

    SendAppMessage(page.get(), AppMsg::Reconnect);
    // ConnectPage cleared the first connect from the list, so this one was made by the message,
    // without a click.
    EXPECT_EQ(client->Count("Connect"), 1);
    EXPECT_TRUE(session->IsConnected());
    EXPECT_TRUE(LoggingControlsEnabled());
}

TEST_F(ConnectionPageTest, EscapeAndEnterDoNotLeaveThePage)
{
    MakePage();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &esc);
    // An ignored key event would travel on to the parent widget; an accepted one stops at the
    // page. sendEvent delivers at once, so the flag can be read straight after it.
    EXPECT_TRUE(esc.isAccepted());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(page.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
}

TEST_F(ConnectionPageTest, MonitoringOptionsSaveEachChangeAndSendTheHealthCheckOnOk)
{
    MakePage();
    ConnectPage();
    {
        // Each dialog lives in its own block, so the second starts from the settings the first one
        // left.
        CMonitoringOptionsDlg dlg(config.Monitoring(), session.get());
        QTest::mouseClick(dlg.Control(MonitoringId::QueryAll), Qt::LeftButton);
        QTest::mouseClick(dlg.Control(MonitoringId::AutoHealthCheck), Qt::LeftButton);
        // Read before Ok is pressed, which shows that the click itself saves.
        EXPECT_EQ(testenv::Copy(FileRecord().queryAlarmsOnConnect), 1u);
        EXPECT_EQ(testenv::Copy(FileRecord().autoHealthCheck), 1);
        auto* interval = qobject_cast<QLineEdit*>(dlg.Control(MonitoringId::Interval));
        EXPECT_EQ(interval->text(), "10");
        interval->setText("25");
        QTest::mouseClick(dlg.Control(MonitoringId::Ok), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // The 25 seconds typed go out as 25000 milliseconds. It is the only call, so ticking QueryAll
    // sends nothing by itself.
    EXPECT_EQ(client->calls, QStringList{"AutoHealthCheck(1,25000)"});
    EXPECT_EQ(testenv::Copy(FileRecord().healthCheckInterval), 25u);

    client->calls.clear();
    {
        CMonitoringOptionsDlg dlg(config.Monitoring(), session.get());
        // The box comes up ticked from the first dialog, so this click switches the check off.
        QTest::mouseClick(dlg.Control(MonitoringId::AutoHealthCheck), Qt::LeftButton);
        QTest::mouseClick(dlg.Control(MonitoringId::Cancel), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(client->calls.isEmpty());
    EXPECT_EQ(testenv::Copy(FileRecord().autoHealthCheck),
              0); // saved at the click, kept after Cancel
}
