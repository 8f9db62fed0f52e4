/*
 * Runs the intake against a simulator process and checks that the subscribed streams arrive at
 * their targets and that killing the process is reported as a lost link. Setup starts the
 * simulator and learns its port and device numbers from what it prints. The test body then
 * connects, subscribes and turns the Qt event loop until the wanted names have been counted or
 * time runs out. The counting targets take the frequent stream calls back out of the log, so it
 * stays short and single events are easy to find.
 */
#include "tests/intake/IntakeFixture.h"

#include "link/ControllerSession.h"
#include "settings/Settings.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

// The intake on a real link: the PLC simulator on a free loopback port, the real client library, the
// session's connect and subscriptions, and every stream's records through the queues to the targets.
namespace
{
QString Simulator()
{
    return QStringLiteral(MARL_BINARY_DIR "/plcsim/plcsim");
}

class CCountingTargets : public CRecordingTargets
{
public:
    std::map<QString, int> seen;
    bool lost = false;
    // Drops the arguments from a log entry, so Geometry(2) and Geometry(256) both add to the
    // Geometry count.
    void Count(const QString& call) { ++seen[call.section('(', 0, 0)]; }
    void OnSideScan(const SideScanLine& line) override
    {
        CRecordingTargets::OnSideScan(line);
        // The key below carries the sonar number, which Count would cut off with the arguments;
        // sonars 0 and 1 are waited for separately.
        calls.removeLast();
        ++seen[QStringLiteral("SideScan%1").arg(line.sonar)];
    }
    void OnSubBottom(const SubBottomLine& line) override
    {
        CRecordingTargets::OnSubBottom(line);
        Count(calls.takeLast());
    }
    void OnNavigation(const QvNavigation& nav) override
    {
        CRecordingTargets::OnNavigation(nav);
        Count(calls.takeLast());
    }
    void OnMultibeamSettings(const QvSonarSettings& s) override
    {
        CRecordingTargets::OnMultibeamSettings(s);
        Count(calls.takeLast());
    }
    void OnBeamGeometry(const BeamGeometry& g) override
    {
        CRecordingTargets::OnBeamGeometry(g);
        Count(calls.takeLast());
    }
    void OnBathymetry(const MultibeamPing& ping) override
    {
        CRecordingTargets::OnBathymetry(ping);
        Count(calls.takeLast());
    }
    void OnWaterColumn(const WaterColumn& image) override
    {
        CRecordingTargets::OnWaterColumn(image);
        Count(calls.takeLast());
    }
    void AddReportText(int category, std::string_view text) override
    {
        CRecordingTargets::AddReportText(category, text);
        // The category becomes part of the name, as in AddReportText4. This text has no
        // parenthesis, so Count keeps it whole.
        Count(QStringLiteral("AddReportText%1").arg(category));
        calls.removeLast();
    }
    void MarkDisconnected() override
    {
        CRecordingTargets::MarkDisconnected();
        lost = true;
    }
};

class IntakeLiveTest : public ::testing::TestWithParam<bool>
{
protected:
    QProcess sim;
    unsigned port = 0;
    std::map<QString, int> devices; // run-list name -> device number

    void SetUp() override
    {
        if (!QFileInfo(Simulator()).isExecutable())
            GTEST_SKIP() << "no PLC simulator built at " << Simulator().toStdString();
        // Port 0 leaves the choice of a free port to the system, so runs side by side do not
        // clash; the number is read back from the output below.
        QStringList args{"--port", "0", "--data-root", testenv::Folder() + "plc", "--rate", "4"};
        if (GetParam())
            args << "--faults";
        sim.start(Simulator(), args);
        ASSERT_TRUE(sim.waitForStarted(5000));
        QString out;
        QElapsedTimer t;
        t.start();
        // Output can arrive in pieces. Waiting for a closing newline as well as the words keeps a
        // half-printed run list from being parsed.
        while (!out.contains("run list") || !out.endsWith('\n'))
        {
            ASSERT_LT(t.elapsed(), 15000) << out.toStdString();
            sim.waitForReadyRead(200);
            out += QString::fromLatin1(sim.readAllStandardOutput());
        }
        const auto m = QRegularExpression("listening on [0-9.]+:(\\d+)").match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        port = m.captured(1).toUInt();
        const QString list = out.section("run list", 1).section('\n', 0, 0);
        for (const QString& entry : list.split(','))
        {
            const QString e = entry.trimmed();
            // Splits at the first space: an entry such as 12 Multibeam A gives the name Multibeam
            // A the device number 12.
            devices[e.section(' ', 1)] = e.section(' ', 0, 0).toInt();
        }
    }
    void TearDown() override
    {
        // The body kills the simulator itself; this catches runs that stopped early at a failed
        // assertion. After a skip the process was not started and there is nothing to do.
        if (sim.state() != QProcess::NotRunning)
        {
            sim.kill();
            sim.waitForFinished(5000);
        }
    }
    int Device(const QString& nameContains)
    {
        // Takes the first match in sorted name order. The -1 for no match is caught by the
        // ASSERT_GT checks in the test.
        for (const auto& [name, device] : devices)
            if (name.contains(nameContains))
                return device;
        return -1;
    }
};
} // namespace

TEST_P(IntakeLiveTest, EveryStreamReachesItsTargetAndALostLinkIsReported)
{
    // Declared first and so destroyed last: the boxes and the clock hold references to its calls
    // list, and the intake is given pointers to it.
    CCountingTargets targets;
    CLoggingMessageBox boxes(targets.calls);
    CLoggingClock clock(targets.calls);
    CRecordIntake intake(boxes, clock);
    CSettings config;
    config.Store().Record().queryAlarmsOnConnect = 0;
    config.Store().Record().queryReportOnConnect = 1;
    config.Store().Record().autoHealthCheck = 0;
    CControllerSession session(config.Connection(), config.Monitoring(), boxes, clock);
    session.SetIntake(&intake);
    intake.SetReceivers(targets.All());

    ASSERT_TRUE(session.Connect("127.0.0.1", port));
    const int multibeam = Device("Multibeam"), vehicle = Device("Navigation");
    ASSERT_GT(multibeam, 0);
    ASSERT_GT(vehicle, 0);
    const std::vector<std::pair<int, unsigned long>> streams{
        {11002, 3000},     {11001, 3000},     {11000, 3001},     {vehicle, 3100},  {multibeam, 7000},
        {multibeam, 7001}, {multibeam, 7004}, {multibeam, 7006}, {multibeam, 7011}};
    for (const auto& [device, type] : streams)
        EXPECT_TRUE(session.Subscribe(device, type)) << device << "/" << type;

    const QStringList wanted{"SideScan0", "SideScan1",  "SubBottom",   "Navigation",     "MultibeamSettings",
                             "Geometry",  "Bathymetry", "WaterColumn", "AddReportText4", "AddReportText1"};
    auto missing = [&]
    {
        QStringList m;
        for (const QString& w : wanted)
            if (!targets.seen.count(w))
                m << w;
        return m;
    };
    QElapsedTimer t;
    t.start();
    // Events posted to this thread are delivered only while it processes them, so a plain sleep
    // would not do here.
    while (!missing().isEmpty() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(missing().isEmpty()) << missing().join(' ').toStdString();

    // The PLC goes away: the library reports it as an acknowledgement with status 0.
    sim.kill();
    sim.waitForFinished(5000);
    t.restart();
    while (!targets.lost && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(targets.lost);
    EXPECT_TRUE(targets.calls.contains("MessageBox(PLC Connection Lost!  Click 'OK' To Reconnect....)"));
    // filter matches substrings and the size must be exactly one, so a loss posted twice fails
    // too.
    EXPECT_EQ(targets.calls.filter("PostToPage(0,0x800d)").size(), 1);

    session.Disconnect();
}

// Runs the body twice, the second time with --faults; the same streams must arrive in both.
INSTANTIATE_TEST_SUITE_P(Sim, IntakeLiveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithDamagedRecords" : "Sound"; });
