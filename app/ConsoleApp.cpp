#include "app/ConsoleApp.h"

#include "console/ConsoleDlg.h"
#include "platform/MessageBox.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>

const char* const CConsoleApp::MutexName = "Marl Tav Mutex";
const QString CConsoleApp::AlreadyRunningText =
    QStringLiteral("The Tav is already running on this machine!!!");

CConsoleApp::StartResult CConsoleApp::StartUp(const ConsoleFactory& makeConsole)
{
    switch (m_lock.Acquire(MutexName))
    {
    case CInstanceLock::Acquired:
        break;
    case CInstanceLock::AlreadyRunning:
        platform::MessageBox(nullptr, AlreadyRunningText, MsgButtons::Ok);
        return AlreadyRunning;
    case CInstanceLock::Failed:
        return LockFailed;
    }

    std::unique_ptr<QDialog> console = makeConsole();
    if (!console)
        return Ran;
    // Not exec(): an application-modal console would lock every display window and its dialogs.
    // The run ends when the console finishes, not when the last window happens to close.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QEventLoop loop;
    QObject::connect(console.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    QPointer<QDialog> guard(console.get());
    QObject::connect(console.get(), &QObject::destroyed, &loop, &QEventLoop::quit);
    console->show();
    if (guard && !console->isHidden())
        loop.exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    if (!guard)
        (void)console.release(); // the console deleted itself
    console.reset();
    return Ran;
}

std::unique_ptr<QDialog> CConsoleApp::MakeConsole()
{
    auto console = std::make_unique<CConsoleDlg>();
    CConsoleDlg* dlg = console.get();
    // A console that ends while hidden still has to end the run.
    QObject::connect(dlg, &CConsoleDlg::Ended, dlg, [dlg] { dlg->done(QDialog::Accepted); });
    return console;
}
