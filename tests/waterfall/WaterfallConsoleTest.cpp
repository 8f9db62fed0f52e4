#include "console/ConsoleDlg.h"
#include "settings/DryEndConfig.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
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

ConfigRecord FileRecord()
{
    CDryEndConfig probe;
    probe.Load();
    return probe.Record();
}
} // namespace

// The console's "SSS HF", "SSS LF" and "SBP" buttons against the real waterfall windows.
TEST(WaterfallConsole, ButtonsShowAndTheCloseBoxHidesEachWaterfall)
{
    QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    AppConfig().Clear();
    CScriptedMessageBox boxes;
    CFakeSound sound;
    platform::SetMessageBoxes(&boxes);
    platform::SetSound(&sound);
    {
        auto console = std::make_unique<CConsoleDlg>();
        console->DisplayManager().SetWindowFactory(
            [](int index) -> CDisplayWindow*
            {
                if (index == 0 || index == 1)
                    return new CWaterfallDisplay(index);
                if (index == 2)
                    return new CSbpDisplay;
                return nullptr;
            });
        console->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(console.get()));

        const std::pair<int, int> buttons[] = {
            {0, ConsoleId::ViewSssHf}, {1, ConsoleId::ViewSssLf}, {2, ConsoleId::ViewSbp}};
        for (auto [index, id] : buttons)
        {
            CDisplayWindow* w = console->DisplayManager().Display(index);
            ASSERT_NE(w, nullptr);
            auto* button = qobject_cast<QPushButton*>(console->Control(id));
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(w->isVisible());

            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << "display " << index;
            EXPECT_EQ(button->property("shade").toString(), ShownLook);
            EXPECT_EQ(testenv::Copy(FileRecord().displayShown[index]), 1u);

            QTest::keyClick(w, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << "Escape leaves display " << index << " open";

            w->close();
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible()) << "display " << index;
            EXPECT_FALSE(console->DisplayShown(index));
            EXPECT_EQ(button->property("shade").toString(), HiddenLook);
            EXPECT_EQ(testenv::Copy(FileRecord().displayShown[index]), 0u);
        }
    }
    platform::SetMessageBoxes(nullptr);
    platform::SetSound(nullptr);
}
