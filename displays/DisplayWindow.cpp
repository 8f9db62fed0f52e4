#include "displays/DisplayWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

CDisplayWindow::CDisplayWindow(int index, QWidget* parent) : QDialog(parent), m_index(index)
{
    setModal(false);
}

CDisplayWindow::~CDisplayWindow() = default;

void CDisplayWindow::AddLine(const unsigned char*, int) {}
void CDisplayWindow::AddPing(const unsigned char* samples, int count, const SonarPing&)
{
    AddLine(samples, count);
}
void CDisplayWindow::OnNavigation(const QvNavigation&) {}
void CDisplayWindow::SetSoundSpeed(double) {}
void CDisplayWindow::SetBeamSpacing(double) {}
void CDisplayWindow::OnBeamRanges(const float*, unsigned) {}
void CDisplayWindow::SetDisplayRange(double) {}
void CDisplayWindow::SetBeamAngles(unsigned, double, double, const float*, unsigned) {}
void CDisplayWindow::OnBeamTimes(const float*, unsigned, double) {}
void CDisplayWindow::OnImageData(const unsigned char*, unsigned, unsigned) {}
void CDisplayWindow::ReleaseImages() {}

void CDisplayWindow::closeEvent(QCloseEvent* event)
{
    // The owner hides the window and keeps its button and flag in step; the window lives on.
    event->ignore();
    if (m_owner)
        m_owner->DisplayClosed(m_index);
    if (isVisible())
        hide(); // shown behind the owner's back: its button and flag already say hidden
}

void CDisplayWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
    {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDisplayWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle())
    {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

// Escape must never dismiss a display window.
void CDisplayWindow::reject() {}
