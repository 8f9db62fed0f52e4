/*
 * Checks a list that handles left presses itself until it is given an owner, and from then on
 * passes them to that owner as messages and to listeners as a signal. The fixture shows a
 * four-row, two-column list beside a second widget that holds the focus, so both a stolen focus
 * and an unwanted selection would be noticed. The last test covers how cell texts follow their
 * columns.
 */
#include "controls/ForwardingListCtrl.h"
#include "AppMessageRecorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class ForwardingListTest : public ::testing::Test
{
protected:
    // Must be declared before its children. Members are destroyed in reverse order, so the list
    // and the other widget detach themselves before the window would try to delete them.
    QWidget window;
    CForwardingListCtrl list{&window};
    QWidget other{&window};
    void SetUp() override
    {
        window.resize(400, 300);
        // Starts at x 310, clear of the list, which is 300 wide, so clicks on the rows cannot land
        // here.
        other.setGeometry(310, 0, 50, 50);
        other.setFocusPolicy(Qt::StrongFocus);
        list.resize(300, 200);
        list.InsertColumn(0, "Item", 100);
        list.InsertColumn(1, "Data", 150);
        for (int i = 0; i < 4; ++i)
        {
            list.InsertItem(i, QString("row %1").arg(i));
            list.SetItemText(i, 1, QString::number(i * 10));
        }
        window.show();
        QApplication::setActiveWindow(&window);
        other.setFocus();
    }
    // visualItemRect() is in viewport coordinates, which is why the clicks go to the viewport and
    // not to the list.
    QPoint RowCentre(int row) { return list.visualItemRect(list.topLevelItem(row)).center(); }
    int SelectedRow()
    {
        const auto items = list.selectedItems();
        return items.isEmpty() ? -1 : list.indexOfTopLevelItem(items.first());
    }
};
} // namespace

TEST_F(ForwardingListTest, WithoutOwnerAClickSelects)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(2));
    EXPECT_EQ(SelectedRow(), 2);
}

TEST_F(ForwardingListTest, WithOwnerAPressGoesToTheOwnerAndSelectsNothing)
{
    CAppMessageRecorder owner;
    list.SetOwner(&owner);
    QSignalSpy spy(&list, &CForwardingListCtrl::LeftPress);

    // Without this precondition, the later check that the list has no focus would prove nothing.
    ASSERT_TRUE(other.hasFocus());
    const QPoint at = RowCentre(1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowCentre(3));
    QApplication::sendPostedEvents();
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_FALSE(list.hasFocus());

    // Client coordinates: the rows start below the header.
    const QPoint inList(at.x(), at.y() + list.header()->height());
    // At least two, not exactly two, because a simulated double click may produce more than one
    // press. Only the first message is compared in detail.
    ASSERT_GE(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[0].msg, 112358u);
    EXPECT_EQ(int(owner.received[0].wParam), inList.x());
    EXPECT_EQ(int(owner.received[0].lParam), inList.y());
    ASSERT_GE(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toPoint(), inList);

    // Other buttons keep the list's own handling; so does the keyboard.
    list.setFocus();
    // Starts the keyboard from row 0, so one step down must select row 1.
    list.setCurrentItem(list.topLevelItem(0));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(SelectedRow(), 1);

    // Taking the owner away gives the list its clicks back.
    list.SetOwner(nullptr);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(3));
    EXPECT_EQ(SelectedRow(), 3);
}

TEST_F(ForwardingListTest, ColumnsMoveTheirTextsWhenInsertedOrDeleted)
{
    // Inserting at 0 pushes "Item" to 1 and "Data" to 2, texts and widths included, and leaves the
    // new cells empty. Deleting column 1 then drops "Item", so "20" moves from 2 to 1.
    list.InsertColumn(0, "Time", 75);
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.GetItemText(2, 0), "");
    EXPECT_EQ(list.GetItemText(2, 1), "row 2");
    EXPECT_EQ(list.GetItemText(2, 2), "20");
    EXPECT_EQ(list.columnWidth(0), 75);
    EXPECT_EQ(list.columnWidth(2), 150);
    EXPECT_TRUE(list.DeleteColumn(1));
    EXPECT_EQ(list.GetItemText(2, 1), "20");
    EXPECT_EQ(list.headerItem()->text(1), "Data");
    EXPECT_FALSE(list.DeleteColumn(5));
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_FALSE(list.SetItemText(9, 0, "x"));
}
