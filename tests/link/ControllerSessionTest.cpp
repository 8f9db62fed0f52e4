/*
 * Drives a CControllerSession over a fake client and checks what it sends, what it tells its
 * receivers and in which order. Receivers, client, message boxes and clock write into one string
 * list, so a single comparison shows how their steps interleave; the client also keeps its own
 * list of calls with arguments. The fixture wires the receivers before a test connects, and
 * Connected() gives a test a live link with both lists emptied. Failures are staged through the
 * client's result fields and lastError.
 */
#include "support/FakeMarlClient.h"
#include "tests/intake/IntakeFixture.h"

#include "link/ControllerSession.h"
#include "settings/Settings.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Logs what the session tells its receivers, with the connected flag at the time where it matters.
class CRecordingReceivers : public ISubscriptions,
                            public ISessionReport,
                            public ISessionWatcher,
                            public IPageMessages
{
public:
    explicit CRecordingReceivers(QStringList& log) : m_log(log) {}
    // Set after construction, because the session is built later than its receivers. The
    // subscription callbacks dereference it, so it must be set before the first Connect.
    CControllerSession* session = nullptr;

    // One object plays all four roles, which puts calls made through different interfaces into the
    // same log in their true order.
    CControllerSession::Receivers All()
    {
        CControllerSession::Receivers r;
        r.pages = this;
        r.subscriptions = this;
        r.report = this;
        r.watcher = this;
        return r;
    }

    bool PostToPage(int page, unsigned msg) override
    {
        // The message number is written in hexadecimal, so the expectations read like 0x800c.
        m_log << QStringLiteral("PostToPage(%1,0x%2)").arg(page).arg(msg, 0, 16);
        return true;
    }
    void ResumeSubscriptions() override
    {
        // The flag is read during the call, so the log proves whether the session changed its
        // state before or after telling the subscriptions.
        m_log << QStringLiteral("ResumeSubscriptions(connected=%1)").arg(session->IsConnected());
    }
    void SuspendSubscriptions() override
    {
        m_log << QStringLiteral("SuspendSubscriptions(connected=%1)").arg(session->IsConnected());
    }
    void NewConnection() override { m_log << "NewConnection"; }
    void ResetReport() override { m_log << "ResetReport"; }
    void LinkUp() override { m_log << "LinkUp"; }
    void LinkLost() override { m_log << "LinkLost"; }
    void LinkClosed() override { m_log << "LinkClosed"; }

private:
    QStringList& m_log;
};

// The fake client also writes its calls into the shared log.
class CLoggedClient : public CFakeMarlClient
{
public:
    explicit CLoggedClient(QStringList& log) : m_log(log) {}
    bool Health() override
    {
        // Logged before forwarding, so the entry stands ahead of whatever the session does with
        // the result.
        m_log << "Health";
        return CFakeMarlClient::Health();
    }
    bool Disconnect() override
    {
        m_log << "Disconnect";
        return CFakeMarlClient::Disconnect();
    }

private:
    QStringList& m_log;
};

class ControllerSessionTest : public ::testing::Test
{
protected:
    // Declared first because the members below keep references to it: it is built before them and
    // destroyed after them.
    QStringList log;
    CRecordingReceivers receivers{log};
    // The session owns the client through the unique_ptr it is given below; this pointer only lets
    // tests stage results and read calls, and must not be deleted here.
    CLoggedClient* client = new CLoggedClient(log);
    CLoggingMessageBox boxes{log};
    CLoggingClock clock{log};
    CSettings config;
    // Declared last, so it is destroyed first, while the boxes, clock, settings and receivers it
    // refers to still exist.
    CControllerSession session{config.Connection(), config.Monitoring(), boxes, clock,
                               std::unique_ptr<CMarlRemoteClient>(client)};

    void SetUp() override
    {
        receivers.session = &session;
        session.SetReceivers(receivers.All());
        // Every test starts with the optional queries off, so that a plain connect sends nothing
        // beyond Connect itself.
        Options(0, 0, 0, 10);
    }
    void Options(uint32_t alarms, uint32_t report, uint8_t autoHealth, uint32_t interval)
    {
        // Writes straight into the settings record the session was built on, so a change counts
        // from the next Connect. The interval is in seconds: 10 here reaches the client as 10000.
        ConfigRecord& r = config.Store().Record();
        r.queryAlarmsOnConnect = alarms;
        r.queryReportOnConnect = report;
        r.autoHealthCheck = autoHealth;
        r.healthCheckInterval = interval;
    }
    void Connected()
    {
        ASSERT_TRUE(session.Connect("127.0.0.1", 6510));
        // Drops what connecting itself recorded, so that expectations after this helper list only
        // the step under test.
        client->calls.clear();
        log.clear();
    }
};
} // namespace

TEST_F(ControllerSessionTest, ConnectAsksInOrderWithTheMonitoringOptions)
{
    struct Case
    {
        uint32_t alarms, report;
        uint8_t autoHealth;
        QStringList calls;
    };
    // The alarms option adds one query, the report option adds five that end in Health, and the
    // automatic health check comes after both. Each option also has a row of its own, which shows
    // that none depends on another.
    const std::vector<Case> cases{
        {0, 0, 0, {"Connect(127.0.0.1,6510)"}},
        {1,
         1,
         1,
         {"Connect(127.0.0.1,6510)", "ReportAlarms", "RunList", "Modules", "Version", "Report", "Health",
          "AutoHealthCheck(1,10000)"}},
        {1, 0, 0, {"Connect(127.0.0.1,6510)", "ReportAlarms"}},
        {0, 1, 0, {"Connect(127.0.0.1,6510)", "RunList", "Modules", "Version", "Report", "Health"}},
        {0, 0, 1, {"Connect(127.0.0.1,6510)", "AutoHealthCheck(1,10000)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.calls.join(' ').toStdString());
        Options(c.alarms, c.report, c.autoHealth, 10);
        // The disconnect that ended the previous case has written to the log, so both lists start
        // afresh before each connect.
        client->calls.clear();
        log.clear();
        ASSERT_TRUE(session.Connect("127.0.0.1", 6510));
        EXPECT_TRUE(session.IsConnected());
        EXPECT_EQ(client->calls, c.calls);
        // A fresh report, then subscriptions resume, on a link already marked up; the console locks its
        // mode box last.
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log[0], "NewConnection");
        EXPECT_EQ(log[1], "ResumeSubscriptions(connected=1)");
        EXPECT_EQ(log.last(), "LinkUp");
        // A second Connect on a live link is refused, so each case has to close its link for the
        // next one.
        ASSERT_TRUE(session.Disconnect());
    }
}

TEST_F(ControllerSessionTest, ConnectHandsTheLibraryTheIntakeCallbacks)
{
    CRecordIntake intake(boxes, clock);
    // Has to come before Connect, which is where the client receives the callbacks.
    session.SetIntake(&intake);
    ASSERT_TRUE(session.Connect("10.0.0.2", 7000));
    EXPECT_EQ(client->connectedIp, "10.0.0.2");
    EXPECT_EQ(client->connectedPort, 7000u);
    EXPECT_EQ(client->dataCallback, &CRecordIntake::LinkDataCallback) << "its framer has checked the CRC";
    EXPECT_EQ(client->statusCallback, &CRecordIntake::StatusCallback);
    // Feeds one record of each type through the callbacks the client was given. A count of one in
    // each queue shows that they end in this intake and that data and status are kept apart.
    client->DeliverData(QvBuildNavigation(7, {}, QvNavigation{}));
    client->DeliverStatus(QvBuildStatus(0, {}, 0, 0, 0, "x"));
    EXPECT_EQ(intake.DataWaiting(), 1u);
    EXPECT_EQ(intake.StatusWaiting(), 1u);
}

TEST_F(ControllerSessionTest, ConnectRefusals)
{
    client->connectResult = false;
    EXPECT_FALSE(session.Connect("127.0.0.1", 6510));
    EXPECT_FALSE(session.IsConnected());
    // A failed connect is reported by the return value alone; the session shows no box of its own.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(log, QStringList{}); // nothing resumed, mode box untouched

    client->connectResult = true;
    ASSERT_TRUE(session.Connect("127.0.0.1", 6510));
    client->calls.clear();
    EXPECT_FALSE(session.Connect("127.0.0.1", 6510));
    EXPECT_EQ(boxes.Texts(), QStringList{"You're Already Connected."});
    // The refusal comes from the session's own flag before the client is asked, and the existing
    // link stays up.
    EXPECT_TRUE(client->calls.isEmpty());
    EXPECT_TRUE(session.IsConnected());
}

TEST_F(ControllerSessionTest, WrappersDropWhileNoLinkAndForwardOtherwise)
{
    struct Wrapper
    {
        std::function<bool()> call;
        const char* sent;
    };
    // Each row pairs a wrapper with the exact text the fake records, so swapped or converted
    // arguments show. Three values change on the way: PingEnable turns 5 into 1, AutoHealthCheck
    // turns 30 seconds into 30000, and the flags 0x300 print as decimal 768.
    const std::vector<Wrapper> wrappers{
        {[&] { return session.Subscribe(11002, 3000); }, "Subscribe(11002,3000)"},
        {[&] { return session.Unsubscribe(11001, 3000); }, "Unsubscribe(11001,3000)"},
        {[&] { return session.PingEnable(11002, 5); }, "PingEnable(11002,1)"},
        {[&] { return session.SetRange(11002, 75.5f); }, "SetRange(11002,75.5)"},
        {[&] { return session.TxPower(11001, 50); }, "TxPower(11001,50)"},
        {[&] { return session.SetPulse(11000, "chirp 2-12kHz.pls"); }, "SetPulse(11000,chirp 2-12kHz.pls)"},
        {[&] { return session.PulseWidth(9, 0.25f); }, "PulseWidth(9,0.25)"},
        {[&] { return session.RxGain(9, 20); }, "RxGain(9,20)"},
        {[&] { return session.MaxPingRate(9, 15); }, "MaxPingRate(9,15)"},
        {[&] { return session.SetDuration(11000, 250); }, "SetDuration(11000,250)"},
        {[&] { return session.GetPulseFiles(11001); }, "GetPulseFiles(11001)"},
        {[&] { return session.RangeDepthFilters(9, 1, 2, 3, 4); }, "RangeDepthFilters(9,1,2,3,4)"},
        {[&] { return session.BottomDetectFlags(9, 0x300); }, "BottomDetectFlags(9,768)"},
        {[&] { return session.QueryRemoteSettings(9); }, "QueryRemoteSettings(9)"},
        {[&] { return session.QueryParameters(9); }, "QueryParameters(9)"},
        {[&] { return session.SetPath("/data/run 1"); }, "SetPath(/data/run 1)"},
        {[&] { return session.LoggingSetup(100, 5); }, "LoggingSetup(100,5)"},
        {[&] { return session.Shutdown(2); }, "Shutdown(2)"},
        {[&] { return session.Alarm(12, MARL_ALARM_ENABLE); }, "Alarm(12,1)"},
        {[&] { return session.ReportAlarms(); }, "ReportAlarms"},
        {[&] { return session.Version(); }, "Version"},
        {[&] { return session.Modules(); }, "Modules"},
        {[&] { return session.RunList(); }, "RunList"},
        {[&] { return session.Report(); }, "Report"},
        {[&] { return session.AutoHealthCheck(true, 30); }, "AutoHealthCheck(1,30000)"},
        {[&] { return session.Logging(true); }, "Logging(1)"},
    };
    // Without a link each wrapper returns false, and the checks after the loop show that neither
    // the client nor the operator heard of it.
    for (const Wrapper& w : wrappers)
    {
        SCOPED_TRACE(w.sent);
        EXPECT_FALSE(w.call());
    }
    EXPECT_TRUE(client->calls.isEmpty());
    EXPECT_TRUE(boxes.shown.empty());

    Connected();
    for (const Wrapper& w : wrappers)
    {
        SCOPED_TRACE(w.sent);
        client->calls.clear();
        // The previous round left this false, so it is set again before the success half. The two
        // halves together prove that the wrapper returns the client's answer and not a fixed
        // value.
        client->commandResult = true;
        EXPECT_TRUE(w.call());
        EXPECT_EQ(client->calls, QStringList{w.sent});
        client->commandResult = false;
        EXPECT_FALSE(w.call());
    }
}

TEST_F(ControllerSessionTest, DisconnectSteps)
{
    // Disconnecting with no link is a quiet refusal: no box and no call to the client.
    EXPECT_FALSE(session.Disconnect());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(client->calls.isEmpty());

    Connected();
    client->disconnectResult = false;
    EXPECT_FALSE(session.Disconnect());
    // When the client cannot disconnect, the session stays connected and tells no receiver, so a
    // later attempt can still succeed.
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(log, (QStringList{"Disconnect", "MessageBox(Failed to Disconnect!)"}));

    log.clear();
    client->disconnectResult = true;
    EXPECT_TRUE(session.Disconnect());
    EXPECT_FALSE(session.IsConnected());
    // The flag is already down when subscriptions are suspended, as connected=0 shows. The report
    // is reset after that and the page message goes last.
    EXPECT_EQ(log, (QStringList{"Disconnect", "LinkClosed", "SuspendSubscriptions(connected=0)",
                                "ResetReport", "PostToPage(1,0x800c)"}));
}

TEST_F(ControllerSessionTest, HealthCheck)
{
    // The result is 0 with no link, 1 for a healthy one, 2 when the link is found lost, and
    // otherwise the client's error code.
    EXPECT_EQ(session.CheckHealth(), 0);
    EXPECT_TRUE(client->calls.isEmpty());

    Connected();
    EXPECT_EQ(session.CheckHealth(), 1);
    client->healthResult = false;
    client->lastError = MARL_SEND_FAILED;
    log.clear();
    EXPECT_EQ(session.CheckHealth(), int(MARL_SEND_FAILED));
    // A failed send is no lost link: the code is handed back, no receiver is told and the session
    // stays connected.
    EXPECT_EQ(log, QStringList{"Health"});
    EXPECT_TRUE(session.IsConnected());

    log.clear();
    client->lastError = MARL_LINK_LOST;
    EXPECT_EQ(session.CheckHealth(), 2);
    EXPECT_FALSE(session.IsConnected());
    // Unlike a requested disconnect, a loss suspends no subscriptions and resets no report. The
    // operator is told first, then the client's link is closed, and the last message is posted
    // only after the wait of 150.
    EXPECT_EQ(log, (QStringList{"Health", "MessageBox(PLC Connection Lost!  Trying Reconnect....)",
                                "Disconnect", "LinkLost", "PostToPage(0,0x800c)", "PostToPage(1,0x800c)",
                                "Wait(150)", "PostToPage(0,0x800d)"}));
}

TEST_F(ControllerSessionTest, ALostLinkGivesTheModeBoxBack)
{
    // Lost as the acknowledgement path reports it: the operator may switch to playback if no reconnect comes.
    Connected();
    // Taken directly, this path shows no box and posts no page message, unlike a loss found by
    // CheckHealth.
    session.MarkDisconnected();
    EXPECT_FALSE(session.IsConnected());
    // The library's link is closed too, or a peer that keeps the socket open would wedge the reconnect.
    EXPECT_EQ(log, (QStringList{"Disconnect", "LinkLost"}));

    // Lost during the start-of-link queries: the connect's own locking must not take the box away again.
    Options(0, 1, 0, 10);
    client->healthResult = false;
    client->lastError = MARL_LINK_LOST;
    log.clear();
    // Connect returns true because the client did connect; callers must ask IsConnected to learn
    // whether the link outlived the start-up queries.
    EXPECT_TRUE(session.Connect("127.0.0.1", 6510));
    EXPECT_FALSE(session.IsConnected());
    EXPECT_TRUE(log.contains("LinkLost"));
    EXPECT_FALSE(log.contains("LinkUp"));
}

TEST_F(ControllerSessionTest, LinkLostDuringTheConnectQueries)
{
    // Health is the last of the report queries, so the loss falls just before the automatic health
    // check would be sent.
    Options(0, 1, 1, 10);
    client->healthResult = false;
    client->lastError = MARL_LINK_LOST;
    EXPECT_TRUE(session.Connect("127.0.0.1", 6510));
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Trying Reconnect...."});
    // The auto health check met a closed link and was dropped.
    EXPECT_EQ(client->Count("AutoHealthCheck"), 0);
}

TEST_F(ControllerSessionTest, QuerySonarIgnoresTheLinkFlag)
{
    // No link has been made in this test, yet all three queries reach the client and the result is
    // 1.
    EXPECT_EQ(session.QuerySonar(9), 1);
    EXPECT_EQ(client->calls,
              (QStringList{"QueryCapabilities(9)", "QueryParameters(9)", "QueryRemoteSettings(9)"}));

    client->calls.clear();
    client->capabilitiesResult = false;
    client->lastError = MARL_NOT_CONNECTED;
    // Capabilities are asked first, and a failure there returns the client's error code and skips
    // the other two queries.
    EXPECT_EQ(session.QuerySonar(9), int(MARL_NOT_CONNECTED));
    EXPECT_EQ(client->calls, QStringList{"QueryCapabilities(9)"});

    client->calls.clear();
    client->capabilitiesResult = true;
    client->commandResult = false;
    // When only the later queries fail, the result is a plain 0 instead of an error code.
    EXPECT_EQ(session.QuerySonar(9), 0);
}
