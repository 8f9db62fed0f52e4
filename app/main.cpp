#include "app/ConsoleApp.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marl Tav"));
    QApplication::setApplicationVersion(QStringLiteral("3.0.0.1"));
    QIcon icon(QStringLiteral(":/res/128.png"));
    icon.addFile(QStringLiteral(":/res/128-16.png"));
    QApplication::setWindowIcon(icon);

    CConsoleApp app;
    app.StartUp(&CConsoleApp::MakeConsole);
    // Start-up never hands the platform a main loop to keep: the run is over once the console is.
    return 0;
}
