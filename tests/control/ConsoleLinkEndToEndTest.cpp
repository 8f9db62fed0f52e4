// The console on a real link: plcsim on a free loopback port, the console's own session, pages and report.
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/LampStatic.h"
#include "displays/DisplayWindow.h"
#include "monitor/SystemReport.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/PlcSimProcess.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace
{
// What reaches the display windows' slots from the record road, by kind.
struct Counts
{
    // Reading an index that has had no lines yet gives 0, so the waits can ask for it before the
    // first line arrives. The test reads 0 as HF, 1 as LF and 2 as SBP.
    std::map<int, int> lines; // by display index
    int navigation = 0;
    int soundSpeed = 0; // 7000
    int beamAngles = 0; // 7004
    int beamRanges = 0; // 7006
    int image = 0;      // 7011
};

// Takes each kind of record whatever its display index, so most callbacks count only on one
// display: navigation on 3, sonar settings and bathymetry on 8, beam geometry and water column on
// 9. Without that check a record handed to several windows would be counted several times.
class CCountingWindow : public CDisplayWindow,
                        public ISideScanSink,
                        public ISubBottomSink,
                        public INavigationSink,
                        public IMultibeamSettingsSink,
                        public IBeamGeometrySink,
                        public IBathymetrySink,
                        public IWaterColumnSink
{
public:
    CCountingWindow(int index, Counts& counts) : CDisplayWindow(index), m_counts(counts) {}
    void OnSideScan(const SideScanLine& line) override
    {
        // An empty line does not count, and neither does one of another sonar, so lines[0] and
        // lines[1] prove that each side-scan stream reached its own window.
        if (line.count > 0 && line.sonar == DisplayIndex())
            ++m_counts.lines[DisplayIndex()];
    }
    void OnSubBottom(const SubBottomLine& line) override
    {
        // Not tied to a fixed display: the count goes to the window that got the line, and the
        // test looks for it under 2.
        if (line.count > 0)
            ++m_counts.lines[DisplayIndex()];
    }
    void OnNavigation(const QvNavigation&) override
    {
        if (DisplayIndex() == 3)
            ++m_counts.navigation;
    }
    void OnMultibeamSettings(const QvSonarSettings&) override
    {
        if (DisplayIndex() == 8)
            ++m_counts.soundSpeed;
    }
    void OnBeamGeometry(const BeamGeometry&) override
    {
        if (DisplayIndex() == 9)
            ++m_counts.beamAngles;
    }
    void OnBathymetry(const MultibeamPing&) override
    {
        if (DisplayIndex() == 8)
            ++m_counts.beamRanges;
    }
    void OnWaterColumn(const WaterColumn&) override
    {
        if (DisplayIndex() == 9)
            ++m_counts.image;
    }

private:
    // Shared by all windows of the test, which declares it outside the program's block so that it
    // outlives them.
    Counts& m_counts;
};

// Answers every box with its first button; at the link-loss box the PLC is started again first, as an
// operator would bring the controller back before pressing OK.
class CLinkLossBoxes : public CScriptedMessageBox
{
public:
    // Empty means that nobody brings the PLC back, and the reconnect then has nothing to reach.
    std::function<void()> onLinkLost;
    MsgAnswer Show(QObject* parent, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
        // Runs before the answer is returned, so the PLC is already started when the caller goes
        // on to reconnect.
        if (text.startsWith(QLatin1String("PLC Connection Lost!")) && onLinkLost)
            onLinkLost();
        return CScriptedMessageBox::Show(parent, text, buttons, icon);
    }
};

// Polls a condition while keeping the console alive. The console works in this same thread, so a
// plain sleep would hold up its sockets and timers and the condition could not come true; qWait
// runs the event loop instead. 15000 ms in steps of 20 gives up to 750 tries.
bool WaitFor(const std::function<bool()>& done, int ms = 15000)
{
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (done())
            return true;
        QTest::qWait(20);
    }
    // Catches a condition that came true during the last wait.
    return done();
}

// Keeps the order of the box, so comparing the result also checks where each entry stands.
QStringList Entries(QComboBox* box)
{
    QStringList e;
    for (int i = 0; i < box->count(); ++i)
        e << box->itemText(i);
    return e;
}

// Takes top-level rows only, from the top down.
QStringList Column(QTreeWidget* list, int column)
{
    QStringList c;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        c << list->topLevelItem(i)->text(column);
    return c;
}

// Looks through subfolders too, since a log may lie in a folder below the root. The iterator
// promises no order, so callers rely on the number of files, or on the first when there is just
// one.
QStringList SqvFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.sqv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Grabs a widget into the test's folder, and into MARL_SCREENSHOT_DIR when that is set.
void Snapshot(QWidget* w, const QString& name)
{
    // grab() paints the widget into the pixmap itself, so it does not matter whether something
    // covers the window.
    const QPixmap shot = w->grab();
    shot.save(testenv::Folder() + name);
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(name));
}
} // namespace

// One long session in stages, each building on the state the one before left: connect, attach,
// subscribe, record, change the folder, lose the link and get it back, then lose it for good.
// ASSERT stands where the later stages would be pointless after a failure, EXPECT elsewhere.
TEST(ConsoleLinkEndToEnd, ConnectAttachSubscribeRecordAndReconnectAfterTheLinkIsLost)
{
    // The simulator runs on this machine, so the test can look into its data folder for the logs.
    const QString dataRoot = testenv::Folder() + "plc";
    QDir().mkpath(dataRoot);
    // Kept for the restart, so the second PLC gets the same data root as the first.
    const QStringList options{"--data-root", dataRoot, "--no-alarms"};
    CPlcSimProcess plc;
    ASSERT_TRUE(plc.Start(options)) << "plcsim did not start";

    CSettings config;
    config.Store().SetDefaults();
    // The port is known only once plcsim runs, so the settings are written after the start.
    config.Store().Record().plcPort = plc.Port();
    config.Store().Save();

    // The boxes and the counts stand outside the block below, so they are still there while the
    // program is torn down.
    CLinkLossBoxes boxes;
    platform::SetMessageBoxes(&boxes);
    Counts counts;
    {
        CConsoleProgram program(config);
        // Set before Initialise, so that the display windows are counting ones from the start.
        program.SetWindowFactory([&](int i) { return new CCountingWindow(i, counts); });
        program.Initialise();
        CConsoleDlg& console = program.Console();
        console.show();
        auto* setup = dynamic_cast<CConnectionPage*>(console.Page(ConsolePage::Setup));
        auto* displays = dynamic_cast<CDisplaySetupPage*>(console.Page(ConsolePage::Displays));
        // A cast that fails gives null, and the lookups below go through both pointers.
        ASSERT_TRUE(setup && displays);
        auto* sensorBox = qobject_cast<QComboBox*>(displays->Control(DisplaySetupId::Sensors));
        auto* rows = qobject_cast<QListWidget*>(displays->Control(DisplaySetupId::Requested));
        auto* reportList = qobject_cast<QTreeWidget*>(console.Control(ConsoleId::ReportList));
        auto* lamp = qobject_cast<CLampStatic*>(setup->Control(ConnectionId::Lamp));
        CSystemReport& report = program.Report();

        // "Auto Sync to PLC on connect", then "Connect".
        QTest::mouseClick(setup->Control(ConnectionId::AutoSync), Qt::LeftButton, {}, QPoint(8, 8));
        ASSERT_EQ(testenv::Copy(config.Store().Record().queryReportOnConnect), 1u);
        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        // On failure the message carries the texts of the boxes shown, which is where the page
        // reports a bad address or port.
        ASSERT_TRUE(program.Session().IsConnected()) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(lamp->ColourOffset(), CLampStatic::Green);

        // The run list attaches every sensor of the PLC to the "Displays" page.
        const QStringList sensors{"Select All",     "Edgetech SBP ", "Edgetech SSSLF",
                                  "Edgetech SSSHF", "Kestro QV",     "BlueFin Sensors"};
        // The names are compared exactly, including the trailing space of the SBP entry. "Select
        // All" comes before the five sensors, so the box holds six entries and the run list five.
        ASSERT_TRUE(WaitFor([&] { return Entries(sensorBox) == sensors; }))
            << Entries(sensorBox).join('|').toStdString();
        EXPECT_EQ(report.RunList().size(), 5u);
        EXPECT_TRUE(WaitFor(
            [&] { return report.VersionText() != "No Version Loaded" && !report.Modules().empty(); }));
        // The version, the modules and the logging report each come in their own time, so they are
        // waited for and not read straight after the run list.
        EXPECT_TRUE(
            WaitFor([&] { return report.HasLoggingReport() && reportList->topLevelItemCount() == 1; }));
        Snapshot(&console, QStringLiteral("setup-connected.png"));

        // "Select All" + "ADD": every stream is asked for and listed.
        sensorBox->setCurrentIndex(0);
        QTest::mouseClick(displays->Control(DisplaySetupId::Add), Qt::LeftButton);
        // "Select All" is no row itself: ADD lists the five sensors behind it.
        EXPECT_EQ(rows->count(), 5);
        for (int s = 0; s < CDisplaySetupPage::StreamCount; ++s)
            EXPECT_TRUE(displays->Requested(s)) << s;
        // The boxes have not been reset since the start, so this covers the connect as well as the
        // ADD.
        EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().join('|').toStdString();

        // Records of every type reach the display manager's slots.
        const bool flowing = WaitFor(
            [&]
            {
                // The counts only grow, so the kinds may start in any order, and the wait ends
                // once the slowest has come.
                return counts.lines[0] > 0 && counts.lines[1] > 0 && counts.lines[2] > 0 &&
                       counts.navigation > 0 && counts.soundSpeed > 0 && counts.beamAngles > 0 &&
                       counts.beamRanges > 0 && counts.image > 0;
            });
        // The message prints each count, so a failure shows which kind stayed at 0.
        EXPECT_TRUE(flowing) << "HF " << counts.lines[0] << " LF " << counts.lines[1] << " SBP "
                             << counts.lines[2] << " nav " << counts.navigation << " 7000 "
                             << counts.soundSpeed << " 7004 " << counts.beamAngles << " 7006 "
                             << counts.beamRanges << " 7011 " << counts.image;
        // The three "EdgeTech Data Scaling" switches, as the first session ticks them.
        for (int id : {DisplaySetupId::ScaleHf, DisplaySetupId::ScaleLf, DisplaySetupId::ScaleSbp})
            QTest::mouseClick(displays->Control(id), Qt::LeftButton, {}, QPoint(8, 8));
        // Looks at the scalers in the intake, not at the boxes on the page, so the switches are
        // shown to reach the place where records are handled.
        for (int i = 0; i < CRecordIntake::ScalerCount; ++i)
            EXPECT_TRUE(program.Intake().Scaler(i).IsEnabled()) << "scaler " << i;
        console.TabCtrl()->SelectTab(ConsolePage::Displays);
        Snapshot(&console, QStringLiteral("displays-streams.png"));

        // The report views, filled from the PLC.
        struct View
        {
            int button;
            const char* shot;
        } views[] = {{ConsoleId::ReportRunlist, "report-runlist.png"},
                     {ConsoleId::ReportModules, "report-modules.png"},
                     {ConsoleId::ReportHealth, "report-health.png"},
                     {ConsoleId::ReportGeneral, "report-general.png"}};
        for (const View& v : views)
        {
            QTest::mouseClick(console.Control(v.button), Qt::LeftButton);
            Snapshot(&console, QString::fromLatin1(v.shot));
        }
        QTest::mouseClick(console.Control(ConsoleId::ReportHealth), Qt::LeftButton);
        // The health view may fill after it is chosen, so the five PASS rows are waited for.
        EXPECT_TRUE(WaitFor([&] { return Column(reportList, 2).count(QStringLiteral("PASS")) == 5; }))
            << Column(reportList, 2).join('|').toStdString();
        QTest::mouseClick(console.Control(ConsoleId::ReportRunlist), Qt::LeftButton);
        // Needs no wait, as the report has held the run list since the connect.
        EXPECT_EQ(reportList->topLevelItemCount(), 5);

        // "Record" makes the PLC log to a ".sqv" file; the logging report reaches title and folder edit.
        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        // Both sides are awaited: what the PLC reports, and the console's own state that follows
        // from it.
        EXPECT_TRUE(WaitFor([&] { return report.Logging().logging == 1 && program.State().Recording(); }));
        EXPECT_TRUE(WaitFor([&] { return !setup->Control(ConnectionId::Folder)->isEnabled(); }));
        EXPECT_EQ(console.windowTitle(), "Marl Tav - SYSTEM RECORDING");
        EXPECT_TRUE(WaitFor(
            [&]
            {
                const QStringList f = SqvFiles(dataRoot);
                // More than 1000 bytes shows that data is being written, where a file that was
                // only created would be far smaller. first() is enough, since this is the only log
                // so far.
                return !f.isEmpty() && QFileInfo(f.first()).size() > 1000;
            }))
            << "no .sqv file under " << dataRoot.toStdString();
        // The list still shows the run list, so the general view has to be chosen again before its
        // column can read ON.
        QTest::mouseClick(console.Control(ConsoleId::ReportGeneral), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return Column(reportList, 0) == QStringList{"ON"}; }));
        Snapshot(&console, QStringLiteral("report-general-logging.png"));
        QTest::mouseClick(console.Control(ConsoleId::Stop), Qt::LeftButton); // "Really stop logging?": Yes
        EXPECT_TRUE(WaitFor([&] { return report.Logging().logging == 0 && !program.State().Recording(); }));

        // "Update" sends the logging limits and a folder of the operator's; the next log goes there.
        EXPECT_EQ(boxes.Texts(), QStringList{"Really stop logging?"});
        // Drops the stop question just checked, so the empty check after Update sees that click
        // alone.
        boxes.Reset();
        // The edit is unlocked only when the end of logging has reached the page, which may be
        // later than the report.
        EXPECT_TRUE(WaitFor([&] { return setup->Control(ConnectionId::Folder)->isEnabled(); }));
        qobject_cast<QLineEdit*>(setup->Control(ConnectionId::MaxFileSize))->setText("50");
        // Written with backslashes, yet the files turn up in runs/e2e below the data root. The
        // PLC's report gives the name back with the backslashes.
        qobject_cast<QLineEdit*>(setup->Control(ConnectionId::Folder))->setText("\\runs\\e2e\\");
        QTest::mouseClick(setup->Control(ConnectionId::Update), Qt::LeftButton);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().join('|').toStdString();
        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !SqvFiles(dataRoot + "/runs/e2e").isEmpty(); }))
            << "no .sqv file in the folder sent with Update";
        // The file can be on disk before the report says so, and the name read next comes from the
        // report.
        EXPECT_TRUE(WaitFor([&] { return report.Logging().logging == 1; }));
        EXPECT_NE(report.Logging().fileName.find("runs\\e2e"), std::string::npos)
            << report.Logging().fileName;
        QTest::mouseClick(console.Control(ConsoleId::Stop), Qt::LeftButton);
        // The next Record has to start from a PLC that is no longer logging.
        EXPECT_TRUE(WaitFor([&] { return report.Logging().logging == 0; }));

        // The PLC dies while logging: the link-loss box, then the Setup page connects again to the PLC
        // brought back (a fresh one that does not log).
        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return report.Logging().logging == 1 && program.State().Recording(); }));
        // Taken while the PLC still runs. The new one must listen on the same port, because the
        // page connects again to the address and port it already has.
        const unsigned port = plc.Port();
        bool restarted = false;
        // The stop question from the last recording is still in the list, and the wait below takes
        // any box for the link-loss one.
        boxes.Reset();
        // Captures locals of this block, while the boxes live on after it, so the handler has to
        // be removed before the block ends. That happens ahead of the last Kill.
        boxes.onLinkLost = [&] { restarted = plc.Start(options, port); };
        plc.Kill();
        // The handler runs before the base class gets the box, so restarted is already set once
        // the box appears in the list.
        EXPECT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
        EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Click 'OK' To Reconnect...."});
        ASSERT_TRUE(restarted);
        EXPECT_TRUE(WaitFor([&] { return program.Session().IsConnected(); }));
        EXPECT_EQ(lamp->ColourOffset(), CLampStatic::Green);
        EXPECT_EQ(lamp->State(), CLampStatic::Lit);
        // The new link's run list fills the sensor box again; the old rows stay listed.
        EXPECT_TRUE(WaitFor([&] { return Entries(sensorBox) == sensors; }))
            << Entries(sensorBox).join('|').toStdString();
        // The rows belong to the page and not to the link, so neither the loss nor the new run
        // list changes them.
        EXPECT_EQ(rows->count(), 5);
        // What the rows claim is true again: every stream flows on the new link.
        counts = Counts{};
        // The counts were set back to 0 after the reconnect, so records of the old link cannot
        // satisfy this wait. ADD has not been pressed again, so the streams must have been asked
        // for anew on the new link by the program itself.
        EXPECT_TRUE(WaitFor(
            [&]
            {
                return counts.lines[0] > 0 && counts.lines[1] > 0 && counts.lines[2] > 0 &&
                       counts.navigation > 0 && counts.beamRanges > 0 && counts.image > 0;
            }))
            << "after the reconnect: HF " << counts.lines[0] << " LF " << counts.lines[1] << " SBP "
            << counts.lines[2] << " nav " << counts.navigation << " 7006 " << counts.beamRanges << " 7011 "
            << counts.image;
        // The new PLC does not log, and the console says so; "Record" starts it again.
        EXPECT_TRUE(WaitFor([&] { return !program.State().Recording(); }));
        EXPECT_EQ(console.windowTitle(), "Marl Tav - SYSTEM IDLE");
        // The logs of the first PLC are still in the shared data root, so only a higher number of
        // files proves a new recording.
        const auto logsBefore = SqvFiles(dataRoot).size();
        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return program.State().Recording() && report.Logging().logging == 1; }));
        EXPECT_TRUE(WaitFor([&] { return SqvFiles(dataRoot).size() > logsBefore; }))
            << SqvFiles(dataRoot).join('|').toStdString();
        QTest::mouseClick(console.Control(ConsoleId::Stop), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return report.Logging().logging == 0 && !program.State().Recording(); }));

        // The PLC dies for good: the reconnect fails and the lamp flashes.
        boxes.Reset();
        // With no handler the box is still answered with OK, but nothing listens on the port any
        // more.
        boxes.onLinkLost = nullptr;
        plc.Kill();
        // A box alone is not enough: the session has to end up without a link after the reconnect
        // was tried.
        EXPECT_TRUE(WaitFor([&] { return !boxes.shown.empty() && !program.Session().IsConnected(); }));
        // The sensors of the lost PLC are gone from the box, and this one entry stands in their
        // place.
        EXPECT_TRUE(WaitFor([&] { return Entries(sensorBox) == QStringList{"NO SYNC"}; }));
        // The flash timer is the page's sign of a failed connect, as opposed to the steady red of
        // a lost link.
        EXPECT_TRUE(WaitFor([&] { return lamp->IsTimerRunning(CLampStatic::FlashTimer); }));
        console.hide();
    }
    // Comes after the block, so a box raised while the program shuts down still finds the scripted
    // ones.
    platform::SetMessageBoxes(nullptr);
}
