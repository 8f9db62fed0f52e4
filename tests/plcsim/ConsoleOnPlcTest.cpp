// The console on plcsim at the PLC's limits: a data disk that fills while it logs (the operator is told at
// once, and the file on the disk reads whole), and a link past the number of consoles it serves.
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/LampStatic.h"
#include "gl/BathyDisplay.h"
#include "gl/BathyDisplayDlg.h"
#include "monitor/AlarmWindow.h"
#include "monitor/SystemReport.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/DryEndConfig.h"
#include "settings/Settings.h"
#include "support/PlcSimProcess.h"
#include "support/Snapshot.h"
#include "support/TestEnvironment.h"
#include "tests/plcsim/SmallDisk.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTcpSocket>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace
{
bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done())
    {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QStringList SqvFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.sqv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
} // namespace

TEST(ConsoleOnPlc, ADiskThatFillsWhileLoggingTurnsTheConsoleIdleAndBlinking)
{
    const QString disk = testenv::Folder() + "plc-disk";
    const std::string why = plctest::MountSmallDisk(disk.toStdString(), 24 * 1024 * 1024);
    if (!why.empty())
        GTEST_SKIP() << "no small file system of the test's own: " << why;
    struct Unmount
    {
        std::string dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{disk.toStdString()};

    // At twenty times the PLC's pace every stream fills 24 MB in about two seconds.
    CPlcSimProcess plc;
    ASSERT_TRUE(plc.Start({"--rate", "20", "--no-alarms", "--data-root", disk})) << "plcsim did not start";
    CScriptedMessageBox boxes;
    CFakeClock clock;
    platform::SetMessageBoxes(&boxes);
    CSettings config;
    config.Store().SetDefaults();
    config.Store().Record().plcPort = plc.Port();
    config.Store().Record().queryAlarmsOnConnect = 1; // the warning stands already: it is asked for
    config.Store().Save();
    {
        CConsoleProgram program(config, nullptr, &boxes, &clock);
        program.Initialise();
        CConsoleDlg& console = program.Console();
        console.show();
        auto* setup = dynamic_cast<CConnectionPage*>(console.TabCtrl()->Page(CConsoleTabCtrl::PageSetup));
        auto* lamp = qobject_cast<CLampStatic*>(console.Control(ConsoleId::AlarmLamp));
        ASSERT_TRUE(setup && lamp && program.AlarmDisplay());
        const CAlarmList& alarms = program.AlarmDisplay()->List();
        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(program.Session().IsConnected()) << boxes.Texts().join('|').toStdString();

        // A disk that holds far less than ten minutes: the warning stands before anything is logged.
        auto listed = [&](int code, const QString& start) -> const AlarmRecord*
        {
            for (int i = 0; i < alarms.Count(); ++i)
                if (alarms.Entry(i).code == code && alarms.Entry(i).info.startsWith(start))
                    return &alarms.Entry(i);
            return nullptr;
        };
        EXPECT_TRUE(WaitFor([&] { return listed(1, "Data disk low: ") != nullptr; }))
            << plc.ErrorOutput().toStdString();

        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        EXPECT_EQ(console.windowTitle(), "Marl Tav - SYSTEM RECORDING");
        ASSERT_TRUE(WaitFor([&] { return console.windowTitle() == "Marl Tav - SYSTEM IDLE"; }))
            << "the console still says it records; plcsim said: " << plc.ErrorOutput().toStdString();
        EXPECT_EQ(program.Report().Logging().logging, 0);

        // The alarm window lists why, the lamp blinks and the sound is due.
        ASSERT_TRUE(WaitFor([&] { return listed(4, "Logging stopped: ") != nullptr; }));
        const AlarmRecord* stop = listed(4, "Logging stopped: ");
        EXPECT_EQ(stop->info, "Logging stopped: no space left on the data disk, Internal Code = 28");
        EXPECT_EQ(stop->sensorId, 5);
        EXPECT_EQ(stop->numberA, 2); // "Service Required"
        EXPECT_EQ(stop->state, AlarmRecord::Active);
        EXPECT_TRUE(lamp->IsTimerRunning(CLampStatic::BlinkTimer));
        EXPECT_EQ(lamp->ColourOffset(), CLampStatic::Red);
        EXPECT_GT(console.AlarmSoundPeriod(), 0);
        // What the operator sees: the idle title, the red lamp and, under "View", why.
        if (!qEnvironmentVariable("MARL_SCREENSHOT_DIR").isEmpty())
        {
            CAlarmWindow& list = *program.AlarmDisplay();
            console.move(0, 0);
            list.move(console.frameGeometry().right() + 8, 0);
            list.resize(1080, 300);
            list.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
            QTest::qWait(200);
            const QRect area = console.frameGeometry().united(list.frameGeometry());
            testenv::SavePicture(
                console.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
                QStringLiteral("console-disk-full.png"));
            list.hide();
        }

        // plcsim says so too, with the file and the cause.
        const QStringList files = SqvFiles(disk);
        ASSERT_EQ(files.size(), 1) << files.join('|').toStdString();
        const QString name = QFileInfo(files.first()).fileName();
        EXPECT_TRUE(WaitFor([&] { return plc.ErrorOutput().contains("Logging stopped: no space left"); }));
        EXPECT_TRUE(plc.ErrorOutput().contains(name)) << plc.ErrorOutput().toStdString();
        EXPECT_EQ(QString::fromStdString(program.Report().Logging().fileName).section('\\', -1), name);

        // Every byte on the disk reads: sqvdump comes to a clean end, the last record whole.
        QProcess dump;
        dump.start(QStringLiteral(MARL_BINARY_DIR "/plcsim/sqvdump"), {"-q", files.first()});
        ASSERT_TRUE(dump.waitForFinished(20000));
        const QString said = QString::fromLocal8Bit(dump.readAllStandardOutput());
        EXPECT_EQ(dump.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("end of file after"))) << said.toStdString();
        EXPECT_GT(QFileInfo(files.first()).size(), 20 * 1024 * 1024);
        console.hide();
        program.Session().Disconnect();
    }
    platform::SetMessageBoxes(nullptr);
}

// At the link-loss box, the operator has another console let go of its link before pressing OK.
class CFreeAPlaceBoxes : public CScriptedMessageBox
{
public:
    std::function<void()> freePlace;
    MsgAnswer Show(QObject* parent, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
        if (text.startsWith(QLatin1String("PLC Connection Lost!")) && freePlace)
            freePlace();
        return CScriptedMessageBox::Show(parent, text, buttons, icon);
    }
};

TEST(ConsoleOnPlc, AConsolePastTheLimitIsToldWhyAndConnectsOnceAPlaceIsFree)
{
    CPlcSimProcess plc;
    const QString root = testenv::Folder() + "plc-full";
    ASSERT_TRUE(plc.Start({"--no-alarms", "--data-root", root})) << "plcsim did not start";
    // Sixty-four consoles the PLC serves.
    std::vector<std::unique_ptr<QTcpSocket>> others;
    for (int i = 0; i < 64; ++i)
    {
        others.push_back(std::make_unique<QTcpSocket>());
        others.back()->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(plc.Port()));
        ASSERT_TRUE(others.back()->waitForConnected(3000)) << i;
    }
    QTest::qWait(300);

    CFreeAPlaceBoxes boxes;
    boxes.freePlace = [&]
    {
        if (others.size() > 60)
        {
            others.pop_back();
            QTest::qWait(200); // the PLC sees it go
        }
    };
    CFakeClock clock;
    platform::SetMessageBoxes(&boxes);
    CSettings config;
    config.Store().SetDefaults();
    config.Store().Record().plcPort = plc.Port();
    config.Store().Record().queryReportOnConnect = 1; // a served link fills the report
    config.Store().Save();
    {
        CConsoleProgram program(config, nullptr, &boxes, &clock);
        program.Initialise();
        CConsoleDlg& console = program.Console();
        console.show();
        auto* setup = dynamic_cast<CConnectionPage*>(console.TabCtrl()->Page(CConsoleTabCtrl::PageSetup));
        ASSERT_TRUE(setup && program.AlarmDisplay());
        auto* lamp = qobject_cast<CLampStatic*>(setup->Control(ConnectionId::Lamp));
        const CAlarmList& alarms = program.AlarmDisplay()->List();
        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        // The PLC's first and only record says why the link ends, and the alarm window lists it.
        ASSERT_TRUE(WaitFor([&] { return alarms.Count() > 0; })) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(alarms.Entry(0).code, 15);
        EXPECT_EQ(alarms.Entry(0).info, "PLC refused the link: 64 consoles are connected already");
        // Once a place is free, the reconnect the link-loss box offers is served.
        EXPECT_TRUE(WaitFor(
            [&]
            {
                return program.Session().IsConnected() && lamp->ColourOffset() == CLampStatic::Green &&
                       program.Report().RunList().size() == 5;
            }));
        // One entry for each refused try, and no more tries than places had to be freed.
        int refusals = 0;
        for (int i = 0; i < alarms.Count(); ++i)
            refusals += alarms.Entry(i).code == 15;
        EXPECT_GE(refusals, 1);
        EXPECT_LE(refusals, 4) << boxes.Texts().join('|').toStdString();
        program.Session().Disconnect();
        console.hide();
    }
    platform::SetMessageBoxes(nullptr);
}

// What the console's Record logs on the PLC plays in a console that has never seen the multibeam: the
// file describes the sonar itself, so the swath comes out flat over the flat seabed, not as a bowl.
TEST(ConsoleOnPlc, ARecordingPlaysInAFreshConsoleWithTheSwathItWasSeenWith)
{
    CPlcSimProcess plc;
    const QString root = testenv::Folder() + "plc-logged";
    ASSERT_TRUE(plc.Start({"--rate", "4", "--no-alarms", "--data-root", root})) << "plcsim did not start";
    CScriptedMessageBox boxes;
    boxes.hasDefault = true;
    boxes.defaultAnswer = MsgAnswer::Yes; // "Really stop logging?"
    CFakeClock clock;
    platform::SetMessageBoxes(&boxes);
    QString file;
    {
        CSettings config;
        config.Store().SetDefaults();
        config.Store().Record().plcPort = plc.Port();
        config.Store().Save();
        CConsoleProgram program(config, nullptr, &boxes, &clock);
        program.Initialise();
        CConsoleDlg& console = program.Console();
        auto* setup = dynamic_cast<CConnectionPage*>(console.TabCtrl()->Page(CConsoleTabCtrl::PageSetup));
        ASSERT_TRUE(setup);
        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(program.Session().IsConnected()) << boxes.Texts().join('|').toStdString();
        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        ASSERT_EQ(console.windowTitle(), "Marl Tav - SYSTEM RECORDING");
        // A few seconds of every stream, the multibeam's pings among them.
        ASSERT_TRUE(
            WaitFor([&] { return SqvFiles(root).size() == 1 && QFileInfo(SqvFiles(root)[0]).size() > 4e6; }))
            << plc.ErrorOutput().toStdString();
        QTest::mouseClick(console.Control(ConsoleId::Stop), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return console.windowTitle() == "Marl Tav - SYSTEM IDLE"; }));
        file = SqvFiles(root)[0];
        program.Session().Disconnect();
    }
    plc.Stop();

    // A console started afresh, on settings of its own, plays the file.
    QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    CSettings fresh;
    CConsoleProgram program(fresh, nullptr, &boxes, &clock);
    program.Initialise();
    auto* bathy = dynamic_cast<CBathyDisplayDlg*>(program.Displays().Display(8));
    ASSERT_TRUE(bathy);
    const CBathyProfile& profile = bathy->ProfileWindow()->Profile();
    ASSERT_FALSE(profile.HasBeamSpacing()) << "nothing seen yet";
    program.State().ChangeMode(CConsoleState::ModePlayback);
    program.Players().OpenPlaybackFile(false, file, 1);
    boxes.Reset();
    program.State().Record();
    // The first pings of the file are looked at as soon as the description is in.
    ASSERT_TRUE(WaitFor([&] { return profile.SoundingCount() == 256; }, 20000));
    EXPECT_TRUE(profile.HasBeamSpacing());
    // 256 beams over 120 degrees at 12 m over a seabed of long easy slopes: both edges lie within a
    // metre and a half of the nadir's depth; a spacing guessed wrong puts them at a quarter of it.
    const double nadir = profile.Depth(128);
    EXPECT_NEAR(nadir, 12.0, 1.5);
    EXPECT_NEAR(profile.Depth(0), nadir, 1.5);
    EXPECT_NEAR(profile.Depth(255), nadir, 1.5);
    EXPECT_NEAR(profile.Across(255) - profile.Across(0), 2 * nadir * std::tan(60.0 * M_PI / 180.0), 4.0);
    program.State().Stop();
    platform::SetMessageBoxes(nullptr);
}
