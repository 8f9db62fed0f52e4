#include "app/ConsoleApp.h"

#include "app/ConsoleProgram.h"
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

    Console console = makeConsole(m_settings, Charts());
    if (!console.window)
        return Ran;
    // Not exec(): an application-modal console would lock every display window and its dialogs.
    // The run ends when the console finishes, not when the last window happens to close.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QEventLoop loop;
    QPointer<QDialog> guard(console.window);
    QObject::connect(console.window, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(console.window, &QObject::destroyed, &loop, &QEventLoop::quit);
    console.window->show();
    if (guard && !console.window->isHidden())
        loop.exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    if (!guard && console.owner.get() == static_cast<QObject*>(console.window))
        (void)console.owner.release(); // the console deleted itself
    console.owner.reset();
    return Ran;
}

CConsoleApp::Console CConsoleApp::MakeConsole(CSettings& settings, const AttitudeCharts& charts)
{
    auto program = std::make_unique<CConsoleProgram>(settings);
    program->SetAttitudeCharts(charts);
    program->Initialise();
    CConsoleDlg* window = &program->Console();
    // A console that ends while hidden still has to end the run.
    QObject::connect(program.get(), &CConsoleProgram::Ended, window,
                     [window] { window->done(QDialog::Accepted); });
    return Console{std::move(program), window};
}
