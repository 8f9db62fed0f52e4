#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "settings/Settings.h"
#include "support/SavedSettings.h"
#include "support/TestEnvironment.h"
#include "waterfall/SbpDisplay.h"
#include "waterfall/WaterfallDisplay.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{
const QString HiddenLook = "7,8,20,4,55,55,255";
const QString ShownLook = "7,8,20,14,0,80,244";

} // namespace

// The console's "SSS HF", "SSS LF" and "SBP" buttons against the real waterfall windows.
TEST(WaterfallConsole, ButtonsShowAndTheCloseBoxHidesEachWaterfall)
{
    QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    CSettings config;
    CScriptedMessageBox boxes;
    CFakeSound sound;
    platform::SetMessageBoxes(&boxes);
    platform::SetSound(&sound);
    {
        // The program's own windows in their slots.
        CConsoleProgram program(config);
        program.Initialise();
        CConsoleDlg* console = &program.Console();
        console->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(console));

        const std::pair<int, int> buttons[] = {
            {0, ConsoleId::ViewSssHf}, {1, ConsoleId::ViewSssLf}, {2, ConsoleId::ViewSbp}};
        for (auto [index, id] : buttons)
        {
            CDisplayWindow* w = program.Displays().Display(index);
            ASSERT_TRUE(index == 2 ? bool(dynamic_cast<CSbpDisplay*>(w))
                                   : bool(dynamic_cast<CWaterfallDisplay*>(w)));
            ASSERT_NE(w, nullptr);
            auto* button = qobject_cast<QPushButton*>(console->Control(id));
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(w->isVisible());

            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << "display " << index;
            EXPECT_EQ(button->property("shade").toString(), ShownLook);
            EXPECT_EQ(testenv::Copy(testenv::SavedRecord(config).displayShown[index]), 1u);

            QTest::keyClick(w, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << "Escape leaves display " << index << " open";

            w->close();
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible()) << "display " << index;
            EXPECT_FALSE(console->DisplayShown(index));
            EXPECT_EQ(button->property("shade").toString(), HiddenLook);
            EXPECT_EQ(testenv::Copy(testenv::SavedRecord(config).displayShown[index]), 0u);
        }
    }
    platform::SetMessageBoxes(nullptr);
    platform::SetSound(nullptr);
}
