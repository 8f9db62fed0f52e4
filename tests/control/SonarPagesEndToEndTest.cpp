// The sonar pages on a real link: plcsim on a free loopback port, the console's own session, report,
// pages and display manager. Every wait is for something the link delivers, bounded by a deadline.
#include "app/ConsoleProgram.h"
#include "app/ProgramDisplays.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "control/EdgeTechPage.h"
#include "control/FilterPage.h"
#include "control/SonarSettingsHost.h"
#include "control/TransceiverPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/PlcSimProcess.h"
#include "support/Snapshot.h"
#include "support/TestEnvironment.h"
#include "waterfall/WaterfallDisplay.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace
{
constexpr int Deadline = 15000; // ms; the waits end as soon as what they wait for has arrived

// A display slot that keeps the multibeam's display range of the road's settings records.
class CSlotWindow : public CDisplayWindow, public IMultibeamSettingsSink
{
public:
    using CDisplayWindow::CDisplayWindow;
    double displayRange = 0;
    void OnMultibeamSettings(const QvSonarSettings& settings) override
    {
        displayRange = double(settings.displayRange);
    }
};

bool WaitFor(const std::function<bool()>& done, int ms = Deadline)
{
    return QTest::qWaitFor(done, ms);
}

QString LabelText(QWidget* w)
{
    auto* label = qobject_cast<QLabel*>(w);
    return label ? label->text() : QString();
}
} // namespace

TEST(SonarPagesEndToEnd, ThePagesSetUpEverySonarAndShowWhatThePlcHolds)
{
    CPlcSimProcess plc;
    const QString dataRoot = testenv::Folder() + "sonar-plc";
    QDir().mkpath(dataRoot);
    ASSERT_TRUE(plc.Start({"--data-root", dataRoot, "--no-alarms"})) << "plcsim did not start";

    CSettings config;
    config.Store().SetDefaults();
    config.Store().Record().plcPort = plc.Port();
    config.Store().Record().queryReportOnConnect = 1; // the run list attaches the pages
    config.Store().Save();

    CScriptedMessageBox boxes;
    platform::SetMessageBoxes(&boxes);
    // The program's own waterfalls, whose captions tell the range; the others stand in.
    std::array<CDisplayWindow*, 10> windows{};
    CSlotWindow* multibeam = nullptr;
    const auto lines = [&](int i)
    { return static_cast<CWaterfallDisplay*>(windows[size_t(i)])->Image().LinesAdded(); };
    {
        CConsoleProgram program(config);
        program.SetWindowFactory(
            [&](int i) -> CDisplayWindow*
            {
                if (i <= 2)
                    return windows[size_t(i)] = MakeProgramDisplay(i, config);
                auto* w = new CSlotWindow(i);
                if (i == 9)
                    multibeam = w;
                return windows[size_t(i)] = w;
            });
        program.Initialise();
        CConsoleDlg& console = program.Console();
        console.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
        auto* setup = dynamic_cast<CConnectionPage*>(console.Page(ConsolePage::Setup));
        auto* displays = dynamic_cast<CDisplaySetupPage*>(console.Page(ConsolePage::Displays));
        auto* hf = dynamic_cast<CEdgeTechPage*>(console.Page(ConsolePage::SssHf));
        auto* lf = dynamic_cast<CEdgeTechPage*>(console.Page(ConsolePage::SssLf));
        auto* sbp = dynamic_cast<CEdgeTechPage*>(console.Page(ConsolePage::Sbp));
        auto* qv = dynamic_cast<CSonarSettingsHost*>(console.Page(ConsolePage::QvSystem));
        ASSERT_TRUE(setup && displays && hf && lf && sbp && qv);
        CTransceiverPage& transceiver = qv->Transceiver();
        CFilterPage& filters = qv->Filters();

        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(program.Session().IsConnected()) << boxes.Texts().join('|').toStdString();

        // The run list attaches every page to its module; each EdgeTech page gets its pulse files, the
        // multibeam's description enables the QV pages and its settings fill the read-outs.
        ASSERT_TRUE(WaitFor(
            [&] { return hf->Device() == 11002 && lf->Device() == 11001 && sbp->Device() == 11000; }));
        EXPECT_TRUE(WaitFor(
            [&] {
                return hf->PulseFiles().size() == 3 && lf->PulseFiles().size() == 3 &&
                       sbp->PulseFiles().size() == 3;
            }));
        EXPECT_EQ(hf->PulseFiles(),
                  QStringList({"HF_540kHz_CW_20us.spf", "HF_540kHz_FM_2ms.spf", "HF_850kHz_CW_10us.spf"}));
        EXPECT_EQ(transceiver.Device(), 11003);
        ASSERT_TRUE(WaitFor([&] { return transceiver.Control(TransceiverId::Update)->isEnabled(); }));
        ASSERT_TRUE(
            WaitFor([&] { return LabelText(transceiver.Control(TransceiverId::RangeText)) == "30 m"; }));
        EXPECT_EQ(LabelText(transceiver.Control(TransceiverId::PowerText)), "60 %");
        EXPECT_EQ(LabelText(transceiver.Control(TransceiverId::PulseText)), "0.100 ms");
        EXPECT_EQ(LabelText(transceiver.Control(TransceiverId::RateText)), "4 p/s");
        EXPECT_EQ(LabelText(transceiver.Control(TransceiverId::GainText)), "40 dB");
        EXPECT_EQ(transceiver.Bar(TransceiverId::RangeBar)->maximum(), 20);
        EXPECT_EQ(qobject_cast<QLineEdit*>(filters.Control(FilterId::MaxRange))->text(), "100.0");
        EXPECT_FALSE(qobject_cast<QCheckBox*>(filters.Control(FilterId::Enable))->isChecked());

        // Every stream is asked for, as the operator does on the "Displays" page.
        auto* sensors = qobject_cast<QComboBox*>(displays->Control(DisplaySetupId::Sensors));
        ASSERT_TRUE(WaitFor([&] { return sensors->count() == 6; }));
        sensors->setCurrentIndex(0); // "Select All"
        QTest::mouseClick(displays->Control(DisplaySetupId::Add), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return lines(0) > 0 && lines(1) > 0 && lines(2) > 0; }));
        // Beside what UPDATE would send, what the sonars' own pings say holds: the simulator's 50 and 75 m.
        EXPECT_TRUE(WaitFor(
            [&]
            {
                return LabelText(hf->Control(EdgeTechId::InForceFirst)) == "50 m" &&
                       LabelText(lf->Control(EdgeTechId::InForceFirst)) == "75 m";
            }))
            << LabelText(hf->Control(EdgeTechId::InForceFirst)).toStdString() << " "
            << LabelText(lf->Control(EdgeTechId::InForceFirst)).toStdString();

        // The pages as the operator finds them after connecting.
        CConsoleTabCtrl& tabs = *console.TabCtrl();
        const struct
        {
            int page;
            const char* shot;
        } shots[] = {{ConsolePage::SssHf, "sonar-page-sss-hf.png"},
                     {ConsolePage::SssLf, "sonar-page-sss-lf.png"},
                     {ConsolePage::Sbp, "sonar-page-sbp.png"},
                     {ConsolePage::QvSystem, "sonar-page-qv-transceiver.png"}};
        for (const auto& s : shots)
        {
            tabs.SelectTab(s.page);
            QTest::qWait(0);
            testenv::Snapshot(&console, QString::fromLatin1(s.shot));
        }
        qv->Tabs().setCurrentIndex(1);
        testenv::Snapshot(&console, QStringLiteral("sonar-page-qv-filters.png"));
        qv->Tabs().setCurrentIndex(0);
        // The HF pulse files as the operator opens the list: the screen, for the list is a window of its own.
        tabs.SelectTab(ConsolePage::SssHf);
        auto* files = qobject_cast<QComboBox*>(hf->Control(EdgeTechId::PulseFiles));
        files->showPopup();
        QWidget* popup = files->view()->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        const QRect area = console.frameGeometry().united(popup->frameGeometry());
        testenv::SavePicture(
            console.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
            QStringLiteral("sonar-page-sss-hf-pulse-files.png"));
        files->hidePopup();

        // SSS HF: the range stepped up to 75 m and sent; the HF waterfall's caption follows in a few pings.
        tabs.SelectTab(ConsolePage::SssHf);
        EXPECT_TRUE(WaitFor([&] { return windows[0]->windowTitle() == "SSS HF    Range = 50m"; }))
            << windows[0]->windowTitle().toStdString();
        QTest::mouseClick(hf->Control(1090), Qt::LeftButton);
        QTest::mouseClick(hf->Control(1090), Qt::LeftButton);
        EXPECT_EQ(hf->StepValue(), 75);
        QTest::mouseClick(hf->Control(1113), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return windows[0]->windowTitle() == "SSS HF    Range = 75m"; }))
            << windows[0]->windowTitle().toStdString();

        // "DISABLED" + "UPDATE": the HF pings stop, the LF pings go on.
        QTest::mouseClick(hf->Control(1096), Qt::LeftButton);
        QTest::mouseClick(hf->Control(1113), Qt::LeftButton);
        // Pings already on their way when the command went out still come; after ten LF pings the
        // PLC has long taken it.
        uint64_t lfMark = lines(1);
        ASSERT_TRUE(WaitFor([&] { return lines(1) >= lfMark + 10; }));
        const uint64_t hfStopped = lines(0);
        lfMark = lines(1);
        ASSERT_TRUE(WaitFor([&] { return lines(1) >= lfMark + 20; }));
        EXPECT_EQ(lines(0), hfStopped) << "HF pinged on after DISABLED";
        // "ENABLED" again: HF comes back.
        QTest::mouseClick(hf->Control(1096), Qt::LeftButton);
        QTest::mouseClick(hf->Control(1113), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return lines(0) > hfStopped + 5; }));

        // QV System: the range bar to 200 m and "UPDATE": the multibeam's swath (its display range) follows.
        tabs.SelectTab(ConsolePage::QvSystem);
        QScrollBar* range = transceiver.Bar(TransceiverId::RangeBar);
        range->setSliderPosition(15); // 200 m
        EXPECT_EQ(LabelText(transceiver.Control(TransceiverId::RangeText)), "200 m");
        QTest::mouseClick(transceiver.Control(TransceiverId::Update), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return multibeam->displayRange == 200.0; })) << multibeam->displayRange;

        // A range beyond the description's maximum (the bar cannot reach it; a command can) is held at
        // the sonar's limit, and the answer brings the read-out and the bar there.
        program.Session().SetRange(11003, 2000.0f);
        EXPECT_TRUE(
            WaitFor([&] { return LabelText(transceiver.Control(TransceiverId::RangeText)) == "500 m"; }))
            << LabelText(transceiver.Control(TransceiverId::RangeText)).toStdString();
        EXPECT_EQ(range->value(), 20);
        EXPECT_TRUE(WaitFor([&] { return multibeam->displayRange == 500.0; }));

        // The filters: checked against the description's maximum, then sent; the settings come back.
        qv->Tabs().setCurrentIndex(1);
        auto edit = [&](int id) { return qobject_cast<QLineEdit*>(filters.Control(id)); };
        auto* enable = qobject_cast<QCheckBox*>(filters.Control(FilterId::Enable));
        QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(6, enable->height() / 2));
        edit(FilterId::MaxRange)->setText("600");
        QTest::mouseClick(filters.Control(FilterId::Update), Qt::LeftButton);
        EXPECT_EQ(boxes.Texts(), QStringList{CFilterPage::MaxRangeAboveSonar});
        EXPECT_EQ(edit(FilterId::MaxRange)->text(), "500.0");
        boxes.Reset();
        edit(FilterId::MinRange)->setText("10");
        edit(FilterId::MaxRange)->setText("400");
        edit(FilterId::MinDepth)->setText("5");
        edit(FilterId::MaxDepth)->setText("450");
        QTest::mouseClick(filters.Control(FilterId::Update), Qt::LeftButton);
        EXPECT_TRUE(boxes.shown.empty());
        // The controller's settings record comes back with the filters on. The page sends the limits
        // before the switch, and the controller answers each: a settings record may come between them.
        edit(FilterId::MaxDepth)->setText("1");
        EXPECT_TRUE(
            WaitFor([&] { return edit(FilterId::MaxDepth)->text() == "450.0" && enable->isChecked(); }))
            << edit(FilterId::MaxDepth)->text().toStdString() << " " << enable->isChecked();
        qv->Tabs().setCurrentIndex(0);
        console.hide();
    }
    platform::SetMessageBoxes(nullptr);
}
