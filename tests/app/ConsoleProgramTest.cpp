// The program put together: the record road from the library's callback to the windows, the session,
// the pages and the console's state, each wired to what it delivers to.
#include "app/ConsoleProgram.h"

#include "app/ProgramDisplays.h"
#include "console/ConsoleDlg.h"
#include "contacts/ContactsWindow.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "control/EdgeTechPage.h"
#include "control/FilterPage.h"
#include "control/SonarSettingsHost.h"
#include "control/TransceiverPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/LampStatic.h"
#include "displays/DisplayWindow.h"
#include "displays/WindowPlace.h"
#include "intake/RecordSinks.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/FakeMarlClient.h"
#include "waterfall/WaterfallDisplay.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
class CLineWindow : public CDisplayWindow, public ISideScanSink
{
public:
    using CDisplayWindow::CDisplayWindow;
    std::vector<std::vector<unsigned char>> lines;
    void OnSideScan(const SideScanLine& line) override
    {
        if (line.sonar == DisplayIndex())
            lines.emplace_back(line.samples, line.samples + line.count);
    }
};

class ConsoleProgramTest : public ::testing::Test
{
protected:
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CSettings config;
    CFakeMarlClient* client = new CFakeMarlClient;
    std::unique_ptr<CConsoleProgram> program;

    void SetUp() override
    {
        platform::SetMessageBoxes(&boxes);
        platform::SetClock(&clock);
        config.Store().SetDefaults();
        config.Store().Save();
    }
    void TearDown() override
    {
        program.reset();
        platform::SetMessageBoxes(nullptr);
        platform::SetClock(nullptr);
    }
    void Make(CDisplayManager::WindowFactory windows = [](int) { return nullptr; })
    {
        program = std::make_unique<CConsoleProgram>(config, std::unique_ptr<CMarlRemoteClient>(client));
        program->SetWindowFactory(std::move(windows));
        program->Initialise();
    }
    CConsoleDlg& Console() { return program->Console(); }
    static void Handle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }
};
} // namespace

// Callback, posted message, the intake, the display manager, the window.
TEST_F(ConsoleProgramTest, PostedRecordsReachTheDisplayWindows)
{
    CLineWindow* hf = nullptr;
    Make(
        [&](int index) -> CDisplayWindow*
        {
            if (index != 0)
                return nullptr;
            return hf = new CLineWindow(0);
        });
    ASSERT_NE(hf, nullptr);

    QvSideScanPing p;
    p.port = {0x10, 0x20};
    p.starboard = {0x30, 0x40};
    auto record = QvBuildSideScan(11002, {}, p);
    for (int i = 0; i < 3; ++i)
        CRecordIntake::DataCallback(&program->Intake(), record.data(), (unsigned long)record.size());
    EXPECT_TRUE(hf->lines.empty()); // nothing before the messages are handled
    QCoreApplication::sendPostedEvents(&program->Intake());
    ASSERT_EQ(hf->lines.size(), 3u);
    EXPECT_EQ(hf->lines[0], (std::vector<unsigned char>{2, 1, 3, 4}));
    EXPECT_EQ(program->Intake().DataWaiting(), 0u);
}

// A queue that overflowed: the count shows under the mode box, which shows nothing until then.
TEST_F(ConsoleProgramTest, RecordsTheIntakeCouldNotKeepShowOnTheConsole)
{
    Make();
    auto* lost = qobject_cast<QLabel*>(Console().Control(ConsoleId::LostRecords));
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->isHidden());
    std::vector<unsigned char> full(CRecordIntake::SlotSize, 0);
    for (int i = 0; i < 33; ++i)
        CRecordIntake::DataCallback(&program->Intake(), full.data(), (unsigned long)full.size());
    EXPECT_TRUE(lost->isHidden()) << "told on the GUI thread, with the next record";
    QCoreApplication::sendPostedEvents(&program->Intake());
    EXPECT_FALSE(lost->isHidden());
    EXPECT_EQ(lost->text(), QStringLiteral("Lost: 3"));
}

TEST_F(ConsoleProgramTest, TheSessionFeedsTheIntakeAndALostLinkIsReported)
{
    Make();
    program->State().Record();
    EXPECT_TRUE(client->calls.isEmpty()) << "no link: nothing is sent";

    ASSERT_TRUE(program->Session().Connect("127.0.0.1", 6510));
    program->State().Record();
    EXPECT_EQ(client->calls.last(), "Report");
    EXPECT_TRUE(client->calls.contains("Logging(1)"));
    EXPECT_FALSE(Console().Control(ConsoleId::Mode)->isEnabled());

    // An acknowledgement with status 0 arrives as from the library's thread.
    client->DeliverStatus(QvBuildAcknowledge(0, {}, 0, 0, 0));
    QCoreApplication::sendPostedEvents(&program->Intake());
    EXPECT_FALSE(program->Session().IsConnected());
    EXPECT_TRUE(Console().Control(ConsoleId::Mode)->isEnabled());
    EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Click 'OK' To Reconnect...."});
}

// The console's recording flag outlives a lost link; without the report asked for at connect, the
// flag alone would keep "Record" dead against a PLC that no longer logs.
TEST_F(ConsoleProgramTest, AfterALostLinkThePlcsLoggingReportDecidesWhetherTheConsoleRecords)
{
    config.Store().Record().queryReportOnConnect = 0;
    config.Store().Record().syncTime = 0;
    config.Store().Save();
    Make();
    Console().show();
    auto* setup = dynamic_cast<CConnectionPage*>(Console().Page(ConsolePage::Setup));
    ASSERT_NE(setup, nullptr);
    QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
    ASSERT_TRUE(program->Session().IsConnected()) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(client->Count("Report"), 0); // nothing asked while the console does not log

    QTest::mouseClick(Console().Control(ConsoleId::Record), Qt::LeftButton);
    ASSERT_TRUE(program->State().Recording());

    // The link drops; the OK of the link-loss box connects again.
    client->calls.clear();
    client->DeliverStatus(QvBuildAcknowledge(0, {}, 0, 0, 0));
    Handle();
    EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Click 'OK' To Reconnect...."});
    ASSERT_TRUE(program->Session().IsConnected());
    // The library's link is closed before the reconnect, so the new link starts clean.
    EXPECT_EQ(client->Names(), (QStringList{"Disconnect", "Connect", "Report"}));
    EXPECT_TRUE(program->State().Recording()); // not known yet

    client->DeliverStatus(QvBuildStatus(0, {}, 0, 0, 3, "Logging =0,-,0.0"));
    Handle();
    EXPECT_FALSE(program->State().Recording());
    EXPECT_EQ(Console().windowTitle(), "Marl Tav - SYSTEM IDLE");
    client->calls.clear();
    QTest::mouseClick(Console().Control(ConsoleId::Record), Qt::LeftButton);
    EXPECT_EQ(client->calls.value(0), "Logging(1)");
    EXPECT_TRUE(program->State().Recording());
    Console().hide();
}

// A disconnect puts the report back on "General": the lamps must say so, and "Runlist" must work on the
// next link instead of being taken for the view already shown.
TEST_F(ConsoleProgramTest, ADisconnectTakesTheViewLampsBackToGeneral)
{
    Make();
    Console().show();
    const auto lampState = [&](int id) { return qobject_cast<CLampStatic*>(Console().Control(id))->State(); };

    ASSERT_TRUE(program->Session().Connect("127.0.0.1", 6510));
    QTest::mouseClick(Console().Control(ConsoleId::ReportRunlist), Qt::LeftButton);
    ASSERT_EQ(program->Report().CurrentView(), CSystemReport::ViewRunlist);

    ASSERT_TRUE(program->Session().Disconnect());
    EXPECT_EQ(program->Report().CurrentView(), CSystemReport::ViewGeneral);
    EXPECT_EQ(lampState(ConsoleId::LampGeneral), CLampStatic::Lit);
    EXPECT_EQ(lampState(ConsoleId::LampRunlist), CLampStatic::Dark);

    ASSERT_TRUE(program->Session().Connect("127.0.0.1", 6510));
    QTest::mouseClick(Console().Control(ConsoleId::ReportRunlist), Qt::LeftButton);
    EXPECT_EQ(program->Report().CurrentView(), CSystemReport::ViewRunlist);
    EXPECT_EQ(lampState(ConsoleId::LampRunlist), CLampStatic::Lit);
    Console().hide();
}

// "Sync System time with PLC" ticked in the settings: the box and the console agree from the start.
TEST_F(ConsoleProgramTest, TimeSyncTickedInTheSettingsSetsTheClockFromTheFirstRecord)
{
    config.Store().Record().syncTime = 1;
    config.Store().Save();
    Make();
    EXPECT_TRUE(program->State().TimeSync());
    QvSideScanPing p;
    p.port = {0x10};
    p.starboard = {0x20};
    QvTime t;
    t.hours = 13;
    t.minutes = 5;
    t.seconds = 59.9f;
    auto record = QvBuildSideScan(11002, t, p);
    CRecordIntake::DataCallback(&program->Intake(), record.data(), (unsigned long)record.size());
    QCoreApplication::sendPostedEvents(&program->Intake());
    EXPECT_EQ(clock.setCount, 1);
    EXPECT_EQ(clock.lastSet.hour, 13);
    EXPECT_EQ(clock.lastSet.second, 59);
}

// The settings file is outside input: the program started on a file of random bytes opens every window on
// the screen and no larger than it, shown or hidden, whatever the rectangles there claim.
TEST_F(ConsoleProgramTest, ASettingsFileOfRandomBytesOpensEveryWindowOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    int storedRects = 0; // rectangles the windows take (not empty in 64 bits), over all the files
    for (quint32 seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        QByteArray bytes(CDryEndConfig::FileSize, '\0');
        QRandomGenerator random(seed);
        for (char& b : bytes)
            b = char(random.bounded(256));
        // Every window shown, as an operator would have left them.
        for (int i = 0; i < 10; ++i)
            std::memcpy(bytes.data() + offsetof(ConfigRecord, displayShown) + 4 * i, "\x01\0\0\0", 4);
        for (size_t at : {offsetof(ConfigRecord, hfRect), offsetof(ConfigRecord, lfRect),
                          offsetof(ConfigRecord, sbpRect)})
        {
            ConfigRect r;
            std::memcpy(&r, bytes.constData() + at, sizeof r);
            storedRects += windowplace::Span(r.left, r.right) > 0 && windowplace::Span(r.top, r.bottom) > 0;
        }
        QFile file(QString::fromStdString(CDryEndConfig::FilePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();

        client = new CFakeMarlClient;
        program = std::make_unique<CConsoleProgram>(config, std::unique_ptr<CMarlRemoteClient>(client));
        program->Initialise(); // the program's own display windows
        int windows = 0;
        for (int i = 0; i < CDisplayManager::DisplayCount; ++i)
            if (const CDisplayWindow* w = program->Displays().Display(i))
            {
                ++windows;
                EXPECT_TRUE(w->isVisible()) << i;
                // Shown, the window system may move it by its frame; the place and size are the rule's.
                const QRect g = w->geometry();
                EXPECT_TRUE(screen.contains(g.topLeft()) && g.width() <= screen.width() &&
                            g.height() <= screen.height())
                    << "display " << i << ": " << g.x() << "," << g.y() << " " << g.width() << "x"
                    << g.height();
            }
        EXPECT_GE(windows, 3);
        EXPECT_TRUE(screen.intersects(Console().frameGeometry()));
        program.reset();
    }
    EXPECT_GE(storedRects, 10) << "the files must hold rectangles the windows take";
}

// The sonar pages on the program's seams: the run list attaches them, the pulse files and the
// multibeam's records reach them, the sub-bottom page writes its waterfall's caption.
TEST_F(ConsoleProgramTest, TheReportAndTheRecordRoadReachTheSonarPages)
{
    CDisplayWindow* sbpWindow = nullptr;
    Make([&](int index) -> CDisplayWindow*
         { return index == 2 ? sbpWindow = new CDisplayWindow(2) : nullptr; });
    ASSERT_TRUE(program->Session().Connect("127.0.0.1", 6510));
    auto* hf = dynamic_cast<CEdgeTechPage*>(Console().Page(ConsolePage::SssHf));
    auto* sbp = dynamic_cast<CEdgeTechPage*>(Console().Page(ConsolePage::Sbp));
    auto* qv = dynamic_cast<CSonarSettingsHost*>(Console().Page(ConsolePage::QvSystem));
    ASSERT_TRUE(hf && sbp && qv && sbpWindow);
    const auto deliver = [&](std::vector<unsigned char> record, bool status)
    {
        if (status)
            client->DeliverStatus(std::move(record));
        else
            client->DeliverData(std::move(record));
        Handle();
    };

    client->calls.clear();
    deliver(QvBuildStatus(0, {}, 0, 0, 2,
                          "RunList: 3, Sensor =11000,1,0,4000,0,1,Edgetech SBP, Sensor =11002,1,2,4002,0,3,"
                          "Edgetech SSSHF, Sensor =11003,1,0,4003,0,4,Kestro QV Multibeam"),
            true);
    EXPECT_EQ(hf->Device(), 11002);
    EXPECT_EQ(sbp->Device(), 11000);
    EXPECT_EQ(qv->Transceiver().Device(), 11003);
    for (const char* call : {"GetPulseFiles(11002)", "GetPulseFiles(11000)", "Subscribe(11003,7503)",
                             "QueryCapabilities(11003)", "QueryRemoteSettings(11003)"})
        EXPECT_TRUE(client->calls.contains(call)) << call;

    deliver(QvBuildStatus(11002, {}, 0, 0, 4, "PulseFiles: 2,HF_b.spf,HF_a.spf"), true);
    EXPECT_EQ(hf->PulseFiles(), QStringList({"HF_a.spf", "HF_b.spf"}));

    EXPECT_FALSE(qv->Transceiver().Control(TransceiverId::Update)->isEnabled());
    deliver(QvBuildSonarConfig(11003, {}, R"(<Range min="5" max="500"/><Power min="170" max="220"/>)"),
            false);
    EXPECT_TRUE(qv->Transceiver().Control(TransceiverId::Update)->isEnabled());
    EXPECT_TRUE(qv->Filters().Control(FilterId::Update)->isEnabled());
    QvRemoteSettings s;
    s.range = 200, s.power = 195, s.maxRange = 150, s.filterFlags = 0x300, s.pingState = 0;
    deliver(QvBuildRemoteSettings(11003, {}, s), false);
    EXPECT_EQ(qobject_cast<QLabel*>(qv->Transceiver().Control(TransceiverId::RangeText))->text(), "200 m");
    EXPECT_EQ(qobject_cast<QLabel*>(qv->Transceiver().Control(TransceiverId::PowerText))->text(), "50 %");
    EXPECT_FALSE(qv->Transceiver().PingChecked());
    EXPECT_EQ(qobject_cast<QLineEdit*>(qv->Filters().Control(FilterId::MaxRange))->text(), "150.0");
    deliver(QvBuildRemoteControl(11003, {}, 1003, 500.0f), false);
    EXPECT_EQ(qobject_cast<QLabel*>(qv->Transceiver().Control(TransceiverId::RangeText))->text(), "500 m");

    QTest::mouseClick(sbp->Control(EdgeTechId::Accept), Qt::LeftButton);
    EXPECT_EQ(sbpWindow->windowTitle(), "Sub Bottom Profiler      Power = 0, Gain = 1, Ping Period = 1 ms");
}

// The program's contacts: a damaged file is set aside at the start; the road's navigation and side-scan
// pings reach the track and the HF waterfall, where a click marks a contact the list then shows.
TEST_F(ConsoleProgramTest, ContactsComeFromTheRoadAndADamagedFileIsSetAsideAtTheStart)
{
    const QString path = CContactBook::DefaultPath();
    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"format\": \"Marl Tav contacts\", \"version\": 1, \"contacts\": [");
    }
    CWaterfallDisplay* hf = nullptr;
    Make(
        [&](int index) -> CDisplayWindow*
        {
            if (index != 0)
                return nullptr;
            hf = static_cast<CWaterfallDisplay*>(
                MakeProgramDisplay(0, config, {}, {&program->Contacts(), [&] { program->ShowContacts(); }}));
            return hf;
        });
    ASSERT_NE(hf, nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.contains(path));
    EXPECT_FALSE(program->Contacts().SetAsidePath().isEmpty());
    EXPECT_TRUE(QFile::exists(program->Contacts().SetAsidePath()));

    ASSERT_TRUE(program->Session().Connect("127.0.0.1", 6510));
    QvTime t;
    t.year = 2026, t.day = 352, t.hours = 10, t.minutes = 0;
    QvNavigation nav;
    nav.latitude = 0.98, nav.longitude = -0.09, nav.altitude = 10.0;
    for (int i = 0; i < 3; ++i)
    {
        t.seconds = float(i);
        nav.stamp = t;
        client->DeliverData(QvBuildNavigation(11004, t, nav));
    }
    QvSideScanPing p;
    p.port.assign(400, 0x100);
    p.starboard.assign(400, 0x100);
    p.portIntervalNs = p.starboardIntervalNs = 66667;
    t.seconds = 1.5f;
    client->DeliverData(QvBuildSideScan(11002, t, p, 77));
    Handle();
    EXPECT_EQ(program->Track().Count(), 3u);
    const CPingRows::Row* row = hf->PingRows().At(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ping.number, 77u);
    EXPECT_EQ(row->ping.starboardSamples, 400u);

    // Starboard, three quarters of the way out: sample 199 of 400.
    const ImageRect a = hf->PictureArea();
    const QPoint click(a.left + a.Width() * 7 / 8, a.top);
    uint32_t id = 0;
    ASSERT_EQ(hf->MarkAt(click, &id), contactgeo::Refusal::None) << hf->LastRefusal().toStdString();
    hf->MenuAction(CWaterfallDisplay::IdContacts)->trigger();
    ASSERT_NE(program->ContactsDisplay(), nullptr);
    EXPECT_TRUE(program->ContactsDisplay()->isVisible());
    EXPECT_EQ(program->ContactsDisplay()->Model().rowCount(), 1);
    EXPECT_TRUE(QFile::exists(path)) << "a new file beside the one set aside";
}

// The "EdgeTech Data Scaling" switches outlive the run: set on the "Displays" page, they are on again,
// box and scalers, when the console next starts; the 741-byte record is not touched by them.
TEST_F(ConsoleProgramTest, TheScalingSwitchesAreKeptAcrossARestart)
{
    QFile::remove(CSettingsFile::Path());
    Make();
    auto* page = qobject_cast<CDisplaySetupPage*>(Console().TabCtrl()->Page(CConsoleTabCtrl::PageDisplays));
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < CRecordIntake::ScalerCount; ++i)
        EXPECT_FALSE(program->Intake().Scaler(i).IsEnabled()) << "off on a first start";
    QTest::mouseClick(page->Control(DisplaySetupId::ScaleHf), Qt::LeftButton);
    QTest::mouseClick(page->Control(DisplaySetupId::ScaleSbp), Qt::LeftButton);
    ASSERT_TRUE(program->Intake().Scaler(CRecordIntake::HfPort).IsEnabled());
    program->Close();
    const QByteArray record = []
    {
        QFile f(QString::fromStdString(CDryEndConfig::FilePath()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(record.size(), CDryEndConfig::FileSize);
    program.reset();

    CSettings restarted;
    client = new CFakeMarlClient;
    program = std::make_unique<CConsoleProgram>(restarted, std::unique_ptr<CMarlRemoteClient>(client));
    program->SetWindowFactory([](int) { return nullptr; });
    program->Initialise();
    page = qobject_cast<CDisplaySetupPage*>(Console().TabCtrl()->Page(CConsoleTabCtrl::PageDisplays));
    ASSERT_NE(page, nullptr);
    struct Expected
    {
        int scaler;
        bool on;
    };
    for (const Expected& e :
         {Expected{CRecordIntake::HfPort, true}, Expected{CRecordIntake::HfStarboard, true},
          Expected{CRecordIntake::LfPort, false}, Expected{CRecordIntake::LfStarboard, false},
          Expected{CRecordIntake::Sbp, true}})
        EXPECT_EQ(program->Intake().Scaler(e.scaler).IsEnabled(), e.on) << "scaler " << e.scaler;
    EXPECT_TRUE(qobject_cast<QCheckBox*>(page->Control(DisplaySetupId::ScaleHf))->isChecked());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(page->Control(DisplaySetupId::ScaleLf))->isChecked());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(page->Control(DisplaySetupId::ScaleSbp))->isChecked());
    QFile f(QString::fromStdString(CDryEndConfig::FilePath()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), record) << "the record file is as the first run left it";
    program.reset(); // before the settings it was given
}
