/*
 * Runs the three sonar pages, which share one base class and differ in their traits, by clicking
 * controls by id and comparing read-outs, recorded commands and stored fields. A page takes its
 * start values from the settings when it is built, so a test writes the record first and calls
 * Make afterwards. Arrow and ping clicks change only the page; the update button sends the values
 * and stores them, the accept button sends the ping period, and a page also stores its fields when
 * it is destroyed. Pings fed to a page alter only its "in force" texts.
 */
#include "control/EdgeTechPage.h"
#include "intake/RecordIntake.h"

#include "controls/ColourStatic.h"
#include "controls/ShadeButton.h"
#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"
#include "platform/ColourRef.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/RecordedLink.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{
// Only selects the page in Make. The values are not the device kinds: Hf is 0 here while its page
// has kind 2, and Sbp is 2 while its page has kind 0.
enum Which
{
    Hf,
    Lf,
    Sbp
};

// The link comes first because the members after it are taken from it, and members are initialised
// in the order they are declared.
class EdgeTechPageTest : public ::testing::Test
{
protected:
    CRecordedLink link;
    CSettings& config = link.config;
    CFakeMarlClient* client = link.client;
    CControllerSession* session = &link.session;
    CDisplayManager displays;

    void SetUp() override
    {
        platform::SetMessageBoxes(&link.boxes);
        ASSERT_TRUE(link.Connect());
        config.Store().Save();
        // Only display 2 gets a window, as it is the one whose caption the sub-bottom page writes;
        // for the other indices the factory returns null.
        displays.SetWindowFactory([](int i) { return i == 2 ? new CDisplayWindow(2) : nullptr; });
        displays.CreateDisplays();
    }
    void TearDown() override
    {
        // Pages are locals of the test bodies and so are gone by now. That matters for the
        // sub-bottom page, which was given a pointer to the displays.
        displays.DestroyDisplays();
        platform::SetMessageBoxes(nullptr);
    }

    // The caller owns the page. Only the sub-bottom page gets the displays, since it alone writes
    // a caption.
    std::unique_ptr<CEdgeTechPage> Make(Which which)
    {
        switch (which)
        {
        case Hf:
            return std::make_unique<CSidescanHfPage>(config.SidescanHf(), session);
        case Lf:
            return std::make_unique<CSidescanLfPage>(config.SidescanLf(), session);
        default:
            return std::make_unique<CSubBottomPage>(config.SubBottom(), session, &displays);
        }
    }
    static void Click(CEdgeTechPage& page, int id, Qt::KeyboardModifiers mods = {})
    {
        QWidget* w = page.Control(id);
        // Stops before a null widget is clicked, but returns from this helper only; the test
        // itself runs on.
        ASSERT_TRUE(w) << id;
        QTest::mouseClick(w, Qt::LeftButton, mods);
    }
    // Tries the widget types that can show a value, one after the other. A missing control yields
    // a text with its id, so the comparison fails with a readable message instead of a crash.
    static QString Text(CEdgeTechPage& page, int id)
    {
        if (auto* s = qobject_cast<CColourStatic*>(page.Control(id)))
            return s->text();
        if (auto* b = qobject_cast<QPushButton*>(page.Control(id)))
            return b->text();
        if (auto* e = qobject_cast<QLineEdit*>(page.Control(id)))
            return e->text();
        return QStringLiteral("<no control %1>").arg(id);
    }
    static QComboBox* Files(CEdgeTechPage& page)
    {
        return qobject_cast<QComboBox*>(page.Control(EdgeTechId::PulseFiles));
    }
    QString Caption() const { return displays.Display(2)->windowTitle(); }
};
} // namespace

TEST_F(EdgeTechPageTest, EachPageHasItsControlsAndStartsFromItsSettingsFields)
{
    ConfigRecord& r = config.Store().Record();
    // The range and gain fields hold an index into the page's table of steps, not the value: range
    // 3 shows 150 and gain 11 shows 2048. The power fields hold the percentage itself.
    r.hfRangeIndex = 3;
    r.hfPowerIndex = 40;
    r.lfRangeIndex = 6;
    r.lfPowerIndex = 100;
    r.sbpGainIndex = 11;
    r.sbpPowerIndex = 7;
    r.sbpPingPeriod = 250.0f;
    config.Store().Save();

    struct Case
    {
        Which which;
        int kind;
        const char* first;
        const char* power;
        std::vector<int> ids;
    } cases[] = {
        {Hf, 2, "150", "40%", {1103, 1090, 1091, 1105, 1101, 1102, 1096, 1113, 1077, 1}},
        {Lf, 1, "400", "100%", {1082, 1108, 1002, 1107, 1109, 1110, 1092, 1112, 1077, 1}},
        {Sbp, 0, "2048", "7%", {1085, 1011, 1012, 1084, 1009, 1010, 1097, 1114, 1077, 1083, 1001, 1}},
    };
    for (const Case& c : cases)
    {
        auto page = Make(c.which);
        for (int id : c.ids)
            EXPECT_TRUE(page->Control(id)) << c.kind << " id " << id;
        EXPECT_EQ(page->Device(), c.kind);
        EXPECT_EQ(Text(*page, page->Traits().first.readout), c.first);
        EXPECT_EQ(Text(*page, page->Traits().power.readout), c.power);
        // The ping state is not among the fields set above; each page starts enabled.
        EXPECT_EQ(Text(*page, page->Traits().ping), "ENABLED");
        EXPECT_EQ(page->PingState(), 1);
        // This control exists on all three pages but cannot be used.
        EXPECT_FALSE(page->Control(EdgeTechId::Hidden)->isEnabled());
        // Control returns null for an id the page does not have, and only the sub-bottom page has
        // a period field.
        EXPECT_EQ(page->Control(EdgeTechId::Period) != nullptr, c.which == Sbp);
    }
    // The temporary page lives until the end of the statement, long enough for its text to be
    // read. The period is shown without decimals.
    EXPECT_EQ(Text(*Make(Sbp), EdgeTechId::Period), "250");
}

namespace
{
// The sample interval plcsim's side-scans ping with for a range: a window of 2000 samples reaching
// 1.5 m past it.
uint32_t IntervalFor(double range)
{
    // The factor 2 is for the way out and back. A range of 50 gives 2 * 51.5 / 1500 / 2000 s,
    // which is 34333 ns, and 75 gives 51000 ns.
    return uint32_t(std::lround(2.0 * (range + 1.5) / 1500.0 / 2000.0 * 1e9));
}

// Both sides get the same samples and interval. Sonar 0 is the high-frequency one and 1 the
// low-frequency one.
SideScanLine SideScan(int sonar, uint32_t samples, uint32_t intervalNs, double seconds = 10.0)
{
    SideScanLine line;
    line.sonar = sonar;
    line.ping.portSamples = line.ping.starboardSamples = samples;
    line.ping.portIntervalNs = line.ping.starboardIntervalNs = intervalNs;
    // The range is worked out by the intake's own function from the same interval and sample
    // count, so the pages see the figure the intake would give them.
    line.ping.rangeMetres = CRecordIntake::ReadOutRange(intervalNs, intervalNs, samples, samples);
    line.ping.time.seconds = float(seconds);
    return line;
}

// Splits the time into minutes and seconds: 200 becomes 3 minutes and 20 seconds. Minutes are kept
// in eight bits and no hour is set, so the argument has to stay below 256 minutes.
SubBottomLine SubBottom(double seconds)
{
    SubBottomLine line;
    line.time.minutes = uint8_t(seconds / 60.0);
    line.time.seconds = float(std::fmod(seconds, 60.0));
    return line;
}
} // namespace

TEST_F(EdgeTechPageTest, BesideTheReadOutsThePagesShowWhatThePingsSayIsInForce)
{
    const QString none = QString::fromUtf8(CEdgeTechPage::NotKnown);
    auto hf = Make(Hf), lf = Make(Lf), sbp = Make(Sbp);
    for (CEdgeTechPage* page : {hf.get(), lf.get(), sbp.get()})
    {
        EXPECT_EQ(Text(*page, EdgeTechId::InForceFirst), none) << "until a ping has come";
        EXPECT_EQ(Text(*page, EdgeTechId::InForcePower), none);
    }
    EXPECT_EQ(Text(*sbp, EdgeTechId::InForcePeriod), none);

    // The sonars run at 50 and 75 m while the pages hold the stored 25 m: both show.
    for (CEdgeTechPage* page : {hf.get(), lf.get(), sbp.get()})
    {
        page->OnSideScan(SideScan(0, 2000, IntervalFor(50)));
        page->OnSideScan(SideScan(1, 2000, IntervalFor(75)));
        page->OnSubBottom(SubBottom(10.0));
        // One ping alone gives no period; it comes from the distance between two, here 10.25 -
        // 10.0 s, shown as 250 ms.
        page->OnSubBottom(SubBottom(10.25));
    }
    EXPECT_EQ(Text(*hf, EdgeTechId::InForceFirst), "50 m");
    EXPECT_EQ(Text(*lf, EdgeTechId::InForceFirst), "75 m");
    EXPECT_EQ(Text(*hf, hf->Traits().first.readout), "25") << "what UPDATE would send stays";
    EXPECT_EQ(Text(*sbp, EdgeTechId::InForcePeriod), "250 ms");
    // No ping carries the power, nor the sub-bottom profiler's gain.
    for (CEdgeTechPage* page : {hf.get(), lf.get(), sbp.get()})
        EXPECT_EQ(Text(*page, EdgeTechId::InForcePower), none);
    EXPECT_EQ(Text(*sbp, EdgeTechId::InForceFirst), none);
    EXPECT_TRUE(client->calls.isEmpty()) << "pings send nothing";

    // Pictures are saved only if this variable names a directory; no check depends on them.
    const QString shots = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        for (auto [page, name] : {std::pair{hf.get(), "sonar-page-sss-hf-in-force.png"},
                                  std::pair{sbp.get(), "sonar-page-sbp-in-force.png"}})
        {
            page->resize(800, 330);
            page->show();
            // Runs the event loop for a moment so that the page is laid out and painted before it
            // is grabbed.
            QTest::qWait(50);
            page->grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
            page->hide();
        }

    // A ping that does not say its window, a gap too long to be a period.
    hf->OnSideScan(SideScan(0, 2000, 0));
    EXPECT_EQ(Text(*hf, EdgeTechId::InForceFirst), none);
    // The previous ping was at 10.25 s, so the gap is 189.75 s.
    sbp->OnSubBottom(SubBottom(200.0));
    EXPECT_EQ(Text(*sbp, EdgeTechId::InForcePeriod), none);

    // Pings that stop: after the quiet time nothing is known to hold.
    lf->OnSideScan(SideScan(1, 2000, IntervalFor(75)));
    EXPECT_TRUE(lf->WatchingPings());
    // Called directly, so the test need not wait for the quiet time to pass.
    lf->PingsStopped();
    EXPECT_EQ(Text(*lf, EdgeTechId::InForceFirst), none);
    EXPECT_FALSE(lf->WatchingPings());
}

TEST_F(EdgeTechPageTest, SettingsFieldsOutsideTheTablesAreBroughtToTheirEnds)
{
    ConfigRecord& r = config.Store().Record();
    // Read as a signed number this would be -1 and end at the lowest step; it has to be brought to
    // the highest, index 6.
    r.hfRangeIndex = 0xFFFFFFFFu;
    r.hfPowerIndex = 1000;
    // One past the last gain index, 11, so the nearest value outside the table.
    r.sbpGainIndex = 12;
    // As a signed number this is the smallest integer, yet the power has to come out as 100 and
    // not 0.
    r.sbpPowerIndex = 0x80000000u;
    // Every ordered comparison with NaN is false, so a plain check against the lower and upper
    // limit would let it through; the page has to turn it into 0.
    r.sbpPingPeriod = std::numeric_limits<float>::quiet_NaN();
    config.Store().Save();

    auto hf = Make(Hf);
    EXPECT_EQ(hf->StepIndex(), 6);
    EXPECT_EQ(Text(*hf, 1103), "400");
    EXPECT_EQ(Text(*hf, 1105), "100%");
    auto sbp = Make(Sbp);
    EXPECT_EQ(sbp->StepValue(), 2048);
    EXPECT_EQ(sbp->Power(), 100);
    EXPECT_EQ(sbp->PingPeriod(), 0.0f);
    EXPECT_EQ(Text(*sbp, EdgeTechId::Period), "0");

    // The reference still points at the store's record, so the field can be changed again for the
    // next page.
    r.sbpPingPeriod = -5.0f;
    config.Store().Save();
    EXPECT_EQ(Make(Sbp)->PingPeriod(), 0.0f);
    // Far above what six digits can show; the page brings it to 999999, the largest number the
    // field can hold.
    r.sbpPingPeriod = 1e30f;
    config.Store().Save();
    EXPECT_EQ(Text(*Make(Sbp), EdgeTechId::Period), "999999");
}

// The table covers both ends of each setting and the places where Ctrl is cut back. A step of ten
// is taken only if it fits as a whole: 90 goes to 100, but 95 goes to 96, as 105 would be too
// much; downwards 10 goes to 0, but 5 only to 4.
TEST_F(EdgeTechPageTest, ArrowsStopAtBothEndsAndCtrlStepsPowerByTenOnlyWithinItsRange)
{
    struct Case
    {
        Which which;
        bool power; // else the first setting
        int start;  // index or percent
        bool up;
        bool ctrl;
        int expected;
    } cases[] = {
        {Hf, false, 6, true, false, 6},  // range up from 400 m does nothing
        {Hf, false, 0, false, false, 0}, // range down from 25 m does nothing
        {Lf, false, 2, true, true, 3},   // Ctrl does not speed up the range
        {Sbp, false, 10, true, false, 11},  {Sbp, false, 11, true, false, 11}, // gain up stops at 2048
        {Hf, true, 95, true, true, 96},     {Hf, true, 90, true, true, 100},
        {Lf, true, 5, false, true, 4},      {Lf, true, 10, false, true, 0},
        {Sbp, true, 100, true, false, 100}, {Sbp, true, 0, false, false, 0},
        {Hf, true, 50, true, false, 51},    {Hf, true, 50, false, true, 40},
    };
    for (const Case& c : cases)
    {
        // The start value goes in through the settings, and a new page per case reads it, so no
        // case depends on the clicks of the one before.
        ConfigRecord& r = config.Store().Record();
        const uint32_t start = uint32_t(c.start);
        if (c.which == Hf && c.power)
            r.hfPowerIndex = start;
        else if (c.which == Hf)
            r.hfRangeIndex = start;
        else if (c.which == Lf && c.power)
            r.lfPowerIndex = start;
        else if (c.which == Lf)
            r.lfRangeIndex = start;
        else if (c.power)
            r.sbpPowerIndex = start;
        else
            r.sbpGainIndex = start;
        config.Store().Save();
        auto page = Make(c.which);
        const EdgeTechPageTraits& t = page->Traits();
        // The button ids come from the page's traits, so one table serves all three pages.
        const int button = c.power ? (c.up ? t.power.up : t.power.down) : (c.up ? t.first.up : t.first.down);
        Click(*page, button, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        const int got = c.power ? page->Power() : page->StepIndex();
        EXPECT_EQ(got, c.expected) << "kind " << t.kind << " start " << c.start << (c.up ? " up" : " down")
                                   << (c.ctrl ? " ctrl" : "");
        // A power is shown as the number with a percent sign, while a range or gain index is
        // looked up in the steps: index 11 of the gain reads 2048.
        const QString shown =
            c.power ? QStringLiteral("%1%").arg(c.expected) : QString::number(t.steps[size_t(c.expected)]);
        EXPECT_EQ(Text(*page, c.power ? t.power.readout : t.first.readout), shown);
        // Arrows only prepare a value; nothing reaches the sonar before the update button is
        // clicked.
        EXPECT_TRUE(client->calls.isEmpty()) << client->calls.join(' ').toStdString();
    }
}

TEST_F(EdgeTechPageTest, AKeyboardPressOnAnArrowStepsOnceAndADoubleClickStepsTwice)
{
    auto page = Make(Hf);
    QWidget* up = page->Control(1101);
    up->setFocus();
    QTest::keyClick(up, Qt::Key_Space);
    EXPECT_EQ(page->Power(), 1);
    // Ctrl counts for the keyboard as it does for the mouse: 1 plus ten gives 11.
    QTest::keyClick(up, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(page->Power(), 11);
    // Each click of a double click is a click of its own: press, release, double click, release.
    QWidget* rangeUp = page->Control(1090);
    QTest::mouseClick(rangeUp, Qt::LeftButton);
    QTest::mouseDClick(rangeUp, Qt::LeftButton);
    QTest::mouseRelease(rangeUp, Qt::LeftButton);
    // The range starts at step 0, so an index of 2 means that neither click was lost.
    EXPECT_EQ(page->StepIndex(), 2);
}

TEST_F(EdgeTechPageTest, SideScanUpdateSendsPingRangePowerAndTheChosenPulseThenSavesTheFields)
{
    auto page = Make(Hf);
    // Before a run list the page addresses its kind.
    Click(*page, 1113);
    // No device number is known yet, so the commands carry the kind, 2. The start values are sent
    // as they stand: pinging on, 25 m and no power.
    EXPECT_EQ(client->calls, QStringList({"PingEnable(2,1)", "SetRange(2,25)", "TxPower(2,0)"}));

    page->AttachDevice(11002);
    // Attaching asks the sonar for its pulse files; the names then come in through AddPulseFile,
    // which the test calls itself.
    EXPECT_EQ(client->calls.last(), "GetPulseFiles(11002)");
    page->AddPulseFile("HF_540kHz_FM_2ms.spf");
    page->AddPulseFile("HF_540kHz_CW_20us.spf");
    client->calls.clear();
    // Nothing chosen yet: no SetPulse.
    Click(*page, 1113);
    EXPECT_EQ(client->Count("SetPulse"), 0);

    Click(*page, 1090);
    Click(*page, 1090);
    // Power goes from 0 to 10 with Ctrl and to 11 with the plain click that follows.
    Click(*page, 1101, Qt::ControlModifier);
    Click(*page, 1101);
    Click(*page, 1096); // "DISABLED"
    EXPECT_EQ(Text(*page, 1096), "DISABLED");
    // The list is sorted, so index 1 is the FM file although it was added first: "CW" comes before
    // "FM".
    Files(*page)->setCurrentIndex(1);
    client->calls.clear();
    Click(*page, 1113);
    // The order is fixed: ping state, range, power, then pulse. The range goes out in metres, 75,
    // while the settings keep its index, 2.
    EXPECT_EQ(client->calls, QStringList({"PingEnable(11002,0)", "SetRange(11002,75)", "TxPower(11002,11)",
                                          "SetPulse(11002,HF_540kHz_FM_2ms.spf)"}));

    // The fields reached the file.
    CDryEndConfig other;
    // The file is read back through a second configuration object, so the pending changes have to
    // be written out first.
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().hfRangeIndex), 2u);
    EXPECT_EQ(testenv::Copy(other.Record().hfPowerIndex), 11u);

    // Without a link nothing is sent, the fields are still saved.
    ASSERT_TRUE(session->Disconnect());
    client->calls.clear();
    // One step down from index 2, so the value saved without a link differs from the one saved
    // before it.
    Click(*page, 1091);
    Click(*page, 1113);
    EXPECT_TRUE(client->calls.isEmpty());
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().hfRangeIndex), 1u);
}

TEST_F(EdgeTechPageTest, ThePingButtonTogglesItsCaptionAndFace)
{
    auto page = Make(Lf);
    auto* ping = qobject_cast<CShadeButton*>(page->Control(1092));
    ASSERT_TRUE(ping);
    // One entry of the face's palette stands for the tint. It is read again after the click,
    // because the button gets other images with its state.
    const uint32_t enabledFace = ping->Images().normal.PaletteEntry(128);
    Click(*page, 1092);
    EXPECT_EQ(page->PingState(), 0);
    EXPECT_EQ(ping->text(), "DISABLED");
    const uint32_t disabledFace = ping->Images().normal.PaletteEntry(128);
    // Tinted towards green when enabled, towards dark red when not.
    EXPECT_GT(colour::Green(enabledFace), colour::Red(enabledFace));
    EXPECT_GT(colour::Red(disabledFace), colour::Green(disabledFace));
    Click(*page, 1092);
    EXPECT_EQ(ping->text(), "ENABLED");
    EXPECT_EQ(page->PingState(), 1);
    // Toggling sends nothing; the new state goes out with the next update.
    EXPECT_TRUE(client->calls.isEmpty());
}

TEST_F(EdgeTechPageTest, SbpUpdateSendsPingGainPowerPulseAndWritesTheWaterfallCaption)
{
    auto page = Make(Sbp);
    page->AttachDevice(11000);
    page->AddPulseFile("SB_2-16kHz_FM_20ms.spf");
    Files(*page)->setCurrentIndex(0);
    // Four steps up from index 0 reach index 4, which stands for a gain of 16; the store below
    // holds 4, not 16.
    for (int i = 0; i < 4; ++i)
        Click(*page, 1011); // gain 16
    for (int i = 0; i < 5; ++i)
        Click(*page, 1009, Qt::ControlModifier); // power 50
    qobject_cast<QLineEdit*>(page->Control(EdgeTechId::Period))->setText("250");
    // Typing alone does not change the period in force; accepting does, and that is the value the
    // caption shows.
    Click(*page, EdgeTechId::Accept);
    // Drops the SetDuration that accepting sent, so the list below shows that an update does not
    // send the period again.
    client->calls.clear();
    Click(*page, 1114);
    EXPECT_EQ(client->calls, QStringList({"PingEnable(11000,1)", "RxGain(11000,16)", "TxPower(11000,50)",
                                          "SetPulse(11000,SB_2-16kHz_FM_20ms.spf)"}));
    EXPECT_EQ(Caption(), "Sub Bottom Profiler      Power = 50, Gain = 16, Ping Period = 250 ms");
    CDryEndConfig other;
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().sbpGainIndex), 4u);
    EXPECT_EQ(testenv::Copy(other.Record().sbpPowerIndex), 50u);
    EXPECT_EQ(testenv::Copy(other.Record().sbpPingPeriod), 250.0f);
}

TEST_F(EdgeTechPageTest, AcceptTakesThePeriodAndAnEmptyOrZeroPeriodBecomesOne)
{
    auto page = Make(Sbp);
    page->AttachDevice(11000);
    auto* edit = qobject_cast<QLineEdit*>(page->Control(EdgeTechId::Period));
    ASSERT_TRUE(edit);
    // The order matters for the end of the test: the last case leaves 999999 as the period in
    // force, and the checks after the loop rely on it.
    struct Case
    {
        const char* typed;
        const char* sent;
        const char* shown;
        float period;
    } cases[] = {{"", "SetDuration(11000,1)", "1", 1.0f},
                 {"0", "SetDuration(11000,1)", "1", 1.0f},
                 {"400", "SetDuration(11000,400)", "400", 400.0f},
                 {"999999", "SetDuration(11000,999999)", "999999", 999999.0f}};
    for (const Case& c : cases)
    {
        client->calls.clear();
        edit->setText(c.typed);
        Click(*page, EdgeTechId::Accept);
        EXPECT_EQ(client->calls, QStringList{c.sent}) << c.typed;
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(page->PingPeriod(), c.period);
        // Accepting rewrites the waterfall's caption at once, without an update.
        EXPECT_TRUE(Caption().endsWith(QStringLiteral("Ping Period = %1 ms").arg(c.shown)))
            << Caption().toStdString();
    }
    // Six characters limit what can be typed to 999999, the same limit the stored period is
    // brought to.
    EXPECT_EQ(edit->maxLength(), 6);
    // A period typed but not accepted gives way to the one in force at the next arrow click.
    edit->setText("77");
    Click(*page, 1012);
    EXPECT_EQ(edit->text(), "999999");
    // The calls were cleared at the start of the last pass, so this one is the accepted 999999;
    // the arrow click sent neither 77 nor the old period again.
    EXPECT_EQ(client->Count("SetDuration"), 1);
}

TEST_F(EdgeTechPageTest, ThePulseListIsSortedNeverEmptiedAndKeepsTheOperatorsChoice)
{
    auto page = Make(Hf);
    const QStringList first{"HF_540kHz_FM_2ms.spf", "hf_100.spf", "HF_540kHz_CW_20us.spf"};
    for (const QString& n : first)
        page->AddPulseFile(n);
    // Sorting ignores case. By character code "hf_100.spf" would come last, since capitals sort
    // before small letters; here it comes first because 1 is less than 5.
    EXPECT_EQ(page->PulseFiles(),
              QStringList({"hf_100.spf", "HF_540kHz_CW_20us.spf", "HF_540kHz_FM_2ms.spf"}));
    // Adding names chooses none of them; an update sends no pulse until the operator has picked
    // one.
    EXPECT_EQ(Files(*page)->currentIndex(), -1);

    Files(*page)->setCurrentIndex(2);
    // A reconnect brings the list again: each name shows twice, the choice stays on its name.
    for (const QString& n : first)
        page->AddPulseFile(n);
    EXPECT_EQ(page->PulseFiles().size(), 6);
    EXPECT_EQ(page->PulseFiles().count("hf_100.spf"), 2);
    // The second set of names moves the chosen one to another index, so the check is on the name
    // kept with the entry and not on its position.
    EXPECT_EQ(Files(*page)->currentData().toString(), "HF_540kHz_FM_2ms.spf");
    const QStringList sorted = page->PulseFiles();
    // Equal neighbours are allowed, as each name is now in the list twice.
    for (int i = 1; i < sorted.size(); ++i)
        EXPECT_LE(QString::compare(sorted[i - 1], sorted[i], Qt::CaseInsensitive), 0);
}

TEST_F(EdgeTechPageTest, HugeAndStrangePulseNamesAreListedWithoutHarm)
{
    auto page = Make(Lf);
    page->AttachDevice(11001);
    // Taken before the first name is added, so that the long name below can be shown not to widen
    // the page.
    const int widthBefore = page->sizeHint().width();
    const QString longName = QString(4096, QChar('x')) + ".spf";
    page->AddPulseFile(longName);
    const QString controls = QStringLiteral("a\tb\x01\nc.spf");
    page->AddPulseFile(controls);
    // The remainder makes each of 1500 names come twice, from n0000.spf to n1499.spf; with the two
    // names above that is 3002 entries.
    for (int i = 0; i < 3000; ++i)
        page->AddPulseFile(QStringLiteral("n%1.spf").arg(i % 1500, 4, 10, QChar('0')));
    EXPECT_EQ(Files(*page)->count(), 3002);
    // The page keeps its size, the list shows no control character, the command gets the name whole.
    EXPECT_EQ(page->sizeHint().width(), widthBefore);
    // PulseFiles gives the names as they came, control characters included, and its index is also
    // the index in the box.
    const int at = page->PulseFiles().indexOf(controls);
    ASSERT_GE(at, 0);
    for (QChar ch : Files(*page)->itemText(at))
        EXPECT_NE(ch.category(), QChar::Other_Control);
    Files(*page)->setCurrentIndex(at);
    client->calls.clear();
    Click(*page, 1112);
    // The name is sent as it was received; the cleaned text is only for display, and sending that
    // would ask the sonar for a file it does not have.
    EXPECT_EQ(client->calls.last(), "SetPulse(11001," + controls + ")");
    EXPECT_EQ(page->PulseFiles().first(), "a\tb\x01\nc.spf");
    // The names start with a, n and x, so the odd one is first and the long one last, whatever
    // order they were added in.
    EXPECT_EQ(page->PulseFiles().last(), longName);
}

TEST_F(EdgeTechPageTest, ThePageStoresItsFieldsWhenItGoes)
{
    {
        auto page = Make(Lf);
        Click(*page, 1108);
        Click(*page, 1109);
    }
    CDryEndConfig other;
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().lfRangeIndex), 1u);
    EXPECT_EQ(testenv::Copy(other.Record().lfPowerIndex), 1u);
}
