// The alarm window: its look, its buttons by id on the rows selected in the list, and a long list.
#include "monitor/AlarmWindow.h"
#include "console/AlarmAlert.h"
#include "control/MonitoringOptionsDlg.h"
#include "link/ControllerSession.h"
#include "monitor/AlarmListModel.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "tests/monitor/AlarmTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace
{
// The declaration order matters. The link comes first because the references below bind to its
// members, and members die in reverse order, so the window goes before the alert and the session
// it was given.
class AlarmWindowTest : public ::testing::Test
{
protected:
    CRecordedLink link;
    CScriptedMessageBox& boxes = link.boxes;
    CSettings& config = link.config;
    CFakeMarlClient* client = link.client;
    CControllerSession& session = link.session;
    CAlarmAlert alert;
    // The window gets the same monitoring settings that the options test later hands to its
    // dialog.
    CAlarmWindow window{config.Monitoring()};
    QTreeView* view = nullptr;

    void SetUp() override
    {
        // The scripted boxes go in before anything can be clicked, so a message box becomes a
        // recorded text and does not wait for a user.
        platform::SetMessageBoxes(&boxes);
        ASSERT_TRUE(link.Connect());
        window.SetReceivers({&alert, nullptr, &session});
        view = qobject_cast<QTreeView*>(window.Control(AlarmId::List));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the view
        // without checking it again.
        ASSERT_TRUE(view);
    }
    // The boxes belong to the link, which dies with the fixture just after this, so the global
    // pointer must not keep pointing at them.
    void TearDown() override { platform::SetMessageBoxes(nullptr); }

    // A raise as the record road brings it: the entry, then the alert.
    void Raise(int code, const QString& text)
    {
        // The third argument tells a raise from a clear: 1 here, 0 in the clearing messages of the
        // flood test. AddMessage alone leaves the alert untouched, so tests that check the alert's
        // count go through Raise.
        window.AddMessage(text, 1, 1, code, {});
        alert.RaiseAlarmAlert();
    }
    void Click(int id) { QTest::mouseClick(window.Control(id), Qt::LeftButton); }
    QString Cell(int row, int column) const { return view->model()->index(row, column).data().toString(); }
    // Replaces the whole selection with the given rows. It goes through the selection model, which
    // leaves the current index alone, so a test that finds the current index moved knows the
    // window did it.
    void Select(std::initializer_list<int> rows)
    {
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};
} // namespace

TEST_F(AlarmWindowTest, LooksAsItsTemplateSays)
{
    EXPECT_EQ(window.windowTitle(), "Alarm/Status/Info Display");
    EXPECT_TRUE(window.isHidden()) << "made hidden; the console's View shows it";
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowIcon().isNull());

    const QStringList captions{"Query All", "Options", "Acknowledge", "Cancel", "Enable"};
    // Captions and ids are paired by position, so a new button needs an entry in both lists and a
    // higher loop bound.
    const int ids[] = {AlarmId::QueryAll, AlarmId::Options, AlarmId::Acknowledge, AlarmId::Cancel,
                       AlarmId::Enable};
    for (int i = 0; i < 5; ++i)
    {
        auto* b = qobject_cast<QPushButton*>(window.Control(ids[i]));
        ASSERT_TRUE(b) << ids[i];
        EXPECT_EQ(b->text(), captions[i]);
    }

    const QStringList titles{"Type", "Status", "Time Tag", "Sensor ID", "Info", "Cause"};
    const int widths[] = {70, 45, 75, 60, 180, 60};
    ASSERT_EQ(view->model()->columnCount(), 6);
    for (int c = 0; c < 6; ++c)
    {
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignCenter));
        EXPECT_GE(view->columnWidth(c), widths[c]) << c;
    }
    // The info column takes the room a wider window gives.
    window.resize(window.minimumSizeHint());
    // Column widths only settle once the window is laid out on screen, hence the show and the wait
    // before measuring.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int narrow = view->columnWidth(alarms::ColumnInfo);
    EXPECT_GE(narrow, 180);
    window.resize(window.width() + 200, window.height());
    // Lets pending layout work run before the width is read. All 200 extra pixels must land in the
    // info column, which means the other columns keep their widths.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->columnWidth(alarms::ColumnInfo), narrow + 200);
    window.hide();
    // Every state and cause name fits its column in the list's font.
    const QFontMetrics fm(view->font());
    EXPECT_GT(view->columnWidth(alarms::ColumnStatus), fm.horizontalAdvance("Acknowledged"));
    EXPECT_GT(view->columnWidth(alarms::ColumnCause), fm.horizontalAdvance("Humidity out of Range"));

    EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0, 35, 0));
    EXPECT_EQ(view->palette().color(QPalette::Text), QColor(0, 255, 55));
    // The selected rows keep their colour when the focus moves elsewhere, for instance to one of
    // the buttons.
    EXPECT_EQ(view->palette().color(QPalette::Inactive, QPalette::Highlight),
              view->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);

    // One row per entry, newest first, centred, with the icon of its type.
    window.AddMessage("System Health Check Passed", 1, 0, 0, {});
    // The text is split at its commas: 7 becomes the sensor, 33 the internal code and Pump the
    // start of the info. The cause comes from code 4, which is passed separately.
    Raise(4, "7,2,33,Pump");
    ASSERT_EQ(view->model()->rowCount(), 2);
    const QStringList top{"ALARM", "Active", "0:00:00", "7", "Pump, Internal Code = 33", "Service Required"};
    for (int c = 0; c < 6; ++c)
    {
        EXPECT_EQ(Cell(0, c), top[c]);
        EXPECT_EQ(view->model()->index(0, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    EXPECT_EQ(Cell(1, 0), "STATUS");
    EXPECT_EQ(Cell(1, 3), "None");
    for (int row = 0; row < 2; ++row)
    {
        const QIcon icon = qvariant_cast<QIcon>(view->model()->index(row, 0).data(Qt::DecorationRole));
        const QImage expected(QStringLiteral(":/res/%1.png").arg(row == 0 ? 178 : 180));
        ASSERT_FALSE(expected.isNull());
        // Both images go through the same format because QImage takes differing formats as
        // unequal, and premultiplying also levels out colours hidden under fully transparent
        // pixels.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        EXPECT_EQ(icon.pixmap(16, 16).toImage().convertToFormat(premultiplied),
                  expected.convertToFormat(premultiplied))
            << row;
    }
    EXPECT_FALSE(view->model()->index(0, 1).data(Qt::DecorationRole).isValid());
    // Neither row above is a warning, so its picture and icon number are checked directly.
    EXPECT_FALSE(QImage(":/res/179.png").isNull());
    EXPECT_EQ(CAlarmListModel::IconId(AlarmRecord::TypeWarning), 179);
}

TEST_F(AlarmWindowTest, NeitherEscapeNorTheCloseBoxCloseIt)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    // The key is sent to the list as well, since a focused child sees it before the window does.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_TRUE(window.isVisible());
    // Hiding from code still works, unlike closing.
    window.hide();
}

TEST_F(AlarmWindowTest, AcknowledgeWithoutASelectionSaysSoAndSelectsTheTopRow)
{
    Click(AlarmId::Acknowledge);
    EXPECT_EQ(boxes.Texts(), QStringList{"No Items were selected!"}) << "also with an empty list";
    // Empties the record, so the next check proves that the second click brought up exactly one
    // box of its own.
    boxes.Reset();
    Raise(8, "11001,Data rate below nominal");
    Raise(13, "11002,Bottom lock lost");
    Click(AlarmId::Acknowledge);
    EXPECT_EQ(boxes.Texts(), QStringList{"No Items were selected!"});
    // The first click only selects the top row. Its state and the alert's count stay as they were
    // until a second click acknowledges it.
    EXPECT_EQ(window.SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(Cell(0, 1), "Active");
    EXPECT_EQ(alert.Count(), 2);
    Click(AlarmId::Acknowledge);
    EXPECT_EQ(Cell(0, 1), "Acknowledged");
    EXPECT_EQ(Cell(1, 1), "Active");
    EXPECT_EQ(alert.Count(), 1);
}

// The list is rebuilt; the first of the selected rows is selected again, current and in view.
TEST_F(AlarmWindowTest, AcknowledgeSelectsTheFirstSelectedRowAgain)
{
    window.resize(700, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Newest first means row 150 holds message 49. Nothing here scrolls, so in a window 300 pixels
    // high that row can only be in view if the window brought it there.
    for (int i = 0; i < 200; ++i)
        Raise(2, QStringLiteral("%1,Sensor not answering its commands").arg(i));
    // Two neighbours and one row further off: row 152 lies between them and must stay active, and
    // the alert's count drops from 200 to 197.
    Select({150, 151, 170});
    Click(AlarmId::Acknowledge);
    EXPECT_EQ(window.SelectedRows(), std::vector<int>{150});
    EXPECT_EQ(view->currentIndex().row(), 150);
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(view->model()->index(150, 0))));
    for (int row : {150, 151, 170})
        EXPECT_EQ(Cell(row, 1), "Acknowledged") << row;
    EXPECT_EQ(Cell(152, 1), "Active");
    EXPECT_EQ(alert.Count(), 197);
    window.hide();
}

TEST_F(AlarmWindowTest, CancelAndEnableActOnTheSelectedRows)
{
    Raise(8, "11001,Data rate below nominal");
    Raise(11, "11003,117,Client subscription stalled");
    Raise(13, "11002,Bottom lock lost");
    Select({0, 2});
    Click(AlarmId::Cancel);
    // The rows from the top are codes 13, 11 and 8, so selecting 0 and 2 disables 13 and 8, sent
    // in row order. The alert's count falls from three to one.
    EXPECT_EQ(client->calls, (QStringList{"Alarm(13,0)", "Alarm(8,0)"}));
    EXPECT_EQ(Cell(0, 1), "Disabled");
    EXPECT_EQ(Cell(1, 1), "Active");
    EXPECT_EQ(Cell(2, 1), "Disabled");
    EXPECT_TRUE(window.SelectedRows().empty()) << "a rebuild leaves nothing selected";
    EXPECT_EQ(alert.Count(), 1);

    client->calls.clear();
    Click(AlarmId::Cancel);
    EXPECT_TRUE(client->calls.isEmpty()) << "nothing selected, nothing happens";

    Select({0, 1});
    Click(AlarmId::Enable);
    // Both selected rows are sent, even the one that was active already. The disabled entry comes
    // back as acknowledged, not as active, while the active one keeps its state.
    EXPECT_EQ(client->calls, (QStringList{"Alarm(13,1)", "Alarm(11,1)"}));
    EXPECT_EQ(Cell(0, 1), "Acknowledged");
    EXPECT_EQ(Cell(1, 1), "Active");
    client->calls.clear();
    Select({0});
    Click(AlarmId::Enable);
    EXPECT_TRUE(client->calls.isEmpty()) << "Enable on an acknowledged entry sends nothing";
}

TEST_F(AlarmWindowTest, ANewRowLeavesTheSelectionOnItsEntryAndQueryAllEmptiesTheList)
{
    Raise(8, "11001,Data rate below nominal");
    Raise(13, "11002,Bottom lock lost");
    Select({1});
    Raise(5, "11003,Sound velocity probe timed out");
    // The new row goes in at the top and pushes the selected entry from row 1 to row 2. The
    // selection has to follow the entry, or the next button would act on another alarm.
    EXPECT_EQ(window.SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(Cell(2, 4), "Data rate below nominal");

    Click(AlarmId::QueryAll);
    EXPECT_EQ(view->model()->rowCount(), 0);
    // Emptying the list goes with one request to report the alarms again, and the alert's count
    // returns to zero with it.
    EXPECT_EQ(client->calls, QStringList{"ReportAlarms"});
    EXPECT_EQ(alert.Count(), 0);
}

// "Options" runs the monitoring options dialog; after its "OK" the health check goes once more.
TEST_F(AlarmWindowTest, OptionsSendsTheHealthCheckAgainAfterOk)
{
    bool ran = false;
    window.SetOptionsDialog(
        [&](QWidget* parent)
        {
            ran = true;
            CMonitoringOptionsDlg dialog(config.Monitoring(), &session, parent);
            // exec() blocks in its own event loop, so the input must be queued beforehand. The
            // dialog as context drops the callback if the dialog is gone before it runs.
            QTimer::singleShot(
                0, &dialog,
                [&]
                {
                    qobject_cast<QLineEdit*>(dialog.Control(MonitoringId::Interval))->setText("20");
                    // Aimed near the top left corner, since the default is the centre of the
                    // control.
                    QTest::mouseClick(dialog.Control(MonitoringId::AutoHealthCheck), Qt::LeftButton, {},
                                      QPoint(6, 6));
                    QTest::mouseClick(dialog.Control(MonitoringId::Ok), Qt::LeftButton);
                });
            return dialog.exec() == QDialog::Accepted;
        });
    Click(AlarmId::Options);
    EXPECT_TRUE(ran);
    // The 20 typed above is sent as 20000. One call comes from the dialog's own OK, the other from
    // the window once the function has returned true.
    EXPECT_EQ(client->calls, (QStringList{"AutoHealthCheck(1,20000)", "AutoHealthCheck(1,20000)"}));

    client->calls.clear();
    window.SetOptionsDialog([](QWidget*) { return false; });
    Click(AlarmId::Options);
    EXPECT_TRUE(client->calls.isEmpty()) << "cancelled: nothing more";
}

// A flood of alarm messages into a shown window: each new message is one row, each clear one reset, and
// the list stays true to its entries from the top to the bottom.
TEST_F(AlarmWindowTest, AFloodOfMessagesLeavesTheWindowWorking)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int resets = 0, inserts = 0;
    // Counting both signals tells an added row from a rebuilt list, which the row count alone
    // could not show.
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    for (int i = 0; i < 100000; ++i)
    {
        const int sensor = 11000 + i % 5;
        // Every third message, starting with i = 2, is a clear. Each text carries its own number,
        // so no two entries read the same.
        window.AddMessage(QStringLiteral("%1,Flooding message %2").arg(sensor).arg(i), 1, i % 3 == 2 ? 0 : 1,
                          7, {});
        // Gives the shown window regular chances to paint and handle events while the list grows.
        if (i % 2000 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    // 100000 / 3 is 33333 clears, which add no row, leaving 66667. Messages 0 and 99999 are both
    // raises, so they must end up as the bottom and the top row.
    const int added = 100000 - 100000 / 3;
    EXPECT_EQ(view->model()->rowCount(), added);
    EXPECT_EQ(inserts, added);
    EXPECT_EQ(resets, 100000 / 3);
    EXPECT_EQ(Cell(0, 4), "Flooding message 99999");
    EXPECT_EQ(Cell(added - 1, 4), "Flooding message 0");

    // Still answering: the top row is acknowledged and the bottom one cleared by its own message.
    view->scrollToBottom();
    QCoreApplication::processEvents();
    Select({0});
    Click(AlarmId::Acknowledge);
    EXPECT_EQ(Cell(0, 1), "Acknowledged");
    // A new alarm goes in above the acknowledged row, which moves to row 1. The same text and code
    // with a 0 then clears the new entry in place and leaves the acknowledged one alone.
    window.AddMessage("11004,Depth sensor reading out of range", 1, 1, 12, {});
    EXPECT_EQ(Cell(0, 1), "Active");
    window.AddMessage("11004,Depth sensor reading out of range", 1, 0, 12, {});
    EXPECT_EQ(Cell(0, 1), "Cleared");
    EXPECT_EQ(Cell(1, 1), "Acknowledged");
    window.hide();
}
