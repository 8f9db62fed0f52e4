// The assembled program with the real client library against a PLC of the test's own: whatever the
// peer sends on a live link, the console must be able to recover from it without a restart.
#include "app/ConsoleProgram.h"

#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "controls/LampStatic.h"
#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "netutils/QvCommand.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/FakePlcPeer.h"

#include <QComboBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace
{
class CLineWindow : public CDisplayWindow, public ISideScanSink
{
public:
    using CDisplayWindow::CDisplayWindow;
    int lines = 0;
    void OnSideScan(const SideScanLine& line) override { lines += line.count > 0 && line.sonar == 0; }
};

bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    for (int waited = 0; waited < ms && !done(); waited += 10)
        QTest::qWait(10);
    return done();
}

constexpr uint32_t Subscribe = uint32_t(QvCommand::Subscribe);
constexpr uint32_t HfDevice = 11002;
constexpr uint32_t SideScan = 3000;
} // namespace

// A status-0 acknowledgement is meant for the library's own report of a dropped link, but a peer can send
// one on a link that is up. The console then counts the link as lost: it must close the library's link
// too, so that the OK of the box makes a new connection and asks for the streams again.
TEST(LinkLossFromThePeer, AStatusZeroAcknowledgementOnALiveLinkReconnectsForReal)
{
    CFakePlcPeer peer("RunList: 2, Sensor =11000,1,0,4000,0,1,Edgetech SBP, Sensor =11002,1,2,4002,0,3,"
                      "Edgetech SSSHF");
    ASSERT_NE(peer.Port(), 0u);

    CSettings config;
    config.Store().SetDefaults();
    config.Store().Record().plcPort = peer.Port();
    config.Store().Record().queryReportOnConnect = 1;
    config.Store().Save();
    CScriptedMessageBox boxes;
    CFakeClock clock;
    platform::SetMessageBoxes(&boxes);
    platform::SetClock(&clock);
    CLineWindow* hf = nullptr;
    {
        CConsoleProgram program(config, nullptr, &boxes, &clock);
        program.SetWindowFactory([&](int index) -> CDisplayWindow*
                                 { return index == 0 ? hf = new CLineWindow(0) : nullptr; });
        program.Initialise();
        CConsoleDlg& console = program.Console();
        console.show();
        auto* setup = dynamic_cast<CConnectionPage*>(console.Page(ConsolePage::Setup));
        auto* displays = dynamic_cast<CDisplaySetupPage*>(console.Page(ConsolePage::Displays));
        ASSERT_TRUE(setup && displays && hf);
        auto* sensors = qobject_cast<QComboBox*>(displays->Control(DisplaySetupId::Sensors));
        auto* lamp = qobject_cast<CLampStatic*>(setup->Control(ConnectionId::Lamp));

        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(program.Session().IsConnected()) << boxes.Texts().join('|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return sensors->findText("Edgetech SSSHF") >= 0; }));
        sensors->setCurrentIndex(sensors->findText("Edgetech SSSHF"));
        QTest::mouseClick(displays->Control(DisplaySetupId::Add), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return peer.Asked(0, Subscribe, HfDevice, SideScan); }));
        ASSERT_EQ(peer.Connections(), 1u);

        ASSERT_TRUE(peer.Send(0, QvBuildAcknowledge(0, {}, 0, 0, 0)));
        ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
        EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Click 'OK' To Reconnect...."});

        // The OK connected again: a new connection at the peer, the old one closed, the stream asked again.
        EXPECT_TRUE(WaitFor([&] { return peer.Connections() == 2; }))
            << "the reconnect never reached the PLC";
        EXPECT_TRUE(WaitFor([&] { return !peer.IsOpen(0); })) << "the old link is still open";
        EXPECT_TRUE(WaitFor([&] { return peer.Asked(1, Subscribe, HfDevice, SideScan); }))
            << "the stream was not asked for on the new link";
        EXPECT_TRUE(program.Session().IsConnected());
        EXPECT_EQ(lamp->ColourOffset(), CLampStatic::Green);
        EXPECT_EQ(lamp->State(), CLampStatic::Lit);

        // And the new link delivers.
        QvSideScanPing ping;
        ping.port.assign(16, 0x0800);
        ping.starboard.assign(16, 0x0800);
        ASSERT_TRUE(peer.Send(1, QvBuildSideScan(HfDevice, {}, ping)));
        EXPECT_TRUE(WaitFor([&] { return hf->lines > 0; }));
        EXPECT_EQ(boxes.shown.size(), 1u) << boxes.Texts().join('|').toStdString();
        console.hide();
    }
    platform::SetMessageBoxes(nullptr);
    platform::SetClock(nullptr);
}
