#include "app/ConsoleApp.h"
#include "app/ConsoleDlg.h"

#include <QApplication>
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
    app.StartUp(
        []
        {
            auto console = std::make_unique<CConsoleDlg>();
            CConsoleDlg* dlg = console.get();
            QObject::connect(dlg, &CConsoleDlg::Ended, dlg, [dlg] { dlg->done(QDialog::Accepted); });
            return std::unique_ptr<QDialog>(std::move(console));
        });
    // Start-up never hands the platform a main loop to keep: the run is over once the console is.
    return 0;
}
