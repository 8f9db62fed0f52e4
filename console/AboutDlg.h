#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: the icon, the version line, one line about the program, OK.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    enum
    {
        IDD = 100,
        IDOK = 1
    };
    static const QString Title;       // "About Marl Tav..."
    static const QString VersionText; // "Marl Tav  Version 3.0.0.1"
    static const QString SecondLine;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the box modal to its parent window only, so display windows elsewhere keep working.
    static void Show(QWidget* parent);

    QPushButton* OkButton() const { return m_ok; }
    QLabel* IconLabel() const { return m_icon; }

private:
    QLabel* m_icon;
    QPushButton* m_ok;
};
