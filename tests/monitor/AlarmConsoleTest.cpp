// The alarm window in the program: made hidden at start, shown by "View", fed by the record road, lowering
// the console's lamp and sound, telling the Setup page to drop the link, running the options dialog.
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "control/MonitoringOptionsDlg.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/LampStatic.h"
#include "monitor/AlarmWindow.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "support/FakeMarlClient.h"
#include "support/TestEnvironment.h"
#include "tests/monitor/AlarmTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace
{
// Runs the whole program around a scripted message box, a fake clock and a fake client, so a test
// can deliver messages and read the list, lamp, sound and client calls. The program holds pointers
// to the boxes and the clock, so they are declared before it and outlive it.
class AlarmConsoleTest : public ::testing::Test
{
protected:
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CSettings config;
    // Owned by the program once SetUp has wrapped it in a unique_ptr; this raw pointer is valid
    // only while the program keeps the client.
    CFakeMarlClient* client = new CFakeMarlClient;
    std::unique_ptr<CConsoleProgram> program;
    CAlarmWindow* window = nullptr;
    CLampStatic* lamp = nullptr;

    // The message boxes are installed before the program exists, and the default settings are
    // saved so that a choice stored by an earlier test cannot leak in. A failed assertion here
    // makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        platform::SetMessageBoxes(&boxes);
        config.Store().SetDefaults();
        config.Store().Save();
        program = std::make_unique<CConsoleProgram>(config, std::unique_ptr<CMarlRemoteClient>(client),
                                                    &boxes, &clock);
        program->Initialise();
        window = program->AlarmDisplay();
        ASSERT_TRUE(window);
        lamp = qobject_cast<CLampStatic*>(Console().Control(ConsoleId::AlarmLamp));
        ASSERT_TRUE(lamp);
    }
    void TearDown() override
    {
        // The program goes first, so a message box raised while it shuts down still meets the
        // scripted ones.
        program.reset();
        platform::SetMessageBoxes(nullptr);
    }

    CConsoleDlg& Console() { return program->Console(); }
    QWidget* SetupControl(int id)
    {
        auto* page = dynamic_cast<CConnectionPage*>(Console().TabCtrl()->Page(CConsoleTabCtrl::PageSetup));
        return page ? page->Control(id) : nullptr;
    }
    // Connects by clicking the Setup page's button, as an operator would. A failed assertion
    // leaves this helper but not the calling test.
    void Connect()
    {
        QTest::mouseClick(SetupControl(ConnectionId::Connect), Qt::LeftButton);
        ASSERT_TRUE(program->Session().IsConnected()) << boxes.Texts().join('|').toStdString();
        // Forgets the calls made while connecting, so a test can compare the list with just what
        // its own steps caused.
        client->calls.clear();
    }
    // An alarm message from the PLC, as the library's thread hands it over; then the road runs.
    void Deliver(int mode, int code, const std::string& text, int hours = 3, int minutes = 0,
                 float seconds = 0)
    {
        QvTime t;
        t.year = 2026, t.day = 352, t.hours = uint8_t(hours), t.minutes = uint8_t(minutes),
        t.seconds = seconds;
        // Mode 1 raises the alarm of the given code and mode 0 clears it; the tests below rely on
        // both.
        client->DeliverStatus(QvBuildStatus(0, t, 1, uint32_t(mode), code, text));
        // The second pass runs what the first may have queued in turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QTreeView* View() const { return window->View(); }
    QString Cell(int row, int column) const { return View()->model()->index(row, column).data().toString(); }
    // Clears the old selection first, so that a button acts on exactly these rows. Row numbers
    // hold for the moment of the call, since a new alarm enters at row 0 and pushes the others
    // down.
    void SelectRows(std::initializer_list<int> rows)
    {
        View()->clearSelection();
        for (int r : rows)
            View()->selectionModel()->select(View()->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void ClickAlarm(int id) { QTest::mouseClick(window->Control(id), Qt::LeftButton); }
    // Asks for the blink timer rather than the lamp's state, because the state changes while the
    // lamp blinks.
    bool LampRedBlinking() const
    {
        return lamp->ColourOffset() == CLampStatic::Red && lamp->IsTimerRunning(CLampStatic::BlinkTimer);
    }
    bool Sounding() { return Console().AlarmSoundPeriod() > 0; }
};

// Saves a picture into the test's folder, and into MARL_SCREENSHOT_DIR when that is set.
void SavePicture(const QImage& image, const QString& name)
{
    image.save(testenv::Folder() + name);
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}
} // namespace

TEST_F(AlarmConsoleTest, TheWindowIsMadeHiddenAndViewShowsAndHidesIt)
{
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(window->parentWidget(), nullptr);
    // The intake feeds the window directly, so alarms are listed while it is hidden; most tests
    // here never show it.
    EXPECT_EQ(program->Intake().GetReceivers().alarms, window);
    Console().show();
    QTest::mouseClick(Console().Control(ConsoleId::AlarmView), Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(Console().Control(ConsoleId::AlarmView), Qt::LeftButton);
    EXPECT_TRUE(window->isHidden());
    Console().hide();
}

TEST_F(AlarmConsoleTest, TheLampAndTheSoundFollowTheActiveAlarms)
{
    Connect();
    Deliver(1, 13, "11002,Bottom lock lost");
    Deliver(1, 4, "11003,2,37,Receiver array");
    ASSERT_EQ(View()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 5), "Service Required");
    EXPECT_TRUE(LampRedBlinking());
    EXPECT_TRUE(Sounding());

    // The clearing message finds the standing entry by its code and changes its state in place:
    // code 13 stays at row 1, below the newer code 4.
    Deliver(0, 13, "11002,Bottom lock lost");
    EXPECT_EQ(Cell(1, 1), "Cleared");
    EXPECT_TRUE(LampRedBlinking()) << "one alarm still stands";
    EXPECT_TRUE(Sounding());

    SelectRows({0});
    ClickAlarm(AlarmId::Acknowledge);
    EXPECT_EQ(Cell(0, 1), "Acknowledged");
    // With the last active alarm acknowledged the blinking stops, and the lamp stands lit, green
    // and square. The square tells this case from the round lamp after a passed health check.
    EXPECT_FALSE(lamp->IsTimerRunning(CLampStatic::BlinkTimer));
    EXPECT_EQ(lamp->ColourOffset(), CLampStatic::Green);
    EXPECT_EQ(lamp->State(), CLampStatic::Lit);
    EXPECT_EQ(lamp->ShapeOffset(), CLampStatic::Square);
    EXPECT_FALSE(Sounding());
    EXPECT_EQ(program->Alert().Count(), 0);

    // Raised again and cancelled: the PLC is told to stop raising it.
    Deliver(1, 8, "11001,Data rate below nominal");
    EXPECT_TRUE(Sounding());
    SelectRows({0});
    ClickAlarm(AlarmId::Cancel);
    // The whole list is compared, so this also shows that the acknowledgement above sent the
    // client nothing.
    EXPECT_EQ(client->calls, QStringList{"Alarm(8,0)"});
    EXPECT_FALSE(Sounding());

    // A passed health check stills a standing alarm; the lamp goes green and round.
    Deliver(1, 6, "11004,Navigation solution degraded");
    Deliver(0, 0, "System Health Check Passed");
    EXPECT_EQ(Cell(0, 0), "STATUS");
    EXPECT_FALSE(Sounding());
    EXPECT_EQ(lamp->ColourOffset(), CLampStatic::Green);
    EXPECT_EQ(lamp->ShapeOffset(), CLampStatic::Circular);
    // The health check silences the sound and turns the lamp green, yet the alarm of code 6 still
    // counts in the alert. Count and lamp therefore need not agree.
    EXPECT_EQ(program->Alert().Count(), 1);
}

// Code 15: the window posts 0x800C to the pages, and the Setup page drops the link.
TEST_F(AlarmConsoleTest, CodeFifteenMakesTheSetupPageDropTheLink)
{
    Connect();
    Deliver(1, 15, "PLC closes the link");
    QCoreApplication::processEvents();
    EXPECT_FALSE(program->Session().IsConnected());
    // Looks for the one call instead of comparing the whole list, which leaves room for other
    // calls made while the link goes down.
    EXPECT_TRUE(client->calls.contains("Disconnect")) << client->calls.join(' ').toStdString();
    auto* setupLamp = qobject_cast<CLampStatic*>(SetupControl(ConnectionId::Lamp));
    ASSERT_TRUE(setupLamp);
    EXPECT_EQ(setupLamp->ColourOffset(), CLampStatic::Red);
    EXPECT_EQ(setupLamp->State(), CLampStatic::Lit);
    EXPECT_FALSE(SetupControl(ConnectionId::Update)->isEnabled());
    // The message that ended the link is still listed, with its text in column 4.
    EXPECT_EQ(Cell(0, 4), "PLC closes the link");
}

TEST_F(AlarmConsoleTest, OptionsRunsTheMonitoringOptionsDialogOverTheWindow)
{
    Connect();
    window->show();
    bool seen = false;
    QWidget* over = nullptr;
    // Must be queued before the click on Options: that click returns only when the modal dialog
    // has closed, so this code runs inside the dialog's own event loop.
    QTimer::singleShot(0,
                       [&]
                       {
                           auto* dialog =
                               qobject_cast<CMonitoringOptionsDlg*>(QApplication::activeModalWidget());
                           // Without the dialog, seen stays false and the assertion after the
                           // click reports it.
                           if (!dialog)
                               return;
                           seen = true;
                           over = dialog->parentWidget();
                           // mouseClick aims at the middle of a control by default; the point (6,
                           // 6) hits near its top left corner instead, where a check box has its
                           // mark.
                           QTest::mouseClick(dialog->Control(MonitoringId::AutoHealthCheck), Qt::LeftButton,
                                             {}, QPoint(6, 6));
                           QTest::mouseClick(dialog->Control(MonitoringId::Ok), Qt::LeftButton);
                       });
    ClickAlarm(AlarmId::Options);
    ASSERT_TRUE(seen) << "no monitoring options dialog came up";
    EXPECT_EQ(over, window);
    // Connect emptied the list, so both identical calls come from this one run of the dialog.
    EXPECT_EQ(client->calls, (QStringList{"AutoHealthCheck(1,10000)", "AutoHealthCheck(1,10000)"}));
    EXPECT_EQ(testenv::Copy(config.Store().Record().autoHealthCheck), 1);
    window->hide();
}

TEST_F(AlarmConsoleTest, AfterQuitAlarmMessagesGoNowhere)
{
    Connect();
    // Close takes the alarm window away while the program object lives on. From here the fixture's
    // window pointer must not be used, so the checks ask the program. The intake's receiver has to
    // be cleared too, or the next message would go to a window that is gone.
    program->Close();
    EXPECT_EQ(program->AlarmDisplay(), nullptr);
    EXPECT_EQ(program->Intake().GetReceivers().alarms, nullptr);
    Deliver(1, 13, "11002,Bottom lock lost");
    EXPECT_EQ(program->Alert().Count(), 1) << "the road still raises the alert; nothing else is there";
}

// The pictures of the README: a night's list with entries in every state, and the console beside it.
TEST_F(AlarmConsoleTest, Screenshots)
{
    Console().move(0, 0);
    Console().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Console()));
    Connect();
    // Seconds before the console's clock.
    struct Message
    {
        int mode, code;
        const char* text;
        double ago;
    } night[] = {
        {0, 0, "System Health Check Passed", 1437.8},
        {1, 3, "11001,20517,20530", 1264.1},
        {1, 4, "11003,2,37,Receiver array", 1112.5},
        {1, 13, "11002,Bottom lock lost", 1002.0},
        {0, 3, "11001,20517,20530", 938.9},
        {1, 6, "11004,Navigation solution degraded", 834.6},
        {1, 10, "11000,2,Client send buffer overflow", 710.0},
        {1, 9, "11004,Time stamp drift against the PLC clock", 573.3},
        {0, 9, "11004,Time stamp drift against the PLC clock", 542.7},
        {1, 1, "Record disk above 90 percent full", 440.0},
        {1, 14, "2,41,Command queue full", 263.4},
        {1, 3, "11000,4411,0", 212.2},
        {1, 8, "11001,Data rate below nominal", 62.5},
    };
    // Read once, so that the gaps between the messages stay exactly as the table gives them.
    const QTime now = QTime::currentTime();
    for (const Message& m : night)
    {
        // QTime wraps at midnight: at 00:10:00, 1437.8 seconds ago becomes 23:46:02.2, while
        // Deliver keeps the same day.
        const QTime at = now.addMSecs(-qint64(m.ago * 1000));
        Deliver(m.mode, m.code, m.text, at.hour(), at.minute(), float(at.second() + at.msec() / 1000.0));
    }
    // Thirteen messages make eleven rows, because the two clearing ones (codes 3 and 9) change
    // entries already there. The later alarm of code 3 gets a row of its own, as the first was
    // cleared by then.
    ASSERT_EQ(View()->model()->rowCount(), 11);
    // The operator has acknowledged the lost bottom lock and the navigation warning and cancelled the
    // client's buffer overflow; four alarms still stand.
    SelectRows({7, 6});
    // Counted from the newest at row 0, row 7 is code 13 and row 6 is code 6; row 5, cancelled
    // next, is code 10.
    ClickAlarm(AlarmId::Acknowledge);
    SelectRows({5});
    ClickAlarm(AlarmId::Cancel);
    // No click follows; this just leaves one row selected for the picture.
    SelectRows({2});
    const QStringList states{"Active",       "Active",       "Active", "Active",  "Cleared", "Disabled",
                             "Acknowledged", "Acknowledged", "Active", "Cleared", "Cleared"};
    for (int row = 0; row < 11; ++row)
        EXPECT_EQ(Cell(row, 1), states[row]) << row;
    // The five rows still Active are 0, 1, 2, 3 and 8. Acknowledged, cancelled and cleared entries
    // no longer count.
    EXPECT_EQ(program->Alert().Count(), 5);
    ASSERT_TRUE(LampRedBlinking());

    QTest::mouseClick(Console().Control(ConsoleId::AlarmView), Qt::LeftButton);
    window->move(Console().frameGeometry().right() + 12, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);
    // The lamp blinks every 50 ms: take the picture while it is lit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lamp->State() == CLampStatic::Lit; }, 2000));
    const QImage list = window->grab().toImage();
    const QImage console = Console().grab().toImage();
    // Neither grab returns to the event loop, so the blink timer cannot fire between them; this
    // confirms that the console was taken with its lamp lit.
    ASSERT_EQ(lamp->State(), CLampStatic::Lit);
    SavePicture(list, QStringLiteral("alarm-window.png"));

    const int gap = 12;
    // As wide as both pictures and the gap, as high as the taller one; the fill shows in the gap
    // and below the shorter picture.
    QImage both(console.width() + gap + list.width(), std::max(console.height(), list.height()),
                QImage::Format_RGB32);
    both.fill(QColor(58, 64, 72));
    QPainter p(&both);
    p.drawImage(0, 0, console);
    p.drawImage(console.width() + gap, 0, list);
    // The painter must let go of the image before it is saved.
    p.end();
    SavePicture(both, QStringLiteral("alarm-window-console.png"));
    window->hide();
    Console().hide();
}
