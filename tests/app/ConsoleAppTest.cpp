/*
 * Runs the console's start-up inside the test process, then checks the About box and the built-in
 * artwork. Each start-up test passes StartUp a factory that makes a window and queues timers on
 * it; these fire once the event loop runs, act on the window and end the run, so StartUp returns
 * and the captured results can be checked. Message boxes are answered by a script instead of a
 * user. Tests share the process's environment, the instance lock and the settings folder, so what
 * one of them changes there can reach the next.
 */
#include "app/ConsoleApp.h"
#include "console/AboutDlg.h"
#include "console/ConsoleDlg.h"

#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "support/TestEnvironment.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{
// Installs a scripted message box for the test and takes it away afterwards.
class ConsoleAppTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SetMessageBoxes(&m_boxes); }
    // The installed pointer leads into the fixture, which GoogleTest destroys after TearDown, so
    // it has to be withdrawn here.
    void TearDown() override { platform::SetMessageBoxes(nullptr); }

    // A console that closes itself once the event loop runs, and counts how often it was made.
    CConsoleApp::ConsoleFactory ClosingConsole()
    {
        return [this](CSettings&, const AttitudeCharts&)
        {
            ++m_made;
            auto dlg = std::make_unique<QDialog>();
            // A zero timer is queued, not run on the spot: accept() comes when the event loop
            // turns, after the factory has returned the window to StartUp.
            QTimer::singleShot(0, dlg.get(), &QDialog::accept);
            return Own(std::move(dlg));
        };
    }
    static CConsoleApp::Console Own(std::unique_ptr<QDialog> dlg)
    {
        // Fetched before the move, since dlg no longer holds the window afterwards.
        QDialog* window = dlg.get();
        return {std::move(dlg), window};
    }

    CScriptedMessageBox m_boxes;
    int m_made = 0;
};

TEST_F(ConsoleAppTest, FirstStartRunsTheConsoleUntilItCloses)
{
    CConsoleApp app;
    EXPECT_EQ(app.StartUp(ClosingConsole()), CConsoleApp::Ran);
    EXPECT_EQ(m_made, 1);
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ConsoleAppTest, SecondStartShowsTheMessageAndMakesNoConsole)
{
    // A lock taken by this test plays the part of the first copy; no second process is needed.
    CInstanceLock first;
    ASSERT_EQ(first.Acquire(CConsoleApp::MutexName), CInstanceLock::Acquired);

    CConsoleApp second;
    EXPECT_EQ(second.StartUp(ClosingConsole()), CConsoleApp::AlreadyRunning);
    EXPECT_EQ(m_made, 0);
    // Asserted, not just expected: the lines below index the first entry.
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, QStringLiteral("The Tav is already running on this machine!!!"));
    EXPECT_EQ(m_boxes.shown[0].buttons, MsgButtons::Ok);

    // Once the first copy has ended, a new start succeeds.
    first.Release();
    // The refused app is still in scope here, so this start also shows that a refusal leaves no
    // hold on the lock.
    CConsoleApp third;
    EXPECT_EQ(third.StartUp(ClosingConsole()), CConsoleApp::Ran);
    EXPECT_EQ(m_made, 1);
}

TEST_F(ConsoleAppTest, RunningCopyKeepsTheLockWhileItRuns)
{
    CConsoleApp app;
    // Begins with the result that would fail the check, so a timer that never fired can't pass for
    // success.
    CInstanceLock::Result seen = CInstanceLock::Acquired;
    const auto factory = [&](CSettings&, const AttitudeCharts&)
    {
        auto dlg = std::make_unique<QDialog>();
        QTimer::singleShot(0, dlg.get(),
                           [&seen, d = dlg.get()]
                           {
                               // The probe asks for the lock from within the run, while the first
                               // app's event loop is turning. The dialog is then rejected, which
                               // still counts as Ran.
                               CInstanceLock probe;
                               seen = probe.Acquire(CConsoleApp::MutexName);
                               d->reject();
                           });
        return Own(std::move(dlg));
    };
    EXPECT_EQ(app.StartUp(factory), CConsoleApp::Ran);
    EXPECT_EQ(seen, CInstanceLock::AlreadyRunning);
}

TEST_F(ConsoleAppTest, LockThatCannotBeMadeEndsSilently)
{
    // The environment belongs to the whole process, so the old value is kept and put back for the
    // tests that follow.
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    // The lock's folder is pointed at a path that doesn't exist, and this must happen before
    // StartUp tries to make the lock.
    qputenv("XDG_RUNTIME_DIR", (testenv::Folder() + "no/such/folder").toLocal8Bit());
    CConsoleApp app;
    EXPECT_EQ(app.StartUp(ClosingConsole()), CConsoleApp::LockFailed);
    // Put back before the remaining checks. The EXPECT above doesn't leave the test on failure, so
    // this line is still reached.
    qputenv("XDG_RUNTIME_DIR", old);
    EXPECT_EQ(m_made, 0);
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ConsoleAppTest, OtherWindowsStayUsableWhileTheConsoleRuns)
{
    // A display window opened beside the console must take input: the console is not application-modal.
    CConsoleApp app;
    // Both flags start with the failing value; only the timer's work can turn them.
    bool otherBlocked = true;
    bool consoleModal = true;
    const auto factory = [&](CSettings&, const AttitudeCharts&)
    {
        auto dlg = std::make_unique<QDialog>();
        QTimer::singleShot(0, dlg.get(),
                           [&, d = dlg.get()]
                           {
                               // Asks both the window itself and the application, before the
                               // second window is shown, so the answer concerns the console alone.
                               consoleModal = d->isModal() || QApplication::activeModalWidget() != nullptr;
                               QDialog display;
                               display.show();
                               auto* button = new QPushButton(QStringLiteral("x"), &display);
                               button->show();
                               QSignalSpy clicked(button, &QPushButton::clicked);
                               QTest::mouseClick(button, Qt::LeftButton);
                               // Exactly one click has to arrive; none means that the window was
                               // blocked.
                               otherBlocked = clicked.count() != 1;
                               d->accept();
                           });
        return Own(std::move(dlg));
    };
    EXPECT_EQ(app.StartUp(factory), CConsoleApp::Ran);
    EXPECT_FALSE(consoleModal);
    EXPECT_FALSE(otherBlocked);
}

TEST_F(ConsoleAppTest, ConsoleThatDeletesItselfEndsTheRun)
{
    CConsoleApp app;
    const auto factory = [](CSettings&, const AttitudeCharts&)
    {
        auto dlg = std::make_unique<QDialog>();
        // The dialog is held by a unique_ptr and also told to delete itself when closed. The run
        // must end normally in spite of these two claims on it.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(0, dlg.get(), &QDialog::close);
        return Own(std::move(dlg));
    };
    EXPECT_EQ(app.StartUp(factory), CConsoleApp::Ran);
}

TEST_F(ConsoleAppTest, QuittingTheSystemsConsoleEndsTheRun)
{
    CConsoleApp app;
    bool asked = false;
    QPointer<QDialog> closed;
    const auto factory = [&](CSettings& config, const AttitudeCharts& charts)
    {
        // This is the real console window, not a bare dialog, so the key press below goes through
        // its own quit question.
        CConsoleApp::Console console = CConsoleApp::MakeConsole(config, charts);
        QTimer::singleShot(0, console.window,
                           [&, c = console.window]
                           {
                               asked = true;
                               // The answer must be in the script before the key press, because
                               // the question comes up while the key is being handled.
                               m_boxes.Answer(MsgAnswer::Yes);
                               QTest::keyClick(c, Qt::Key_Escape);
                           });
        // Never hang the suite if quitting failed; the checks below then fail.
        QTimer::singleShot(5000, console.window, [c = console.window] { c->done(QDialog::Rejected); });
        // A QPointer turns null when its object is destroyed. The app is still in scope at the
        // check below, so the window must have gone with the run itself, not with the app.
        closed = console.window;
        return console;
    };
    EXPECT_EQ(app.StartUp(factory), CConsoleApp::Ran);
    EXPECT_TRUE(asked);
    EXPECT_EQ(m_boxes.Texts(), QStringList{QStringLiteral("    Are you absolutely sure you want to quit?")});
    EXPECT_TRUE(closed.isNull()) << "the console and its parts are gone with the run";
    EXPECT_TRUE(QFile::exists(testenv::Folder() + "DryEndConfig.cfg")); // saved on the way out
}

// The real start-up path, as main() runs it, on a machine without a settings file.
TEST_F(ConsoleAppTest, FirstStartWithoutSettingsWritesTheDefaultFileAndShowsTheIdleTitle)
{
    const QString path = testenv::Folder() + "DryEndConfig.cfg";
    // Another test may have left a file in the shared folder; without this the run would load that
    // one instead of writing the defaults.
    QFile::remove(path);
    QByteArray bytes;
    QString title;
    QPoint position;
    const auto factory = [&](CSettings& config, const AttitudeCharts& charts)
    {
        CConsoleApp::Console console = CConsoleApp::MakeConsole(config, charts);
        QTimer::singleShot(0, console.window,
                           [&, c = console.window]
                           {
                               // Read while the console is still up, so these are the bytes
                               // written at start and not those saved at quit.
                               QFile file(path);
                               if (file.open(QIODevice::ReadOnly))
                                   bytes = file.readAll();
                               title = c->windowTitle();
                               position = c->pos();
                               c->done(QDialog::Accepted);
                           });
        return console;
    };
    ASSERT_EQ(CConsoleApp().StartUp(factory), CConsoleApp::Ran);

    // The fixed offsets below make sense only for a record of the full size, so a wrong size ends
    // the test here.
    ASSERT_EQ(bytes.size(), 741);
    const auto at = [&](int offset, int n) { return bytes.mid(offset, n); };
    EXPECT_EQ(at(0, 4), QByteArray::fromHex("80B34300"));
    // Numbers are stored low byte first: 64 00 00 00 is 0x64, or 100, once for the left edge and
    // once for the top.
    EXPECT_EQ(at(48, 8), QByteArray::fromHex("6400000064000000")); // console at 100, 100
    // Low byte first, 01 00 00 7F is 0x7F000001. The first octet sits in the most significant
    // byte, which gives 127, 0, 0, 1.
    EXPECT_EQ(at(377, 4), QByteArray::fromHex("0100007F"));        // 127.0.0.1
    const QByteArray folder("C:\\DatastoreMarl");
    EXPECT_EQ(at(409, folder.size()), folder);
    // The folder's field is 260 bytes long. The name takes 16 of them, from 409 to 424, and the
    // other 244, from 425 to 668, must be zero.
    EXPECT_EQ(at(409 + folder.size(), 260 - folder.size()), QByteArray(260 - folder.size(), '\0'));
    EXPECT_EQ(title, QStringLiteral("Marl Tav - SYSTEM IDLE"));
    // The same 100, 100 as in the record's bytes, now seen on the window: the stored place was
    // really applied.
    EXPECT_EQ(position, QPoint(100, 100));
}

// A second start while the first runs: the message, no console, and the first goes on running.
TEST_F(ConsoleAppTest, SecondStartWhileTheFirstRunsEndsAndLeavesTheFirstRunning)
{
    // Starts as Ran so that the check fails unless the nested start has replaced it.
    CConsoleApp::StartResult second = CConsoleApp::Ran;
    int secondMade = 0;
    bool firstShownAfter = false;
    bool firstStillRunning = false;
    const auto factory = [&](CSettings& config, const AttitudeCharts& charts)
    {
        CConsoleApp::Console console = CConsoleApp::MakeConsole(config, charts);
        QDialog* first = console.window;
        QTimer::singleShot(0, first,
                           [&, first]
                           {
                               // The second start is nested in the first one's event loop, on the
                               // same thread. It has to return before the first console can go on
                               // handling events.
                               CConsoleApp other;
                               second = other.StartUp(
                                   [&](CSettings& config, const AttitudeCharts& charts)
                                   {
                                       // Counts consoles made by the second start; it stays 0
                                       // because the lock is refused before the factory is called.
                                       ++secondMade;
                                       return CConsoleApp::MakeConsole(config, charts);
                                   });
                               firstShownAfter = first->isVisible();
                           });
        // Still running a moment later: the second start's end did not end this run.
        QTimer::singleShot(100, first,
                           [&, first]
                           {
                               firstStillRunning = first->isVisible();
                               first->done(QDialog::Accepted);
                           });
        return console;
    };
    EXPECT_EQ(CConsoleApp().StartUp(factory), CConsoleApp::Ran);
    EXPECT_EQ(second, CConsoleApp::AlreadyRunning);
    EXPECT_EQ(secondMade, 0);
    EXPECT_EQ(m_boxes.Texts(), QStringList{QStringLiteral("The Tav is already running on this machine!!!")});
    EXPECT_TRUE(firstShownAfter);
    EXPECT_TRUE(firstStillRunning);
}

TEST(AboutDlgTest, ShowsItsTextsAndIcon)
{
    CAboutDlg box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Marl Tav..."));
    // Labels without text, such as one that shows a picture, are passed over, so the count below
    // covers written labels only.
    QStringList texts;
    for (QLabel* l : box.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Marl Tav  Version 3.0.0.1"))) << texts.join('|').toStdString();
    EXPECT_EQ(texts.size(), 2);
    ASSERT_NE(box.IconLabel(), nullptr);
    EXPECT_FALSE(box.IconLabel()->pixmap().isNull()); // icon 128 is built in
    EXPECT_EQ(box.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.OkButton()->isDefault());
}

TEST(AboutDlgTest, ClosesOnOkEscapeAndTheCloseBox)
{
    enum How
    {
        Ok,
        Escape,
        CloseBox
    };
    // Each way of closing gets a fresh box, and the trace names the way by its number: 0 for Ok, 1
    // for Escape, 2 for CloseBox.
    for (How how : {Ok, Escape, CloseBox})
    {
        SCOPED_TRACE(how);
        CAboutDlg box;
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        // The spy is connected before the box is closed; a signal emitted earlier would not be
        // counted.
        QSignalSpy finished(&box, &QDialog::finished);
        switch (how)
        {
        case Ok:
            QTest::mouseClick(box.OkButton(), Qt::LeftButton);
            break;
        case Escape:
            QTest::keyClick(&box, Qt::Key_Escape);
            break;
        case CloseBox:
            box.close();
            break;
        }
        // One signal for each way of closing: none would leave a caller waiting, and two would
        // report the same end twice.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(AboutDlgTest, RunsModalToTheConsoleOnly)
{
    QWidget console;
    console.show();
    // Window-modal to the console: display windows, which are no children of it, keep their input.
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* boxParent = nullptr;
    bool sawBox = false;
    // Queued before Show, which doesn't return until the box is closed. The locals captured by
    // reference are therefore still alive when this fires.
    QTimer::singleShot(0,
                       [&]
                       {
                           auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
                           if (!box)
                               return;
                           sawBox = true;
                           modality = box->windowModality();
                           boxParent = box->parentWidget();
                           QTest::mouseClick(box->OkButton(), Qt::LeftButton);
                       });
    // Captures nothing, because it may fire after this test's locals are gone.
    QTimer::singleShot(3000, [] { // never leave a box open if the one above failed
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    CAboutDlg::Show(&console);
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_EQ(boxParent, &console);
}

TEST(ResourcesTest, ArtworkIsBuiltIn)
{
    for (const char* name :
         {":/res/128.png", ":/res/183.png", ":/res/184.png", ":/res/186.png", ":/res/194.wav"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(name))) << name;
    const QImage logo(QStringLiteral(":/res/186.png"));
    // Checked first, so that the pixel below is taken from an image that was really decoded.
    ASSERT_EQ(logo.size(), QSize(86, 32));
    EXPECT_EQ(logo.pixelColor(0, 0), QColor(192, 192, 192)); // the background the console keys out
    QFile wav(QStringLiteral(":/res/194.wav"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    // The 44 bytes are a plain WAV header: the RIFF part, the format chunk and the start of the
    // data chunk.
    const QByteArray h = wav.read(44);
    ASSERT_EQ(h.size(), 44);
    EXPECT_EQ(h.left(4), QByteArray("RIFF"));
    EXPECT_EQ(h.mid(8, 8), QByteArray("WAVEfmt "));
    // Puts two bytes together, low byte first: 22 56 gives 0x5622, or 22050. The cast to uchar
    // keeps bytes from 0x80 up from turning negative.
    const auto u16 = [&](int o) { return quint16(uchar(h[o]) | uchar(h[o + 1]) << 8); };
    const auto u32 = [&](int o) { return quint32(u16(o)) | quint32(u16(o + 2)) << 16; };
    EXPECT_EQ(u16(20), 1); // PCM
    EXPECT_EQ(u16(22), 1); // mono
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u16(34), 16);
    // The length of the samples, stored at offset 40, must cover the rest of the file, so nothing
    // follows the data chunk.
    EXPECT_EQ(u32(40), quint32(wav.size() - 44));
}
} // namespace
