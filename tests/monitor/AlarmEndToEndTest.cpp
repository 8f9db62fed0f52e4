// The alarm window against plcsim over the real link, the PLC's clock running a hundred times fast:
// its alarms are raised and cleared in the list, the console's lamp and sound follow the standing ones,
// and "Cancel" and "Enable" stop and start the PLC's raises of a code.
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/LampStatic.h"
#include "monitor/AlarmWindow.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/PlcSimProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace
{
// Seconds of the day of an entry's stamp.
double SecondsOfDay(const AlarmRecord& e)
{
    return e.stamp.hours * 3600.0 + e.stamp.minutes * 60.0 + e.stamp.seconds;
}

class AlarmEndToEnd : public ::testing::Test
{
protected:
    CPlcSimProcess plc;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CSettings config;
    std::unique_ptr<CConsoleProgram> program;
    CAlarmWindow* window = nullptr;
    CLampStatic* lamp = nullptr;
    // Every moment the alert was seen out of step with the list, described.
    QStringList outOfStep;

    void SetUp() override
    {
        const QString root = testenv::Folder() + "plc-alarms";
        QDir().mkpath(root);
        ASSERT_TRUE(plc.Start({"--rate", "100", "--seed", "5", "--data-root", root}))
            << "plcsim did not start";
        platform::SetMessageBoxes(&boxes);
        config.Store().SetDefaults();
        config.Store().Record().plcPort = plc.Port();
        config.Store().Save();
        program = std::make_unique<CConsoleProgram>(config, nullptr, &boxes, &clock);
        program->Initialise();
        window = program->AlarmDisplay();
        lamp = qobject_cast<CLampStatic*>(program->Console().Control(ConsoleId::AlarmLamp));
        ASSERT_TRUE(window && lamp);
        program->Console().show();
        QTest::mouseClick(program->Console().Control(ConsoleId::AlarmView), Qt::LeftButton);
        auto* setup =
            dynamic_cast<CConnectionPage*>(program->Console().TabCtrl()->Page(CConsoleTabCtrl::PageSetup));
        ASSERT_TRUE(setup);
        QTest::mouseClick(setup->Control(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(program->Session().IsConnected()) << boxes.Texts().join('|').toStdString();
    }
    void TearDown() override
    {
        if (program)
            program->Session().Disconnect();
        program.reset();
        platform::SetMessageBoxes(nullptr);
        plc.Stop();
    }

    const CAlarmList& List() const { return window->List(); }
    bool Sounding() { return program->Console().AlarmSoundPeriod() > 0; }
    bool Blinking() const { return lamp->IsTimerRunning(CLampStatic::BlinkTimer); }

    // Whether the alert shows what the list holds: as many alarms counted as entries active, the lamp
    // blinking red and the sound due while one is, the lamp green and silent while none is.
    void CheckAlert()
    {
        const int count = program->Alert().Count();
        const bool standing = List().ActiveCount() > 0;
        const bool red = lamp->ColourOffset() == CLampStatic::Red;
        if (count != List().ActiveCount() || standing != Sounding() || standing != Blinking() ||
            standing != red)
            outOfStep << QStringLiteral("count %1, active %2, sound %3, blink %4, red %5")
                             .arg(count)
                             .arg(List().ActiveCount())
                             .arg(Sounding())
                             .arg(Blinking())
                             .arg(red);
    }
    // Runs the event loop until done holds, checking the alert after every pass; no fixed sleep.
    bool WaitFor(const std::function<bool()>& done, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!done())
        {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(5);
            CheckAlert();
        }
        return true;
    }
    // Entries from index from on that the PLC raised (not the health check, not one it sent again).
    std::vector<int> RaisedSince(int from) const
    {
        std::vector<int> raised;
        for (int i = from; i < List().Count(); ++i)
            if (List().Entry(i).type == AlarmRecord::TypeAlarm)
                raised.push_back(i);
        return raised;
    }
    int Cleared() const
    {
        int n = 0;
        for (int i = 0; i < List().Count(); ++i)
            n += List().Entry(i).state == AlarmRecord::Cleared;
        return n;
    }
    double PlcSecondsListed() const
    {
        if (List().Count() < 2)
            return 0;
        double span = SecondsOfDay(List().Entry(List().Count() - 1)) - SecondsOfDay(List().Entry(0));
        return span < 0 ? span + 86400 : span;
    }
    void SelectEntries(const std::vector<int>& entries)
    {
        QTreeView* view = window->View();
        view->clearSelection();
        for (int e : entries)
            view->selectionModel()->select(view->model()->index(List().Count() - 1 - e, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};
} // namespace

TEST_F(AlarmEndToEnd, AlarmsComeAndGoAndCancelStopsACode)
{
    // A few minutes of PLC time: alarms of several codes raised, many of them cleared by the PLC.
    ASSERT_TRUE(WaitFor([&] { return PlcSecondsListed() >= 240 && Cleared() >= 5; }))
        << "entries " << List().Count() << ", cleared " << Cleared() << ", PLC seconds "
        << PlcSecondsListed();
    std::set<int> codes;
    for (int i = 0; i < List().Count(); ++i)
    {
        const AlarmRecord& e = List().Entry(i);
        codes.insert(e.code);
        EXPECT_GE(e.code, 1);
        EXPECT_LE(e.code, 14);
        EXPECT_FALSE(e.info.isEmpty()) << i;
    }
    EXPECT_GE(codes.size(), 3u);

    // A moment when none stands: the lamp is green, nothing blinks and no sound is due.
    ASSERT_TRUE(WaitFor([&] { return List().ActiveCount() == 0; }));
    EXPECT_EQ(program->Alert().Count(), 0);
    EXPECT_FALSE(Sounding());
    EXPECT_FALSE(Blinking());
    EXPECT_EQ(lamp->ColourOffset(), CLampStatic::Green);
    // And the next one raised lights it again.
    ASSERT_TRUE(WaitFor([&] { return List().ActiveCount() > 0; }));
    EXPECT_TRUE(Sounding());
    EXPECT_TRUE(Blinking());

    // "Cancel" on an entry of each of three codes: the PLC raises none of them any more.
    std::vector<int> picked;
    std::set<int> cancelled;
    for (int i = List().Count() - 1; i >= 0 && cancelled.size() < 3; --i)
        if (cancelled.insert(List().Entry(i).code).second)
            picked.push_back(i);
    ASSERT_EQ(cancelled.size(), 3u);
    SelectEntries(picked);
    QTest::mouseClick(window->Control(AlarmId::Cancel), Qt::LeftButton);
    for (int e : picked)
        EXPECT_TRUE(List().Entry(e).state == AlarmRecord::Disabled ||
                    List().Entry(e).state == AlarmRecord::Cleared);
    const int since = List().Count();
    ASSERT_TRUE(WaitFor([&] { return RaisedSince(since).size() >= 30; }, 120000))
        << RaisedSince(since).size() << " raised since the cancel";
    for (int e : RaisedSince(since))
        EXPECT_EQ(cancelled.count(List().Entry(e).code), 0u)
            << "code " << List().Entry(e).code << " raised again";

    // "Enable" on one of them: its raises come back.
    int disabled = -1;
    for (int e : picked)
        if (List().Entry(e).state == AlarmRecord::Disabled)
            disabled = e;
    const int code = disabled >= 0 ? List().Entry(disabled).code : List().Entry(picked[0]).code;
    SelectEntries({disabled >= 0 ? disabled : picked[0]});
    QTest::mouseClick(window->Control(AlarmId::Enable), Qt::LeftButton);
    const int enabledAt = List().Count();
    EXPECT_TRUE(WaitFor(
        [&]
        {
            for (int e : RaisedSince(enabledAt))
                if (List().Entry(e).code == code)
                    return true;
            return false;
        },
        120000))
        << "code " << code << " not raised after Enable";

    // "Query All": the list starts again from what the PLC sends, and the alert with it.
    QTest::mouseClick(window->Control(AlarmId::QueryAll), Qt::LeftButton);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(program->Alert().Count(), 0);
    EXPECT_TRUE(WaitFor([&] { return List().Count() >= 3 && List().ActiveCount() == 0; }));
    EXPECT_FALSE(Sounding());

    EXPECT_TRUE(outOfStep.isEmpty()) << outOfStep.mid(0, 5).join('\n').toStdString();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().join('|').toStdString();
}
