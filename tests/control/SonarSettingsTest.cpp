// The "QV System" page: the host, the transceiver page and the filter page against a recording client.
#include "control/FilterPage.h"
#include "control/SonarSettingsHost.h"
#include "control/TransceiverPage.h"

#include "controls/ShadeButton.h"
#include "platform/AppMessage.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "sonar/SonarDescription.h"
#include "support/RecordedLink.h"
#include "support/TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

namespace
{
// Drives the transceiver and filter pages through their host and checks what the widgets show,
// what is stored and which commands reach a recording client. A description is loaded as XML and
// announced by a posted message, which scales the bars and enables the controls. Values then
// arrive through the host's Show calls, by scrolling or by typing, and go out when the page's
// UPDATE button is clicked. The fixture's client and message boxes keep everything they record, so
// a test clears them before the step it measures. Stored values are checked by flushing the
// settings and loading them into a second configuration object.
constexpr int Sonar = 11003;

// The description the PLC simulator sends, with its limits replaced where a test asks.
std::string Description(const std::string& range = R"(<Range min="5" max="500" unit="m"/>)",
                        const std::string& power = R"(<Power min="170" max="220" unit="dB"/>)",
                        const std::string& pulse = R"(<TxPulseLength min="3e-05" max="0.0003" unit="s"/>)",
                        const std::string& gain = R"(<Gain min="0" max="80" unit="dB"/>)",
                        const std::string& rate = R"(<PingRate min="1" max="50" unit="p/s"/>)")
{
    // Each argument stands for one whole element, so a test can pass an empty string to leave the
    // element out, or an element without its max to leave out a single limit. The rest of the
    // description is the same for each test.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sonar version=\"2.1\">\n"
           "<Name deviceid=\"11003\" enumerator=\"0\">Kestro QV</Name>\n" +
           range + "\n" + gain + "\n" + power + "\n" + pulse + "\n" + rate +
           "\n<SampleRate rate=\"34482.8\" unit=\"Hz\"/>\n<SonarType type=\"3\"/>\n"
           "<RxBeamSpacing uniform=\"yes\" angles=\"0.00821330\" beams=\"256\"/>\n</Sonar>\n";
}

// Fixture for a connected session and a host that has neither a sonar attached nor a description
// loaded. Tests that need device 11003 in the commands call AttachSonar themselves, and tests that
// need scales call Load.
class SonarSettingsTest : public ::testing::Test
{
protected:
    // Stays the first member: the references and pointers below are initialised from it, and
    // members are initialised in the order of their declaration.
    CRecordedLink link;
    CSettings& config = link.config;
    CScriptedMessageBox& boxes = link.boxes;
    CFakeMarlClient* client = link.client;
    CControllerSession* session = &link.session;
    CSonarDescription description;
    // Declared after the link and the description, which it is given pointers to, so it is
    // destroyed before them even if TearDown has not reset it.
    std::unique_ptr<CSonarSettingsHost> host;

    // Connects before the host is built, so the host starts on a live session. The client's call
    // list is still empty afterwards: the attach test compares the whole list without clearing it
    // first.
    void SetUp() override
    {
        platform::SetMessageBoxes(&boxes);
        // A failure here skips the test body but still runs TearDown, which copes with a host that
        // was not yet made.
        ASSERT_TRUE(link.Connect());
        config.Store().Save();
        host = std::make_unique<CSonarSettingsHost>(config.Transceiver(), config.Filters(), session,
                                                    &description);
    }
    void TearDown() override
    {
        // The host goes while the scripted boxes are still installed. Only then is the global
        // pointer cleared, since the boxes end with the fixture and must not be left behind for
        // the next test.
        host.reset();
        platform::SetMessageBoxes(nullptr);
    }

    // The configuration record has been loaded: the dispatcher's 0x800E reaches the host.
    void Load(const std::string& text)
    {
        // A failed load returns from this helper only, and the calling test runs on, so its later
        // expectations fail as well.
        ASSERT_TRUE(description.LoadText(text.c_str()));
        PostAppMessage(host.get(), AppMsg::SonarDescriptionLoaded);
        // Delivers the posted message at once, without an event loop. When Load returns the pages
        // have their new scales, and a test can check the bars on its next line.
        QCoreApplication::sendPostedEvents(host.get());
    }
    CTransceiverPage& Page() { return host->Transceiver(); }
    CFilterPage& Filters() { return host->Filters(); }
    QScrollBar* Bar(int id) { return Page().Bar(id); }
    // The cast is not checked, so the id must be that of a label. The same holds for Edit, whose
    // id must be that of a line edit.
    QString Text(int id) { return qobject_cast<QLabel*>(Page().Control(id))->text(); }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(Filters().Control(id)); }
    std::pair<int, int> Ends(int id) { return {Bar(id)->minimum(), Bar(id)->maximum()}; }
    // Pairs an edit's control id with the limit the page keeps for it. Any id not listed counts as
    // the maximum depth. The passing cases, which carry the id 0, leave their loop before they get
    // here.
    static CFilterPage::Limit LimitOf(int edit)
    {
        switch (edit)
        {
        case FilterId::MinRange:
            return CFilterPage::MinRange;
        case FilterId::MaxRange:
            return CFilterPage::MaxRange;
        case FilterId::MinDepth:
            return CFilterPage::MinDepth;
        default:
            return CFilterPage::MaxDepth;
        }
    }
};
} // namespace

// A bar position is an index into a table of steps: 0 is 5 m, 1 is 7.5 m, 10 is 75 m, 11 is 100 m,
// 20 is 500 m and 40 is 15000 m. So 8 to 99 m gives positions 1 to 10. Limits that are not numbers
// are expected at position 40, as are those far beyond the last step.
TEST(TransceiverScales, TheRangeBarSpansTheStepsWithinTheDescriptionsLimits)
{
    struct Case
    {
        double min, max;
        int lo, hi;
    } cases[] = {
        {5, 500, 0, 20},   // 5 m to 500 m
        {1, 500, 0, 20},   // a minimum below the first step still starts at 5 m
        {5, 20000, 0, 40}, // a maximum above 15000 m ends at 15000 m
        {7.5, 100, 1, 11}, // limits on steps
        {8, 99, 1, 10},    // limits between steps: the step at or below each
        {0, 0, 0, 0},      // no limits: one place
        {-10, -5, 0, 0},   // negative
        {500, 5, 20, 20},  // reversed: one place, never an end below the other
        {1e300, 1e300, 40, 40}, {std::nan(""), std::nan(""), 40, 40},
    };
    for (const Case& c : cases)
    {
        const BarRange r = RangeBarEnds(c.min, c.max);
        EXPECT_EQ(r.lo, c.lo) << c.min << ".." << c.max;
        EXPECT_EQ(r.hi, c.hi) << c.min << ".." << c.max;
    }
}

// A line step is plain arithmetic and may pass an end: 35 up by ten gives 25. A page step with the
// same numbers stops at 30. The two thumb codes return the thumb's position as it is, and
// EndScroll ignores the thumb and keeps the current position.
TEST(TransceiverScales, ScrollCodesMoveByTheTableOfRules)
{
    // The range does not start at 0, so a rule that used 0 in place of the minimum would show up
    // in the Top and PageUp cases.
    const BarRange r{30, 300};
    struct Case
    {
        ScrollCode code;
        int p, step, thumb, expected;
    } cases[] = {
        {ScrollCode::LineUp, 31, 1, 0, 30},          {ScrollCode::LineUp, 30, 1, 0, 30},
        {ScrollCode::LineDown, 299, 1, 0, 300},      {ScrollCode::LineDown, 300, 1, 0, 300},
        {ScrollCode::LineDown, 295, 10, 0, 305}, // a step of ten passes the end; the page brings it back
        {ScrollCode::LineUp, 35, 10, 0, 25},         {ScrollCode::PageUp, 35, 10, 0, 30},
        {ScrollCode::PageDown, 295, 10, 0, 300},     {ScrollCode::ThumbTrack, 100, 1, 177, 177},
        {ScrollCode::ThumbPosition, 100, 1, 42, 42}, {ScrollCode::Top, 100, 1, 0, 30},
        {ScrollCode::Bottom, 100, 1, 0, 300},        {ScrollCode::EndScroll, 100, 1, 7, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(c.code, c.p, r, c.step, c.thumb), c.expected)
            << int(c.code) << " from " << c.p;
}

TEST_F(SonarSettingsTest, BeforeADescriptionEverythingIsDisabledAndTheReadOutsKeepTheirFirstTexts)
{
    // Nothing is loaded in this test, so the controls are seen as the host's constructor leaves
    // them.
    for (int id :
         {TransceiverId::RangeBar, TransceiverId::PowerBar, TransceiverId::RateBar, TransceiverId::PulseBar,
          TransceiverId::GainBar, TransceiverId::Ping, TransceiverId::Update})
        EXPECT_FALSE(Page().Control(id)->isEnabled()) << id;
    for (int id : {FilterId::Enable, FilterId::MinRange, FilterId::MaxRange, FilterId::MinDepth,
                   FilterId::MaxDepth, FilterId::Update})
        EXPECT_FALSE(Filters().Control(id)->isEnabled()) << id;
    // These are fixed starting texts, not formatted values: "0m" has no space and the gain has no
    // unit, while a shown value reads like "7 m" or "34 dB".
    EXPECT_EQ(Text(TransceiverId::RangeText), "0m");
    EXPECT_EQ(Text(TransceiverId::PowerText), "0 dB");
    EXPECT_EQ(Text(TransceiverId::RateText), "0 p/s");
    EXPECT_EQ(Text(TransceiverId::PulseText), "0 ms");
    EXPECT_EQ(Text(TransceiverId::GainText), "0");
    EXPECT_EQ(host->Tabs().count(), 2);
    EXPECT_EQ(host->Tabs().tabText(0), "Sonar Settings I");
    EXPECT_EQ(host->Tabs().tabText(1), "Sonar Settings II");
    EXPECT_EQ(host->Tabs().Current(), 0);
    EXPECT_EQ(qobject_cast<QPushButton*>(Page().Control(TransceiverId::Ping))->text(), "ENABLED");
    EXPECT_TRUE(Page().PingChecked());
    // After a restart the gain and the power are 0 whatever the settings file holds.
    EXPECT_EQ(Page().Gain(), 0.0f);
    EXPECT_EQ(Page().Power(), 0.0);
    // The range does start with a value, although its read-out still says "0m" and the bar has no
    // scale yet.
    EXPECT_EQ(Page().Range(), 100.0f);
}

// The order is part of the check, as string lists compare element by element: the three
// subscriptions have to be out before the first query.
TEST_F(SonarSettingsTest, AttachSubscribesTheSonarsRecordsThenQueriesItsCapabilitiesParametersAndSettings)
{
    host->AttachSonar(Sonar);
    EXPECT_EQ(client->calls, QStringList({"Subscribe(11003,7001)", "Subscribe(11003,7500)",
                                          "Subscribe(11003,7503)", "QueryCapabilities(11003)",
                                          "QueryParameters(11003)", "QueryRemoteSettings(11003)"}));
    EXPECT_EQ(Page().Device(), Sonar);
    EXPECT_EQ(Filters().Device(), Sonar);
    // 1 is the result of an attach whose calls all succeeded; after a failure the same method
    // gives the link's error code.
    EXPECT_EQ(host->AttachResult(), 1);

    client->calls.clear();
    // With the capabilities query refused, the attach stops there: the parameters and the settings
    // are not asked for, the client's last error becomes the result, and the operator gets no
    // message box.
    client->capabilitiesResult = false;
    client->lastError = MARL_LINK_LOST;
    host->AttachSonar(Sonar);
    EXPECT_EQ(client->Names(), QStringList({"Subscribe", "Subscribe", "Subscribe", "QueryCapabilities"}));
    EXPECT_EQ(host->AttachResult(), int(MARL_LINK_LOST));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SonarSettingsTest, TheDescriptionGivesEveryBarItsScaleAndEnablesThePages)
{
    Load(Description());
    // Each bar has its own unit. The range bar counts table steps, the power bar is 0 to 100
    // percent whatever the limits are, the gain bar is in dB, and the pulse bar is in whole
    // microseconds, so 3e-05 s to 0.0003 s becomes 30 to 300. The rate bar starts at 0 although
    // the lowest rate is 1 p/s.
    EXPECT_EQ(Ends(TransceiverId::RangeBar), std::make_pair(0, 20));
    EXPECT_EQ(Ends(TransceiverId::PowerBar), std::make_pair(0, 100));
    EXPECT_EQ(Ends(TransceiverId::GainBar), std::make_pair(0, 80));
    EXPECT_EQ(Ends(TransceiverId::PulseBar), std::make_pair(30, 300));
    EXPECT_EQ(Ends(TransceiverId::RateBar), std::make_pair(0, 50));
    for (int id : {TransceiverId::RangeBar, TransceiverId::Ping, TransceiverId::Update})
        EXPECT_TRUE(Page().Control(id)->isEnabled()) << id;
    for (int id : {FilterId::Enable, FilterId::MinRange, FilterId::MaxDepth, FilterId::Update})
        EXPECT_TRUE(Filters().Control(id)->isEnabled()) << id;
    // No read-out changes here.
    EXPECT_EQ(Text(TransceiverId::RangeText), "0m");

    // Another description rescales.
    Load(Description(R"(<Range min="1" max="20000" unit="m"/>)", R"(<Power min="0" max="10"/>)",
                     R"(<TxPulseLength min="3.33e-05" max="0.001"/>)"));
    EXPECT_EQ(Ends(TransceiverId::RangeBar), std::make_pair(0, 40));
    // 3.33e-05 s is 33.3 us, which is cut to position 33; 0.001 s is position 1000.
    EXPECT_EQ(Ends(TransceiverId::PulseBar), std::make_pair(33, 1000));
}

// Six sets of limits are each combined with seven values. The expectations are general ones that
// hold for every pair: a bar's value lies within its ends, and "nan" appears in no text and no
// command.
TEST_F(SonarSettingsTest, BadLimitsGiveBarsThatCanBeSetAndValuesThatCanBeShown)
{
    // The columns follow the arguments of Description: range, power, pulse, gain, rate. The list
    // of bars further down has another order.
    const std::string cases[][5] = {
        // missing elements
        {"", "", "", "", ""},
        // equal limits
        {R"(<Range min="50" max="50"/>)", R"(<Power min="200" max="200"/>)",
         R"(<TxPulseLength min="1e-4" max="1e-4"/>)", R"(<Gain min="10" max="10"/>)",
         R"(<PingRate min="5" max="5"/>)"},
        // reversed
        {R"(<Range min="500" max="5"/>)", R"(<Power min="220" max="170"/>)",
         R"(<TxPulseLength min="0.0003" max="3e-05"/>)", R"(<Gain min="80" max="0"/>)",
         R"(<PingRate min="50" max="1"/>)"},
        // negative
        {R"(<Range min="-5" max="-1"/>)", R"(<Power min="-10" max="-20"/>)",
         R"(<TxPulseLength min="-1" max="-0.5"/>)", R"(<Gain min="-80" max="-10"/>)",
         R"(<PingRate min="-3" max="-1"/>)"},
        // not numbers
        {R"(<Range min="nan" max="nan"/>)", R"(<Power min="nan" max="inf"/>)",
         R"(<TxPulseLength min="nan" max="nan"/>)", R"(<Gain min="nan" max="-inf"/>)",
         R"(<PingRate min="nan" max="nan"/>)"},
        // huge
        {R"(<Range min="-1e300" max="1e300"/>)", R"(<Power min="-1e300" max="1e300"/>)",
         R"(<TxPulseLength min="-1e300" max="1e300"/>)", R"(<Gain min="-1e300" max="1e300"/>)",
         R"(<PingRate min="1e300" max="1e300"/>)"},
    };
    // The large values fit a float but not an int, and neither they nor NaN and infinity may be
    // converted to int directly, as the language leaves the result undefined. A page has to bound
    // them before it sets a bar.
    const float values[] = {0.0f,
                            -1.0f,
                            7.0f,
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    const int bars[] = {TransceiverId::RangeBar, TransceiverId::PowerBar, TransceiverId::RateBar,
                        TransceiverId::PulseBar, TransceiverId::GainBar};
    for (const auto& c : cases)
    {
        // The host is the same for all the cases, so each description also has to rescale bars
        // that still hold positions from the case before.
        Load(Description(c[0], c[1], c[2], c[3], c[4]));
        for (int id : bars)
            EXPECT_LE(Bar(id)->minimum(), Bar(id)->maximum()) << c[0] << " bar " << id;
        for (float v : values)
        {
            host->ShowRange(v);
            host->ShowPower(v);
            host->ShowPulseWidth(v);
            host->ShowMaxPingRate(v);
            host->ShowGain(v);
            host->ShowFilters(v, v, v, v, 1);
            for (int id : bars)
            {
                EXPECT_GE(Bar(id)->value(), Bar(id)->minimum()) << c[0] << " " << v;
                EXPECT_LE(Bar(id)->value(), Bar(id)->maximum()) << c[0] << " " << v;
            }
            for (int id : {TransceiverId::RangeText, TransceiverId::PowerText, TransceiverId::RateText,
                           TransceiverId::PulseText, TransceiverId::GainText})
                EXPECT_FALSE(Text(id).contains("nan", Qt::CaseInsensitive)) << Text(id).toStdString();
            for (int id : {FilterId::MinRange, FilterId::MaxRange, FilterId::MinDepth, FilterId::MaxDepth})
                EXPECT_FALSE(Edit(id)->text().contains("nan", Qt::CaseInsensitive));
            // Every bar moves to both ends without harm.
            for (int id : bars)
            {
                // LineDown at the bottom and LineUp at the top are the steps that would leave the
                // bar's range, so each one follows the jump to its end.
                Page().OnScroll(id, ScrollCode::Bottom);
                Page().OnScroll(id, ScrollCode::LineDown);
                Page().OnScroll(id, ScrollCode::Top);
                Page().OnScroll(id, ScrollCode::LineUp);
                EXPECT_GE(Bar(id)->value(), Bar(id)->minimum());
            }
            client->calls.clear();
            QTest::mouseClick(Page().Control(TransceiverId::Update), Qt::LeftButton);
            // Seven calls are the six settings and the query for the settings that follows them.
            // The number is the same for each pair of limits and value: a strange value is
            // bounded, not left out.
            ASSERT_EQ(client->calls.size(), 7);
            EXPECT_FALSE(client->calls.join(' ').contains("nan", Qt::CaseInsensitive))
                << client->calls.join(' ').toStdString();
        }
    }
}

// The percentage is the distance from the minimum over the span: with 170 to 220 dB, 195 gives 25
// / 50, or 50 %. Below one percent the value becomes 0, not just the text: 170.25 is half a
// percent, and Power() returns 0.
TEST_F(SonarSettingsTest, ShowPowerMeasuresAgainstTheSpanAndShowsOffBelowOnePercent)
{
    Load(Description());
    struct Case
    {
        float power;
        const char* text;
        int bar;
        double percent;
    } cases[] = {
        {170.0f, "OFF", 0, 0},                                    // the minimum
        {170.25f, "OFF", 0, 0},                                   // half a percent
        {170.5f, "1 %", 1, 1},                                    // one percent
        {195.0f, "50 %", 50, 50},                                 // half way
        {220.0f, "100 %", 100, 100}, {300.0f, "100 %", 100, 100}, // beyond the maximum: the bar's end
        {100.0f, "OFF", 0, 0},                                    // below the minimum
    };
    // The powers are whole, half or quarter numbers, which a float holds exactly, so the result
    // can be compared without a tolerance.
    for (const Case& c : cases)
    {
        host->ShowPower(c.power);
        EXPECT_EQ(Text(TransceiverId::PowerText), c.text) << c.power;
        EXPECT_EQ(Bar(TransceiverId::PowerBar)->value(), c.bar) << c.power;
        EXPECT_EQ(Page().Power(), c.percent) << c.power;
    }
    host->ShowPower(170.0f);
    client->calls.clear();
    QTest::mouseClick(Page().Control(TransceiverId::Update), Qt::LeftButton);
    // The first 0 is the device: no sonar is attached in this test, and the page sends with its
    // initial device number. The second is the power, which goes out as a percentage and not in
    // dB.
    EXPECT_TRUE(client->calls.contains("TxPower(0,0)")) << client->calls.join(' ').toStdString();

    // Equal limits give no span: off, never a division by zero.
    Load(Description(R"(<Range min="5" max="500"/>)", R"(<Power min="200" max="200"/>)"));
    host->ShowPower(200.0f);
    EXPECT_EQ(Text(TransceiverId::PowerText), "OFF");
    // With no span, 200 would be zero divided by zero and 250 would be 50 divided by zero. Both
    // have to read off.
    host->ShowPower(250.0f);
    EXPECT_EQ(Text(TransceiverId::PowerText), "OFF");
    EXPECT_EQ(Bar(TransceiverId::PowerBar)->value(), 0);
}

TEST_F(SonarSettingsTest, TheControllersValuesMoveBarsAndReadOutsButSendAndStoreNothing)
{
    Load(Description());
    const float savedRange = config.Store().Record().qvRange;
    host->ShowRange(7.0f);
    // 7 m lies between the steps 5 m and 7.5 m, so the bar takes the lower one, while the read-out
    // and Range() keep the controller's exact value.
    EXPECT_EQ(Bar(TransceiverId::RangeBar)->value(), 0);
    EXPECT_EQ(Text(TransceiverId::RangeText), "7 m");
    EXPECT_EQ(Page().Range(), 7.0f);
    host->ShowRange(480.0f);
    EXPECT_EQ(Bar(TransceiverId::RangeBar)->value(), 19); // 400 m
    host->ShowRange(2000.0f);
    EXPECT_EQ(Bar(TransceiverId::RangeBar)->value(), 20); // the bar's end
    // The bar stops at its end but the read-out does not: it shows what the controller reported,
    // even above the description's 500 m.
    EXPECT_EQ(Text(TransceiverId::RangeText), "2000 m");

    host->ShowPulseWidth(0.000125f);
    EXPECT_EQ(Text(TransceiverId::PulseText), "0.125 ms");
    EXPECT_EQ(Bar(TransceiverId::PulseBar)->value(), 125);
    host->ShowGain(33.6f);
    // The read-out rounds and the bar cuts: 33.6 dB reads 34 but stands at position 33.
    EXPECT_EQ(Text(TransceiverId::GainText), "34 dB");
    EXPECT_EQ(Bar(TransceiverId::GainBar)->value(), 33);
    host->ShowMaxPingRate(0.5f);
    EXPECT_EQ(Bar(TransceiverId::RateBar)->value(), 0);
    // 0.4 is below the description's minimum of 1 p/s. It is shown as reported, rounded to 0, and
    // not raised to the minimum.
    host->ShowMaxPingRate(0.4f);
    EXPECT_EQ(Text(TransceiverId::RateText), "0 p/s");
    host->ShowMaxPingRate(12.0f);
    EXPECT_EQ(Bar(TransceiverId::RateBar)->value(), 12);
    host->ShowPingEnable(0);
    EXPECT_FALSE(Page().PingChecked());
    EXPECT_EQ(qobject_cast<QPushButton*>(Page().Control(TransceiverId::Ping))->text(), "DISABLED");
    host->ShowPingEnable(1);
    EXPECT_EQ(qobject_cast<QPushButton*>(Page().Control(TransceiverId::Ping))->text(), "ENABLED");

    // The list has not been cleared since the fixture was set up, so this also shows that loading
    // a description sends nothing.
    EXPECT_TRUE(client->calls.isEmpty());
    EXPECT_EQ(config.Store().Record().qvRange, savedRange);
}

// The controller's settings can overtake the notice of its description (both answer the attach's
// queries); on scales they were not measured against, the power would read off and "UPDATE" would send it.
TEST_F(SonarSettingsTest, SettingsThatCameBeforeTheDescriptionAreShownAgainOnItsScales)
{
    host->AttachSonar(Sonar);
    host->ShowRange(50.0f);
    host->ShowPower(200.0f);
    host->ShowPulseWidth(0.0001f);
    host->ShowGain(40.0f);
    host->ShowMaxPingRate(4.0f);
    // Without a description there is no span to measure 200 dB against, so the power reads off
    // although the controller reported a real value.
    EXPECT_EQ(Text(TransceiverId::PowerText), "OFF");
    Load(Description());
    // On the new scale 200 dB is 30 / 50 of the span, or 60 %. The page has to have kept the value
    // in dB, as the percentage shown before was already 0.
    EXPECT_EQ(Text(TransceiverId::PowerText), "60 %");
    EXPECT_EQ(Bar(TransceiverId::PowerBar)->value(), 60);
    EXPECT_EQ(Bar(TransceiverId::RangeBar)->value(), 9);
    EXPECT_NEAR(Bar(TransceiverId::PulseBar)->value(), 100, 1); // floor of a float just below 100 us
    EXPECT_EQ(Bar(TransceiverId::GainBar)->value(), 40);
    EXPECT_EQ(Bar(TransceiverId::RateBar)->value(), 4);
    client->calls.clear();
    QTest::mouseClick(Page().Control(TransceiverId::Update), Qt::LeftButton);
    // Only the first three calls are compared: the range, the gain and the power. They show that
    // UPDATE sends the values shown again and not the ones from before the description.
    EXPECT_EQ(client->calls.mid(0, 3),
              QStringList({"SetRange(11003,50)", "RxGain(11003,40)", "TxPower(11003,60)"}));

    // Once scaled, a later description rescales the bars without replaying old values.
    Bar(TransceiverId::PowerBar)->setSliderPosition(10);
    // The same description arrives once more. If the controller's 200 dB were shown again, the
    // operator's 10 % would jump back to 60 %.
    Load(Description());
    EXPECT_EQ(Text(TransceiverId::PowerText), "10 %");
}

TEST_F(SonarSettingsTest, ScrollingSetsTheValueItsReadOutAndTheSavedSettings)
{
    Load(Description(R"(<Range min="5" max="500"/>)", R"(<Power min="170" max="220"/>)",
                     R"(<TxPulseLength min="3.33e-05" max="0.0003"/>)", R"(<Gain min="0" max="80"/>)",
                     R"(<PingRate min="0.4" max="50"/>)"));
    QScrollBar* range = Bar(TransceiverId::RangeBar);
    // Slider actions take the path of a user's click on the bar, so the page reacts as it does to
    // an operator.
    range->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(range->value(), 1);
    EXPECT_EQ(Text(TransceiverId::RangeText), "8 m"); // 7.5 m
    range->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Text(TransceiverId::RangeText), "500 m");
    // A step beyond the last position leaves the bar at 20, and the saved range, checked further
    // down, at 500 m.
    range->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(range->value(), 20);

    QScrollBar* power = Bar(TransceiverId::PowerBar);
    power->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Text(TransceiverId::PowerText), "1 %");
    power->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Text(TransceiverId::PowerText), "OFF");
    power->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(power->value(), 0);

    // The pulse bar starts at 33 (33.3 us); a step of ten below the end comes back to it.
    QScrollBar* pulse = Bar(TransceiverId::PulseBar);
    EXPECT_EQ(pulse->minimum(), 33);
    pulse->setSliderPosition(38);
    pulse->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // 38 less ten is 28, below the minimum, so the page puts the bar back at 33.
    EXPECT_EQ(pulse->value(), 33);
    EXPECT_EQ(Text(TransceiverId::PulseText), "0.033 ms");
    // The pulse width comes from the bar's position, 33 us, and not from the description's 33.3
    // us. The comparison allows for rounding in the conversion to seconds.
    EXPECT_FLOAT_EQ(Page().PulseWidth(), 33e-6f);
    pulse->setSliderPosition(295);
    pulse->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(pulse->value(), 300);

    QScrollBar* gain = Bar(TransceiverId::GainBar);
    gain->setSliderPosition(20);
    EXPECT_EQ(Text(TransceiverId::GainText), "20 dB");

    // Position 0 of the rate bar stands for the description's minimum.
    QScrollBar* rate = Bar(TransceiverId::RateBar);
    rate->setSliderPosition(3);
    rate->triggerAction(QAbstractSlider::SliderToMinimum);
    // Position 0 would be a rate of zero, so the page takes the description's lowest rate instead.
    // The read-out rounds 0.4 down to 0.
    EXPECT_EQ(Page().MaxPingRate(), 0.4f);
    EXPECT_EQ(Text(TransceiverId::RateText), "0 p/s");

    CDryEndConfig other;
    // Flushed first, so that the second object reads what the scrolling above has set. It expects
    // the last position of each bar: 500 m, 0 %, 300 us and 0.4 p/s.
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().qvRange), 500.0f);
    EXPECT_EQ(testenv::Copy(other.Record().qvPower), 0.0f);
    EXPECT_FLOAT_EQ(testenv::Copy(other.Record().qvPulseWidth), 300e-6f);
    EXPECT_EQ(testenv::Copy(other.Record().qvMaxPingRate), 0.4f);
    // The gain lives in memory only.
    EXPECT_EQ(testenv::Copy(config.Store().Record().qvGain), 20.0f);

    client->calls.clear();
    QTest::mouseClick(Page().Control(TransceiverId::Ping), Qt::LeftButton);
    EXPECT_EQ(qobject_cast<QPushButton*>(Page().Control(TransceiverId::Ping))->text(), "DISABLED");
    // The ping button changes only its own state and text; the sonar hears of it with the next
    // UPDATE.
    EXPECT_TRUE(client->calls.isEmpty());
}

TEST_F(SonarSettingsTest, UpdateSendsTheSixSettingsInOrderStoresThePingStateAndAsksForTheSettings)
{
    host->AttachSonar(Sonar);
    Load(Description(R"(<Range min="5" max="500"/>)", R"(<Power min="170" max="220"/>)",
                     R"(<TxPulseLength min="3.33e-05" max="0.0003"/>)"));
    Bar(TransceiverId::RangeBar)->setSliderPosition(10); // 75 m
    Bar(TransceiverId::GainBar)->setSliderPosition(42);
    Bar(TransceiverId::PowerBar)->setSliderPosition(60);
    // The slider ignores a move to the position it already has, so the bar first goes to 40 to
    // make sure that the move to 33 counts as a change.
    Bar(TransceiverId::PulseBar)->setSliderPosition(40);
    Bar(TransceiverId::PulseBar)->setSliderPosition(33); // 33 us is sent, not 33.3
    Bar(TransceiverId::RateBar)->setSliderPosition(0);   // the minimum, 1 p/s
    // Ping starts enabled, so one click makes it disabled, and UPDATE has to send and store 0.
    QTest::mouseClick(Page().Control(TransceiverId::Ping), Qt::LeftButton);
    client->calls.clear();
    QTest::mouseClick(Page().Control(TransceiverId::Update), Qt::LeftButton);
    // The query comes last, so the settings the controller returns already reflect the six
    // commands before it.
    EXPECT_EQ(client->calls, QStringList({"SetRange(11003,75)", "RxGain(11003,42)", "TxPower(11003,60)",
                                          "PulseWidth(11003,3.3e-05)", "MaxPingRate(11003,1)",
                                          "PingEnable(11003,0)", "QueryRemoteSettings(11003)"}));
    CDryEndConfig other;
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().qvPingEnable), 0u);

    // Without a link nothing goes out; the ping state is still stored.
    ASSERT_TRUE(session->Disconnect());
    client->calls.clear();
    // This click turns ping back on. The stored value then has to change from 0 to 1, which shows
    // that UPDATE wrote it without a link.
    QTest::mouseClick(Page().Control(TransceiverId::Ping), Qt::LeftButton);
    QTest::mouseClick(Page().Control(TransceiverId::Update), Qt::LeftButton);
    EXPECT_TRUE(client->calls.isEmpty());
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().qvPingEnable), 1u);
}

TEST_F(SonarSettingsTest, TheHostsTabsShowOnePageAtATime)
{
    host->resize(700, 320);
    // A child widget counts as visible only when its parents are shown, so without this both pages
    // would report false.
    host->show();
    EXPECT_TRUE(Page().isVisible());
    EXPECT_FALSE(Filters().isVisible());
    QTabBar* bar = host->Tabs().tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(host->Tabs().Current(), 1);
    EXPECT_TRUE(Filters().isVisible());
    EXPECT_FALSE(Page().isVisible());
    // A click on the tab that is already chosen must leave it chosen and not switch back.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(host->Tabs().Current(), 1);
    host->hide();
}

// Leading spaces are skipped and reading stops at the first character that cannot belong to a
// decimal number, so " 7abc" is 7 and "0x1F" is the 0 before the x. Unlike the C library's strtod,
// it gives 0 for "nan" and "inf", and a number too large for a float becomes the largest float,
// not infinity.
TEST(FilterNumbers, EditsReadTheirLeadingDecimalNumber)
{
    struct Case
    {
        const char* text;
        float value;
    } cases[] = {{"", 0},
                 {"12", 12},
                 {"12.5", 12.5f},
                 {" 7abc", 7},
                 {"-3.0", -3},
                 {"abc", 0},
                 {"nan", 0},
                 {"inf", 0},
                 {"0x1F", 0},
                 {".5", 0.5f},
                 {"1e3", 1000},
                 {"1e60", 3.40282347e38f},
                 {"99999999999999999999999999999999999999999999", 3.40282347e38f}};
    for (const Case& c : cases)
        EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(SonarSettingsTest, FilterChecksStopAtTheFirstFailureWithItsMessageAndCorrection)
{
    host->AttachSonar(Sonar);
    Load(Description());
    // A failed check corrects one edit and ends the click. With 600 to 400 m, the maximum is
    // within the sonar's 500 but below the minimum, so it is set to 500. That is still below 600,
    // yet no second message follows. The depths are held to the range maximum too: 501 fails.
    struct Case
    {
        float minRange, maxRange, minDepth, maxDepth;
        const char* message; // null: passes
        int edit;
        const char* shown;
    } cases[] = {
        {10, 400, 5, 450, nullptr, 0, nullptr},
        {10, 600, 5, 450, CFilterPage::MaxRangeAboveSonar, FilterId::MaxRange, "500.0"},
        {50, 40, 5, 450, CFilterPage::MaxRangeBelowMin, FilterId::MaxRange, "500.0"},
        {600, 400, 5, 450, CFilterPage::MaxRangeBelowMin, FilterId::MaxRange, "500.0"},
        {-1, 400, 5, 450, CFilterPage::MinRangeBelowZero, FilterId::MinRange, "0.0"},
        {10, 400, 50, 40, CFilterPage::MaxDepthBelowMin, FilterId::MaxDepth, "500.0"},
        {10, 400, 5, 501, CFilterPage::MaxDepthAboveSonar, FilterId::MaxDepth, "500.0"},
        {10, 400, -2, 450, CFilterPage::MinDepthBelowZero, FilterId::MinDepth, "0.0"},
        {400, 400, 0, 500, nullptr, 0, nullptr}, // equal limits and a maximum equal to the sonar's pass
    };
    for (const Case& c : cases)
    {
        // The values come in as the controller's record because typing cannot produce them all:
        // the edits take digits only, so -1 could not be entered. The last argument switches the
        // filters on.
        host->ShowFilters(c.minRange, c.maxRange, c.minDepth, c.maxDepth, 1);
        client->calls.clear();
        boxes.Reset();
        QTest::mouseClick(Filters().Control(FilterId::Update), Qt::LeftButton);
        if (!c.message)
        {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().join('|').toStdString();
            // The limits are sent before the flags. The flags are 768 with the filters on and 0
            // with them off.
            EXPECT_EQ(client->calls, QStringList({QStringLiteral("RangeDepthFilters(11003,%1,%2,%3,%4)")
                                                      .arg(c.minRange)
                                                      .arg(c.maxRange)
                                                      .arg(c.minDepth)
                                                      .arg(c.maxDepth),
                                                  "BottomDetectFlags(11003,768)"}));
            continue;
        }
        EXPECT_EQ(boxes.Texts(), QStringList{c.message}) << c.minRange << " " << c.maxRange;
        // A failed check holds back the flags as well as the limits, so the sonar does not get
        // half of a change.
        EXPECT_TRUE(client->calls.isEmpty());
        EXPECT_EQ(Edit(c.edit)->text(), c.shown);
        // The correction is the page's limit now.
        EXPECT_EQ(Filters().Value(LimitOf(c.edit)), QString::fromLatin1(c.shown).toFloat());
    }

    // The minimum range above the sonar's maximum is reached only with a maximum that passes first.
    Load(Description(R"(<Range min="5" max="300"/>)"));
    // The maximum of 300 equals the sonar's and passes, then fails against the minimum of 301. A
    // minimum above the sonar's limit therefore fails either here or, with a larger maximum, at
    // the check before.
    host->ShowFilters(301, 300, 5, 100, 1);
    boxes.Reset();
    QTest::mouseClick(Filters().Control(FilterId::Update), Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), QStringList{CFilterPage::MaxRangeBelowMin});
}

TEST_F(SonarSettingsTest, FilterFlagsFollowTheBoxAndTheControllersRecord)
{
    host->AttachSonar(Sonar);
    Load(Description());
    host->ShowFilters(10, 400, 5, 450, 0);
    auto* box = qobject_cast<QCheckBox*>(Filters().Control(FilterId::Enable));
    EXPECT_FALSE(box->isChecked());
    // With the filters off the edits cannot be used, but they still show the controller's limits.
    for (int id : {FilterId::MinRange, FilterId::MaxRange, FilterId::MinDepth, FilterId::MaxDepth})
        EXPECT_FALSE(Filters().Control(id)->isEnabled());
    EXPECT_EQ(Edit(FilterId::MaxRange)->text(), "400.0");
    // The controller's values became the page's limits and its settings.
    EXPECT_EQ(config.Filters().Get().maxRange, 400.0f);

    client->calls.clear();
    QTest::mouseClick(Filters().Control(FilterId::Update), Qt::LeftButton);
    // UPDATE still works with the filters off; it is how switching them off reaches the sonar.
    EXPECT_EQ(client->calls.last(), "BottomDetectFlags(11003,0)");
    CDryEndConfig other;
    config.Flush();
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(testenv::Copy(other.Record().filterMaxRange), 400.0f);

    // A check box takes clicks on its indicator and its text, and the middle of a wide box may lie
    // beyond both. The click therefore goes near the left edge, onto the indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Filters().Control(FilterId::MinDepth)->isEnabled());
    client->calls.clear();
    QTest::mouseClick(Filters().Control(FilterId::Update), Qt::LeftButton);
    EXPECT_EQ(client->calls.last(), "BottomDetectFlags(11003,768)");

    // Typing takes digits only; the page's own texts keep their point.
    QLineEdit* edit = Edit(FilterId::MinDepth);
    // Cleared first, since the edit still holds the "5.0" shown from the controller's record and
    // the typed digits would be added to it.
    edit->clear();
    QTest::keyClicks(edit, "1a2.5-");
    EXPECT_EQ(edit->text(), "125");
    // The page's limit follows the typing at once, without waiting for UPDATE.
    EXPECT_EQ(Filters().Value(CFilterPage::MinDepth), 125.0f);
}

TEST_F(SonarSettingsTest, ADescriptionWithoutARangeMaximumFailsEveryPositiveMaximum)
{
    host->AttachSonar(Sonar);
    Load(Description(R"(<Range min="5"/>)"));
    // A missing max attribute reads as 0. With that limit the maximum of 10 m is too high, and the
    // correction puts 0.0 in the edit.
    EXPECT_EQ(Filters().SonarMaxRange(), 0.0);
    host->ShowFilters(0, 10, 0, 0, 1);
    QTest::mouseClick(Filters().Control(FilterId::Update), Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), QStringList{CFilterPage::MaxRangeAboveSonar});
    EXPECT_EQ(Edit(FilterId::MaxRange)->text(), "0.0");

    // A maximum that is not a number counts as none.
    Load(Description(R"(<Range min="5" max="nan"/>)"));
    // Without this rule the limit would do nothing, as any comparison with NaN is false and each
    // maximum would pass.
    EXPECT_EQ(Filters().SonarMaxRange(), 0.0);
}
