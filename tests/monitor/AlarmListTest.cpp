// The alarm list behind the window: the record road's alarm messages, the operator's operations on rows,
// the commands they send and the console's alert they lower.
#include "monitor/AlarmList.h"
#include "console/AlarmAlert.h"
#include "intake/RecordIntake.h"
#include "link/ControllerSession.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "settings/DryEndConfig.h"
#include "tests/monitor/AlarmTestSupport.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace
{
// The lamp and the sound as the console would show them.
class CAlertView : public IAlarmAlertView
{
public:
    Colour colour = Green;
    bool lit = false, round = false, blink = false, sound = false;
    void ShowAlarmLamp(Colour c, bool l, bool r, bool b) override
    {
        colour = c, lit = l, round = r, blink = b;
    }
    void SoundAlarm(bool on) override { sound = on; }
    void RestoreConsole() override {}
};

class CRecorder : public IPageMessages, public IAlarmListWatcher
{
public:
    QStringList log;
    bool PostToPage(int page, unsigned msg) override
    {
        log << QStringLiteral("PostToPage(%1,0x%2)").arg(page).arg(msg, 0, 16);
        return true;
    }
    void EntryAdded() override { log << "EntryAdded"; }
    void ListRebuilt() override { log << "ListRebuilt"; }
};

class AlarmListTest : public ::testing::Test
{
protected:
    CRecordedLink link;
    CFakeMarlClient* client = link.client;
    CControllerSession& session = link.session;
    CRecordIntake intake{link.boxes, link.clock};
    CAlarmAlert alert;
    CAlertView view;
    CRecorder recorder;
    CAlarmList list;

    void SetUp() override
    {
        ASSERT_TRUE(link.Connect());
        alert.SetView(&view);
        CRecordIntake::Receivers road;
        road.alarms = &list;
        road.alert = &alert;
        intake.SetReceivers(road);
        list.SetReceivers({&alert, &recorder, &session});
        list.SetWatcher(&recorder);
    }

    // One alarm message of the PLC down the record road, which raises the alert for it.
    void Message(int mode, int code, const std::string& text)
    {
        QvTime t;
        t.hours = 4, t.minutes = 12, t.seconds = 30.5f;
        std::vector<unsigned char> record = QvBuildStatus(0, t, 1, uint32_t(mode), code, text);
        CRecordIntake::StatusCallback(&intake, record.data(), (unsigned long)record.size());
        intake.OnStatusReady();
    }
    void Raise(int code, const std::string& text) { Message(1, code, text); }
    void Clear(int code, const std::string& text) { Message(0, code, text); }

    int State(int entry) const { return list.Entry(entry).state; }
    // The row that shows entry i.
    int Row(int entry) const { return list.Count() - 1 - entry; }
    int ActiveEntries() const
    {
        int n = 0;
        for (int i = 0; i < list.Count(); ++i)
            n += list.Entry(i).state == AlarmRecord::Active;
        return n;
    }
};
} // namespace

TEST_F(AlarmListTest, EntriesGoInAtTheTopAndOnlyFromSourceOne)
{
    Raise(13, "11002,Bottom lock lost");
    Raise(5, "11003,Sound velocity probe timed out");
    Clear(0, "System Health Check Passed");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.EntryOfRow(0), 2);
    EXPECT_EQ(list.Entry(list.EntryOfRow(0)).type, AlarmRecord::TypeStatus);
    EXPECT_EQ(list.Entry(list.EntryOfRow(2)).code, 13);
    EXPECT_EQ(list.EntryOfRow(3), -1);
    EXPECT_EQ(list.Entry(0).stamp.hours, 4);
    EXPECT_EQ(recorder.log, (QStringList{"EntryAdded", "EntryAdded", "EntryAdded"}));

    recorder.log.clear();
    list.AddMessage("11002,Bottom lock lost", 2, 1, 13, {});
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(recorder.log.isEmpty());
    // A clearing message clears whatever its source.
    list.AddMessage("11002,Bottom lock lost", 2, 0, 13, {});
    EXPECT_EQ(State(0), AlarmRecord::Cleared);
    EXPECT_EQ(recorder.log, QStringList{"ListRebuilt"});
}

// Equal code, sensor, A and B clear, whatever the text after them and whichever state the entry is in.
TEST_F(AlarmListTest, AClearingMessageClearsEveryMatchingEntry)
{
    Raise(4, "7,2,33,Pump");
    Raise(4, "7,2,34,Pump");
    Raise(4, "7,2,33,Pump");
    Raise(4, "8,2,33,Pump");
    Raise(5, "7,Pump");
    Raise(4, "7,2,33,Pump");
    list.Acknowledge({Row(2)});
    list.Cancel({Row(5)});
    ASSERT_EQ(alert.Count(), 4);
    recorder.log.clear();

    Clear(4, "7,2,33,something else");
    const int expected[] = {AlarmRecord::Cleared, AlarmRecord::Active, AlarmRecord::Cleared,
                            AlarmRecord::Active,  AlarmRecord::Active, AlarmRecord::Cleared};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(State(i), expected[i]) << i;
    EXPECT_EQ(list.Count(), 6) << "the clearing message is not stored";
    EXPECT_EQ(alert.Count(), 3) << "lowered for the one active entry it cleared";
    EXPECT_EQ(recorder.log, QStringList{"ListRebuilt"});

    // Cleared once, an entry stays cleared; a second clear changes nothing.
    Clear(4, "7,2,33,Pump");
    EXPECT_EQ(alert.Count(), 3);
    Clear(3, "5,120,0");
    EXPECT_EQ(alert.Count(), 3);
}

// The operator's operations on one row, from each state: the new state, what goes to the controller and
// how far the alert falls.
TEST_F(AlarmListTest, AcknowledgeCancelAndEnableFollowTheStateTable)
{
    enum Op
    {
        Acknowledge,
        Cancel,
        Enable
    };
    enum From
    {
        Active,
        Cleared,
        Acknowledged,
        Disabled,
        Status
    };
    struct Case
    {
        From from;
        Op op;
        int to;
        const char* sent;
        int lowered;
    } cases[] = {
        {Active, Acknowledge, AlarmRecord::Acknowledged, "", 1},
        {Cleared, Acknowledge, AlarmRecord::Acknowledged, "", 0},
        {Acknowledged, Acknowledge, AlarmRecord::Acknowledged, "", 0},
        {Disabled, Acknowledge, AlarmRecord::Acknowledged, "", 0},
        {Status, Acknowledge, AlarmRecord::Cleared, "", 0},
        {Active, Cancel, AlarmRecord::Disabled, "Alarm(8,0)", 1},
        {Cleared, Cancel, AlarmRecord::Cleared, "Alarm(8,0)", 0},
        {Acknowledged, Cancel, AlarmRecord::Disabled, "Alarm(8,0)", 0},
        {Disabled, Cancel, AlarmRecord::Disabled, "", 0},
        {Status, Cancel, AlarmRecord::Cleared, "", 0},
        {Active, Enable, AlarmRecord::Active, "Alarm(8,1)", 0},
        {Cleared, Enable, AlarmRecord::Cleared, "Alarm(8,1)", 0},
        {Acknowledged, Enable, AlarmRecord::Acknowledged, "", 0},
        {Disabled, Enable, AlarmRecord::Acknowledged, "Alarm(8,1)", 0},
        {Status, Enable, AlarmRecord::Cleared, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", operation " << c.op);
        list.QueryAll();
        Raise(1, "a standing alarm that keeps the count above 0");
        if (c.from == Status)
            Clear(0, "System Health Check Passed");
        else
            Raise(8, "11001,Data rate below nominal");
        if (c.from == Cleared)
            Clear(8, "11001,Data rate below nominal");
        else if (c.from == Acknowledged)
            list.Acknowledge({0});
        else if (c.from == Disabled)
            list.Cancel({0});
        client->calls.clear();
        const int before = alert.Count();

        switch (c.op)
        {
        case Acknowledge:
            list.Acknowledge({0});
            break;
        case Cancel:
            list.Cancel({0});
            break;
        case Enable:
            list.Enable({0});
            break;
        }
        EXPECT_EQ(State(1), c.to);
        EXPECT_EQ(client->calls.join(' '), c.sent);
        EXPECT_EQ(before - alert.Count(), c.lowered);
        EXPECT_EQ(State(0), AlarmRecord::Active) << "an entry not selected keeps its state";
    }
}

// The alert's count is the number of active entries: raised by the record road for each new one, lowered
// once as each stops being active. The lamp and the sound follow it.
TEST_F(AlarmListTest, TheAlertFollowsTheActiveEntries)
{
    struct Step
    {
        const char* what;
        std::function<void()> run;
        int count;
        bool sound;
        bool red;
        bool round;
    } steps[] = {
        {"raise two", [&] { Raise(2, "11002,Sensor not answering its commands"), Raise(1, "Disk full"); }, 2,
         true, true, false},
        {"one cleared", [&] { Clear(2, "11002,Sensor not answering its commands"); }, 1, true, true, false},
        {"the other acknowledged", [&] { list.Acknowledge({0}); }, 0, false, false, false},
        {"raise one", [&] { Raise(7, "11002,Serial link framing errors"); }, 1, true, true, false},
        {"cancelled", [&] { list.Cancel({0}); }, 0, false, false, false},
        {"raise two more", [&] { Raise(9, "11004,Drift"), Raise(6, "11004,Navigation solution degraded"); },
         2, true, true, false},
        // The all-clear of a passed health check stills lamp and sound; the count stays.
        {"health check passed", [&] { Clear(0, "System Health Check Passed"); }, 2, false, false, true},
        // A cleared or acknowledged entry was lowered when it stopped being active: not again.
        {"acknowledge cleared and acknowledged rows",
         [&] {
             list.Acknowledge({Row(0), Row(1), Row(2)});
         },
         2, false, false, true},
        {"cancel acknowledged rows",
         [&] {
             list.Cancel({Row(0), Row(1)});
         },
         2, false, false, true},
        {"acknowledge both active",
         [&] {
             list.Acknowledge({Row(3), Row(4)});
         },
         0, false, false, false},
        {"raise one after the all-clear", [&] { Raise(12, "11004,Depth sensor reading out of range"); }, 1,
         true, true, false},
        // "Query All" takes the active entries away; the controller's answer raises them again.
        {"query all", [&] { list.QueryAll(); }, 0, false, false, false},
        {"the standing one comes back", [&] { Raise(12, "11004,Depth sensor reading out of range"); }, 1,
         true, true, false},
        {"and clears", [&] { Clear(12, "11004,Depth sensor reading out of range"); }, 0, false, false, false},
        // Mode 0 of code 0 is no alarm; neither is a health check sent with a mode.
        {"code 0 with a mode", [&] { Raise(0, "System Health Check Passed"); }, 0, false, false, false},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(alert.Count(), s.count);
        EXPECT_EQ(alert.Count(), ActiveEntries());
        EXPECT_EQ(view.sound, s.sound);
        EXPECT_EQ(view.colour == IAlarmAlertView::Red, s.red);
        EXPECT_EQ(view.blink, s.red);
        if (view.colour == IAlarmAlertView::Green)
        {
            EXPECT_EQ(view.round, s.round);
        }
    }
    EXPECT_EQ(client->calls.count("ReportAlarms"), 1);
}

TEST_F(AlarmListTest, QueryAllTakesEveryEntryAwayAndAsksTheControllerAgain)
{
    Raise(13, "11002,Bottom lock lost");
    Clear(0, "System Health Check Passed");
    Raise(3, "11001,20517,20530");
    recorder.log.clear();
    list.QueryAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ActiveCount(), 0);
    EXPECT_EQ(client->calls, QStringList{"ReportAlarms"});
    EXPECT_EQ(recorder.log, QStringList{"ListRebuilt"});
    // What the controller sends again is a new entry; the old ones no longer clear.
    Raise(13, "11002,Bottom lock lost");
    Clear(13, "11002,Bottom lock lost");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(State(0), AlarmRecord::Cleared);
    EXPECT_EQ(alert.Count(), 0);
}

TEST_F(AlarmListTest, CodeFifteenTellsTheLinkPagesAlsoWhenItClears)
{
    Raise(15, "PLC closes the link");
    EXPECT_EQ(recorder.log, (QStringList{"PostToPage(0,0x800c)", "PostToPage(1,0x800c)", "EntryAdded"}));
    recorder.log.clear();
    Clear(15, "PLC closes the link");
    EXPECT_EQ(recorder.log, (QStringList{"PostToPage(0,0x800c)", "PostToPage(1,0x800c)", "ListRebuilt"}));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(State(0), AlarmRecord::Cleared);
}

TEST_F(AlarmListTest, WithoutALinkCommandsAreDroppedAndTheStateChangesAllTheSame)
{
    Raise(8, "11001,Data rate below nominal");
    Raise(11, "11003,117,Client subscription stalled");
    ASSERT_TRUE(session.Disconnect());
    client->calls.clear();
    list.Cancel({0, 1});
    list.Enable({1});
    list.QueryAll();
    EXPECT_TRUE(client->calls.isEmpty()) << client->calls.join(' ').toStdString();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(alert.Count(), 0);
}

// Rows outside the list, a row given twice and no rows at all change nothing they should not.
TEST_F(AlarmListTest, RowsOutsideTheListAreLeftOut)
{
    Raise(8, "11001,Data rate below nominal");
    recorder.log.clear();
    list.Cancel({});
    EXPECT_TRUE(recorder.log.isEmpty()) << "Cancel with nothing selected does nothing";
    list.Acknowledge({-1, 1, 5});
    list.Cancel({7});
    list.Enable({-3});
    EXPECT_EQ(State(0), AlarmRecord::Active);
    EXPECT_TRUE(client->calls.isEmpty());
    list.Acknowledge({0, 0});
    EXPECT_EQ(State(0), AlarmRecord::Acknowledged);
    EXPECT_EQ(alert.Count(), 0);
}

// A long flood of alarms of every shape: the count, the active entries and the alert agree at the end,
// and every entry the flood left active is cleared by its own clearing message.
TEST_F(AlarmListTest, AFloodOfMessagesLeavesTheListTrue)
{
    std::mt19937 rng(7);
    const std::string shapes[] = {
        "", ",,,,", "11002", "1,2,3,4,5,6,7", std::string(10000, '9'), std::string("a\0b", 3)};
    std::vector<std::pair<int, std::string>> raised;
    int added = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const int code = int(rng() % 18);
        const std::string text = rng() % 4 == 0
                                     ? shapes[rng() % 6]
                                     : std::to_string(11000 + rng() % 5) + "," + std::to_string(rng() % 40);
        const bool clear = rng() % 2 == 0 && code != 0;
        // Straight into the list: the queue of the record road holds 30 records at most.
        list.AddMessage(QString::fromLatin1(text.data(), qsizetype(text.size())), 1, clear ? 0 : 1, code, {});
        if (!clear)
        {
            ++added;
            if (code != 0)
            {
                alert.RaiseAlarmAlert();
                raised.emplace_back(code, text);
            }
        }
    }
    EXPECT_EQ(list.Count(), added);
    EXPECT_EQ(list.ActiveCount(), ActiveEntries());
    EXPECT_EQ(alert.Count(), ActiveEntries());
    EXPECT_GT(ActiveEntries(), 0);
    for (const auto& [code, text] : raised)
        list.AddMessage(QString::fromLatin1(text.data(), qsizetype(text.size())), 1, 0, code, {});
    EXPECT_EQ(ActiveEntries(), 0);
    EXPECT_EQ(alert.Count(), 0);
    EXPECT_FALSE(view.sound);
}
