/*
 * Types entries into the custom value dialog, presses its buttons and keys, and checks whether it
 * closes, what value it returns and which message it raises. A scripted message box is installed
 * before each test and removed afterwards, so a refusal is recorded instead of waiting for a user.
 * The dialogs are opened without blocking, which lets the test act on them and then look at their
 * state.
 */
#include "controls/CustomValueDlg.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class CustomValueDlgTest : public ::testing::Test
{
protected:
    CScriptedMessageBox boxes;
    void SetUp() override { platform::SetMessageBoxes(&boxes); }
    // Uninstalls the recorder before the fixture is destroyed, so no pointer to a dead object
    // stays registered.
    void TearDown() override { platform::SetMessageBoxes(nullptr); }

    void Type(CCustomValueDlg& dlg, const QString& text)
    {
        // setText() replaces the whole entry and is not held back by an input validator, so texts
        // such as "abc" reach the dialog's own parsing.
        static_cast<QLineEdit*>(dlg.Control(CCustomValueDlg::IdValue))->setText(text);
    }
    void Click(CCustomValueDlg& dlg, int id)
    {
        QTest::mouseClick(static_cast<QPushButton*>(dlg.Control(id)), Qt::LeftButton);
    }
};
} // namespace

TEST_F(CustomValueDlgTest, OkAcceptsOnlyWithinTheRange)
{
    struct Case
    {
        const char* entry;
        bool accepted;
        // Read only for accepted entries; the refused rows carry 0 as filler.
        double value;
    } cases[] = {
        {"0", true, 0},           {"180", true, 180},
        {"181", false, 0},        {"", true, 0},
        {"007", true, 7},         {"  42x", true, 42},
        {"-1", false, 0},         {"+90", true, 90},
        {"abc", true, 0},         {"99999999999999999999999", false, 0}, // no wrap into range
        {"4294967296", false, 0},                                        // 2^32 would read as 0 if it wrapped
    };
    for (const Case& c : cases)
    {
        // Each case needs an empty message record and a new dialog, or the message and result of
        // the previous entry would count for this one.
        boxes.Reset();
        CCustomValueDlg dlg;
        dlg.open();
        Type(dlg, c.entry);
        Click(dlg, CCustomValueDlg::IdOk);
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.entry;
        // A refusal must leave the dialog open for correction, so visibility is the exact opposite
        // of acceptance.
        EXPECT_EQ(dlg.isVisible(), !c.accepted) << c.entry;
        if (c.accepted)
        {
            EXPECT_EQ(dlg.GetValue(), c.value) << c.entry;
            EXPECT_TRUE(boxes.shown.empty()) << c.entry;
        }
        else
        {
            ASSERT_EQ(boxes.Texts(), QStringList({"Value Out Of Range!"})) << c.entry;
            EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
            // The entry stays as typed.
            EXPECT_EQ(static_cast<QLineEdit*>(dlg.Control(CCustomValueDlg::IdValue))->text(), c.entry);
        }
    }
}

TEST_F(CustomValueDlgTest, AnEmptyEntryFailsWhenZeroIsOutsideTheRangeAndAFixIsAccepted)
{
    CCustomValueDlg dlg;
    dlg.SetRange(10.0f, 20.0f);
    dlg.open();
    // Nothing was typed, and an empty entry reads as 0, which lies below the minimum of 10. The
    // later 20 sits on the upper bound, which is included.
    Click(dlg, CCustomValueDlg::IdOk);
    EXPECT_EQ(boxes.Texts(), QStringList({"Value Out Of Range!"}));
    EXPECT_TRUE(dlg.isVisible());
    Type(dlg, "20");
    Click(dlg, CCustomValueDlg::IdOk);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetValue(), 20.0);
}

TEST_F(CustomValueDlgTest, EscapeLeavesItOpenAndCancelEndsIt)
{
    CCustomValueDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Enter custom value...");
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dlg.Minimum(), 0.0f);
    EXPECT_EQ(dlg.Maximum(), 180.0f);
    dlg.open();
    Type(dlg, "12");
    // QDialog normally rejects on Escape. The key is sent both to the edit and to the dialog
    // itself, so neither route may close it.
    QTest::keyClick(dlg.Control(CCustomValueDlg::IdValue), Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    Click(dlg, CCustomValueDlg::IdCancel);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CustomValueDlgTest, ReturnInTheEditIsOk)
{
    CCustomValueDlg dlg;
    dlg.open();
    Type(dlg, "45");
    // The key goes to the edit, not to a button, and must still lead to the same acceptance as a
    // click on OK.
    QTest::keyClick(dlg.Control(CCustomValueDlg::IdValue), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetValue(), 45.0);
}
