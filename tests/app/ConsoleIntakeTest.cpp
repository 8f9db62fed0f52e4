/*
 * Drives a whole console dialog from the outside, with records entering as the library would
 * deliver them and results read at the far end. Records go in through the intake's callback or the
 * fake client and wait as posted events until sendPostedEvents handles them, so no event loop is
 * needed. The second test also follows the session's link from refused to connected to lost.
 */
#include "IntakeFixture.h"
#include "support/FakeMarlClient.h"

#include "app/ConsoleDlg.h"
#include "app/DisplayWindow.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace
{
class CLineWindow : public CDisplayWindow
{
public:
    using CDisplayWindow::CDisplayWindow;
    std::vector<std::vector<unsigned char>> lines;
    void AddLine(const unsigned char* samples, int count) override
    {
        // Copies the samples, so the test does not depend on how long the caller's buffer lives.
        lines.emplace_back(samples, samples + count);
    }
};
} // namespace

// The console's own road: callback, posted message, its event handler, the intake, the display manager.
TEST(ConsoleIntake, PostedRecordsReachTheDisplayWindows)
{
    CConsoleDlg console;
    CLineWindow* hf = nullptr;
    console.DisplayManager().SetWindowFactory(
        [&](int index) -> CDisplayWindow*
        {
            if (index != 0)
                return nullptr;
            return hf = new CLineWindow(0);
        });
    console.DisplayManager().CreateDisplays();
    ASSERT_NE(hf, nullptr);

    QvSideScanPing p;
    p.port = {0x10, 0x20};
    p.starboard = {0x30, 0x40};
    auto record = QvBuildSideScan(11002, {}, p);
    for (int i = 0; i < 3; ++i)
        CRecordIntake::DataCallback(&console.Intake(), record.data(), (unsigned long)record.size());
    EXPECT_TRUE(hf->lines.empty()); // nothing before the messages are handled
    QCoreApplication::sendPostedEvents(&console);
    ASSERT_EQ(hf->lines.size(), 3u);
    // Port comes out mirrored, then starboard, each sample as a sixteenth: 0x20, 0x10, 0x30, 0x40
    // become 2, 1, 3, 4.
    EXPECT_EQ(hf->lines[0], (std::vector<unsigned char>{2, 1, 3, 4}));
    EXPECT_EQ(console.Intake().DataWaiting(), 0u);
}

TEST(ConsoleIntake, SessionFeedsTheConsoleAndLendsItsLinkToTheButtons)
{
    CConsoleDlg console;
    // Kept as a raw pointer for the checks; the session becomes the owner.
    auto* client = new CFakeMarlClient;
    console.Session().SetClient(std::unique_ptr<CMarlRemoteClient>(client));
    ASSERT_NE(console.Link(), nullptr);
    EXPECT_FALSE(console.Link()->IsConnected());
    EXPECT_FALSE(console.Link()->Logging(true));
    // The refused call must not have reached the client.
    EXPECT_TRUE(client->calls.isEmpty());

    ASSERT_TRUE(console.Session().Connect("127.0.0.1", 6510));
    EXPECT_TRUE(console.Link()->IsConnected());
    EXPECT_TRUE(console.Link()->Logging(true));
    EXPECT_EQ(client->calls.last(), "Logging(1)");
    if (QWidget* mode = console.Control(ConsoleId::Mode))
    {
        EXPECT_FALSE(mode->isEnabled());
    }

    // An acknowledgement with status 0 arrives as from the library's thread.
    CScriptedMessageBox boxes;
    // Installed before the events are handled, since the message appears during that call, and
    // removed before boxes goes out of scope.
    platform::SetMessageBoxes(&boxes);
    client->DeliverStatus(QvBuildAcknowledge(0, {}, 0, 0, 0));
    QCoreApplication::sendPostedEvents(&console);
    platform::SetMessageBoxes(nullptr);
    EXPECT_FALSE(console.Session().IsConnected());
    EXPECT_EQ(boxes.Texts(), QStringList{"PLC Connection Lost!  Click 'OK' To Reconnect...."});
}
