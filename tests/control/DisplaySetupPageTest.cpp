/*
 * Drives the display setup page through its own widgets and checks the effect on the commands
 * sent, the rows listed, the stream flags, the scalers and the message boxes. A test attaches
 * sensors, picks an entry by its text and clicks a button; the page acts through the session,
 * whose fake client notes the commands as text. The session's link state and the page's set of
 * sensors are separate things, so a lost link is played in two steps, marking the session and
 * sending the page LinkLost, and some tests use only one of them.
 */
#include "control/DisplaySetupPage.h"

#include "intake/DataScaler.h"
#include "link/ControllerSession.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/FakeMarlClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// The last digit equals the kind that AttachAll passes with the device, so a recorded call such as
// Subscribe(11002,3000) shows at once that it went to the sensor of kind 2.
constexpr int SbpDevice = 11000, LfDevice = 11001, HfDevice = 11002, MbDevice = 11003, VehicleDevice = 11004;

// Members are destroyed in reverse order of declaration, so the boxes, clock and settings the
// session is built on outlive it, and the scalers outlive the page that holds their addresses.
class DisplaySetupPageTest : public ::testing::Test
{
protected:
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CSettings config;
    // Not owned: the session takes over the fake in SetUp, so this pointer is good only as long as
    // the session lives.
    CFakeMarlClient* client = nullptr;
    std::unique_ptr<CControllerSession> session;
    // Two scalers follow the high-frequency switch (0 and 1), two the low-frequency one (2 and 3)
    // and the last the sub-bottom one.
    std::array<CDataScaler, 5> scalers;
    std::unique_ptr<CDisplaySetupPage> page;

    void SetUp() override
    {
        platform::SetMessageBoxes(&boxes);
        auto fake = std::make_unique<CFakeMarlClient>();
        // The address has to be taken before the move below, which leaves the local pointer null.
        client = fake.get();
        session = std::make_unique<CControllerSession>(config.Connection(), config.Monitoring(), boxes, clock,
                                                       std::move(fake));
        MakePage();
    }
    // Kept apart from SetUp because one test destroys the page and builds a second one over the
    // same session, scalers and settings.
    void MakePage()
    {
        page = std::make_unique<CDisplaySetupPage>(
            session.get(),
            CDisplaySetupPage::Scalers{&scalers[0], &scalers[1], &scalers[2], &scalers[3], &scalers[4]},
            &config.Scaling());
    }
    // The cast is not checked, so the id has to be that of a check box.
    bool BoxChecked(int id) { return qobject_cast<QCheckBox*>(page->Control(id))->isChecked(); }
    void TearDown() override
    {
        // The fixture's members outlive TearDown, so without this the page would still exist after
        // the message boxes it reports through are taken away.
        page.reset();
        platform::SetMessageBoxes(nullptr);
    }

    // A failed ASSERT in a helper returns from the helper only; the test body that called it
    // carries on.
    void Connect()
    {
        ASSERT_TRUE(session->Connect("127.0.0.1", 6510));
        // Whatever connecting itself sent is dropped, so the lists compared later hold only what
        // the page caused.
        client->calls.clear();
    }
    // Attaching five sensors also brings up the "Select All" entry, and it works with or without a
    // link.
    void AttachAll()
    {
        page->AttachSensor(0, SbpDevice);
        page->AttachSensor(1, LfDevice);
        page->AttachSensor(2, HfDevice);
        page->AttachSensor(3, MbDevice);
        page->AttachSensor(4, VehicleDevice);
    }
    QComboBox* Box() { return qobject_cast<QComboBox*>(page->Control(DisplaySetupId::Sensors)); }
    QListWidget* List() { return qobject_cast<QListWidget*>(page->Control(DisplaySetupId::Requested)); }
    QStringList Entries()
    {
        QStringList e;
        for (int i = 0; i < Box()->count(); ++i)
            e << Box()->itemText(i);
        return e;
    }
    QStringList Rows()
    {
        QStringList r;
        for (int i = 0; i < List()->count(); ++i)
            r << List()->item(i)->text();
        return r;
    }
    // The search is for the whole text with its case, so the blank at the end of "Edgetech SBP "
    // has to be given. Where two entries read the same, the first is taken.
    void Select(const QString& entry)
    {
        const int i = Box()->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        Box()->setCurrentIndex(i);
    }
    // The press and release are delivered before this returns, so the outcome can be checked on
    // the next line.
    void Click(int id) { QTest::mouseClick(page->Control(id), Qt::LeftButton); }
};
} // namespace

TEST_F(DisplaySetupPageTest, SensorBoxFollowsTheAttachedModules)
{
    // Without a sensor the box is not empty but holds a placeholder, which StreamOfEntry maps to
    // StreamNone.
    EXPECT_EQ(Entries(), QStringList{"NO SYNC"});
    page->AttachSensor(2, HfDevice);
    // A single sensor gets no "Select All"; that entry comes with the second one.
    EXPECT_EQ(Entries(), QStringList{"Edgetech SSSHF"});
    page->AttachSensor(0, SbpDevice);
    page->AttachSensor(3, MbDevice);
    EXPECT_EQ(Entries(), (QStringList{"Select All", "Edgetech SSSHF", "Edgetech SBP ", "Kestro QV"}));
    // Index 0 was "Edgetech SSSHF" and is now "Select All": the selection stands on the first
    // entry and does not follow the earlier text.
    EXPECT_EQ(Box()->currentIndex(), 0);
    EXPECT_EQ(page->Device(3), MbDevice);

    SendAppMessage(page.get(), AppMsg::LinkLost);
    EXPECT_EQ(Entries(), QStringList{"NO SYNC"});
    EXPECT_EQ(page->Device(3), MbDevice); // device numbers carry over to the next connection
}

TEST_F(DisplaySetupPageTest, EntryTextsNameTheirStreams)
{
    // The last two texts hold two keywords each and fix which one wins: "Kestro SBP" is the
    // sub-bottom stream and not the multibeam, and "All BlueFin" is the BlueFin stream and not all
    // streams.
    struct Case
    {
        const char* text;
        int stream;
    } cases[] = {
        {"Edgetech SSSHF", CDisplaySetupPage::StreamHf},
        {"Edgetech SSSLF", CDisplaySetupPage::StreamLf},
        {"Edgetech SBP ", CDisplaySetupPage::StreamSbp},
        {"Kestro QV", CDisplaySetupPage::StreamMultibeam},
        {"BlueFin Sensors", CDisplaySetupPage::StreamBlueFin},
        {"Select All", CDisplaySetupPage::StreamAll},
        {"NO SYNC", CDisplaySetupPage::StreamNone},
        {"Kestro SBP", CDisplaySetupPage::StreamSbp},
        {"All BlueFin", CDisplaySetupPage::StreamBlueFin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDisplaySetupPage::StreamOfEntry(c.text), c.stream) << c.text;
}

TEST_F(DisplaySetupPageTest, EveryStreamsRowReadsWithSingleBlanks)
{
    Connect();
    AttachAll();
    Select("Select All");
    Click(DisplaySetupId::Add);
    // The rows come in the order of the streams, not of attaching: AttachAll starts with the
    // sub-bottom profiler, yet it is listed third. Four of the texts end in a blank, which is part
    // of the comparison.
    EXPECT_EQ(Rows(), (QStringList{
                          "EdgeTech High Frequency Side Scan Data ", "EdgeTech Low Frequency Side Scan Data ",
                          "EdgeTech Sub Bottom Profiler Data ", "Blue Fin Navigation Data ", "Kestro Data"}));
    for (const QString& row : Rows())
        EXPECT_FALSE(row.contains(QStringLiteral("  "))) << row.toStdString();
}

TEST_F(DisplaySetupPageTest, AddSubscribesOnceAndListsTheRow)
{
    Connect();
    AttachAll();
    Select("Edgetech SSSHF");
    Click(DisplaySetupId::Add);
    // The high and low-frequency sonars are both subscribed with 3000, so only the device number
    // tells their calls apart.
    EXPECT_EQ(client->calls, QStringList{"Subscribe(11002,3000)"});
    EXPECT_EQ(Rows(), QStringList{"EdgeTech High Frequency Side Scan Data "});
    EXPECT_TRUE(page->Requested(CDisplaySetupPage::StreamHf));
    Click(DisplaySetupId::Add); // the row is there: nothing more
    EXPECT_EQ(client->calls.size(), 1);

    client->calls.clear();
    Select("Kestro QV");
    Click(DisplaySetupId::Add);
    // One click on the multibeam makes four subscriptions and then a parameter query, yet adds a
    // single row.
    EXPECT_EQ(client->calls,
              (QStringList{"Subscribe(11003,7000)", "Subscribe(11003,7004)", "Subscribe(11003,7006)",
                           "Subscribe(11003,7011)", "QueryParameters(11003)"}));
    EXPECT_EQ(Rows().last(), "Kestro Data");
}

TEST_F(DisplaySetupPageTest, RemoveActsOnTheSensorTheSelectedTextNames)
{
    Connect();
    page->AttachSensor(3, MbDevice);
    page->AttachSensor(0, SbpDevice);
    Select("Kestro QV");
    Click(DisplaySetupId::Add);
    Select("Edgetech SBP ");
    Click(DisplaySetupId::Add);
    client->calls.clear();

    // The box still stands on "Edgetech SBP " from the last Add, so the entry has to be picked
    // again before removing.
    Select("Kestro QV");
    Click(DisplaySetupId::Remove);
    // Remove sends more than Add did: 7001, 7005 and 7503 are unsubscribed too although Add asked
    // only for 7000, 7004, 7006 and 7011. The order is part of the check.
    EXPECT_EQ(client->calls,
              (QStringList{"Unsubscribe(11003,7006)", "Unsubscribe(11003,7000)", "Unsubscribe(11003,7001)",
                           "Unsubscribe(11003,7005)", "Unsubscribe(11003,7503)", "Unsubscribe(11003,7004)",
                           "Unsubscribe(11003,7011)"}));
    EXPECT_EQ(Rows(), QStringList{"EdgeTech Sub Bottom Profiler Data "});
    EXPECT_FALSE(page->Requested(CDisplaySetupPage::StreamMultibeam));

    // A stream that was never listed is still unsubscribed and its flag stays as it was.
    client->calls.clear();
    Select("Kestro QV");
    Click(DisplaySetupId::Remove);
    // The row is already gone, but all seven commands are sent again and the sub-bottom row is
    // left untouched.
    EXPECT_EQ(client->Count("Unsubscribe"), 7);
    EXPECT_EQ(Rows().size(), 1);
}

TEST_F(DisplaySetupPageTest, SelectAllRemembersEveryStreamAndListsRowsAgain)
{
    Connect();
    page->AttachSensor(2, HfDevice);
    page->AttachSensor(3, MbDevice);
    Select("Edgetech SSSHF");
    Click(DisplaySetupId::Add);
    client->calls.clear();

    Select("Select All");
    Click(DisplaySetupId::Add);
    // The high-frequency stream is subscribed and listed a second time; the missing sensors are only
    // remembered.
    EXPECT_EQ(client->calls.first(), "Subscribe(11002,3000)");
    // One for the high-frequency sonar plus four for the multibeam; the three streams without a
    // sensor send nothing.
    EXPECT_EQ(client->Count("Subscribe"), 5);
    EXPECT_EQ(Rows(), (QStringList{"EdgeTech High Frequency Side Scan Data ",
                                   "EdgeTech High Frequency Side Scan Data ", "Kestro Data"}));
    // All flags are set, also those of the three kinds that were never attached, so such a stream
    // can be subscribed when its sensor turns up.
    for (int s = 0; s < CDisplaySetupPage::StreamCount; ++s)
        EXPECT_TRUE(page->Requested(s)) << s;

    client->calls.clear();
    Select("Select All");
    Click(DisplaySetupId::Remove);
    // Both copies of the high-frequency row go, although its stream is unsubscribed only once.
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(page->Suspended());
    // Every remembered stream is unsubscribed, the ones without a sensor at the device of -1.
    EXPECT_EQ(client->calls.mid(0, 4), (QStringList{"Unsubscribe(11002,3000)", "Unsubscribe(-1,3000)",
                                                    "Unsubscribe(-1,3001)", "Unsubscribe(-1,3100)"}));
    // Four streams with one command each and the multibeam with its seven.
    EXPECT_EQ(client->Count("Unsubscribe"), 4 + 7);
    // Removing through "Select All" keeps the flags, whereas removing the multibeam by its own
    // entry clears its flag.
    EXPECT_TRUE(page->Requested(CDisplaySetupPage::StreamHf));
}

TEST_F(DisplaySetupPageTest, NothingHappensWithoutALinkWhileSuspendedOrWithoutASensor)
{
    // First case: sensors are there but the session was never connected.
    AttachAll();
    Select("Edgetech SSSHF");
    Click(DisplaySetupId::Add);
    Click(DisplaySetupId::Remove);
    EXPECT_TRUE(client->calls.isEmpty());

    Connect();
    // Second case: link and sensor are both present, so only the suspension can hold the clicks
    // back.
    page->SuspendSubscriptions();
    Click(DisplaySetupId::Add);
    Click(DisplaySetupId::Remove);
    EXPECT_TRUE(client->calls.isEmpty());

    // The recorded calls are not cleared here, so the check below covers the resume as well: the
    // clicks ignored earlier were not remembered, and nothing is subscribed for them.
    page->ResumeSubscriptions();
    // Third case: the session stays connected and only the page loses its sensors, which leaves
    // the missing sensor as the one reason to do nothing.
    SendAppMessage(page.get(), AppMsg::LinkLost);
    Click(DisplaySetupId::Add); // "NO SYNC"
    EXPECT_TRUE(client->calls.isEmpty());
    // Ignored clicks are silent; the operator gets no message for them.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DisplaySetupPageTest, AFailedSubscribeShowsTheErrorAndForgetsOnResume)
{
    Connect();
    page->AttachSensor(2, HfDevice);
    page->AttachSensor(2, HfDevice); // two modules of one kind: two entries
    // Set only after connecting, so that the connect succeeds and just the page's commands are
    // refused.
    client->commandResult = false;
    Select("Select All");
    Click(DisplaySetupId::Add);
    // One message for each of the two like entries; the streams without a sensor send no command
    // and so raise none.
    EXPECT_EQ(boxes.Texts(), (QStringList{"Error requesting data", "Error requesting data"}));
    EXPECT_FALSE(page->Requested(CDisplaySetupPage::StreamHf));
    EXPECT_TRUE(page->Requested(CDisplaySetupPage::StreamSbp)); // no entry in the box: still remembered
    EXPECT_TRUE(Rows().isEmpty());

    boxes.Reset();
    Select("Edgetech SSSHF");
    Click(DisplaySetupId::Add);
    EXPECT_EQ(boxes.Texts(), QStringList{"Error requesting data"});
    EXPECT_FALSE(page->Requested(CDisplaySetupPage::StreamHf));
    boxes.Reset();
    // A refused unsubscribe is reported with the same text as a refused subscribe.
    Click(DisplaySetupId::Remove);
    EXPECT_EQ(boxes.Texts(), QStringList{"Error requesting data"});
}

TEST_F(DisplaySetupPageTest, ALostLinkKeepsTheRowsUntilTheyAreRemoved)
{
    Connect();
    AttachAll();
    Select("Edgetech SSSLF");
    Click(DisplaySetupId::Add);
    // The session is marked first and the page told afterwards, so the page handles LinkLost with
    // the link already down.
    session->MarkDisconnected();
    SendAppMessage(page.get(), AppMsg::LinkLost);
    EXPECT_EQ(Rows(), QStringList{"EdgeTech Low Frequency Side Scan Data "});

    // A new connect: resume finds no sensor yet; the run list attaches them again, and the stream still
    // asked for is subscribed again as its sensor appears, under its old row.
    ASSERT_TRUE(session->Connect("127.0.0.1", 6510));
    client->calls.clear();
    page->ResumeSubscriptions();
    EXPECT_TRUE(client->calls.isEmpty());
    AttachAll();
    // All five sensors are back, but only the low-frequency stream had been asked for, so it alone
    // is subscribed.
    EXPECT_EQ(client->calls, QStringList{"Subscribe(11001,3000)"});
    EXPECT_EQ(Rows(), QStringList{"EdgeTech Low Frequency Side Scan Data "});
    client->calls.clear();
    Select("Edgetech SSSLF");
    Click(DisplaySetupId::Add);
    EXPECT_TRUE(client->calls.isEmpty()); // the old row still stands for it
    // Taking the old row away is what lets the next Add subscribe again.
    Click(DisplaySetupId::Remove);
    Click(DisplaySetupId::Add);
    EXPECT_EQ(client->calls, (QStringList{"Unsubscribe(11001,3000)", "Subscribe(11001,3000)"}));
}

TEST_F(DisplaySetupPageTest, ScalingSwitchesAndResetsReachTheSonarsScalers)
{
    // No connect is made in this test: scaling works on the scalers alone and needs no link.
    Click(DisplaySetupId::ScaleSbp);
    EXPECT_TRUE(scalers[4].IsEnabled());
    EXPECT_FALSE(scalers[0].IsEnabled());
    Click(DisplaySetupId::ScaleSbp);
    EXPECT_FALSE(scalers[4].IsEnabled());

    Click(DisplaySetupId::ScaleHf);
    EXPECT_TRUE(scalers[0].IsEnabled());
    EXPECT_TRUE(scalers[1].IsEnabled());
    EXPECT_FALSE(scalers[2].IsEnabled());

    // Move the high-frequency references off their reset value, then reset them.
    int16_t samples[4] = {100, 200, 300, 400};
    scalers[0].Scale(3, samples, 4);
    scalers[1].Scale(4, samples, 4);
    // This scaler is switched off, and yet its reference moves to 5; the switch does not stop the
    // reference from following the data.
    scalers[2].Scale(5, samples, 4);
    Click(DisplaySetupId::ResetHf);
    EXPECT_EQ(scalers[0].Reference(), 999999);
    EXPECT_EQ(scalers[1].Reference(), 999999);
    EXPECT_EQ(scalers[2].Reference(), 5); // the low-frequency one is left alone
    EXPECT_TRUE(scalers[0].IsEnabled());  // reset leaves the switch
    EXPECT_TRUE(qobject_cast<QCheckBox*>(page->Control(DisplaySetupId::ScaleHf))->isChecked());
}

// The switches live in the settings: a page starts from them, a click changes them, and a change made
// elsewhere shows on the boxes and reaches the scalers.
TEST_F(DisplaySetupPageTest, ScalingSwitchesFollowTheirSettings)
{
    // The settings hold the switches in the order high-frequency, low-frequency, sub-bottom, so
    // this click sets the middle one.
    Click(DisplaySetupId::ScaleLf);
    EXPECT_EQ(config.Scaling().Get().on, (std::array<bool, 3>{false, true, false}));

    // All three switches change in one call, the low-frequency one from on to off and the others
    // from off to on.
    config.Scaling().Set({{true, false, true}});
    EXPECT_TRUE(BoxChecked(DisplaySetupId::ScaleHf));
    EXPECT_FALSE(BoxChecked(DisplaySetupId::ScaleLf));
    EXPECT_TRUE(BoxChecked(DisplaySetupId::ScaleSbp));
    // The three switches spread over five scalers: {true, false, true} becomes on for 0 and 1, off
    // for 2 and 3, on for 4.
    const bool expected[5] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scalers[size_t(i)].IsEnabled(), expected[i]) << "scaler " << i;

    // The old page has to go before the scalers are switched off by hand. If they are on again
    // after MakePage, the new page must have read the settings and pushed them to the scalers.
    page.reset();
    for (CDataScaler& s : scalers)
        s.SetEnabled(false);
    MakePage();
    EXPECT_TRUE(BoxChecked(DisplaySetupId::ScaleHf));
    EXPECT_TRUE(page->ScalingOn(2));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scalers[size_t(i)].IsEnabled(), expected[i]) << "scaler " << i << " from the start";
}

TEST_F(DisplaySetupPageTest, StreamsStillAskedForAreSubscribedAgainAsTheirSensorsAppear)
{
    Connect();
    page->AttachSensor(3, MbDevice);
    page->AttachSensor(4, VehicleDevice);
    // This sets the flags of all five streams although two sensors are attached. The rest of the
    // test relies on it: the high-frequency stream comes up later without having been clicked on
    // its own.
    Select("Select All");
    Click(DisplaySetupId::Add);
    ASSERT_EQ(Rows(), (QStringList{"Blue Fin Navigation Data ", "Kestro Data"}));

    // Disconnect empties the list; the next connection's run list brings the streams back, one
    // subscription per sensor even when a kind has two modules.
    ASSERT_TRUE(session->Disconnect());
    page->SuspendSubscriptions();
    SendAppMessage(page.get(), AppMsg::LinkLost);
    ASSERT_TRUE(session->Connect("127.0.0.1", 6510));
    page->ResumeSubscriptions();
    client->calls.clear();
    page->AttachSensor(3, MbDevice);
    // The second multibeam module adds an entry but sends nothing, as the first one already serves
    // the stream.
    page->AttachSensor(3, MbDevice);
    page->AttachSensor(2, HfDevice);
    EXPECT_EQ(client->calls,
              (QStringList{"Subscribe(11003,7000)", "Subscribe(11003,7004)", "Subscribe(11003,7006)",
                           "Subscribe(11003,7011)", "QueryParameters(11003)", "Subscribe(11002,3000)"}));
    // The BlueFin row is missing because its sensor was not attached again; its row returns only
    // with its sensor.
    EXPECT_EQ(Rows(), (QStringList{"Kestro Data", "EdgeTech High Frequency Side Scan Data "}));

    // A sensor that appears while the link is down, or while suspended, subscribes nothing.
    SendAppMessage(page.get(), AppMsg::LinkLost);
    // The link is up here, so the suspension alone must keep the sub-bottom sensor below from
    // being subscribed, whose stream is still asked for.
    page->SuspendSubscriptions();
    client->calls.clear();
    page->AttachSensor(0, SbpDevice);
    // Now the other way round: the suspension is lifted but the link is down when the sensor
    // appears.
    session->MarkDisconnected();
    SendAppMessage(page.get(), AppMsg::LinkLost);
    page->ResumeSubscriptions();
    page->AttachSensor(0, SbpDevice);
    EXPECT_EQ(client->Count("Subscribe"), 0);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(DisplaySetupPageTest, AStreamRefusedWhenItsSensorReappearsIsForgottenAndUnlisted)
{
    Connect();
    page->AttachSensor(1, LfDevice);
    // No Select is needed: with one sensor its entry is the only one in the box.
    Click(DisplaySetupId::Add);
    session->MarkDisconnected();
    SendAppMessage(page.get(), AppMsg::LinkLost);
    ASSERT_TRUE(session->Connect("127.0.0.1", 6510));
    // The reconnect above has to succeed, so commands are refused only from here on; the
    // subscription that attaching triggers is the first to fail.
    client->commandResult = false;
    page->AttachSensor(1, LfDevice);
    EXPECT_EQ(boxes.Texts(), QStringList{"Error requesting data"});
    EXPECT_FALSE(page->Requested(CDisplaySetupPage::StreamLf));
    // The row had survived the lost link and goes only because its stream was refused, so the list
    // shows no stream that is not running.
    EXPECT_TRUE(Rows().isEmpty());
}
