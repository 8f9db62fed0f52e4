#include "tests/intake/IntakeFixture.h"
#include "support/FakeMarlClient.h"

#include "console/ConsoleDlg.h"
#include "displays/DisplayWindow.h"
#include "settings/DryEndConfig.h"
#include "control/ConnectionPage.h"
#include "controls/LampStatic.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class CLineWindow : public CDisplayWindow
{
public:
    using CDisplayWindow::CDisplayWindow;
    std::vector<std::vector<unsigned char>> lines;
    void AddLine(const unsigned char* samples, int count) override
    {
        lines.emplace_back(samples, samples + count);
    }
};
} // namespace

// The console's own road: callback, posted message, its event handler, the intake, the display manager.
TEST(ConsoleIntake, PostedRecordsReachTheDisplayWindows)
{
    CConsoleDlg console;
    CLineWindow* hf = nullptr;
    console.DisplayManager().SetWindowFactory(
        [&](int index) -> CDisplayWindow*
        {
            if (index != 0)
                return nullptr;
            return hf = new CLineWindow(0);
        });
    console.DisplayManager().CreateDisplays();
    ASSERT_NE(hf, nullptr);

    QvSideScanPing p;
    p.port = {0x10, 0x20};
    p.starboard = {0x30, 0x40};
    auto record = QvBuildSideScan(11002, {}, p);
    for (int i = 0; i < 3; ++i)
        CRecordIntake::DataCallback(&console.Intake(), record.data(), (unsigned long)record.size());
    EXPECT_TRUE(hf->lines.empty()); // nothing before the messages are handled
    QCoreApplication::sendPostedEvents(&console);
    ASSERT_EQ(hf->lines.size(), 3u);
    EXPECT_EQ(hf->lines[0], (std::vector<unsigned char>{2, 1, 3, 4}));
    EXPECT_EQ(console.Intake().DataWaiting(), 0u);
}

TEST(ConsoleIntake, SessionFeedsTheConsoleAndLendsItsLinkToTheButtons)
{
    CConsoleDlg console;
    auto* client = new CFakeMarlClient;
    console.Session().SetClient(std::unique_ptr<CMarlRemoteClient>(client));
    ASSERT_NE(console.Link(), nullptr);
    EXPECT_FALSE(console.Link()->IsConnected());
    EXPECT_FALSE(console.Link()->Logging(true));
    EXPECT_TRUE(client->calls.isEmpty());

    ASSERT_TRUE(console.Session().Connect("127.0.0.1", 6510));
    EXPECT_TRUE(console.Link()->IsConnected());
    EXPECT_TRUE(console.Link()->Logging(true));
    EXPECT_EQ(client->calls.last(), "Logging(1)");
    if (QWidget* mode = console.Control(ConsoleId::Mode))
    {
        EXPECT_FALSE(mode->isEnabled());
    }

    // An acknowledgement with status 0 arrives as from the library's thread.
    CScriptedMessageBox boxes;
    platform::SetMessageBoxes(&boxes);
    client->DeliverStatus(QvBuildAcknowledge(0, {}, 0, 0, 0));
    QCoreApplication::sendPostedEvents(&console);
    platform::SetMessageBoxes(nullptr);
    EXPECT_FALSE(console.Session().IsConnected());
    EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Click 'OK' To Reconnect...."});
}

// The console's recording flag outlives a lost link; without the report asked for at connect, the
// flag alone would keep "Record" dead against a PLC that no longer logs.
TEST(ConsoleIntake, AfterALostLinkThePlcsLoggingReportDecidesWhetherTheConsoleRecords)
{
    CScriptedMessageBox boxes;
    platform::SetMessageBoxes(&boxes);
    {
        CConsoleDlg console;
        console.show();
        ASSERT_TRUE(console.IsInitialised());
        AppConfig().Record().queryReportOnConnect = 0;
        AppConfig().Record().syncTime = 0;
        auto* client = new CFakeMarlClient;
        console.Session().SetClient(std::unique_ptr<CMarlRemoteClient>(client));
        auto* setup = dynamic_cast<CConnectionPage*>(console.Page(ConsolePage::Setup));
        ASSERT_NE(setup, nullptr);
        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(console.Session().IsConnected()) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(client->Count("Report"), 0); // nothing asked while the console does not log

        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        ASSERT_TRUE(console.Recording());

        // The link drops; the OK of the link-loss box connects again.
        client->calls.clear();
        client->DeliverStatus(QvBuildAcknowledge(0, {}, 0, 0, 0));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Click 'OK' To Reconnect...."});
        ASSERT_TRUE(console.Session().IsConnected());
        EXPECT_EQ(client->Names(), (QStringList{"Connect", "Report"}));
        EXPECT_TRUE(console.Recording()); // not known yet

        client->DeliverStatus(QvBuildStatus(0, {}, 0, 0, 3, "Logging =0,-,0.0"));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(console.Recording());
        EXPECT_EQ(console.windowTitle(), "Marl Tav - SYSTEM IDLE");
        client->calls.clear();
        QTest::mouseClick(console.Control(ConsoleId::Record), Qt::LeftButton);
        EXPECT_EQ(client->calls.value(0), "Logging(1)");
        EXPECT_TRUE(console.Recording());
        console.hide();
    }
    platform::SetMessageBoxes(nullptr);
}

// A disconnect puts the report back on "General": the lamps must say so, and "Runlist" must work on the
// next link instead of being taken for the view already shown.
TEST(ConsoleIntake, ADisconnectTakesTheViewLampsBackToGeneral)
{
    CConsoleDlg console;
    console.show();
    ASSERT_TRUE(console.IsInitialised());
    auto* client = new CFakeMarlClient;
    console.Session().SetClient(std::unique_ptr<CMarlRemoteClient>(client));
    const auto lampState = [&](int id) { return qobject_cast<CLampStatic*>(console.Control(id))->State(); };

    ASSERT_TRUE(console.Session().Connect("127.0.0.1", 6510));
    QTest::mouseClick(console.Control(ConsoleId::ReportRunlist), Qt::LeftButton);
    ASSERT_EQ(console.Report().CurrentView(), CSystemReport::ViewRunlist);

    ASSERT_TRUE(console.Session().Disconnect());
    EXPECT_EQ(console.Report().CurrentView(), CSystemReport::ViewGeneral);
    EXPECT_EQ(lampState(ConsoleId::LampGeneral), CLampStatic::Lit);
    EXPECT_EQ(lampState(ConsoleId::LampRunlist), CLampStatic::Dark);

    ASSERT_TRUE(console.Session().Connect("127.0.0.1", 6510));
    QTest::mouseClick(console.Control(ConsoleId::ReportRunlist), Qt::LeftButton);
    EXPECT_EQ(console.Report().CurrentView(), CSystemReport::ViewRunlist);
    EXPECT_EQ(lampState(ConsoleId::LampRunlist), CLampStatic::Lit);
    console.hide();
}

// "Sync System time with PLC" ticked in the settings: the box and the console agree from the start.
TEST(ConsoleIntake, TimeSyncTickedInTheSettingsSetsTheClockFromTheFirstRecord)
{
    CFakeClock clock;
    platform::SetClock(&clock);
    AppConfig().SetDefaults();
    AppConfig().Record().syncTime = 1;
    AppConfig().Save();
    {
        CConsoleDlg console;
        console.show();
        EXPECT_TRUE(console.IsInitialised()); // no early return: the settings and clock are put back below
        EXPECT_TRUE(console.TimeSync());
        QvSideScanPing p;
        p.port = {0x10};
        p.starboard = {0x20};
        QvTime t;
        t.hours = 13;
        t.minutes = 5;
        t.seconds = 59.9f;
        auto record = QvBuildSideScan(11002, t, p);
        CRecordIntake::DataCallback(&console.Intake(), record.data(), (unsigned long)record.size());
        QCoreApplication::sendPostedEvents(&console);
        EXPECT_EQ(clock.setCount, 1);
        EXPECT_EQ(clock.lastSet.hour, 13);
        EXPECT_EQ(clock.lastSet.second, 59);
        console.hide();
    }
    AppConfig().SetDefaults();
    AppConfig().Save();
    platform::SetClock(nullptr);
}
